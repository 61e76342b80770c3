# Helpers shared by the project's CMake files.

# The mingw runtime DLLs go beside the programs: the library and its host
# share one C++ runtime, as they would share the system's, and exceptions
# thrown in one module can be caught in another (the DWARF-2 unwinder of a
# statically linked libgcc sees only its own module's frames).
function(toolbelt_copy_mingw_runtime)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                  OUTPUT_VARIABLE gcc_s OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(TOOLBELT_WINPTHREAD_DLL libwinpthread-1.dll
            PATHS /usr/${TOOLBELT_MINGW_PREFIX}/lib /usr/${TOOLBELT_MINGW_PREFIX}/bin NO_DEFAULT_PATH REQUIRED)
  set(runtime ${stdcxx} ${gcc_s} ${TOOLBELT_WINPTHREAD_DLL})
  foreach(dll IN LISTS runtime)
    if(NOT EXISTS ${dll})
      message(FATAL_ERROR "mingw runtime DLL not found: ${dll}")
    endif()
    file(COPY ${dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
  set(TOOLBELT_MINGW_RUNTIME ${runtime} CACHE INTERNAL "mingw runtime DLLs")
endfunction()

# Warnings for the project's own targets: the one place they are set.  Not
# for the whole tree, which on windows holds googletest built from its
# sources, whose warnings are not ours to mend.
function(toolbelt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter
                         $<$<BOOL:${TOOLBELT_WERROR}>:-Werror>)
endfunction()

option(TOOLBELT_INSTALL "Make the install rules and the CMake package" ${PROJECT_IS_TOP_LEVEL})

# Why this build installs nothing, in out_var; empty when it installs.
function(toolbelt_install_skip_reason out_var)
  if(NOT TOOLBELT_INSTALL)
    set(reason "TOOLBELT_INSTALL is off (the default when Toolbelt is not the top-level project)")
  elseif(TOOLBELT_SANITIZE OR TOOLBELT_TSAN OR TOOLBELT_COVERAGE OR TOOLBELT_BUILD_FUZZ)
    # An instrumented build is for testing only: its libraries would drag
    # the sanitizer runtime into every host.
    set(reason "an instrumented build installs nothing")
  else()
    set(reason "")
  endif()
  set(${out_var} "${reason}" PARENT_SCOPE)
endfunction()

# Why this build makes no downloadable package (cpack, the package target),
# in out_var; empty when it makes one.
function(toolbelt_package_skip_reason out_var)
  toolbelt_install_skip_reason(reason)
  if(NOT reason AND NOT PROJECT_IS_TOP_LEVEL)
    # The project that embeds Toolbelt has the one CPack configuration.
    set(reason "Toolbelt is not the top-level project")
  endif()
  set(${out_var} "${reason}" PARENT_SCOPE)
endfunction()

function(toolbelt_install_package)
  toolbelt_install_skip_reason(skip)
  if(skip)
    return()
  endif()
  include(CMakePackageConfigHelpers)
  set(targets ToolbeltHost Toolbelt)
  if(TARGET toolbelt)
    list(APPEND targets toolbelt)
  endif()
  # Installed under the name the build tree's alias has: Toolbelt::Host.
  set_target_properties(ToolbeltHost PROPERTIES EXPORT_NAME Host)
  install(TARGETS ${targets} EXPORT ToolbeltTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Toolbelt)
  # Toolbelt.h includes the host library's headers, all of which a host
  # therefore needs; they share one folder so that each finds the others.
  install(FILES module/Toolbelt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Toolbelt)
  install(DIRECTORY host/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Toolbelt FILES_MATCHING PATTERN "*.h")
  if(WIN32)
    install(FILES ${TOOLBELT_MINGW_RUNTIME} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The runtime DLLs come with their debug information (some 20 MB for
    # libstdc++); a stripped install (cpack, cmake --install --strip) drops
    # it, as it does for the project's own binaries.
    foreach(dll IN LISTS TOOLBELT_MINGW_RUNTIME)
      if(NOT CMAKE_STRIP)
        break()
      endif()
      get_filename_component(name ${dll} NAME)
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
    endforeach()
  endif()
  install(EXPORT ToolbeltTargets NAMESPACE Toolbelt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ToolbeltConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/ToolbeltConfig.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ToolbeltConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ToolbeltConfig.cmake ${PROJECT_BINARY_DIR}/ToolbeltConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)

  toolbelt_pkg_config_file(${PROJECT_BINARY_DIR}/toolbelt.pc)
  install(FILES ${PROJECT_BINARY_DIR}/toolbelt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  # On linux the documents go where the system keeps each package's; an
  # unpacked windows archive shows them at its top, beside bin/ and lib/.
  if(WIN32)
    set(docdir .)
  else()
    set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/toolbelt)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${docdir})
endfunction()

# Writes toolbelt.pc, for hosts built without CMake.
function(toolbelt_pkg_config_file output)
  # ${pcfiledir} is where pkg-config found the file: the prefix is reached
  # from there, so an install moved with --prefix, a DESTDIR staging tree or
  # an unpacked package all give their own paths.  An absolute install
  # folder pins the file to the configured prefix instead.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TOOLBELT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(TOOLBELT_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(TOOLBELT_PC_PREFIX "\${pcfiledir}/${up}")
    set(TOOLBELT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(TOOLBELT_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
  else()
    set(TOOLBELT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  toolbelt_private_link_flags(flags Toolbelt ToolbeltHost)
  list(JOIN flags " " TOOLBELT_PC_LIBS_PRIVATE)
  # The GDI calls Toolbelt.h declares are the system's on windows: a host
  # that draws calls gdi32 itself.
  set(TOOLBELT_PC_LIBS_SYSTEM "")
  if(WIN32)
    set(TOOLBELT_PC_LIBS_SYSTEM " -lgdi32")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/toolbelt.pc.in ${output} @ONLY)
endfunction()

# What the given shared libraries link privately, as linker flags: the
# Libs.private of toolbelt.pc, which only a static link (pkg-config
# --static) adds.  A host linking the shared libraries needs none of them,
# each library naming its own dependencies; nor are they Requires.private,
# which pkg-config resolves for --cflags too: a query must not fail for want
# of ICU's development files on a machine that has only its runtime.
function(toolbelt_private_link_flags out_var)
  set(flags "")
  set(seen "")
  set(pending "")
  foreach(library IN LISTS ARGN)
    get_target_property(links ${library} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endforeach()
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      # The project's shared libraries are Libs themselves; its static and
      # interface libraries are part of the one that links them, with their
      # own links passed on.
      if(NOT type STREQUAL "SHARED_LIBRARY")
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(links)
          list(APPEND pending ${links})
        endif()
      endif()
    elseif(item MATCHES "^ICU::(.+)$")
      # FindICU's targets are seen only where ICU is found; their library
      # names are ICU's own.  The common library needs the data library,
      # as icu-uc.pc says.
      list(APPEND flags -licu${CMAKE_MATCH_1})
      if(CMAKE_MATCH_1 STREQUAL "uc")
        list(APPEND flags -licudata)
      endif()
    elseif(item MATCHES "/lib([A-Za-z0-9_+-]+)\\.(so|a)$")
      # A library by its path, as pkg-config's imported targets (Cairo's)
      # name theirs.
      list(APPEND flags -l${CMAKE_MATCH_1})
    elseif(item MATCHES "^[A-Za-z0-9_.+-]+$")
      # A system library by name (the Win32 import libraries).
      list(APPEND flags -l${item})
    else()
      message(WARNING "toolbelt.pc: no linker flag known for ${item}, which the installed libraries link; "
                      "Libs.private leaves it out (toolbelt_private_link_flags in cmake/ToolbeltHelpers.cmake)")
    endif()
  endwhile()
  list(REMOVE_DUPLICATES flags)
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()
