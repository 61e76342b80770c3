// The code pages whose conversions the platform tests check, on Windows
// against the system's tables, on linux against our stand-ins.
#ifndef TOOLBELT_TESTS_PLATFORM_CODE_PAGES_H
#define TOOLBELT_TESTS_PLATFORM_CODE_PAGES_H

namespace toolbelt_test {

constexpr unsigned kTableCodePages[] = {
    437,   850,   852,   855,   857,   860,   861,   862,   863,   864,   865,
    866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,
    1254,  1255,  1256,  1257,  1258,  1361,  20127, 20866, 21866, 28591, 28592,
    28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 54936,
};

// Double-byte code pages: a lead byte and a trail byte make a character.
inline bool IsDoubleByte(unsigned cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361 || cp == 54936;
}

}  // namespace toolbelt_test

#endif
