# Mirellon's tests: unit tests in both trees; natively also the comparison of
# its sections and chain with scipy.
add_executable(mirellon_tests
  ${CMAKE_CURRENT_LIST_DIR}/mirellon_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirellon_processor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirellon_curve_test.cpp)
target_link_libraries(mirellon_tests PRIVATE mirellon_core ${gtest_main_target} Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME mirellon_tests_under_wine COMMAND mirellon_tests)
else()
  gtest_discover_tests(mirellon_tests DISCOVERY_TIMEOUT 60)

  add_executable(mirellon_dump ${CMAKE_CURRENT_LIST_DIR}/mirellon_dump.cpp)
  target_link_libraries(mirellon_dump PRIVATE mirellon_core)
  add_test(NAME mirellon_against_scipy
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mirellon_check.py
                   $<TARGET_FILE:mirellon_dump>)
endif()
