// The line editor: typing, echo, the full field's bell, the word wrap and backspace.
#include "door/portico/lineeditor.h"

#include <algorithm>
#include <cstdint>

#include "door/portico/display.h"
#include "door/portico/graphics.h"
#include "door/portico/portico.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/localconsole.h"

namespace portico {

LineEditor::LineEditor(Session& session, const InputField& field)
    : session_(session), field_(field), typingCol_(session.state.cursorCol) {}

bool LineEditor::Key(int ch, bool fromCaller) {
  if (ch == 8 || ch == 127) {
    Backspace();
    return false;
  }
  if (ch == 13) return true;
  if ((ch >= 32 && ch < 127) || (ch >= 128 && fromCaller && CallerOnUtf8(session_))) {
    const bool full = Type(static_cast<char>(ch));
    // A text field that filled up ends without the Enter its caller types anyway; a field of one
    // key is a hot key, and an Enter after it is typed ahead for the next prompt.
    if (full && field_.maxLen > 1) session_.state.fullFieldEndedMs = MillisecondsOfDay(session_);
    return full;
  }
  return false;
}

void LineEditor::JoinWrappedLines() {
  if (wrapped_.empty()) return;
  std::string whole;
  for (const auto& line : wrapped_) whole += line;
  session_.state.lastInput = whole + session_.state.lastInput;
}

size_t LineEditor::Length() const {
  size_t length = session_.state.lastInput.size();
  for (const auto& line : wrapped_) length += line.size();
  return length;
}

void LineEditor::PlaceLocalCursor() {
  auto& state = session_.state;
  if (state.localDisplay) session_.console().MoveCursor(state.cursorRow, state.cursorCol);
}

void LineEditor::Backspace() {
  auto& state = session_.state;
  if (!state.lastInput.empty()) {
    state.lastInput.pop_back();
    if (state.cursorCol > 1) {
      --state.cursorCol;
    } else if (state.cursorRow > 1) {
      --state.cursorRow;
      state.cursorCol = 80;
    }
    if (state.localDisplay) {
      session_.console().MoveCursor(state.cursorRow, state.cursorCol);
      session_.console().Write(" ");
    }
    SendToCaller(session_, "\b \b");
    PlaceLocalCursor();
  }
  if (state.lastInput.empty() && !wrapped_.empty()) {
    state.lastInput = wrapped_.back();
    wrapped_.pop_back();
    if (state.cursorRow > 1) --state.cursorRow;
    const int length = static_cast<int>(state.lastInput.size());
    state.cursorCol =
        static_cast<int16_t>(std::min(80, wrapped_.empty() ? typingCol_ + length : length + 1));
    PlaceLocalCursor();
  }
}

bool LineEditor::Type(char ch) {
  auto& state = session_.state;
  const size_t maxLen = static_cast<size_t>(std::max(field_.maxLen, 0));
  state.lastActivity = SecondsOfDay(session_);
  if (maxLen > 0 && !field_.autoReturn && Length() >= maxLen) {
    PutText(session_, "", {.beep = true});  // refused: the bell only
    return false;
  }
  if (field_.echo) Echo(std::string(1, ch));
  state.lastInput.push_back(ch);
  const size_t blank = state.lastInput.rfind(' ');
  if (state.cursorCol > 79 && blank != std::string::npos) {
    const std::string moved = state.lastInput.substr(blank + 1);
    wrapped_.push_back(state.lastInput.substr(0, blank + 1));
    if (!moved.empty()) {
      const int from = std::max(1, state.cursorCol - static_cast<int>(moved.size()));
      PutText(session_, std::string(moved.size(), ' '),
              {.fg = field_.echoFg, .bg = field_.echoBg, .col = from});
    }
    NewLines(session_, 1);
    if (!moved.empty()) Echo(moved);
    state.lastInput = moved;
  }
  return maxLen > 0 && field_.autoReturn && Length() >= maxLen;
}

void LineEditor::Echo(const std::string& text) {
  auto& state = session_.state;
  const int row = state.cursorRow;
  const int col = state.cursorCol;
  const bool masked = field_.localEcho == LocalEcho::kMasked;
  PutText(
      session_, text,
      {.fg = field_.echoFg, .bg = field_.echoBg, .side = masked ? Side::kCallerOnly : Side::kBoth});
  if (masked && state.localDisplay) {
    auto& console = session_.console();
    console.MoveCursor(row, col);
    console.SetAttribute(platform::MakeAttr(field_.echoFg, field_.echoBg));
    console.Write(std::string(text.size(), '*'));
    console.SetAttribute(platform::MakeAttr(7, 0));
  }
}

}  // namespace portico
