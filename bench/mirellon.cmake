add_executable(mirellon_bench ${CMAKE_CURRENT_LIST_DIR}/mirellon_bench.cpp)
target_link_libraries(mirellon_bench PRIVATE mirellon_core benchmark::benchmark_main)
