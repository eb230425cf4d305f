// The answers of the offline programs: a typed line, a number after "? " and the one quoted item
// of a department answer, each read at the cursor with the usual editing keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/textscreen.h"

namespace toolkit {

// The longest answer a line may hold; further characters sound the error tone.
inline constexpr size_t kAnswerLength = 255;

// Reads a line at the cursor in the current colour until Enter, then moves the cursor to the
// start of the next line. Commas and quotes are kept as typed. Keys: Backspace, Delete, Left,
// Right, Home, End, Insert (typing inserts until Insert switches to overwriting, and back), and
// Escape, which empties the line. The line scrolls sideways within the rest of its screen row.
std::string LineAnswer(platform::TextScreen& screen);

// How an answer of a long dialogue is read.
struct DialogueLineOptions {
  // The current value, shown with the cursor after it: Enter keeps it, a character typed first
  // replaces it, and the editing keys (arrows, Home, End, Backspace, Delete) change it.
  std::string_view initial;
};
// A line answer inside a dialogue: Escape asks (ConfirmLeaving) whether to leave the dialogue
// without saving. The line typed, or nothing when the owner chose to leave.
std::optional<std::string> DialogueLine(platform::TextScreen& screen,
                                        const DialogueLineOptions& options = {});
// A box over the screen asking whether to leave the dialogue without saving, "Stay" highlighted
// first; the screen beneath comes back as it was. True for "Leave".
bool ConfirmLeaving(platform::TextScreen& screen);

// Shows "? " and reads a number: blanks around it, an optional sign, digits with one decimal
// point and an exponent; an empty answer is 0. Anything else (8%, 1,5, 12abc) is refused with
// "Redo from start" on the next line and asked again.
double NumberAnswer(platform::TextScreen& screen);

// Shows "? " and reads one text item: blanks around it are dropped, a comma ends it, and double
// quotes keep commas and blanks inside it. An answer of more than one item is refused with
// "Redo from start" and asked again.
std::string DepartmentAnswer(platform::TextScreen& screen);

// The value of a number answer, or nothing when it is to be asked again.
std::optional<double> ReadNumberAnswer(std::string_view answer);
// The item of a department answer, or nothing when it is to be asked again.
std::optional<std::string> ReadItemAnswer(std::string_view answer);

}  // namespace toolkit
