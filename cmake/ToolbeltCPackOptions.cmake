# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).

if(CPACK_GENERATOR STREQUAL "DEB")
  # GNUInstallDirs' folders are relative, so the tree lands under /usr as a
  # Debian package's does.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Without dpkg-shlibdeps cpack would write a package with no Depends at
  # all, which installs and then fails to start.
  find_program(TOOLBELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TOOLBELT_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "The .deb takes its Depends from dpkg-shlibdeps, which is not installed "
                        "(Debian package dpkg-dev)")
  endif()
endif()
