# Hallmere's unit tests, natively and under Wine.
add_executable(hallmere_tests
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_processor_test.cpp)
target_link_libraries(hallmere_tests PRIVATE hallmere_core ${gtest_main_target} Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME hallmere_tests_under_wine COMMAND hallmere_tests)
else()
  gtest_discover_tests(hallmere_tests DISCOVERY_TIMEOUT 60)
endif()
