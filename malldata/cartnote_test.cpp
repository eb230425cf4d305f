// The cart note: what it keeps, and what the next call learns from it of an order a killed call
// was appending.
#include "malldata/cartnote.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "malldata/malldata_testing.h"
#include "platform/clock.h"
#include "platform/files_testing.h"

namespace malldata {
namespace {

class CartNoteTest : public testing::MallDirTest {};

TEST_F(CartNoteTest, KeepsTheStoreTheInheritedLinesAndTheOrderBeingSent) {
  EXPECT_EQ(CartNoteFileName(12), "CART.12");
  Result<CartNote> none = ReadCartNote(In("CART.1"));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->storeCode, "");
  EXPECT_FALSE(none->sending);

  SendingOrder sending{.orderFileName = "SHOP1.ORD",
                       .device = 2049,
                       .inode = 77,
                       .modifiedSeconds = 1700000000,
                       .modifiedNanoseconds = 5,
                       .offset = 812,
                       .length = 640,
                       .hash = 0xfedcba9876543210ull,
                       .headLength = 640,
                       .headHash = 1,
                       .beforeLength = 64,
                       .beforeHash = 2};
  ASSERT_TRUE(WriteCartNote(In("CART.1"), {.storeCode = "SHOP1", .inheritedLines = 3}).ok());
  ASSERT_TRUE(NoteSending(In("cart.1"), sending).ok());
  Result<CartNote> note = ReadCartNote(In("CART.1"));
  ASSERT_TRUE(note.ok());
  EXPECT_EQ(note->storeCode, "SHOP1");
  EXPECT_EQ(note->inheritedLines, 3);
  ASSERT_TRUE(note->sending);
  EXPECT_EQ(note->sending->orderFileName, "SHOP1.ORD");
  EXPECT_EQ(note->sending->hash, sending.hash);
  EXPECT_EQ(note->sending->beforeHash, 2u);

  // A SENDING line cut short by a kill is no order being sent; a code that is no store code
  // names no store.
  const std::string text = ReadRaw("CART.1");
  WriteRaw("CART.1", text.substr(0, text.size() - 20));
  EXPECT_FALSE(ReadCartNote(In("CART.1"))->sending);
  EXPECT_EQ(ReadCartNote(In("CART.1"))->storeCode, "SHOP1");
  WriteRaw("CART.1", "STORE ../ETC\r\nINHERITED -4\r\n");
  EXPECT_EQ(ReadCartNote(In("CART.1"))->storeCode, "");
  EXPECT_EQ(ReadCartNote(In("CART.1"))->inheritedLines, 0);
  // A note with nothing to say is no note.
  ASSERT_TRUE(WriteCartNote(In("CART.1"), {}).ok());
  EXPECT_FALSE(platform::FileExists(In("CART.1")));
}

// Emptied after each order, the note stays in place for the next one and says nothing meanwhile;
// whatever case it has on disk, that file is the one emptied.
TEST_F(CartNoteTest, AnEmptiedNoteSaysNothingAndServesTheNextOrder) {
  ASSERT_TRUE(EmptyCartNote(In("CART.1")).ok());
  EXPECT_FALSE(platform::FileExists(In("CART.1"))) << "a missing note made by emptying";

  const SendingOrder sending{.orderFileName = "SHOP1.ORD", .offset = 10, .length = 5};
  ASSERT_TRUE(WriteCartNote(In("cart.1"), {.storeCode = "SHOP1", .inheritedLines = 2}).ok());
  ASSERT_TRUE(NoteSending(In("CART.1"), sending).ok());
  ASSERT_TRUE(EmptyCartNote(In("CART.1")).ok());
  EXPECT_EQ(ReadRaw("cart.1"), "");
  Result<CartNote> emptied = ReadCartNote(In("CART.1"));
  ASSERT_TRUE(emptied.ok());
  EXPECT_EQ(emptied->storeCode, "");
  EXPECT_EQ(emptied->inheritedLines, 0);
  EXPECT_FALSE(emptied->sending);

  // The next order's note in the same file, nothing of the last one left in it.
  ASSERT_TRUE(WriteCartNote(In("CART.1"), {.storeCode = "SHOP2"}).ok());
  ASSERT_TRUE(NoteSending(In("CART.1"), {.orderFileName = "SHOP2.ORD", .length = 7}).ok());
  EXPECT_NE(ReadRaw("cart.1").find("SENDING SHOP2.ORD"), std::string::npos);
  EXPECT_NE(access((dir_ + "/CART.1").c_str(), F_OK), 0) << "a second variant of the note";
  Result<CartNote> next = ReadCartNote(In("CART.1"));
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->storeCode, "SHOP2");
  EXPECT_EQ(next->inheritedLines, 0);
  ASSERT_TRUE(next->sending);
  EXPECT_EQ(next->sending->orderFileName, "SHOP2.ORD");
  EXPECT_EQ(next->sending->length, 7);
}

// An order being appended when the call was killed, and what happened to the store order file
// before the next call looked: whether the order is there is told where the file shows it.
TEST_F(CartNoteTest, TheNextCallTellsWhetherTheOrderWentIn) {
  const std::string order = "\x01\r\nThe order of the killed call\r\n" + std::string(300, 'o');
  const std::string other = "\x01\r\nAnother node's order\r\n" + std::string(280, 'x');
  // It ends 96 bytes before a page boundary of the file, so the order crosses it: a write cut
  // short by a kill ends there.
  const std::string earlier = "\x01\r\nAn earlier order\r\n" + std::string(4000 - 21, 'e');
  using Change = std::function<void(const std::string& path)>;
  auto append = [](std::string text) -> Change {
    return [text](const std::string& path) { platform::testing::AppendTestFile(path, text); };
  };
  struct Case {
    std::string what;
    std::string before;   // the store order file when the order was about to go in
    std::string written;  // what of the order the killed call wrote
    std::vector<Change> since;
    Sent sent;
    std::string after;  // the store order file after the next call looked ("=" as it was)
  };
  const Change emptied = [](const std::string& path) { truncate(path.c_str(), 0); };
  const Change deleted = [](const std::string& path) { unlink(path.c_str()); };
  const std::string torn = order.substr(0, 4096 - earlier.size());
  const std::vector<Case> cases{
      {"killed before the write", earlier, "", {}, Sent::kNo, "="},
      {"killed after the write", earlier, order, {}, Sent::kYes, "="},
      {"another order came after it", earlier, order, {append(other)}, Sent::kYes, "="},
      {"another order came where it would have gone", earlier, "", {append(other)}, Sent::kNo, "="},
      {"the write cut short at the end of the file", earlier, torn, {}, Sent::kNo, earlier},
      {"the write cut short, another order after it",
       earlier,
       torn,
       {append(other)},
       Sent::kUnknown,
       "="},
      {"sent on by postrel (emptied)", earlier, order, {emptied}, Sent::kUnknown, "="},
      {"emptied and filled again",
       earlier,
       order,
       {emptied, append(other + other + other)},
       Sent::kUnknown,
       "="},
      {"taken away by the owner", earlier, order, {deleted}, Sent::kUnknown, ""},
      {"the first order of the file, emptied", "", order, {emptied}, Sent::kUnknown, "="},
      {"the first order of the file, another order in its place",
       "",
       "",
       {append(other)},
       Sent::kUnknown,
       "="},
      {"the first order of the file, killed before the write", "", "", {}, Sent::kNo, "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/SHOP1.ORD";
    WriteRaw("SHOP1.ORD", c.before);
    Result<SendingOrder> place = [&] {
      Result<platform::FileHandle> file =
          platform::OpenExisting(In("SHOP1.ORD"), platform::Access::kRead);
      EXPECT_TRUE(file.ok());
      return SendingPlace(*file, "SHOP1.ORD", static_cast<int64_t>(c.before.size()), order);
    }();
    ASSERT_TRUE(place.ok());
    if (!c.written.empty()) platform::testing::AppendTestFile(path, c.written);
    for (const Change& change : c.since) change(path);
    const std::string looked = platform::FileExists(In("SHOP1.ORD")) ? ReadRaw("SHOP1.ORD") : "";
    Result<SentFinding> found = FindSentOrder(In("SHOP1.ORD"), *place);
    ASSERT_TRUE(found.ok()) << found.failure().detail;
    EXPECT_EQ(found->sent, c.sent) << found->why;
    if (c.sent != Sent::kYes) {
      EXPECT_FALSE(found->why.empty());
    }
    const std::string now = platform::FileExists(In("SHOP1.ORD")) ? ReadRaw("SHOP1.ORD") : "";
    EXPECT_EQ(now, c.after == "=" ? looked : c.after);
  }
}

TEST_F(CartNoteTest, ALockedStoreOrderFileIsWaitedForAsTheWaitSays) {
  WriteRaw("SHOP1.ORD", "x");
  Result<platform::FileHandle> holder =
      platform::OpenExisting(In("SHOP1.ORD"), platform::Access::kReadWrite);
  ASSERT_TRUE(holder.ok());
  Result<SendingOrder> place = SendingPlace(*holder, "SHOP1.ORD", 1, "order");
  ASSERT_TRUE(place.ok());
  Result<platform::WholeFileLock> held = platform::WholeFileLock::Acquire(*holder);
  ASSERT_TRUE(held.ok());
  platform::TestClock clock;
  Result<SentFinding> found =
      FindSentOrder(In("SHOP1.ORD"), *place, {.limitSeconds = 2, .clock = &clock});
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.failure().code, platform::failure::kDeviceTimeout);
}

}  // namespace
}  // namespace malldata
