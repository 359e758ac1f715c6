# The server's memory over many receipt jobs: its RSS after 100 jobs and after N (10,000 by
# default). A measuring program, not a benchmark (scripts/bench does not run it): it takes
# minutes.
if(VOK_BUILD_BENCH)
  add_executable(server_rss ${CMAKE_CURRENT_SOURCE_DIR}/server_rss.cpp)
  add_dependencies(server_rss vokserver vokinstall voksimctl voksim)
  vok_project_target(server_rss)
  target_link_libraries(server_rss PRIVATE voke2esupport vokplatform Threads::Threads)
  target_compile_definitions(server_rss PRIVATE
    VOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VOK_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    VOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
