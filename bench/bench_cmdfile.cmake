# bench_cmdfile: reading a command file with vokcmd against a plain buffered line read.
vok_add_bench(bench_cmdfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cmdfile.cpp LIBS vokcmd)
