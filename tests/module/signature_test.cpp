// The exports' result types, which their decorated names do not carry (the
// export table test checks names and parameters): a host compiled against
// Toolbelt.h must see the same results the library was built with.  Checked
// when this file compiles.
#include <string>
#include <type_traits>

#include "Toolbelt.h"

namespace {

template <typename A, typename B>
constexpr bool kSame = std::is_same<A, B>::value;

// A host class derived from CUrlCode reaches the protected members.
struct Derived : CUrlCode {
    static_assert(kSame<decltype(&CUrlCode::URL_GBK_Decode), bool (*)(const char*, char*)>, "URL_GBK_Decode");
    static_assert(kSame<decltype(&CUrlCode::URL_UTF8_Decode), bool (*)(const char*, CStringT&)>, "URL_UTF8_Decode");
    static_assert(kSame<decltype(&CUrlCode::URL_IS_UTF8), bool (*)(const char*)>, "URL_IS_UTF8");
    static_assert(kSame<decltype(&CUrlCode::ConvertUtf8ToANSI), void (*)(const CStringT&, CStringT&)>,
                  "ConvertUtf8ToANSI");
};

static_assert(kSame<decltype(&CUrlCode::URL_Decode), bool (*)(const char*, CStringT&)>, "URL_Decode");
static_assert(kSame<decltype(&CUrlCode::operator=), CUrlCode& (CUrlCode::*)(const CUrlCode&)>, "operator=");
static_assert(std::has_virtual_destructor<CUrlCode>::value, "CUrlCode's destructor is virtual");
static_assert(std::is_polymorphic<CUrlCode>::value && sizeof(CUrlCode) == sizeof(void*),
              "CUrlCode holds its virtual-function table pointer and no data");

static_assert(kSame<decltype(&Utf8ToStringT), CStringT (*)(char*)>, "Utf8ToStringT");
static_assert(kSame<decltype(&UTF8Convert), CStringT (*)(CStringT, int, int)>, "UTF8Convert");
static_assert(kSame<decltype(&URLEncode), CStringT (*)(CStringT)>, "URLEncode");
static_assert(kSame<decltype(&UrlDecode), CStringT (*)(const char*)>, "UrlDecode");
static_assert(kSame<decltype(&URLDecode), std::basic_string<char> (*)(const std::basic_string<char>&)>, "URLDecode");

}  // namespace
