// Every export's whole type as a host reads it in Toolbelt.h, written out
// here once: its result, which the decorated name does not carry, and its
// parameters.  The export table test compares the built library's table with
// module/exports.txt; these lines are what says that the decorated names
// there are the functions meant (a changed parameter changes the name in
// both, and only this file catches it).  Checked when this file compiles.
#include <string>
#include <type_traits>

#include "Toolbelt.h"

namespace {

template <typename A, typename B>
constexpr bool kSame = std::is_same<A, B>::value;

// A host class derived from CUrlCode reaches the protected members.
struct Derived : CUrlCode {
    static_assert(kSame<decltype(&CUrlCode::URL_GBK_Decode), bool (*)(const char*, char*)>,
                  "URL_GBK_Decode");
    static_assert(kSame<decltype(&CUrlCode::URL_UTF8_Decode), bool (*)(const char*, CStringT&)>,
                  "URL_UTF8_Decode");
    static_assert(kSame<decltype(&CUrlCode::URL_IS_UTF8), bool (*)(const char*)>, "URL_IS_UTF8");
    static_assert(
        kSame<decltype(&CUrlCode::ConvertUtf8ToANSI), void (*)(const CStringT&, CStringT&)>,
        "ConvertUtf8ToANSI");
};

static_assert(kSame<decltype(&CUrlCode::URL_Decode), bool (*)(const char*, CStringT&)>,
              "URL_Decode");
static_assert(kSame<decltype(&CUrlCode::operator=), CUrlCode& (CUrlCode::*)(const CUrlCode&)>,
              "operator=");
static_assert(std::has_virtual_destructor<CUrlCode>::value, "CUrlCode's destructor is virtual");
static_assert(std::is_polymorphic<CUrlCode>::value && sizeof(CUrlCode) == sizeof(void*),
              "CUrlCode holds its virtual-function table pointer and no data");

static_assert(kSame<decltype(&Utf8ToStringT), CStringT (*)(char*)>, "Utf8ToStringT");
static_assert(kSame<decltype(&UTF8Convert), CStringT (*)(CStringT, int, int)>, "UTF8Convert");
static_assert(kSame<decltype(&URLEncode), CStringT (*)(CStringT)>, "URLEncode");
static_assert(kSame<decltype(&UrlDecode), CStringT (*)(const char*)>, "UrlDecode");
static_assert(
    kSame<decltype(&URLDecode), std::basic_string<char> (*)(const std::basic_string<char>&)>,
    "URLDecode");

static_assert(kSame<decltype(&Split), int (*)(const CStringT&, CStringArray&, char)>, "Split");

static_assert(kSame<decltype(&GetAppExePath), CStringT (*)()>, "GetAppExePath");
static_assert(kSame<decltype(&GetAppExeFileName), CStringT (*)()>, "GetAppExeFileName");
static_assert(kSame<decltype(&GetAppExePathName), CStringT (*)()>, "GetAppExePathName");
static_assert(kSame<decltype(&GetMyDocumentsPath), CStringT (*)()>, "GetMyDocumentsPath");
static_assert(kSame<decltype(&GetDesktopPath), CStringT (*)()>, "GetDesktopPath");
static_assert(kSame<decltype(&GetCacheDirectory), CStringT (*)()>, "GetCacheDirectory");
static_assert(kSame<decltype(&GetTempFilePathName), CStringT (*)()>, "GetTempFilePathName");
static_assert(kSame<decltype(&GetFileWorkDirectory), void (*)(CStringT&)>, "GetFileWorkDirectory");
static_assert(kSame<decltype(&mkdirEx), int (*)(const char*)>, "mkdirEx");

static_assert(kSame<decltype(&IsPathExists), int (*)(const char*)>, "IsPathExists");
static_assert(kSame<decltype(&FileExists), int (*)(const char*, int)>, "FileExists");
static_assert(kSame<decltype(&FileExist), bool (*)(const char*)>, "FileExist");
// On windows the system's GetFileSize(HANDLE, LPDWORD) stands beside it: the
// cast picks the export's overload, and compiles only if it has this type.
static_assert(kSame<decltype(static_cast<unsigned long (*)(const char*)>(&GetFileSize)),
                    unsigned long (*)(const char*)>,
              "GetFileSize");
static_assert(kSame<decltype(&GetFileVersion), int (*)(const char*, CStringT&)>, "GetFileVersion");

static_assert(kSame<decltype(&CreateShortcut),
                    long (*)(const char*, char*, char*, char*, char*, const char*, int)>,
              "CreateShortcut");
static_assert(kSame<decltype(&GetMAC), int (*)(char*)>, "GetMAC");
static_assert(kSame<decltype(&IsStackPointer), int (*)(void*)>, "IsStackPointer");

static_assert(kSame<decltype(&RegisterFileRelation), void (*)(char*, char*, char*, char*, char*)>,
              "RegisterFileRelation");

static_assert(
    kSame<decltype(&DrawNoFillRoundRect), void (*)(CDC*, int, unsigned long, tagRECT*, int, int)>,
    "DrawNoFillRoundRect");

}  // namespace
