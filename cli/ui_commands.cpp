// The ui family: roundrect draws DrawNoFillRoundRect's outline on a white
// canvas of its own and writes it to an image file (image_file.h).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "image_file.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// The null pair ends the table. Each option here names the form of its value; a flag such as
// split's --count has a null pointer in that place.
const Option kRoundRectOptions[] = {{"size", "WxH"},     {"rect", "L,T,R,B"}, {"pen", "W"},
                                    {"color", "RRGGBB"}, {"corner", "W,H"},   {"out", "FILE"},
                                    {nullptr, nullptr}};

const char kRoundRectHelp[] =
    "usage: toolbelt roundrect --size WxH --rect L,T,R,B --out FILE [--pen W]\n"
    "                          [--color RRGGBB] [--corner W,H]\n"
    "\n"
    "Draws on a white canvas of W x H pixels the outline of the rounded\n"
    "rectangle L,T,R,B (right and bottom outside it) with a solid pen W pixels\n"
    "wide (1 when not given; 0 draws as 1) in the colour RRGGBB (hex, red\n"
    "first; black when not given) and corners rounded by an ellipse of W,H\n"
    "(0,0, square, when not given), through DrawNoFillRoundRect, and writes\n"
    "the canvas to FILE: a PNG on linux, a 32-bit BMP on windows.  The\n"
    "inside stays white.  The rectangle is handed on as it is: it may be\n"
    "inverted or reach past the canvas.  Prints nothing; exits 1 when FILE\n"
    "cannot be written.\n"
    "\n"
    "  toolbelt roundrect --size 200x120 --rect 10,10,190,110 --pen 3 --color 1E90FF \\\n"
    "                     --corner 24,24 --out button.png\n";

// A whole decimal number within [low, high], or a usage error naming what
// it was for.
long Number(const std::string& text, long low, long high, const std::string& what) {
    // strtol would skip leading blanks and accept a '+', so the first character is checked here. A
    // lone '-' gets past this test, but strtol then converts nothing and leaves end on the '-',
    // which the test of *end refuses.
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        throw UsageError("bad " + what + " '" + text + "'");
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') throw UsageError("bad " + what + " '" + text + "'");
    // Where long has 32 bits, strtol turns 2147483648 into 2147483647, which is within kMaxInt.
    // Only ERANGE then tells that the number was too large.
    if (errno == ERANGE || n < low || n > high)
        throw UsageError(what + " '" + text + "' is out of range (" + std::to_string(low) + " to " +
                         std::to_string(high) + ")");
    return n;
}

// count numbers separated by separator.
std::vector<long> Numbers(const std::string& text, char separator, std::size_t count, long low,
                          long high, const std::string& what, const char* form) {
    // Cuts the text at each separator and has Number check every piece, so an empty piece is
    // refused there. For 200x120 the first pass takes 200 and sets start to 4; the second finds no
    // more separator and takes the rest, 120.
    std::vector<long> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        numbers.push_back(
            Number(text.substr(start, at == std::string::npos ? at : at - start), low, high, what));
        if (at == std::string::npos) break;
        // A separator after the last expected number means too many: 1x2x3 stops here once 2 is
        // stored, without reading the 3.
        if (numbers.size() == count) throw UsageError(what + " '" + text + "' is not " + form);
        start = at + 1;
    }
    if (numbers.size() != count) throw UsageError(what + " '" + text + "' is not " + form);
    // The vector holds exactly count numbers, so callers index it without a check.
    return numbers;
}

// Accepts one leading '#' besides the six digits. The digits are all checked before strtoul runs,
// so its end pointer is not needed.
COLORREF Colour(const std::string& text) {
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    bool hex = digits.size() == 6;
    for (char c : digits)
        hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!hex) throw UsageError("bad colour '" + text + "': six hex digits RRGGBB are needed");
    const unsigned long rgb = std::strtoul(digits.c_str(), nullptr, 16);
    // A COLORREF keeps red in its lowest byte, the reverse of RRGGBB. 1E90FF splits into 1E, 90
    // and FF and becomes 0xFF901E.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Large enough for any screen, small enough that a canvas's 4 bytes a pixel
// fit in a 32-bit size.
constexpr long kMaxSide = 16384;
// The lower limit is written -kMaxInt - 1 because 2147483648 does not fit a 32-bit long.
constexpr long kMaxInt = 2147483647L;

// Every option is parsed before the first GDI object is made, so a usage error has nothing to
// release.
int RunRoundRect(Invocation& invocation) {
    const std::vector<long> size =
        Numbers(invocation.Required("size"), 'x', 2, 1, kMaxSide, "size", "WxH");
    const std::vector<long> rect =
        Numbers(invocation.Required("rect"), ',', 4, -kMaxInt - 1, kMaxInt, "rectangle", "L,T,R,B");
    const std::string& out = invocation.Required("out");
    const int pen = invocation.Given("pen")
                        ? static_cast<int>(Number(*invocation.Value("pen"), 0, 10000, "pen width"))
                        : 1;
    const COLORREF color = invocation.Given("color") ? Colour(*invocation.Value("color")) : 0;
    std::vector<long> corner = {0, 0};
    if (invocation.Given("corner"))
        corner = Numbers(*invocation.Value("corner"), ',', 2, 0, kMaxInt, "corner", "W,H");
    if (out.empty()) throw UsageError("--out needs a file name");
    const int width = static_cast<int>(size[0]), height = static_cast<int>(size[1]);

    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) throw Failure("no memory DC could be made");
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the BMP writer reads it
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel each row is already a multiple of four bytes long, so rows follow one
    // another without padding.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory behind bits belongs to the bitmap and is gone once the bitmap is deleted,
    // so the file must be written before that.
    HBITMAP bitmap = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr)
        throw Failure("no canvas of " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels could be made");
    HGDIOBJ previous_bitmap = SelectObject(dc.m_hDC, bitmap);
    CBrush white;
    white.CreateStockObject(WHITE_BRUSH);
    RECT all = {0, 0, width, height};
    // FillRect leaves out the right and bottom edges, so a rectangle ending at width and height
    // covers the canvas exactly.
    dc.FillRect(&all, &white);

    RECT r = {static_cast<LONG>(rect[0]), static_cast<LONG>(rect[1]), static_cast<LONG>(rect[2]),
              static_cast<LONG>(rect[3])};
    DrawNoFillRoundRect(&dc, pen, color, &r, static_cast<int>(corner[0]),
                        static_cast<int>(corner[1]));

    std::string why;
    // The outcome is kept instead of thrown at once, so that the bitmap is released on failure
    // too.
    const bool written =
        WriteImageFile(dc.m_hDC, static_cast<const std::uint32_t*>(bits), width, height, out, &why);
    // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(dc.m_hDC, previous_bitmap);
    DeleteObject(bitmap);
    if (!written)
        throw Failure("cannot write the " + std::string(kImageKind) + " file '" + out +
                      "': " + why);
    return kExitOk;
}

}  // namespace

const Subcommand kRoundRect = {
    "roundrect",
    "draw a rounded rectangle's outline into an image (DrawNoFillRoundRect)",
    kRoundRectHelp,
    kRoundRectOptions,
    0,
    RunRoundRect};

}  // namespace toolbelt_cli
