# Window messages: cross-thread and cross-process SendMessage against bare thread and socket
# round trips measured in the same run.
vok_add_bench(bench_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_window.cpp LIBS vokplatform
              DEPENDS vok_window_peer)
