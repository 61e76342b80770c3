# Installs the build into a fresh prefix outside the source tree, then
# configures, builds and runs a host project (consumer/) against the
# installed package alone, and compares what the host prints.
#
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DEXPECTED=... -DVERSION=...
#         -DGENERATOR=... -DBUILD_TYPE=... [-DCXX_COMPILER=...]
#         [-DTOOLCHAIN=... -DEMULATOR=...]
#         [-DSKIP_REASON=...] -P package_test.cmake
#
# With a toolchain file the host is cross-built like the library and run
# through the emulator (Wine), with the installed bin/ as its only source of
# DLLs.
cmake_minimum_required(VERSION 3.25)

if(SKIP_REASON)
  message("package test skipped: ${SKIP_REASON}")
  return()
endif()

foreach(var BUILD_DIR CONSUMER_DIR EXPECTED VERSION GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_test.cmake needs -D${var}=...")
  endif()
endforeach()

# A work folder of its own under the system's temporary directory.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(work "${tmp}/toolbelt-package-${tag}")
set(prefix "${work}/prefix")
set(source "${work}/consumer")
set(build "${work}/build")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    # A program that cannot start for a missing library says little (Wine
    # only exits with 53), so show what the installed bin/ and lib/ hold.
    file(GLOB installed RELATIVE "${prefix}" "${prefix}/bin/*" "${prefix}/lib/*")
    list(JOIN installed " " installed)
    message(FATAL_ERROR "${what} failed (${rc}); work folder kept: ${work}\n${out}\n${err}\n"
                        "installed: ${installed}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# The host's sources are copied out, so that nothing beside them in the
# source tree can stand in for the installed headers.
file(COPY "${CONSUMER_DIR}/" DESTINATION "${source}")

set(configure ${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
if(BUILD_TYPE)
  list(APPEND configure -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(TOOLCHAIN)
  # The cross toolchain confines package searches to the mingw root, so a
  # cross-built host names the package's folder itself.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DToolbelt_DIR=${prefix}/lib/cmake/Toolbelt)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
  if(CXX_COMPILER)
    list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
endif()
step("configure" ${configure})

# The package found must be the installed one.
file(STRINGS "${build}/CMakeCache.txt" found REGEX "^Toolbelt_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found "${found}")
file(REAL_PATH "${found}" found)
file(REAL_PATH "${prefix}/lib/cmake/Toolbelt" installed)
if(NOT found STREQUAL installed)
  message(FATAL_ERROR "the host found Toolbelt in ${found}, not in the installed ${installed}")
endif()

step("build" ${CMAKE_COMMAND} --build "${build}")

if(TOOLCHAIN)
  # The program finds its DLLs on the path, which holds the installed bin/
  # and the system's folders, nothing of the build tree.
  file(TO_NATIVE_PATH "${prefix}/bin" bin)
  string(REPLACE "/" "\\" bin "${bin}")
  set(ENV{WINEPATH} "Z:${bin}")
  step("run" ${EMULATOR} "${build}/app.exe")
else()
  step("run" "${build}/app")
endif()

string(REPLACE "\r" "" actual "${step_output}")
file(READ "${EXPECTED}" expected)
set(TOOLBELT_VERSION "${VERSION}")
string(CONFIGURE "${expected}" expected @ONLY)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the host printed\n${actual}\nexpected\n${expected}\nwork folder kept: ${work}")
endif()
message("the host built against ${prefix} printed what was expected:\n${actual}")
file(REMOVE_RECURSE "${work}")
