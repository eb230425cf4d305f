// The demo transfer scripts run the way the door runs them, `sh <batch> <port> <file>` on the
// caller's line, here a pair of pipes between a download script and an upload script.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "malldata/malldata_testing.h"
#include "platform/processes.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string Script(const std::string& name) { return std::string(STOREVIA_DEMO_DIR) + "/" + name; }

bool OnPath(const std::string& program) {
  platform::RunRequest request;
  request.argv = {"sh", "-c", "command -v \"$0\" >/dev/null", program};
  return platform::RealProcesses().Run(request) == 0;
}

class DemoScriptsTest : public malldata::testing::MallDirTest {
 protected:
  void SetUp() override {
    MallDirTest::SetUp();
    if (!OnPath("sz") || !OnPath("rz")) GTEST_SKIP() << "lrzsz is not installed";
    fs::create_directory(dir_ + "/caller");
    fs::create_directory(dir_ + "/mall");
  }

  // A script in `workingDirectory`, given up to 30 seconds.
  static platform::RunRequest Batch(const std::string& script, const std::string& file,
                                    const std::string& workingDirectory) {
    platform::RunRequest request;
    request.argv = {"timeout", "30", "sh", Script(script), "0", file};
    request.workingDirectory = workingDirectory;
    request.stderrFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return request;
  }

  // Runs a download script and an upload script against each other; their exit statuses.
  static std::pair<int, int> Transfer(platform::RunRequest down, platform::RunRequest up) {
    int toUp[2], toDown[2];
    EXPECT_EQ(::pipe2(toUp, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(toDown, O_CLOEXEC), 0);
    down.stdinFd = toDown[0];
    down.stdoutFd = toUp[1];
    up.stdinFd = toUp[0];
    up.stdoutFd = toDown[1];
    int downStatus = -1;
    std::thread sender([&] { downStatus = platform::RealProcesses().Run(down); });
    const int upStatus = platform::RealProcesses().Run(up);
    sender.join();
    for (int fd : {toUp[0], toUp[1], toDown[0], toDown[1], down.stderrFd, up.stderrFd}) ::close(fd);
    return {downStatus, upStatus};
  }

  // The names in a directory, hidden ones included.
  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ + "/" + sub)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

class ProtocolTest : public DemoScriptsTest, public ::testing::WithParamInterface<char> {};

TEST_P(ProtocolTest, UploadArrivesUnderTheNameTheDoorGaveInItsCaseOnDisk) {
  const std::string p(1, GetParam());
  std::string data;
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>((i * 37 + 11) % 256));
  WriteRaw("caller/upload-me.bin", data);
  WriteRaw("mall/shop1.dpt", "old products");

  // The caller's program sends whatever name it likes; the door names the file SHOP1.DPT and
  // the mall already has it as shop1.dpt.
  auto [downStatus, upStatus] = Transfer(Batch(p + "down.bat", "UPLOAD-ME.BIN", dir_ + "/caller"),
                                         Batch(p + "up.bat", "SHOP1.DPT", dir_ + "/mall"));
  EXPECT_EQ(downStatus, 0);
  EXPECT_EQ(upStatus, 0);
  EXPECT_EQ(Names("mall"), std::vector<std::string>{"shop1.dpt"});
  const std::string received = ReadRaw("mall/shop1.dpt");
  if (GetParam() == 'x') {
    // XMODEM sends whole 128-byte blocks, the last one padded with ^Z.
    ASSERT_EQ(received.size(), 3072u);
    EXPECT_EQ(received.substr(0, data.size()), data);
    EXPECT_EQ(received.substr(data.size()), std::string(72, '\x1a'));
  } else {
    EXPECT_EQ(received, data);
  }
}

TEST_P(ProtocolTest, BrokenUploadKeepsTheOldFile) {
  const std::string p(1, GetParam());
  WriteRaw("mall/SHOP1.STR", "old store");
  platform::RunRequest up = Batch(p + "up.bat", "SHOP1.STR", dir_ + "/mall");
  up.stdinFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the caller hung up
  up.stdoutFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_NE(platform::RealProcesses().Run(up), 0);
  for (int fd : {up.stdinFd, up.stdoutFd, up.stderrFd}) ::close(fd);
  EXPECT_EQ(ReadRaw("mall/SHOP1.STR"), "old store");
  EXPECT_EQ(Names("mall"), std::vector<std::string>{"SHOP1.STR"});
}

TEST_P(ProtocolTest, NamesOutsideTheMallDirectoryAreRefused) {
  const std::string p(1, GetParam());
  WriteRaw("secret", "not for callers");
  for (const std::string& script : {p + "down.bat", p + "up.bat"}) {
    for (const std::string& name :
         {std::string("../secret"), std::string("/etc/passwd"), std::string()}) {
      platform::RunRequest run = Batch(script, name, dir_ + "/mall");
      run.stdinFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      run.stdoutFd = ::open((dir_ + "/caller/received").c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      EXPECT_EQ(platform::RealProcesses().Run(run), 2) << script << " " << name;
      for (int fd : {run.stdinFd, run.stdoutFd, run.stderrFd}) ::close(fd);
      EXPECT_EQ(ReadRaw("caller/received"), "") << script << " " << name;
    }
  }
  EXPECT_EQ(ReadRaw("secret"), "not for callers");
  EXPECT_TRUE(Names("mall").empty());
}

TEST_F(DemoScriptsTest, XmodemPaddingIsTakenOffStoreAndProductFiles) {
  struct Case {
    std::string name;  // as the door names the upload
    size_t length;     // as sent
    size_t kept;       // as stored
  };
  // Other names, and files that are no whole records before the padding, keep it (see
  // UploadArrivesUnderTheNameTheDoorGaveInItsCaseOnDisk).
  const Case cases[] = {
      {"SHOP1.DPT", 2 * 513, 2 * 513},    // 1152 bytes arrive: 126 of padding
      {"shop1.str.4242.1~", 1254, 1254},  // 1280 arrive, under a temporary name
  };
  for (const Case& c : cases) {
    std::string data;
    for (size_t i = 0; i < c.length; ++i) data.push_back(static_cast<char>('a' + i % 26));
    WriteRaw("caller/send.bin", data);
    auto [downStatus, upStatus] = Transfer(Batch("xdown.bat", "send.bin", dir_ + "/caller"),
                                           Batch("xup.bat", c.name, dir_ + "/mall"));
    EXPECT_EQ(upStatus, 0) << c.name;
    const std::string kept = ReadRaw("mall/" + c.name);
    EXPECT_EQ(kept.size(), c.kept) << c.name;
    EXPECT_EQ(kept.substr(0, c.length), data) << c.name;
    fs::remove(dir_ + "/mall/" + c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProtocolTest, ::testing::Values('x', 'y', 'z'),
                         [](const ::testing::TestParamInfo<char>& named) {
                           return std::string(1, static_cast<char>(named.param - 32)) + "modem";
                         });

}  // namespace
}  // namespace tools
