# Our deterministic functions against the C runtime's. Included from
# bench/CMakeLists.txt after find_package(benchmark).
add_executable(maths_bench ${CMAKE_CURRENT_LIST_DIR}/maths_bench.cpp)
target_link_libraries(maths_bench PRIVATE velmora_maths benchmark::benchmark_main)
