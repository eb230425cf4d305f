#include "offline/toolkit/answers.h"

#include <algorithm>
#include <cstdint>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/query.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace toolkit {

namespace keys = platform::keys;

namespace {

// One line being typed: the text, the cursor within it and the part of it the row shows.
class LineEditor {
 public:
  // `escapeLeaves`: Escape asks whether to leave the dialogue instead of emptying the line.
  LineEditor(platform::TextScreen& screen, std::string_view initial, bool escapeLeaves)
      : screen_(screen),
        row_(screen.cursorRow()),
        col_(screen.cursorCol()),
        width_(std::max(1, screen.cols() - screen.cursorCol() + 1)),
        attr_(screen.currentAttr()),
        escapeLeaves_(escapeLeaves),
        text_(initial.substr(0, kAnswerLength)),
        pos_(text_.size()),
        fresh_(!text_.empty()) {}

  // The line, or nothing when the owner left the dialogue.
  std::optional<std::string> Run() {
    const bool cursorWas = screen_.cursorVisible();
    screen_.ShowCursor(true);
    Draw();
    for (;;) {
      const std::string key = screen_.InKey();
      if (key.empty()) {
        screen_.WaitForInput(platform::kUntilInput);
        continue;
      }
      if (key == keys::kEnter) break;
      if (key == keys::kEscape && escapeLeaves_) {
        if (ConfirmLeaving(screen_)) {
          screen_.ShowCursor(cursorWas);
          return std::nullopt;
        }
        screen_.ShowCursor(true);
        Draw();
        continue;
      }
      Edit(key);
      Draw();
    }
    // The cursor leaves from the end of the answer for the start of the next line.
    screen_.Locate(row_, col_ + static_cast<int>(std::min(text_.size() - offset_, width_ - 1)));
    screen_.Print("", true);
    screen_.ShowCursor(cursorWas);
    return text_;
  }

 private:
  void Edit(const std::string& key) {
    if (key.size() != 1 || static_cast<uint8_t>(key[0]) < 32) fresh_ = false;
    if (key == keys::kBackspace || key == "\x7f") {
      if (pos_ > 0) text_.erase(--pos_, 1);
    } else if (key == keys::kDelete) {
      if (pos_ < text_.size()) text_.erase(pos_, 1);
    } else if (key == keys::kLeft) {
      if (pos_ > 0) --pos_;
    } else if (key == keys::kRight) {
      if (pos_ < text_.size()) ++pos_;
    } else if (key == keys::kHome) {
      pos_ = 0;
    } else if (key == keys::kEnd) {
      pos_ = text_.size();
    } else if (key == keys::kInsert) {
      overwrite_ = !overwrite_;
    } else if (key == keys::kEscape) {
      text_.clear();
      pos_ = 0;
    } else if (key.size() == 1 && static_cast<uint8_t>(key[0]) >= 32) {
      Type(key[0]);
    }
    // Other control characters and extended keys are not part of an answer.
  }

  void Type(char ch) {
    // A current value shown untouched is replaced by what is typed; an editing key keeps it.
    if (fresh_) {
      text_.clear();
      pos_ = 0;
      fresh_ = false;
    }
    if (overwrite_ && pos_ < text_.size()) {
      text_[pos_++] = ch;
    } else if (text_.size() < kAnswerLength) {
      text_.insert(pos_++, 1, ch);
    } else {
      ErrorTone(screen_);
    }
  }

  // Writes the visible part of the line and puts the cursor on it. Cells the answer once covered
  // are blanked when it shrinks; cells it never reached keep what the screen had there.
  void Draw() {
    if (pos_ < offset_) offset_ = pos_;
    if (pos_ >= offset_ + width_) offset_ = pos_ - width_ + 1;
    std::string shown = text_.substr(offset_, width_);
    drawn_ = std::max(drawn_, shown.size());
    shown.resize(drawn_, ' ');
    screen_.WriteText(row_, col_, shown, attr_);
    screen_.Locate(row_, col_ + static_cast<int>(pos_ - offset_));
  }

  platform::TextScreen& screen_;
  const int row_;
  const int col_;
  const size_t width_;
  const uint8_t attr_;
  const bool escapeLeaves_;
  std::string text_;
  size_t pos_ = 0;
  size_t offset_ = 0;
  size_t drawn_ = 0;
  bool overwrite_ = false;
  bool fresh_ = false;  // the current value, shown and not yet edited
};

template <typename Read>
auto AskAgainUntilRead(platform::TextScreen& screen, Read read) {
  for (;;) {
    screen.Print("? ", false);
    if (auto value = read(LineAnswer(screen))) return *value;
    screen.Print("Redo from start");
  }
}

}  // namespace

std::string LineAnswer(platform::TextScreen& screen) {
  return *LineEditor(screen, "", false).Run();
}

std::optional<std::string> DialogueLine(platform::TextScreen& screen,
                                        const DialogueLineOptions& options) {
  return LineEditor(screen, options.initial, true).Run();
}

bool ConfirmLeaving(platform::TextScreen& screen) {
  const platform::SavedRect beneath = screen.SaveRect(1, 1, screen.rows(), screen.cols());
  const int row = screen.cursorRow();
  const int col = screen.cursorCol();
  const uint8_t attr = screen.currentAttr();
  const bool cursor = screen.cursorVisible();
  screen.ShowCursor(false);
  int answer = 0;
  QUERY(screen, 2, {"Leave this dialogue without saving?", "What you typed in it is not kept."},
        "0", "LEAVE?", "Stay", "Ss", "Leave", "Ll", 0, answer);
  screen.RestoreRect(beneath);
  screen.Locate(row, col);
  screen.SetColor((attr & 0x0F) + ((attr & 0x80) != 0 ? 16 : 0), (attr >> 4) & 0x07);
  screen.ShowCursor(cursor);
  return answer == 1;
}

double NumberAnswer(platform::TextScreen& screen) {
  return AskAgainUntilRead(screen, ReadNumberAnswer);
}

std::string DepartmentAnswer(platform::TextScreen& screen) {
  return AskAgainUntilRead(screen, ReadItemAnswer);
}

std::optional<double> ReadNumberAnswer(std::string_view answer) {
  return platform::ReadTypedNumber(answer);
}

std::optional<std::string> ReadItemAnswer(std::string_view answer) {
  const std::string text = platform::Trim(answer);
  if (!text.empty() && text[0] == '"') {
    const size_t close = text.find('"', 1);
    if (close == std::string::npos) return text.substr(1);  // an open quote runs to the line's end
    if (!platform::Trim(std::string_view(text).substr(close + 1)).empty()) return std::nullopt;
    return text.substr(1, close - 1);
  }
  if (text.find(',') != std::string::npos) return std::nullopt;
  return text;
}

}  // namespace toolkit
