# bench_xml: translating job files with vokxml against libxml2 reading and walking the same files.
vok_add_bench(bench_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_xml.cpp
  LIBS vokxml vokgen voksettings vokplatform PkgConfig::LIBXML2)
