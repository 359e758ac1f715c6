# Automation objects: VARIANT, Dispatch, connection points, creation by ProgID.
# The test program platform_automation_test comes from automation_test.cpp through the glob in
# CMakeLists.txt.
target_sources(vokplatform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/automation_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_members.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_create.cpp)
