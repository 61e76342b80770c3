// The protected members of CUrlCode are for classes a host derives from it;
// the tests, the benchmarks and the fuzz targets reach them the same way.
#ifndef TOOLBELT_TESTS_SUPPORT_URL_ACCESS_H
#define TOOLBELT_TESTS_SUPPORT_URL_ACCESS_H

#include "Toolbelt.h"

class HostUrlCode : public CUrlCode {
public:
    using CUrlCode::ConvertUtf8ToANSI;
    using CUrlCode::URL_GBK_Decode;
    using CUrlCode::URL_IS_UTF8;
    using CUrlCode::URL_UTF8_Decode;
};

#endif
