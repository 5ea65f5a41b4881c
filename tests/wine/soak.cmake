# The soak of every module in a real graph, through COM: a few seconds of
# hostile audio per module by default, VELMORA_SOAK_MINUTES for longer. It
# shares the portable soak's plan, storm and checks, and velmora-host's way
# of reaching a filter's parameters. Included from tests/wine/CMakeLists.txt.
velmora_add_wine_graph_tests(MODULE echorin TARGET soak_wine_tests TEST_NAME wine_soak
  TIMEOUT 900
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soak_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/native/soak_plan.cpp
    ${PROJECT_SOURCE_DIR}/tools/host/host_module.cpp
  LIBS velmora_shell_win)
set(soak_module_files "")
set(soak_module_locks "")
foreach(m echorin hallmere swirlen mirellon orvane tavelin)
  string(TOUPPER ${m} upper)
  velmora_module_file(${m} file)
  list(APPEND soak_module_files "VELMORA_${upper}_DLL=${file}")
  list(APPEND soak_module_locks "velmora_${m}_registration")
  if(TARGET ${m})
    add_dependencies(soak_wine_tests ${m})
  endif()
endforeach()
set_tests_properties(wine_soak PROPERTIES
  ENVIRONMENT "${soak_module_files}" RESOURCE_LOCK "${soak_module_locks}")
