// Output to the caller and the local screen, the status line and the mall's line helpers.
#include "door/portico/display.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "door/portico/bannerfont.h"
#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace portico {
namespace {

const std::string kReset = "\x1b[0m";

// The colour a marker character stands for, or -1 for an ordinary character.
int MarkerColour(char ch) {
  switch (ch) {
    case '^':
      return 12;
    case '{':
      return 14;
    case '}':
      return 15;
    case '~':
      return 9;
    case '@':
      return 11;
    case '|':
      return 13;
    case '`':
      return 10;
    default:
      return -1;
  }
}

// Writes text straight into the cells of the local screen (rows 24 and 25 belong to the status
// line, which the caller's output window never reaches).
void PutCells(Session& session, int row, int col, std::string_view text, uint8_t attr) {
  auto& cells = session.console().cells();
  for (const char ch : text) {
    cells.Set(row, col++, platform::Cell{static_cast<uint8_t>(ch), attr});
  }
  cells.Touch();
}

std::string ThreeOrFourDigits(int value) {
  std::string digits = std::to_string(value);
  if (value > 999) return digits;                                // columns 70-73
  while (digits.size() < 4) digits.insert(digits.begin(), ' ');  // three digits from column 71
  return digits;
}

std::string WithThousands(int value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string TimesOnText(int timesOn) {
  std::string text = WithThousands(timesOn);
  size_t width = 2;
  if (timesOn > 9999)
    width = 6;
  else if (timesOn >= 1000)
    width = 5;
  else if (timesOn >= 100)
    width = 3;
  else if (timesOn >= 10)
    width = 2;
  else
    return " " + text + " ";
  while (text.size() < width) text.insert(text.begin(), ' ');
  return text;
}

std::string NodeText(const Session& session) {
  const int node = session.caller.nodeNumber;
  return std::to_string(node) + (node < 10 ? " " : "");
}

void FillStatusRows(Session& session) {
  auto& cells = session.console().cells();
  cells.Fill(24, 1, 25, 80, platform::Cell{' ', platform::MakeAttr(0, 7)});
  cells.Touch();
}

void BackToCallerRows(Session& session) {
  auto& console = session.console();
  console.RestrictToCallerRows(true);
  console.SetAttribute(platform::MakeAttr(15, 0));
  console.MoveCursor(session.state.cursorRow, session.state.cursorCol);
  console.SetCursorVisible(true);
}

}  // namespace

void SendToCaller(Session& session, std::string_view bytes) {
  auto& state = session.state;
  platform::CommPort& port = session.port();
  if (state.localMode || bytes.empty()) return;
  port.Send(bytes);
  if (port.CarrierLossSignalled() && !state.carrierLostFlag) {
    port.ClearCarrierSignal();
    CarrierLost(session);
  }
}

void FlushToCaller(Session& session) {
  auto& state = session.state;
  platform::CommPort& port = session.port();
  if (state.localMode) return;
  port.Flush();
  if (port.CarrierLossSignalled() && !state.carrierLostFlag) {
    port.ClearCarrierSignal();
    CarrierLost(session);
  }
}

void ShowLocal(Session& session, std::string_view bytes) {
  if (session.state.localDisplay) session.console().Write(bytes);
}

std::string AnsiColour(const Session& session, int fg, int bg, bool blink) {
  // "ESC[b;3f;4bm": b is 1 for a bright foreground, f and b the ANSI numbers of the colours.
  std::string prefix = "\x1b[1;37;40m";
  if (session.state.colorOn) {
    const int fore = (fg >= 0 && fg <= 15) ? fg : platform::colour::kWhite;
    const int back = (bg >= 0 && bg <= 7) ? bg : platform::colour::kBlack;
    prefix[2] = fore > 7 ? '1' : '0';
    prefix[5] = static_cast<char>('0' + platform::AnsiColourOf(fore));
    prefix[8] = static_cast<char>('0' + platform::AnsiColourOf(back));
  }
  if (!blink) return prefix;
  std::string blinking = prefix;
  blinking[2] = '5';
  return fg > 7 ? prefix + blinking : blinking;
}

namespace {

// Runs the marker pairs over `text`; with `colours` the pairs become colour codes, without
// they are only removed.
std::string ProcessMarkers(const Session& session, std::string text, int fg, int bg, bool blink,
                           bool colours) {
  if (std::none_of(text.begin(), text.end(), [](char ch) { return MarkerColour(ch) >= 0; }))
    return text;  // no marker at all
  size_t at = 0;
  while (at < text.size()) {
    const char marker = text[at];
    const int colour = MarkerColour(marker);
    const size_t closing = colour < 0 ? std::string::npos : text.find(marker, at + 1);
    if (closing == std::string::npos) {
      ++at;
      continue;
    }
    bool dark = false;
    bool blinking = false;
    size_t begin = at;
    for (int look = 0; look < 2 && begin > 0; ++look) {
      const char prefix = text[begin - 1];
      if (prefix == '*' && !dark)
        dark = true;
      else if (prefix == '%' && !blinking)
        blinking = true;
      else
        break;
      --begin;
    }
    const std::string enclosed = text.substr(at + 1, closing - at - 1);
    std::string opening;
    std::string ending;
    if (colours) {
      opening = kReset + AnsiColour(session, dark ? colour - 8 : colour, bg, blinking);
      ending = kReset + AnsiColour(session, fg, bg, blink);
    }
    text.replace(begin, closing - begin + 1, opening + enclosed + ending);
    at = begin + opening.size();  // pairs inside the enclosed text are processed too
  }
  return text;
}

}  // namespace

MarkedText ApplyMarkup(const Session& session, std::string_view text, int fg, int bg, bool blink) {
  MarkedText marked;
  marked.coloured = AnsiColour(session, fg, bg, blink) +
                    ProcessMarkers(session, std::string(text), fg, bg, blink, true);
  marked.visible = ProcessMarkers(session, std::string(text), fg, bg, blink, false);
  return marked;
}

void PutText(Session& session, std::string_view text, const TextStyle& style) {
  auto& state = session.state;
  std::string body(text);
  if (style.caseMode == 1) {
    for (char& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  } else if (style.caseMode == -1) {
    for (char& ch : body) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  if (style.row != 0) state.cursorRow = static_cast<int16_t>(style.row);
  if (style.col != 0) state.cursorCol = static_cast<int16_t>(style.col);

  MarkedText marked;
  if (!style.markup || state.suppressMarkup) {
    marked.coloured = AnsiColour(session, style.fg, style.bg, style.blink) + body;
    marked.visible = body;
  } else {
    marked = ApplyMarkup(session, body, style.fg, style.bg, style.blink);
  }

  state.cursorRow = static_cast<int16_t>(std::clamp<int>(state.cursorRow, 1, 23));
  state.cursorCol = static_cast<int16_t>(std::clamp<int>(state.cursorCol, 1, 80));
  const int visibleLength = static_cast<int>(marked.visible.size());
  if (style.centre && visibleLength <= 80) {
    const int room = 80 - visibleLength;
    state.cursorCol = static_cast<int16_t>(room >= 2 ? room / 2 : 1);
  }

  std::string output;
  if (state.ansiOn) {
    output =
        "\x1b[" + std::to_string(state.cursorRow) + ";" + std::to_string(state.cursorCol) + "f";
    output += state.colorOn ? marked.coloured : marked.visible;
    output += kReset;
  } else {
    output = marked.visible;
  }

  if (state.localDisplay && style.side == Side::kBoth) {
    session.console().MoveCursor(state.cursorRow, state.cursorCol);
    session.console().Write(output);
  }
  if (style.beep) output.push_back('\a');
  SendToCaller(session, output);

  state.cursorCol = static_cast<int16_t>(std::min(80, state.cursorCol + visibleLength));
  if (style.lineFeed) NewLines(session, 1);
  // ANSI output ends in a reset already, which the next prefix builds on (its blinking form
  // carries no intensity of its own); plain output leaves white on black.
  if (!state.ansiOn) session.console().SetAttribute(platform::MakeAttr(15, 0));
  state.suppressMarkup = false;
}

void NewLines(Session& session, int count) {
  auto& state = session.state;
  for (int i = 0; i < count; ++i) {
    std::string bytes = "\r\n";
    ShowLocal(session, "\r\n");
    ++state.cursorRow;
    if (state.cursorRow > 23) {
      state.cursorRow = 23;
      if (state.lastInput != "\r") bytes += "\r\n";
    }
    SendToCaller(session, bytes);
  }
  if (count >= 1) state.cursorCol = 1;
}

void ClearScreen(Session& session, int colour) {
  auto& state = session.state;
  if (colour >= 8 && colour <= 31) colour %= 8;
  if (colour < 0 || colour > 31) colour = 0;
  state.cursorRow = 1;
  state.cursorCol = 1;
  // Terminals of the xterm family leave the cursor where it was on ESC[2J; the home that
  // follows starts the next screen at the top left on every terminal.
  const std::string ansi = AnsiColour(session, 15, colour) + "\x1b[2J\x1b[H";
  SendToCaller(session, state.ansiOn ? ansi : std::string("\f"));
  if (state.localDisplay) {
    auto& console = session.console();
    console.MoveCursor(1, 1);
    if (state.ansiOn) {
      console.Write(ansi + "\r\n");
    } else {
      console.Clear();
    }
    DrawStatusLine(session);
  }
}

void DrawStatusLine(Session& session) {
  auto& state = session.state;
  auto& caller = session.caller;
  const platform::DateTime now = session.clock().Now();
  int nowMinute = now.hour * 60 + now.minute;
  if (nowMinute < state.doorStartMinute) nowMinute += 1440;
  state.elapsedMinutes = static_cast<int16_t>(nowMinute - state.doorStartMinute);
  int used = nowMinute - caller.logonMinute;
  if (used < 0) used += 1440;
  caller.minutesUsed = static_cast<int16_t>(used);
  const int left = caller.timeAllowed - state.timeAdjust - state.elapsedMinutes;
  state.timeLeft = static_cast<int16_t>(left > 0 ? left : 0);

  if (!state.localDisplay) return;
  auto& console = session.console();
  console.SetCursorVisible(false);
  console.RestrictToCallerRows(false);
  state.keyHelpShown = false;
  FillStatusRows(session);

  const uint8_t status = platform::MakeAttr(0, 7);
  const std::string node = NodeText(session);
  PutCells(session, 24, 1, node, platform::MakeAttr(14, 4));
  std::string who = "(" + caller.connectSpeed;
  if (!state.localMode && caller.errorCorrected != 0) who += "E";
  who += ") " + caller.fullName;
  PutCells(session, 24, 1 + static_cast<int>(node.size()), who, status);
  const int endOfWho = 1 + static_cast<int>(node.size() + who.size());
  const std::string title = state.doorTitle + state.doorVersion;
  const int titleCol = std::max((79 - static_cast<int>(title.size())) / 2, endOfWho + 2);
  PutCells(session, 24, titleCol, title, status);
  PutCells(session, 24, 70, ThreeOrFourDigits(caller.minutesUsed), status);
  if (IsPcboardType(session.state.dropFileType)) {
    const std::string flag = caller.pcbSysopFlag.empty() ? " " : caller.pcbSysopFlag.substr(0, 1);
    PutCells(session, 24, 74, flag, platform::MakeAttr(0, 7, true));
  }
  PutCells(session, 24, 75, caller.logonTime, status);

  PutCells(session, 25, 1, state.ansiOn ? "G" : "A", status);
  PutCells(session, 25, 3, "(" + caller.lastDateOn + ")  ", status);
  PutCells(session, 25, 15, "Sec(0)=" + std::to_string(caller.securityLevel), status);
  PutCells(session, 25, 27,
           "Times On=" + TimesOnText(caller.timesOn) + "  Up:Dn=" + std::to_string(caller.uploads) +
               ":" + std::to_string(caller.downloads),
           status);
  PutCells(session, 25, 60, "HOME=Help", status);
  PutCells(session, 25, 70, ThreeOrFourDigits(state.timeLeft), status);
  PutCells(session, 25, 75, platform::ClockText(now), status);

  BackToCallerRows(session);
}

void ToggleKeyHelp(Session& session) {
  auto& state = session.state;
  auto& caller = session.caller;
  if (state.keyHelpShown) {
    state.keyHelpShown = false;
    if (state.localDisplay) DrawStatusLine(session);
    return;
  }
  state.keyHelpShown = true;
  if (!state.localDisplay) return;
  auto& console = session.console();
  console.RestrictToCallerRows(false);
  FillStatusRows(session);
  const uint8_t status = platform::MakeAttr(0, 7);
  const std::string node = NodeText(session);
  PutCells(session, 24, 1, node, platform::MakeAttr(14, 4));
  std::string legend;
  if (IsPcboardType(session.state.dropFileType)) {
    legend =
        "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = Level-";
  } else {
    legend =
        " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract Level ";
  }
  PutCells(session, 24, 1 + static_cast<int>(node.size()), legend, status);
  PutCells(session, 25, 1,
           "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
           status);
  PutCells(session, 25, 12, caller.printerOn != 0 ? "Y" : "N", status);
  PutCells(session, 25, 24, caller.pageBell != 0 ? "Y" : "N", status);
  PutCells(session, 25, 47, caller.callerAlarm != 0 ? "Y" : "N", status);
  BackToCallerRows(session);
}

void ErrorBanner(Session& session, std::string_view text, std::string_view fill, int row, int col,
                 int colour) {
  const uint8_t pixel = fill.empty() ? 219 : static_cast<uint8_t>(fill[0]);
  auto& cells = session.console().cells();
  const uint8_t attr = static_cast<uint8_t>(colour);
  for (size_t index = 0; index < text.size(); ++index) {
    const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>(text[index]));
    const int left = col + static_cast<int>(index) * 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (glyph[y] & (0x80 >> x)) cells.Set(row + y, left + x, platform::Cell{pixel, attr});
      }
    }
  }
  cells.Touch();
}

}  // namespace portico
