// The save's file operations on Windows. A finished file replaces its target
// with MoveFileExW, which a plain rename cannot do over an existing file.
#include <windows.h>

#include "file_io.h"

namespace velmora::file_io {

namespace {

std::error_code LastError() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

std::intptr_t Open(const std::filesystem::path& path, DWORD disposition, std::error_code& error) {
  // Shared, so a writer of its own (a sound-file library) can open it too.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError();
    return kNoFile;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

HANDLE HandleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

std::intptr_t CreateNew(const std::filesystem::path& path, std::error_code& error) {
  return Open(path, CREATE_NEW, error);
}

std::intptr_t OpenForWriting(const std::filesystem::path& path, std::error_code& error) {
  return Open(path, OPEN_EXISTING, error);
}

bool WriteAll(std::intptr_t file, const void* data, std::size_t size, std::error_code& error) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), p, chunk, &written, nullptr) || written == 0) {
      error = LastError();
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool Close(std::intptr_t file, bool sync, std::error_code& error) {
  bool ok = true;
  if (sync && !FlushFileBuffers(HandleOf(file))) {
    error = LastError();
    ok = false;
  }
  if (!CloseHandle(HandleOf(file)) && ok) {
    error = LastError();
    ok = false;
  }
  return ok;
}

bool ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = LastError();
  return false;
}

// Windows files carry no permission bits of their own to keep.
void CopyPermissions(const std::filesystem::path&, const std::filesystem::path&) {}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool AlreadyExists(const std::error_code& error) {
  return error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS;
}

}  // namespace velmora::file_io
