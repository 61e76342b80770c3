// The text family: the URL codec and the code-page conversion.
#include <climits>
#include <string>

#include "Toolbelt.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// The protected members of CUrlCode are for classes a host derives from it;
// the command is such a host.
class CommandUrlCode : public CUrlCode {
public:
    using CUrlCode::URL_IS_UTF8;
    using CUrlCode::URL_UTF8_Decode;
};

const Option kNoOptions[] = {{nullptr, nullptr}};

// --- url-encode -------------------------------------------------------------

const char kUrlEncodeHelp[] =
    "usage: toolbelt url-encode [TEXT]\n"
    "\n"
    "Form-encodes the bytes of TEXT (URLEncode): ASCII letters and digits stay,\n"
    "blank, tab, LF, VT, FF and CR become '+', every other byte a %XX escape\n"
    "with upper-case hex digits.  Nothing is converted first: give UTF-8 for\n"
    "UTF-8 escapes.  The text ends at its first NUL byte.\n"
    "\n"
    "  toolbelt url-encode \"a b&c\"            a+b%26c\n";

int RunUrlEncode(Invocation& invocation) {
    invocation.Write(URLEncode(ToCString(invocation.Text())));
    return kExitOk;
}

// --- url-decode -------------------------------------------------------------

const Option kUrlDecodeOptions[] = {{"as", "DECODER"}, {nullptr, nullptr}};

const char kUrlDecodeHelp[] =
    "usage: toolbelt url-decode [--as cstring|utf8|free|std] [TEXT]\n"
    "\n"
    "Decodes percent-escaped TEXT with one of the library's decoders:\n"
    "\n"
    "  --as cstring  CUrlCode::URL_Decode, the default.  '%' and a hex digit\n"
    "                start an escape; the bytes are read as UTF-8 and given in\n"
    "                the system's ANSI code page; then every '+', an escaped\n"
    "                one too, becomes a blank.\n"
    "  --as utf8     CUrlCode::URL_UTF8_Decode: the same, except that '+'\n"
    "                stays.  Exits 1 when the conversion fails.\n"
    "  --as free     UrlDecode: only '%' with two hex digits is an escape, '+'\n"
    "                stays; the result is in the thread's ANSI code page.\n"
    "  --as std      URLDecode: '+' becomes a blank and every '%' takes the\n"
    "                two characters after it, hex digits or not; the result is\n"
    "                in the thread's ANSI code page.\n"
    "\n"
    "A decoded byte 0 ends the result.\n"
    "\n"
    "  toolbelt url-decode \"a+b%20c\"              a b c\n"
    "  toolbelt url-decode --as utf8 \"a+b%20c\"    a+b c\n"
    "  toolbelt url-decode --as std \"%2B%zz\"      +s\n";

int RunUrlDecode(Invocation& invocation) {
    const std::string* as = invocation.Value("as");
    const std::string decoder = as ? *as : "cstring";
    // Checked before the text is read, so that a wrong decoder does not wait
    // for standard input first.
    if (decoder != "cstring" && decoder != "utf8" && decoder != "free" && decoder != "std")
        throw UsageError("unknown decoder '" + decoder + "' for --as (cstring, utf8, free or std)");
    const std::string text = invocation.Text();
    if (decoder == "std") {
        // The one decoder that takes the whole text, NULs included.
        invocation.Write(URLDecode(text));
    } else if (decoder == "free") {
        invocation.Write(UrlDecode(text.c_str()));
    } else {
        CStringT out;
        if (decoder == "cstring") {
            CUrlCode::URL_Decode(text.c_str(), out);
        } else if (!CommandUrlCode::URL_UTF8_Decode(text.c_str(), out)) {
            throw Failure("the UTF-8 conversion failed");
        }
        invocation.Write(out);
    }
    return kExitOk;
}

// --- is-utf8 ----------------------------------------------------------------

const char kIsUtf8Help[] =
    "usage: toolbelt is-utf8 [TEXT]\n"
    "\n"
    "Prints yes or no: whether TEXT, percent-decoded, is UTF-8 as\n"
    "CUrlCode::URL_IS_UTF8 sees it: strictly valid, with a non-ASCII byte, and\n"
    "every non-ASCII character three bytes long (U+0800 to U+FFFF).  Raw bytes\n"
    "are tested as they are.  Exits 0 for either answer.\n"
    "\n"
    "  toolbelt is-utf8 %E4%B8%AD              yes\n"
    "  toolbelt is-utf8 caf%C3%A9              no (a two-byte character)\n";

int RunIsUtf8(Invocation& invocation) {
    invocation.Write(std::string(CommandUrlCode::URL_IS_UTF8(invocation.Text().c_str()) ? "yes" : "no"));
    return kExitOk;
}

// --- convert ----------------------------------------------------------------

const Option kConvertOptions[] = {{"from", "CP"}, {"to", "CP"}, {nullptr, nullptr}};

const char kConvertHelp[] =
    "usage: toolbelt convert --from CP --to CP [TEXT]\n"
    "\n"
    "Converts TEXT from one code page into another through UTF-16\n"
    "(UTF8Convert).  CP is a code-page number (65001 UTF-8, 936 GBK, 1252\n"
    "Western European, ...) or one of the names utf8 (65001), acp (0, the\n"
    "system's ANSI code page) and thread (3, the thread's ANSI code page).\n"
    "Characters the target cannot hold become '?'.  The text ends at its\n"
    "first NUL byte.  Exits 1 when text went in and none came out, which is\n"
    "how a code page unknown to the system shows.\n"
    "\n"
    "  printf '\\344\\270\\255' | toolbelt convert --from utf8 --to 936    (bytes D6 D0)\n";

bool SameLetters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

int ParseCodePage(const char* option, const std::string& value) {
    if (SameLetters(value, "utf8") || SameLetters(value, "utf-8")) return 65001;
    if (SameLetters(value, "acp")) return 0;
    if (SameLetters(value, "thread")) return 3;
    long long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || (number = number * 10 + (c - '0')) > INT_MAX) {
            number = -1;
            break;
        }
    }
    if (value.empty() || number < 0)
        throw UsageError(std::string("bad code page '") + value + "' for --" + option +
                         " (a number, or utf8, acp or thread)");
    return static_cast<int>(number);
}

int RunConvert(Invocation& invocation) {
    const int from = ParseCodePage("from", invocation.Required("from"));
    const int to = ParseCodePage("to", invocation.Required("to"));
    const CStringT source = ToCString(invocation.Text());
    const CStringT result = UTF8Convert(source, from, to);
    // The library reports an unknown code page only by giving no text; a
    // text that ends at once (empty, or a NUL first) gives none rightly.
    if (result.IsEmpty() && source.GetString()[0] != '\0')
        throw Failure("nothing came out of the conversion (a code page the system does not know?)");
    invocation.Write(result);
    return kExitOk;
}

}  // namespace

const Subcommand kUrlEncode = {
    "url-encode", "form-encode text for a URL query (URLEncode)", kUrlEncodeHelp, kNoOptions, 1, RunUrlEncode};
const Subcommand kUrlDecode = {
    "url-decode", "decode percent-escaped text, with --as choosing the decoder", kUrlDecodeHelp,
    kUrlDecodeOptions, 1, RunUrlDecode};
const Subcommand kIsUtf8 = {
    "is-utf8", "tell whether percent-escaped text is UTF-8 (CUrlCode::URL_IS_UTF8)", kIsUtf8Help, kNoOptions,
    1, RunIsUtf8};
const Subcommand kConvert = {
    "convert", "convert text between code pages (UTF8Convert)", kConvertHelp, kConvertOptions, 1,
    RunConvert};

}  // namespace toolbelt_cli
