# The server end to end, local mode, against the bare cross-process SendMessage measured in the
# same run: a 100-command receipt job per command, one synchronous command, and the job outcome
# store's records of one job against two durable appends, and the start of a job's worker.
vok_add_bench(bench_server SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_server.cpp LIBS voke2esupport vokoutcomes vokjobthread voksettings vokplatform
              DEPENDS vokserver vokinstall voksimctl voksim vok_window_peer)
