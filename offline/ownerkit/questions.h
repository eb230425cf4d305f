// The questions of the store information editor: which field each one fills, its help lines
// and prompt, and the entry screen it is asked on.
#pragma once

#include <array>
#include <string>

#include "malldata/numberrules.h"
#include "malldata/store.h"
#include "platform/textscreen.h"

namespace ownerkit {

// A field of the store record.
struct StoreField {
  enum Kind { kText, kFlag, kNumber, kDescription, kDepartment } kind = kText;
  std::string malldata::StoreRecord::*text = nullptr;  // kText, with its width
  size_t width = 0;
  char malldata::StoreRecord::*flag = nullptr;      // kFlag
  double malldata::StoreRecord::*number = nullptr;  // kNumber
  const malldata::NumberRule* rule = nullptr;       // kNumber: the range its answers keep to
  int slot = 0;                                     // kDescription line or kDepartment slot, from 0
};

// One question: the field, the blanks that mark its answer, the help lines on rows 21 to 23
// from the help column, and the prompt.
struct Question {
  StoreField field;
  int blanks = 0;
  int helpColumn = 5;
  std::array<std::string, 3> help;
  std::string prompt;
};

inline constexpr int kCreateSteps = 46;
// Step 1 to 46 of the create dialogue (step 7 asks all five description lines).
const Question& CreateQuestion(int step);

// How a question is asked: the edit pages read departments as department answers, show their own
// help lines for the departments, and show the description lines as they are, to be edited.
enum class Asking { kCreate, kEdit };
// Paints the entry screen, asks the question and stores the answer in `store`. A number is asked
// again, with the reason, until it keeps to its rule. False when the owner left the dialogue
// with Escape; `store` then holds only the answers given before.
bool AskQuestion(platform::TextScreen& screen, const Question& question, Asking asking,
                 malldata::StoreRecord& store);

// The current value of a field as the edit pages show it: texts as stored, flags as typed,
// numbers as numberText writes them.
std::string FieldText(const malldata::StoreRecord& store, const StoreField& field);

}  // namespace ownerkit
