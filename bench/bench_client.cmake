# The client control: a synchronous query through libvokmi.so to a real server, locally and
# over loopback UDP, against bare Unix-domain and UDP request/reply in the same run. The program
# lends its platform layer to the library (one window system in the process). The server's
# fixtures (voke2esupport) come from tests/e2e.
if(TARGET vokmi AND EXISTS ${PROJECT_SOURCE_DIR}/tests/e2e/e2e_support.h)
  vok_add_bench(bench_client SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_client.cpp
                LIBS vokmi voke2esupport vokplatform)
  if(TARGET bench_client)
    set_target_properties(bench_client PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(bench_client vokserver vokinstall voksim vokmi)
  endif()
endif()
