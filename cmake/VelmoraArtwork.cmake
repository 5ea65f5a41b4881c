# Panel bitmaps, drawn at build time by tools/artwork:
#
#   velmora_artwork(echorin ${CMAKE_BINARY_DIR}/artwork/echorin files)
#
# adds the custom command that writes echorin's BMP files and the resource
# script fragment echorin_art.rc into the folder, a target echorin_art that
# builds them, and sets `files` to the list (the fragment last). Calling it
# again for the same plug-in returns the same list; the folder must agree.
#
#   velmora_use_artwork(echorin echorin RC effects/echorin/win/echorin.rc)
#
# makes a module's resources build after the bitmaps: the fragment's folder
# goes on the resource compiler's include path (the fragment names its files
# bare, so `#include "echorin_art.rc"` in the module's script finds them all),
# and the given scripts are recompiled when a bitmap changes.

# The plug-ins that have artwork.
set(VELMORA_ARTWORK_PLUGINS echorin tavelin hallmere swirlen mirellon orvane)

set(VELMORA_ARTWORK_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/artwork/generate.py)
get_filename_component(VELMORA_ARTWORK_TOOL ${VELMORA_ARTWORK_TOOL} ABSOLUTE)
get_filename_component(VELMORA_ARTWORK_SOURCE_DIR ${VELMORA_ARTWORK_TOOL} DIRECTORY)
find_program(VELMORA_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELMORA_PYTHON3)
  find_program(VELMORA_PYTHON3 NAMES python3 REQUIRED)
endif()

function(velmora_artwork name outdir out_var)
  get_property(known GLOBAL PROPERTY VELMORA_ARTWORK_${name}_DIR)
  if(known)
    if(NOT known STREQUAL outdir)
      message(FATAL_ERROR "velmora_artwork(${name}): already drawn into ${known}, not ${outdir}")
    endif()
    get_property(files GLOBAL PROPERTY VELMORA_ARTWORK_${name}_FILES)
    set(${out_var} ${files} PARENT_SCOPE)
    return()
  endif()

  execute_process(
    COMMAND ${VELMORA_PYTHON3} ${VELMORA_ARTWORK_TOOL} --list ${name}
    OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora_artwork(${name}): ${problem}")
  endif()
  string(STRIP "${listing}" listing)
  string(REPLACE "\n" ";" names "${listing}")
  set(files)
  foreach(n IN LISTS names)
    list(APPEND files ${outdir}/${n})
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${VELMORA_ARTWORK_SOURCE_DIR}/*.py)
  add_custom_command(
    OUTPUT ${files}
    COMMAND ${VELMORA_PYTHON3} ${VELMORA_ARTWORK_TOOL} ${name} ${outdir}
    DEPENDS ${sources}
    COMMENT "Drawing ${name}'s panel bitmaps"
    VERBATIM)
  add_custom_target(${name}_art DEPENDS ${files})

  set_property(GLOBAL PROPERTY VELMORA_ARTWORK_${name}_DIR ${outdir})
  set_property(GLOBAL PROPERTY VELMORA_ARTWORK_${name}_FILES ${files})
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

function(velmora_use_artwork target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "RC")
  get_property(outdir GLOBAL PROPERTY VELMORA_ARTWORK_${name}_DIR)
  get_property(files GLOBAL PROPERTY VELMORA_ARTWORK_${name}_FILES)
  if(NOT outdir)
    message(FATAL_ERROR "velmora_use_artwork(${target}): call velmora_artwork(${name} ...) first")
  endif()
  add_dependencies(${target} ${name}_art)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${outdir}>)
  foreach(rc IN LISTS arg_RC)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${files})
  endforeach()
endfunction()
