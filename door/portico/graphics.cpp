// What the caller's terminal can do, found out at the start of the session: whether it answers
// an ANSI cursor-position query, and whether it speaks UTF-8 or code page 437.
#include "door/portico/graphics.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/commport.h"
#include "platform/settings.h"

namespace portico {
namespace {

// The two seconds of Delay(2), the time a terminal has to answer a query.
constexpr int kAnswerMilliseconds = 2 * 18 * 10000 / 182;

// Hands the caller's bytes to `take` as they come, for up to `waitMs`, until it returns true
// (then true). Sleeps on the port between bytes. False when the time is up or the line is gone.
bool ReadAnswer(Session& session, int waitMs, const std::function<bool(uint8_t)>& take) {
  auto& state = session.state;
  const int64_t started = MillisecondsOfDay(session);
  for (;;) {
    if (state.localMode) return false;
    platform::CommPort& port = session.port();
    while (port.DataWaiting()) {
      const auto ch = port.ReadChar();
      if (ch && take(*ch)) return true;
    }
    const int elapsed = static_cast<int>(MillisecondsSince(session, started));
    if (elapsed >= waitMs) return false;
    if (!port.CarrierPresent()) {
      CarrierLost(session);
      if (state.localMode) return false;
    }
    // A port without a descriptor is looked at again on the clock tick.
    const int rest = waitMs - elapsed;
    WaitOnLine(session, port.PollFd() >= 0 ? rest : std::min(rest, 55));
  }
}

// A terminal's cursor-position report, ESC [ row ; column R, picked out of whatever else comes.
class CursorReport {
 public:
  // True once a whole report has been fed.
  bool Feed(uint8_t byte) {
    if (byte == 27) {
      state_ = State::kEscape;
    } else if (state_ == State::kEscape) {
      state_ = byte == '[' ? State::kRow : State::kNone;
      row_ = column_ = 0;
    } else if (state_ == State::kRow && std::isdigit(byte)) {
      row_ = std::min(row_ * 10 + (byte - '0'), 9999);
    } else if (state_ == State::kRow && byte == ';') {
      state_ = State::kColumn;
    } else if (state_ == State::kColumn && std::isdigit(byte)) {
      column_ = std::min(column_ * 10 + (byte - '0'), 9999);
    } else {
      const bool complete = state_ == State::kColumn && byte == 'R';
      state_ = State::kNone;
      return complete;
    }
    return false;
  }
  int column() const { return column_; }

 private:
  enum class State { kNone, kEscape, kRow, kColumn };
  State state_ = State::kNone;
  int row_ = 0;
  int column_ = 0;
};

// The character-set probe: the cursor one column on after the character is a UTF-8 terminal.
void ProbeCharset(Session& session) {
  SendToCaller(session, kCharsetProbe);
  CursorReport report;
  const bool answered =
      ReadAnswer(session, kAnswerMilliseconds, [&](uint8_t byte) { return report.Feed(byte); });
  if (session.state.localMode) return;
  SendToCaller(session, kCharsetProbeErase);
  session.port().ClearReceiveBuffer();
  const bool utf8 = answered && report.column() == 2;
  SetCallerCharset(session,
                   utf8 ? platform::CallerCharset::kUtf8 : platform::CallerCharset::kCp437);
}

}  // namespace

void SetCallerCharset(Session& session, platform::CallerCharset charset) {
  platform::CommPort& port = session.port();
  if (session.charsetPort == nullptr || &port != session.charsetPort.get()) {
    const bool signalled = port.carrierSignalEnabled();
    session.charsetPort = std::make_unique<platform::CallerCharsetPort>(port);
    session.charsetPort->EnableCarrierSignal(signalled);
    session.UsePort(*session.charsetPort);
  }
  session.charsetPort->SetCharset(charset);
}

bool CallerOnUtf8(const Session& session) {
  return session.charsetPort != nullptr && &session.port() == session.charsetPort.get() &&
         session.charsetPort->charset() == platform::CallerCharset::kUtf8;
}

std::optional<CharsetSetting> CharsetSettingOf(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower.empty() || lower == "auto") return CharsetSetting::kAuto;
  if (lower == "cp437") return CharsetSetting::kCp437;
  if (lower == "utf8" || lower == "utf-8") return CharsetSetting::kUtf8;
  return std::nullopt;
}

CharsetSetting CallersCharsetSetting(const Session& session) {
  return CharsetSettingOf(session.machine.settings.callerCharset).value_or(CharsetSetting::kAuto);
}

void DetectGraphics(Session& session) {
  auto& state = session.state;
  if (state.localMode) {
    state.ansiOn = true;
    return;
  }
  const CharsetSetting setting = CallersCharsetSetting(session);
  if (setting != CharsetSetting::kAuto) {
    SetCallerCharset(session, setting == CharsetSetting::kUtf8 ? platform::CallerCharset::kUtf8
                                                               : platform::CallerCharset::kCp437);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    session.port().ClearReceiveBuffer();
    SendToCaller(session, "\x1b[6n");
    // The answer's "[" ends the wait at once.
    if (ReadAnswer(session, kAnswerMilliseconds, [](uint8_t byte) { return byte == '['; })) {
      state.ansiOn = true;
      session.port().ClearReceiveBuffer();
      if (setting == CharsetSetting::kAuto) ProbeCharset(session);
      return;
    }
    if (state.localMode) return;
  }
}

}  // namespace portico
