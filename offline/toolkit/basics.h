// What the widgets share: the nearest() rounding, attributes, the error tone, the status values
// and the reading of a position string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/textscreen.h"

namespace toolkit {

// Status values of the toolkit routines.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusEscape = -1;
inline constexpr int kStatusBadArgument = -2;
inline constexpr int kStatusNegativeYear = -3;

// nearest(x): the integer nearest to x, a fraction of exactly one half going to the even
// neighbour (platform::roundHalfEven32).
int Nearest(double x);

// (bg AND 7) * 16 + fg: the attribute the widgets form, so a background above 7 never blinks.
inline uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((bg & 7) * 16 + fg); }

// 1000 Hz for 1 tick, 1500 Hz for 2 ticks, 500 Hz for 1 tick.
void ErrorTone(platform::TextScreen& screen);

// A position string read: either row:column or a quadrant number.
struct Position {
  bool rowColumn = false;
  int row = 0;
  int column = 0;
  int quadrant = 0;
};
// `emptyRow` is the row an empty row part stands for; an empty column part is column 0.
Position ReadPosition(std::string_view text, int emptyRow);

// The row and column of a row:column position pulled onto the screen for a widget `width`
// columns wide: a row outside 1 to 24 becomes 2; a column of 0 or less becomes 2, and one past
// 80 centres the widget (nearest(40 - width / 2)).
struct RowColumn {
  int row = 0;
  int column = 0;
};
RowColumn PulledOntoScreen(const Position& position, int width);

// A key from the keyboard poll: extended keys are NUL and a scan code.
inline bool IsExtended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace toolkit
