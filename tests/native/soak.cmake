# The soak through the portable layer: a few seconds of hostile audio per
# effect by default, VELMORA_SOAK_MINUTES=10 for the long run. The Windows
# modules have a soak of their own under Wine, through COM.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(soak_tests
    ${CMAKE_CURRENT_LIST_DIR}/soak_plan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soak_test.cpp)
  target_link_libraries(soak_tests PRIVATE velmora_effects ${gtest_main_target} Threads::Threads)
  gtest_discover_tests(soak_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
endif()
