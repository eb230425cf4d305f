// The character locale a curses screen needs to show code page 437 as Unicode.
#pragma once

namespace platform {

// Takes the character type (LC_CTYPE only) from the environment and, when that cannot encode
// UTF-8 (no locale set, or "C"), falls back to C.UTF-8. True when the result is UTF-8.
bool UseUtf8CharacterLocale();

}  // namespace platform
