// A host of the installed package: calls the exports through the installed
// header and import library and prints what it gets, one result a line.
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include "Toolbelt.h"

namespace {

// A host class derived from CUrlCode, which reaches its protected decoders.
class HostDecoder : public CUrlCode {
public:
    static std::string Raw(const char* text) {
        std::string buffer(std::strlen(text) + 1, '\0');
        if (!URL_GBK_Decode(text, &buffer[0])) return "(failed)";
        return buffer.c_str();
    }
    static bool LooksLikeUtf8(const char* text) { return URL_IS_UTF8(text); }
};

}  // namespace

int main() {
    std::printf("package=%s\n", TOOLBELT_PACKAGE_VERSION);
    std::printf("URLEncode=%s\n", URLEncode("a b&c").GetString());

    CStringT decoded("unchanged");
    bool ok = CUrlCode::URL_Decode("a+b%20c", decoded);
    std::printf("URL_Decode=%d:%s\n", ok ? 1 : 0, decoded.GetString());
    std::printf("UrlDecode=%s\n", UrlDecode("a+b%20c").GetString());
    std::printf("URLDecode=%s\n", URLDecode("x%41+y").c_str());
    std::printf("UTF8Convert=%s\n", UTF8Convert("plain", 65001, 65001).GetString());

    CStringArray pieces;
    pieces.Add("held before");
    const int count = Split("a,,b,", pieces, ',');
    std::printf("Split=%d:", count);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) std::printf("[%s]", pieces[i].GetString());
    std::printf("\n");

    std::printf("derived URL_GBK_Decode=%s\n", HostDecoder::Raw("%41%42c").c_str());
    std::printf("derived URL_IS_UTF8=%d %d\n", HostDecoder::LooksLikeUtf8("%E4%B8%AD") ? 1 : 0,
                HostDecoder::LooksLikeUtf8("abc") ? 1 : 0);

    // The derived object through the library's class: its virtual-function
    // table and type information come from the library.
    CUrlCode* object = new HostDecoder;
    std::printf("derived dynamic_cast=%s\n",
                dynamic_cast<HostDecoder*>(object) ? "HostDecoder" : "(null)");
    CUrlCode copy(*object);
    copy = *object;
    std::printf("base typeid=%s\n", typeid(copy) == typeid(CUrlCode) ? "CUrlCode" : "(other)");
    delete object;

    // A folder that is not there: the save's status, and no file written.
    char arguments[] = "", working_directory[] = "", description[] = "";
    char link[] = "no-such-folder-of-the-consumer\\s.lnk";
    std::printf("CreateShortcut into a missing folder=%08lX\n",
                static_cast<unsigned long>(CreateShortcut("app.exe", arguments, working_directory,
                                                          link, description, "", 0)) &
                    0xFFFFFFFFUL);

    // The system probes: the machine's adapters differ, so what is printed
    // is whether GetMAC kept its contract, a text on success and the buffer
    // untouched on failure.
    char mac[19];
    std::memset(mac, '#', sizeof mac);
    const int mac_result = GetMAC(mac);
    const bool mac_kept = mac_result == 0 ? std::strlen(mac) == 17 && mac[18] == '#'
                                          : mac_result > 0 && mac_result < 256 && mac[0] == '#';
    std::printf("GetMAC=%s\n", mac_kept ? "kept" : "broken");
    int local = 0;
    std::printf("IsStackPointer=%d %d\n", IsStackPointer(&local), IsStackPointer(nullptr));

    // Linked through the import library, not called: a call would change
    // the class registry of the user running the test.
    void (*register_type)(char*, char*, char*, char*, char*) = &RegisterFileRelation;
    std::printf("RegisterFileRelation=%s\n", register_type != nullptr ? "linked" : "(null)");
    // Drawing, with the host library's classes and the GDI calls the
    // header gives on both platforms: a white memory bitmap, a square
    // outline, and the DC's pen and brush as they were.
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        // A 32-bit DIB section: Windows makes a memory DC's compatible
        // bitmap monochrome, like the DC's first one.
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 20;
        info.bmiHeader.biHeight = -16;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous_bitmap = SelectObject(dc.m_hDC, bitmap);
        CBrush white(RGB(255, 255, 255));
        RECT all = {0, 0, 20, 16};
        dc.FillRect(&all, &white);
        HGDIOBJ pen = GetCurrentObject(dc.m_hDC, OBJ_PEN);
        HGDIOBJ brush = GetCurrentObject(dc.m_hDC, OBJ_BRUSH);
        RECT r = {2, 2, 18, 14};
        DrawNoFillRoundRect(&dc, 1, RGB(255, 0, 0), &r, 0, 0);
        const bool kept = GetCurrentObject(dc.m_hDC, OBJ_PEN) == pen &&
                          GetCurrentObject(dc.m_hDC, OBJ_BRUSH) == brush;
        std::printf("DrawNoFillRoundRect=%06lX %06lX %06lX %s\n",
                    static_cast<unsigned long>(dc.GetPixel(2, 2)),
                    static_cast<unsigned long>(dc.GetPixel(17, 13)),
                    static_cast<unsigned long>(dc.GetPixel(9, 8)), kept ? "kept" : "changed");
        SelectObject(dc.m_hDC, previous_bitmap);
        DeleteObject(bitmap);
    }
    return 0;
}
