// The PC's 16 text colours by name, and the order ANSI colour codes number them in, for every
// screen the programs draw or read: the door's output, the local screen, postrel's lines.
#pragma once

#include <array>

namespace platform {

namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colour

// The ANSI colour number (the digit of 3x and 4x) of a PC colour; a bright colour (8-15) has the
// number of its dark one. ANSI counts red as 1 and blue as 4, the PC the other way round, and so
// for cyan and brown (ANSI's yellow); curses numbers its colours as ANSI does.
constexpr int AnsiColourOf(int pcColour) {
  constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[static_cast<unsigned>(pcColour) & 7];
}
// The PC colour (0-7) of an ANSI colour number 0-7: the same pairs swapped back.
constexpr int PcColourOf(int ansiColour) { return AnsiColourOf(ansiColour); }

}  // namespace platform
