#include "platform/terminalmirror.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/pckeys.h"
#include "platform/utf8locale.h"

namespace platform {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// Long enough for a terminal's key sequence to arrive, short enough that Esc feels immediate.
constexpr int kEscapeDelayMs = 25;

// PC colours (black, blue, green, cyan, red, magenta, brown, white) to curses colours.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                              COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// Colour pair of a PC foreground (0-7) and background: white on black is pair 0, the terminal's
// own, so 64 combinations fit the 64 pairs an 8-colour terminal has.
short PairFor(int fg, int bg) { return static_cast<short>(bg * 8 + (7 - fg)); }

// The PC scan codes of Alt with a letter (A..Z) and with a digit (1..9, 0).
constexpr std::array<int, 26> kAltLetterScan = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::optional<int> AltKey(int ch) {
  if (ch >= 'a' && ch <= 'z') return kAltLetterScan[ch - 'a'] << 8;
  if (ch >= 'A' && ch <= 'Z') return kAltLetterScan[ch - 'A'] << 8;
  if (ch >= '1' && ch <= '9') return (0x78 + (ch - '1')) << 8;
  if (ch == '0') return 0x81 << 8;
  return std::nullopt;
}

bool SameFile(int a, int b) {
  struct stat first{};
  struct stat second{};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
         first.st_rdev == second.st_rdev;
}

}  // namespace

std::unique_ptr<CursesMirror> CursesMirror::OpenOn(int terminalFd, const std::string& terminalType) {
  if (terminalFd < 0 || !isatty(terminalFd)) return nullptr;
  const bool utf8 = UseUtf8CharacterLocale();
  const int inFd = fcntl(terminalFd, F_DUPFD_CLOEXEC, 3);
  const int outFd = fcntl(terminalFd, F_DUPFD_CLOEXEC, 3);
  FILE* in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  FILE* out = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  screen* opened =
      in && out ? newterm(terminalType.empty() ? nullptr : terminalType.c_str(), out, in) : nullptr;
  if (opened == nullptr) {
    if (in) fclose(in); else if (inFd >= 0) close(inFd);
    if (out) fclose(out); else if (outFd >= 0) close(outFd);
    return nullptr;
  }
  std::unique_ptr<CursesMirror> mirror(new CursesMirror());
  mirror->fd_ = inFd;
  mirror->in_ = in;
  mirror->out_ = out;
  mirror->screen_ = opened;
  mirror->utf8_ = utf8;
  set_term(opened);
  raw();  // Ctrl-C and Ctrl-Z are keys here, not signals that would end the door unsaved
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) {
    start_color();
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        const short pair = PairFor(fg, bg);
        if (pair != 0 && pair < COLOR_PAIRS) init_pair(pair, kPcToCurses[fg], kPcToCurses[bg]);
      }
  }
  mirror->shown_.Clear();
  mirror->Draw();
  return mirror;
}

CursesMirror::~CursesMirror() {
  if (screen_ != nullptr) {
    set_term(screen_);
    if (!suspended_) endwin();
    delscreen(screen_);
  }
  if (in_) fclose(in_);
  if (out_) fclose(out_);
}

int CursesMirror::visibleRows() const {
  set_term(screen_);
  return std::min(kRows, getmaxy(stdscr));
}

int CursesMirror::visibleCols() const {
  set_term(screen_);
  return std::min(kCols, getmaxx(stdscr));
}

void CursesMirror::Render(const CellBuffer& cells, int cursorRow, int cursorCol, bool cursorVisible) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) shown_.Set(r, c, cells.At(r, c));
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
  cursorVisible_ = cursorVisible;
  Draw();
}

void CursesMirror::Draw() {
  if (suspended_) return;
  set_term(screen_);
  const int rows = visibleRows();
  const int cols = visibleCols();
  const bool colour = has_colors();
  std::array<cchar_t, kCols> line{};
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell cell = shown_.At(r, c);
      char32_t glyph = Cp437ToUnicode(cell.ch);
      if (glyph == 0) {
        glyph = U' ';
      } else if (!utf8_ && glyph > 0x7E) {
        glyph = U'?';  // a terminal without Unicode
      }
      const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
      const int fg = cell.attr & 7;
      const int bg = (cell.attr >> 4) & 7;
      attr_t attrs = A_NORMAL;
      if (cell.attr & 0x08) attrs |= A_BOLD;
      if (cell.attr & 0x80) attrs |= A_BLINK;
      short pair = 0;
      if (colour) {
        pair = PairFor(fg, bg);
        if (pair >= COLOR_PAIRS) pair = 0;
      } else if (bg != 0) {
        attrs |= A_REVERSE;
      }
      setcchar(&line[static_cast<size_t>(c - 1)], text, attrs, pair, nullptr);
    }
    // Writing a whole row leaves the cursor alone, so the last cell never scrolls the terminal.
    mvwadd_wchnstr(stdscr, r - 1, 0, line.data(), cols);
  }
  const bool cursorInside = cursorRow_ >= 1 && cursorRow_ <= rows && cursorCol_ >= 1 &&
                            cursorCol_ <= cols;
  if (cursorVisible_ && cursorInside) {
    curs_set(1);
    wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

std::optional<int> CursesMirror::NextCursesKey() {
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

std::optional<int> CursesMirror::Translate(int code, bool isFunctionKey) {
  if (isFunctionKey) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) return (0x3B + (code - KEY_F(1))) << 8;
    switch (code) {
      case KEY_F(11): return 0x8500;
      case KEY_F(12): return 0x8600;
      case KEY_UP: return key::kUp;
      case KEY_DOWN: return key::kDown;
      case KEY_LEFT: return key::kLeft;
      case KEY_RIGHT: return key::kRight;
      case KEY_HOME: return key::kHome;
      case KEY_END: return key::kEnd;
      case KEY_PPAGE: return key::kPageUp;
      case KEY_NPAGE: return key::kPageDown;
      case KEY_IC: return key::kInsert;
      case KEY_DC: return key::kDelete;
      case KEY_BACKSPACE: return key::kBackspace;
      case KEY_ENTER: return key::kEnter;
      case KEY_BTAB: return 0x0F00;  // Shift-Tab
      default: return std::nullopt;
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
  const int pc = UnicodeToCp437(static_cast<char32_t>(code));
  return pc >= 0 ? std::optional<int>(pc) : std::nullopt;
}

std::optional<int> CursesMirror::ReadKey() {
  if (suspended_ || terminalGone_) return std::nullopt;
  pollfd entry{fd_, POLLIN, 0};
  if (poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    terminalGone_ = true;
    return std::nullopt;
  }
  set_term(screen_);
  while (const auto raw = NextCursesKey()) {
    const bool isFunctionKey = *raw < 0;
    const int code = isFunctionKey ? -*raw : *raw;
    if (isFunctionKey && code == KEY_RESIZE) {
      clearok(curscr, TRUE);
      werase(stdscr);
      Draw();
      continue;
    }
    if (!isFunctionKey && code == key::kEscape) {
      // Alt with a key arrives as Escape and the key together; ncurses has already waited the
      // escape delay, so a key that is not there yet was a separate press.
      const auto next = NextCursesKey();
      if (next && *next > 0) {
        if (const auto alt = AltKey(*next)) return alt;
      }
      if (next) pending_.push_front(*next);
      return key::kEscape;
    }
    if (const auto pc = Translate(code, isFunctionKey)) return pc;
  }
  return std::nullopt;
}

void CursesMirror::Suspend() {
  if (suspended_) return;
  set_term(screen_);
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void CursesMirror::Resume() {
  if (!suspended_) return;
  set_term(screen_);
  reset_prog_mode();
  suspended_ = false;
  clearok(curscr, TRUE);
  Draw();
}

std::unique_ptr<TerminalMirror> OpenTerminalMirror(int callerLineFd) {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  // The caller on standard input and output: the terminal is theirs, not the sysop's.
  if (callerLineFd == STDIN_FILENO || callerLineFd == STDOUT_FILENO) return nullptr;
  if (callerLineFd >= 0 && SameFile(callerLineFd, STDOUT_FILENO)) return nullptr;
  const char* name = ttyname(STDOUT_FILENO);
  if (name == nullptr) return nullptr;
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<TerminalMirror> mirror = CursesMirror::OpenOn(fd);
  close(fd);
  return mirror;
}

}  // namespace platform
