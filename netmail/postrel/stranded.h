// Orders that wait too long on their way out. postrel hands an order file to the tosser and the
// mailer and cannot see it leave this machine; what it can see is the file still waiting: in
// its spool folder (the tosser has not taken it, or sends it from there and the mailer has not)
// or in the tosser's folder of copies (STOREVIA_TOSSER_COPIES: the mailer has not sent it, as
// when the mailer never calls the BBS a file attach is addressed to). Orders that have waited
// longer than the limit are a problem of the run, naming the store, where they go and since when.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netmail/postrel/run.h"
#include "netmail/postrel/site.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace postrel {

// STOREVIA_ORDER_WAIT_LIMIT: a whole number of seconds, or of seconds, minutes, hours or days with
// the letter s, m, h or d after it ("36h"), from 1 second to 365 days; kDefaultOrderWaitLimit when
// unset. Anything else is failure 5 naming the setting.
Result<int64_t> OrderWaitLimitSetting(const platform::Settings& settings);

// A day: a mailer that calls every few minutes has long sent what is older.
inline constexpr int64_t kDefaultOrderWaitLimit = 24 * 3600;

// Where an order file on its way out waits.
enum class WaitingIn {
  kSpoolUnsent,       // the spool folder; the tosser has not taken its message yet
  kSpoolMessageGone,  // the spool folder; its message is gone: the mailer sends it from there
  kSpoolCopied,       // the spool folder; its message is marked Sent, so the tosser holds a copy
                      // of its own and the next run removes this one
  kTosserCopy,        // the tosser's folder of copies (STOREVIA_TOSSER_COPIES)
};

struct OrderFileOnItsWay {
  std::string code;   // the store code its name carries
  std::string path;   // on disk
  std::string shown;  // "SPOOL\<n>\<name>", or the tosser's copy's path
  int64_t since = 0;  // its modification time, seconds since 1970
  WaitingIn in = WaitingIn::kSpoolUnsent;
};

// Every order file of this mall on its way out: the files of the spool folders and the order
// files among the tosser's copies, under the names postrel sends them as or the plain
// "<code>.ORD" of older programs; ordered by where they are and their names.
std::vector<OrderFileOnItsWay> OrderFilesOnTheirWay(const MallSite& site);

// The orders of one store that have waited longer than the limit, by their oldest file.
struct StrandedOrders {
  std::string code;
  std::string home;    // as its registry file here names it
  int64_t since = 0;   // the oldest file's time
  std::string oldest;  // where the oldest file is, as OrderFileOnItsWay::shown
  std::string why;
  size_t files = 0;
};

// The stores whose orders have waited on their way longer than site.orderWaitLimit at `now`
// (seconds since 1970), by store code. A spooled file whose message is marked Sent is counted by
// the tosser's copy, or not at all once the mailer has sent that.
std::vector<StrandedOrders> FindStrandedOrders(const MallSite& site, int64_t now);
// The problem a run reports for them.
std::string StrandedProblem(const StrandedOrders& stranded);

// Adds a problem for every store FindStrandedOrders names, and a line on the screen.
void ReportStrandedOrders(const Run& run, int64_t now);

}  // namespace postrel
