# The server under load, local mode: receipt jobs of 10, 100 and 1000 lines from 1, 4 and 16
# clients at once, as jobs/s and commands/s. The server's fixtures (voke2esupport) come from
# tests/e2e.
vok_add_bench(bench_scale SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_scale.cpp
              LIBS voke2esupport vokplatform
              DEPENDS vokserver vokinstall voksimctl voksim)
