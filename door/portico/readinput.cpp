// Key and line input: echo, refusal bell, word wrap, backspace across wrapped lines, arrow
// words (the caller's cursor keys among them), timeouts; and the guards every input pass runs
// (limits, carrier, sysop keys).
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/clreol.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "platform/pckeys.h"
#include "platform/sessionsignals.h"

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

// How long the rest of a cursor key's sequence may take after its ESC. A terminal sends the
// sequence in one piece; an ESC with nothing after it for this long was the Escape key.
constexpr int kSequenceMilliseconds = 250;

// The caller's bytes as keys. A cursor key arrives as ESC [ A-D or ESC O A-D and becomes its
// arrow word; other sequences of the terminal (Home, F1, a cursor-position report) are dropped
// whole, so none of their bytes is taken for typing. An ESC that no sequence follows in time is
// a plain ESC, and a "[" typed after it is a "[" again.
class CallerKeys {
 public:
  struct Key {
    int byte = -1;               // a byte to handle as typed; -1 when none
    const char* word = nullptr;  // an arrow word
  };

  Key Feed(uint8_t byte, int64_t nowMs) {
    if (pending_.empty()) {
      if (byte != 27) return Key{byte};
      pending_ = "\x1b";
      startMs_ = nowMs;
      return {};
    }
    if (pending_.size() == 1) {
      if (byte == '[' || byte == 'O') {
        pending_.push_back(static_cast<char>(byte));
        return {};
      }
      pending_.clear();
      return byte == 27 ? Feed(byte, nowMs) : Key{byte};
    }
    if (pending_.size() == 2 && byte >= 'A' && byte <= 'D') {
      pending_.clear();
      static constexpr const char* kWords[4] = {"UP", "DOWN", "RIGHT", "LEFT"};
      return Key{-1, kWords[byte - 'A']};
    }
    // Parameter and intermediate bytes of a control sequence, up to a sane length.
    if (pending_[1] == '[' && byte >= 0x20 && byte <= 0x3F && pending_.size() < 32) {
      pending_.push_back(static_cast<char>(byte));
      return {};
    }
    const bool finalByte = byte >= 0x40 && byte <= 0x7E;
    pending_.clear();
    return finalByte ? Key{} : Key{byte};
  }

  // Once the sequence's time is up: "[" or "O" typed after a plain ESC, or nothing.
  Key Expire(int64_t nowMs) {
    if (pending_.empty() || RemainingMs(nowMs) > 0) return {};
    const std::string bytes = std::exchange(pending_, {});
    return bytes.size() == 2 ? Key{static_cast<uint8_t>(bytes[1])} : Key{};
  }

  // Milliseconds until an unfinished sequence counts as plain bytes; -1 when none waits.
  int RemainingMs(int64_t nowMs) const {
    if (pending_.empty()) return -1;
    int64_t elapsed = nowMs - startMs_;
    if (elapsed < 0) elapsed += 86400000;  // across midnight
    return static_cast<int>(std::max<int64_t>(0, kSequenceMilliseconds - elapsed));
  }

 private:
  std::string pending_;
  int64_t startMs_ = 0;
};

// Sleeps until a byte or a key may have arrived, or until the next whole second (the limits,
// the timeout and the status line all count in seconds), or sooner when `atMostMs` is 0 or more.
void WaitForInput(Session& session, int atMostMs) {
  auto& console = session.console();
  platform::CommPort* port = session.port();
  const bool usePort = port != nullptr && !session.state.localMode;
  if (!session.state.keysAhead.empty() || (usePort && port->DataWaiting()) || console.KeyWaiting())
    return;
  console.Refresh();
  const int fds[2] = {usePort ? port->PollFd() : -1, console.PollFd()};
  const platform::DateTime now = session.clock().Now();
  int milliseconds = 1000 - now.hundredths * 10;
  if (milliseconds <= 0) milliseconds = 1000;
  if (atMostMs >= 0) milliseconds = std::max(1, std::min(milliseconds, atMostMs));
  session.clock().Wait(std::span<const int>(fds, 2), milliseconds);
}

// The caller's next byte: first the keys kept while an ANSI screen went out, then the line's.
std::optional<uint8_t> NextCallerByte(Session& session, platform::CommPort& port) {
  std::string& ahead = session.state.keysAhead;
  if (ahead.empty()) return port.ReadChar();
  const auto byte = static_cast<uint8_t>(ahead.front());
  ahead.erase(0, 1);
  return byte;
}

// Echoes typed text: to both sides, or to the caller with stars on the local screen.
void Echo(Session& session, const std::string& text, const InputField& field) {
  auto& state = session.state;
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  const bool masked = field.localEcho == LocalEcho::kMasked;
  PutText(
      session, text,
      {.fg = field.echoFg, .bg = field.echoBg, .side = masked ? Side::kCallerOnly : Side::kBoth});
  if (masked && state.localDisplay) {
    auto& console = session.console();
    console.MoveCursor(row, col);
    console.SetAttribute(platform::MakeAttr(field.echoFg, field.echoBg));
    console.Write(std::string(text.size(), '*'));
    console.SetAttribute(platform::MakeAttr(7, 0));
  }
}

}  // namespace

void ReadInput(Session& session, int maxLen, int32_t timeout, int echoFg, int echoBg,
               int autoReturn, std::string_view prompt, int promptFg, int promptBg, int row,
               int col, int echo) {
  ReadInput(session, {.maxLen = maxLen,
                      .timeout = timeout,
                      .echoFg = echoFg,
                      .echoBg = echoBg,
                      .autoReturn = autoReturn == 1,
                      .prompt = prompt,
                      .promptFg = promptFg,
                      .promptBg = promptBg,
                      .row = row,
                      .col = col,
                      .echo = echo == 1});
}

void ReadInput(Session& session, const InputField& field) {
  const auto& [maxLen, timeout, echoFg, echoBg, autoReturn, prompt, promptFg, promptBg, row, col,
               echo, localEcho] = field;
  auto& state = session.state;
  auto& console = session.console();
  console.SetCursorVisible(true);
  state.lastInput.clear();
  // The idle time runs on from the caller's last key: a wait that starts is no key.
  const int32_t start = SecondsOfDay(session);
  if (state.lastActivity < 1) state.lastActivity = start;
  std::vector<std::string> wrapped;  // completed lines of a wrapped input

  PutText(session, prompt,
          {.fg = promptFg, .bg = promptBg, .row = row, .col = col, .markup = true});
  const int typingCol = state.cursorCol;

  auto totalLength = [&] {
    size_t length = state.lastInput.size();
    for (const auto& line : wrapped) length += line.size();
    return length;
  };

  auto placeLocalCursor = [&] {
    if (state.localDisplay) console.MoveCursor(state.cursorRow, state.cursorCol);
  };

  auto backspace = [&] {
    if (!state.lastInput.empty()) {
      state.lastInput.pop_back();
      if (state.cursorCol > 1) {
        --state.cursorCol;
      } else if (state.cursorRow > 1) {
        --state.cursorRow;
        state.cursorCol = 80;
      }
      if (state.localDisplay) {
        console.MoveCursor(state.cursorRow, state.cursorCol);
        console.Write(" ");
      }
      SendToCaller(session, "\b \b");
      placeLocalCursor();
    }
    if (state.lastInput.empty() && !wrapped.empty()) {
      state.lastInput = wrapped.back();
      wrapped.pop_back();
      if (state.cursorRow > 1) --state.cursorRow;
      const int length = static_cast<int>(state.lastInput.size());
      state.cursorCol =
          static_cast<int16_t>(std::min(80, wrapped.empty() ? typingCol + length : length + 1));
      placeLocalCursor();
    }
  };

  // A printable character; true when it completes the input.
  auto typed = [&](char ch) {
    state.lastActivity = SecondsOfDay(session);
    if (maxLen > 0 && !autoReturn && totalLength() >= static_cast<size_t>(maxLen)) {
      PutText(session, "", {.beep = true});  // refused: the bell only
      return false;
    }
    if (echo) Echo(session, std::string(1, ch), field);
    state.lastInput.push_back(ch);
    const size_t blank = state.lastInput.rfind(' ');
    if (state.cursorCol > 79 && blank != std::string::npos) {
      const std::string moved = state.lastInput.substr(blank + 1);
      wrapped.push_back(state.lastInput.substr(0, blank + 1));
      if (!moved.empty()) {
        const int from = std::max(1, state.cursorCol - static_cast<int>(moved.size()));
        PutText(session, std::string(moved.size(), ' '), {.fg = echoFg, .bg = echoBg, .col = from});
      }
      NewLines(session, 1);
      if (!moved.empty()) Echo(session, moved, field);
      state.lastInput = moved;
    }
    return maxLen > 0 && autoReturn && totalLength() >= static_cast<size_t>(maxLen);
  };

  // Set when a pass took a caller's byte and left the sysop's keys unread: the next pass then
  // serves a waiting sysop key first, so a caller typing without pause never locks out F8.
  bool sysopsTurn = false;
  CallerKeys callerKeys;
  for (;;) {
    CheckLimits(session);
    // Told to end (SIGTERM, SIGINT): as on carrier loss, in a local session too.
    if (platform::SessionEndSignal() != 0) CarrierLost(session);
    const int32_t now = SecondsOfDay(session);
    if (now % 30 == 0 && state.lastStatusSecond != now) {
      state.lastStatusSecond = now;
      DrawStatusLine(session);
    }

    int serial = -1;
    const char* callerArrow = nullptr;
    bool callerByte = false;  // a byte came from the caller this pass, key or part of one
    platform::CommPort* port = session.port();
    if (!state.localMode && port != nullptr) {
      if (!port->CarrierPresent()) CarrierLost(session);
      if (!state.localMode && !(sysopsTurn && console.KeyWaiting())) {
        CallerKeys::Key key = callerKeys.Expire(MillisecondsOfDay(session));
        if (key.byte < 0) {
          const auto byte = NextCallerByte(session, *port);
          if (port->CarrierLossSignalled() && !state.carrierLostFlag) {
            port->ClearCarrierSignal();
            CarrierLost(session);
          }
          if (byte && !(state.fossilMode && *byte == '*')) {
            callerByte = true;
            state.lastKeyCode = static_cast<int16_t>(*byte);
            if (!IsEnterAfterFullField(session, *byte))
              key = callerKeys.Feed(*byte, MillisecondsOfDay(session));
          }
        } else {
          callerByte = true;
        }
        serial = key.byte;
        callerArrow = key.word;
        // Every key of the caller's counts, Enter and the cursor keys too.
        if (callerByte) state.lastActivity = SecondsOfDay(session);
      }
    }
    if (!state.started && state.carrierLostFlag) return;

    // A caller's byte and a sysop's key of the same moment are both served, one pass each.
    std::optional<int> local;
    if (!callerByte) {
      const int key = console.ReadKey().value_or(-1);
      if (key >= 0 && !IsEnterAfterFullField(session, key)) local = key;
    }
    sysopsTurn = callerByte;

    // Arrow words end a menu's key wait; in a text field and in a chat a cursor key changes
    // nothing, and a capital H, P, K or M is a letter.
    const bool arrowWords = state.arrowKeyMode && !state.chatActive;
    bool ended = false;
    if (callerArrow != nullptr) {
      if (arrowWords) {
        state.lastInput = callerArrow;
        ended = true;
      }
    } else if (serial >= 0 && arrowWords && ArrowWord(serial) != nullptr) {
      state.lastInput = ArrowWord(serial);
      ended = true;
    } else {
      const int ch = serial >= 0 ? serial : (local && *local < 256 ? *local : -1);
      // Character 127 is what Linux terminals send for the backspace key.
      if (ch == 8 || ch == 127) {
        backspace();
      } else if (ch == 13) {
        ended = true;
      } else if ((ch >= 32 && ch < 127) || (ch >= 128 && serial >= 0 && CallerOnUtf8(session))) {
        // A UTF-8 caller's accented letters and symbols arrive as their code page bytes.
        ended = typed(static_cast<char>(ch));
        // A text field that filled up ends without the Enter its caller types anyway; a field
        // of one key is a hot key, and an Enter after it is typed ahead for the next prompt.
        if (ended && maxLen > 1) state.fullFieldEndedMs = MillisecondsOfDay(session);
      }
    }

    if (!ended && local) {
      state.lastActivity = SecondsOfDay(session);
      state.lastKeyCode = static_cast<int16_t>(*local);
      if (*local == platform::key::kEscape && state.chatActive) {
        state.lastInput = "\x1b";
        return;
      }
      if (platform::key::IsExtended(*local)) ended = SysopKey(session, *local);
    }

    int32_t waited = SecondsOfDay(session) - start;
    if (waited < 0) waited += 86400;  // the prompt was shown before midnight
    if (!ended && timeout > 0 && waited > timeout) {
      state.lastInput = "-1";
      return;
    }
    if (ended) break;
    if (!callerByte && !local)
      WaitForInput(session, callerKeys.RemainingMs(MillisecondsOfDay(session)));
  }

  if (state.noLineFeedAfterInput) {
    state.noLineFeedAfterInput = false;
  } else {
    NewLines(session, 1);
  }
  if (!wrapped.empty()) {
    std::string whole;
    for (const auto& line : wrapped) whole += line;
    state.lastInput = whole + state.lastInput;
  }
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
  if (which != 2 && session.port() != nullptr && !session.state.localMode)
    session.port()->ClearReceiveBuffer();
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
    // here, so a caller who went idle before midnight is still logged off after the limit.
    state.lastActivity = now;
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
    platform::CommPort* port = session.port();
    if (checkWindow && !state.localMode && port != nullptr) {
      // An idle line gets its carrier looked at once more. The port stays open: closing a tty
      // drops its modem lines and would hang up the caller we are checking for.
      if (!port->CarrierPresent()) {
        CarrierLost(session);
      } else {
        port->EnableCarrierSignal(true);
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
  if (session.port() != nullptr) session.port()->Close();
}

}  // namespace portico
