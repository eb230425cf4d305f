#include "door/mall/menubar.h"

#include <string>

#include "door/mall/mallsession.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "malldata/fields.h"
#include "malldata/numbers.h"
#include "platform/text.h"

namespace mall {
namespace {

constexpr int kItemColumn = 37;

void WriteItem(portico::Session& session, const MenuItem& item, int row, int background) {
  portico::PutText(session, item.text, colour::kYellow, background, 0, 0, row, kItemColumn, 0, 0,
                   0, 1);
}

}  // namespace

void DrawKeyHints(portico::Session& session) {
  using portico::PutText;
  PutText(session, "Press ] Key to Move Down", colour::kLightMagenta, 0, 0, 0, 19, 32, 1, 0, 0, 1);
  PutText(session, "Press [ Key to Move Up", colour::kLightMagenta, 0, 0, 0, 20, 32, 1, 0, 0, 1);
  PutText(session, "Press ^HIGHLIGHTED^ Letter", colour::kLightMagenta, 0, 0, 0, 21, 32, 1, 0, 0,
          1);
}

void DrawMenuHints(portico::Session& session, int storeCount) {
  using portico::PutText;
  DrawKeyHints(session);

  platform::DateTime now = session.clock().Now();
  const std::string time = platform::TimeText(now);
  const std::string date = platform::DateText(now);
  PutText(session, "}Current Time:} " + time, colour::kLightBlue, 0, 0, 0, 19, 3, 1, 0, 0, 1);
  PutText(session, "}Current Date:} " + date, colour::kLightBlue, 0, 0, 0, 20, 3, 1, 0, 0, 1);
  PutText(session, "}Stores In Mall:} " + malldata::numberText(storeCount), colour::kLightBlue, 0,
          0, 0, 21, 3, 1, 0, 0, 1);
}

namespace {

// The key loop of ChooseMenuItem.
int WaitForItem(portico::Session& session, std::span<const MenuItem> items, int firstRow) {
  const int count = static_cast<int>(items.size());
  int current = 1;
  for (int i = 0; i < count; ++i) WriteItem(session, items[i], firstRow + i, colour::kBlack);
  WriteItem(session, items[current - 1], firstRow + current - 1, colour::kBlue);

  for (;;) {
    portico::ReadInput(session, 1, 180, 0, 0, 1, "", 0, 0, firstRow + current - 1, kItemColumn, 0);
    std::string answer = malldata::UpperCase(session.state.lastInput);
    if (answer.empty()) return current;
    // The arrow words: up and down move the highlight as "[" and "]" do.
    if (answer == "UP") answer = "[";
    if (answer == "DOWN") answer = "]";
    if (answer == "[" || answer == "]") {
      WriteItem(session, items[current - 1], firstRow + current - 1, colour::kBlack);
      if (answer == "[")
        current = current == 1 ? count : current - 1;
      else
        current = current == count ? 1 : current + 1;
      WriteItem(session, items[current - 1], firstRow + current - 1, colour::kBlue);
      continue;
    }
    if (answer.size() == 1) {
      for (int i = 0; i < count; ++i)
        if (items[i].hotKey == answer[0]) return i + 1;
    }
  }
}

}  // namespace

int ChooseMenuItem(portico::Session& session, std::span<const MenuItem> items, int firstRow) {
  // Arrow words only while a menu waits: in a text field a capital H, P, K or M is a letter the
  // caller typed ("BOOKS" is a department, not "LEFT").
  session.state.arrowKeyMode = true;
  const int item = WaitForItem(session, items, firstRow);
  session.state.arrowKeyMode = false;
  return item;
}

}  // namespace mall
