#include "platform/textscreen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

TextScreen::TextScreen(Clock& clock, int rows, int cols) : clock_(clock), cells_(rows, cols) {
  cells_.Clear();
}

void TextScreen::WriteText(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    cells_.Set(row, col + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), attr});
  }
  cells_.Touch();
}

SavedRect TextScreen::SaveRect(int top, int left, int bottom, int right) const {
  SavedRect saved{top, left, bottom, right, {}};
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) saved.cells.push_back(cells_.At(r, c));
  return saved;
}

void TextScreen::RestoreRect(const SavedRect& saved) {
  size_t i = 0;
  for (int r = saved.top; r <= saved.bottom; ++r)
    for (int c = saved.left; c <= saved.right && i < saved.cells.size(); ++c)
      cells_.Set(r, c, saved.cells[i++]);
  cells_.Touch();
}

void TextScreen::ScrollRect(int top, int left, int bottom, int right, int lines, bool up,
                            uint8_t attr) {
  const int height = bottom - top + 1;
  if (height < 1 || right < left) return;
  const Cell blank{' ', attr};
  if (lines <= 0 || lines >= height) {
    cells_.Fill(top, left, bottom, right, blank);
    cells_.Touch();
    return;
  }
  if (up) {
    for (int r = top; r <= bottom - lines; ++r)
      for (int c = left; c <= right; ++c) cells_.Set(r, c, cells_.At(r + lines, c));
    cells_.Fill(bottom - lines + 1, left, bottom, right, blank);
  } else {
    for (int r = bottom; r >= top + lines; --r)
      for (int c = left; c <= right; ++c) cells_.Set(r, c, cells_.At(r - lines, c));
    cells_.Fill(top, left, top + lines - 1, right, blank);
  }
  cells_.Touch();
}

void TextScreen::SetColor(int fg, int bg) {
  const bool blink = fg >= 16;
  attr_ = MakeAttr(fg & 15, bg, blink);
}

void TextScreen::Locate(int row, int col) {
  cursorRow_ = std::clamp(row, 1, rows());
  cursorCol_ = std::clamp(col, 1, cols());
}

void TextScreen::LineEnd() {
  const int printBottom = std::min(24, rows());
  cursorCol_ = 1;
  if (cursorRow_ >= printBottom) {
    ScrollRect(1, 1, printBottom, cols(), 1, true, attr_);
    cursorRow_ = printBottom;
  } else {
    ++cursorRow_;
  }
}

void TextScreen::Print(std::string_view text, bool lineEnd) {
  for (char ch : text) {
    if (cursorCol_ > cols()) LineEnd();
    cells_.Set(cursorRow_, cursorCol_, Cell{static_cast<uint8_t>(ch), attr_});
    ++cursorCol_;
  }
  if (lineEnd) LineEnd();
  cells_.Touch();
}

void TextScreen::ClearScreen() {
  cells_.Clear(attr_);
  cells_.Touch();
  cursorRow_ = 1;
  cursorCol_ = 1;
}

bool TextScreen::MouseReset() {
  presses_[0] = presses_[1] = 0;
  pointerShown_ = false;
  return mousePresent_;
}

void TextScreen::MouseMove(int row, int col) {
  if (!mousePresent_) return;
  pointer_ = MousePoint{std::clamp(row, 1, rows()), std::clamp(col, 1, cols())};
}

int TextScreen::MousePresses(MouseButton button) {
  if (!mousePresent_) return 0;
  int& count = presses_[button == MouseButton::kLeft ? 0 : 1];
  const int presses = count;
  count = 0;
  return presses;
}

double TextScreen::TimeOfDay() {
  const DateTime now = clock_.Now();
  return SecondsOfDay(now) + now.hundredths / 100.0;
}

TestTextScreen::TestTextScreen(Clock& clock, bool withMouse) : TextScreen(clock) {
  SetMousePresent(withMouse);
}

void TestTextScreen::PushKey(std::string key) {
  script_.push_back(Event{Event::kKey, std::move(key)});
}

void TestTextScreen::PushKeys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) PushKey(key);
}

void TestTextScreen::PushText(std::string_view characters) {
  for (char ch : characters) PushKey(std::string(1, ch));
}

void TestTextScreen::PushMouseMove(int row, int col) {
  script_.push_back(Event{Event::kMove, "", row, col});
}

void TestTextScreen::PushMousePress(int row, int col, MouseButton button) {
  script_.push_back(Event{Event::kPress, "", row, col, button});
}

void TestTextScreen::PushSnapshot() { script_.push_back(Event{Event::kSnapshot, ""}); }

void TestTextScreen::PushPause(int milliseconds) {
  Event pause{Event::kPause, ""};
  pause.row = milliseconds;
  script_.push_back(pause);
}

std::string TestTextScreen::InKey() {
  if (!script_.empty() && script_.front().kind == Event::kPause) {
    if (pauseEnd_ < 0) pauseEnd_ = waitedMs_ + script_.front().row;
    if (waitedMs_ >= pauseEnd_) {
      script_.pop_front();
      pauseEnd_ = -1;
    }
  }
  if (script_.empty() || script_.front().kind == Event::kPause) {
    if (++emptyPolls_ > spinLimit) {
      throw std::logic_error("TestTextScreen: the widget polls again and again without waiting");
    }
    return "";
  }
  idleWaits_ = 0;
  emptyPolls_ = 0;
  Event event = std::move(script_.front());
  script_.pop_front();
  if (event.kind == Event::kKey) return event.key;
  if (event.kind == Event::kSnapshot) {
    snapshots_.push_back(cells());
    return "";
  }
  if (mousePresent()) {
    PointerMovedTo(event.row, event.col);
    if (event.kind == Event::kPress) ButtonPressed(event.button);
  }
  return "";
}

void TestTextScreen::WaitForInput(int milliseconds) {
  if (TakeMouseEvent()) return;
  if (script_.empty() && ++idleWaits_ > idleLimit) {
    throw std::logic_error("TestTextScreen: the widget is still waiting but the script is over");
  }
  emptyPolls_ = 0;
  ++waitCount_;
  if (milliseconds < 0) {
    const bool pausing = !script_.empty() && script_.front().kind == Event::kPause;
    if (pausing && pauseEnd_ < 0) pauseEnd_ = waitedMs_ + script_.front().row;
    milliseconds = pausing ? static_cast<int>(std::max<int64_t>(1, pauseEnd_ - waitedMs_)) : 1;
  } else {
    longestWait_ = std::max(longestWait_, milliseconds);
  }
  waitedMs_ += std::max(1, milliseconds);
  clock().Wait({}, milliseconds);
}

void TestTextScreen::Tone(int hertz, int ticks) {
  tones_.push_back(ToneCall{hertz, ticks});
  clock().Wait({}, ticks * 55);
}

void TestTextScreen::WriteText(int row, int col, std::string_view text, uint8_t attr) {
  if (recording_) writes_.push_back(Write{row, col, std::string(text), attr});
  TextScreen::WriteText(row, col, text, attr);
}

int TestTextScreen::errorTones() const {
  int count = 0;
  for (size_t i = 0; i + 2 < tones_.size(); ++i) {
    if (tones_[i] == ToneCall{1000, 1} && tones_[i + 1] == ToneCall{1500, 2} &&
        tones_[i + 2] == ToneCall{500, 1}) {
      ++count;
      i += 2;
    }
  }
  return count;
}

}  // namespace platform
