// The sysop's keys on the local keyboard: time and level, flags, key legend, local display,
// the command shell and the chat with the caller.
#include "door/portico/sysopkeys.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/scrsave.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace portico {
namespace {

void Toggle(int16_t& flag) { flag = flag == -1 ? 0 : -1; }

void ToggleSysopFlag(Session& session, const char* letter) {
  if (IsPcboardType(session.state.dropFileType)) {
    std::string& flag = session.caller.pcbSysopFlag;
    flag = flag == letter ? " " : letter;
  }
  if (session.state.localDisplay) DrawStatusLine(session);
}

void ShowLegendAfterToggle(Session& session, int16_t& flag) {
  Toggle(flag);
  session.state.keyHelpShown = false;
  ToggleKeyHelp(session);
}

int MinuteOfDay(Session& session) {
  const platform::DateTime now = session.clock().Now();
  return now.hour * 60 + now.minute;
}

// Puts back the screen, the cursor and the interrupted input after the shell or the chat.
void ResumeInterruptedInput(Session& session, const ScreenBuffer& screen, int row, int col,
                            const std::string& input) {
  PressEnter(session);
  RestoreScreen(session, screen);
  session.state.cursorRow = static_cast<int16_t>(row);
  session.state.cursorCol = static_cast<int16_t>(col);
  PutText(session, "", {.row = row, .col = col});
  session.state.lastInput = input;
}

void AdjustTime(Session& session, int minutes) {
  session.state.timeAdjust = static_cast<int16_t>(session.state.timeAdjust + minutes);
  DrawStatusLine(session);
}

void AdjustLevel(Session& session, int step) {
  session.caller.securityLevel += step;
  DrawStatusLine(session);
}

}  // namespace

bool SysopKey(Session& session, int keyCode) {
  namespace key = platform::key;
  auto& state = session.state;
  auto& caller = session.caller;
  auto arrowWord = [&](const char* word) {
    state.lastInput = word;
    return true;
  };
  switch (keyCode) {
    case key::kUp:
      if (state.arrowKeyMode) return arrowWord("UP");
      AdjustTime(session, -5);
      break;
    case key::kDown:
      if (state.arrowKeyMode) return arrowWord("DOWN");
      AdjustTime(session, 5);
      break;
    case key::kLeft:
      if (state.arrowKeyMode) return arrowWord("LEFT");
      AdjustLevel(session, -1);
      break;
    case key::kRight:
      if (state.arrowKeyMode) return arrowWord("RIGHT");
      AdjustLevel(session, 1);
      break;
    case key::kPageUp:
      if (state.arrowKeyMode) AdjustTime(session, -5);
      break;
    case key::kPageDown:
      if (state.arrowKeyMode) AdjustTime(session, 5);
      break;
    case key::kInsert:
      if (state.arrowKeyMode) AdjustLevel(session, 1);
      break;
    case key::kDelete:
      if (state.arrowKeyMode) AdjustLevel(session, -1);
      break;
    case key::kHome:
      ToggleKeyHelp(session);
      break;
    case key::kF3:
      ShowLegendAfterToggle(session, caller.printerOn);
      break;
    case key::kF4:
      ShowLegendAfterToggle(session, caller.pageBell);
      break;
    case key::kF5:
      SysopShell(session);
      break;
    case key::kF7:
      ShowLegendAfterToggle(session, caller.callerAlarm);
      break;
    case key::kF8:
      EndSession(session, 'Y');
    case key::kF9:
      ToggleLocalDisplay(session);
      break;
    case key::kF10:
      if (!state.chatActive) SysopChat(session);
      break;
    case key::kAltX:
      ToggleSysopFlag(session, "X");
      break;
    case key::kAltN:
      ToggleSysopFlag(session, "N");
      break;
    default:
      break;
  }
  return false;
}

void ToggleLocalDisplay(Session& session) {
  auto& state = session.state;
  auto& console = session.console();
  if (state.localDisplay) {
    state.localDisplay = false;
    console.RestrictToCallerRows(false);
    console.SetAttribute(platform::MakeAttr(7, 0));
    console.MoveCursor(1, 1);
    console.SetCursorVisible(false);
    console.Clear();
  } else {
    state.localDisplay = true;
    console.cells().Fill(24, 1, 25, 80, platform::Cell{' ', platform::MakeAttr(0, 7)});
    console.cells().Touch();
    console.RestrictToCallerRows(true);
    console.MoveCursor(1, 1);
    DrawStatusLine(session);
  }
}

void SysopShell(Session& session) {
  auto& state = session.state;
  auto& console = session.console();
  // The shell runs on the door's own terminal; when that terminal is the caller's line, the
  // shell would be the caller's, so the key does nothing.
  if (const platform::CommPort& port = session.port();
      !state.localMode && (port.LineFd() == STDIN_FILENO || port.LineOutFd() == STDOUT_FILENO)) {
    return;
  }
  ScreenBuffer screen;
  SaveScreen(session, screen);
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  const std::string input = state.lastInput;

  NewLines(session, 1);
  PutText(session, "Sysop has exited to DOS ...", {.fg = 12, .lineFeed = true});
  NewLines(session, 1);

  // The caller reads it while the shell runs.
  FlushToCaller(session);
  console.RestrictToCallerRows(false);
  console.Clear();
  console.Refresh();
  const std::string& chosen = session.machine.settings.shell;
  const std::string shell = chosen.empty() ? "/bin/sh" : chosen;
  console.Suspend();
  platform::RunRequest request;
  request.argv = {shell};
  request.workingDirectory = session.machine.workingDirectory;
  session.processes().Run(request);
  console.Resume();
  console.Clear();

  state.lastActivity = SecondsOfDay(session);
  ClearScreen(session, 0);
  NewLines(session, 2);
  PutText(session, "I'm back. Thanks for waiting!", {.fg = 11, .lineFeed = true, .centre = true});
  ResumeInterruptedInput(session, screen, row, col, input);
}

void SysopChat(Session& session) {
  auto& state = session.state;
  const bool display = state.localDisplay;
  state.localDisplay = true;
  ScreenBuffer screen;
  SaveScreen(session, screen);
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  const std::string input = state.lastInput;

  ClearScreen(session, 0);
  PutText(session, "Sysop CHAT active at " + platform::ClockText(session.clock().Now()),
          {.lineFeed = true});
  const int chatStart = MinuteOfDay(session);
  state.chatActive = true;
  // Chat text is text: a menu's arrow-key mode would take the caller's capital H, P, K and M
  // (and the sysop's arrows) for arrow words and end the line with them.
  const bool arrowKeyMode = std::exchange(state.arrowKeyMode, false);
  state.cursorRow = 3;
  state.cursorCol = 1;
  state.lastInput.clear();
  for (;;) {
    session.console().MoveCursor(state.cursorRow, state.cursorCol);
    if (state.lastInput == "\x1b") break;
    ReadInput(session, {.echoFg = 10, .autoReturn = true, .promptFg = 11, .echo = true});
  }
  state.lastInput.clear();
  NewLines(session, 2);
  PutText(session, "Sysop CHAT ended at " + platform::ClockText(session.clock().Now()),
          {.lineFeed = true});

  int chatMinutes = MinuteOfDay(session) - chatStart;
  if (chatMinutes < 0) chatMinutes += 1440;  // a chat across midnight
  state.timeAdjust = static_cast<int16_t>(state.timeAdjust - chatMinutes);
  DrawStatusLine(session);
  state.chatActive = false;
  state.arrowKeyMode = arrowKeyMode;

  state.localDisplay = display;
  if (!display) {
    auto& console = session.console();
    console.SetAttribute(platform::MakeAttr(7, 0));
    console.RestrictToCallerRows(false);
    console.Clear();
  }
  ResumeInterruptedInput(session, screen, row, col, input);
}

}  // namespace portico
