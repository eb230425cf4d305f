// WARNING: the red "W  A  R  N  I  N  G" box with "Cancel" and "Continue".
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

namespace toolkit {

// QUERY with the warning title, "Cancel" and "Continue" (either moved to with C or c) and the
// warning look. Callers set `answer` to 0 first, so "Cancel" is highlighted; 1 is permission to
// go on, 0 and -1 are refusals.
void WARNING(platform::TextScreen& screen, int count, const std::vector<std::string>& lines,
             const std::string& position, int& answer);

}  // namespace toolkit
