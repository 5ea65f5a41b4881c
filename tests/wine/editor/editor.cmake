# The compressors' editor in real windows: Wine with its X11 driver on a
# display. Included from tests/wine/CMakeLists.txt.

# The pages through their modules, on a UI thread of their own.
add_library(velmora_editor_gui_kit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gui_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_lifetime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_page_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_pixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_seen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_page_fixture.cpp)
target_link_libraries(velmora_editor_gui_kit PUBLIC velmora_gui_kit velmora_editor_win
  tavelin_panel tavelin_core)
add_executable(tavelin_page_wine_tests
  ${VELMORA_WINE_TESTS_DIR}/wine_test_main.cpp
  ${VELMORA_WINE_TESTS_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_presets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_page_lifetime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_page_screenshot_test.cpp)
target_link_libraries(tavelin_page_wine_tests PRIVATE velmora_editor_gui_kit)
if(TARGET tavelin)
  add_dependencies(tavelin_page_wine_tests tavelin)
endif()

# The editor window itself, with a recording client, in the test's own
# windows.
add_executable(editor_window_wine_tests
  ${VELMORA_WINE_TESTS_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_test.cpp)
target_link_libraries(editor_window_wine_tests PRIVATE velmora_editor_gui_kit)

# Orvane's page through its module.
add_executable(orvane_page_wine_tests
  ${VELMORA_WINE_TESTS_DIR}/wine_test_main.cpp
  ${VELMORA_WINE_TESTS_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_page_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_page_streaming_test.cpp)
target_link_libraries(orvane_page_wine_tests PRIVATE velmora_editor_gui_kit orvane_panel)
if(TARGET orvane)
  add_dependencies(orvane_page_wine_tests orvane)
endif()

# All run with real windows on a private display, each in its own prefix.
velmora_module_file(tavelin tavelin_file)
velmora_module_file(orvane orvane_file)
foreach(gui_test tavelin_page_wine_tests orvane_page_wine_tests editor_window_wine_tests)
  add_test(NAME ${gui_test}_on_display
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-display-run.sh
      ${CMAKE_BINARY_DIR}/wineprefix-${gui_test} $<TARGET_FILE:${gui_test}> --gtest_brief=1)
  set_tests_properties(${gui_test}_on_display PROPERTIES
    ENVIRONMENT "VELMORA_TAVELIN_DLL=${tavelin_file};VELMORA_ORVANE_DLL=${orvane_file};VELMORA_SCREENSHOTS=${VELMORA_SCREENSHOTS}"
    TIMEOUT 600)
endforeach()
