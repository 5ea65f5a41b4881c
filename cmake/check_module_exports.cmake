# Checks that a module exports exactly the four server functions, by their
# plain names: no decorated stdcall names (Name@N), no runtime or library
# symbols leaking out of the static link.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<file.dll> -P check_module_exports.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT OBJDUMP OR NOT MODULE)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=... -DMODULE=... -P check_module_exports.cmake")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${MODULE}
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${errors}")
endif()

# The names follow the "[Ordinal/Name Pointer] Table" heading, one per line
# as "[   0] Name", until the first line that is not such an entry.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${MODULE} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REPLACE "\n" ";" lines "${table}")
list(REMOVE_AT lines 0)
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  else()
    break()
  endif()
endforeach()
list(SORT names)
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports [${names}], expected exactly [${expected}]")
endif()
message(STATUS "${MODULE}: exports ${names}")
