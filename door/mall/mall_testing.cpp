#include "door/mall/mall_testing.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "door/mall/mainmenu.h"
#include "door/portico/portico_testing.h"
#include "door/portico/session.h"
#include "malldata/fields.h"
#include "malldata/registry.h"
#include "platform/files_testing.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {

uint16_t ScriptedCaller::Open(const platform::CommOpenRequest& request) {
  open_ = true;
  return request.fossil ? platform::kFossilSignature : 0;
}

void ScriptedCaller::Send(std::string_view bytes) {
  if (!carrier_) RaiseCarrierSignal();
  sent.append(bytes);
  // The wait after the ANSI query is the terminal's time to answer, not an input wait.
  const size_t query = bytes.find("\x1b[6n");
  queryPending_ = query != std::string_view::npos;
  if (!answerAnsiQuery || !queryPending_) return;
  int column = 1;
  if (const size_t cr = bytes.rfind('\r', query); cr != std::string_view::npos) {
    for (const char byte : bytes.substr(cr + 1, query - cr - 1))
      if (!utf8Terminal || (static_cast<uint8_t>(byte) & 0xC0) != 0x80) ++column;
  }
  current_ += "\x1b[12;" + std::to_string(column) + "R";
}

std::optional<uint8_t> ScriptedCaller::ReadChar() {
  if (!carrier_) RaiseCarrierSignal();
  if (current_.empty()) return std::nullopt;
  const uint8_t byte = static_cast<uint8_t>(current_.front());
  current_.erase(0, 1);
  return byte;
}

bool ScriptedCaller::CarrierPresent() {
  if (!open_) return true;
  if (!carrier_) RaiseCarrierSignal();
  return carrier_;
}

std::optional<int> ScriptedCaller::OnWait(bool watchesInput) {
  // A Delay watches no descriptor and is no input wait; nor is a wait while typed keys are unread.
  if (!watchesInput || queryPending_ || !current_.empty() || !carrier_) return std::nullopt;
  if (steps.empty()) {
    scriptUsedUp = true;
    carrier_ = false;
    return 0;  // the line drops at once
  }
  Step step = std::move(steps.front());
  steps.pop_front();
  if (onStep) onStep();
  current_ = std::move(step.bytes);
  return step.idleSeconds;
}

MallDir::MallDir() : directory_("mall") {
  if (path().empty()) throw std::runtime_error("mkdtemp failed");
}

MallDir::MallDir(const std::string& parent) : directory_("mall", parent) {
  if (path().empty()) throw std::runtime_error("mkdtemp failed");
}

MallOnSmallDisk::MallOnSmallDisk() {
  if (disk.mounted()) mall = std::make_unique<MallDir>(disk.path());
}

void MallDir::Write(std::string_view name, std::string_view contents) const {
  platform::testing::WriteTestFile(File(name), contents);
}

std::string MallDir::Read(std::string_view name) const {
  return platform::testing::ReadTestFile(File(name));
}

bool MallDir::Exists(std::string_view name) const { return std::filesystem::exists(File(name)); }

void MallDir::AddStore(std::string_view code, const malldata::StoreRecord& store,
                       std::string_view location,
                       const std::vector<malldata::ProductRecord>& products) const {
  if (!malldata::WriteStoreFile(File(malldata::StoreFileName(code)), store).ok())
    throw std::runtime_error("store file");
  malldata::RegistryRecord registry;
  registry.zone = "1";
  registry.net = "2";
  registry.node = "3";
  registry.point = "0";
  registry.location = std::string(location);
  registry.storeCode = std::string(code);
  registry.password = "SECRET";
  registry.ownerName = "Ann Owner";
  if (!malldata::WriteRegistryFile(File(malldata::RegistryFileName(code)), registry,
                                   malldata::kDefaultScrambleKey)
           .ok())
    throw std::runtime_error("registry file");
  std::string productBytes;
  for (const auto& product : products) productBytes += malldata::SerializeProduct(product);
  if (!products.empty()) Write(malldata::ProductFileName(code), productBytes);
}

namespace {

std::string DoorSysText(int node, std::string_view comLine) {
  std::vector<std::string> lines(52);
  lines[0] = std::string(comLine);
  lines[1] = "38400";
  lines[2] = "8";
  lines[3] = std::to_string(node);
  lines[4] = "38400";
  lines[5] = "Y";
  lines[6] = "N";
  lines[7] = "N";
  lines[8] = "N";
  lines[9] = "Carol Caller";
  lines[10] = "Springfield, IL";
  lines[11] = "555-0100";
  lines[12] = "555-0101";
  lines[13] = "PASSWORD";
  lines[14] = "100";
  lines[15] = "5";
  lines[16] = "12/21/26";
  lines[17] = "3600";
  lines[18] = "60";
  lines[19] = "GR";
  lines[20] = "23";
  lines[21] = "N";
  lines[22] = "1";
  lines[23] = "1";
  lines[24] = "12/31/99";
  lines[25] = "7";
  lines[26] = "Z";
  lines[27] = "0";
  lines[28] = "0";
  lines[29] = "0";
  lines[30] = "1000";
  lines[31] = "01/01/70";
  lines[43] = "09:55";
  return malldata::JoinLines(lines);
}

}  // namespace

void MallDir::WriteDropFiles(int node, std::string_view comLine) const {
  Write("door.cfg", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  Write("DOOR.SYS", DoorSysText(node, comLine));
}

std::string MallDir::WriteNodeDropFiles(int node) const {
  const std::string folder = "node" + std::to_string(node);
  std::filesystem::create_directories(File(folder));
  Write(folder + "/DOOR.SYS", DoorSysText(node, "COM1:"));
  const std::string config = "door" + std::to_string(node) + ".cfg";
  Write(config, File(folder + "/DOOR.SYS") + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
  return config;
}

void MallDir::WriteScreenFiles() const {
  for (const char* name : {"open", "menu", "help", "order"}) {
    Write(std::string(name) + ".ans", std::string("\x1b[0;1;37m[") + name + ".ans]\r\n");
    Write(std::string(name) + ".asc", std::string("[") + name + ".asc]\r\n");
  }
}

malldata::StoreRecord MakeStore(std::string_view name, std::string_view owners,
                                std::string_view type, std::vector<std::string> departments) {
  malldata::StoreRecord store;
  store.storeName = platform::FitText(name, 80);
  store.ownerNames = platform::FitText(owners, 80);
  store.storeType = platform::FitText(type, 80);
  store.phone = platform::FitText("555-0199", 40);
  store.description[0] = platform::FitText("We sell fine things.", 80);
  store.description[1] = platform::FitText("Open every day.", 80);
  for (size_t i = 0; i < departments.size() && i < store.departments.size(); ++i)
    store.departments[i] = platform::FitText(departments[i], 30);
  return store;
}

malldata::ProductRecord MakeProduct(std::string_view stock, std::string_view department,
                                    std::string_view description, double price, double inventory,
                                    int weight) {
  malldata::ProductRecord product;
  product.stockNumber = platform::FitText(stock, 10);
  product.department = platform::FitText(department, 30);
  product.vendor = platform::FitText("Acme", 30);
  product.description[0] = platform::FitText(description, 80);
  product.amount = price;
  product.inventory = inventory;
  product.weightOunces = static_cast<int16_t>(weight);
  product.onSale = 'N';
  return product;
}

platform::DateTime TestDay() { return platform::DateTime{2026, 12, 22, 10, 0, 0, 0}; }

DoorRun::DoorRun(const MallDir& mall, std::vector<Step> script, RunOptions options) {
  portico::testing::TestSeams seams(TestDay());
  ScriptedCaller caller;
  caller.steps.assign(script.begin(), script.end());
  caller.answerAnsiQuery = options.ansiCaller;
  caller.utf8Terminal = options.utf8Terminal;
  seams.clock.beforeWait = [&](bool watchesInput) { return caller.OnWait(watchesInput); };
  platform::LocalConsole& console = seams.console;
  for (int key : options.localKeys) console.QueueKey(key);
  seams.processes.onRun = options.onRun;
  size_t reported = 0;
  caller.onStep = [&] {
    snapshots.push_back(Snapshot{caller.sent.substr(reported), console.cells()});
    reported = caller.sent.size();
    const size_t index = snapshots.size() - 1;
    if (auto keys = options.localKeysAtStep.find(index); keys != options.localKeysAtStep.end())
      for (int key : keys->second) console.QueueKey(key);
    if (options.beforeStep) options.beforeStep(index);
    if (options.plan) options.plan(index, seams.clock, caller, console);
  };
  portico::Session session(
      seams.MachineOn(caller, std::move(options.arguments), mall.path(), options.settings));
  exitCode = RunShopdoor(session);
  ended = true;
  scriptUsedUp = caller.scriptUsedUp;
  sent = caller.sent;
  finalScreen = console.cells();
  runs = seams.processes.calls;
}

std::string DoorRun::SentFrom(size_t from) const {
  std::string text;
  for (size_t i = from; i < snapshots.size(); ++i) text += snapshots[i].sent;
  size_t before = 0;
  for (const auto& snapshot : snapshots) before += snapshot.sent.size();
  return text + sent.substr(before);
}

std::string Ansi(int fg, int bg) {
  return std::string("\x1b[") + ((fg & 15) > 7 ? "1;3" : "0;3") +
         std::to_string(platform::AnsiColourOf(fg)) + ";4" +
         std::to_string(platform::AnsiColourOf(bg)) + "m";
}

std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
}

std::string Placed(std::string_view visible, int row, int col, int fg, int bg) {
  return At(row, col) + Ansi(fg, bg) + std::string(visible) + "\x1b[0m";
}

size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

std::string RowText(const platform::CellBuffer& screen, int row) {
  std::string text = screen.RowText(row);
  return platform::TrimRight(text);
}

int HighlightedItem(const platform::CellBuffer& screen, int firstRow, int count) {
  int found = 0;
  for (int item = 1; item <= count; ++item)
    if (screen.At(firstRow + item - 1, 38).attr == platform::MakeAttr(15, 1))
      found = found == 0 ? item : -1;
  return found;
}

}  // namespace mall::testing
