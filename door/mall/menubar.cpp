#include "door/mall/menubar.h"

#include <string>

#include "door/portico/display.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

constexpr int kItemColumn = 37;

void WriteItem(portico::Session& session, const MenuItem& item, int row, int background) {
  portico::PutText(
      session, item.text,
      {.fg = colour::kYellow, .bg = background, .row = row, .col = kItemColumn, .markup = true});
}

}  // namespace

void DrawKeyHints(portico::Session& session) {
  using portico::PutText;
  PutText(session, "Press ] Key to Move Down",
          {.fg = colour::kLightMagenta, .row = 19, .col = 32, .lineFeed = true, .markup = true});
  PutText(session, "Press [ Key to Move Up",
          {.fg = colour::kLightMagenta, .row = 20, .col = 32, .lineFeed = true, .markup = true});
  PutText(session, "Press ^HIGHLIGHTED^ Letter",
          {.fg = colour::kLightMagenta, .row = 21, .col = 32, .lineFeed = true, .markup = true});
}

void DrawMenuHints(portico::Session& session, int storeCount) {
  using portico::PutText;
  DrawKeyHints(session);

  platform::DateTime now = session.clock().Now();
  const std::string time = platform::TimeText(now);
  const std::string date = platform::DateText(now);
  PutText(session, "}Current Time:} " + time,
          {.fg = colour::kLightBlue, .row = 19, .col = 3, .lineFeed = true, .markup = true});
  PutText(session, "}Current Date:} " + date,
          {.fg = colour::kLightBlue, .row = 20, .col = 3, .lineFeed = true, .markup = true});
  PutText(session, "}Stores In Mall:} " + platform::numberText(storeCount),
          {.fg = colour::kLightBlue, .row = 21, .col = 3, .lineFeed = true, .markup = true});
}

namespace {

// The key loop of ChooseMenuItem.
int WaitForItem(portico::Session& session, std::span<const MenuItem> items, int firstRow) {
  const int count = static_cast<int>(items.size());
  int current = 1;
  for (int i = 0; i < count; ++i) WriteItem(session, items[i], firstRow + i, colour::kBlack);
  WriteItem(session, items[current - 1], firstRow + current - 1, colour::kBlue);

  for (;;) {
    portico::ReadInput(session, {.maxLen = 1,
                                 .timeout = 180,
                                 .autoReturn = true,
                                 .row = firstRow + current - 1,
                                 .col = kItemColumn});
    std::string answer = platform::UpperCase(session.state.lastInput);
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
