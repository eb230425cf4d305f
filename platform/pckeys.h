// PC key codes, the one key encoding of every program: a plain key is its character code (code
// page 437); an extended key (NUL then scan code on the PC keyboard) is scan code * 256, so the
// Up arrow is 0x4800 and the letter H is 72. The offline toolkit's keyboard poll reports the
// same keys as texts (PollText): one character, or NUL and the scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::key {

inline constexpr int kEscape = 27;
inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;

inline constexpr int kF1 = 0x3B00;
inline constexpr int kF2 = 0x3C00;
inline constexpr int kF3 = 0x3D00;
inline constexpr int kF4 = 0x3E00;
inline constexpr int kF5 = 0x3F00;
inline constexpr int kF6 = 0x4000;
inline constexpr int kF7 = 0x4100;
inline constexpr int kF8 = 0x4200;
inline constexpr int kF9 = 0x4300;
inline constexpr int kF10 = 0x4400;
inline constexpr int kF11 = 0x8500;
inline constexpr int kF12 = 0x8600;
inline constexpr int kHome = 0x4700;
inline constexpr int kUp = 0x4800;
inline constexpr int kPageUp = 0x4900;
inline constexpr int kLeft = 0x4B00;
inline constexpr int kRight = 0x4D00;
inline constexpr int kEnd = 0x4F00;
inline constexpr int kDown = 0x5000;
inline constexpr int kPageDown = 0x5100;
inline constexpr int kInsert = 0x5200;
inline constexpr int kDelete = 0x5300;
inline constexpr int kShiftTab = 0x0F00;
inline constexpr int kAltX = 0x2D00;
inline constexpr int kAltN = 0x3100;

inline constexpr bool IsExtended(int code) { return code >= 0x100; }
inline constexpr int ScanCode(int code) { return code >> 8; }
inline constexpr int Extended(uint8_t scanCode) { return scanCode << 8; }
// Function key n (1 to 12).
inline constexpr int Function(int n) {
  return n <= 10 ? kF1 + ((n - 1) << 8) : kF11 + ((n - 11) << 8);
}

// The key as the keyboard poll reports it: its character, or NUL and the scan code.
inline std::string PollText(int code) {
  if (IsExtended(code)) return std::string{'\0', static_cast<char>(ScanCode(code))};
  return std::string(1, static_cast<char>(code));
}
// The key code of a poll text; 0 for the empty text (no key).
inline int OfPollText(std::string_view text) {
  if (text.size() == 2 && text[0] == '\0') return Extended(static_cast<uint8_t>(text[1]));
  return text.empty() ? 0 : static_cast<uint8_t>(text[0]);
}

}  // namespace platform::key
