#include "netmail/postrel/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <optional>

#include "malldata/fields.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/sentnames.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "platform/text.h"

namespace postrel {

namespace {

// A process number or counter: digits, few enough to fit a long.
bool IsSmallNumber(std::string_view text) {
  return text.size() <= 10 && platform::IsAllDigits(text);
}

bool ProcessLives(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// "<name>.<pid>.<n>~" of a process that has ended.
bool IsDeadProcessTemporary(std::string_view name) {
  if (name.size() < 6 || name.back() != '~') return false;
  std::string_view rest = name.substr(0, name.size() - 1);
  const size_t counterDot = rest.rfind('.');
  if (counterDot == std::string_view::npos || !IsSmallNumber(rest.substr(counterDot + 1))) {
    return false;
  }
  rest = rest.substr(0, counterDot);
  const size_t pidDot = rest.rfind('.');
  if (pidDot == std::string_view::npos || pidDot == 0) return false;
  const std::string_view pid = rest.substr(pidDot + 1);
  if (!IsSmallNumber(pid)) return false;
  const long number = std::stol(std::string(pid));
  if (number <= 0 || number > std::numeric_limits<pid_t>::max()) return false;  // no process's
  return number != ::getpid() && !ProcessLives(static_cast<pid_t>(number));
}

// "<archive>.ILL.XXXXXX": the name libzip writes an archive under before renaming it, the
// archive named as this BBS names its archives (sentnames.h) or, by earlier runs, by eight digits.
bool IsArchiveInTheMaking(std::string_view name) {
  constexpr std::string_view kMark = ".ILL.";
  const size_t mark = name.find('.');
  if (mark == std::string_view::npos || name.size() != mark + kMark.size() + 6) return false;
  const std::string_view stem = name.substr(0, mark);
  if (!(stem.size() == 8 && IsSmallNumber(stem)) && !ParseBatchTag(stem)) return false;
  if (!platform::SameDosName(name.substr(mark, kMark.size()), kMark)) return false;
  const std::string_view letters = name.substr(mark + kMark.size());
  return std::all_of(letters.begin(), letters.end(),
                     [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace

bool IsLeftover(std::string_view name, bool archiveFolder) {
  return IsDeadProcessTemporary(name) || (archiveFolder && IsArchiveInTheMaking(name));
}

std::vector<std::string> RemoveLeftovers(const MallSite& site, Screen& screen) {
  std::vector<std::string> removed;
  struct Folder {
    DosPath path;
    bool archives;  // postrel makes its update archives here
  };
  for (const Folder& place : {Folder{site.Directory(), true}, Folder{site.netmail, false},
                              Folder{site.File(kQuarantineFolder), false}}) {
    const DosPath& folder = place.path;
    Result<std::vector<std::string>> names = platform::ListFiles(folder, "*.*");
    if (!names) continue;  // a quarantine folder not made yet
    for (const std::string& name : *names) {
      if (!IsLeftover(name, place.archives)) continue;
      const DosPath file = folder.Child(name);
      if (::unlink(file.Resolve().c_str()) != 0) continue;
      screen.Say("Removing " + malldata::TerminalSafe(name) + ", left by an earlier run");
      removed.push_back(file.written());
    }
  }
  return removed;
}

}  // namespace postrel
