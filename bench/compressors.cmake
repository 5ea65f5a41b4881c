# Throughput of the compressors at 44.1 kHz stereo. Included from
# bench/CMakeLists.txt after find_package(benchmark).
add_executable(compressor_bench ${CMAKE_CURRENT_LIST_DIR}/compressors_bench.cpp)
target_link_libraries(compressor_bench PRIVATE orvane_core tavelin_core benchmark::benchmark_main)
