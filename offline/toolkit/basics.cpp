#include "offline/toolkit/basics.h"

#include <cctype>
#include <cmath>

namespace toolkit {

int Nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

void ErrorTone(platform::TextScreen& screen) {
  screen.Tone(1000, 1);
  screen.Tone(1500, 2);
  screen.Tone(500, 1);
}

double TextValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 before the decimal point, then 0.1, 0.01, ...
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '.' && scale == 0) {
      scale = 0.1;
    } else if (std::isdigit(static_cast<unsigned char>(ch))) {
      if (scale == 0) {
        value = value * 10 + (ch - '0');
      } else {
        value += (ch - '0') * scale;
        scale /= 10;
      }
    } else {
      break;
    }
  }
  return sign * value;
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

namespace {

// A part of a position string as a whole number, far values held back from overflowing an int.
int PartValue(std::string_view part) {
  const double value = TextValue(part);
  if (value > 100000) return 100000;
  if (value < -100000) return -100000;
  return Nearest(value);
}

}  // namespace

Position ReadPosition(std::string_view text, int emptyRow) {
  Position position;
  const std::string trimmed = TrimBlanks(text);
  const size_t colon = trimmed.find(':');
  if (colon == std::string::npos) {
    position.quadrant = PartValue(trimmed);
    return position;
  }
  position.rowColumn = true;
  const std::string rowPart = TrimBlanks(std::string_view(trimmed).substr(0, colon));
  const std::string columnPart = TrimBlanks(std::string_view(trimmed).substr(colon + 1));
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
