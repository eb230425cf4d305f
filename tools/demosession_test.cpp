// The demo as a new user meets it: the built shopdoor's local session on the demo mall that
// `mallutil demo` writes, in an 80 x 25 tmux window, from the main menu through a product ordered
// and a checkout to an order sent to the store.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "malldata/orderform.h"
#include "platform/builtprogram_testing.h"
#include "platform/files_testing.h"
#include "platform/tmux_testing.h"

namespace tools {
namespace {

using namespace mall::testing;

namespace fs = std::filesystem;

// The orders of each store order file of `directory` (not the carts, named by digits alone).
std::map<std::string, std::vector<std::string>> StoreOrders(const std::string& directory) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".ORD") continue;
    if (name.substr(0, name.size() - 4).find_first_not_of("0123456789") == std::string::npos)
      continue;
    files[name] = malldata::SplitOrders(platform::testing::ReadTestFile(entry.path().string()));
  }
  return files;
}

TEST(ShopdoorDemo, ANewUserSendsAnOrderFromTheMainMenu) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string door = platform::testing::BuiltProgram("shopdoor");
  const std::string mallutil = platform::testing::BuiltProgram("mallutil");
  ASSERT_EQ(access(door.c_str(), X_OK), 0) << door;
  if (access(mallutil.c_str(), X_OK) != 0) GTEST_SKIP() << "mallutil is not built";

  MallDir scratch;
  const std::string mall = scratch.path() + "/demo-mall";
  ASSERT_EQ(std::system(("'" + mallutil + "' demo '" + mall + "' >/dev/null 2>&1").c_str()), 0);
  const auto before = StoreOrders(mall);
  platform::testing::WriteTestFile(
      mall + "/run.sh",
      "TERM=xterm-256color '" + door + "' LOCAL\necho $? > exit.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall, "shopdoor-demo", "set -g alternate-screen off\n");
  ASSERT_TRUE(tmux.Start("sh run.sh"));

  // Waits for every text, then types the keys.
  auto step = [&](std::initializer_list<std::string> texts, const std::string& keys) {
    ASSERT_TRUE(tmux.WaitForSettledScreen(texts)) << tmux.Screen();
    tmux.Keys(keys);
  };
  // Waits, then types a text and Enter.
  auto answer = [&](std::initializer_list<std::string> texts, const std::string& text) {
    step(texts, "-l '" + text + "'");
    tmux.Keys("Enter");
  };
  step({"Storevia Version .90 InterBBS Shopping Center"}, "Enter");
  step({"Main Menu"}, "B");
  step({"to Quit :"}, "Enter");
  step({"Phone # is"}, "Enter");
  step({"Quit to Main Menu"}, "3");
  step({"Product Number To Read :"}, "1 Enter");
  step({"Vendor"}, "O");
  step({"Quantity to Buy:"}, "1 Enter");
  step({"Product Ordered."}, "x");
  step({"to Continue"}, "Enter");
  step({"Quit to Main Menu"}, "7");
  for (const char* heading : {"SHIPPING ADDRESS INFORMATION", "BILLING INFORMATION"}) {
    answer({heading, "Name or Company:"}, "Nell Newcomer");
    answer({"Street Address :"}, "7 Demo Lane");
    answer({"City/State/Zip :"}, "Springfield, IL 62701");
    answer({"Phone Number   :"}, "555-0142");
    step({"Is This Correct"}, "Y");
  }
  // The first method each store offers is taken: look at what the menu lists.
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Select Method of Shipment:"})) << tmux.Screen();
  const std::string shipping = tmux.Screen();
  const size_t bracket = shipping.find("[");
  ASSERT_NE(bracket, std::string::npos);
  tmux.Keys(std::string(1, shipping[bracket + 1]));
  step({"Do you live in the state of"}, "N");
  step({"Your Order Totals:", "Continue Processing Order"}, "Y");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Select Method of Payment:"})) << tmux.Screen();
  const std::string payment = tmux.Screen();
  const std::string method = payment.find("[9] Check") != std::string::npos ? "9" : "8";
  tmux.Keys(method + " Enter");
  step({"Type Payment Extra", "Continue Processing Order"}, "Y");
  step({"Please Select Method of Sending Order:", "Selection:"}, "1");
  step({"Main Menu"}, "Q");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Returning you to DOS"})) << tmux.Screen();

  // One store order file has one order more, the caller's, and the cart is gone.
  std::vector<std::string> sent;
  for (const auto& [name, orders] : StoreOrders(mall)) {
    const auto old = before.find(name);
    const size_t had = old == before.end() ? 0 : old->second.size();
    if (orders.size() == had + 1) sent.push_back(orders.back());
    EXPECT_LE(orders.size(), had + 1) << name;
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("NAME: Nell Newcomer\r\n"), std::string::npos);
  EXPECT_NE(sent[0].find("Item #  1\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(mall + "/1.ORD"));
}

}  // namespace
}  // namespace tools
