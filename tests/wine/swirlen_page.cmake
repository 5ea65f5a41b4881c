# Swirlen's page in real windows: Wine with its X11 driver on a private
# display, the real comctl32 trackbars, the real property frame and real
# input. Screenshots go to build/cross/screenshots. Included from
# tests/wine/CMakeLists.txt.
add_executable(swirlen_page_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_page_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_page_stream_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swirlen_page_presets_test.cpp)
target_link_libraries(swirlen_page_wine_tests PRIVATE velmora_gui_kit swirlen_core
  velmora_shell_win)
velmora_module_file(swirlen swirlen_file)
if(TARGET swirlen)
  add_dependencies(swirlen_page_wine_tests swirlen)
endif()
add_test(NAME swirlen_page_wine_tests_on_display
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-display-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix-swirlen_page_wine_tests $<TARGET_FILE:swirlen_page_wine_tests>
    --gtest_brief=1)
set_tests_properties(swirlen_page_wine_tests_on_display PROPERTIES
  ENVIRONMENT "VELMORA_SWIRLEN_DLL=${swirlen_file};VELMORA_SCREENSHOTS=${VELMORA_SCREENSHOTS}"
  RESOURCE_LOCK velmora_swirlen_registration
  TIMEOUT 600)
