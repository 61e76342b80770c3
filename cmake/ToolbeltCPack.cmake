# What a user downloads, made by cpack from a built tree:
#   linux    toolbelt_<version>_<arch>.deb: the install under /usr
#   windows  Toolbelt-<version>-win32.zip: the install in one folder
#
#   cmake --build build/linux --target package      (or cpack in the build tree)
#
# Both hold what `cmake --install` puts in a prefix: the libraries, the
# headers, the CMake package, toolbelt.pc, the toolbelt command, LICENSE and
# CHANGELOG.md, and on windows the import libraries and the mingw runtime.
set(CPACK_PACKAGE_NAME Toolbelt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Toolbelt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Without it the packages would take CMake's generic description file.
set(CPACK_PACKAGE_DESCRIPTION
  "URL percent-decoding and form encoding, code-page conversion, the\n"
  "executable's paths, well-known folders, unique temporary names,\n"
  "directory creation and file queries, as exported C++ functions for\n"
  "desktop applications, with the host class library whose strings they\n"
  "exchange and the toolbelt command.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A download needs no debug information; the build tree keeps it.
set(CPACK_STRIP_FILES ON)

set(TOOLBELT_PACKAGE_CONTACT "the Toolbelt developers" CACHE STRING
    "Maintainer named in the .deb, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${TOOLBELT_PACKAGE_CONTACT}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  # Depends from what the binaries link (libc6, libstdc++6, ICU, ...), so it
  # follows the build machine's libraries and every new dependency.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file, so that packages built against this one depend on it:
  # on this version or a later one, since within a major nothing is taken
  # away (a new major has new library names).
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()
# Settings that depend on the generator cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ToolbeltCPackOptions.cmake)

# `package_source`: the sources alone, without version control, editor
# state or build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_re "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" binary_re "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_re}/\\.git/" "^${source_re}/\\.cache/" "^${source_re}/build/"
    "^${binary_re}/" "/compile_commands\\.json$" "\\.swp$")

# The values reach cpack as written here, backslashes and newlines included.
set(CPACK_VERBATIM_VARIABLES ON)

include(CPack)
