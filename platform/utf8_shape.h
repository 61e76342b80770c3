// URL_IS_UTF8's judgement of its decoded bytes (text/utf8_shape.h) with the
// kernel for the CPU the library runs on: 32 bytes a step where it runs
// AVX2, else the one the build targets.
#ifndef TOOLBELT_PLATFORM_UTF8_SHAPE_H
#define TOOLBELT_PLATFORM_UTF8_SHAPE_H

#include <cstddef>

#include "platform/cpu_features.h"
#include "text/utf8_shape.h"

namespace toolbelt {
namespace platform {

inline bool OnlyThreeByte(const char* text, std::size_t n) noexcept {
#if defined(TOOLBELT_AVX2_KERNELS)
    if (HasAvx2()) return utf8_shape::Avx2OnlyThreeByte(text, n);
#endif
    return utf8_shape::OnlyThreeByte(text, n);
}

}  // namespace platform
}  // namespace toolbelt

#endif
