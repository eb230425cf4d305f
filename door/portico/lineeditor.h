// The line editor of a text field: the echo (as typed, or masked on the local screen), the bell
// of a full field, the word wrap at the right edge and the backspace that takes a wrapped line
// back.
#pragma once

#include <string>
#include <vector>

#include "door/portico/readinput.h"
#include "door/portico/session.h"

namespace portico {

// The line being typed is session.state.lastInput, so the sysop's keys (the chat, the shell) can
// keep it aside and give it back; the lines the wrap completed wait here until the field ends.
// Typing starts where the cursor is when the editor is made (after the prompt).
class LineEditor {
 public:
  LineEditor(Session& session, const InputField& field);

  // One key: backspace (8, or 127 from Linux terminals), Enter (13), or a character (32-126; a
  // UTF-8 caller's accented letters and symbols also arrive as their code page bytes, 128 and
  // up, which only `fromCaller` keys may be). Anything else changes nothing. True when the key
  // ends the field: Enter, or the character that fills a field ending at its length.
  bool Key(int ch, bool fromCaller);
  // Once the field has ended: lastInput becomes the whole text, the wrapped lines before it.
  void JoinWrappedLines();

 private:
  void Backspace();
  // A printable character; true when it fills a field ending at its length.
  bool Type(char ch);
  // Echoes typed text: to both sides, or to the caller with stars on the local screen.
  void Echo(const std::string& text);
  size_t Length() const;
  void PlaceLocalCursor();

  Session& session_;
  const InputField field_;
  const int typingCol_;
  std::vector<std::string> wrapped_;
};

}  // namespace portico
