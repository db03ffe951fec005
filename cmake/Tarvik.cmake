# Shared compile settings and helpers for every target of the project.

add_library(tarvik_options INTERFACE)
target_compile_options(tarvik_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                -Wimplicit-fallthrough)
if(TARVIK_WERROR)
  target_compile_options(tarvik_options INTERFACE -Werror)
endif()
target_compile_definitions(tarvik_options INTERFACE BOOST_ASIO_NO_DEPRECATED)
# Beast's compiled parts live in platform/base/beast (tarvik_beast), which replaces its random generator; every
# file must see Beast this way, or it would carry the header-only copy with the weak generator.
add_compile_definitions(BOOST_BEAST_SEPARATE_COMPILATION)
# g++ 12 inlines Asio's coroutine frame allocator and then reports its own operator delete as mismatched, a
# false positive of -Wmismatched-new-delete; drop this once the compiler is newer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tarvik_options INTERFACE -Wno-mismatched-new-delete)
endif()
# Debug sections are compressed: a full test run builds the program in four ways, and plain DWARF made that
# about 8 GB of disk.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
# Project headers are included by their path from the repository root: #include "encode/mixer.hpp".
target_include_directories(tarvik_options INTERFACE ${PROJECT_SOURCE_DIR})

if(TARVIK_SANITIZE STREQUAL "address")
  # -fno-sanitize=vptr: the desktop program exports its copies of libstdc++'s templates (shared_ptr's release,
  # say), and WebKit's JavaScriptCore, built without RTTI, calls them on its own objects, which the vptr check
  # would take for objects of the wrong type. Every library here is also the program's, so the check is off for
  # the whole build.
  # -Wno-maybe-uninitialized: the instrumentation defeats g++ 12's flow analysis, which then warns of
  # std::regex's and Beast's parser's own members in this build only.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
elseif(TARVIK_SANITIZE STREQUAL "thread")
  # -Wno-tsan: Boost.Asio uses std::atomic_thread_fence, which g++ refuses to compile under TSan with -Werror.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT TARVIK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARVIK_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(TARVIK_CLANG_TIDY)
  find_program(CLANG_TIDY_EXE NAMES clang-tidy REQUIRED)
  set(CMAKE_CXX_CLANG_TIDY ${CLANG_TIDY_EXE} --quiet)
endif()

include(GoogleTest)

# Every unit-test executable, so a second build configuration can build just those (scripts/test.d/32-debug.sh).
add_custom_target(tarvik_unit_tests)

# tarvik_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# A GoogleTest executable whose cases CTest lists one by one.
function(tarvik_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  add_dependencies(tarvik_unit_tests ${name})
  target_link_libraries(${name} PRIVATE tarvik_options GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "unit;${T_LABELS}")
endfunction()

# tarvik_add_benchmark(NAME SOURCES src... [LIBS lib...])
# A Google Benchmark executable; scripts/bench runs every executable whose name ends in _bench.
function(tarvik_add_benchmark name)
  if(NOT TARVIK_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE tarvik_options benchmark::benchmark ${B_LIBS})
endfunction()

# tarvik_add_system_test(NAME COMMAND cmd... [LABELS label...] [TIMEOUT seconds] [PIPEWIRE_TOO])
# A test that runs a script against real services (PulseAudio, Xvfb, D-Bus, Node peers). With PIPEWIRE_TOO it
# runs a second time as NAME_pipewire, where tests/lib/pulse-daemon starts a private PipeWire.
function(tarvik_add_system_test name)
  cmake_parse_arguments(S "PIPEWIRE_TOO" "TIMEOUT" "COMMAND;LABELS" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 300)
  endif()
  set(servers pulseaudio)
  if(S_PIPEWIRE_TOO)
    list(APPEND servers pipewire)
  endif()
  foreach(server IN LISTS servers)
    set(test_name ${name})
    if(server STREQUAL "pipewire")
      set(test_name ${name}_pipewire)
    endif()
    add_test(NAME ${test_name} COMMAND ${S_COMMAND})
    set_tests_properties(${test_name} PROPERTIES LABELS "system;${S_LABELS}" TIMEOUT ${S_TIMEOUT}
      ENVIRONMENT
      "TARVIK_BUILD_DIR=${CMAKE_BINARY_DIR};TARVIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARVIK_AUDIO_SERVER=${server}")
  endforeach()
endfunction()

# tarvik_add_subfolders(): adds every sub-folder of the current one that has a CMakeLists.txt, in name order,
# so a new concern joins the build by its presence.
function(tarvik_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
