# The installation and the Debian packages (CPack, ./vok package).
#
# Three packages, one per component:
#   vok-manager      (server)  the programs, the libraries they and the applications load, the
#                              systemd units, the manual pages: a headless server without Qt;
#   vok-manager-ui   (ui)      the server's windows (libvokserver-ui.so), its .desktop entry and
#                              icons: Qt is needed only here;
#   vok-manager-dev  (dev)     the client library's C header and pkg-config file.
# Programs go to bin, libraries to lib beside them: the programs find the libraries through
# their RPATH ($ORIGIN/../lib, so an unpacked tree works where it lies), vokinstall registers
# the device classes and VOKMI from <its folder>/../lib, and vokserver loads its windows from
# there. The dependencies on Debian's packages are computed by dpkg-shlibdeps.
#
# Included at the end of the top-level CMakeLists, once every target exists.

# Where the packages install; the units and the pkg-config file name their programs under it.
set(VOK_PACKAGE_PREFIX "/usr" CACHE STRING "The installation prefix of the Debian packages")

set(VOK_INSTALL_PROGRAMS vokserver vokcli voksimctl vokinstall vokreg)
set(VOK_INSTALL_LIBRARIES vokgen vokcmd vokxml vokmi voksim)

# Manual pages: vokserver's is written by hand (its signals, units and environment); the
# tools' come from their --help (help2man), with their one-line summaries here.
set(VOK_MAN_SUMMARIES
  "vokcli=command-line client of VOK Manager"
  "voksimctl=drive the simulated fiscal register of VOK Manager"
  "vokinstall=lay out the VOK Manager installation and its registry"
  "vokreg=read and write the VOK Manager registry")

if(VOK_FUZZ)
  return()  # the fuzz build installs nothing
endif()

set_target_properties(${VOK_INSTALL_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
set_target_properties(${VOK_INSTALL_LIBRARIES} vokserver-ui PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${VOK_INSTALL_PROGRAMS} RUNTIME DESTINATION bin COMPONENT server)
install(TARGETS ${VOK_INSTALL_LIBRARIES} LIBRARY DESTINATION lib COMPONENT server)
install(TARGETS vokserver-ui LIBRARY DESTINATION lib COMPONENT ui)

# The systemd units: the till's user unit and the back-office system unit, with the system
# user and its folder.
set(VOK_UNIT_DIR ${CMAKE_BINARY_DIR}/systemd)
foreach(kind user system)
  configure_file(${PROJECT_SOURCE_DIR}/data/systemd/vokserver-${kind}.service.in
                 ${VOK_UNIT_DIR}/${kind}/vokserver.service @ONLY)
  install(FILES ${VOK_UNIT_DIR}/${kind}/vokserver.service DESTINATION lib/systemd/${kind}
          COMPONENT server)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/sysusers.conf DESTINATION lib/sysusers.d
        RENAME vok-manager.conf COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/tmpfiles.conf DESTINATION lib/tmpfiles.d
        RENAME vok-manager.conf COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/vok-manager COMPONENT server)

# The manual pages, gzipped as Debian keeps them.
find_program(VOK_HELP2MAN help2man)
find_program(VOK_GZIP gzip REQUIRED)
set(VOK_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${VOK_MAN_DIR})
set(VOK_MAN_PAGES "")
add_custom_command(
  OUTPUT ${VOK_MAN_DIR}/vokserver.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/man/vokserver.1 ${VOK_MAN_DIR}/vokserver.1
  COMMAND ${VOK_GZIP} -9nf ${VOK_MAN_DIR}/vokserver.1
  DEPENDS ${PROJECT_SOURCE_DIR}/data/man/vokserver.1
  COMMENT "Manual page vokserver(1)"
  VERBATIM)
list(APPEND VOK_MAN_PAGES ${VOK_MAN_DIR}/vokserver.1.gz)
if(VOK_HELP2MAN)
  foreach(entry ${VOK_MAN_SUMMARIES})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 program)
    list(GET pair 1 summary)
    add_custom_command(
      OUTPUT ${VOK_MAN_DIR}/${program}.1.gz
      # The sanitizer builds' leak report would end the program with a failure.
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
              ${VOK_HELP2MAN} --no-info --section=1
              --version-string=${PROJECT_VERSION} --name=${summary}
              --output=${VOK_MAN_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND ${VOK_GZIP} -9nf ${VOK_MAN_DIR}/${program}.1
      DEPENDS ${program}
      COMMENT "Manual page ${program}(1) from its --help"
      VERBATIM)
    list(APPEND VOK_MAN_PAGES ${VOK_MAN_DIR}/${program}.1.gz)
  endforeach()
else()
  message(WARNING "help2man not found (scripts/bootstrap installs it): the tools' manual pages are not made")
endif()
add_custom_target(vok_man_pages ALL DEPENDS ${VOK_MAN_PAGES})
install(FILES ${VOK_MAN_PAGES} DESTINATION share/man/man1 COMPONENT server)

# The client library for applications.
configure_file(${PROJECT_SOURCE_DIR}/data/packaging/vokmi.pc.in ${CMAKE_BINARY_DIR}/vokmi.pc @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/client/vokmi.h DESTINATION include COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/vokmi.pc DESTINATION lib/pkgconfig COMPONENT dev)

# The windows' desktop entry and icon (the main window's, resource 107).
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/vokserver.desktop DESTINATION share/applications
        COMPONENT ui)
foreach(entry "16=107-16.png" "32=107.png")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 size)
  list(GET pair 1 icon)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${icon}
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME vok-manager.png COMPONENT ui)
endforeach()

# --- The Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vok-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VOK_COMPANY_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX ${VOK_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server ui dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOK_COMPANY_NAME} <vok-manager@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries of the server package that the window library links are found in the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vok-manager)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
  "server of an Italian fiscal cash register and its peripherals
VOK Manager owns a fiscal cash register and its peripherals and lets point-of-sale
applications drive them safely: XML job files, single commands, an exclusive lock, work
sessions and device events, locally or over UDP. This package holds the headless server
(vokserver) with its systemd units, the client library libvokmi.so and its command-line
client, the simulated register, the installation tool and the registry tool.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/data/packaging/postinst
  ${PROJECT_SOURCE_DIR}/data/packaging/prerm
  ${PROJECT_SOURCE_DIR}/data/packaging/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_UI_PACKAGE_NAME vok-manager-ui)
set(CPACK_DEBIAN_UI_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_UI_DESCRIPTION
  "windows of the VOK Manager server (Qt)
The operator's windows of vokserver: the tray icon, the main window with the status monitor,
the job and client lists, the settings dialogs and the direct input console. vokserver loads
them when a display is there.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME vok-manager-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "development files of the VOK Manager client library
The C header vokmi.h and the pkg-config file of libvokmi.so, the client library with which
applications drive the register through the VOK Manager server.")

include(CPack)
cpack_add_component(server DISPLAY_NAME "VOK Manager server" REQUIRED)
cpack_add_component(ui DISPLAY_NAME "VOK Manager windows" DEPENDS server)
cpack_add_component(dev DISPLAY_NAME "VOK Manager client development files" DEPENDS server)

# The package test: the packages built from this build into a scratch folder, their contents
# and control files checked, unpacked into a scratch root and run from there.
if(VOK_BUILD_TESTS)
  add_test(NAME package_deb
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package --build ${CMAKE_BINARY_DIR})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300 LABELS tests)
endif()
