# Swirlen's portable half: engine, analysis, parameters, engine call.
add_executable(swirlen_tests
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_processor_test.cpp)
target_link_libraries(swirlen_tests PRIVATE swirlen_core ${gtest_main_target} Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME swirlen_tests_under_wine COMMAND swirlen_tests)
else()
  gtest_discover_tests(swirlen_tests DISCOVERY_TIMEOUT 60)
endif()
