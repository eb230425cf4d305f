// Stores as another BBS may send them: texts holding terminal control bytes, and store and
// registry files that are short, empty or missing. The caller's session goes on through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

class HostileFilesTest : public ::testing::Test {
 protected:
  HostileFilesTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
  }
  static size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  MallDir mall;
};

// Texts that would clear the caller's screen, make the terminal answer a cursor query (read
// back as typing), ring the bell, or end a text early.
malldata::StoreRecord HostileStore() {
  auto store = MakeStore(std::string("Evil\x1b[2J Store"), "Bell\a Owner", "Toys\x1b[6n and more",
                         {std::string("TOYS\x1b[6n")});
  store.description[0] = platform::FitText(std::string("Nul\0here\x1b[6n", 12), 80);
  store.phone = platform::FitText("555\x1b[2J", 40);
  return store;
}

malldata::ProductRecord HostileProduct() {
  auto product = MakeProduct("P\x1b[6n", std::string("TOYS\x1b[6n"), "Kite\a\x1b[2J", 2.0);
  product.vendor = platform::FitText("\x1b[6nAcme", 30);
  return product;
}

TEST_F(HostileFilesTest, ControlBytesOfStoreAndProductTextsNeverReachTheCaller) {
  mall.AddStore("EVIL", HostileStore(), "Spring\x1b[6nfield", {HostileProduct()});
  // Map; browser: Enter picks the store at once (no cursor report waits in the field); the
  // store front; show product 1; "Q" answers its key prompt; the pause; back to the main menu.
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Keys("B"), Enter(), Enter(), Keys("3"),
                     Keys("1\r"), Keys("Q"), Enter(), Keys("9"), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 12u);
  EXPECT_FALSE(run.scriptUsedUp);

  // After the graphics detection's own query the caller gets no query, no bell and no NUL,
  // and every clear is the door's own (followed by its cursor home).
  const std::string sent = run.SentFrom(1);
  EXPECT_EQ(Count(sent, "\x1b[6n"), 0u);
  EXPECT_EQ(Count(sent, "\a"), 0u);
  EXPECT_EQ(sent.find('\0'), std::string::npos);
  EXPECT_EQ(Count(sent, "\x1b[2J"), Count(sent, "\x1b[2J\x1b[H"));

  // The texts are shown with a harmless character for each control byte.
  EXPECT_NE(run.snapshots[2].sent.find("Evil.[2J Store"), std::string::npos);
  EXPECT_NE(run.snapshots[2].sent.find("Toys.[6n and more"), std::string::npos);
  EXPECT_NE(run.snapshots[2].sent.find("Spring.[6nfield"), std::string::npos);
  EXPECT_NE(run.snapshots[5].sent.find("Bell. Owner Welcomes you to...."), std::string::npos);
  EXPECT_NE(run.snapshots[5].sent.find("Nul here.[6n"), std::string::npos);
  EXPECT_NE(run.snapshots[8].screen.RowText(3).find(".[6nAcme"), std::string::npos);
  EXPECT_NE(run.snapshots[8].screen.RowText(11).find("Kite..[2J"), std::string::npos);
  // The local screen got no control byte either.
  for (int row = 1; row <= 23; ++row) {
    const std::string text = run.snapshots[8].screen.RowText(row);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char ch) { return ch == 27 || ch == 7; }),
              0)
        << row;
  }
}

struct Damage {
  const char* name;
  std::string storeFile;     // the bytes of SHOP2.STR; the whole record when empty
  bool registry;             // SHOP2.INF is there
  std::string registryText;  // its text when not the usual one
  int code;                  // the failure logged
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedStoreTest : public HostileFilesTest, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i)
      mall.AddStore("SHOP" + std::to_string(i), MakeStore("Shop Number " + std::to_string(i)),
                    "Town, ST");
    const Damage& damage = GetParam();
    if (damage.storeFile != "whole") mall.Write("SHOP2.STR", damage.storeFile);
    if (!damage.registry) {
      ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP2.INF")).ok());
    }
    if (!damage.registryText.empty()) mall.Write("SHOP2.INF", damage.registryText);
  }
  std::string LogLine(int position) const {
    return "Portico: ERROR #  " + std::to_string(GetParam().code) + "  in Line " +
           std::to_string(position) + "  ON ";
  }
};

TEST_P(DamagedStoreTest, TheMapPassesItOverLogsItOnceAndTheSessionGoesOn) {
  // The map twice: the damage is logged once.
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Keys("D"), Enter(), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 6u);
  const std::string map = run.snapshots[2].sent;
  EXPECT_NE(map.find("Shop Number 1"), std::string::npos);
  EXPECT_NE(map.find("Shop Number 3"), std::string::npos);
  EXPECT_EQ(map.find("Shop Number 2"), std::string::npos);
  EXPECT_NE(map.find("SHOP2.STR"
                     "\x1b[0m"),
            std::string::npos);
  EXPECT_NE(map.find("is damaged and passed over"), std::string::npos);
  const std::string log = mall.Read("PORTICO.ERR");
  EXPECT_EQ(Lines(log), 1u) << log;
  EXPECT_EQ(log.rfind(LogLine(310), 0), 0u) << log;
  EXPECT_NE(run.SentFrom(5).find("Thank you for using "), std::string::npos);
}

TEST_P(DamagedStoreTest, TheBrowserPassesItOverAndItsStoreFrontIsNotEntered) {
  // Store 1 goes by with "C"; store 2 is passed over with a pause (or, when only its registry
  // file is damaged, shown, as the browser reads no registry file); store 3 goes by; the pause
  // after the last store.
  const bool storeFileReads = GetParam().storeFile == "whole";
  const std::vector<Step> steps{
      Enter(),     Keys("B"), Keys("C\r"), storeFileReads ? Keys("C\r") : Enter(),
      Keys("C\r"), Enter(),   Keys("Q")};
  DoorRun run(mall, steps);
  ASSERT_EQ(run.snapshots.size(), steps.size());
  EXPECT_NE(run.SentFrom(0).find("Shop Number 3"), std::string::npos);
  EXPECT_NE(run.SentFrom(steps.size() - 1).find("Thank you for using "), std::string::npos);
  if (storeFileReads) {
    // The browser reads no registry file: the store is listed, and nothing is logged.
    EXPECT_NE(run.SentFrom(0).find("Shop Number 2"), std::string::npos);
    EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
  } else {
    EXPECT_NE(run.snapshots[3].sent.find("is damaged and passed over"), std::string::npos);
    EXPECT_EQ(mall.Read("PORTICO.ERR").rfind(LogLine(320), 0), 0u);
  }

  if (!storeFileReads) return;
  // Picking the store whose registry file is damaged: one message instead of its front.
  DoorRun pick(mall, {Enter(), Keys("B"), Keys("C\r"), Enter(), Enter(), Keys("Q")});
  ASSERT_EQ(pick.snapshots.size(), 6u);
  EXPECT_NE(pick.snapshots[4].sent.find("is damaged and passed over"), std::string::npos);
  EXPECT_EQ(pick.snapshots[4].sent.find("Welcomes you to"), std::string::npos);
  EXPECT_NE(pick.snapshots[5].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_EQ(mall.Read("PORTICO.ERR").rfind(LogLine(330), 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoreTest,
    ::testing::Values(Damage{"StoreFileOf100Bytes", std::string(100, 'x'), true, "", 62},
                      Damage{"EmptyStoreFile", "", true, "", 62},
                      Damage{"NoRegistryFile", "whole", false, "", 53},
                      Damage{"RegistryFileOfFourLines", "whole", true, "1\r\n2\r\n3\r\n0\r\n", 62}),
    [](const ::testing::TestParamInfo<Damage>& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace mall::testing
