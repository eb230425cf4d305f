// Output to the caller and the local screen: text with colour markup, line feeds, clearing, the
// ANSI colour prefixes, the sysop status line and key legend, and the large error banner.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/session.h"

namespace portico {

// Which screens an output reaches. Both is the rule; the caller's side alone places the caller's
// cursor or echoes a field the local screen shows masked.
enum class Side { kBoth, kCallerOnly };

// How PutText shows a text, by name. Call sites give only what differs from white on black at
// the cursor, without markup:
//   PutText(session, "Press ^HIGHLIGHTED^ Letter", {.fg = 13, .row = 21, .col = 32,
//                                                   .lineFeed = true, .markup = true});
struct TextStyle {
  int fg = 15;
  int bg = 0;
  bool blink = false;
  bool beep = false;  // a bell for the caller after the text
  int row = 0;        // 0 = the cursor's row
  int col = 0;        // 0 = the cursor's column
  bool lineFeed = false;
  bool centre = false;
  int caseMode = 0;  // 1 upper, -1 lower
  bool markup = false;
  Side side = Side::kBoth;
};

// The door's one output routine: text at row/col (0 = stay) in fg on bg, with blink, a bell for
// the caller, a line feed, centring, case mode (1 upper, -1 lower) and colour markup.
void PutText(Session& session, std::string_view text, const TextStyle& style);
// `count` line feeds on both sides; the cursor row stays within 1-23.
void NewLines(Session& session, int count);
// Clears both screens in background `colour` and redraws the status line.
void ClearScreen(Session& session, int colour);
// The ten-character ANSI prefix for fg on bg ("\x1b[1;33;40m"); the blinking form when `blink`
// (bright colours get the normal prefix followed by the blinking one).
std::string AnsiColour(const Session& session, int fg, int bg, bool blink = false);
// The markup-processed text: `coloured` with the ANSI colour codes, `visible` without.
struct MarkedText {
  std::string coloured;
  std::string visible;
};
MarkedText ApplyMarkup(const Session& session, std::string_view text, int fg, int bg, bool blink);

// Recomputes the time figures and redraws rows 24 and 25 of the local screen.
void DrawStatusLine(Session& session);
// Switches rows 24 and 25 between the sysop key legend and the status.
void ToggleKeyHelp(Session& session);
// Large letters of 8 x 8 cells on the local screen only; every set pixel is `fill`'s first
// character (219 when empty) in attribute `colour`.
void ErrorBanner(Session& session, std::string_view text, std::string_view fill, int row, int col,
                 int colour);

// Writes bytes to the caller unless local mode, acting on a carrier-loss signal afterwards. The
// port gathers them; they go out at the next FlushToCaller.
void SendToCaller(Session& session, std::string_view bytes);
// Sends the caller everything written so far (before the door waits), acting on a carrier-loss
// signal the sending raised.
void FlushToCaller(Session& session);
// Writes bytes to the local screen unless the local display is off.
void ShowLocal(Session& session, std::string_view bytes);

}  // namespace portico
