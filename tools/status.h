// `mallutil status`: a mall's network traffic at a glance. Per store: the orders waiting here, the
// orders on their way (spooled by postrel, with the tosser), the update requests waiting; for the
// mall: the archives and order files in QUARANTN with their reasons, received order files left in
// the inbound, the last postrel run, and what of it all needs the sysop's look.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "netmail/postrel/runrecord.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "tools/dump.h"

namespace tools {

struct StatusOptions {
  // The moment the mall is looked at. Orders on their way, or waiting here for a store of another
  // BBS, longer than postrel's STOREVIA_ORDER_WAIT_LIMIT before it need a look.
  std::time_t now = 0;
};

// Orders of one store in one place on their way out.
struct OrdersOnTheirWay {
  std::string where;  // "spooled" (message not yet taken by the tosser), "with the tosser"
                      // (its copy), "with the mailer" (message gone, the file sent from the spool)
  std::string file;   // the path
  int orders = 0;
  std::time_t since = 0;
};

struct StoreStatus {
  std::string code;
  std::string home;       // its registry file's address, "" when unreadable
  bool homedHere = false;
  bool homeInNodeList = false;
  int ordersWaiting = 0;  // in "<code>.ORD" here
  std::string oldestWaiting;  // "mm-dd-yyyy hh:mm:ss" of the first order, "" when none
  std::time_t oldestWaitingTime = 0;
  std::vector<OrdersOnTheirWay> onTheirWay;
  int updateRequests = 0;  // lines of update.log naming it
};

struct Quarantined {
  std::string file;
  std::string reason;  // as postrel recorded it, "" when none was recorded
};

struct MallStatus {
  std::string mall;
  std::string address;
  std::vector<StoreStatus> stores;
  std::vector<Quarantined> quarantined;
  std::vector<std::string> leftInInbound;  // received order files postrel could not place
  std::optional<postrel::RunRecord> lastRun;
  std::vector<std::string> needsALook;  // one line each; empty when all is well
};

// Reads the mall in `directory` (its MAIL.CFG, node.dat, registry, order and spool files, the
// netmail folder, the inbound and the tosser's copies named by STOREVIA_TOSSER_COPIES). A mall
// whose MAIL.CFG or node list cannot be read is a failure.
platform::Result<MallStatus> ReadMallStatus(const std::string& directory,
                                            const platform::Settings& settings,
                                            const StatusOptions& options);

// The report for the sysop's terminal (every text terminal-safe), and the same as JSON.
std::string StatusText(const MallStatus& status);
Json StatusJson(const MallStatus& status);

// `mallutil status [--json] [DIR]` with the words after "status": the report on standard output;
// kStatusUsage for a wrong command line (the caller shows the usage).
inline constexpr int kStatusAllWell = 0;
inline constexpr int kStatusNeedsALook = 1;
inline constexpr int kStatusUsage = 2;
int RunStatusCommand(const std::vector<std::string>& arguments, const platform::Settings& settings);

}  // namespace tools
