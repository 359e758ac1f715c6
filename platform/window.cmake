# Windows, messages and named objects (platform/window*, platform/sync*).
target_sources(vokplatform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_classtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync.cpp)

# The other process of the window and sync tests and of bench_window.
if(VOK_BUILD_TESTS OR VOK_BUILD_BENCH)
  add_executable(vok_window_peer ${CMAKE_CURRENT_LIST_DIR}/window_peer.cpp)
  vok_project_target(vok_window_peer)
  target_link_libraries(vok_window_peer PRIVATE vokplatform)
endif()

# The test programs are made after this file (platform/CMakeLists.txt): hang the peer on them
# once the directory is done.
function(vok_window_test_dependencies)
  foreach(test_target platform_window_test platform_sync_test)
    if(TARGET ${test_target})
      add_dependencies(${test_target} vok_window_peer)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL vok_window_test_dependencies)

# The Qt adapter, for GUI targets only: a QSocketNotifier pumps a thread's queue from Qt's loop.
if(Qt6_FOUND)
  add_library(vokwindow_qt STATIC ${CMAKE_CURRENT_LIST_DIR}/qt/window_qt.cpp)
  vok_project_target(vokwindow_qt)
  target_link_libraries(vokwindow_qt PUBLIC vokplatform Qt6::Core)
  vok_add_test(platform_window_qt_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt/window_qt_test.cpp
               LIBS vokwindow_qt)
endif()
