// Damaged mall files met by a whole caller session and by the sysop's check: files cut short,
// of the wrong size, of garbage, far too large, empty, or folders where files belong. The door
// tells the caller, goes on or ends cleanly, and writes nothing into the mall; the check names
// the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/fields.h"
#include "malldata/product.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/status.h"
#include "tools/check.h"

namespace tools {
namespace {

using namespace mall::testing;

namespace fs = std::filesystem;

// Bytes that look like nothing: control bytes, NaNs and huge numbers in every field.
std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

void Replace(const std::string& path, const std::string& bytes) {
  fs::remove_all(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void MakeFolder(const std::string& path) {
  fs::remove_all(path);
  fs::create_directory(path);
}

// A file of `size` bytes that takes no room on disk.
void MakeHuge(const std::string& path, uintmax_t size) { fs::resize_file(path, size); }

struct Damage {
  const char* name;
  std::function<void(const MallDir& mall)> apply;
  std::string toldCaller;  // what the caller is told (a part of it)
  std::string checkFile;   // the file mallutil check names; empty when it finds nothing wrong
};

const std::string kPassedOver = " is damaged and passed over";
const std::string kWelcome = " Welcomes you to....";
// The product range the store shows for a product file of `length` bytes.
std::string Range(int64_t length) {
  return "Range from  1 to " + platform::numberText(static_cast<double>(
                                   malldata::RecordCount(length, malldata::kProductRecordSize)));
}

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// What a file holds for the comparison: its bytes, or its size and time when large.
std::map<std::string, std::string> Contents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = fs::relative(entry.path(), directory).string();
    if (entry.is_directory()) {
      contents[name] = "<folder>";
    } else if (entry.file_size() > (1 << 20)) {
      contents[name] = std::to_string(entry.file_size()) + " bytes, written " +
                       std::to_string(entry.last_write_time().time_since_epoch().count());
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return contents;
}

class DamagedMallFileTest : public ::testing::TestWithParam<Damage> {
 protected:
  DamagedMallFileTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    AddToyBarn(mall);
  }
  MallDir mall;
};

TEST_P(DamagedMallFileTest, TheSessionTellsTheCallerAndWritesNothing) {
  GetParam().apply(mall);
  const std::map<std::string, std::string> before = Contents(mall.path());
  // The map, the browser into the store, a department list, a product and a keyword search.
  DoorRun run(mall,
              {Enter(),     Keys("D"),       Enter(), Keys("B"), Enter(),     Enter(),   Keys("1"),
               Keys("1\r"), Enter(),         Enter(), Keys("3"), Keys("1\r"), Keys("x"), Enter(),
               Keys("5"),   Keys("wagon\r"), Enter(), Enter(),   Keys("9"),   Keys("Q")});
  EXPECT_TRUE(run.ended);
  // What the caller read, without the colour and cursor sequences.
  const std::string shown = std::regex_replace(run.sent, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
  EXPECT_NE(shown.find(GetParam().toldCaller), std::string::npos) << shown;

  std::map<std::string, std::string> after = Contents(mall.path());
  // The error log and the drop file written back are the door's own.
  for (const char* own : {"PORTICO.ERR", "DOOR.SYS"}) after.erase(own);
  std::map<std::string, std::string> expected = before;
  expected.erase("DOOR.SYS");
  EXPECT_EQ(after, expected);
}

TEST_P(DamagedMallFileTest, TheCheckNamesTheFileAndWritesNothing) {
  GetParam().apply(mall);
  const std::map<std::string, std::string> before = Contents(mall.path());
  platform::Result<std::vector<tools::MallProblem>> problems =
      CheckMall(platform::DosPath(mall.path()));
  ASSERT_TRUE(problems.ok()) << problems.failure().detail;
  std::string lines;
  for (const tools::MallProblem& problem : *problems) lines += tools::ProblemLine(problem) + "\n";
  if (GetParam().checkFile.empty()) {
    EXPECT_EQ(lines, "");
  } else {
    EXPECT_NE(("\n" + lines).find("\n" + GetParam().checkFile + ": "), std::string::npos) << lines;
  }
  EXPECT_EQ(Contents(mall.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMallFileTest,
    ::testing::Values(
        Damage{"StoreFileIsAFolder", [](const MallDir& m) { MakeFolder(m.File("SHOP1.STR")); },
               "Sorry.... No Stores In This Mall Yet....", "SHOP1.STR"},
        Damage{"ProductFileIsAFolder", [](const MallDir& m) { MakeFolder(m.File("SHOP1.DPT")); },
               kPassedOver, "SHOP1.DPT"},
        Damage{"RegistryFileIsAFolder", [](const MallDir& m) { MakeFolder(m.File("SHOP1.INF")); },
               kPassedOver, "SHOP1.INF"},
        Damage{"StoreFileOfGarbage",
               [](const MallDir& m) { Replace(m.File("SHOP1.STR"), Garbage(1254, 1)); }, kWelcome,
               "SHOP1.STR"},
        Damage{"ProductFileOfGarbage",
               [](const MallDir& m) { Replace(m.File("SHOP1.DPT"), Garbage(3 * 513, 2)); },
               Range(3 * 513), "SHOP1.DPT"},
        Damage{"ProductFileCutInARecord",
               [](const MallDir& m) { fs::resize_file(m.File("SHOP1.DPT"), 513 + 100); },
               Range(513 + 100), "SHOP1.DPT"},
        // A store without products yet, and a store file with bytes after its record.
        Damage{"EmptyProductFile", [](const MallDir& m) { Replace(m.File("SHOP1.DPT"), ""); },
               Range(0), ""},
        Damage{"EmptyRegistryFile", [](const MallDir& m) { Replace(m.File("SHOP1.INF"), ""); },
               kPassedOver, "SHOP1.INF"},
        Damage{"HugeStoreFile",
               [](const MallDir& m) { MakeHuge(m.File("SHOP1.STR"), uintmax_t{1} << 32); },
               kWelcome, ""},
        Damage{"HugeProductFile",
               [](const MallDir& m) { MakeHuge(m.File("SHOP1.DPT"), (uintmax_t{1} << 28) + 7); },
               Range((int64_t{1} << 28) + 7), "SHOP1.DPT"},
        Damage{"HugeRegistryFile",
               [](const MallDir& m) { MakeHuge(m.File("SHOP1.INF"), uintmax_t{1} << 32); },
               kPassedOver, "SHOP1.INF"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools
