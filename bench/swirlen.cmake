add_executable(swirlen_bench ${CMAKE_CURRENT_LIST_DIR}/swirlen_bench.cpp)
target_link_libraries(swirlen_bench PRIVATE swirlen_core benchmark::benchmark_main)
