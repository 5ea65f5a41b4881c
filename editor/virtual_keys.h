// The platform's virtual-key codes that the editor's controls take, with
// their platform values so that key events pass through unchanged.
#pragma once

#include <cstdint>

namespace velmora::editor::keys {

inline constexpr std::int32_t kBackspace = 0x08;
inline constexpr std::int32_t kReturn = 0x0D;
inline constexpr std::int32_t kEscape = 0x1B;
inline constexpr std::int32_t kPageUp = 0x21;
inline constexpr std::int32_t kPageDown = 0x22;
inline constexpr std::int32_t kEnd = 0x23;
inline constexpr std::int32_t kHome = 0x24;
inline constexpr std::int32_t kLeft = 0x25;
inline constexpr std::int32_t kUp = 0x26;
inline constexpr std::int32_t kRight = 0x27;
inline constexpr std::int32_t kDown = 0x28;
inline constexpr std::int32_t kDelete = 0x2E;
inline constexpr std::int32_t kDigit0 = 0x30;   // '0' to '9' follow
inline constexpr std::int32_t kNumpad0 = 0x60;  // keypad 0 to 9 follow
inline constexpr std::int32_t kSubtract = 0x6D;
inline constexpr std::int32_t kDecimal = 0x6E;
inline constexpr std::int32_t kComma = 0xBC;
inline constexpr std::int32_t kMinus = 0xBD;
inline constexpr std::int32_t kPeriod = 0xBE;

}  // namespace velmora::editor::keys
