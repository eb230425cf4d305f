// One pass of a field's input: the guards every pass runs (the limits, a signal to end, the
// status line's half-minute redraw, the carrier), then the next input, a caller's byte, a cursor
// key's arrow word, a sysop's key or nothing; and the sleep until the next input may come.
#pragma once

#include <cstdint>
#include <string>

#include "door/portico/session.h"

namespace portico {

// How long the rest of a cursor key's sequence may take after its ESC. A terminal sends the
// sequence in one piece; an ESC with nothing after it for this long was the Escape key.
inline constexpr int kSequenceMilliseconds = 250;

// The caller's bytes as keys. A cursor key arrives as ESC [ A-D or ESC O A-D and becomes its
// arrow word; other sequences of the terminal (Home, F1, a cursor-position report) are dropped
// whole, so none of their bytes is taken for typing. An ESC that no sequence follows in time is
// a plain ESC, and a "[" typed after it is a "[" again.
class CallerKeys {
 public:
  struct Key {
    int byte = -1;               // a byte to handle as typed; -1 when none
    const char* word = nullptr;  // an arrow word
  };

  Key Feed(uint8_t byte, int64_t nowMs);
  // Once the sequence's time is up: "[" or "O" typed after a plain ESC, or nothing.
  Key Expire(int64_t nowMs);
  // Milliseconds until an unfinished sequence counts as plain bytes; -1 when none waits.
  int RemainingMs(int64_t nowMs) const;

 private:
  std::string pending_;
  int64_t startMs_ = 0;
};

// What one pass found.
struct Input {
  enum class Kind {
    kNothing,     // nothing came: the field may sleep
    kLookAgain,   // a byte was read that is no key of its own (a piece of a cursor key's
                  // sequence, a FOSSIL "*", an Enter passed over) or the status line was
                  // redrawn: more may be due at once, so no sleep
    kCallerByte,  // `key`: a byte the caller typed
    kArrowWord,   // `word`: "UP", "DOWN", "LEFT" or "RIGHT", from the caller's cursor keys
    kSysopKey,    // `key`: a key of the local keyboard (a PC key code)
    kLineGone,    // the carrier went before the session started: the field ends at once
  };
  Kind kind = Kind::kNothing;
  int key = -1;
  const char* word = nullptr;
};

// The passes of one field's input. A caller's byte and a sysop's key of the same moment are both
// served, one pass each: after a pass that took a caller's byte a waiting sysop key comes first,
// so a caller typing without pause never locks out F8.
class InputStep {
 public:
  explicit InputStep(Session& session) : session_(session) {}

  // Runs the guards of a pass, which may end the session, and returns what came. Every byte of
  // the caller's counts as activity, Enter and the cursor keys too.
  Input Next();
  // Sends what the door has written, then sleeps until a byte or a key may have come or the next
  // rule is due: the status line's redraw, the inactivity limit, the field's limit of `timeout`
  // seconds (0: none) from second `start` of the day, the end of a cursor key's sequence.
  void Wait(int32_t start, int32_t timeout);

 private:
  Session& session_;
  CallerKeys callerKeys_;
  bool sysopsTurn_ = false;
};

}  // namespace portico
