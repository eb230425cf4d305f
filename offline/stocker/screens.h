// The drawing steps every screen of the product editor is made of: the blue and the black screen,
// a text at a place in a colour, and the two ways the editor shows a sale end.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "malldata/product.h"
#include "platform/textscreen.h"

namespace stocker {

// The blue screen of the main menu, the add dialogue and the entry screens (rows 1 to 25).
void BlueScreen(platform::TextScreen& screen);
// The black screen of the edit and list menus: MAKEWIND from row 1 to `bottom` (its frame one
// row further).
void BlackScreen(platform::TextScreen& screen, int bottom = 24);
// `text` at `row`, `column` in fg on bg, the cursor left after it.
void SayAt(platform::TextScreen& screen, int row, int column, std::string_view text, int fg,
           int bg);
// A line answer read where the cursor is, in the current colour.
std::string Answer(platform::TextScreen& screen);
// The record number an answer names (textValue rounded half to even), or 0 when it names none
// that a file can hold.
int RecordNumberOf(std::string_view answer);

// The calendar date of a sale end, each part with its leading blank: " 6/ 15/ 1995" (month
// first, the add and edit screens) or " 15/ 6/ 1995" (day first, the product listing).
std::string SaleEndText(double saleEnd, bool monthFirst);

// How a screen shows the fields of a product, one a line: the label of each (the description's
// on a line of its own, its five lines after it), the colours, and the sale end's order.
struct FieldLayout {
  std::array<std::string_view, 10> labels;
  int labelFg;
  int labelBg;
  int valueFg;
  int valueBg;
  bool monthFirst;
};
// Prints the fields of `product` from the cursor as `layout` says.
void PrintFields(platform::TextScreen& screen, const malldata::ProductRecord& product,
                 const FieldLayout& layout);

}  // namespace stocker
