/*
 * Turns mouse messages, their key-state bits and position words, and keyboard hook data into plain
 * values that the window code acts on.
 */
#include "window_events.h"

namespace velmora::editor {

MouseRoute RouteMouse(std::uint32_t message, std::uint32_t keyState) {
  using namespace messages;
  const bool left = (keyState & kLeftHeld) != 0;
  const bool right = (keyState & kRightHeld) != 0;
  switch (message) {
    case kMouseMove:
      if (left) return {true, kLeftDrag, MouseRoute::kKeep};
      if (right) return {true, kRightDrag, MouseRoute::kKeep};
      return {};
    case kLeftButtonDown:
      // A left press while the right button is held sends nothing and leaves the capture alone.
      if (right) return {};
      return {true, kLeftDown, MouseRoute::kTake};
    case kRightButtonDown:
      if (left) return {};
      return {true, kRightDown, MouseRoute::kTake};
    case kLeftButtonUp:
      return {true, kLeftUp, MouseRoute::kRelease};
    case kRightButtonUp:
      return {true, kRightUp, MouseRoute::kRelease};
    case kLeftButtonDouble:
      return {true, kLeftDouble, MouseRoute::kKeep};
    case kRightButtonDouble:
      return {true, kRightDouble, MouseRoute::kKeep};
    default:
      return {};
  }
}

MousePoint PointFromPosition(std::uintptr_t position) {
  // Each half goes through int16 so that coordinates left of or above the window stay negative,
  // e.g. 0xFFFF0005 gives x 5 and y -1.
  const auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(position & 0xFFFF));
  const auto y = static_cast<std::int16_t>(static_cast<std::uint16_t>((position >> 16) & 0xFFFF));
  return {x, y};
}

bool HookTakesKey(std::int32_t code, std::uint32_t keyData) {
  // A negative hook code means the hook must not handle the key, so it is never taken.
  if (code < 0) return false;
  const bool released = (keyData & 0x80000000u) != 0;
  const bool flagged = (keyData & 0x10000000u) != 0;
  const bool wasDown = (keyData & 0x40000000u) != 0;
  return !released && !flagged && !wasDown && (keyData & 0xFFFFu) == 1;
}

}  // namespace velmora::editor
