// Code page 437, the PC character set of every mall file and screen, to and from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character the PC shows for a byte (0x00-0x1F and 0x7F as their graphic forms).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte for a Unicode character, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t ch);
// The byte for a Unicode character, or for one code page 437 lacks the byte of its nearest form
// (a letter with a mark it has not, as the plain letter: "č" as "c", "Ł" as "L"; curly quotes and
// dashes as plain ones); -1 when there is none.
int UnicodeToNearestCp437(char32_t ch);
std::string Cp437ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
