# Echorin's page in real windows: Wine with its X11 driver on a private
# display, the real comctl32 trackbars, the real
# property frame and real input (gui.cmake). Screenshots go to
# build/cross/screenshots. Included from tests/wine/CMakeLists.txt.
add_executable(echorin_page_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_graph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_echorin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_stream_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_lifetime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echorin_page_presets_test.cpp)
target_link_libraries(echorin_page_wine_tests PRIVATE velmora_gui_kit echorin_core
  velmora_shell_win)
velmora_module_file(echorin echorin_file)
if(TARGET echorin)
  add_dependencies(echorin_page_wine_tests echorin)
endif()
add_test(NAME echorin_page_wine_tests_on_display
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-display-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix-echorin_page_wine_tests $<TARGET_FILE:echorin_page_wine_tests>
    --gtest_brief=1)
set_tests_properties(echorin_page_wine_tests_on_display PROPERTIES
  ENVIRONMENT "VELMORA_ECHORIN_DLL=${echorin_file};VELMORA_SCREENSHOTS=${VELMORA_SCREENSHOTS}"
  TIMEOUT 600)

# Mirellon's page the same way, from its module's class object.
add_executable(mirellon_page_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirellon_page_test.cpp)
target_link_libraries(mirellon_page_wine_tests PRIVATE velmora_gui_kit mirellon_core
  velmora_shell_win)
velmora_module_file(mirellon mirellon_file)
if(TARGET mirellon)
  add_dependencies(mirellon_page_wine_tests mirellon)
endif()
add_test(NAME mirellon_page_wine_tests_on_display
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-display-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix-mirellon_page_wine_tests $<TARGET_FILE:mirellon_page_wine_tests>
    --gtest_brief=1)
set_tests_properties(mirellon_page_wine_tests_on_display PROPERTIES
  ENVIRONMENT "VELMORA_MIRELLON_DLL=${mirellon_file};VELMORA_SCREENSHOTS=${VELMORA_SCREENSHOTS}"
  TIMEOUT 600)

# Hallmere's page, the same way.
add_executable(hallmere_page_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_page_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_page_stream_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_page_presets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hallmere_page_lifetime_test.cpp)
target_link_libraries(hallmere_page_wine_tests PRIVATE velmora_gui_kit hallmere_core
  velmora_shell_win)
velmora_module_file(hallmere hallmere_file)
if(TARGET hallmere)
  add_dependencies(hallmere_page_wine_tests hallmere)
endif()
add_test(NAME hallmere_page_wine_tests_on_display
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-display-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix-hallmere_page_wine_tests $<TARGET_FILE:hallmere_page_wine_tests>
    --gtest_brief=1)
set_tests_properties(hallmere_page_wine_tests_on_display PROPERTIES
  ENVIRONMENT "VELMORA_HALLMERE_DLL=${hallmere_file};VELMORA_SCREENSHOTS=${VELMORA_SCREENSHOTS}"
  TIMEOUT 600)
