#include "platform/ansiline.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

constexpr uint8_t kEsc = 27;
// A sequence longer than this is no sequence a terminal takes (the door's own interpreter gives
// up on it there too); it passes as it came.
constexpr size_t kLongestSequence = 32;

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The colours a reset gives on an ANSI-BBS terminal, as on the PC screen it stands for: light
// grey (37) on black (40).
constexpr int kResetFg = 7;
constexpr int kResetBg = 0;

// The screen the cursor is followed on: the door's 80 columns; a line feed from a row above the
// last two never scrolls a terminal of 24 rows or more.
constexpr int kColumns = 80;
constexpr int kRows = 24;
constexpr int kLastRowThatNeverScrolls = 22;

bool IsPosition(std::string_view params) {
  for (const char ch : params)
    if (!(ch == ';' || (ch >= '0' && ch <= '9'))) return false;
  return true;
}

// The first numbers of a sequence's parameters (digits and ";" only; a missing one is 0) and how
// many parameters it has.
struct Numbers {
  explicit Numbers(std::string_view params) {
    for (const char ch : params) {
      if (ch == ';') {
        ++count;
      } else if (count <= 2) {
        first[count - 1] = std::min(first[count - 1] * 10 + (ch - '0'), 9999);
      }
    }
  }
  int first[2] = {0, 0};
  int count = 1;
};

}  // namespace

bool AnsiLineEncoder::ApplyColourCode(std::string_view params, Attribute& attribute) {
  int values[32];
  int count = 0;
  int number = 0;
  int digits = 0;
  for (size_t at = 0;; ++at) {
    if (at == params.size() || params[at] == ';') {
      if (count == 32) return false;
      if (!(number == 0 || number == 1 || number == 5 || (number >= 30 && number <= 37) ||
            (number >= 40 && number <= 47)))
        return false;
      values[count++] = number;
      if (at == params.size()) break;
      number = 0;
      digits = 0;
      continue;
    }
    const char ch = params[at];
    if (ch < '0' || ch > '9' || ++digits > 3) return false;
    number = number * 10 + (ch - '0');
  }
  for (int i = 0; i < count; ++i) {
    const int value = values[i];
    if (value == 0) {
      attribute = Attribute{false, false, kResetFg, kResetBg, true};
    } else if (value == 1) {
      attribute.bright = true;
    } else if (value == 5) {
      attribute.blink = true;
    } else if (value < 40) {
      attribute.fg = value - 30;
    } else {
      attribute.bg = value - 40;
    }
  }
  return true;
}

void AnsiLineEncoder::SetAttribute(std::string& out) {
  if (terminal_ == wanted_) return;
  const Attribute& want = wanted_;
  const Attribute& have = terminal_;
  // Only a reset turns intensity or blinking off.
  const bool reset = (want.bright == false && have.bright != false) ||
                     (want.blink == false && have.blink != false) ||
                     (want.othersKnown && !have.othersKnown);
  std::string step;
  auto add = [&](std::string& text, std::string_view part) {
    if (!text.empty()) text.push_back(';');
    text.append(part);
  };
  if (!reset) {
    if (want.bright == true && have.bright != true) add(step, "1");
    if (want.blink == true && have.blink != true) add(step, "5");
    if (want.fg && have.fg != want.fg)
      add(step, std::string("3") + static_cast<char>('0' + *want.fg));
    if (want.bg && have.bg != want.bg)
      add(step, std::string("4") + static_cast<char>('0' + *want.bg));
  }
  // From a reset: possible only when everything wanted is known (a reset wanted makes it so).
  const bool known = want.bright && want.blink && want.fg && want.bg && want.othersKnown;
  if (known) {
    std::string fromReset = "0";
    if (*want.bright) fromReset += ";1";
    if (*want.blink) fromReset += ";5";
    if (*want.fg != kResetFg) fromReset += std::string(";3") + static_cast<char>('0' + *want.fg);
    if (*want.bg != kResetBg) fromReset += std::string(";4") + static_cast<char>('0' + *want.bg);
    if (reset || fromReset.size() < step.size()) step = fromReset;
  }
  if (!step.empty()) {
    out.append("\x1b[");
    out.append(step);
    out.push_back('m');
  }
  terminal_ = wanted_;
}

namespace {

std::string Count(int n) { return n == 1 ? std::string() : std::to_string(n); }

// A move of the cursor from (fromRow, fromCol) to (row, col), all known, within the screen.
std::string Move(int fromRow, int fromCol, int row, int col) {
  std::string move;
  if (row < fromRow) move = "\x1b[" + Count(fromRow - row) + "A";
  if (row > fromRow) move = "\x1b[" + Count(row - fromRow) + "B";
  if (col == fromCol) return move;
  std::string across =
      col > fromCol ? "\x1b[" + Count(col - fromCol) + "C" : "\x1b[" + Count(fromCol - col) + "D";
  const std::string fromLeft = col == 1 ? "\r" : "\r\x1b[" + Count(col - 1) + "C";
  return move + (fromLeft.size() < across.size() ? fromLeft : across);
}

}  // namespace

void AnsiLineEncoder::PlaceCursor(std::string& out) {
  if (cursor_.empty()) return;
  std::string best = std::move(cursor_);
  cursor_.clear();
  if (row_ != 0 && col_ != 0) {
    if (row_ == fromRow_ && col_ == fromCol_) return;  // back where the cursor stands
    std::string shortAbsolute = "\x1b[";
    if (row_ != 1 || col_ != 1) shortAbsolute += std::to_string(row_);
    if (col_ != 1) shortAbsolute += ";" + std::to_string(col_);
    shortAbsolute += "H";
    if (shortAbsolute.size() < best.size()) best = std::move(shortAbsolute);
    if (fromRow_ != 0 && fromCol_ != 0) {
      std::string move = Move(fromRow_, fromCol_, row_, col_);
      if (move.size() < best.size()) best = std::move(move);
    }
  }
  out.append(best);
}

void AnsiLineEncoder::ForgetAttribute() {
  terminal_ = Attribute{};
  wanted_ = Attribute{};
}

void AnsiLineEncoder::Forget() {
  ForgetAttribute();
  LoseCursor();
}

void AnsiLineEncoder::Advance(size_t count, bool unknownWidth) {
  // The last column leaves a terminal about to wrap, or wrapped: the cursor is not followed.
  if (unknownWidth || col_ == 0 || row_ == 0 || col_ + count > static_cast<size_t>(kColumns)) {
    LoseCursor();
  } else {
    col_ += static_cast<int>(count);
  }
}

void AnsiLineEncoder::Position(std::string_view sequence, int row, int col) {
  const bool onScreen = followCursor_ && row >= 1 && row <= kRows && col >= 1 && col <= kColumns;
  // Where the cursor stands already, with nothing held back: nothing to send.
  if (onScreen && cursor_.empty() && row == row_ && col == col_) return;
  if (cursor_.empty()) {
    fromRow_ = row_;
    fromCol_ = col_;
  }
  cursor_.assign(sequence);  // a later position replaces it unless something is shown first
  row_ = onScreen ? row : 0;
  col_ = onScreen ? col : 0;
}

void AnsiLineEncoder::Settle(std::string& out) { Realise(out); }

void AnsiLineEncoder::Finish(std::string& out) {
  Realise(out);
  out.append(partial_);
  partial_.clear();
  Forget();
}

// A control sequence. One the encoder cannot read passes as it came; the attribute and the cursor
// are then not known.
void AnsiLineEncoder::Sequence(std::string_view sequence, std::string& out) {
  const char final = sequence.back();
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  const bool privateMode = !params.empty() && (params[0] == '?' || params[0] == '<' ||
                                               params[0] == '=' || params[0] == '>');
  if (final == 'm' && ApplyColourCode(params, wanted_)) return;
  const bool numbers = IsPosition(params);
  if ((final == 'H' || final == 'f') && numbers) {
    const Numbers at(params);
    if (at.count > 2) {
      Position(sequence, 0, 0);
    } else {
      Position(sequence, std::max(at.first[0], 1), std::max(at.first[1], 1));
    }
    return;
  }
  if (privateMode) {
    // Terminal modes: no cell and no attribute. Showing the cursor and wrapping at the edge
    // change nothing the encoder follows; any other mode (origin mode) may.
    if (params != "?25" && params != "?7") followCursor_ = false;
    out.append(sequence);
    return;
  }
  if (numbers && (final == 'A' || final == 'B' || final == 'C' || final == 'D')) {
    PlaceCursor(out);
    out.append(sequence);
    const int count = std::max(Numbers(params).first[0], 1);
    if (row_ == 0 || col_ == 0) return;
    if (final == 'A') row_ = std::max(1, row_ - count);
    if (final == 'B') row_ = row_ + count <= kLastRowThatNeverScrolls ? row_ + count : 0;
    if (final == 'C') col_ = col_ + count <= kColumns ? col_ + count : 0;
    if (final == 'D') col_ = std::max(1, col_ - count);
    if (row_ == 0 || col_ == 0) LoseCursor();
    return;
  }
  if (final == 'n') {
    PlaceCursor(out);  // the report gives the cursor's place
    out.append(sequence);
    return;
  }
  Realise(out);
  out.append(sequence);
  if (final == 'm' || final == 'u') {
    // Colour codes with parts the encoder does not keep (or too long for a terminal to take);
    // a cursor restored, and with it, on some terminals, the attribute.
    Forget();
  } else if (final == 'r') {
    followCursor_ = false;  // a scroll region
    LoseCursor();
  } else if (final != 'K' && final != 's') {
    LoseCursor();  // an erase of the screen homes the cursor on some terminals; the rest move it
  }
}

void AnsiLineEncoder::Byte(uint8_t byte, std::string& out) {
  if (!partial_.empty()) {
    // ESC [ parameters and a final byte: a control sequence. After ESC anything else (save or
    // restore the cursor, character sets, a reset) passes as it comes, byte by byte, and nothing
    // is assumed of the terminal afterwards.
    const bool csi = partial_.size() >= 2;
    if (!csi && byte == '[') {
      partial_.push_back('[');
      return;
    }
    if (csi && (IsParameterByte(byte) || IsFinalByte(byte))) {
      partial_.push_back(static_cast<char>(byte));
      if (IsFinalByte(byte)) {
        Sequence(partial_, out);
        partial_.clear();
      } else if (partial_.size() > kLongestSequence) {
        Realise(out);
        out.append(partial_);
        partial_.clear();
        Forget();
      }
      return;
    }
    // A control or other byte inside a sequence: what came so far passes unread.
    Realise(out);
    out.append(partial_);
    partial_.clear();
    Forget();
  }
  switch (byte) {
    case kEsc:
      partial_.push_back(static_cast<char>(kEsc));
      return;
    case 0:  // padding
    case 7:  // bell
      out.push_back(static_cast<char>(byte));
      return;
    case 8:  // backspace
      PlaceCursor(out);
      out.push_back(static_cast<char>(byte));
      if (col_ > 1) --col_;
      return;
    case 13:  // carriage return
      PlaceCursor(out);
      out.push_back(static_cast<char>(byte));
      if (row_ != 0) col_ = 1;
      return;
    case 10:
      // A line that scrolls in takes the background; one that cannot scroll needs no colour.
      if (followCursor_ && row_ != 0 && row_ <= kLastRowThatNeverScrolls) {
        PlaceCursor(out);
        ++row_;
      } else {
        Realise(out);
        LoseCursor();
      }
      out.push_back(static_cast<char>(byte));
      return;
    default:
      Realise(out);
      out.push_back(static_cast<char>(byte));
      if (byte < 0x20) {
        LoseCursor();  // a tab, a form feed and the other controls
      } else {
        Advance(1, byte == 0x7F || (utf8_ && byte >= 0x80));
      }
  }
}

void AnsiLineEncoder::Encode(std::string_view bytes, std::string& out) {
  size_t at = 0;
  while (at < bytes.size()) {
    // Plain characters in a row go out in one piece once the attribute is set; a whole control
    // sequence is read where it stands.
    if (partial_.empty() && bytes[at] == kEsc && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      size_t end = at + 2;
      while (end < bytes.size() && end - at <= kLongestSequence &&
             IsParameterByte(static_cast<uint8_t>(bytes[end])))
        ++end;
      if (end < bytes.size() && end - at <= kLongestSequence &&
          IsFinalByte(static_cast<uint8_t>(bytes[end]))) {
        Sequence(bytes.substr(at, end - at + 1), out);
        at = end + 1;
        continue;
      }
    }
    if (partial_.empty()) {
      size_t end = at;
      bool unknownWidth = false;
      for (; end < bytes.size(); ++end) {
        const auto byte = static_cast<uint8_t>(bytes[end]);
        if (byte < 0x20) break;
        unknownWidth = unknownWidth || byte == 0x7F || (utf8_ && byte >= 0x80);
      }
      if (end > at) {
        Realise(out);
        const std::string_view run = bytes.substr(at, end - at);
        out.append(run);
        Advance(run.size(), unknownWidth);
        at = end;
        continue;
      }
    }
    Byte(static_cast<uint8_t>(bytes[at]), out);
    ++at;
  }
}

}  // namespace platform
