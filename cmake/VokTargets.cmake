# Shared helpers for the project's targets.

# Our own code builds with warnings as errors. Headers are named by their module
# ("platform/text.h", "lib/cmdfile/vokcmd.h"), but no target sees the repository root: each has an
# include root of its own that holds only its module folder, and passes it on to the targets that
# link it. A header of a module a target does not link cannot be found, so an include that runs
# up a floor fails to build.
function(vok_project_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion)
    # Clang's -Wconversion also warns on signed/unsigned changes, which GCC's C++ front end
    # leaves to -Wsign-conversion: both compilers check the same.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE -Wno-sign-conversion)
    endif()
    if(VOK_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    # GCC 12 at -O3 reports std::string concatenations inside libstdc++ as overlapping memcpy
    # (a false positive of -Wrestrict, GCC bug 105329); it would fail every Release build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
  vok_include_root(${target})
endfunction()

# Gives TARGET the include root <build>/include_roots/TARGET, holding a link named by the module
# folder's path (e.g. lib/cmdfile) to that folder.
function(vok_include_root target)
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  get_filename_component(parent ${root}/${module} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${module})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${module} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# The floors of DESIGN.md, bottom to top, as folder prefixes with their rank (the first prefix
# that matches a folder gives its floor). A target may link only targets of its own rank or
# below; the client and the server never link each other, except the server's windows, which
# may use the client library. The settings pages sit below the server's windows, which open
# them as the server's settings dialogs, and below the applets made of them.
set(VOK_FLOORS
  "platform=0"
  "lib/settings=1" "lib/wire=1" "lib/codes=1"
  "lib/catalogue=2" "lib/cmdfile=2" "lib/xmljob=2"
  "devices=3"
  "client=4"
  "server/base=5" "server/exec=6" "server/core=7" "server/app=8"
  "applets/pages=9" "server/ui=10"
  "applets=11" "tools=12" "tests=13" "bench=14")

function(vok_floor_of dir out_rank out_floor)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  foreach(entry ${VOK_FLOORS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 prefix)
    list(GET pair 1 rank)
    if(rel STREQUAL prefix OR rel MATCHES "^${prefix}/")
      set(${out_rank} ${rank} PARENT_SCOPE)
      set(${out_floor} ${prefix} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${rel}: a folder outside the floors of the layout")
endfunction()

function(vok_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vok_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Fails the configuration when a target links a target of a floor above its own.
function(vok_check_floors)
  vok_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(dir ${target} SOURCE_DIR)
    vok_floor_of(${dir} rank floor)
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${ilinks})
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" link "${link}")
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(link_dir ${link} SOURCE_DIR)
      vok_floor_of(${link_dir} link_rank link_floor)
      set(crossing FALSE)
      if(floor STREQUAL "client" AND link_floor MATCHES "^server/")
        set(crossing TRUE)
      endif()
      if(link_floor STREQUAL "client" AND floor MATCHES "^server/" AND NOT floor STREQUAL "server/ui")
        set(crossing TRUE)
      endif()
      if(link_rank GREATER rank OR crossing)
        message(FATAL_ERROR "${target} (${floor}) links ${link} (${link_floor}): a floor it may not use")
      endif()
    endforeach()
  endforeach()
endfunction()

# A shared library links with --no-undefined, so a missing symbol fails its build; not under the
# fuzz preset, whose sanitizer runtime only the programs carry.
if(VOK_FUZZ)
  set(VOK_NO_UNDEFINED "")
else()
  set(VOK_NO_UNDEFINED "LINKER:--no-undefined")
endif()

# vok_add_fuzzer(NAME SOURCES a_fuzz.cpp ... LIBS lib ... SEEDS folder)
# A libFuzzer target (fuzz preset only) with its seed corpus in the repository; ./vok fuzz runs
# every target listed in <build>/fuzzers.txt.
function(vok_add_fuzzer name)
  if(NOT VOK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  vok_project_target(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS} vokfuzzing)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VOK_FUZZERS "${name}=${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS}")
  if(NOT TARGET vok_fuzzers)
    add_custom_target(vok_fuzzers)
  endif()
  add_dependencies(vok_fuzzers ${name})
endfunction()

# <build>/fuzzers.txt: one line per fuzz target, "program seed-folder".
function(vok_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY VOK_FUZZERS)
  set(content "")
  foreach(entry ${fuzzers})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 seeds)
    string(APPEND content "$<TARGET_FILE:${name}> ${seeds}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${content}")
endfunction()

# vok_add_sim_test(NAME SOURCES a_test.cpp ... LIBS lib ...)
# A test against the simulated register: the simulator's plugin is built first, its classes are
# registered from the test (voksimreg), and the program exports its platform layer so the plugin
# shares its windows and timers.
function(vok_add_sim_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  vok_add_test(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} voksimreg DEPENDS voksim ${T_DEPENDS} EXPORTS)
endfunction()

# vok_add_test(NAME SOURCES a_test.cpp ... LIBS lib ... [DEPENDS program ...] [EXPORTS])
# One GoogleTest executable; each test case becomes a ctest test. DEPENDS names the programs and
# plugins the test starts or loads (built first); EXPORTS makes the program lend its platform
# layer to the plugins it loads.
function(vok_add_test name)
  if(NOT VOK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "EXPORTS" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_EXPORTS)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  vok_project_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VOK_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    VOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Each test is labelled with its floor (ctest -L), and the floor keeps the list of its test
  # programs for vok_floor_tests_target.
  vok_floor_of(${CMAKE_CURRENT_SOURCE_DIR} rank floor)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${floor})
  set_property(GLOBAL APPEND PROPERTY VOK_TESTS_OF_${floor} ${name})
endfunction()

# vok_floor_tests_target(TARGET FLOORS floor ...)
# A target that builds the test programs of the given floors (and what they start), so that a
# check can build and run just those: ./vok tsan builds the lowest floors under ThreadSanitizer.
function(vok_floor_tests_target target)
  if(NOT VOK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "FLOORS" ${ARGN})
  add_custom_target(${target})
  foreach(floor ${T_FLOORS})
    get_property(tests GLOBAL PROPERTY VOK_TESTS_OF_${floor})
    if(tests)
      add_dependencies(${target} ${tests})
    endif()
  endforeach()
endfunction()

# vok_add_bench(NAME SOURCES a.cpp ... LIBS lib ... [DEPENDS program ...] [EXPORTS])
function(vok_add_bench name)
  if(NOT VOK_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "EXPORTS" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  if(B_DEPENDS)
    add_dependencies(${name} ${B_DEPENDS})
  endif()
  if(B_EXPORTS)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  vok_project_target(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VOK_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    VOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# The build number every program and plugin carries as its PrivateBuild, made once from the
# project's version: major, then minor and patch as two digits each (1.82.01 gives 18201). The
# client reads it back as release major = n / 10000, minor = n % 10000 / 100; the splash shows its
# first digit, a point and the next two (1.82). Both readings need a one-digit major and minor
# and patch below 100.
if(PROJECT_VERSION_MAJOR LESS 1 OR PROJECT_VERSION_MAJOR GREATER 9 OR
   PROJECT_VERSION_MINOR GREATER 99 OR PROJECT_VERSION_PATCH GREATER 99)
  message(FATAL_ERROR "project version ${PROJECT_VERSION}: the build number needs major 1..9, "
                      "minor and patch 0..99")
endif()
math(EXPR VOK_PRIVATE_BUILD
     "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")

# vok_version_info(TARGET DESCRIPTION "text")
# Gives a program or plugin its version block (platform/version.h): FileVersion and
# ProductVersion are the project's version (1.82.01), PrivateBuild the build number above
# (18201), OriginalFilename the target's file name. The description is printable ASCII.
set(VOK_PRODUCT_NAME "VOK Manager")
set(VOK_COMPANY_NAME "Moravel Quadrix")
set(VOK_LEGAL_COPYRIGHT "Copyright (C) Moravel Quadrix")
function(vok_version_info target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  if(NOT V_DESCRIPTION OR NOT V_DESCRIPTION MATCHES "^[ -~]+$" OR V_DESCRIPTION MATCHES "\\$<")
    message(FATAL_ERROR "vok_version_info(${target}): DESCRIPTION must be printable ASCII text")
  endif()
  string(REPLACE "\\" "\\\\" description "${V_DESCRIPTION}")
  string(REPLACE "\"" "\\\"" description "${description}")
  set(content "// Made by vok_version_info: the version block of ${target}.\n#include \"platform/version.h\"\n\nVOK_VERSION_INFO(")
  foreach(entry
      "FileVersion=${PROJECT_VERSION}"
      "ProductVersion=${PROJECT_VERSION}"
      "PrivateBuild=${VOK_PRIVATE_BUILD}"
      "FileDescription=@description@"
      "ProductName=${VOK_PRODUCT_NAME}"
      "CompanyName=${VOK_COMPANY_NAME}"
      "LegalCopyright=${VOK_LEGAL_COPYRIGHT}"
      "OriginalFilename=$<TARGET_FILE_NAME:${target}>")
    string(APPEND content "\n    \"${entry}\\0\"")
  endforeach()
  # The description goes in last: a ';' in it would have split the list above.
  string(REPLACE "@description@" "${description}" content "${content}")
  string(APPEND content ");\n")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:vokplatform,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()
