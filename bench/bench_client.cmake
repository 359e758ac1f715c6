# The client control: a synchronous query through libvokmi.so to a real server, locally and
# over loopback UDP, against bare Unix-domain and UDP request/reply in the same run. The program
# lends its platform layer to the library (one window system in the process). The server's
# fixtures (voke2esupport) come from tests/e2e.
vok_add_bench(bench_client SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_client.cpp
              LIBS vokmi voke2esupport vokplatform
              DEPENDS vokserver vokinstall voksim vokmi EXPORTS)
