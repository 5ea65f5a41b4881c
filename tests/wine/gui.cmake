# The GUI test kit: a host's user-interface thread, a filter's property
# page in the platform's property frame or in a window of our own, real
# mouse and keyboard input, what is on the screen, and screenshots as PNG.
# It serves any module whose filter names a property page. GUI tests run
# through scripts/wine-display-run.sh: a private Xvfb and a prefix of their
# own with Wine's X11 driver.
# Included from tests/wine/CMakeLists.txt.
add_library(velmora_gui_kit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gui/ui_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/person.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/windows_seen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/page_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/page_moves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/screenshots.cpp)
target_link_libraries(velmora_gui_kit PUBLIC velmora_test_filters velmora_win_ui)

# Where GUI tests keep their screenshots (VELMORA_SCREENSHOTS).
set(VELMORA_SCREENSHOTS ${CMAKE_BINARY_DIR}/screenshots)
