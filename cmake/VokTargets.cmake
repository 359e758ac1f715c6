# Shared helpers for the project's targets.

# Our own code builds with warnings as errors; the include root is the repository,
# so headers are named by their module: "platform/text.h", "lib/cmdfile/vokcmd.h".
function(vok_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 reports std::string concatenations inside libstdc++ as overlapping memcpy
  # (a false positive of -Wrestrict, GCC bug 105329); it would fail every Release build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# vok_add_test(NAME SOURCES a_test.cpp ... LIBS lib ...)
# One GoogleTest executable; each test case becomes a ctest test.
function(vok_add_test name)
  if(NOT VOK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vok_project_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VOK_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    VOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# vok_add_bench(NAME SOURCES a.cpp ... LIBS lib ...)
function(vok_add_bench name)
  if(NOT VOK_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  vok_project_target(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VOK_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    VOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt of its own, in name order.
function(vok_add_module_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vok_version_info(TARGET DESCRIPTION "text")
# Gives a program or plugin its version block (platform/version.h): FileVersion and
# ProductVersion are the project's version (1.0.182), PrivateBuild its last number (182),
# OriginalFilename the target's file name. The description is printable ASCII.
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
      "PrivateBuild=${PROJECT_VERSION_PATCH}"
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
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
