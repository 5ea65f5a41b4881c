// Where a host or a test finds a Velmora module's file, and the paths and
// texts on the way there: VELMORA_<NAME>_DLL names it (a Unix path under
// Wine, or a Windows one), else "<name>.dll" beside the program.
#pragma once

#include <string>

namespace velmora::dshow_kit {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// A path as the Windows side knows it. A Unix path (which only reaches us
// under Wine) goes through Wine's own mapping when it is there.
std::wstring WindowsPath(const std::string& path);
// The file of that name in the running program's folder.
std::wstring BesideTheProgram(const std::wstring& file);

// "VELMORA_ECHORIN_DLL" for "echorin".
std::string ModuleVariable(const char* name);
// The module's file: the variable's, else the one beside the program
// (whether it exists or not).
std::wstring ModuleFile(const char* name);

}  // namespace velmora::dshow_kit
