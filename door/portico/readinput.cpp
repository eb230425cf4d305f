// Key and line input: the field's loop, which serves each input of the input step (to the line
// editor, as an arrow word, as a sysop's key) until the field ends or its time is up; the Enter
// prompts; the limits and the carrier that every input pass looks at.
#include "door/portico/readinput.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "door/portico/callerrecord.h"
#include "door/portico/clreol.h"
#include "door/portico/display.h"
#include "door/portico/inputstep.h"
#include "door/portico/lineeditor.h"
#include "door/portico/portico.h"
#include "door/portico/sessionstate.h"
#include "door/portico/sysopkeys.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"

namespace portico {
namespace {

const char* ArrowWord(int ch) {
  switch (ch) {
    case 72:
      return "UP";
    case 80:
      return "DOWN";
    case 75:
      return "LEFT";
    case 77:
      return "RIGHT";
    default:
      return nullptr;
  }
}

// What an input did to the field.
enum class Served { kGoesOn, kEnded, kEscaped };

// Arrow words end a menu's key wait; in a text field and in a chat a cursor key changes nothing,
// and a capital H, P, K or M is a letter.
Served Serve(Session& session, LineEditor& editor, const Input& input) {
  auto& state = session.state;
  const bool arrowWords = state.arrowKeyMode && !state.chatActive;
  switch (input.kind) {
    case Input::Kind::kArrowWord:
      if (!arrowWords) return Served::kGoesOn;
      state.lastInput = input.word;
      return Served::kEnded;
    case Input::Kind::kCallerByte:
      if (arrowWords && ArrowWord(input.key) != nullptr) {
        state.lastInput = ArrowWord(input.key);
        return Served::kEnded;
      }
      return editor.Key(input.key, true) ? Served::kEnded : Served::kGoesOn;
    case Input::Kind::kSysopKey:
      if (input.key < 256 && editor.Key(input.key, false)) return Served::kEnded;
      state.lastActivity = SecondsOfDay(session);
      state.lastKeyCode = static_cast<int16_t>(input.key);
      if (input.key == platform::key::kEscape && state.chatActive) return Served::kEscaped;
      if (platform::key::IsExtended(input.key) && SysopKey(session, input.key))
        return Served::kEnded;
      return Served::kGoesOn;
    case Input::Kind::kNothing:
    case Input::Kind::kLookAgain:
    case Input::Kind::kLineGone:
      break;
  }
  return Served::kGoesOn;
}

// True when more than `timeout` seconds (0: no limit) have passed since second `start` of the
// day the field was shown at, across midnight too.
bool TimedOut(Session& session, int32_t start, int32_t timeout) {
  int32_t waited = SecondsOfDay(session) - start;
  if (waited < 0) waited += 86400;  // the prompt was shown before midnight
  return timeout > 0 && waited > timeout;
}

}  // namespace

void WaitOnLine(Session& session, int milliseconds) {
  FlushToCaller(session);
  platform::CommPort& port = session.port();
  const bool usePort = !session.state.localMode;
  if (usePort) (void)port.DataWaiting();
  session.console().Refresh();
  const int fd = usePort ? port.PollFd() : -1;
  session.clock().Wait(std::span<const int>(&fd, 1), std::max(0, milliseconds));
}

void ReadInput(Session& session, const InputField& field) {
  auto& state = session.state;
  session.console().SetCursorVisible(true);
  state.lastInput.clear();
  // The idle time runs on from the caller's last key: a wait that starts is no key.
  const int32_t start = SecondsOfDay(session);
  if (state.lastActivity < 1) state.lastActivity = start;
  PutText(session, field.prompt,
          {.fg = field.promptFg,
           .bg = field.promptBg,
           .row = field.row,
           .col = field.col,
           .markup = true});

  LineEditor editor(session, field);
  InputStep step(session);
  for (;;) {
    const Input input = step.Next();
    if (input.kind == Input::Kind::kLineGone) return;
    const Served served = Serve(session, editor, input);
    if (served == Served::kEscaped) {
      state.lastInput = "\x1b";
      return;
    }
    if (served == Served::kEnded) break;
    if (TimedOut(session, start, field.timeout)) {
      state.lastInput = "-1";
      return;
    }
    if (input.kind == Input::Kind::kNothing) step.Wait(start, field.timeout);
  }

  if (state.noLineFeedAfterInput) {
    state.noLineFeedAfterInput = false;
  } else {
    NewLines(session, 1);
  }
  editor.JoinWrappedLines();
}

void PressEnter(Session& session) {
  auto& state = session.state;
  if (state.cursorRow == 23) NewLines(session, 1);
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  if (state.ansiOn) {
    ClearToEol(session, 23, 1, 0);
    PutText(session, " Press (%}ENTER}) to Continue ",
            {.fg = 12, .row = 23, .col = 1, .centre = true, .markup = true});
  } else {
    if (state.cursorRow < 23) NewLines(session, 1);
    PutText(session, std::string(27, ' ') + " Press (ENTER) to Continue ", {});
  }
  state.noLineFeedAfterInput = true;
  ReadInput(session, {.maxLen = 80, .promptFg = 11});
  if (state.ansiOn) {
    ClearToEol(session, 23, 1, 0);
    PutText(session, "", {.row = row, .col = col});
  }
}

void PressEnterOrExit(Session& session) {
  auto& state = session.state;
  if (state.cursorRow == 23) {
    NewLines(session, 1);
  } else if (state.ansiOn) {
    ClearToEol(session, 23, 1, 0);
  }
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  if (state.ansiOn) {
    PutText(session, " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
            {.fg = 12, .row = 23, .col = 1, .centre = true, .markup = true});
  } else {
    if (state.cursorRow < 23) NewLines(session, 1);
    PutText(session, std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
            {.lineFeed = true});
  }
  state.noLineFeedAfterInput = true;
  ReadInput(session, {.maxLen = 1, .echoFg = 10, .autoReturn = true, .promptFg = 11});
  if (state.ansiOn) {
    ClearToEol(session, 23, 1, 0);
    PutText(session, "", {.row = row, .col = col});
  }
}

bool IsEnterAfterFullField(Session& session, int key) {
  auto& state = session.state;
  if (state.fullFieldEndedMs < 0) return false;
  const bool direct = MillisecondsSince(session, state.fullFieldEndedMs) < kEnterAfterFullFieldMs;
  state.fullFieldEndedMs = -1;
  return key == 13 && direct;
}

void FlushInput(Session& session, int which) {
  if (which != 2) session.state.keysAhead.clear();
  if (which != 2 && !session.state.localMode) session.port().ClearReceiveBuffer();
  if (which != 1) {
    while (session.console().ReadKey()) {
    }
  }
}

void CheckLimits(Session& session) {
  auto& state = session.state;
  const int32_t now = SecondsOfDay(session);
  if (state.lastActivity < 1) state.lastActivity = now;
  int32_t idle = now - state.lastActivity;
  if (idle < 0) {
    // The clock passed midnight: that is no idle time, and the idle clock starts again from
    // here, so a caller who went idle before midnight is still logged off after the limit
    // (from second 1 at midnight itself: 0 is a last activity not yet set).
    state.lastActivity = std::max(now, 1);
    idle = 0;
  }
  if (state.keyboardTimeout < 60) state.keyboardTimeout = 300;

  if (idle > state.keyboardTimeout) {
    NewLines(session, 2);
    const std::string message =
        "Keyboard timeout after " + std::to_string(state.keyboardTimeout / 60) + "." +
        std::to_string((state.keyboardTimeout % 60) * 100 / 60) + " minutes . . .";
    PutText(session, message, {.fg = 12, .beep = true, .lineFeed = true, .centre = true});
    Delay(session, 3);
    EndSession(session, 'Y');
  }
  if (state.timeLeft > 1) {
    session.console().MoveCursor(state.cursorRow, state.cursorCol);
    const bool checkWindow = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
    platform::CommPort& port = session.port();
    if (checkWindow && !state.localMode) {
      // An idle line gets its carrier looked at once more. The port stays open: closing a tty
      // drops its modem lines and would hang up the caller we are checking for.
      if (!port.CarrierPresent()) {
        CarrierLost(session);
      } else {
        port.EnableCarrierSignal(true);
      }
    }
    return;
  }
  NewLines(session, 1);
  PutText(session, "Sorry, but your time has expired!",
          {.fg = 12, .beep = true, .lineFeed = true, .centre = true});
  EndSession(session, 'Y');
}

void CarrierLost(Session& session) {
  auto& state = session.state;
  if (state.started) {
    state.carrierLostFlag = true;  // nothing more is acted on from the line
    if (state.localDisplay) {
      ClearScreen(session, 0);
      auto& console = session.console();
      console.MoveCursor(10, 20);
      console.SetAttribute(platform::MakeAttr(12, 0));
      console.Write("Carrier lost ...");
      console.SetAttribute(platform::MakeAttr(11, 0));
      console.Write(" Loading " + session.caller.bbsName);
      console.Refresh();
    }
    session.lastWords = "Carrier lost ... Loading " + session.caller.bbsName;
    EndSession(session, 'N');
  }
  state.carrierLostFlag = true;
  state.localMode = true;
  session.port().Close();
}

}  // namespace portico
