#include "platform/cursesterminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/pccolours.h"
#include "platform/pckeys.h"
#include "platform/utf8locale.h"

namespace platform {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// Long enough for a terminal's key sequence to arrive, short enough that Esc feels immediate.
constexpr int kEscapeDelayMs = 25;
// xterm's "report every pointer movement" mode, which curses' mouse mask alone does not ask for.
constexpr const char* kAllMotionOn = "\033[?1003h";
constexpr const char* kAllMotionOff = "\033[?1003l";

// The PC scan codes of Alt with a letter (A..Z).
constexpr std::array<int, 26> kAltLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Alt with a letter or a digit (Alt-1 to Alt-9 are scan codes 0x78 to 0x80, Alt-0 is 0x81).
std::optional<int> AltKey(int ch) {
  if (ch >= 'a' && ch <= 'z') return kAltLetterScan[ch - 'a'] << 8;
  if (ch >= 'A' && ch <= 'Z') return kAltLetterScan[ch - 'A'] << 8;
  if (ch >= '1' && ch <= '9') return (0x78 + (ch - '1')) << 8;
  if (ch == '0') return 0x81 << 8;
  return std::nullopt;
}

void CloseStreams(FILE* in, int inFd, FILE* out, int outFd) {
  if (in)
    fclose(in);
  else if (inFd >= 0)
    close(inFd);
  if (out)
    fclose(out);
  else if (outFd >= 0)
    close(outFd);
}

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open(int inputFd, int outputFd,
                                                     const std::string& terminalType) {
  if (inputFd < 0 || outputFd < 0 || !isatty(inputFd) || !isatty(outputFd)) return nullptr;
  // Without a UTF-8 character type ncursesw draws every box character as a blank.
  const bool utf8 = UseUtf8CharacterLocale();
  const int inFd = fcntl(inputFd, F_DUPFD_CLOEXEC, 3);
  const int outFd = fcntl(outputFd, F_DUPFD_CLOEXEC, 3);
  FILE* in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  FILE* out = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  screen* opened =
      in && out ? newterm(terminalType.empty() ? nullptr : terminalType.c_str(), out, in) : nullptr;
  if (opened == nullptr) {
    CloseStreams(in, inFd, out, outFd);
    return nullptr;
  }
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal());
  terminal->inputFd_ = inFd;
  terminal->in_ = in;
  terminal->out_ = out;
  terminal->screen_ = opened;
  terminal->utf8_ = utf8;
  set_term(opened);
  raw();  // Ctrl-C and Ctrl-Z are keys here, not signals that would end a program unsaved
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  terminal->SetUpColours();
  return terminal;
}

CursesTerminal::~CursesTerminal() {
  set_term(screen_);
  if (mouse_) {
    mousemask(0, nullptr);
    if (!suspended_) {
      std::fputs(kAllMotionOff, out_);
      std::fflush(out_);
    }
  }
  if (!suspended_) {
    curs_set(1);
    endwin();
  }
  delscreen(screen_);
  fclose(in_);
  fclose(out_);
}

int CursesTerminal::rows() const {
  set_term(screen_);
  return getmaxy(stdscr);
}

int CursesTerminal::cols() const {
  set_term(screen_);
  return getmaxx(stdscr);
}

void CursesTerminal::SetUpColours() {
  if (!has_colors()) return;
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  sixteenColours_ = COLORS >= 16 && COLOR_PAIRS >= 128;
  const int fgCount = sixteenColours_ ? 16 : 8;
  if (COLOR_PAIRS < fgCount * 8) return;
  colour_ = true;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < fgCount; ++fg) {
      const int pair = PairFor(fg, bg);
      if (pair == 0) continue;
      // curses numbers its colours as ANSI does; 8-15 are the bright ones.
      const short cursesFg = static_cast<short>(AnsiColourOf(fg) + (fg >= 8 ? 8 : 0));
      init_pair(static_cast<short>(pair), cursesFg, static_cast<short>(AnsiColourOf(bg)));
    }
  }
}

// Pair 0 is grey on black (the default colours); black on black takes its number.
int CursesTerminal::PairFor(int fg, int bg) const {
  const int index = sixteenColours_ ? bg * 16 + fg : bg * 8 + (fg & 7);
  if (index == 7) return 0;
  if (index == 0) return 7;
  return index;
}

void CursesTerminal::Draw(const CellBuffer& cells, int cursorRow, int cursorCol,
                          bool cursorVisible) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) shown_.Set(r, c, cells.At(r, c));
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
  cursorVisible_ = cursorVisible;
  if (showingMessage_) {
    set_term(screen_);
    werase(stdscr);
    showingMessage_ = false;
  }
  DrawShown();
}

void CursesTerminal::DrawShown() {
  if (suspended_) return;
  set_term(screen_);
  const int rows = std::min(kRows, getmaxy(stdscr));
  const int cols = std::min(kCols, getmaxx(stdscr));
  sent_.resize(static_cast<size_t>(kRows * kCols));
  std::array<cchar_t, kCols> line{};
  for (int r = 1; r <= rows; ++r) {
    bool changed = !sentValid_;
    for (int c = 1; c <= cols; ++c) {
      Cell& sent = sent_[static_cast<size_t>((r - 1) * kCols + (c - 1))];
      const Cell now = shown_.At(r, c);
      if (!(sent == now)) changed = true;
      sent = now;
    }
    if (!changed) continue;
    for (int c = 1; c <= cols; ++c) {
      const Cell cell = shown_.At(r, c);
      char32_t glyph = Cp437ToUnicode(cell.ch);
      if (glyph == 0) {
        glyph = U' ';
      } else if (!utf8_ && glyph > 0x7E) {
        glyph = U'?';  // a terminal without Unicode
      }
      const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
      const int fg = cell.attr & 15;
      const int bg = (cell.attr >> 4) & 7;
      attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
      if (fg >= 8 && !sixteenColours_) attrs |= A_BOLD;  // bright as bold
      short pair = 0;
      if (colour_) {
        pair = static_cast<short>(PairFor(fg, bg));
      } else if (bg != 0) {
        attrs |= A_REVERSE;
      }
      setcchar(&line[static_cast<size_t>(c - 1)], text, attrs, pair, nullptr);
    }
    // Writing a whole row leaves the cursor alone, so the last cell never scrolls the terminal.
    mvwadd_wchnstr(stdscr, r - 1, 0, line.data(), cols);
  }
  sentValid_ = true;
  const bool cursorInside =
      cursorRow_ >= 1 && cursorRow_ <= rows && cursorCol_ >= 1 && cursorCol_ <= cols;
  if (cursorVisible_ && cursorInside) {
    curs_set(1);
    wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::ShowMessage(const std::string& text) {
  if (suspended_) return;
  set_term(screen_);
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, text.c_str());  // wraps at the terminal's edge
  curs_set(0);
  showingMessage_ = true;
  sentValid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

std::optional<int> CursesTerminal::NextCursesKey() {
  if (!pending_.empty()) {
    const int code = pending_.front();
    pending_.pop_front();
    return code;
  }
  wint_t ch = 0;
  const int kind = wget_wch(stdscr, &ch);
  if (kind == ERR) return std::nullopt;
  // Function keys come back as negative numbers so they cannot be mistaken for characters.
  return kind == KEY_CODE_YES ? -static_cast<int>(ch) : static_cast<int>(ch);
}

std::optional<int> CursesTerminal::Translate(int code, bool isFunctionKey) const {
  if (isFunctionKey) {
    for (int n = 1; n <= 12; ++n) {
      if (code == KEY_F(n)) return key::Function(n);
    }
    switch (code) {
      case KEY_UP:
        return key::kUp;
      case KEY_DOWN:
        return key::kDown;
      case KEY_LEFT:
        return key::kLeft;
      case KEY_RIGHT:
        return key::kRight;
      case KEY_HOME:
        return key::kHome;
      case KEY_END:
        return key::kEnd;
      case KEY_PPAGE:
        return key::kPageUp;
      case KEY_NPAGE:
        return key::kPageDown;
      case KEY_IC:
        return key::kInsert;
      case KEY_DC:
        return key::kDelete;
      case KEY_BACKSPACE:
        return key::kBackspace;
      case KEY_ENTER:
        return key::kEnter;
      case KEY_BTAB:
        return key::kShiftTab;
      default:
        return std::nullopt;
    }
  }
  if (code == 127) return key::kBackspace;
  if (code == '\n') return key::kEnter;
  if (code < 0x80) return code;
  if (!utf8_) {
    // An 8-bit terminal sends Alt with a key as the key with its top bit set.
    if (const auto alt = AltKey(code & 0x7F)) return alt;
    return code <= 0xFF ? std::optional<int>(code) : std::nullopt;
  }
  const int pc = UnicodeToNearestCp437(static_cast<char32_t>(code));
  return pc >= 0 ? std::optional<int>(pc) : std::nullopt;
}

std::optional<TerminalInput> CursesTerminal::MouseReport() {
  MEVENT event{};
  if (getmouse(&event) != OK) return std::nullopt;
  TerminalInput input;
  input.kind = TerminalInput::Kind::kMouse;
  input.row = event.y + 1;
  input.col = event.x + 1;
  input.leftPressed = (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0;
  input.rightPressed = (event.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) != 0;
  return input;
}

std::optional<TerminalInput> CursesTerminal::Read() {
  if (suspended_ || gone_) return std::nullopt;
  pollfd entry{inputFd_, POLLIN, 0};
  if (poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    gone_ = true;
    return std::nullopt;
  }
  set_term(screen_);
  while (const auto raw = NextCursesKey()) {
    const bool isFunctionKey = *raw < 0;
    const int code = isFunctionKey ? -*raw : *raw;
    if (isFunctionKey && code == KEY_RESIZE) {
      clearok(curscr, TRUE);
      werase(stdscr);
      sentValid_ = false;
      if (!showingMessage_) DrawShown();
      continue;
    }
    if (isFunctionKey && code == KEY_MOUSE) {
      if (auto report = MouseReport()) return report;
      continue;
    }
    if (!isFunctionKey && code == key::kEscape) {
      // Alt with a key arrives as Escape and the key together; ncurses has already waited the
      // escape delay, so a key that is not there yet was a separate press.
      const auto next = NextCursesKey();
      if (next && *next > 0) {
        if (const auto alt = AltKey(*next)) return TerminalInput{TerminalInput::Kind::kKey, *alt};
      }
      if (next) pending_.push_front(*next);
      return TerminalInput{TerminalInput::Kind::kKey, key::kEscape};
    }
    if (const auto pc = Translate(code, isFunctionKey)) {
      return TerminalInput{TerminalInput::Kind::kKey, *pc};
    }
    if (!isFunctionKey && utf8_ && code >= 0x80) {
      return TerminalInput{TerminalInput::Kind::kUnshownCharacter};
    }
  }
  return std::nullopt;
}

bool CursesTerminal::EnableMouse() {
  set_term(screen_);
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) == 0) return false;
  mouseinterval(0);
  std::fputs(kAllMotionOn, out_);
  std::fflush(out_);
  mouse_ = true;
  return true;
}

void CursesTerminal::Bell() {
  set_term(screen_);
  beep();
}

void CursesTerminal::Suspend() {
  if (suspended_) return;
  set_term(screen_);
  if (mouse_) {
    std::fputs(kAllMotionOff, out_);
    std::fflush(out_);
  }
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void CursesTerminal::Resume() {
  if (!suspended_) return;
  set_term(screen_);
  reset_prog_mode();
  if (mouse_) {
    std::fputs(kAllMotionOn, out_);
    std::fflush(out_);
  }
  suspended_ = false;
  clearok(curscr, TRUE);
  sentValid_ = false;
  if (!showingMessage_) DrawShown();
}

}  // namespace platform
