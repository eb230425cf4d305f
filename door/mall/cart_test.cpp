// The shopping cart: ordering, the running total, the inventory, viewing with deletions and
// cancelling.
#include "door/mall/cart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "malldata/product.h"
#include "platform/clock_testing.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/goldenscreen_testing.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

using platform::FitText;

class CartTest : public ::testing::Test {
 protected:
  CartTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
  }
  std::vector<malldata::CartLine> CartLines() const {
    std::vector<malldata::CartLine> lines;
    auto count = malldata::CartLineCount(mall.File("1.ORD"));
    for (int i = 1; count.ok() && i <= *count; ++i)
      lines.push_back(*malldata::ReadCartLine(mall.File("1.ORD"), i));
    return lines;
  }
  double Inventory(int number) const {
    return malldata::ReadProduct(mall.File("SHOP1.DPT"), number)->inventory;
  }
  // Show product `number`, "O", the quantity; then the acknowledgement when it was ordered, the
  // pause of the single-product display.
  static std::vector<Step> OrderOne(int number, const std::string& quantity, bool ordered) {
    std::vector<Step> steps{Keys("3"), Keys(std::to_string(number) + "\r"), Keys("O"),
                            Keys(quantity + "\r")};
    if (ordered) steps.push_back(Keys("x"));
    steps.push_back(Enter());
    return steps;
  }
  static std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  MallDir mall;
};

TEST_F(CartTest, OrderWritesTheCartLineAndTakesTheInventory) {
  struct Case {
    double inventory;
    int weight;
    std::string typed;
    int16_t quantity;  // 0: nothing ordered
    std::string message;
  };
  constexpr double kUnlimited = malldata::kUnlimitedInventory;
  const Case cases[] = {
      {5, 1, "1.4", 1, ""},
      {5, 1, "2.5", 2, ""},
      {5, 3, "3.5", 4, ""},
      {5, 1, "0.9", 0, ""},
      {5, 1, "abc", 0, ""},
      {5, 1, "-3", 0, ""},
      {2, 1, "2.4", 0, "I'm Sorry but we do not have that many in stock. "},
      {2, 1, "2", 2, ""},
      {kUnlimited, 0, "32767", 32767, ""},
      {kUnlimited, 0, "40000", 0, "Sorry, we can take at most 32767 of one product on one line. "},
      {kUnlimited, 0, "1000000", 0,
       "Sorry, we can take at most 32767 of one product on one line. "},
      {kUnlimited, 1000, "33", 0, "Sorry, that line would weigh more than 32767 ounces. "},
      {kUnlimited, 1000, "32", 32, ""},
  };
  for (const Case& c : cases) {
    MallDir fresh;
    fresh.WriteDropFiles();
    fresh.WriteScreenFiles();
    AddToyBarn(fresh, {MakeProduct("W1", "TOYS", "Widget", 1.25, c.inventory, c.weight)});
    const bool ordered = c.quantity != 0;
    DoorRun run(fresh, IntoTheStore(Then(OrderOne(1, c.typed, ordered), {Keys("Q")})));
    // The session ends with the script (carrier lost) inside the store, so the cart stays.
    ASSERT_TRUE(run.scriptUsedUp);
    auto line = malldata::ReadCartLine(fresh.File("1.ORD"), 1);
    const double inventory = malldata::ReadProduct(fresh.File("SHOP1.DPT"), 1)->inventory;
    const std::string after = run.snapshots[8].sent;
    if (!c.message.empty()) {
      EXPECT_NE(after.find(At(21, 2) + Ansi(11, 0) + c.message), std::string::npos) << c.typed;
    } else if (!ordered) {
      EXPECT_EQ(after.find(At(21, 2)), std::string::npos) << c.typed;
    }
    if (!ordered) {
      EXPECT_FALSE(fresh.Exists("1.ORD")) << c.typed;
      EXPECT_EQ(inventory, c.inventory) << c.typed;
      continue;
    }
    ASSERT_TRUE(line.ok()) << c.typed;
    EXPECT_EQ(line->stockNumber, FitText("W1", 10));
    EXPECT_EQ(line->department, FitText("TOYS", 30));
    EXPECT_EQ(line->description, FitText("Widget", 80));
    EXPECT_EQ(line->quantity, c.quantity) << c.typed;
    EXPECT_EQ(line->weight, c.quantity * c.weight) << c.typed;
    EXPECT_DOUBLE_EQ(line->amount, c.quantity * 1.25) << c.typed;
    EXPECT_EQ(inventory, c.inventory - c.quantity) << c.typed;
    EXPECT_NE(
        run.snapshots[8].sent.find(At(21, 2) + Ansi(11, 0) + "Product Ordered. Press [ENTER] : "),
        std::string::npos);
  }
}

TEST_F(CartTest, RunningTotalRoundsHalfToEvenAndShowsOnTheProductScreen) {
  AddToyBarn(mall,
             {MakeProduct("A", "TOYS", "Apple", 1.5, 10), MakeProduct("B", "TOYS", "Bean", 0.5, 10),
              MakeProduct("C", "TOYS", "Corn", 1.0, 10)});
  // Forward from 1: 3 apples at 1.50 (4.5 gives 4), one bean at 0.50 (4.5 again gives 4).
  DoorRun run(mall,
              IntoTheStore({Keys("1"), Keys("1\r"), Keys("O"), Keys("3\r"), Keys("x"), Keys("o"),
                            Keys("1\r"), Keys("x"), Keys("n"), Enter(), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 15u);
  EXPECT_NE(run.snapshots[6].sent.find(Placed(" 0", 19, 55, 4, 7)), std::string::npos);
  EXPECT_NE(run.snapshots[9].sent.find(Placed(" 4", 19, 55, 4, 7)), std::string::npos);
  EXPECT_NE(run.snapshots[12].sent.find(Placed(" 4", 19, 55, 4, 7)), std::string::npos);
  const auto lines = CartLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[0].amount, 4.5);
  EXPECT_DOUBLE_EQ(lines[1].amount, 0.5);
  EXPECT_EQ(Inventory(1), 7);
  EXPECT_EQ(Inventory(2), 9);
}

TEST_F(CartTest, SalePriceIsChargedAndAnEarlierCartIsExtended) {
  AddToyBarn(mall);
  malldata::CartLine earlier;
  earlier.stockNumber = FitText("OLD", 10);
  ASSERT_TRUE(malldata::AppendCartLine(mall.File("1.ORD"), earlier).ok());
  DoorRun run(mall, IntoTheStore(Then(OrderOne(3, "2", true), {Keys("Q")})));
  const auto lines = CartLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].stockNumber, FitText("OLD", 10));
  EXPECT_EQ(lines[1].stockNumber, FitText("T2", 10));
  EXPECT_EQ(lines[1].department, FitText("toys", 30));
  EXPECT_DOUBLE_EQ(lines[1].amount, 7.0);
  EXPECT_EQ(lines[1].weight, 4);
}

TEST_F(CartTest, InventoryIsReadAgainWhenTheOrderIsTaken) {
  AddToyBarn(mall);
  RunOptions options;
  options.beforeStep = [&](size_t step) {
    if (step != 7) return;  // the quantity is about to be typed: the stock changes meanwhile
    auto product = *malldata::ReadProduct(mall.File("SHOP1.DPT"), 1);
    product.inventory = 50;
    ASSERT_TRUE(malldata::WriteProduct(mall.File("SHOP1.DPT"), 1, product).ok());
  };
  DoorRun run(mall, IntoTheStore(Then(OrderOne(1, "2", true), {Keys("Q")})), options);
  EXPECT_EQ(Inventory(1), 48);
  EXPECT_DOUBLE_EQ(CartLines().at(0).amount, 20);
}

// The product file replaced or edited while the caller looks at a product: the order takes
// stock only from the product shown at the price shown; otherwise the caller is told it is no
// longer available, nothing is taken, and the session goes on.
TEST_F(CartTest, AProductReplacedUnderTheCallerIsNoLongerAvailable) {
  auto pencils = MakeProduct("PENCIL", "TOYS", "Pencil set", 1, 50);
  auto watch = MakeProduct("WATCH", "TOYS", "Gold watch", 900, 1);
  struct Case {
    std::string what;
    std::vector<malldata::ProductRecord> replacement;  // SHOP1.DPT once the product is shown
  };
  const std::vector<Case> cases{
      {"another product under its number", {pencils, watch}},
      {"fewer products than its number", {watch}},
      {"a new price",
       {watch,
        [&] {
          auto p = pencils;
          p.amount = 2;
          return p;
        }()}},
      {"no product file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MallDir fresh;
    fresh.WriteDropFiles();
    fresh.WriteScreenFiles();
    AddToyBarn(fresh, {watch, pencils});
    RunOptions options;
    options.beforeStep = [&](size_t step) {
      if (step != 7) return;  // product 2 is shown, the quantity about to be typed
      std::string bytes;
      for (const auto& p : c.replacement) bytes += malldata::SerializeProduct(p);
      if (c.replacement.empty()) {
        std::remove(fresh.File("SHOP1.DPT").c_str());
      } else {
        fresh.Write("SHOP1.DPT", bytes);
      }
    };
    DoorRun run(fresh, IntoTheStore(Then(OrderOne(2, "1", false), {Keys("9"), Keys("Q")})),
                options);
    EXPECT_TRUE(run.ended);
    EXPECT_NE(run.sent.find("I'm Sorry but that product is no longer available. "),
              std::string::npos);
    EXPECT_EQ(run.sent.find("ERROR!"), std::string::npos);
    EXPECT_FALSE(fresh.Exists("1.ORD"));
    EXPECT_FALSE(fresh.Exists("PORTICO.ERR"));
    // The session ended as a caller's does, its drop file written back.
    EXPECT_NE(run.sent.find("reloads."), std::string::npos);
    std::string bytes;
    for (const auto& p : c.replacement) bytes += malldata::SerializeProduct(p);
    EXPECT_EQ(fresh.Exists("SHOP1.DPT") ? fresh.Read("SHOP1.DPT") : "", bytes);
  }
}

TEST_F(CartTest, ACallThatEndsAtTheAcknowledgementHasTakenTheStockOfItsLine) {
  AddToyBarn(mall);
  // The caller hangs up at "Product Ordered. Press [ENTER] : ".
  DoorRun run(mall, IntoTheStore({Keys("3"), Keys("1\r"), Keys("O"), Keys("2\r")}));
  ASSERT_TRUE(run.scriptUsedUp);
  EXPECT_NE(run.sent.find("Product Ordered. Press [ENTER] : "), std::string::npos);
  ASSERT_EQ(CartLines().size(), 1u);
  EXPECT_EQ(Inventory(1), 3);
}

TEST_F(CartTest, AllTheStockOrderedLeavesNoneForTheNextOrder) {
  AddToyBarn(mall, {MakeProduct("W1", "TOYS", "Widget", 1, 2)});
  DoorRun run(
      mall, IntoTheStore(Then(Then(OrderOne(1, "2", true), OrderOne(1, "1", false)), {Keys("Q")})));
  EXPECT_EQ(Inventory(1), 0);
  EXPECT_EQ(CartLines().size(), 1u);
  EXPECT_NE(run.snapshots[14].sent.find("I'm Sorry but we do not have that many in stock. "),
            std::string::npos);
}

// Callers on sixteen nodes at once, each shown the product while five are in stock, each
// ordering one: five orders are taken, the other callers are told there are not that many, and
// the stock ends at 0. Each node is a process of its own, as on a BBS.
TEST_F(CartTest, NodesRacingForTheLastItemsNeverTakeMoreThanThereIs) {
  constexpr int kNodes = 16;
  AddToyBarn(mall, {MakeProduct("W1", "TOYS", "Widget", 1, 5)});
  std::vector<std::string> configs;
  for (int node = 1; node <= kNodes; ++node) configs.push_back(mall.WriteNodeDropFiles(node));
  int shown[2];
  int go[2];
  ASSERT_EQ(pipe(shown), 0);
  ASSERT_EQ(pipe(go), 0);
  // Show product 1, "O", the quantity 1; then the acknowledgement or a key the pause ignores,
  // and the pause. The script then runs out inside the store, so the cart stays.
  const std::vector<Step> script =
      IntoTheStore({Keys("3"), Keys("1\r"), Keys("O"), Keys("1\r"), Keys("x"), Enter()});
  constexpr size_t kQuantityStep = kOrderMenuStep + 3;
  std::vector<pid_t> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(shown[0]);
      close(go[1]);
      RunOptions options;
      options.arguments = {configs[static_cast<size_t>(node - 1)]};
      options.beforeStep = [&](size_t step) {
        if (step != kQuantityStep) return;
        // Every node has read the product (5 in stock) before any of them orders.
        char byte = 'x';
        if (write(shown[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 0) _exit(100);
      };
      DoorRun run(mall, script, options);
      auto lines = malldata::CartLineCount(mall.File(std::to_string(node) + ".ORD"));
      _exit(run.scriptUsedUp ? (lines.ok() ? *lines : 0) : 101);
    }
    nodes.push_back(pid);
  }
  close(shown[1]);
  close(go[0]);
  char byte;
  int ready = 0;
  while (ready < kNodes && read(shown[0], &byte, 1) == 1) ++ready;
  EXPECT_EQ(ready, kNodes);
  close(go[1]);  // all order at once
  int orders = 0;
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LE(WEXITSTATUS(status), 1) << "node process failed";
    orders += WEXITSTATUS(status);
  }
  close(shown[0]);
  EXPECT_EQ(orders, 5);
  EXPECT_EQ(Inventory(1), 0);
}

TEST_F(CartTest, ViewShowsEachLineAndMarksDeletions) {
  AddToyBarn(mall);
  for (const char* stock : {"A1", "B2", "C3"}) {
    malldata::CartLine line;
    line.stockNumber = FitText(stock, 10);
    line.department = FitText("TOYS", 30);
    line.description = FitText(std::string("Thing ") + stock, 80);
    line.amount = 2.5;
    line.quantity = 2;
    line.weight = 6;
    ASSERT_TRUE(malldata::AppendCartLine(mall.File("1.ORD"), line).ok());
  }
  DoorRun run(mall, IntoTheStore({Keys("6"), Keys("n"), Keys("d"), Keys("x"), Enter(), Keys("6"),
                                  Keys("n"), Keys("q"), Enter(), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 14u);
  // The first line: each field's label and value in their colours, and the choices.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(run.snapshots[5].screen,
                                                     "door/mall/testdata/cartline.screen", 1, 23));
  EXPECT_EQ(RowText(run.snapshots[6].screen, 1), " Stock Number: B2");
  EXPECT_NE(run.snapshots[8].sent.find(Ansi(12, 0) + "End of Products"), std::string::npos);

  // The second view skips the deleted line; "q" ends it.
  EXPECT_EQ(RowText(run.snapshots[10].screen, 1), " Stock Number: A1");
  EXPECT_EQ(RowText(run.snapshots[11].screen, 1), " Stock Number: C3");
  EXPECT_NE(run.snapshots[12].sent.find("End of Products"), std::string::npos);

  const auto lines = CartLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].stockNumber, "DELETED   ");
  EXPECT_EQ(lines[1].description, FitText("Thing B2", 80));
  EXPECT_EQ(lines[1].quantity, 2);
  EXPECT_EQ(lines[0].stockNumber, FitText("A1", 10));
  EXPECT_EQ(lines[2].stockNumber, FitText("C3", 10));
}

TEST_F(CartTest, ViewOfAMissingEmptyOrAllDeletedCart) {
  AddToyBarn(mall);
  DoorRun missing(mall, IntoTheStore({Keys("6"), Enter(), Keys("Q")}));
  EXPECT_NE(missing.snapshots[5].sent.find(Ansi(12, 0) + "No Order Entered!"), std::string::npos);

  // A cart emptied after its order is kept for the node's next one and counts as none; one left
  // empty by an earlier call goes when the session starts.
  mall.Write("1.ORD", "");
  DoorRun emptied(mall, IntoTheStore({Keys("6"), Enter(), Keys("Q")}));
  EXPECT_NE(emptied.snapshots[5].sent.find(Ansi(12, 0) + "No Order Entered!"), std::string::npos);
  EXPECT_FALSE(mall.Exists("1.ORD"));

  mall.Write("1.ORD", "x");  // shorter than its first line
  DoorRun empty(mall, IntoTheStore({Keys("6"), Enter(), Keys("Q")}));
  EXPECT_NE(empty.snapshots[5].sent.find(Ansi(12, 0) + "No Orders Made..."), std::string::npos);
  EXPECT_FALSE(mall.Exists("1.ORD"));

  malldata::CartLine gone;
  malldata::MarkDeleted(gone);
  ASSERT_TRUE(malldata::AppendCartLine(mall.File("1.ORD"), gone).ok());
  ASSERT_TRUE(malldata::AppendCartLine(mall.File("1.ORD"), gone).ok());
  DoorRun deleted(mall, IntoTheStore({Keys("6"), Enter(), Keys("Q")}));
  EXPECT_EQ(RowText(deleted.snapshots[5].screen, 1), "End of Products");
  EXPECT_EQ(Count(deleted.snapshots[5].sent, "\x1b[2J"), 2u);
  EXPECT_TRUE(mall.Exists("1.ORD"));
}

TEST_F(CartTest, CancelDeletesTheCartAndKeepsTheInventoryTaken) {
  AddToyBarn(mall);
  DoorRun run(mall, IntoTheStore(Then(OrderOne(1, "2", true),
                                      {Keys("8"), Enter(), Keys("8"), Enter(), Keys("Q")})));
  EXPECT_NE(run.snapshots[11].sent.find(Ansi(12, 0) + "Deleting Your Order..."), std::string::npos);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_EQ(Inventory(1), 3);
  EXPECT_NE(run.snapshots[13].sent.find("Deleting Your Order..."), std::string::npos);
}

// Another program holds the product's record while the caller orders it (a node stopped in the
// middle of its update). The door waits as a key wait does: the caller's hang-up and the sysop's
// keys end the session at once, a holder that lets go lets the order through, and one that does
// not is given up on after the lock limit with the caller told and the holder logged.
TEST_F(CartTest, AnOrderWaitingForALockedRecordKeepsWatchingAndEndsAtTheLimit) {
  enum class Meanwhile { kHangUp, kSysopEnds, kHolderLetsGo, kNothing };
  struct Case {
    std::string what;
    Meanwhile meanwhile;
    bool ordered;
    std::string sent;  // what the caller receives, or "" for nothing in particular
  };
  const std::vector<Case> cases{
      {"the caller hangs up", Meanwhile::kHangUp, false, ""},
      {"the sysop ends the session", Meanwhile::kSysopEnds, false, "reloads."},
      {"the holder lets go", Meanwhile::kHolderLetsGo, true, "Product Ordered. Press [ENTER] : "},
      {"the holder keeps it", Meanwhile::kNothing, false,
       "I'm Sorry but this product is busy on another node. Try again later. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MallDir fresh;
    fresh.WriteDropFiles();
    fresh.WriteScreenFiles();
    AddToyBarn(fresh);
    std::optional<platform::FileHandle> holderFile;
    std::optional<platform::RecordLock> held;
    bool stillWaitingSevenSecondsIn = false;
    RunOptions options;
    options.plan = [&](size_t step, platform::testing::ScriptedClock& clock,
                       ScriptedCaller& caller, platform::LocalConsole& console) {
      if (step != 7) return;  // product 1 shown, the quantity about to be typed
      auto file = platform::OpenExisting(fresh.File("SHOP1.DPT"), platform::Access::kReadWrite);
      ASSERT_TRUE(file.ok());
      holderFile.emplace(std::move(*file));
      auto lock = platform::RecordLock::Acquire(*holderFile, 0, malldata::kProductRecordSize);
      ASSERT_TRUE(lock.ok());
      held.emplace(std::move(*lock));
      const double started = static_cast<double>(clock.waitedMilliseconds()) / 1000;
      const double at = started + 5;
      switch (c.meanwhile) {
        case Meanwhile::kHangUp:
          clock.At(at, [&] { caller.HangUp(); });
          break;
        case Meanwhile::kSysopEnds:
          clock.At(at, [&] { console.QueueKey(platform::key::kF8); });
          break;
        case Meanwhile::kHolderLetsGo:
          clock.At(at, [&] { held.reset(); });
          break;
        case Meanwhile::kNothing:
          break;
      }
      clock.At(started + 7, [&] { stillWaitingSevenSecondsIn = true; });
    };
    DoorRun run(fresh, IntoTheStore(Then(OrderOne(1, "2", c.ordered), {Keys("9"), Keys("Q")})),
                options);
    EXPECT_TRUE(run.ended);
    if (!c.sent.empty()) {
      EXPECT_NE(run.sent.find(c.sent), std::string::npos);
    }
    // Leaving the store takes the cart away; the stock of this call's lines stays taken.
    EXPECT_EQ(malldata::ReadProduct(fresh.File("SHOP1.DPT"), 1)->inventory, c.ordered ? 3 : 5);
    const bool endedInTheWait = c.meanwhile == Meanwhile::kHangUp ||
                                c.meanwhile == Meanwhile::kSysopEnds;
    // A session ended in the wait never reached the seventh second of it.
    if (endedInTheWait) {
      EXPECT_FALSE(stillWaitingSevenSecondsIn);
    }
    if (c.meanwhile == Meanwhile::kNothing) {
      const std::string log = fresh.Read("PORTICO.ERR");
      EXPECT_NE(log.find("Portico: ERROR #  24  in Line 361 "), std::string::npos) << log;
      EXPECT_NE(log.find("is locked by process " + std::to_string(getpid())), std::string::npos)
          << log;
    } else {
      EXPECT_FALSE(fresh.Exists("PORTICO.ERR"));
    }
  }
}

TEST(QuantityProblem, SixteenBitFieldsAndTheThirtyTwoBitTotal) {
  auto product = MakeProduct("W", "D", "w", 1, 1e12, 2);
  EXPECT_EQ(QuantityProblem(16383, product, 1, 0), std::nullopt);
  EXPECT_NE(QuantityProblem(16384, product, 1, 0), std::nullopt);  // 32768 ounces
  product.weightOunces = -2;
  EXPECT_NE(QuantityProblem(16385, product, 1, 0), std::nullopt);
  product.weightOunces = 0;
  EXPECT_EQ(QuantityProblem(32767, product, 1, 0), std::nullopt);
  EXPECT_NE(QuantityProblem(32768, product, 1, 0), std::nullopt);
  EXPECT_EQ(QuantityProblem(2, product, 1e9, 0), std::nullopt);
  EXPECT_NE(QuantityProblem(3, product, 1e9, 0), std::nullopt);
}

}  // namespace
}  // namespace mall::testing
