# What the libFuzzer projects (tests/*/fuzz, built with clang by glimfen_fuzz_targets())
# share: C++20, the source tree (passed in, or found from here when configured by hand) and
# Qt Core.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT GLIMFEN_SOURCE_DIR)
  get_filename_component(GLIMFEN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()
find_package(Qt6 REQUIRED COMPONENTS Core)
