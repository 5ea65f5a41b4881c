# The dialog pages' toolkit, Echorin's panel rules and the preset dialogs,
# natively and under Wine.
add_executable(page_tests
  ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirellon_panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_dialogs_test.cpp)
target_link_libraries(page_tests PRIVATE velmora_effects ${gtest_main_target} Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME page_tests_under_wine COMMAND page_tests)
else()
  gtest_discover_tests(page_tests DISCOVERY_TIMEOUT 60)
endif()
