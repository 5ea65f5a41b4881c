# The compressors' editor in real windows: Wine with its X11 driver on a
# display. Included from tests/wine/CMakeLists.txt.
add_executable(editor_window_wine_tests
  ${VELMORA_WINE_TESTS_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_pixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_test.cpp)
target_link_libraries(editor_window_wine_tests PRIVATE velmora_editor_win gtest gdi32 user32)
target_compile_definitions(editor_window_wine_tests PRIVATE NOMINMAX)
