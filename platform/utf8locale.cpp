/*
 * Sets the process-wide character type locale from the environment, keeps it if its codeset is
 * UTF-8 and otherwise tries C.UTF-8.
 */
#include "platform/utf8locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace platform {

namespace {

bool CodesetIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

}  // namespace

bool UseUtf8CharacterLocale() {
  std::setlocale(LC_CTYPE, "");
  if (CodesetIsUtf8()) return true;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return true;
  return CodesetIsUtf8();
}

}  // namespace platform
