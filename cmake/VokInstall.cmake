# The installation and the Debian packages (CPack, ./vok package).
#
# Three packages, one per component:
#   vok-manager      (server)  the programs, the libraries they and the applications load, the
#                              systemd units, the manual pages: a headless server without Qt;
#   vok-manager-ui   (ui)      the server's windows (libvokserver-ui.so), the Qt programs (vokview,
#                              voksplash, vokprobe, vokcontrol and its two applets), their
#                              manual pages, .desktop entries and icons: Qt is needed only here;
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
set(VOK_INSTALL_UI_PROGRAMS vokview voksplash vokprobe vokcontrol)
set(VOK_INSTALL_APPLETS vokservercpl vokmicpl)

# Manual pages: those of the programs with a --help come from it (help2man), with their one-line
# summaries here and, where data/man has a PROGRAM.h2m, its further sections (vokserver's
# signals, units, environment and files; vokserver's and vokcli's job outcomes and allowed
# clients); those of the programs without one are written by hand
# in data/man. Each page goes with its program's package.
set(VOK_MAN_HAND_PAGES "vokview=ui" "voksplash=ui" "vokprobe=ui")
set(VOK_MAN_SUMMARIES
  "vokserver=server=the VOK Manager server of the fiscal cash register and its peripherals"
  "vokcli=server=command-line client of VOK Manager"
  "voksimctl=server=drive the simulated fiscal register of VOK Manager"
  "vokinstall=server=lay out the VOK Manager installation and its registry"
  "vokreg=server=read and write the VOK Manager registry"
  "vokcontrol=ui=open the VOK Manager settings applets")

if(VOK_FUZZ)
  return()  # the fuzz build installs nothing
endif()

set_target_properties(${VOK_INSTALL_PROGRAMS} ${VOK_INSTALL_UI_PROGRAMS} PROPERTIES
                      INSTALL_RPATH "$ORIGIN/../lib")
set_target_properties(${VOK_INSTALL_LIBRARIES} vokserver-ui PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${VOK_INSTALL_APPLETS} PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS ${VOK_INSTALL_PROGRAMS} RUNTIME DESTINATION bin COMPONENT server)
install(TARGETS ${VOK_INSTALL_LIBRARIES} LIBRARY DESTINATION lib COMPONENT server)
install(TARGETS ${VOK_INSTALL_UI_PROGRAMS} RUNTIME DESTINATION bin COMPONENT ui)
install(TARGETS vokserver-ui LIBRARY DESTINATION lib COMPONENT ui)
# vokcontrol looks for the applets in <its folder>/../lib/applets.
install(TARGETS ${VOK_INSTALL_APPLETS} LIBRARY DESTINATION lib/applets COMPONENT ui)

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
foreach(component server ui)
  set(VOK_MAN_PAGES_${component} "")
endforeach()
foreach(entry ${VOK_MAN_HAND_PAGES})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 program)
  list(GET pair 1 component)
  add_custom_command(
    OUTPUT ${VOK_MAN_DIR}/${program}.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/man/${program}.1 ${VOK_MAN_DIR}/${program}.1
    COMMAND ${VOK_GZIP} -9nf ${VOK_MAN_DIR}/${program}.1
    DEPENDS ${PROJECT_SOURCE_DIR}/data/man/${program}.1
    COMMENT "Manual page ${program}(1)"
    VERBATIM)
  list(APPEND VOK_MAN_PAGES_${component} ${VOK_MAN_DIR}/${program}.1.gz)
endforeach()
if(VOK_HELP2MAN)
  foreach(entry ${VOK_MAN_SUMMARIES})
    string(REPLACE "=" ";" triple "${entry}")
    list(GET triple 0 program)
    list(GET triple 1 component)
    list(GET triple 2 summary)
    set(include "")
    set(include_file "")
    if(EXISTS ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m)
      set(include_file ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m)
      set(include --include=${include_file})
    endif()
    add_custom_command(
      OUTPUT ${VOK_MAN_DIR}/${program}.1.gz
      # The sanitizer builds' leak report would end the program with a failure.
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
              ${VOK_HELP2MAN} --no-info --section=1
              --version-string=${PROJECT_VERSION} --name=${summary} ${include}
              --output=${VOK_MAN_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND ${VOK_GZIP} -9nf ${VOK_MAN_DIR}/${program}.1
      DEPENDS ${program} ${include_file}
      COMMENT "Manual page ${program}(1) from its --help"
      VERBATIM)
    list(APPEND VOK_MAN_PAGES_${component} ${VOK_MAN_DIR}/${program}.1.gz)
  endforeach()
else()
  message(WARNING "help2man not found (scripts/bootstrap installs it): the tools' manual pages are not made")
endif()
add_custom_target(vok_man_pages ALL DEPENDS ${VOK_MAN_PAGES_server} ${VOK_MAN_PAGES_ui})
foreach(component server ui)
  install(FILES ${VOK_MAN_PAGES_${component}} DESTINATION share/man/man1 COMPONENT ${component})
endforeach()

# The client library for applications.
configure_file(${PROJECT_SOURCE_DIR}/data/packaging/vokmi.pc.in ${CMAKE_BINARY_DIR}/vokmi.pc @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/client/vokmi.h DESTINATION include COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/vokmi.pc DESTINATION lib/pkgconfig COMPONENT dev)

# The desktop entries: the server's, the utilities' (data/desktop) and the settings applets'
# (data/applications); the icons: the main window's (resource 107) and the applets' pictures as
# the theme icons their entries name.
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/vokserver.desktop
              ${PROJECT_SOURCE_DIR}/data/desktop/vokview.desktop
              ${PROJECT_SOURCE_DIR}/data/desktop/vokprobe.desktop
              ${PROJECT_SOURCE_DIR}/data/applications/vokservercpl.desktop
              ${PROJECT_SOURCE_DIR}/data/applications/vokmicpl.desktop
        DESTINATION share/applications COMPONENT ui)
foreach(entry "vokservercpl=server-applet.png" "vokmicpl=client-applet.png")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 picture)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/settings/${picture}
          DESTINATION share/icons/hicolor/32x32/apps RENAME ${name}.png COMPONENT ui)
endforeach()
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
them when a display is there. With them the log viewer vokview, the start splash voksplash,
the test utility vokprobe and the settings applets with their host vokcontrol.")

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
