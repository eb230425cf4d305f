// The mall's one-line output and its input field, the two forms nearly every mall screen is
// written with.
#pragma once

#include <string_view>

#include "door/portico/readinput.h"
#include "door/portico/session.h"

namespace mall {

// Whether SayLine ends the line or leaves the cursor after the text (before an input field).
enum class LineEnd { kNewLine, kStay };

// Text with colour markup in `colour` on black.
void SayLine(portico::Session& session, std::string_view text, int colour,
             LineEnd lineEnd = LineEnd::kNewLine);
// An answer at the cursor: up to maxLength characters, yellow on blue, finished by Enter or when
// full, "-1" after 180 idle seconds.
void AskField(portico::Session& session, int maxLength,
              portico::LocalEcho localEcho = portico::LocalEcho::kShown);

}  // namespace mall
