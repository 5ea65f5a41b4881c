# The compressors' native tests: parameter objects, Orvane's mastering engine
# and Tavelin's compressor, each with its record and engine call. Included
# from tests/native/CMakeLists.txt, which sets gtest_main_target.
add_executable(compressor_tests
  ${CMAKE_CURRENT_LIST_DIR}/parameter_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_soft_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvane_processor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavelin_processor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compressor_spans_test.cpp)
target_link_libraries(compressor_tests PRIVATE velmora_effects orvane_core tavelin_core
                      ${gtest_main_target}
                      Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME compressor_tests_under_wine COMMAND compressor_tests)
else()
  gtest_discover_tests(compressor_tests DISCOVERY_TIMEOUT 60)

  # The 2x path's frequency response, measured on sine sweeps by a small
  # native program and checked with numpy against the filter's own design.
  add_executable(orvane_resampler_probe ${CMAKE_CURRENT_LIST_DIR}/orvane_resampler_probe.cpp)
  target_link_libraries(orvane_resampler_probe PRIVATE orvane_core)
  add_test(NAME orvane_resampler_response
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/orvane_resampler_response.py
                   $<TARGET_FILE:orvane_resampler_probe>)
  set_tests_properties(orvane_resampler_response PROPERTIES TIMEOUT 120)
endif()
