# Graph tests of the two compressor modules, Orvane and Tavelin, in one
# program: every case runs against both modules, and the processing is
# checked against their portable processors, linked in. Included from
# tests/wine/CMakeLists.txt after the shared functions are defined.
velmora_add_wine_graph_tests(MODULE orvane TARGET compressors_wine_tests
  TEST_NAME wine_compressors_graph_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compressors_streaming_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compressors_interface_test.cpp
  LIBS orvane_core tavelin_core)
if(TARGET tavelin)
  add_dependencies(compressors_wine_tests tavelin)
endif()
# The program loads and registers both modules.
velmora_module_file(orvane orvane_file)
velmora_module_file(tavelin tavelin_file)
set_tests_properties(wine_compressors_graph_tests PROPERTIES
  ENVIRONMENT "VELMORA_ORVANE_DLL=${orvane_file};VELMORA_TAVELIN_DLL=${tavelin_file}"
  RESOURCE_LOCK "velmora_orvane_registration;velmora_tavelin_registration")

velmora_add_regsvr32_tests(MODULE orvane)
velmora_add_regsvr32_tests(MODULE tavelin)
