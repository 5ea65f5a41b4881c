# The compressors' parameter objects and their record helpers: portable, so
# the engines, the renderer and the tests share them with the panels.
include_guard(GLOBAL)
add_library(velmora_parameters STATIC ${CMAKE_CURRENT_LIST_DIR}/parameter_object.cpp)
target_include_directories(velmora_parameters PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_parameters PUBLIC velmora_shell)
