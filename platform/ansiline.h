// The door's ANSI output as the caller's line carries it: a colour code that changes nothing is
// left out, a run of colour codes goes out as the one code that gives the attribute the run
// ends in, and a cursor position that the next one replaces before anything is shown, or that
// the cursor has already, is left out too; one that is needed goes in its shortest form. What the
// terminal shows stays cell for cell (and its cursor) what the door's bytes show: the attribute is
// set before every character, erase or other sequence that uses it and before a line feed that may
// scroll, and a sequence the encoder does not know passes unchanged, after which it assumes nothing
// about the terminal's attribute until the next full reset, nor about the cursor until the next
// position. The cursor is followed on an 80-column screen of at least 24 rows (the door's screen);
// once a sequence changes how positions or scrolling work (a scroll region, origin mode), it is not
// followed any more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AnsiLineEncoder {
 public:
  // Appends to `out` what the line carries for `bytes`. A colour or cursor position may be held
  // back until the next bytes that need it (or Settle); a sequence cut short at the end of
  // `bytes` waits for the rest.
  void Encode(std::string_view bytes, std::string& out);
  // Appends what brings the terminal to the attribute and cursor position the door's bytes so
  // far give it: before the line waits for the caller, so the caller's terminal is in the state
  // the door left it in whenever it is idle.
  void Settle(std::string& out);
  // Settles and appends a sequence still cut short: before the line goes to another program or
  // closes. The encoder then assumes nothing about the terminal (as after Forget).
  void Finish(std::string& out);
  // Another program has written to the terminal: its attribute and cursor are not known any more.
  void Forget();
  // The line carries characters as UTF-8 (the caller's terminal speaks it): a character above
  // ASCII is then of a width the encoder does not follow.
  void SetUtf8(bool utf8) { utf8_ = utf8; }

 private:
  // The attribute as the four parts colour codes of the door set; a part not known is empty.
  // `othersKnown` is false when an attribute the encoder does not keep (underline, reverse, ...)
  // may be on, which only a full reset clears.
  struct Attribute {
    std::optional<bool> bright;
    std::optional<bool> blink;
    std::optional<int> fg;  // 0-7, the colour code's digit
    std::optional<int> bg;
    bool othersKnown = false;
    bool operator==(const Attribute&) const = default;
  };

  void Byte(uint8_t byte, std::string& out);
  // A whole control sequence (ESC [ parameters final).
  void Sequence(std::string_view sequence, std::string& out);
  // Emits what turns the terminal's attribute into the wanted one.
  void SetAttribute(std::string& out);
  // Emits a held-back cursor position, in the shortest form that moves the cursor there: the
  // door's own, the short absolute one, or a move from where the cursor is.
  void PlaceCursor(std::string& out);
  // The door's bytes need the terminal as they left it: attribute and cursor both.
  void Realise(std::string& out) {
    PlaceCursor(out);
    SetAttribute(out);
  }
  // True when `params` are a colour code made only of parts the encoder keeps; applies them.
  static bool ApplyColourCode(std::string_view params, Attribute& attribute);
  void ForgetAttribute();
  void LoseCursor() { row_ = col_ = 0; }
  // `count` characters written from the cursor; `unknownWidth` when one may not be one cell.
  void Advance(size_t count, bool unknownWidth);
  // A cursor position sequence with its row and column (0 when outside the screen followed).
  void Position(std::string_view sequence, int row, int col);

  Attribute terminal_;   // what the terminal has now
  Attribute wanted_;     // what the door's bytes so far give it
  std::string cursor_;   // a cursor position held back, as the door sent it
  std::string partial_;  // an escape sequence not yet complete
  // Where the cursor is once everything sent and held back is shown, and where it is now (before
  // a held-back position); 0 when not known.
  int row_ = 0;
  int col_ = 0;
  int fromRow_ = 0;
  int fromCol_ = 0;
  bool followCursor_ = true;  // false once positions may work otherwise (see above)
  bool utf8_ = false;
};

}  // namespace platform
