# Cross build for 32-bit Windows with mingw-w64 (posix thread model, so that
# std::mutex and std::call_once work), run under 32-bit Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TOOLBELT_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLBELT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLBELT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLBELT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLBELT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TOOLBELT_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOOLBELT_WINE})

# The library needs an SSE2 CPU (every x86 processor since the Pentium 4 and
# the Athlon 64): its text scans use SSE2 for sixteen bytes at a time, as on
# x86-64, where SSE2 is part of the architecture.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
