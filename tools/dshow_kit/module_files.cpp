/*
 * Converts text between the ANSI code page and UTF-16, and finds the file of a named module.
 * ModuleFile reads the environment variable that ModuleVariable names. A non-empty value goes
 * through WindowsPath, which maps a path starting with '/' through a kernel32 export when one
 * exists and otherwise just widens it. With no value, the file is taken from the running program's
 * folder.
 */
#include "tools/dshow_kit/module_files.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace velmora::dshow_kit {

std::wstring Widen(const std::string& text) {
  // With -1 as the source length the count includes the terminating null, so the buffer holds it
  // and the resize drops it. A failed conversion (0) still gets a one-character buffer, so the
  // result is an empty string rather than an underflow.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  // Same sizing as Widen: the count includes the null, which the resize removes.
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

std::wstring WindowsPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') {
    using ToDos = WCHAR*(CDECL*)(const char*);
    // The export is looked up at run time, so where kernel32 lacks it the path is only widened.
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos != nullptr) {
      if (WCHAR* dos = toDos(path.c_str())) {
        std::wstring result = dos;
        // The mapped name lives on the process heap; it is copied into the result before being
        // freed.
        HeapFree(GetProcessHeap(), 0, dos);
        return result;
      }
    }
  }
  return Widen(path);
}

std::wstring BesideTheProgram(const std::wstring& file) {
  std::vector<wchar_t> self(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  const std::wstring folder(self.data(), length);
  // The folder runs up to and including the last slash or backslash; with no separator the bare
  // file name comes back.
  const std::size_t slash = folder.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1)) + file;
}

std::string ModuleVariable(const char* name) {
  std::string variable = "VELMORA_";
  for (const char* c = name; *c != '\0'; ++c) {
    variable += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  return variable + "_DLL";
}

std::wstring ModuleFile(const char* name) {
  const char* configured = std::getenv(ModuleVariable(name).c_str());
  // An empty value counts as unset.
  if (configured != nullptr && *configured != '\0') return WindowsPath(configured);
  return BesideTheProgram(Widen(name) + L".dll");
}

}  // namespace velmora::dshow_kit
