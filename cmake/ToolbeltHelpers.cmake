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

# Warnings for the project's own targets.
function(toolbelt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
endfunction()

option(TOOLBELT_INSTALL "Make the install rules and the CMake package" ${PROJECT_IS_TOP_LEVEL})

# Why this build installs nothing, in out_var; empty when it installs.
function(toolbelt_install_skip_reason out_var)
  if(NOT TOOLBELT_INSTALL)
    set(reason "TOOLBELT_INSTALL is off (the default when Toolbelt is not the top-level project)")
  elseif(TOOLBELT_SANITIZE OR TOOLBELT_BUILD_FUZZ)
    # An instrumented build is for testing only: its libraries would drag
    # the sanitizer runtime into every host.
    set(reason "an instrumented build installs nothing")
  else()
    set(reason "")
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
  endif()
  install(EXPORT ToolbeltTargets NAMESPACE Toolbelt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ToolbeltConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/ToolbeltConfig.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ToolbeltConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ToolbeltConfig.cmake ${PROJECT_BINARY_DIR}/ToolbeltConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Toolbelt)
endfunction()
