// Orders that wait too long on their way out. postrel hands an order file to the tosser and the
// mailer and cannot see it leave this machine; what it can see is the file still waiting: in
// its spool folder (the tosser has not taken it, or sends it from there and the mailer has not)
// or in the tosser's folder of copies (STOREVIA_TOSSER_COPIES: the mailer has not sent it, as
// when the mailer never calls the BBS a file attach is addressed to). Orders that have waited
// longer than the limit are a problem of the run, naming the store, where they go and since when.
#pragma once

#include <cstdint>

#include "netmail/postrel/distribute.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"

namespace postrel {

// STOREVIA_ORDER_WAIT_LIMIT: a whole number of seconds, or of seconds, minutes, hours or days with
// the letter s, m, h or d after it ("36h"), from 1 second to 365 days; kDefaultOrderWaitLimit when
// unset. Anything else is failure 5 naming the setting.
Result<int64_t> OrderWaitLimitSetting(const platform::Settings& settings);

// A day: a mailer that calls every few minutes has long sent what is older.
inline constexpr int64_t kDefaultOrderWaitLimit = 24 * 3600;

// Adds a problem for every store whose orders have waited longer than site.orderWaitLimit, at
// `now` (seconds since 1970): its oldest file, how many there are and why they wait.
void ReportStrandedOrders(const MallSite& site, int64_t now, Screen& screen, Problems& problems);

}  // namespace postrel
