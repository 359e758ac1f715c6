# cmake -DSOURCE_DIR=.. -DPO_DIR=.. -DWORK_DIR=.. -DXGETTEXT=.. -DMSGCMP=.. [-DMSGMERGE=..]
#       -P i18n_check.cmake
# Extracts every marked message of the sources and checks that each catalogue translates all
# of them; the missing ones are named. With MSGMERGE it updates the catalogues instead: new
# messages come in untranslated (for the translator), messages no source has any more are
# kept as obsolete (#~).
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/lib/*.cpp ${SOURCE_DIR}/devices/*.cpp
  ${SOURCE_DIR}/client/*.cpp ${SOURCE_DIR}/server/*.cpp ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/applets/*.cpp)
list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
list(SORT sources)
file(GLOB_RECURSE scripts LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/scripts/*)
list(SORT scripts)
file(MAKE_DIRECTORY ${WORK_DIR})
set(pot ${WORK_DIR}/vok.pot)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_
          --omit-header -o ${pot} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the C++ sources")
endif()
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=Shell --keyword --keyword=vok_t --keyword=vok_say
          --join-existing --omit-header -o ${pot} vok ${scripts}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the scripts")
endif()
file(GLOB catalogues ${PO_DIR}/*.po)
if(NOT catalogues)
  message(FATAL_ERROR "no catalogue in ${PO_DIR}")
endif()
if(MSGMERGE)
  foreach(po ${catalogues})
    execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-location --no-wrap
                            --no-fuzzy-matching ${po} ${pot} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "msgmerge failed on ${po}")
    endif()
  endforeach()
  return()
endif()
foreach(po ${catalogues})
  execute_process(COMMAND ${MSGCMP} ${po} ${pot} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${po} lacks translations: the lines of msgcmp above point at them in ${pot}")
  endif()
endforeach()
