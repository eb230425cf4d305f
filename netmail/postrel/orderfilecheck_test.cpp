/*
 * Tries the check of received order files on real files in a temporary folder, from the open to
 * the text that would be appended. A content case is written out, opened with OpenReceivedFile and
 * judged by CheckReceivedOrders; when it is taken, ReceivedOrderText reads it again in several
 * piece sizes, which must all give the same text. The other tests cover a file over the limit and
 * paths that are a FIFO or a folder. Reasons are compared in words, so a changed wording fails
 * here.
 */
#include "netmail/postrel/orderfilecheck.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

const std::string kOrder = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nToy Barn\r\n";

// The seed is fixed and std::mt19937 gives the same sequence everywhere, so the bytes are the same
// on every run.
std::string RandomBytes(size_t size) {
  std::mt19937 random(26);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct CheckCase {
  const char* what;
  // A std::string because one case holds a NUL: it gives its length, 11 bytes up to and with the
  // NUL and 6 after it, 17 in all, where a plain literal would end at the NUL.
  std::string bytes;
  const char* refusal;  // nullptr: order blocks
  int64_t orders = 0;
  std::string text = "";  // as appended, when taken ("" for an empty file)
};

TEST(CheckReceivedOrdersTest, OrderBlocksAreTakenAndAnythingElseIsRefusedWithTheReason) {
  const CheckCase cases[] = {
      {"two_orders", kOrder + kOrder, nullptr, 2, kOrder + kOrder},
      {"line_feeds_and_a_last_line_without_its_end", "\x01\nBusiness: \nToy Barn\n\x01\rlast",
       nullptr, 2, "\x01\r\nBusiness: \r\nToy Barn\r\n\x01\r\nlast\r\n"},
      {"empty", "", nullptr, 0, ""},
      {"random_bytes", RandomBytes(64 * 1024), "it is not order blocks"},
      {"random_bytes_after_an_order_start", "\x01\r\n" + RandomBytes(4096), "holds a NUL byte"},
      {"text_before_the_first_order", "Dear sysop\r\n" + kOrder,
       "it does not begin with an order's 0x01 line"},
      {"an_empty_first_line", "\r\n" + kOrder, "it does not begin with an order's 0x01 line"},
      {"a_line_longer_than_an_order_holds", kOrder + std::string(kMaxOrderLineBytes + 1, 'x'),
       "line 5 is longer than 1024 bytes"},
      {"the_longest_line_taken", kOrder + std::string(kMaxOrderLineBytes, 'x') + "\r\n", nullptr, 1,
       kOrder + std::string(kMaxOrderLineBytes, 'x') + "\r\n"},
      {"an_order_start_line_with_more_on_it", kOrder + "\x01 forged\r\n",
       "line 5 begins with 0x01 and goes on"},
      {"a_nul_inside_a_line",
       kOrder + std::string("Card: 4111\0"
                            "1111\r\n",
                            17),
       "line 5 holds a NUL byte"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFile(folder.path() + "/SHOP1.ORD", c.bytes);
    Result<platform::FileHandle> file = OpenReceivedFile(DosPath(folder.path() + "/SHOP1.ORD"));
    ASSERT_TRUE(file) << file.failure().detail;
    // 1 MiB is more than any case holds, so only the content can be the reason for a refusal.
    Result<OrderFileCheck> check = CheckReceivedOrders(*file, 1ull << 20);
    ASSERT_TRUE(check) << check.failure().detail;
    if (c.refusal != nullptr) {
      ASSERT_TRUE(check->refusal);
      EXPECT_NE(check->refusal->find(c.refusal), std::string::npos) << *check->refusal;
      continue;
    }
    // The message after << is evaluated only when the expectation fails, so the empty refusal of a
    // taken file is not read.
    EXPECT_FALSE(check->refusal) << *check->refusal;
    EXPECT_EQ(check->orders, c.orders);
    EXPECT_EQ(check->textLength, static_cast<int64_t>(c.text.size()));
    // The text as it is appended, whatever size the pieces: a CR LF cut in two stays one.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{64 * 1024}}) {
      ReceivedOrderText text(*file, piece);
      std::string appended;
      for (;;) {
        Result<std::string> next = text.Next();
        ASSERT_TRUE(next);
        // An empty piece ends the reading, so with pieces of one byte a CR still waiting for its
        // LF must not come out as one.
        if (next->empty()) break;
        appended += *next;
      }
      EXPECT_EQ(appended, c.text) << "pieces of " << piece;
    }
  }
}

TEST(CheckReceivedOrdersTest, AFileOverTheLimitIsRefusedUnreadNamingTheSetting) {
  TempFolder folder;
  WriteFile(folder.path() + "/SHOP1.ORD", kOrder + kOrder);
  Result<platform::FileHandle> file = OpenReceivedFile(DosPath(folder.path() + "/SHOP1.ORD"));
  ASSERT_TRUE(file);
  // The limit is one order, 46 bytes, and the file holds two, 92 bytes.
  Result<OrderFileCheck> check = CheckReceivedOrders(*file, kOrder.size());
  ASSERT_TRUE(check);
  ASSERT_TRUE(check->refusal);
  EXPECT_EQ(*check->refusal, "it is " + std::to_string(2 * kOrder.size()) +
                                 " bytes, more than the limit of " + std::to_string(kOrder.size()) +
                                 " bytes (STOREVIA_ORDER_LIMIT)");
}

// A FIFO would hold an ordinary open until some program wrote to it; a folder is no file either.
TEST(OpenReceivedFileTest, WhatIsNoFileIsRefusedAtOnceNeverWaitedOn) {
  TempFolder folder;
  const std::string fifo = folder.path() + "/SHOP1.ORD", sub = folder.path() + "/SHOP2.ORD";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  for (const auto& [path, said] :
       {std::pair{fifo, "is a FIFO, not a file"}, std::pair{sub, "is a folder, not a file"}}) {
    Result<platform::FileHandle> file = OpenReceivedFile(DosPath(path));
    ASSERT_FALSE(file) << path;
    EXPECT_NE(file.failure().detail.find(said), std::string::npos) << file.failure().detail;
  }
}

}  // namespace
}  // namespace postrel
