// mallutil run as the sysop runs it: a separate process on a temporary mall directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "malldata/cart.h"
#include "malldata/malldata_testing.h"
#include "malldata/netfiles.h"
#include "malldata/numbers.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/builtprogram_testing.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/processes_testing.h"
#include "platform/status.h"
#include "platform/text.h"

namespace tools {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

using RunOutput = platform::testing::CapturedRun;

class MallutilTest : public malldata::testing::MallDirTest {
 protected:
  RunOutput Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {platform::testing::BuiltProgram("mallutil")};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunCaptured(argv, dir_);
  }

  std::string Mall() const { return dir_ + "/mall"; }
  platform::DosPath InMall(const std::string& name) const { return {Mall(), name}; }

  void WriteDemo() {
    RunOutput demo = Run({"demo", Mall()});
    ASSERT_EQ(demo.status, 0) << demo.err;
  }

  json Dump(const std::string& name) {
    RunOutput dump = Run({"dump", dir_ + "/" + name});
    EXPECT_EQ(dump.status, 0) << dump.err;
    return json::parse(dump.out);
  }
};

double Today() {
  platform::RealClock clock;
  return malldata::DayNumber(clock.Now());
}

TEST_F(MallutilTest, DemoMallChecksCleanAndHoldsWhatTheDemoPromises) {
  WriteDemo();
  // A second run replaces the files instead of adding to them.
  WriteDemo();
  RunOutput check = Run({"check", Mall()});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");

  platform::Result<std::vector<std::string>> stores = platform::ListFiles(Mall(), "*.STR");
  ASSERT_TRUE(stores.ok());
  EXPECT_GE(stores->size(), 3u);

  const double today = Today();
  int onSale = 0, unlimited = 0, outOfStock = 0, foreignHomes = 0;
  platform::Result<malldata::MailConfig> config = malldata::ReadMailConfig(InMall("MAIL.CFG"));
  ASSERT_TRUE(config.ok());
  for (const std::string& storeFile : *stores) {
    const std::string code = malldata::StoreCodeOfFileName(storeFile);
    platform::Result<malldata::StoreRecord> store = malldata::ReadStoreFile(InMall(storeFile));
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(malldata::DepartmentSlotUsed(store->departments[0])) << code;
    platform::Result<int> count = malldata::ProductCount(InMall(malldata::ProductFileName(code)));
    ASSERT_TRUE(count.ok());
    EXPECT_GE(*count, 3) << code;
    for (int number = 1; number <= *count; ++number) {
      platform::Result<malldata::ProductRecord> p =
          malldata::ReadProduct(InMall(malldata::ProductFileName(code)), number);
      ASSERT_TRUE(p.ok());
      onSale += malldata::IsOnSale(*p, today);
      unlimited += p->inventory == malldata::kUnlimitedInventory;
      outOfStock += p->inventory == 0;
    }
    platform::Result<std::string> home =
        malldata::ReadRoutingAddress(InMall(malldata::RegistryFileName(code)));
    ASSERT_TRUE(home.ok());
    foreignHomes += *home != malldata::AddressText(config->address);
  }
  EXPECT_GE(onSale, 1);
  EXPECT_GE(unlimited, 1);
  EXPECT_GE(outOfStock, 1);
  EXPECT_EQ(foreignHomes, 1);
  // Orders to the store of another BBS go to a BBS of the node list.
  platform::Result<std::vector<malldata::NodeAddress>> nodes =
      malldata::ReadNodeList(InMall("node.dat"));
  ASSERT_TRUE(nodes.ok());
  EXPECT_GE(nodes->size(), 1u);

  for (const char* name :
       {"open.ans", "open.asc", "menu.ans", "menu.asc", "help.ans", "help.asc", "order.ans",
        "order.asc", "xdown.bat", "ydown.bat", "zdown.bat", "xup.bat", "yup.bat", "zup.bat",
        "11.hlp", "43.hlp", "SHOPDOOR.CFG", "LOGINS.TXT"}) {
    EXPECT_TRUE(platform::FileExists(InMall(name))) << name;
  }
}

struct Damage {
  const char* name;
  std::function<void(const std::string& mall)> apply;
  std::string expected;  // the one line check prints, or empty for a sound mall
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedMallTest : public MallutilTest, public ::testing::WithParamInterface<Damage> {};

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// An order file of one order with the given rights.
void WriteWithMode(const std::string& path, mode_t mode) {
  std::ofstream(path, std::ios::binary) << "\x01\r\nan order\r\n";
  ::chmod(path.c_str(), mode);
}

TEST_P(DamagedMallTest, CheckNamesTheFileAndItsProblem) {
  WriteDemo();
  GetParam().apply(Mall());
  RunOutput check = Run({"check", Mall()});
  if (GetParam().expected.empty()) {
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "");
  } else {
    // One line: the whole of it, or its start when the expectation ends in "*".
    EXPECT_EQ(check.status, 1);
    std::string expected = GetParam().expected;
    std::string got = check.out;
    if (expected.ends_with('*')) {
      expected.pop_back();
      ASSERT_TRUE(got.ends_with('\n')) << got;
      EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 1) << got;
      got = got.substr(0, expected.size());
    } else {
      expected += "\n";
    }
    EXPECT_EQ(got, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMallTest,
    ::testing::Values(
        Damage{
            "ShortStoreFile",
            [](const std::string& m) { std::filesystem::resize_file(m + "/BOOKNOOK.STR", 1000); },
            "BOOKNOOK.STR: store file is 1000 bytes, shorter than one 1254-byte record"},
        Damage{"ProductFileOfBrokenLength",
               [](const std::string& m) { Append(m + "/BYTEBARN.DPT", std::string(10, 'x')); },
               "BYTEBARN.DPT: product file is 3088 bytes, not a whole number of 513-byte "
               "records"},
        Damage{"StoreWithoutRegistry",
               [](const std::string& m) { std::filesystem::remove(m + "/TEAHOUSE.INF"); },
               "TEAHOUSE.STR: store without registry file TEAHOUSE.INF"},
        Damage{"RegistryInOtherCaseIsFound",
               [](const std::string& m) {
                 std::filesystem::rename(m + "/TEAHOUSE.INF", m + "/teahouse.inf");
               },
               ""},
        Damage{"SameNameInTwoCases",
               [](const std::string& m) {
                 std::filesystem::copy_file(m + "/BYTEBARN.STR", m + "/ByteBarn.str");
               },
               "BYTEBARN.STR: also present as ByteBarn.str; the mall opens only one of them"},
        Damage{"RegistryOfSevenLines",
               [](const std::string& m) {
                 std::ofstream(m + "/BOOKNOOK.INF", std::ios::binary)
                     << "1\r\n374\r\n14\r\n0\r\nSpringfield, IL\r\nBOOKNOOK\r\nMargaret Quill\r\n";
               },
               "BOOKNOOK.INF: registry file has 7 lines, not 8"},
        Damage{"RegistryWithANinthLine",
               [](const std::string& m) { Append(m + "/BYTEBARN.INF", "extra\r\n"); },
               "BYTEBARN.INF: registry file has 9 lines, not 8"},
        Damage{"NodeListEndingInsideAGroup",
               [](const std::string& m) { Append(m + "/node.dat", "1\r\n374\r\n"); },
               "node.dat: node list of 10 lines ends inside a group of four"},
        Damage{"StoreNameWithAnEscape",
               [](const std::string& m) {
                 std::fstream f(m + "/BOOKNOOK.STR",
                                std::ios::binary | std::ios::in | std::ios::out);
                 f.seekp(3);
                 f << "\x1b[2J";
               },
               "BOOKNOOK.STR: store name holds control bytes, which the door shows as harmless "
               "characters"},
        Damage{"ProductVendorsWithABell",
               [](const std::string& m) {
                 std::fstream f(m + "/BYTEBARN.DPT",
                                std::ios::binary | std::ios::in | std::ios::out);
                 for (int product : {2, 4}) {
                   f.seekp((product - 1) * 513 + 40);
                   f << "\a";
                 }
               },
               "BYTEBARN.DPT: product 2 vendor holds control bytes, which the door shows as "
               "harmless characters (2 products in all)"},
        Damage{"RegistryLocationWithACursorQuery",
               [](const std::string& m) {
                 std::ofstream(m + "/BOOKNOOK.INF", std::ios::binary)
                     << "1\r\n374\r\n14\r\n0\r\nSpring\x1b[6nfield\r\nBOOKNOOK\r\n\x01\x02\r\n"
                        "Margaret Quill\r\n";
               },
               "BOOKNOOK.INF: line 5 holds control bytes, which the door shows as harmless "
               "characters"},
        Damage{"StoreFileNameWithAnEscape",
               [](const std::string& m) {
                 std::filesystem::copy_file(m + "/BOOKNOOK.STR", m + "/E\x1b[2J.STR");
               },
               "E.[2J.STR: store without registry file E.[2J.INF"},
        // Order files hold callers' addresses and may hold card numbers; a cart ("<node>.ORD")
        // does not.
        Damage{"OrderFileOthersMayRead",
               [](const std::string& m) { WriteWithMode(m + "/BOOKNOOK.ORD", 0644); },
               "BOOKNOOK.ORD: order file is open to others than its owner (mode 0644); it holds "
               "callers' addresses and may hold card numbers: chmod 600 it"},
        Damage{"OrderDownloadTheGroupMayRead",
               [](const std::string& m) { WriteWithMode(m + "/ORDER.3", 0640); },
               "ORDER.3: order file is open to others than its owner (mode 0640); it holds "
               "callers' addresses and may hold card numbers: chmod 600 it"},
        Damage{"PrivateOrderFiles",
               [](const std::string& m) {
                 WriteWithMode(m + "/BOOKNOOK.ORD", 0600);
                 WriteWithMode(m + "/ORDER.3", 0600);
               },
               ""},
        Damage{"ACartIsNoOrderFile",
               [](const std::string& m) { WriteWithMode(m + "/2.ORD", 0644); }, ""},
        Damage{"UnreadableRegistry",
               [](const std::string& m) {
                 // Far longer than any registry file: the check refuses to read it.
                 std::filesystem::resize_file(m + "/TEAHOUSE.INF", 2 << 20);
               },
               "TEAHOUSE.INF: cannot be read: *"}),
    [](const ::testing::TestParamInfo<Damage>& named) { return std::string(named.param.name); });

TEST_F(MallutilTest, CheckReportsAFileItMayNotOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every file";
  WriteDemo();
  ::chmod((Mall() + "/BYTEBARN.DPT").c_str(), 0);
  RunOutput check = Run({"check", Mall()});
  EXPECT_EQ(check.status, 1);
  EXPECT_THAT(check.out, HasSubstr("BYTEBARN.DPT: cannot be read"));
}

TEST_F(MallutilTest, DumpOfAStoreKeepsPaddingPcCharactersAndExactDoubles) {
  malldata::StoreRecord store;
  store.storeName = platform::FitText("Caf\x82 M\x81ller", 80);  // é and ü in code page 437
  store.acceptsVisa = 'y';
  store.taxRate = 0.1 + 0.2;
  store.federalExpressPerOunce = 1.0 / 3.0;
  store.departments[0] = platform::FitText("Pastry", 30);
  ASSERT_TRUE(malldata::WriteStoreFile(In("cafe.str"), store).ok());

  json dump = Dump("cafe.str");
  EXPECT_EQ(dump["kind"], "store");
  const json& record = dump["record"];
  EXPECT_EQ(record["storeName"], "Café Müller" + std::string(69, ' '));
  EXPECT_EQ(record["acceptsVisa"], "y");
  EXPECT_EQ(record["acceptsCod"], " ");
  EXPECT_EQ(record["taxRate"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(record["federalExpressPerOunce"].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(record["departments"][0], "Pastry" + std::string(24, ' '));
  EXPECT_EQ(record["departments"].size(), 10u);
}

TEST_F(MallutilTest, DumpOfAProductFileReadsACutShortLastRecordAsTheDoorDoes) {
  malldata::ProductRecord product;
  product.stockNumber = platform::FitText("T-1", 10);
  product.inventory = malldata::kUnlimitedInventory;
  product.onSale = 'Y';
  product.saleEnd = 2461400;
  ASSERT_TRUE(malldata::WriteProduct(In("SHOP.DPT"), 1, product).ok());
  ASSERT_TRUE(malldata::WriteProduct(In("SHOP.DPT"), 2, product).ok());
  std::filesystem::resize_file(dir_ + "/SHOP.DPT", 513 + 300);  // 1.58 records: two products

  json dump = Dump("SHOP.DPT");
  EXPECT_EQ(dump["kind"], "products");
  ASSERT_EQ(dump["products"].size(), 2u);
  EXPECT_EQ(dump["products"][0]["inventory"].get<double>(), 9999999999.0);
  EXPECT_EQ(dump["products"][0]["saleEnd"].get<double>(), 2461400.0);
  EXPECT_EQ(dump["products"][1]["number"], 2);
  EXPECT_EQ(dump["products"][1]["stockNumber"], "T-1       ");
  EXPECT_EQ(dump["products"][1]["weightOunces"], 0);  // past the cut: zero bytes
}

TEST_F(MallutilTest, DumpTellsACartFromAStoreOrderFileByItsName) {
  malldata::CartLine line;
  line.stockNumber = platform::FitText("A-1", 10);
  line.amount = 0.5;
  line.quantity = 3;
  ASSERT_TRUE(malldata::AppendCartLine(In("12.ORD"), line).ok());
  malldata::MarkDeleted(line);
  ASSERT_TRUE(malldata::AppendCartLine(In("12.ORD"), line).ok());
  json cart = Dump("12.ORD");
  EXPECT_EQ(cart["kind"], "cart");
  ASSERT_EQ(cart["lines"].size(), 2u);
  EXPECT_EQ(cart["lines"][0]["deleted"], false);
  EXPECT_EQ(cart["lines"][0]["amount"].get<double>(), 0.5);
  EXPECT_EQ(cart["lines"][1]["deleted"], true);
  EXPECT_EQ(cart["lines"][1]["quantity"], 3);

  WriteRaw("SHOP12.ORD",
           "stray line\r\n\x01\r\nfirst order\r\n\x01\r\nsecond \x9b"
           "5\r\n");
  json orders = Dump("SHOP12.ORD");
  EXPECT_EQ(orders["kind"], "storeOrders");
  ASSERT_EQ(orders["orders"].size(), 2u);
  EXPECT_EQ(orders["orders"][1], "\x01\r\nsecond ¢5\r\n");
  EXPECT_EQ(orders["textBeforeFirstOrder"], "stray line\r\n");
}

TEST_F(MallutilTest, DumpOfARegistryFileHidesThePassword) {
  malldata::RegistryRecord registry{"1",   "374",     "20",          "0", "Portland, OR",
                                    "TEA", "Secret9", "Imogen Reyes"};
  ASSERT_TRUE(
      malldata::WriteRegistryFile(In("TEA.INF"), registry, malldata::kDefaultScrambleKey).ok());
  RunOutput dump = Run({"dump", dir_ + "/tea.inf"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  json record = json::parse(dump.out)["record"];
  EXPECT_EQ(record["node"], "20");
  EXPECT_EQ(record["storeCode"], "TEA");
  EXPECT_EQ(record["password"], "*******");
  EXPECT_THAT(dump.out, Not(HasSubstr("Secret9")));
}

struct TextFileCase {
  const char* name;
  const char* text;
  const char* pointer;  // JSON pointer into the dump
  json expected;
};

void PrintTo(const TextFileCase& c, std::ostream* out) { *out << c.name; }

class DumpTextFileTest : public MallutilTest, public ::testing::WithParamInterface<TextFileCase> {};

TEST_P(DumpTextFileTest, ShowsTheValuesAsRead) {
  WriteRaw(GetParam().name, GetParam().text);
  json dump = Dump(GetParam().name);
  EXPECT_EQ(dump[json::json_pointer(GetParam().pointer)], GetParam().expected) << dump.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpTextFileTest,
    ::testing::Values(
        TextFileCase{"update.log", "SHOP1\r\nSHOP2   \r\nSHOP1\r\n", "/storeCodes",
                     json{"SHOP1", "SHOP2", "SHOP1"}},
        TextFileCase{"NODE.DAT", "1\r\n374\r\n20\r\n0\r\n2\r\n5\r\n7\r\n00\r\n", "/nodes/1/point",
                     "00"},
        TextFileCase{"SEENBY.DAT", "1\r\n374\r\n14\r\n0\r\nignored\r\n", "/address/node", "14"},
        TextFileCase{"mail.cfg",
                     "My BBS, the best\r\n1\r\n374\r\n14\r\n0\r\n\"C:\\MALL,1\"\r\nC:\\NET\r\n"
                     "C:\\IN\r\n",
                     "/record/address/zone", "the best"}),
    [](const ::testing::TestParamInfo<TextFileCase>& named) {
      std::string name = named.param.name;
      for (char& c : name) c = c == '.' ? '_' : c;
      return name;
    });

TEST_F(MallutilTest, DumpRefusesAFileItCannotName) {
  WriteRaw("README.TXT", "hello\r\n");
  RunOutput dump = Run({"dump", dir_ + "/README.TXT"});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.out, "");
  EXPECT_THAT(dump.err, HasSubstr("README.TXT: not the name of a mall file"));

  RunOutput missing = Run({"dump", dir_ + "/NOSUCH.STR"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("NOSUCH.STR"));
}

TEST_F(MallutilTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
    std::string errStart;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: mallutil", ""},
      {{"--version"}, 0, "mallutil (Storevia) ", ""},
      {{}, 2, "", "usage: mallutil"},
      {{"dump"}, 2, "", "usage: mallutil"},
      {{"check", "a", "b"}, 2, "", "usage: mallutil"},
      {{"repair", "x"}, 2, "", "usage: mallutil"},
  };
  for (const Case& c : cases) {
    RunOutput run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
  }
}

}  // namespace
}  // namespace tools
