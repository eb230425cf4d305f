#include "netmail/postrel/stranded.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/received.h"

namespace postrel {

namespace {

// The orders of one store on their way to one BBS, by their oldest file.
struct Waiting {
  int64_t since = 0;
  std::string oldest;  // where it is, as the screen shows it
  std::string why;
  size_t files = 0;
};

// A path below the mall directory as DOS names compare: upper case, slashes.
std::string Comparable(std::string path) {
  path = malldata::UpperCase(path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// "SPOOL/<folder>/<name>" of the unsent messages' subjects, as Comparable gives them.
std::set<std::string> UnsentSpoolNames(const MallSite& site) {
  std::set<std::string> names;
  Result<std::set<std::string>> subjects = UnsentSubjects(site.netmail);
  if (!subjects) return names;
  const std::string mark = "/" + Comparable(std::string(kSpoolFolder)) + "/";
  for (const std::string& subject : *subjects) {
    const std::string comparable = Comparable(subject);
    const size_t at = comparable.rfind(mark);
    if (at != std::string::npos) names.insert(comparable.substr(at + 1));
  }
  return names;
}

std::string TimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The home of a store as its registry file here names it.
std::string HomeOf(const MallSite& site, const std::string& code) {
  Result<malldata::RegistryRecord> registry =
      malldata::ReadRegistryFile(site.File(malldata::RegistryFileName(code)), site.scrambleKey);
  if (!registry) return "its home (no readable " + malldata::RegistryFileName(code) + " here)";
  return malldata::AddressText({registry->zone, registry->net, registry->node, registry->point});
}

}  // namespace

Result<int64_t> OrderWaitLimitSetting(const platform::Settings& settings) {
  std::string_view text = settings.orderWaitLimit;
  if (text.empty()) return kDefaultOrderWaitLimit;
  int64_t unit = 1;
  bool suffix = true;
  switch (text.back()) {
    case 's':
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 24 * 3600;
      break;
    default:
      suffix = false;
      break;
  }
  if (suffix) text.remove_suffix(1);
  int64_t number = 0;
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) number = number * 10 + (c - '0');
  }
  if (!digits || number == 0 || number * unit > 365 * 24 * 3600) {
    return Failure{platform::failure::kIllegalFunctionCall,
                   "STOREVIA_ORDER_WAIT_LIMIT must be a number of seconds from 1 to 365d (s, m, h "
                   "or d after it for seconds, minutes, hours or days), not \"" +
                       settings.orderWaitLimit + "\""};
  }
  return number * unit;
}

void ReportStrandedOrders(const MallSite& site, int64_t now, Screen& screen, Problems& problems) {
  std::map<std::string, Waiting> byStore;  // by upper-case code
  std::map<std::string, std::string> codes;
  auto note = [&](const std::string& onDisk, const std::string& name, const std::string& shown,
                  const std::string& why) {
    std::optional<ReceivedFile> file = ReceivedAs(name, ".ORD");
    struct stat st {};
    if (!file || ::lstat(onDisk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int64_t since = static_cast<int64_t>(st.st_mtime);
    if (now - since <= site.orderWaitLimit) return;
    const std::string upper = malldata::UpperCase(file->code);
    codes.emplace(upper, file->code);
    Waiting& waiting = byStore[upper];
    if (waiting.files++ == 0 || since < waiting.since) {
      waiting.since = since;
      waiting.oldest = shown;
      waiting.why = why;
    }
  };

  const std::set<std::string> unsent = UnsentSpoolNames(site);
  const DosPath spool = site.File(kSpoolFolder);
  std::error_code error;
  for (const auto& folder : std::filesystem::directory_iterator(spool.Resolve(), error)) {
    if (!folder.is_directory(error)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
      const std::string name = entry.path().filename().string();
      const std::string below = std::string(kSpoolFolder) + "\\" +
                                folder.path().filename().string() + "\\" + name;
      note(entry.path().string(), name, below,
           unsent.count(Comparable(below)) > 0
               ? "the tosser has not taken its message yet"
               : "the mailer has not sent it (the tosser left it to the mailer where it lies)");
    }
  }
  if (!site.tosserCopies.written().empty()) {
    const std::string copies = site.tosserCopies.Resolve();
    for (const auto& entry : std::filesystem::directory_iterator(copies, error)) {
      const std::string name = entry.path().filename().string();
      note(entry.path().string(), name, entry.path().string(),
           "the mailer has not sent the tosser's copy");
    }
  }

  for (const auto& [upper, waiting] : byStore) {
    const std::string& code = codes.at(upper);
    const std::string home = HomeOf(site, code);
    problems.push_back("orders of store " + code + " for " + home + " have waited since " +
                       TimeText(waiting.since) + " (" + std::to_string(waiting.files) +
                       " file(s), the oldest " + waiting.oldest + "): " + waiting.why +
                       "; a mailer that never calls " + home +
                       " needs the file attaches routed through the BBS that does");
    screen.Say("Orders of " + code + " for " + home + " waiting since " +
               TimeText(waiting.since));
  }
}

}  // namespace postrel
