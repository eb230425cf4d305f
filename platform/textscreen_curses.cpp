// The text screen in a real terminal: the cells drawn through ncursesw with code page 437 shown
// as Unicode, the keyboard decoded to PC key codes, the mouse from the terminal's mouse reporting
// and the tone as the terminal bell.
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/textscreen.h"
#include "platform/utf8locale.h"

namespace platform {

namespace {

constexpr int kNeedRows = 25;
constexpr int kNeedCols = 80;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses colours.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string SizeMessage(int rows, int cols) {
  return "This program needs a terminal of at least 80 columns and 25 rows; this one has " +
         std::to_string(cols) + " columns and " + std::to_string(rows) + " rows.";
}

class CursesTextScreen : public TextScreen {
 public:
  CursesTextScreen(Clock& clock, SCREEN* screen) : TextScreen(clock), screen_(screen) {
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    SetUpColours();
    mmask_t wanted = ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION;
    if (mousemask(wanted, nullptr) != 0) {
      mouseinterval(0);
      SetMousePresent(true);
      MouseReporting(true);
    }
    shadow_.assign(static_cast<size_t>(rows() * cols()), Cell{0, 0xFF});
  }

  ~CursesTextScreen() override {
    if (mousePresent()) MouseReporting(false);
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(screen_);
  }

  std::string InKey() override {
    for (;;) {
      wint_t wch = 0;
      const int got = get_wch(&wch);
      if (got == ERR) return "";
      if (got == KEY_CODE_YES) {
        if (wch == KEY_MOUSE) {
          // The widget sees the pointer move or the press before any key typed after it.
          ReadMouse();
          return "";
        }
        if (wch == KEY_RESIZE) {
          shadow_.assign(shadow_.size(), Cell{0, 0xFF});
          clearok(stdscr, TRUE);
          continue;
        }
        std::string key = FunctionKey(static_cast<int>(wch));
        if (!key.empty()) return key;
        continue;
      }
      if (wch == '\n' || wch == '\r') return keys::kEnter;
      if (wch == 127 || wch == 8) return keys::kBackspace;
      if (wch < 0x80) return std::string(1, static_cast<char>(wch));
      const int byte = UnicodeToCp437(static_cast<char32_t>(wch));
      if (byte >= 0) return std::string(1, static_cast<char>(byte));
    }
  }

  void WaitForInput(int milliseconds) override {
    Present();
    const int fds[] = {STDIN_FILENO};
    clock().Wait(fds, milliseconds);
  }

  void Present() override {
    int termRows = 0, termCols = 0;
    getmaxyx(stdscr, termRows, termCols);
    if (termRows < kNeedRows || termCols < kNeedCols) {
      erase();
      mvaddstr(0, 0, SizeMessage(termRows, termCols).c_str());  // wraps at the terminal's edge
      shadow_.assign(shadow_.size(), Cell{0, 0xFF});
      refresh();
      return;
    }
    DrawChangedRows();  // 2,000 cells compared: cheap, and right even for writes made straight into the cells
    if (cursorVisible()) {
      move(cursorRow() - 1, cursorCol() - 1);
      curs_set(1);
    } else {
      curs_set(0);
    }
    cursorShown_ = cursorVisible();
    refresh();
  }

  void Suspend() override {
    MouseReporting(false);
    endwin();  // the terminal's own modes back for the other program
  }

  void Resume() override {
    // The other program's curses switched mouse reporting off when it ended.
    MouseReporting(mousePresent());
    shadow_.assign(shadow_.size(), Cell{0, 0xFF});
    clearok(stdscr, TRUE);
    Present();
  }

  void Tone(int, int ticks) override {
    // One bell for a run of tones: the error tone is three tones in a row.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastBell_ > std::chrono::milliseconds(300)) {
      beep();
      lastBell_ = now;
    }
    clock().Wait({}, ticks * 55);
  }

 private:
  // Every pointer movement is asked for too, so the widgets can follow the pointer.
  static void MouseReporting(bool on) {
    std::fputs(on ? "\033[?1003h" : "\033[?1003l", stdout);
    std::fflush(stdout);
  }

  void SetUpColours() {
    if (!has_colors()) return;
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    fullColour_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    const int fgCount = fullColour_ ? 16 : 8;
    if (COLOR_PAIRS < fgCount * 8) return;
    colour_ = true;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgCount; ++fg) {
        const int pair = PairFor(fg, bg);
        if (pair == 0) continue;
        const short cfg = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(static_cast<short>(pair), cfg, kCursesColour[bg]);
      }
    }
  }

  // Pair 0 is grey on black (the default colours); black on black takes its number.
  int PairFor(int fg, int bg) const {
    const int index = fullColour_ ? bg * 16 + fg : bg * 8 + (fg & 7);
    if (index == 7) return 0;
    if (index == 0) return 7;
    return index;
  }

  cchar_t ToCchar(Cell cell) const {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    if (text[0] == 0) text[0] = L' ';
    const int fg = cell.attr & 15;
    const int bg = (cell.attr >> 4) & 7;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colour_) {
      pair = static_cast<short>(PairFor(fg, bg));
      if (!fullColour_ && fg >= 8) attrs |= A_BOLD;
    } else if (bg != 0) {
      attrs |= A_REVERSE;
    }
    cchar_t out{};
    setcchar(&out, text, attrs, pair, nullptr);
    return out;
  }

  void DrawChangedRows() {
    std::vector<cchar_t> line(static_cast<size_t>(cols()));
    for (int r = 1; r <= rows(); ++r) {
      bool changed = false;
      for (int c = 1; c <= cols(); ++c) {
        Cell& seen = shadow_[static_cast<size_t>((r - 1) * cols() + (c - 1))];
        const Cell now = cells().At(r, c);
        if (!(seen == now)) {
          changed = true;
          seen = now;
        }
      }
      if (!changed) continue;
      for (int c = 1; c <= cols(); ++c) line[static_cast<size_t>(c - 1)] = ToCchar(cells().At(r, c));
      mvadd_wchnstr(r - 1, 0, line.data(), cols());
    }
  }

  void ReadMouse() {
    MEVENT event{};
    while (getmouse(&event) == OK) {
      PointerMovedTo(event.y + 1, event.x + 1);
      if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) ButtonPressed(MouseButton::kLeft);
      if (event.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) ButtonPressed(MouseButton::kRight);
    }
  }

  static std::string FunctionKey(int code) {
    switch (code) {
      case KEY_UP: return keys::kUp;
      case KEY_DOWN: return keys::kDown;
      case KEY_LEFT: return keys::kLeft;
      case KEY_RIGHT: return keys::kRight;
      case KEY_PPAGE: return keys::kPageUp;
      case KEY_NPAGE: return keys::kPageDown;
      case KEY_HOME: return keys::kHome;
      case KEY_END: return keys::kEnd;
      case KEY_IC: return keys::kInsert;
      case KEY_DC: return keys::kDelete;
      case KEY_ENTER: return keys::kEnter;
      case KEY_BACKSPACE: return keys::kBackspace;
      case KEY_BTAB: return keys::Extended(15);
      default: break;
    }
    for (int n = 1; n <= 12; ++n) {
      if (code == KEY_F(n)) return keys::Function(n);
    }
    return "";
  }

  SCREEN* screen_;
  bool colour_ = false;
  bool fullColour_ = false;
  std::vector<Cell> shadow_;
  bool cursorShown_ = false;
  std::chrono::steady_clock::time_point lastBell_{};
};

}  // namespace

std::unique_ptr<TextScreen> OpenTerminalScreen(Clock& clock, std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "This program needs a terminal (its input and output are not one).";
    return nullptr;
  }
  // Measured before curses starts, so a refusal leaves the terminal as it was.
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      (size.ws_row < kNeedRows || size.ws_col < kNeedCols)) {
    if (error) *error = SizeMessage(size.ws_row, size.ws_col);
    return nullptr;
  }
  // Without a UTF-8 character type ncursesw draws every box character as a blank.
  UseUtf8CharacterLocale();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    if (error) *error = "This program cannot use this terminal (TERM is not known).";
    return nullptr;
  }
  set_term(screen);
  int termRows = 0, termCols = 0;
  getmaxyx(stdscr, termRows, termCols);
  if (termRows < kNeedRows || termCols < kNeedCols) {
    endwin();
    delscreen(screen);
    if (error) *error = SizeMessage(termRows, termCols);
    return nullptr;
  }
  return std::make_unique<CursesTextScreen>(clock, screen);
}

}  // namespace platform
