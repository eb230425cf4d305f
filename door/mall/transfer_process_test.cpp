// Real transfers with lrzsz through the built shopdoor and the demo's "zdown.bat" and "zup.bat":
// the caller on the far end of a pseudo-terminal (the door's serial line with XON/XOFF, or its
// standard input and output) and in the telnet client on a telnet socket, running rz and sz
// against the door. Files full of 255, 0x11, 0x13 and ZMODEM's own escape byte must arrive byte
// for byte; an upload replaces the product file, an aborted one leaves it. Every transfer ends
// cleanly: the door's next screen arrives whole, one key typed then is answered, and nothing of
// the protocol's last frames was taken for the caller's keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/mall/transfercaller_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "platform/builtprogram_testing.h"
#include "platform/cellbuffer.h"
#include "platform/files_testing.h"
#include "platform/localconsole.h"
#include "platform/processes_testing.h"
#include "platform/tempdir_testing.h"

namespace mall::testing {
namespace {

namespace fs = std::filesystem;

// Product records whose texts are full of the bytes a line and ZMODEM treat specially, and whose
// numbers are a product's: a product file an upload takes.
std::string HostileProducts(size_t count) {
  constexpr size_t kTexts = 470;  // the text fields of a record, from its start
  const std::string bytes = HostileBytes(count * kTexts);
  std::string file;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view t = std::string_view(bytes).substr(i * kTexts, kTexts);
    malldata::ProductRecord p;
    p.stockNumber = t.substr(0, 10);
    p.department = t.substr(10, 30);
    p.vendor = t.substr(40, 30);
    for (size_t line = 0; line < 5; ++line) p.description[line] = t.substr(70 + 80 * line, 80);
    p.weightOunces = static_cast<int16_t>(i);
    p.amount = 1.25 * static_cast<double>(i);
    p.inventory = static_cast<double>(i % 50);
    p.saleStart = p.saleEnd = 2460000;
    file += malldata::SerializeProduct(p);
  }
  return file;
}

class TransferProcessTest : public ::testing::TestWithParam<Carrier> {
 protected:
  void SetUp() override {
    if (!OnPath("sz") || !OnPath("rz")) GTEST_SKIP() << "lrzsz is not installed";
    if (GetParam() == Carrier::kTelnet && !TelnetLine::Available())
      GTEST_SKIP() << "the telnet client is not installed";
    door_ = platform::testing::BuiltProgram("shopdoor");
    ASSERT_EQ(access(door_.c_str(), X_OK), 0) << door_;
    CheckoutMall(mall);
    for (const char* script : {"zdown.bat", "zup.bat", "xup.bat"})
      fs::copy_file(std::string(STOREVIA_DEMO_DIR) + "/" + script, mall.File(script));
    fs::create_directory(callerDir());
  }
  std::string callerDir() const { return temporary_.path(); }

  // Starts the door on the parameter's line with `settings` and answers its graphics question.
  CallerLine& Start(const std::vector<std::string>& settings = {}) {
    line_ = StartDoorOn(GetParam(), door_, mall, settings);
    EXPECT_NE(line_, nullptr);
    Expect("\x1b[6n", "\x1b[12;1R");
    Expect("to Continue ", "\r");
    return *line_;
  }
  // Waits for `marker`, keeps the screen it ends in `screen` when given, then types `keys`.
  void Expect(const std::string& marker, const std::string& keys, std::string* screen = nullptr) {
    ASSERT_TRUE(line_->WaitFor(marker)) << "never saw " << marker;
    if (screen != nullptr) *screen = Screen(marker);
    line_->Type(keys);
  }
  // The caller's screen as it stood when the last `marker` so far had come: every cell's
  // character and attribute (the line carries the screen's bytes in a form of its own, so the
  // cells are compared, not the bytes); the clock a menu shows reads "hh:mm:ss".
  std::string Screen(const std::string& marker) {
    const std::string& received = line_->received();
    const size_t end = received.rfind(marker);
    if (end == std::string::npos) return "";
    platform::LocalConsole terminal;
    terminal.RestrictToCallerRows(false);
    terminal.Write(received.substr(0, end + marker.size()));
    static const std::regex kTime("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    std::string shown;
    for (int row = 1; row <= 25; ++row) {
      shown += std::regex_replace(terminal.cells().RowText(row), kTime, "hh:mm:ss") + "\n";
      for (int col = 1; col <= 80; ++col)
        shown.push_back(static_cast<char>(terminal.cells().At(row, col).attr));
      shown += "\n";
    }
    return shown;
  }
  // Runs the caller's transfer program; what the door sends from then on is `afterTransfer_`.
  int Transfer(const std::vector<std::string>& argv) {
    afterTransfer_ = line_->received().size();
    return line_->RunOnLine(argv, callerDir());
  }
  // What the caller's terminal got since the transfer program ended.
  std::string SinceTheTransfer() const { return line_->received().substr(afterTransfer_); }
  // The door's next screen after a transfer arrived whole: the same bytes as `before`, the same
  // screen as it came earlier (a caller's program that purges its line as it ends eats holes
  // into a screen sent too soon).
  void ArrivesWhole(const std::string& marker, const std::string& before) {
    EXPECT_TRUE(line_->WaitFor(marker)) << "never saw " << marker << " after the transfer";
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(Screen(marker) == before) << "the screen after the transfer is not whole";
  }
  // After a transfer: `marker` comes, one `keys` is typed and the door answers it with `reaction`
  // (nothing of the protocol's end was taken for the caller's keys).
  void AfterTransfer(const std::string& marker, const std::string& keys,
                     const std::string& reaction) {
    Expect(marker, keys);
    EXPECT_TRUE(line_->WaitFor(reaction))
        << "the door never answered " << keys << " with " << reaction;
  }
  // From the main menu: "O", ZMODEM, the caller's rz; the archive arrives whole; the main menu
  // follows whole, and one "Q" ends the session.
  void DownloadTheOfflineManager(const std::string& archive) {
    Expect(kMainMenu, "O", &mainMenu_);
    Expect("Download Protocol: ", "Z");
    EXPECT_EQ(Transfer({"timeout", "60", "rz", "--restricted"}), 0);
    ASSERT_TRUE(fs::exists(callerDir() + "/ownerkit.zip"));
    EXPECT_TRUE(platform::testing::ReadTestFile(callerDir() + "/ownerkit.zip") == archive);
    ArrivesWhole(kMainMenu, mainMenu_);
    line_->Type("Q");
    Ended();
    // Nothing of the protocol's end ran a menu item (Enter runs the first one).
    EXPECT_EQ(Count(SinceTheTransfer(), kMainMenu), 1u);
  }
  void IntoStoreManagerMenu() {
    Expect(kMainMenu, "S");
    Expect("Your CODE: ", "SHOP1\r");
    Expect("Your Password: ", "SECRET\r");
  }
  void Quit() {
    Expect("uit Back to BBS", "Q");
    Ended();
  }
  void Ended() {
    EXPECT_TRUE(line_->WaitFor("Thank you for using "));
    EXPECT_EQ(line_->WaitForExit(10000), 0);
    EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
  }

  static constexpr const char* kMainMenu = "uit Back to BBS";
  static constexpr const char* kManagerMenu = "Quit to Main Menu";
  MallDir mall;
  platform::testing::TemporaryDirectory temporary_{"caller"};
  std::string door_;
  std::unique_ptr<CallerLine> line_;
  std::string mainMenu_;
  std::string managerMenu_;
  size_t afterTransfer_ = 0;
};

TEST_P(TransferProcessTest, TheOfflineManagerArchiveArrivesByteForByte) {
  const std::string archive = HostileBytes(300 * 1024);
  mall.Write("ownerkit.zip", archive);
  Start();
  DownloadTheOfflineManager(archive);
}

// For a UTF-8 caller the door's screens are translated at the line, and a transfer is not: the
// archive's high bytes and 255s arrive as they are (over telnet 255 is still doubled on the way).
TEST_P(TransferProcessTest, AUtf8CallersDownloadArrivesByteForByte) {
  const std::string archive = HostileBytes(64 * 1024);
  mall.Write("ownerkit.zip", archive);
  Start({"STOREVIA_CALLER_CHARSET=utf8"});
  Expect("\u2554\u2550\u2550", "");  // the main menu's frame
  DownloadTheOfflineManager(archive);
}

TEST_P(TransferProcessTest, TheOrderDownloadArrivesAndIsGoneAfterwards) {
  Start();
  CheckoutAnswers answers;
  Expect(kMainMenu, "B", &mainMenu_);
  Expect("to Quit : ", "\r");
  Expect("Phone # is", "\r");
  Expect("Quit to Main Menu", "7");
  for (const auto* address : {&answers.shipTo, &answers.billTo}) {
    for (const std::string& answer : *address) Expect(": ", answer + "\r");
    Expect("Is This Correct [Y/n] : ", "Y");
  }
  Expect("Method of Shipment:", "1");
  Expect("[Y/N]: ", "Y");
  Expect("Continue Processing Order [Y/n] : ", "Y");
  Expect("Method of Payment:", "9\r");
  Expect("Continue Processing Order [Y/n] : ", "Y");
  Expect(" Selection: ", "2");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(Transfer({"timeout", "60", "rz", "--restricted"}), 0);
  // The pause holds until the caller's one Enter; then the main menu, whole.
  Expect("to Continue ", "\r");
  ArrivesWhole(kMainMenu, mainMenu_);
  line_->Type("Q");
  Ended();
  EXPECT_EQ(Count(SinceTheTransfer(), "to Continue "), 1u);
  EXPECT_EQ(Count(SinceTheTransfer(), kMainMenu), 1u);
  const std::string received = platform::testing::ReadTestFile(callerDir() + "/ORDER.1");
  const std::vector<std::string> orders = malldata::SplitOrders(received);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(received.starts_with("\x01\r\n-----"));
  EXPECT_TRUE(received.ends_with(" Grand Total -----------------  38\r\n"));
  EXPECT_EQ(malldata::SplitLines(received).size(), 58u);
  EXPECT_FALSE(mall.Exists("ORDER.1"));
  EXPECT_FALSE(mall.Exists("1.ORD"));
}

TEST_P(TransferProcessTest, AnUploadReplacesTheProductFileAndAnAbortedOneLeavesIt) {
  const std::string products = HostileProducts(200);
  platform::testing::WriteTestFile(callerDir() + "/SHOP1.DPT", products);
  Start();
  IntoStoreManagerMenu();
  Expect(kManagerMenu, "5", &managerMenu_);
  Expect("Download Protocol: ", "Z");
  // The telnet client turns the caller's interrupt and quit keys into telnet commands, so over
  // telnet a caller's sz escapes control bytes (-e), as terminal programs do; 255 stays as it is.
  std::vector<std::string> send{"timeout", "60", "sz", "SHOP1.DPT"};
  if (GetParam() == Carrier::kTelnet) send.insert(send.begin() + 3, "-e");
  EXPECT_EQ(Transfer(send), 0);
  // The door is back as soon as the file is in: the caller's sz purges its line as it ends,
  // which on a pty loses its closing "OO", and the door's rz is not left to wait that out. What
  // the upload did is said and read with one Enter; then the menu, whole.
  Expect("to Continue ", "\r");
  ArrivesWhole(kManagerMenu, managerMenu_);
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  line_->Type("5");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(Count(SinceTheTransfer(), "to Continue "), 1u);
  EXPECT_EQ(Count(SinceTheTransfer(), kManagerMenu), 1u);

  // The caller's program cancels at once (ZMODEM's row of CAN bytes): the file stays.
  const std::string cancel(10, '\x18');
  EXPECT_TRUE(line_->WaitFor("\x18", 20000));  // rz has started and asks for the file
  line_->Type(cancel + std::string(10, '\b'));
  AfterTransfer("to Continue ", "\r", "Quit to Main Menu");
  line_->Type("9");
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  EXPECT_FALSE(mall.Exists("SHOP1.DPT.UP1"));
  Quit();
}

// XMODEM sends its data as it is, every 0x11 and 0x13 of the file on the door's line, in blocks of
// 128 bytes padded at the end: the script cuts the padding back to whole product records, which it
// can only do when the name the door gives it still says ".DPT".
TEST_P(TransferProcessTest, AnXmodemUploadArrivesAsWholeProductRecords) {
  if (GetParam() == Carrier::kTelnet) GTEST_SKIP() << "XMODEM sends control bytes unescaped";
  const std::string products = HostileProducts(40);
  platform::testing::WriteTestFile(callerDir() + "/SHOP1.DPT", products);
  Start();
  IntoStoreManagerMenu();
  Expect(kManagerMenu, "5", &managerMenu_);
  Expect("Download Protocol: ", "X");
  // sx may still be waiting for the last acknowledgement when the door's menu comes, and end
  // with a complaint; the file is what counts.
  Transfer({"timeout", "20", "sx", "SHOP1.DPT"});
  Expect("to Continue ", "\r");
  ArrivesWhole(kManagerMenu, managerMenu_);
  // The script cut the block padding back to whole product records.
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products) << mall.Read("SHOP1.DPT").size();
  line_->Type("9");
  Expect(kMainMenu, "Q");
  Ended();
}

// The store file sent into the product slot is refused, said so, and the product file callers
// see stays as it was. (XMODEM, whose transfers end at once: the refusal is the same whatever the
// protocol.)
TEST_P(TransferProcessTest, AStoreFileUploadedIntoTheProductSlotIsRefused) {
  if (GetParam() == Carrier::kTelnet) GTEST_SKIP() << "XMODEM sends control bytes unescaped";
  const std::string products = mall.Read("SHOP1.DPT");
  platform::testing::WriteTestFile(callerDir() + "/SHOP1.DPT", mall.Read("SHOP1.STR"));
  Start();
  IntoStoreManagerMenu();
  Expect("Quit to Main Menu", "5");
  Expect("Download Protocol: ", "X");
  line_->RunOnLine({"timeout", "20", "sx", "SHOP1.DPT"}, callerDir());
  EXPECT_TRUE(line_->WaitFor("it is no product file.", 30000));
  AfterTransfer("to Continue ", "\r", "Quit to Main Menu");
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  EXPECT_FALSE(mall.Exists("SHOP1.DPT.UP1"));
  line_->Type("9");
  Quit();
}

// The owner downloads the orders with rz, a caller on node 2 sends an order to the store through
// a door of its own, then the owner deletes the orders: the two downloaded go, node 2's stays.
TEST_P(TransferProcessTest, AnOrderPlacedAfterTheDownloadOutlivesTheOwnersDelete) {
  const std::string downloaded = "\x01\r\nNAME: Old One\r\n\x01\r\nNAME: Old Two\r\n";
  mall.Write("SHOP1.ORD", downloaded);
  WriteCart(mall, WagonAndBookCart(), 2);
  const std::string secondNode = mall.WriteNodeDropFiles(2);
  Start();
  IntoStoreManagerMenu();
  Expect("Quit to Main Menu", "1");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(line_->RunOnLine({"timeout", "60", "rz", "--restricted"}, callerDir()), 0);
  EXPECT_EQ(platform::testing::ReadTestFile(callerDir() + "/SHOP1.ORD"), downloaded);

  {
    portico::testing::PtyCaller node2;
    ASSERT_TRUE(node2.ok());
    ASSERT_TRUE(node2.Start(door_, mall.path(), {secondNode}));
    const auto expect = [&](const std::string& marker, const std::string& keys) {
      ASSERT_TRUE(node2.WaitFor(marker, 10000)) << "node 2 never saw " << marker;
      node2.Send(keys);
    };
    CheckoutAnswers answers;
    expect("\x1b[6n", "\x1b[12;1R");
    expect("to Continue ", "\r");
    expect("uit Back to BBS", "B");
    expect("to Quit : ", "\r");
    expect("Phone # is", "\r");
    expect("Quit to Main Menu", "7");
    for (const auto* address : {&answers.shipTo, &answers.billTo}) {
      for (const std::string& answer : *address) expect(": ", answer + "\r");
      expect("Is This Correct [Y/n] : ", "Y");
    }
    expect("Method of Shipment:", "1");
    expect("[Y/N]: ", "Y");
    expect("Continue Processing Order [Y/n] : ", "Y");
    expect("Method of Payment:", "9\r");
    expect("Continue Processing Order [Y/n] : ", "Y");
    expect(" Selection: ", "1");  // to the store
    expect("uit Back to BBS", "Q");
    EXPECT_EQ(node2.WaitForExit(10000), 0);
  }
  const std::vector<std::string> before = malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  ASSERT_EQ(before.size(), 3u);

  AfterTransfer("Quit to Main Menu", "7", "2 orders deleted. 1 order that came in since stays");
  Expect("to Continue ", "\r");
  Expect("Quit to Main Menu", "9");
  Quit();
  const std::vector<std::string> left = malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], before[2]);
  EXPECT_NE(left[0].find("Carol Caller"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, TransferProcessTest,
                         ::testing::Values(Carrier::kPty, Carrier::kStdio, Carrier::kTelnet),
                         [](const auto& named) {
                           switch (named.param) {
                             case Carrier::kPty:
                               return "Pty";
                             case Carrier::kStdio:
                               return "Stdio";
                             case Carrier::kTelnet:
                               break;
                           }
                           return "Telnet";
                         });

}  // namespace
}  // namespace mall::testing
