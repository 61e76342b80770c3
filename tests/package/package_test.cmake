# Puts the build's install tree into a fresh folder outside the source tree,
# then builds and runs a host (consumer/) against that tree alone and
# compares what the host prints.
#
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DEXPECTED=... -DVERSION=...
#         -DGENERATOR=... -DBUILD_TYPE=... -DCXX_COMPILER=...
#         -DLIBDIR=... -DINSTALLED=FILE,... [-DLINKS=FILE,...]
#         [-DMODE=install|deb|zip] [-DCONSUMERS=cmake,pkg-config]
#         [-DCPACK=...] [-DCOMMAND=ON] [-DTOOLCHAIN=... -DEMULATOR=...]
#         [-DSKIP_REASON=...] -P package_test.cmake
#
# MODE says where the tree comes from: `cmake --install` into a prefix
# (install, the default), or the package cpack makes, unpacked: the .deb
# with dpkg-deb (deb) or the .zip (zip).  INSTALLED lists files the tree
# must hold, relative to its prefix; LINKS those that must be symbolic
# links.  CONSUMERS are the ways the host is built: its CMake project with
# find_package, and the compiler alone with pkg-config's flags.  COMMAND
# runs the toolbelt command of the tree as well.
#
# With a toolchain file the host is cross-built like the library and run
# through the emulator (Wine), with the tree's bin/ as its only source of
# DLLs.
cmake_minimum_required(VERSION 3.25)

if(SKIP_REASON)
  message("package test skipped: ${SKIP_REASON}")
  return()
endif()

foreach(var BUILD_DIR CONSUMER_DIR EXPECTED VERSION GENERATOR CXX_COMPILER LIBDIR INSTALLED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_test.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT MODE)
  set(MODE install)
endif()
if(NOT CONSUMERS)
  set(CONSUMERS cmake)
endif()
string(REPLACE "," ";" CONSUMERS "${CONSUMERS}")
string(REPLACE "," ";" INSTALLED "${INSTALLED}")
string(REPLACE "," ";" LINKS "${LINKS}")

# The tools each part needs; a missing one skips the test with its name
# rather than failing it.
if(MODE STREQUAL "deb")
  find_program(DPKG_DEB dpkg-deb)
  if(NOT DPKG_DEB)
    message("package test skipped: dpkg-deb not found (Debian package dpkg)")
    return()
  endif()
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DPKG_SHLIBDEPS)
    message("package test skipped: dpkg-shlibdeps, which gives the .deb its Depends, not found (Debian package dpkg-dev)")
    return()
  endif()
  find_program(FILE_PROGRAM file)
  if(NOT FILE_PROGRAM)
    message("package test skipped: file, with which cpack picks the binaries for dpkg-shlibdeps, not found (Debian package file)")
    return()
  endif()
endif()
if(MODE MATCHES "^(deb|zip)$" AND NOT CPACK)
  message(FATAL_ERROR "package_test.cmake needs -DCPACK=... for MODE ${MODE}")
endif()
set(pkg_config_missing "")
if("pkg-config" IN_LIST CONSUMERS)
  find_program(PKG_CONFIG NAMES pkg-config pkgconf)
  if(NOT PKG_CONFIG)
    set(pkg_config_missing "pkg-config not found (Debian package pkgconf)")
    list(REMOVE_ITEM CONSUMERS pkg-config)
    if(NOT CONSUMERS)
      message("package test skipped: ${pkg_config_missing}")
      return()
    endif()
  endif()
endif()

# A work folder of its own under the system's temporary directory.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(work "${tmp}/toolbelt-package-${tag}")
set(source "${work}/consumer")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
# Set once the tree is there; step() lists it when something fails.
set(prefix "${work}/prefix")

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    # A program that cannot start for a missing library says little (Wine
    # only exits with 53), so show what the tree's bin/ and lib/ hold.
    file(GLOB installed RELATIVE "${prefix}" "${prefix}/bin/*" "${prefix}/${LIBDIR}/*")
    list(JOIN installed " " installed)
    message(FATAL_ERROR "${what} failed (${rc}); work folder kept: ${work}\n${out}\n${err}\n"
                        "installed: ${installed}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}\nwork folder kept: ${work}")
endfunction()

# The package cpack makes from the build tree, into the work folder; its
# path in out_var.
function(make_package out_var generator pattern)
  step("cpack -G ${generator}" "${CPACK}" -G ${generator} --config "${BUILD_DIR}/CPackConfig.cmake"
       -B "${work}/cpack")
  file(GLOB made "${work}/cpack/${pattern}")
  list(LENGTH made count)
  if(NOT count EQUAL 1)
    fail("cpack -G ${generator} made ${count} files named ${pattern}: ${made}")
  endif()
  set(${out_var} "${made}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
elseif(MODE STREQUAL "deb")
  make_package(deb DEB "*.deb")
  # The control fields apt and dpkg act on.  Depends is what the binaries
  # link, as dpkg-shlibdeps reads it: the C and C++ runtimes, ICU, and
  # Cairo, which the host library's GDI draws with.
  set(fields Package Version Architecture Maintainer Section Depends Description)
  foreach(field IN LISTS fields)
    step("dpkg-deb -f ${field}" "${DPKG_DEB}" -f "${deb}" ${field})
    string(STRIP "${step_output}" value)
    set(control_${field} "${value}")
  endforeach()
  get_filename_component(name "${deb}" NAME)
  if(NOT name STREQUAL "toolbelt_${VERSION}_${control_Architecture}.deb")
    fail("the .deb is named ${name}, not toolbelt_${VERSION}_${control_Architecture}.deb")
  endif()
  set(wanted Package "^toolbelt$" Version "^${VERSION}$" Architecture "^[a-z0-9]+(-[a-z0-9]+)*$" Maintainer "."
      Section "^libdevel$" Depends "(^|, )libc6( |,|$)" Depends "(^|, )libstdc\\+\\+6( |,|$)"
      Depends "(^|, )libgcc-s1( |,|$)" Depends "(^|, )libicu[0-9]+( |,|$)"
      Depends "(^|, )libcairo2( |,|$)"
      Description "^Helper functions for desktop applications\n .")
  while(wanted)
    list(POP_FRONT wanted field pattern)
    if(NOT control_${field} MATCHES "${pattern}")
      fail("the .deb's ${field} is '${control_${field}}', which does not match ${pattern}")
    endif()
  endwhile()
  step("dpkg-deb -x" "${DPKG_DEB}" -x "${deb}" "${work}/root")
  set(prefix "${work}/root/usr")
elseif(MODE STREQUAL "zip")
  make_package(zip ZIP "*.zip")
  get_filename_component(name "${zip}" NAME)
  if(NOT name STREQUAL "Toolbelt-${VERSION}-win32.zip")
    fail("the .zip is named ${name}, not Toolbelt-${VERSION}-win32.zip")
  endif()
  file(MAKE_DIRECTORY "${work}/root")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}" WORKING_DIRECTORY "${work}/root"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("unpacking ${name} failed: ${err}")
  endif()
  # Everything in one folder named as the archive, as a user unpacks it.
  file(GLOB top RELATIVE "${work}/root" "${work}/root/*")
  if(NOT top STREQUAL "Toolbelt-${VERSION}-win32")
    fail("${name} holds ${top} at its top, not the one folder Toolbelt-${VERSION}-win32")
  endif()
  set(prefix "${work}/root/${top}")
else()
  message(FATAL_ERROR "package_test.cmake: unknown MODE ${MODE} (install, deb or zip)")
endif()

foreach(file IN LISTS INSTALLED)
  if(NOT EXISTS "${prefix}/${file}")
    fail("${file} is missing from the tree in ${prefix}")
  endif()
endforeach()
foreach(file IN LISTS LINKS)
  if(NOT IS_SYMLINK "${prefix}/${file}")
    fail("${file} in ${prefix} is not a symbolic link")
  endif()
endforeach()

if(TOOLCHAIN)
  # Programs run under Wine find their DLLs on the path, which holds the
  # tree's bin/ and the system's folders, nothing of the build tree.
  file(TO_NATIVE_PATH "${prefix}/bin" bin)
  string(REPLACE "/" "\\" bin "${bin}")
  set(ENV{WINEPATH} "Z:${bin}")
endif()

# The host's sources are copied out, so that nothing beside them in the
# source tree can stand in for the installed headers.
file(COPY "${CONSUMER_DIR}/" DESTINATION "${source}")
file(READ "${EXPECTED}" expected)
set(TOOLBELT_VERSION "${VERSION}")
string(CONFIGURE "${expected}" expected @ONLY)

# Runs the host at path; what it prints must be what is expected.
function(run_host how path)
  if(TOOLCHAIN)
    step("run (${how})" ${EMULATOR} "${path}")
  else()
    step("run (${how})" "${path}")
  endif()
  string(REPLACE "\r" "" actual "${step_output}")
  if(NOT actual STREQUAL expected)
    fail("the host built with ${how} printed\n${actual}\nexpected\n${expected}")
  endif()
  message("the host built with ${how} against ${prefix} printed what was expected")
endfunction()

if("cmake" IN_LIST CONSUMERS)
  set(build "${work}/build-cmake")
  set(configure ${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}"
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  if(BUILD_TYPE)
    list(APPEND configure -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
  endif()
  if(TOOLCHAIN)
    # The cross toolchain confines package searches to the mingw root, so a
    # cross-built host names the package's folder itself.
    list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DToolbelt_DIR=${prefix}/${LIBDIR}/cmake/Toolbelt)
  else()
    list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
  step("configure" ${configure})

  # The package found must be the tree's.
  file(STRINGS "${build}/CMakeCache.txt" found REGEX "^Toolbelt_DIR:")
  string(REGEX REPLACE "^[^=]*=" "" found "${found}")
  file(REAL_PATH "${found}" found)
  file(REAL_PATH "${prefix}/${LIBDIR}/cmake/Toolbelt" installed)
  if(NOT found STREQUAL installed)
    fail("the host found Toolbelt in ${found}, not in the tree's ${installed}")
  endif()

  step("build" ${CMAKE_COMMAND} --build "${build}")
  if(TOOLCHAIN)
    run_host("CMake" "${build}/app.exe")
  else()
    run_host("CMake" "${build}/app")
  endif()
endif()

if("pkg-config" IN_LIST CONSUMERS)
  # The tree's toolbelt.pc comes first; the machine's own folders stay on
  # the search path, as a host's build has them.
  set(pc_dir "${prefix}/${LIBDIR}/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  step("pkg-config --variable=pcfiledir" "${PKG_CONFIG}" --variable=pcfiledir toolbelt)
  string(STRIP "${step_output}" found)
  file(REAL_PATH "${found}" found)
  file(REAL_PATH "${pc_dir}" installed)
  if(NOT found STREQUAL installed)
    fail("pkg-config found toolbelt.pc in ${found}, not in the tree's ${installed}")
  endif()
  step("pkg-config --modversion" "${PKG_CONFIG}" --modversion toolbelt)
  string(STRIP "${step_output}" modversion)
  step("pkg-config --cflags --libs" "${PKG_CONFIG}" --cflags --libs toolbelt)
  string(STRIP "${step_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")

  set(build "${work}/build-pkg-config")
  file(MAKE_DIRECTORY "${build}")
  if(TOOLCHAIN)
    set(app "${build}/app.exe")
  else()
    set(app "${build}/app")
  endif()
  # The same program as the CMake project makes, in one compiler call; the
  # version it prints is the one pkg-config reports.
  step("compile with pkg-config's flags" "${CXX_COMPILER}" -std=c++17 "${source}/main.cpp"
       "-DTOOLBELT_PACKAGE_VERSION=\"${modversion}\"" ${flags} -o "${app}")
  if(NOT TOOLCHAIN)
    # pkg-config gives no run path: a host whose libraries are outside the
    # system's folders runs with theirs on the loader's path.
    set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
  endif()
  run_host("pkg-config" "${app}")
  unset(ENV{LD_LIBRARY_PATH})
endif()

# The command in the tree runs from there, finding its libraries by its
# run path on linux and beside it on windows.
if(COMMAND)
  if(TOOLCHAIN)
    step("toolbelt url-encode" ${EMULATOR} "${prefix}/bin/toolbelt.exe" url-encode "a b&c")
  else()
    step("toolbelt url-encode" "${prefix}/bin/toolbelt" url-encode "a b&c")
  endif()
  string(STRIP "${step_output}" encoded)
  if(NOT encoded STREQUAL "a+b%26c")
    fail("the tree's toolbelt url-encode \"a b&c\" printed '${encoded}', not 'a+b%26c'")
  endif()
  if(TOOLCHAIN)
    # The DLL's version resource is the project's version, whatever the
    # packaging (stripping) did to the file.
    file(TO_NATIVE_PATH "${prefix}/bin/Toolbelt.dll" dll)
    string(REPLACE "/" "\\" dll "${dll}")
    step("toolbelt file-version" ${EMULATOR} "${prefix}/bin/toolbelt.exe" file-version "Z:${dll}")
    string(STRIP "${step_output}" dll_version)
    if(NOT dll_version STREQUAL VERSION)
      fail("the tree's Toolbelt.dll has the file version '${dll_version}', not ${VERSION}")
    endif()
  endif()
endif()

file(REMOVE_RECURSE "${work}")
if(pkg_config_missing)
  # What could be tested passed; the rest is reported rather than passed.
  message("package test skipped: ${pkg_config_missing}; the rest passed")
endif()
