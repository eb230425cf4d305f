// The built shopdoor as a process, with the caller on a pseudo-terminal: one shopping trip from
// the opening screens through an order and back to the BBS.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "malldata/product.h"

namespace mall::testing {
namespace {

using Clock = std::chrono::steady_clock;

class PtyCaller {
 public:
  PtyCaller() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~PtyCaller() {
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slavePath() const { return slave_; }

  // Reads until `marker` appears after what was matched before, then until the line has been
  // quiet for a moment (the door is then waiting for a key). False on time-out.
  bool WaitFor(const std::string& marker, int timeoutMs = 8000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t at = received_.find(marker, matched_);
      if (at != std::string::npos) {
        matched_ = at + marker.size();
        while (Pump(150)) {
        }
        return true;
      }
      if (Clock::now() > deadline) return false;
      Pump(100);
    }
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  const std::string& received() const { return received_; }

 private:
  // Reads what is there within `ms`; false when nothing came.
  bool Pump(int ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0 || !(fd.revents & POLLIN)) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1;
  std::string slave_;
  std::string received_;
  size_t matched_ = 0;
};

struct Exchange {
  std::string marker;
  std::string keys;
};

// Runs the built door with the caller on a pseudo-terminal through `trip`: at each marker the
// caller types the keys. The trip orders 2 red wagons, looks at the cart and leaves the store.
void ShoppingTrip(const std::vector<Exchange>& trip) {
  const char* buildDir = std::getenv("STOREVIA_BUILD_DIR");
  if (buildDir == nullptr) GTEST_SKIP() << "STOREVIA_BUILD_DIR not set";
  const std::string program = std::string(buildDir) + "/door/mall/shopdoor";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  AddToyBarn(mall);
  PtyCaller caller;
  ASSERT_TRUE(caller.ok());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(mall.path().c_str()) != 0) _exit(127);
    setenv("STOREVIA_COM1", caller.slavePath().c_str(), 1);
    setenv("STOREVIA_COMM", "serial", 1);
    execl(program.c_str(), program.c_str(), "door.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }

  bool allSeen = true;
  for (const Exchange& step : trip) {
    if (!caller.WaitFor(step.marker)) {
      ADD_FAILURE() << "never saw " << step.marker;
      allSeen = false;
      break;
    }
    caller.Type(step.keys);
  }
  bool finished = allSeen && caller.WaitFor("reloads.");
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(20000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "shopdoor did not end";
  }
  ASSERT_TRUE(finished);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(caller.received().find("TOY BARN"), std::string::npos);
  EXPECT_NE(caller.received().find("Red wagon"), std::string::npos);
  EXPECT_NE(caller.received().find("Thank you for using "), std::string::npos);
  EXPECT_EQ(malldata::ReadProduct(mall.File("SHOP1.DPT"), 1)->inventory, 3);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

TEST(ShopdoorProcess, OneShoppingTripOverAPseudoTerminal) {
  ShoppingTrip({
      {"\x1b[6n", "\x1b[1;1R"},
      {"to Continue ", "\r"},
      {"uit Back to BBS", "B"},
      {"to Quit : ", "\r"},
      {"Phone # is", "\r"},
      {"Quit to Main Menu", "3"},
      {"Product Number To Read : ", "1\r"},
      {"\x1b[21;2f", "O"},
      {"Quantity to Buy: ", "2\r"},
      {"Product Ordered. Press [ENTER] : ", "x"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", "6"},
      {"] uit: ", "q"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", "9"},
      {"uit Back to BBS", "Q"},
  });
}

// The same trip with the menus worked by the terminal's own cursor keys (normal and application
// mode) and Enter. A letter of a sequence taken as a hot key would open the wrong screen and the
// trip would miss its next marker.
TEST(ShopdoorProcess, OneShoppingTripWithTheTerminalsCursorKeys) {
  const std::string down = "\x1b[B";
  const std::string up = "\x1bOA";
  ShoppingTrip({
      {"\x1b[6n", "\x1b[1;1R"},
      {"to Continue ", "\r"},
      {"uit Back to BBS", down + down + "\r"},  // item 3, the store browser
      {"to Quit : ", "\r"},
      {"Phone # is", "\r"},
      {"Quit to Main Menu", down + down + "\r"},  // item 3, one product
      {"Product Number To Read : ", "1\r"},
      {"\x1b[21;2f", "O"},
      {"Quantity to Buy: ", "2\r"},
      {"Product Ordered. Press [ENTER] : ", "x"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", up + up + up + up + "\r"},  // up from item 1: 9, 8, 7, 6, the cart
      {"] uit: ", "q"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", up + "\r"},  // item 9 leaves the store
      {"uit Back to BBS", "Q"},
  });
}

}  // namespace
}  // namespace mall::testing
