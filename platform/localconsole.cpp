#include "platform/localconsole.h"
#include "platform/pccolours.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr char kEsc = 27;
constexpr int kCols = 80;
// Longest escape sequence kept; anything longer is not one the console knows and is dropped.
constexpr size_t kMaxSequence = 32;
// A cursor move never goes further than the screen is wide, so a huge count (from text the door
// shows, a store description from another BBS among it) cannot overflow the arithmetic.
constexpr int kMaxMoveCount = 255;

// The numeric parameters of a CSI sequence; an empty parameter is -1 (its default). A sequence
// is at most kMaxSequence bytes, so it has at most half as many parameters.
struct Params {
  std::array<int, kMaxSequence / 2 + 1> values{};
  size_t count = 0;
  const int* begin() const { return values.data(); }
  const int* end() const { return values.data() + count; }
};

// One parameter: its number, or -1 for an empty field or one that is no number (or too large).
int ParamValue(std::string_view field) {
  if (field.empty()) return -1;
  if (field.size() <= 9) {
    int number = 0;
    bool digits = true;
    for (const char ch : field) {
      if (ch < '0' || ch > '9') {
        digits = false;
        break;
      }
      number = number * 10 + (ch - '0');
    }
    if (digits) return number;
  }
  int number = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), number);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() ? number : -1;
}

Params ParseParams(std::string_view params) {
  Params parsed;
  size_t start = 0;
  while (parsed.count < parsed.values.size()) {
    size_t end = start;
    while (end < params.size() && params[end] != ';') ++end;
    parsed.values[parsed.count++] = ParamValue(params.substr(start, end - start));
    if (end >= params.size()) break;
    start = end + 1;
  }
  return parsed;
}

bool IsParameterByte(unsigned char ch) { return ch >= 0x20 && ch <= 0x3F; }
bool IsFinalByte(unsigned char ch) { return ch >= 0x40 && ch <= 0x7E; }

int ParamOr(const Params& values, size_t index, int fallback) {
  return index < values.count && values.values[index] >= 0 ? values.values[index] : fallback;
}

}  // namespace

LocalConsole::LocalConsole(std::unique_ptr<TerminalMirror> mirror) : mirror_(std::move(mirror)) {
  cells_.Clear(attr_);
}

LocalConsole::~LocalConsole() = default;

void LocalConsole::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Escape sequences that stand whole in `bytes` run where they stand; one cut short, too long or
  // broken goes byte by byte through `pending_`.
  constexpr size_t kMaxParams = kMaxSequence - 2;
  size_t at = 0;
  while (at < bytes.size()) {
    const auto ch = static_cast<unsigned char>(bytes[at]);
    if (!pending_.empty()) {
      FeedEscape(ch);
    } else if (ch >= 0x20) {
      size_t end = at + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
      PutCharacters(bytes.substr(at, end - at));
      at = end;
      continue;
    } else if (ch != kEsc) {
      PutChar(ch);
    } else {
      if (at + 1 < bytes.size() && bytes[at + 1] == '[') {
        const size_t first = at + 2;
        size_t end = first;
        while (end < bytes.size() && end - first < kMaxParams &&
               IsParameterByte(static_cast<unsigned char>(bytes[end])))
          ++end;
        if (end < bytes.size() && IsFinalByte(static_cast<unsigned char>(bytes[end]))) {
          RunCsi(bytes[end], bytes.substr(first, end - first));
          at = end + 1;
          continue;
        }
      }
      pending_.push_back(kEsc);
    }
    ++at;
  }
  cells_.Touch();
}

// One byte of an escape sequence in progress. ESC [ params final runs the sequence; a byte that
// cannot belong to one ends it and is then handled as ordinary output.
void LocalConsole::FeedEscape(unsigned char ch) {
  if (pending_.size() == 1) {
    if (ch == '[') {
      pending_.push_back('[');
      return;
    }
    AbandonEscape(ch);
    return;
  }
  if (IsFinalByte(ch)) {
    RunCsi(static_cast<char>(ch), std::string_view(pending_).substr(2));
    pending_.clear();
    return;
  }
  if (IsParameterByte(ch) && pending_.size() < kMaxSequence) {
    pending_.push_back(static_cast<char>(ch));
    return;
  }
  AbandonEscape(ch);
}

// Drops the sequence in progress; `ch` starts a new one or is shown.
void LocalConsole::AbandonEscape(unsigned char ch) {
  pending_.clear();
  if (ch == kEsc) {
    pending_.push_back(kEsc);
  } else {
    PutChar(ch);
  }
}

void LocalConsole::PutChar(unsigned char ch) {
  switch (ch) {
    case 0:  // padding
    case 7:  // the bell sounds on the caller's side; the local screen shows nothing
      return;
    case 8:
      wrapPending_ = false;
      if (col_ > 1) --col_;
      return;
    case 9:
      wrapPending_ = false;
      col_ = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1);
      return;
    case 10:
      wrapPending_ = false;
      LineFeed();
      return;
    case 13:
      wrapPending_ = false;
      col_ = 1;
      return;
    default:
      break;
  }
  PutCharacters(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

void LocalConsole::PutCharacters(std::string_view characters) {
  while (!characters.empty()) {
    if (wrapPending_) {
      wrapPending_ = false;
      col_ = 1;
      LineFeed();
    }
    // As many as the row takes; the last in column 80 leaves the cursor there.
    const size_t fit = std::min(characters.size(), static_cast<size_t>(kCols - col_ + 1));
    cells_.SetRun(row_, col_, characters.substr(0, fit), attr_);
    col_ += static_cast<int>(fit);
    if (col_ > kCols) {
      col_ = kCols;
      wrapPending_ = true;
    }
    characters.remove_prefix(fit);
  }
}

// The column is kept: LF alone moves straight down, and a return to column 1 needs a CR as well.
void LocalConsole::LineFeed() {
  const int bottom = WindowBottom();
  if (row_ < bottom) {
    ++row_;
  } else if (row_ == bottom) {
    ScrollWindowUp();
  }
}

void LocalConsole::ScrollWindowUp() {
  const int bottom = WindowBottom();
  // Runs from the top down so that row r + 1 is read before it is overwritten. With the caller's
  // window, bottom is 23 and rows 24 and 25 are not touched.
  for (int r = 1; r < bottom; ++r)
    for (int c = 1; c <= kCols; ++c) cells_.Set(r, c, cells_.At(r + 1, c));
  cells_.Fill(bottom, 1, bottom, kCols, Cell{' ', attr_});
}

void LocalConsole::RunCsi(char final, std::string_view params) {
  if (!params.empty() && params.front() == '?') {
    // ESC[?25h / ESC[?25l show and hide the cursor; other private modes mean nothing here.
    if (params.substr(1) == "25" && (final == 'h' || final == 'l')) cursorVisible_ = (final == 'h');
    return;
  }
  if (!params.empty() && (params.front() == '=' || params.front() == '>')) return;
  const Params values = ParseParams(params);
  const int bottom = WindowBottom();
  const int count = std::clamp(ParamOr(values, 0, 1), 1, kMaxMoveCount);
  switch (final) {
    case 'H':
    case 'f':
      MoveCursor(ParamOr(values, 0, 1), ParamOr(values, 1, 1));
      break;
    case 'A':
      wrapPending_ = false;
      row_ = std::max(1, row_ - count);
      break;
    case 'B':
      wrapPending_ = false;
      row_ = std::min(bottom, row_ + count);
      break;
    case 'C':
      wrapPending_ = false;
      col_ = std::min(kCols, col_ + count);
      break;
    case 'D':
      wrapPending_ = false;
      col_ = std::max(1, col_ - count);
      break;
    case 's':
      savedRow_ = row_;
      savedCol_ = col_;
      break;
    case 'u':
      MoveCursor(savedRow_, savedCol_);
      break;
    case 'J': {
      const int mode = ParamOr(values, 0, 0);
      const Cell blank{' ', attr_};
      if (mode == 2) {
        cells_.Fill(1, 1, bottom, kCols, blank);
        MoveCursor(1, 1);
      } else if (mode == 1) {
        cells_.Fill(1, 1, row_ - 1, kCols, blank);
        cells_.Fill(row_, 1, row_, col_, blank);
      } else {
        cells_.Fill(row_, col_, row_, kCols, blank);
        cells_.Fill(row_ + 1, 1, bottom, kCols, blank);
      }
      break;
    }
    case 'K': {
      const int mode = ParamOr(values, 0, 0);
      const Cell blank{' ', attr_};
      if (mode == 2) {
        cells_.Fill(row_, 1, row_, kCols, blank);
      } else if (mode == 1) {
        cells_.Fill(row_, 1, row_, col_, blank);
      } else {
        cells_.Fill(row_, col_, row_, kCols, blank);
      }
      break;
    }
    case 'm':
      ApplySgr(std::span<const int>(values.begin(), values.count));
      break;
    default:
      break;  // device reports, modes and the rest: nothing to show
  }
}

void LocalConsole::ApplySgr(std::span<const int> values) {
  int fg = attr_ & 7;
  bool bright = (attr_ & 8) != 0;
  int bg = (attr_ >> 4) & 7;
  bool blink = (attr_ & 0x80) != 0;
  for (const int value : values) {
    const int code = value < 0 ? 0 : value;
    if (code == 0) {
      fg = 7;
      bg = 0;
      bright = false;
      blink = false;
      reverse_ = false;
    } else if (code == 1) {
      bright = true;
    } else if (code == 2 || code == 22) {
      bright = false;
    } else if (code == 5 || code == 6) {
      blink = true;
    } else if (code == 25) {
      blink = false;
    } else if (code == 7 || code == 27) {
      if ((code == 7) != reverse_) {
        std::swap(fg, bg);
        reverse_ = (code == 7);
      }
    } else if (code >= 30 && code <= 37) {
      fg = PcColourOf(code - 30);
    } else if (code == 39) {
      fg = 7;
    } else if (code >= 40 && code <= 47) {
      bg = PcColourOf(code - 40);
    } else if (code == 49) {
      bg = 0;
    } else if (code >= 90 && code <= 97) {
      fg = PcColourOf(code - 90);
      bright = true;
    } else if (code >= 100 && code <= 107) {
      bg = PcColourOf(code - 100);
    }
  }
  attr_ = MakeAttr(fg | (bright ? 8 : 0), bg, blink);
}

void LocalConsole::RestrictToCallerRows(bool restricted) {
  restricted_ = restricted;
  // A cursor left on row 24 or 25 would lie below the window, where LineFeed neither moves nor
  // scrolls.
  if (row_ > WindowBottom()) {
    row_ = WindowBottom();
    wrapPending_ = false;
  }
}

void LocalConsole::MoveCursor(int row, int col) {
  row_ = std::clamp(row, 1, WindowBottom());
  col_ = std::clamp(col, 1, kCols);
  wrapPending_ = false;
}

void LocalConsole::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

// Unlike ESC[2J, this also wipes rows 24 and 25 while the caller's window is in force.
void LocalConsole::Clear() {
  cells_.Clear(attr_);
  cells_.Touch();
  MoveCursor(1, 1);
}

std::optional<int> LocalConsole::ReadKey() {
  if (!queued_.empty()) {
    const int code = queued_.front();
    queued_.pop_front();
    return code;
  }
  if (mirror_) return mirror_->ReadKey();
  return std::nullopt;
}

bool LocalConsole::KeyWaiting() {
  if (!queued_.empty()) return true;
  if (!mirror_) return false;
  // The mirror can be asked for a key only by taking it, so the key is put in the queue for the
  // next ReadKey.
  if (const auto code = mirror_->ReadKey()) {
    queued_.push_back(*code);
    return true;
  }
  return false;
}

// poll() ignores a negative descriptor, so a headless console can be put in a poll set as it is.
int LocalConsole::PollFd() const { return mirror_ ? mirror_->PollFd() : -1; }

void LocalConsole::Refresh() {
  if (!mirror_) return;
  // The cursor is compared as well, because moving or hiding it need not change a cell.
  // renderedRow_ starts at 0, a row the cursor never has, so the first call renders.
  if (renderedGeneration_ == cells_.generation() && renderedRow_ == row_ && renderedCol_ == col_ &&
      renderedCursorVisible_ == cursorVisible_)
    return;
  mirror_->Render(cells_, row_, col_, cursorVisible_);
  renderedGeneration_ = cells_.generation();
  renderedRow_ = row_;
  renderedCol_ = col_;
  renderedCursorVisible_ = cursorVisible_;
}

void LocalConsole::Suspend() {
  if (mirror_) mirror_->Suspend();
}

void LocalConsole::Resume() {
  if (!mirror_) return;
  mirror_->Resume();
  // Another program may have drawn on the terminal meanwhile; forgetting the rendered generation
  // makes Refresh draw even though no cell changed.
  renderedGeneration_ = ~0ull;
  Refresh();
}

}  // namespace platform
