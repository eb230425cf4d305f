/*
 * Draws the editor's plain backgrounds and coloured texts, reads answers, and prints a product
 * field by field. The functions keep no state of their own: colour and cursor live in the screen
 * passed in, so each call starts from what the one before it left there.
 */
#include "offline/stocker/screens.h"

#include <cstdint>

#include "malldata/numbers.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "platform/numbers.h"
#include "platform/status.h"

namespace stocker {

void BlueScreen(platform::TextScreen& screen) {
  // The frame takes one row more than the 24 given, which fills row 25. Foreground and background
  // are the same colour, so the frame does not show.
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 1, .bg = 1});
}

void BlackScreen(platform::TextScreen& screen, int bottom) {
  toolkit::Window(screen, 1, 1, bottom, 80, {.fg = 0, .bg = 0});
}

void SayAt(platform::TextScreen& screen, int row, int column, std::string_view text, int fg,
           int bg) {
  screen.SetColor(fg, bg);
  screen.Locate(row, column);
  screen.Print(text, false);
}

std::string Answer(platform::TextScreen& screen) { return toolkit::LineAnswer(screen); }

int RecordNumberOf(std::string_view answer) {
  // 32 bits, so that every product of a large file can be named.
  platform::Result<int32_t> number = platform::roundHalfEven32(platform::textValue(answer));
  // A number too large for 32 bits fails to round and becomes 0. Halves go to the even neighbour:
  // 2.5 gives 2, 3.5 gives 4.
  return number ? *number : 0;
}

std::string SaleEndText(double saleEnd, bool monthFirst) {
  const malldata::CalendarDate date = malldata::DateOfDayNumber(saleEnd);
  const std::string month = platform::numberText(date.month);
  const std::string day = platform::numberText(date.day);
  return (monthFirst ? month + "/" + day : day + "/" + month) + "/" +
         platform::numberText(date.year);
}

void PrintFields(platform::TextScreen& screen, const malldata::ProductRecord& p,
                 const FieldLayout& layout) {
  using platform::numberText;
  // Matched to layout.labels by index, so both must keep the same order and length. The
  // description's place, index 3, stays empty because its text takes several lines.
  const std::string values[10] = {p.stockNumber,
                                  p.department,
                                  p.vendor,
                                  "",
                                  numberText(p.weightOunces),
                                  numberText(p.amount),
                                  numberText(p.inventory),
                                  std::string(1, p.onSale),
                                  numberText(p.salePrice),
                                  SaleEndText(p.saleEnd, layout.monthFirst)};
  for (size_t i = 0; i < 10; ++i) {
    screen.SetColor(layout.labelFg, layout.labelBg);
    screen.Print(layout.labels[i], false);
    screen.SetColor(layout.valueFg, layout.valueBg);
    screen.Print(values[i]);
    // The empty value has just ended the label's line, so the description starts on the next one,
    // still in the value colours.
    if (i == 3) {
      for (const std::string& line : p.description) screen.Print(line);
    }
  }
}

}  // namespace stocker
