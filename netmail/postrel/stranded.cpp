/*
 * Finds order files that have sat too long in the spool folders or among the tosser's copies and
 * turns them into one problem per store. ListFilesOnTheirWay gathers the files with their
 * modification times and marks every spooled one as if its message were gone;
 * FindWhereSpoolFilesWait then corrects that mark from the subjects of the netmail messages.
 * OrderFilesOnTheirWay runs the two back to back, while FindStrandedOrders drops the files still
 * within the limit in between and groups the rest by store. ReportStrandedOrders passes the
 * outcome to the run's problems and screen.
 */
#include "netmail/postrel/stranded.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/screen.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace postrel {

namespace {

// A path below the mall directory as DOS names compare: upper case, slashes.
std::string Comparable(std::string path) {
  path = platform::UpperCase(path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// "SPOOL/<folder>/<name>", as Comparable gives it, of the subjects of `subjects`.
std::set<std::string> SpoolNames(const std::set<std::string>& subjects) {
  std::set<std::string> names;
  const std::string mark = "/" + Comparable(std::string(kSpoolFolder)) + "/";
  for (const std::string& subject : subjects) {
    const std::string comparable = Comparable(subject);
    // The last match counts, so a mall that itself lies below a folder named SPOOL still yields
    // the right tail: "/spool/mall/SPOOL/12/FAR1.ORD" becomes "SPOOL/12/FAR1.ORD". A subject
    // without the folder names no spooled file and is dropped.
    const size_t at = comparable.rfind(mark);
    if (at != std::string::npos) names.insert(comparable.substr(at + 1));
  }
  return names;
}

// Gives the time in the machine's local time zone, to the minute; the 16 characters of "2000-01-31
// 12:00" fit the buffer with room to spare.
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
  // An unreadable registry file must not hide the waiting orders, so the problem text carries this
  // phrase in place of an address.
  if (!registry) return "its home (no readable " + malldata::RegistryFileName(code) + " here)";
  return malldata::AddressText({registry->zone, registry->net, registry->node, registry->point});
}

// Why orders wait where they are, as the problem says it.
std::string WhyTheyWait(WaitingIn in) {
  switch (in) {
    case WaitingIn::kSpoolUnsent:
      return "the tosser has not taken its message yet";
    case WaitingIn::kSpoolMessageGone:
      return "the mailer has not sent it (the tosser left it to the mailer where it lies)";
    case WaitingIn::kSpoolCopied:
      return "the tosser has taken it";
    case WaitingIn::kTosserCopy:
      return "the mailer has not sent the tosser's copy";
  }
  return "";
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
  // The letter goes before the digits are checked, so "h" alone leaves an empty text and is
  // refused. An unknown letter, as in "1w", stays in the text and fails as a non-digit.
  if (suffix) text.remove_suffix(1);
  int64_t number = 0;
  // At most nine digits keep the arithmetic within 64 bits: even 999,999,999 days come to about
  // 8.6e13 seconds. The range check below can therefore multiply first and compare after.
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

namespace {

// What OrderFilesOnTheirWay finds, every file of the spool as if its message were gone.
std::vector<OrderFileOnItsWay> ListFilesOnTheirWay(const MallSite& site) {
  std::vector<OrderFileOnItsWay> files;
  auto add = [&](const std::filesystem::path& onDisk, const std::string& shown, WaitingIn in) {
    const std::string name = onDisk.filename().string();
    std::optional<ReceivedFile> file = ReceivedAs(name, kReceivedOrders);
    struct stat st {};
    // Only regular files whose name ReceivedAs takes for an order file are listed. lstat looks at
    // a symbolic link itself, so a link is left out whatever it points to, and so is a file that
    // vanished since the folder was read.
    if (!file || ::lstat(onDisk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    files.push_back({file->code, onDisk.string(), shown, static_cast<int64_t>(st.st_mtime), in});
  };
  auto sorted = [](const std::string& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // With the error code given, a folder that is missing or cannot be opened yields an empty list
    // instead of an exception; a mall without a spool folder simply has nothing waiting there.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };

  std::error_code error;
  for (const std::filesystem::path& folder : sorted(site.File(kSpoolFolder).Resolve())) {
    if (!std::filesystem::is_directory(folder, error)) continue;
    for (const std::filesystem::path& entry : sorted(folder.string())) {
      // The shown form has backslashes, and Comparable turns it into the very form SpoolNames
      // produces; change one and the lookup in FindWhereSpoolFilesWait stops matching.
      add(entry,
          std::string(kSpoolFolder) + "\\" + folder.filename().string() + "\\" +
              entry.filename().string(),
          WaitingIn::kSpoolMessageGone);
    }
  }
  if (!site.tosserCopies.written().empty()) {
    for (const std::filesystem::path& entry : sorted(site.tosserCopies.Resolve())) {
      add(entry, entry.string(), WaitingIn::kTosserCopy);
    }
  }
  return files;
}

// Whether each file of the spool among `files` waits for its message to be sent, was copied by
// the tosser, or lost its message; read from every message of the netmail folder, so only when
// some file of the spool is there to ask about.
void FindWhereSpoolFilesWait(const MallSite& site, std::vector<OrderFileOnItsWay>& files) {
  const bool spooled = std::any_of(files.begin(), files.end(), [](const OrderFileOnItsWay& file) {
    return file.in == WaitingIn::kSpoolMessageGone;
  });
  if (!spooled) return;
  Result<MessageSubjects> subjects = SubjectsOfMessages(site.netmail);
  // If the messages cannot be read, both sets are empty and each spooled file keeps
  // kSpoolMessageGone, so it still counts as waiting.
  const std::set<std::string> unsent = subjects ? SpoolNames(subjects->unsent) : std::set<std::string>{};
  const std::set<std::string> sent = subjects ? SpoolNames(subjects->sent) : std::set<std::string>{};
  for (OrderFileOnItsWay& file : files) {
    if (file.in != WaitingIn::kSpoolMessageGone) continue;
    const std::string comparable = Comparable(file.shown);
    // Unsent is asked first: a file named by both an unsent and a sent message still waits for the
    // tosser.
    file.in = unsent.count(comparable) > 0 ? WaitingIn::kSpoolUnsent
              : sent.count(comparable) > 0 ? WaitingIn::kSpoolCopied
                                           : WaitingIn::kSpoolMessageGone;
  }
}

}  // namespace

std::vector<OrderFileOnItsWay> OrderFilesOnTheirWay(const MallSite& site) {
  std::vector<OrderFileOnItsWay> files = ListFilesOnTheirWay(site);
  FindWhereSpoolFilesWait(site, files);
  return files;
}

std::vector<StrandedOrders> FindStrandedOrders(const MallSite& site, int64_t now) {
  std::map<std::string, StrandedOrders> byStore;  // by upper-case code
  // Only a file that has waited too long is asked about: the messages are read for those alone.
  std::vector<OrderFileOnItsWay> files = ListFilesOnTheirWay(site);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const OrderFileOnItsWay& file) {
                               // A file exactly as old as the limit is not yet stranded. With a
                               // limit of 6h (21,600 seconds) one of 25,200 seconds stays in the
                               // list; a time in the future gives a negative age and is dropped.
                               return now - file.since <= site.orderWaitLimit;
                             }),
              files.end());
  FindWhereSpoolFilesWait(site, files);
  for (const OrderFileOnItsWay& file : files) {
    if (file.in == WaitingIn::kSpoolCopied) continue;
    // Keyed by the upper-case code, files named "far1" and "FAR1" count as one store, and the
    // map's order becomes the order of the result.
    StrandedOrders& stranded = byStore[platform::UpperCase(file.code)];
    // The count rises for each file, but the details are taken from the first one and replaced
    // only by an older one. Code, time, place and reason thus always describe the same file; of
    // two equally old files the one listed first stays.
    if (stranded.files++ == 0 || file.since < stranded.since) {
      stranded.code = file.code;
      stranded.since = file.since;
      stranded.oldest = file.shown;
      stranded.why = WhyTheyWait(file.in);
    }
  }
  std::vector<StrandedOrders> stores;
  for (auto& [upper, stranded] : byStore) {
    // Looked up after the grouping, so the registry file is read once per store, not once per
    // file.
    stranded.home = HomeOf(site, stranded.code);
    stores.push_back(std::move(stranded));
  }
  return stores;
}

std::string StrandedProblem(const StrandedOrders& stranded) {
  return "orders of store " + stranded.code + " for " + stranded.home + " have waited since " +
         TimeText(stranded.since) + " (" + std::to_string(stranded.files) +
         " file(s), the oldest " + stranded.oldest + "): " + stranded.why +
         "; a mailer that never calls " + stranded.home +
         " needs the file attaches routed through the BBS that does";
}

void ReportStrandedOrders(const Run& run, int64_t now) {
  for (const StrandedOrders& stranded : FindStrandedOrders(run.site, now)) {
    run.problems.push_back(StrandedProblem(stranded));
    run.screen.Say("Orders of " + stranded.code + " for " + stranded.home + " waiting since " +
                   TimeText(stranded.since));
  }
}

}  // namespace postrel
