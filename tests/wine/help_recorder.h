// A stand-in for the help engine that records what WinHelpA sends: a
// top-level window of the class "MS_WINHELP", which WinHelpA finds before
// it would start winhlp32. Each request arrives as WM_COPYDATA tagged
// 0xA1DE505, holding a 16-byte header (size, command, data, offsets) and
// the file name. Panel tests create one, press F1, and read requests().
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::wine_test {

struct HelpRequest {
  UINT command;                    // HELP_CONTEXT, HELP_QUIT, ...
  std::uint32_t data;              // the topic for HELP_CONTEXT
  std::string file;                // the help file's path, as passed
  std::vector<std::uint8_t> block; // data copied after the name, if any
};

class HelpRecorder {
 public:
  HelpRecorder();
  ~HelpRecorder();
  HelpRecorder(const HelpRecorder&) = delete;
  HelpRecorder& operator=(const HelpRecorder&) = delete;

  // False when the window could not be made, or when another "MS_WINHELP"
  // window (a running help engine) would take the requests instead.
  bool Ready() const { return ready_; }
  const std::vector<HelpRequest>& Requests() const { return requests_; }
  void Clear() { requests_.clear(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  bool ready_ = false;
  std::vector<HelpRequest> requests_;
};

}  // namespace velmora::wine_test
