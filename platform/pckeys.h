// PC key codes: a plain key is its character code; an extended key (NUL then scan code on the PC
// keyboard) is scan code * 256, so the Up arrow is 0x4800 and the letter H is 72.
#pragma once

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
inline constexpr int kAltX = 0x2D00;
inline constexpr int kAltN = 0x3100;

inline constexpr bool IsExtended(int code) { return code >= 0x100; }
inline constexpr int ScanCode(int code) { return code >> 8; }

}  // namespace platform::key
