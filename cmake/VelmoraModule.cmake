# The in-process server modules of the cross tree, one call per plug-in:
#
#   velmora_add_module(NAME hallmere TITLE "Velmora Hallmere"
#                      SOURCES hallmere_filter.cpp hallmere_module.cpp
#                      LIBS hallmere_core)
#
# builds hallmere.dll from the sources, the shared server entry points
# (shell/win/module_exports.cpp: DllMain and the four exports over the
# class table the module's ModuleClasses() returns), an export list and a
# version resource made from the templates beside this file. The module
# stands alone: the runtime is linked statically, only the four server
# functions are exported, nothing else is visible, and Release builds are
# stripped.
#
# Optional: DEF <file> replaces the generated export list, RC <files...>
# adds resource scripts (dialogs, strings) to the generated version resource.
# TITLE defaults to NAME. NO_COMMON_CONTROLS: the module's panel draws its own
# controls, so it does not load the common-controls library at start.

# Resource scripts are compiled with windres; enabled once, at file scope.
enable_language(RC)

set(VELMORA_MODULE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/module)
set(VELMORA_MODULE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(velmora_add_module)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_COMMON_CONTROLS" "NAME;TITLE;DEF" "SOURCES;LIBS;RC")
  if(NOT arg_NAME)
    message(FATAL_ERROR "velmora_add_module: NAME is required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmora_add_module(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(name ${arg_NAME})
  set(VELMORA_MODULE_NAME ${name})
  if(arg_TITLE)
    set(VELMORA_MODULE_TITLE ${arg_TITLE})
  else()
    set(VELMORA_MODULE_TITLE ${name})
  endif()
  set(VELMORA_MODULE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
  set(VELMORA_MODULE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
  set(VELMORA_MODULE_VERSION_PATCH ${PROJECT_VERSION_PATCH})

  # 32-bit: the functions are stdcall, so their symbols carry the argument
  # bytes (DllGetClassObject@12); each export names its symbol so that the
  # exported names stay plain, as hosts look them up.
  foreach(fn_bytes CanUnloadNow:0 GetClassObject:12 RegisterServer:0 UnregisterServer:0)
    string(REPLACE ":" ";" fn_bytes ${fn_bytes})
    list(GET fn_bytes 0 fn)
    list(GET fn_bytes 1 bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(VELMORA_STDCALL_${fn} " = Dll${fn}@${bytes}")
    else()
      set(VELMORA_STDCALL_${fn} "")
    endif()
  endforeach()

  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_generated)
  if(arg_DEF)
    set(def ${arg_DEF})
  else()
    set(def ${generated}/${name}.def)
    configure_file(${VELMORA_MODULE_TEMPLATES}/module.def.in ${def} @ONLY)
  endif()
  set(version_rc ${generated}/${name}_version.rc)
  configure_file(${VELMORA_MODULE_TEMPLATES}/module_version.rc.in ${version_rc} @ONLY)

  add_library(${name} MODULE
    ${arg_SOURCES}
    ${PROJECT_SOURCE_DIR}/shell/win/module_exports.cpp
    ${version_rc}
    ${arg_RC}
    ${def})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  # The shared warning flags are for the C++ compiler only, not for windres.
  get_target_property(options ${name} COMPILE_OPTIONS)
  if(options)
    list(TRANSFORM options PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM options APPEND ">")
    set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()

  if(NOT arg_NO_COMMON_CONTROLS)
    target_compile_definitions(${name} PRIVATE VELMORA_MODULE_LOADS_COMMON_CONTROLS=1)
  endif()

  target_link_libraries(${name} PRIVATE
    velmora_shell_win ${arg_LIBS} strmiids ole32 oleaut32 uuid user32 advapi32)
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++
    $<$<CONFIG:Release,MinSizeRel>:-s>)
  velmora_module_exports_test(${name})
endfunction()

# Every module, in every cross tree: exactly the four exports, undecorated.
function(velmora_module_exports_test name)
  add_test(NAME module_exports_${name}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=$<TARGET_FILE:${name}>
            -P ${VELMORA_MODULE_CMAKE_DIR}/check_module_exports.cmake)
endfunction()
