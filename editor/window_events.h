// The editor window's rules for turning mouse messages into the client's
// events, kept apart from the window so they can be checked as plain values.
#pragma once

#include <cstdint>

#include "editor_host.h"

namespace velmora::editor::messages {

// The platform's message numbers and key-state bits.
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLeftButtonDown = 0x0201;
inline constexpr std::uint32_t kLeftButtonUp = 0x0202;
inline constexpr std::uint32_t kLeftButtonDouble = 0x0203;
inline constexpr std::uint32_t kRightButtonDown = 0x0204;
inline constexpr std::uint32_t kRightButtonUp = 0x0205;
inline constexpr std::uint32_t kRightButtonDouble = 0x0206;
inline constexpr std::uint32_t kLeftHeld = 0x0001;
inline constexpr std::uint32_t kRightHeld = 0x0002;
inline constexpr std::uint32_t kCtrlHeld = 0x0008;

}  // namespace velmora::editor::messages

namespace velmora::editor {

struct MouseRoute {
  enum Capture { kKeep, kTake, kRelease };
  bool send = false;
  MouseEvent code = kLeftDown;
  Capture capture = kKeep;
};

// A move sends a drag only while a button is held (the left one first); a
// press is ignored while the other button is held, else it takes the mouse;
// a release always sends and then lets the mouse go.
MouseRoute RouteMouse(std::uint32_t message, std::uint32_t keyState);

// The pointer from a message's position word: two signed 16-bit halves.
struct MousePoint {
  std::int32_t x;
  std::int32_t y;
};
MousePoint PointFromPosition(std::uintptr_t position);
inline bool CtrlFromKeyState(std::uint32_t keyState) {
  return (keyState & messages::kCtrlHeld) != 0;
}

// The keyboard hook takes a key only when it is a first press: not a
// release (bit 31), not flagged in bit 28, with a repeat count of exactly 1,
// and with the key up before (bit 30). Auto-repeat mostly arrives as one
// press at a time, each with a repeat count of 1 and bit 30 set, so without
// that test a held key would reach the panel again and again.
bool HookTakesKey(std::int32_t code, std::uint32_t keyData);

}  // namespace velmora::editor
