#include "offline/toolkit/basics.h"

#include <cstdint>
#include <limits>

#include "platform/numbers.h"
#include "platform/status.h"
#include "platform/text.h"

namespace toolkit {

int Nearest(double x) {
  const platform::Result<int32_t> rounded = platform::roundHalfEven32(x);
  if (rounded) return *rounded;
  // Only a position far off the screen gets here; it stays far off on the same side.
  return x < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

void ErrorTone(platform::TextScreen& screen) {
  screen.Tone(1000, 1);
  screen.Tone(1500, 2);
  screen.Tone(500, 1);
}

namespace {

// A part of a position string as a whole number, far values held back from overflowing an int.
int PartValue(std::string_view part) {
  const double value = platform::textValue(part);
  if (value > 100000) return 100000;
  if (value < -100000) return -100000;
  return Nearest(value);
}

}  // namespace

Position ReadPosition(std::string_view text, int emptyRow) {
  Position position;
  const std::string trimmed = platform::Trim(text);
  const size_t colon = trimmed.find(':');
  if (colon == std::string::npos) {
    position.quadrant = PartValue(trimmed);
    return position;
  }
  position.rowColumn = true;
  const std::string rowPart = platform::Trim(std::string_view(trimmed).substr(0, colon));
  const std::string columnPart = platform::Trim(std::string_view(trimmed).substr(colon + 1));
  position.row = rowPart.empty() ? emptyRow : PartValue(rowPart);
  position.column = columnPart.empty() ? 0 : PartValue(columnPart);
  return position;
}

RowColumn PulledOntoScreen(const Position& position, int width) {
  RowColumn at{position.row, position.column};
  if (at.row < 1 || at.row > 24) at.row = 2;
  if (at.column < 1 || at.column > 80) at.column = at.column <= 0 ? 2 : Nearest(40 - width / 2.0);
  return at;
}

}  // namespace toolkit
