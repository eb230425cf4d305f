// The input step: the caller's bytes as keys, the guards of a pass, and the sleep between passes.
#include "door/portico/inputstep.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/sessionsignals.h"

namespace portico {
namespace {

// Milliseconds from `nowMs` (of the day) until second `second` of the day begins; 0 when it has
// begun already (up to half a day ago: the clock may have passed midnight on the way).
int MillisecondsUntil(int64_t nowMs, int32_t second) {
  constexpr int64_t kDay = 86400000;
  int64_t until = ((int64_t{second} % 86400) * 1000 - nowMs) % kDay;
  if (until < 0) until += kDay;
  return until > kDay / 2 ? 0 : static_cast<int>(until);
}

// How long the input loop may sleep: until the next moment one of its rules acts on the clock
// (the status line's 30-second redraw, which also counts the time left, the inactivity limit,
// the field's time limit, the end of a cursor key's sequence), or a key comes.
int MillisecondsToNextRule(Session& session, int32_t start, int32_t timeout, int sequenceMs) {
  const auto& state = session.state;
  const int64_t nowMs = MillisecondsOfDay(session);
  const int32_t now = static_cast<int32_t>(nowMs / 1000);
  int sleep = MillisecondsUntil(nowMs, (now / 30 + 1) * 30);
  const int limit = state.keyboardTimeout < 60 ? 300 : state.keyboardTimeout;
  // CheckLimits ends the session once the idle seconds are above the limit.
  sleep = std::min(sleep, MillisecondsUntil(nowMs, state.lastActivity + limit + 1));
  if (timeout > 0) sleep = std::min(sleep, MillisecondsUntil(nowMs, start + timeout + 1));
  if (sequenceMs >= 0) sleep = std::min(sleep, sequenceMs);
  return sleep;
}

// ReadInput's sleep, when a pass found neither a byte of the caller's nor a local key: sends what
// the door has written, then sleeps until either may have come or `milliseconds` have passed.
void WaitForInput(Session& session, int milliseconds) {
  FlushToCaller(session);
  auto& console = session.console();
  // Keys kept while an ANSI screen went out are read before any sleep.
  if (!session.state.keysAhead.empty() || console.KeyWaiting()) return;
  console.Refresh();
  platform::CommPort& port = session.port();
  const bool usePort = !session.state.localMode;
  const int fds[2] = {usePort ? port.PollFd() : -1, console.PollFd()};
  session.clock().Wait(std::span<const int>(fds, 2), std::max(0, milliseconds));
}

// The caller's next byte: first the keys kept while an ANSI screen went out, then the line's.
std::optional<uint8_t> NextCallerByte(Session& session, platform::CommPort& port) {
  std::string& ahead = session.state.keysAhead;
  if (ahead.empty()) return port.ReadChar();
  const auto byte = static_cast<uint8_t>(ahead.front());
  ahead.erase(0, 1);
  return byte;
}

}  // namespace

CallerKeys::Key CallerKeys::Feed(uint8_t byte, int64_t nowMs) {
  if (pending_.empty()) {
    if (byte != 27) return Key{byte};
    pending_.assign(1, '\x1b');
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

CallerKeys::Key CallerKeys::Expire(int64_t nowMs) {
  if (pending_.empty() || RemainingMs(nowMs) > 0) return {};
  const std::string bytes = std::exchange(pending_, {});
  return bytes.size() == 2 ? Key{static_cast<uint8_t>(bytes[1])} : Key{};
}

int CallerKeys::RemainingMs(int64_t nowMs) const {
  if (pending_.empty()) return -1;
  int64_t elapsed = nowMs - startMs_;
  if (elapsed < 0) elapsed += 86400000;  // across midnight
  return static_cast<int>(std::max<int64_t>(0, kSequenceMilliseconds - elapsed));
}

Input InputStep::Next() {
  Session& session = session_;
  auto& state = session.state;
  auto& console = session.console();
  CheckLimits(session);
  // Told to end (SIGTERM, SIGINT): as on carrier loss, in a local session too.
  if (platform::SessionEndSignal() != 0) CarrierLost(session);
  const int32_t now = SecondsOfDay(session);
  // The redraw counts the time left; the limits look at it on the pass after, before any sleep.
  bool redrawn = false;
  if (now % 30 == 0 && state.lastStatusSecond != now) {
    state.lastStatusSecond = now;
    DrawStatusLine(session);
    redrawn = true;
  }

  CallerKeys::Key key;
  bool callerByte = false;  // a byte came from the caller this pass, key or part of one
  bool lineByte = false;    // a byte was read from the line, taken or not
  if (!state.localMode) {
    platform::CommPort& port = session.port();
    // With the carrier signal on, the read below finds a lost carrier itself (and costs the
    // line one read fewer each pass); without it the carrier is asked for first.
    if (!port.carrierSignalEnabled() && !port.CarrierPresent()) CarrierLost(session);
    if (!state.localMode && !(sysopsTurn_ && console.KeyWaiting())) {
      key = callerKeys_.Expire(MillisecondsOfDay(session));
      if (key.byte < 0) {
        const auto byte = NextCallerByte(session, port);
        if (port.CarrierLossSignalled() && !state.carrierLostFlag) {
          port.ClearCarrierSignal();
          CarrierLost(session);
        }
        lineByte = byte.has_value();
        if (byte && !(state.fossilMode && *byte == '*')) {
          callerByte = true;
          state.lastKeyCode = static_cast<int16_t>(*byte);
          if (!IsEnterAfterFullField(session, *byte))
            key = callerKeys_.Feed(*byte, MillisecondsOfDay(session));
        }
      } else {
        callerByte = true;
      }
      if (callerByte) state.lastActivity = SecondsOfDay(session);
    }
  }
  if (!state.started && state.carrierLostFlag) return {.kind = Input::Kind::kLineGone};

  std::optional<int> local;
  if (!callerByte) {
    const int pressed = console.ReadKey().value_or(-1);
    if (pressed >= 0 && !IsEnterAfterFullField(session, pressed)) local = pressed;
  }
  sysopsTurn_ = callerByte;

  if (key.word != nullptr) return {.kind = Input::Kind::kArrowWord, .word = key.word};
  if (key.byte >= 0) return {.kind = Input::Kind::kCallerByte, .key = key.byte};
  if (local) return {.kind = Input::Kind::kSysopKey, .key = *local};
  // Bytes read are followed by a look at the line before any sleep: more may be waiting.
  return {.kind =
              callerByte || lineByte || redrawn ? Input::Kind::kLookAgain : Input::Kind::kNothing};
}

void InputStep::Wait(int32_t start, int32_t timeout) {
  WaitForInput(session_,
               MillisecondsToNextRule(session_, start, timeout,
                                      callerKeys_.RemainingMs(MillisecondsOfDay(session_))));
}

}  // namespace portico
