// Deleting what an owner took of a store order file: exactly those bytes go, orders that came in
// since stay, and a file that changed meanwhile keeps everything.
#include "malldata/takenorders.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "malldata/malldata_testing.h"
#include "malldata/orderform.h"
#include "platform/filelock.h"

namespace malldata {
namespace {

class TakenOrdersTest : public testing::MallDirTest {
 protected:
  static std::string Order(const std::string& name) {
    return "\x01\r\n---- NEW ORDER ----\r\nNAME: " + name + "\r\n Grand Total --- 38\r\n";
  }
  bool Exists(const std::string& name) const {
    struct stat info {};
    return stat((dir_ + "/" + name).c_str(), &info) == 0;
  }
};

TEST_F(TakenOrdersTest, OrdersAreCountedAtLineStartsWhateverEndsTheLines) {
  struct Case {
    std::string text;
    int64_t orders;
  };
  const Case cases[] = {
      {"", 0},
      {Order("A") + Order("B") + Order("C"), 3},
      {"\x01\nA\n\x01\nB\n", 2},
      {"\x01\rA\r\x01\rB\r", 2},
      {"a note before the orders\r\n" + Order("A"), 1},
      {"NAME: \x01 inside a line\r\n", 0},
      {"\x01", 1},
  };
  for (const Case& c : cases) {
    WriteRaw("SHOP1.ORD", c.text);
    Result<TakenOrders> taken = TakeOrders(In("SHOP1.ORD"));
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken->orders, c.orders) << c.text;
    EXPECT_EQ(taken->length, static_cast<int64_t>(c.text.size()));
  }
  Result<TakenOrders> none = TakeOrders(In("NOSUCH.ORD"));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, TakenOrders{});
  EXPECT_FALSE(Exists("NOSUCH.ORD"));  // looking creates nothing
}

TEST_F(TakenOrdersTest, ADeleteRemovesWhatWasTakenAndKeepsWhatCameSince) {
  WriteRaw("SHOP1.ORD", Order("A") + Order("B"));
  ASSERT_EQ(chmod((dir_ + "/SHOP1.ORD").c_str(), 0600), 0);
  Result<TakenOrders> taken = TakeOrders(In("SHOP1.ORD"));
  ASSERT_TRUE(taken.ok());
  // Another node's order, between the owner's download and the delete.
  ASSERT_TRUE(AppendTextLocked(In("SHOP1.ORD"), Order("C")).ok());
  Result<OrdersDeleted> deleted = DeleteTakenOrders(In("SHOP1.ORD"), *taken);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->stillThere);
  EXPECT_EQ(deleted->deleted, 2);
  EXPECT_EQ(deleted->kept, 1);
  EXPECT_EQ(ReadRaw("SHOP1.ORD"), Order("C"));
  struct stat info {};
  ASSERT_EQ(stat((dir_ + "/SHOP1.ORD").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // card numbers stay the owner's alone

  // With nothing come since, the file goes.
  Result<TakenOrders> rest = TakeOrders(In("SHOP1.ORD"));
  ASSERT_TRUE(rest.ok());
  deleted = DeleteTakenOrders(In("SHOP1.ORD"), *rest);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted->deleted, 1);
  EXPECT_EQ(deleted->kept, 0);
  EXPECT_FALSE(Exists("SHOP1.ORD"));
  // Nothing of the folder is left behind but what was there.
  EXPECT_TRUE(platform::ListFiles(platform::DosPath(dir_), "*")->empty());
}

TEST_F(TakenOrdersTest, AFileChangedSinceKeepsEverything) {
  WriteRaw("SHOP1.ORD", Order("A"));
  Result<TakenOrders> taken = TakeOrders(In("SHOP1.ORD"));
  ASSERT_TRUE(taken.ok());
  struct Case {
    const char* what;
    std::string now;  // empty: no file
  };
  const Case cases[] = {
      {"sent on and new orders came", Order("X") + Order("Y")},
      {"the same length, other bytes", Order("B")},
      {"shorter", "\x01\r\n"},
      {"deleted", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.now.empty()) {
      std::remove((dir_ + "/SHOP1.ORD").c_str());
    } else {
      WriteRaw("SHOP1.ORD", c.now);
    }
    Result<OrdersDeleted> deleted = DeleteTakenOrders(In("SHOP1.ORD"), *taken);
    ASSERT_TRUE(deleted.ok());
    EXPECT_FALSE(deleted->stillThere);
    EXPECT_EQ(deleted->deleted, 0);
    EXPECT_EQ(c.now.empty() ? !Exists("SHOP1.ORD") : ReadRaw("SHOP1.ORD") == c.now, true);
  }
}

// A node appending while the delete holds the lock waits, and its order lands in the file the
// name then gives, whichever of the two gets the lock first.
TEST_F(TakenOrdersTest, AnAppendWaitingForTheLockIsNeverLost) {
  for (int round = 0; round < 20; ++round) {
    WriteRaw("SHOP1.ORD", Order("A") + Order("B"));
    Result<TakenOrders> taken = TakeOrders(In("SHOP1.ORD"));
    ASSERT_TRUE(taken.ok());
    Result<OrdersDeleted> deleted = OrdersDeleted{};
    Status appended = Status::Ok();
    {
      Result<platform::LockedFile> held = platform::OpenLockedForWriting(In("SHOP1.ORD"));
      ASSERT_TRUE(held.ok());
      std::thread remover([&] { deleted = DeleteTakenOrders(In("SHOP1.ORD"), *taken); });
      std::thread writer([&] { appended = AppendTextLocked(In("SHOP1.ORD"), Order("C")); });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      held->lock.Release();
      remover.join();
      writer.join();
    }
    ASSERT_TRUE(deleted.ok());
    ASSERT_TRUE(appended.ok());
    EXPECT_TRUE(deleted->stillThere);
    EXPECT_EQ(ReadRaw("SHOP1.ORD"), Order("C")) << "round " << round;
  }
}

}  // namespace
}  // namespace malldata
