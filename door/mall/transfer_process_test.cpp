// Real transfers with lrzsz through the built shopdoor and the demo's "zdown.bat" and "zup.bat":
// the caller on the far end of a pseudo-terminal (the door's serial line with XON/XOFF, or its
// standard input and output) and in the telnet client on a telnet socket, running rz and sz
// against the door. Files full of 255, 0x11, 0x13 and ZMODEM's own escape byte must arrive byte
// for byte; an upload replaces the product file, an aborted one leaves it. Every transfer ends
// cleanly: the door's next screen arrives whole, one key typed then is answered, and nothing of
// the protocol's last frames was taken for the caller's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "door/mall/shop_testing.h"
#include "door/mall/transfercaller_testing.h"
#include "malldata/orderform.h"
#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace mall::testing {
namespace {

namespace fs = std::filesystem;

class TransferProcessTest : public ::testing::TestWithParam<Carrier> {
 protected:
  void SetUp() override {
    const char* buildDir = std::getenv("STOREVIA_BUILD_DIR");
    if (buildDir == nullptr) GTEST_SKIP() << "STOREVIA_BUILD_DIR not set";
    if (!OnPath("sz") || !OnPath("rz")) GTEST_SKIP() << "lrzsz is not installed";
    if (GetParam() == Carrier::kTelnet && !TelnetLine::Available())
      GTEST_SKIP() << "the telnet client is not installed";
    door_ = std::string(buildDir) + "/door/mall/shopdoor";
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
  // The last screen come so far that ends with `marker`, from the clear before it; the clock a
  // menu shows reads "hh:mm:ss".
  std::string Screen(const std::string& marker) {
    const std::string& received = line_->received();
    const size_t end = received.rfind(marker);
    if (end == std::string::npos) return "";
    size_t begin = received.rfind("\x1b[2J", end);
    if (begin == std::string::npos) begin = 0;
    static const std::regex kTime("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(received.substr(begin, end + marker.size() - begin), kTime,
                              "hh:mm:ss");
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
  const std::string products = HostileBytes(513 * 200);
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
  // which on a pty loses its closing "OO", and the door's rz is not left to wait that out.
  ArrivesWhole(kManagerMenu, managerMenu_);
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  line_->Type("5");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(Count(SinceTheTransfer(), kManagerMenu), 1u);

  // The caller's program cancels at once (ZMODEM's row of CAN bytes): the file stays.
  const std::string cancel(10, '\x18');
  EXPECT_TRUE(line_->WaitFor("\x18", 20000));  // rz has started and asks for the file
  line_->Type(cancel + std::string(10, '\b'));
  Expect("Quit to Main Menu", "9");
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  EXPECT_FALSE(mall.Exists("SHOP1.DPT.UP1"));
  Quit();
}

// XMODEM sends its data as it is, every 0x11 and 0x13 of the file on the door's line, in blocks of
// 128 bytes padded at the end: the script cuts the padding back to whole product records, which it
// can only do when the name the door gives it still says ".DPT".
TEST_P(TransferProcessTest, AnXmodemUploadArrivesAsWholeProductRecords) {
  if (GetParam() == Carrier::kTelnet) GTEST_SKIP() << "XMODEM sends control bytes unescaped";
  const std::string products = HostileBytes(513 * 40);
  platform::testing::WriteTestFile(callerDir() + "/SHOP1.DPT", products);
  Start();
  IntoStoreManagerMenu();
  Expect(kManagerMenu, "5", &managerMenu_);
  Expect("Download Protocol: ", "X");
  // sx may still be waiting for the last acknowledgement when the door's menu comes, and end
  // with a complaint; the file is what counts.
  Transfer({"timeout", "20", "sx", "SHOP1.DPT"});
  ArrivesWhole(kManagerMenu, managerMenu_);
  // The script cut the block padding back to whole product records.
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products) << mall.Read("SHOP1.DPT").size();
  line_->Type("9");
  Expect(kMainMenu, "Q");
  Ended();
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
