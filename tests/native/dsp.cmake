# The signal-processing primitives' tests: unit tests in both trees, and the
# cross-checks against numpy natively.
add_executable(dsp_tests ${CMAKE_CURRENT_LIST_DIR}/nsp_test.cpp)
target_link_libraries(dsp_tests PRIVATE velmora_dsp ${gtest_main_target} Threads::Threads)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME dsp_tests_under_wine COMMAND dsp_tests)
else()
  gtest_discover_tests(dsp_tests DISCOVERY_TIMEOUT 60)

  add_executable(nsp_dump ${CMAKE_CURRENT_LIST_DIR}/../dsp/nsp_dump.cpp)
  target_link_libraries(nsp_dump PRIVATE velmora_dsp)
  add_test(NAME dsp_fft_against_numpy
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../dsp/check_fft.py
                   $<TARGET_FILE:nsp_dump>)
  add_test(NAME dsp_noise_against_model
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../dsp/check_noise.py
                   $<TARGET_FILE:nsp_dump>)
endif()
