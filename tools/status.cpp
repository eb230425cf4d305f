#include "tools/status.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/site.h"
#include "netmail/postrel/stranded.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

std::time_t ModifiedAt(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

std::string TimeText(std::time_t when) {
  if (when == 0) return "";
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The files of a folder, by name; none when it is missing.
std::vector<fs::path> FilesOf(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct OrderCount {
  int orders = 0;
  std::string firstDateTime;  // "mm-dd-yyyy hh:mm:ss"
  std::time_t firstTime = 0;
};

// The orders of an order file, read a line at a time (a file of any size costs the same memory),
// and the date and time of the first one.
OrderCount CountOrders(const std::string& path) {
  OrderCount count;
  std::ifstream in(path, std::ios::binary);
  std::string date, time;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '\x01') {
      ++count.orders;
      continue;
    }
    if (count.orders == 1 && date.empty() && line.rfind("Date: ", 0) == 0) date = line.substr(6);
    if (count.orders == 1 && time.empty() && line.rfind("Time: ", 0) == 0) time = line.substr(6);
  }
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(date.c_str(), "%d-%d-%d", &month, &day, &year) == 3) {
    std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    count.firstTime = std::mktime(&local);
    count.firstDateTime = date + (time.empty() ? "" : " " + time);
  }
  return count;
}

// The words of OrdersOnTheirWay::where.
std::string WhereItWaits(postrel::WaitingIn in) {
  switch (in) {
    case postrel::WaitingIn::kSpoolUnsent:
      return "spooled";
    case postrel::WaitingIn::kSpoolMessageGone:
      return "with the mailer";
    case postrel::WaitingIn::kSpoolCopied:
    case postrel::WaitingIn::kTosserCopy:
      return "with the tosser";
  }
  return "";
}

}  // namespace

platform::Result<MallStatus> ReadMallStatus(const std::string& directory,
                                            const platform::Settings& settings,
                                            const StatusOptions& options) {
  platform::Result<postrel::MallSite> loaded = postrel::LoadSite(directory, settings);
  if (!loaded) return loaded.failure();
  const postrel::MallSite& site = *loaded;
  MallStatus status;
  status.mall = directory;
  status.address = site.OwnAddressText();
  std::vector<std::string> nodeList;
  for (const malldata::NodeAddress& node : site.nodeList) nodeList.push_back(malldata::AddressText(node));

  std::map<std::string, int> updateRequests;
  {
    std::ifstream log(directory + "/update.log", std::ios::binary);
    for (std::string line; std::getline(log, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) ++updateRequests[platform::UpperCase(line)];
    }
  }
  auto overdue = [&](std::time_t since) { return since != 0 && options.now - since > site.orderWaitLimit; };

  // The stores: every registry file.
  std::map<std::string, size_t> byCode;
  for (const fs::path& file : FilesOf(directory)) {
    if (platform::UpperCase(file.extension().string()) != ".INF") continue;
    const std::string code = malldata::StoreCodeOfFileName(file.filename().string());
    if (!malldata::IsValidStoreCode(code)) continue;
    StoreStatus store;
    store.code = code;
    platform::Result<std::string> home = malldata::ReadRoutingAddress(platform::DosPath(file.string()));
    store.home = home ? *home : "";
    store.homedHere = store.home == status.address;
    store.homeInNodeList = std::find(nodeList.begin(), nodeList.end(), store.home) != nodeList.end();
    store.updateRequests = updateRequests[platform::UpperCase(code)];
    byCode[platform::UpperCase(code)] = status.stores.size();
    status.stores.push_back(std::move(store));
  }
  // Orders waiting here.
  for (const fs::path& file : FilesOf(directory)) {
    if (platform::UpperCase(file.extension().string()) != ".ORD") continue;
    auto store = byCode.find(platform::UpperCase(file.stem().string()));
    if (store == byCode.end()) continue;  // a caller's cart, or a stray file
    const OrderCount count = CountOrders(file.string());
    StoreStatus& s = status.stores[store->second];
    s.ordersWaiting = count.orders;
    s.oldestWaiting = count.firstDateTime;
    s.oldestWaitingTime = count.firstTime ? count.firstTime : (count.orders ? ModifiedAt(file.string()) : 0);
  }
  // Orders on their way out, where postrel sees them: spooled, or among the tosser's copies.
  // A spooled file whose message the tosser marked Sent is the tosser's copy, shown where the
  // tosser keeps it, or already sent by the mailer; only a tosser whose folder is not known
  // leaves it to be shown here.
  for (const postrel::OrderFileOnItsWay& file : postrel::OrderFilesOnTheirWay(site)) {
    auto store = byCode.find(platform::UpperCase(file.code));
    if (store == byCode.end()) continue;
    if (file.in == postrel::WaitingIn::kSpoolCopied && !site.tosserCopies.written().empty()) continue;
    status.stores[store->second].onTheirWay.push_back(
        {WhereItWaits(file.in), file.path, CountOrders(file.path).orders, static_cast<std::time_t>(file.since)});
  }
  // QUARANTN and the reasons postrel recorded.
  const auto reasons = postrel::ReadQuarantineReasons(directory);
  for (const fs::path& file : FilesOf(directory + "/QUARANTN")) {
    Quarantined q{file.filename().string(), ""};
    for (const auto& [name, reason] : reasons) {
      if (name == q.file) q.reason = reason;
    }
    status.quarantined.push_back(q);
  }
  // Received order files still in the inbound: for a store this mall does not have.
  for (const fs::path& file : FilesOf(site.inbound.PosixForm())) {
    std::optional<postrel::ReceivedFile> received =
        postrel::ReceivedAs(file.filename().string(), postrel::kReceivedOrders);
    if (received && !byCode.count(platform::UpperCase(received->code)))
      status.leftInInbound.push_back(file.string());
  }
  platform::Result<postrel::RunRecord> run = postrel::ReadRunRecord(directory);
  if (run) status.lastRun = *run;

  // What needs a look.
  if (!status.lastRun) {
    status.needsALook.push_back("postrel has not run on this mall yet");
  } else if (status.lastRun->exitStatus != 0) {
    status.needsALook.push_back("the last postrel run (" + status.lastRun->ended + ") ended with status " +
                                std::to_string(status.lastRun->exitStatus));
  }
  for (const Quarantined& q : status.quarantined) {
    status.needsALook.push_back("QUARANTN/" + q.file + ": " + (q.reason.empty() ? "no reason recorded" : q.reason));
  }
  for (const std::string& file : status.leftInInbound) {
    status.needsALook.push_back(file + ": a received order file for a store this mall does not have");
  }
  for (const StoreStatus& s : status.stores) {
    if (s.home.empty()) {
      status.needsALook.push_back(s.code + ": its registry file names no home");
      continue;
    }
    if (!s.homedHere && s.ordersWaiting > 0 && overdue(s.oldestWaitingTime)) {
      status.needsALook.push_back(s.code + ": " + std::to_string(s.ordersWaiting) +
                                  " order(s) waiting here since " + TimeText(s.oldestWaitingTime) +
                                  " for " + s.home);
    }
  }
  // Orders that have waited on their way past the limit, as postrel's run reports them.
  for (const postrel::StrandedOrders& stranded : postrel::FindStrandedOrders(site, options.now)) {
    status.needsALook.push_back(postrel::StrandedProblem(stranded));
  }
  return status;
}

std::string StatusText(const MallStatus& status) {
  std::string text;
  // Each line made terminal-safe on its own: texts may quote what another BBS sent.
  auto line = [&text](const std::string& words) { text += malldata::TerminalSafe(words) + "\n"; };
  line("Mall " + status.mall + " of " + status.address);
  if (status.lastRun) {
    line("Last postrel run: " + status.lastRun->ended + ", exit status " +
            std::to_string(status.lastRun->exitStatus) +
            (status.lastRun->problems.empty() ? "" : ", " + std::to_string(status.lastRun->problems.size()) + " problem(s)"));
    for (const std::string& problem : status.lastRun->problems) line("  " + problem);
  } else {
    line("Last postrel run: none recorded");
  }
  for (const StoreStatus& s : status.stores) {
    line("Store " + s.code + ", home " + (s.home.empty() ? "(unreadable)" : s.home) +
            (s.homedHere ? " (this BBS)" : s.homeInNodeList ? "" : " (not in node.dat: reached through a hub, if at all)"));
    if (s.ordersWaiting > 0) {
      line("  orders waiting here: " + std::to_string(s.ordersWaiting) +
              (s.oldestWaiting.empty() ? "" : ", the oldest of " + s.oldestWaiting));
    }
    for (const OrdersOnTheirWay& way : s.onTheirWay) {
      line("  orders on their way: " + std::to_string(way.orders) + " " + way.where + " since " +
           TimeText(way.since) + " (" + way.file + ")");
    }
    if (s.updateRequests > 0) line("  update requests waiting: " + std::to_string(s.updateRequests));
  }
  for (const Quarantined& q : status.quarantined) {
    line("Quarantined: " + q.file + (q.reason.empty() ? "" : ": " + q.reason));
  }
  for (const std::string& file : status.leftInInbound) line("Left in the inbound: " + file);
  if (status.needsALook.empty()) {
    line("All is well.");
  } else {
    line("Needs a look:");
    for (const std::string& look : status.needsALook) line("  " + look);
  }
  return text;
}

Json StatusJson(const MallStatus& status) {
  Json json;
  json["mall"] = status.mall;
  json["address"] = status.address;
  if (status.lastRun) {
    json["lastRun"] = {{"ended", status.lastRun->ended},
                       {"exitStatus", status.lastRun->exitStatus},
                       {"problems", status.lastRun->problems}};
  } else {
    json["lastRun"] = nullptr;
  }
  json["stores"] = Json::array();
  for (const StoreStatus& s : status.stores) {
    Json ways = Json::array();
    for (const OrdersOnTheirWay& way : s.onTheirWay) {
      ways.push_back({{"where", way.where}, {"orders", way.orders}, {"since", TimeText(way.since)}, {"file", way.file}});
    }
    json["stores"].push_back({{"code", s.code},
                              {"home", s.home},
                              {"homedHere", s.homedHere},
                              {"homeInNodeList", s.homeInNodeList},
                              {"ordersWaiting", {{"count", s.ordersWaiting}, {"oldest", s.oldestWaiting}}},
                              {"ordersOnTheirWay", ways},
                              {"updateRequests", s.updateRequests}});
  }
  json["quarantined"] = Json::array();
  for (const Quarantined& q : status.quarantined) json["quarantined"].push_back({{"file", q.file}, {"reason", q.reason}});
  json["leftInInbound"] = status.leftInInbound;
  json["needsALook"] = status.needsALook;
  return json;
}

int RunStatusCommand(const std::vector<std::string>& arguments, const platform::Settings& settings) {
  bool json = false;
  std::string directory = ".";
  int directories = 0;
  for (const std::string& argument : arguments) {
    if (argument == "--json") {
      json = true;
    } else if (argument.rfind("-", 0) != 0 && directories++ == 0) {
      directory = argument;
    } else {
      return kStatusUsage;
    }
  }
  platform::Result<MallStatus> status = ReadMallStatus(directory, settings, {.now = std::time(nullptr)});
  if (!status) {
    std::fprintf(stderr, "mallutil: %s\n", malldata::TerminalSafe(status.failure().detail).c_str());
    return kStatusNeedsALook;
  }
  if (json) {
    std::printf("%s\n", StatusJson(*status).dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  } else {
    std::fputs(StatusText(*status).c_str(), stdout);
  }
  return status->needsALook.empty() ? kStatusAllWell : kStatusNeedsALook;
}

}  // namespace tools
