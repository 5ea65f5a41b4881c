# The help files under Wine: every file opens in Wine's winhlp32 at every
# topic its panel can ask for, and the panels' help call reaches the engine
# as it should (observed through a recording "MS_WINHELP" window, then with
# the real engine). winhlp32 works with the prefix's null graphics driver.
# The program runs under `timeout`: a damaged file would make winhlp32 show
# a modal error box that blocks WinHelpA. Included from tests/wine/CMakeLists.txt.
add_executable(help_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/wine_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_topics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_call_test.cpp)
target_link_libraries(help_wine_tests PRIVATE velmora_test_filters velmora_shell_win
  velmora_help_maps)
add_dependencies(help_wine_tests velmora_help)

set(help_environment)
foreach(module echorin hallmere swirlen mirellon orvane tavelin)
  string(TOUPPER ${module} upper)
  velmora_module_file(${module} file)
  list(APPEND help_environment "VELMORA_${upper}_DLL=${file}")
  if(TARGET ${module})
    add_dependencies(help_wine_tests ${module})
  endif()
endforeach()

add_test(NAME wine_help_tests
  COMMAND timeout --kill-after=10 300 ${VELMORA_WINE_RUN} $<TARGET_FILE:help_wine_tests>)
set_tests_properties(wine_help_tests PROPERTIES
  ENVIRONMENT "${help_environment}" TIMEOUT 330 RESOURCE_LOCK velmora_help_engine
  FIXTURES_REQUIRED velmora_help_engine_cleanup)
# After a timeout winhlp32 may still be running in the prefix: end it.
add_test(NAME wine_help_engine_cleanup
  COMMAND sh -c "\"$0\" --prefix \"$1\" taskkill /f /im winhlp32.exe >/dev/null 2>&1; exit 0"
          ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
set_tests_properties(wine_help_engine_cleanup PROPERTIES
  FIXTURES_CLEANUP velmora_help_engine_cleanup RESOURCE_LOCK velmora_help_engine)

# For looking at a topic (scripts/help-screenshot.sh).
add_executable(help_show ${CMAKE_CURRENT_LIST_DIR}/help_show.cpp)
