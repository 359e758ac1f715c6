# Registry reads by the system's routines against a bare prepared SQLite point select.
vok_add_bench(bench_registry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_registry.cpp LIBS vokplatform)
