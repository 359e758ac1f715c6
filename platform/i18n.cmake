# The catalogues of our own tools' messages: data/po/<language>.po compiled by msgfmt into
# <build>/share/locale/<language>/LC_MESSAGES/vok.mo, where i18n.cpp finds them from bin/ (and an
# installation from its own bin/, under share/locale). msgfmt --check refuses a translation
# whose printf conversions differ from its message's.
find_program(MSGFMT msgfmt)
find_program(XGETTEXT xgettext)
find_program(MSGCMP msgcmp)
find_program(MSGMERGE msgmerge)
if(NOT MSGFMT OR NOT XGETTEXT OR NOT MSGCMP OR NOT MSGMERGE)
  message(FATAL_ERROR "msgfmt, xgettext, msgcmp and msgmerge are needed: install the gettext "
                      "package (scripts/bootstrap does)")
endif()

set(VOK_PO_DIR ${PROJECT_SOURCE_DIR}/data/po)
file(GLOB VOK_PO_FILES CONFIGURE_DEPENDS ${VOK_PO_DIR}/*.po)
set(VOK_MO_FILES "")
foreach(po ${VOK_PO_FILES})
  get_filename_component(language ${po} NAME_WE)
  set(mo_dir ${CMAKE_BINARY_DIR}/share/locale/${language}/LC_MESSAGES)
  add_custom_command(
    OUTPUT ${mo_dir}/vok.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
    COMMAND ${MSGFMT} --check -o ${mo_dir}/vok.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} message catalogue"
    VERBATIM)
  list(APPEND VOK_MO_FILES ${mo_dir}/vok.mo)
  install(FILES ${mo_dir}/vok.mo DESTINATION share/locale/${language}/LC_MESSAGES
          COMPONENT server)
endforeach()
add_custom_target(vokcatalogues ALL DEPENDS ${VOK_MO_FILES})

set(VOK_I18N_SCRIPT_ARGS -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPO_DIR=${VOK_PO_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/i18n_check -DXGETTEXT=${XGETTEXT} -DMSGCMP=${MSGCMP})
# cmake --build --preset default --target vok-update-po: brings the messages of the sources into
# data/po (new ones untranslated, gone ones kept as obsolete), for the translator.
add_custom_target(vok-update-po
  COMMAND ${CMAKE_COMMAND} ${VOK_I18N_SCRIPT_ARGS} -DMSGMERGE=${MSGMERGE}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/i18n_check.cmake
  COMMENT "Updating the message catalogues in data/po"
  VERBATIM)

# Every message marked in the sources (_() and N_() in C++, vok_t and vok_say in the scripts)
# has its translation in every catalogue.
if(VOK_BUILD_TESTS)
  add_test(NAME platform_i18n_catalogues_complete
           COMMAND ${CMAKE_COMMAND} ${VOK_I18N_SCRIPT_ARGS}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/i18n_check.cmake)
endif()
