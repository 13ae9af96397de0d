# The fuzz targets: every x_fuzz.cpp beside the code it drives becomes an
# executable x_fuzz, linked with libFuzzer. The door's own code is built with
# the address and undefined-behaviour sanitizers, so a fault stops the run.
# Only for a build tree of its own (scripts/run-fuzz makes one with clang).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "POLLWICK_FUZZ needs clang's libFuzzer: configure with CXX=clang++")
endif()

set(POLLWICK_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
foreach(layer pollwick_platform pollwick_door pollwick_booth)
  target_compile_options(${layer} PUBLIC ${POLLWICK_SANITIZERS} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${layer} INTERFACE ${POLLWICK_SANITIZERS})
endforeach()

file(GLOB_RECURSE POLLWICK_FUZZ_TARGETS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/door/*_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/booth/*_fuzz.cpp)
# The simulated platform, for the targets that drive the door's session.
add_library(pollwick_fuzz_sim STATIC ${CMAKE_SOURCE_DIR}/tests/support/sim_platform.cpp)
target_link_libraries(pollwick_fuzz_sim PUBLIC pollwick_core)
target_compile_options(pollwick_fuzz_sim PRIVATE -fsanitize=fuzzer-no-link)
set(POLLWICK_FUZZ_NAMES "")
foreach(source ${POLLWICK_FUZZ_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE pollwick_fuzz_sim pollwick_core)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND POLLWICK_FUZZ_NAMES ${name})
endforeach()
# scripts/run-fuzz reads the list of targets from here.
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
foreach(name ${POLLWICK_FUZZ_NAMES})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name}\n")
endforeach()
