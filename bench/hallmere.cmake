# Throughput of Hallmere's engine call at 44.1 kHz.
add_executable(hallmere_bench ${CMAKE_CURRENT_LIST_DIR}/hallmere_bench.cpp)
target_link_libraries(hallmere_bench PRIVATE hallmere_core benchmark::benchmark_main)
