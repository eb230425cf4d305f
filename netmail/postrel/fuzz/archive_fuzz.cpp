// Fuzzes the taking in of a received update archive: the input is the archive, placed in the
// inbound folder of a small mall (a store homed here, a store of a peer) and taken in as a run
// does. Besides the sanitizers it checks that the archive leaves the inbound folder (taken in or
// quarantined), that the work folder is gone, that the store homed here is untouched, and that
// the peer's store keeps its home.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "malldata/registry.h"
#include "netmail/postrel/distribute.h"

namespace postrel {
namespace {

namespace fs = std::filesystem;

const malldata::NodeAddress kHere{"1", "374", "14", "0"};
const malldata::NodeAddress kNorth{"1", "374", "16", "0"};
const malldata::NodeAddress kSouth{"1", "374", "18", "0"};

void Check(bool condition) {
  if (!condition) std::abort();
}

void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string RegistryOf(const std::string& code, const malldata::NodeAddress& home) {
  return *malldata::RegistryText(
      {home.zone, home.net, home.node, home.point, "Lund, SE", code, "secret", "Ann Owner"},
      malldata::kDefaultScrambleKey);
}

// The run's folder, removed when the fuzzer ends.
struct RunFolder {
  fs::path path = fs::temp_directory_path() / ("fuzz-archive-" + std::to_string(::getpid()));
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& Root() {
  static const RunFolder folder;
  return folder.path;
}

// A fresh mall for every input: HOME homed here, FAR homed on kNorth.
MallSite FreshMall() {
  const fs::path root = Root();
  fs::remove_all(root);
  for (const char* folder : {"mall", "netmail", "inbound"}) fs::create_directories(root / folder);
  Write(root / "mall" / "HOME.INF", RegistryOf("HOME", kHere));
  Write(root / "mall" / "HOME.STR", "home store");
  Write(root / "mall" / "FAR.INF", RegistryOf("FAR", kNorth));
  MallSite site;
  site.directory = (root / "mall").string();
  site.config.address = kHere;
  site.config.mallDirectory = site.directory;
  site.config.netmailDirectory = (root / "netmail").string();
  site.config.inboundDirectory = (root / "inbound").string();
  site.netmail = DosPath(site.config.netmailDirectory);
  site.inbound = DosPath(site.config.inboundDirectory);
  site.nodeList = {kNorth, kSouth};
  site.archiveLimit = 1 << 20;
  site.scrambleKey = malldata::kDefaultScrambleKey;
  return site;
}

}  // namespace
}  // namespace postrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace postrel;
  MallSite site = FreshMall();
  Write(Root() / "inbound" / "01010101.ILL",
        std::string_view(reinterpret_cast<const char*>(data), size));
  platform::TestClock clock({1994, 3, 5, 21, 7, 33, 0});
  MsgidSerials serials(DosPath(site.directory), clock);
  NetmailWriter writer({site.netmail, site.directory, {1, 374, 14, 0}, 1}, clock, serials);
  RecordingScreen screen;
  Problems problems;
  Check(ReceiveUpdates({site, writer, clock, screen, problems}).ok());

  const fs::path mall = Root() / "mall";
  Check(fs::is_empty(Root() / "inbound"));
  Check(!fs::exists(mall / "UNPACK"));
  Check(Read(mall / "HOME.STR") == "home store");
  Check(Read(mall / "HOME.INF") == RegistryOf("HOME", kHere));
  Result<malldata::RegistryRecord> far = malldata::ReadRegistryFile(
      DosPath((mall / "FAR.INF").string()), malldata::kDefaultScrambleKey);
  Check(far.ok() && malldata::RoutingAddress(*far) == "1:374/16.0");
  // Nothing but mall files, the versions of stores taken in, archives and the quarantine folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(mall)) {
    const std::string name = entry.path().filename().string();
    const bool versions =
        name.ends_with(".VER") && IsMallEntryName(name.substr(0, name.size() - 4) + ".STR");
    Check(name == "QUARANTN" || IsMallEntryName(name) || versions || name.ends_with(".ILL") ||
          name == "POSTREL.MID");
  }
  return 0;
}
