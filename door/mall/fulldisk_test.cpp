// A caller's session on a disk that fills up: the order or cart line that found no room is not
// written at all, the stock it took goes back, and the session ends with the failure on the
// caller's screen, on the local screen and on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cartnote.h"
#include "platform/cellbuffer.h"
#include "platform/smalldisk_testing.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

std::string ScreenText(const platform::CellBuffer& screen) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += RowText(screen, row) + "\n";
  return text;
}

TEST(FullDiskSession, NothingHalfWrittenAndTheFailureOnBothScreensAndStandardError) {
  struct Case {
    std::string what;
    size_t orderFileBytes;  // SHOP1.ORD before the session; 0: none
    bool withCart;          // the caller's cart on disk before the session
    std::vector<Step> steps;
    size_t fullFromStep;  // the disk fills just before this step is typed
  };
  const std::vector<Step> toSending = [] {
    std::vector<Step> steps = IntoTheStore(CheckoutSteps({}));
    steps.pop_back();
    return steps;
  }();
  // Store order files that end on a page of the disk and one that does not, so the order's
  // first bytes fit and the rest finds no room.
  const std::vector<Case> cases{
      {"ordering a product, a new cart", 0, false,
       IntoTheStore({Keys("3"), Keys("1\r"), Keys("O"), Keys("2\r"), Keys("x"), Enter()}), 7},
      {"sending the order, a new store order file", 0, true,
       Concat(toSending, {Keys("1"), Enter(), Keys("Q")}), toSending.size()},
      {"sending the order, a store order file ending on a page", 4096, true,
       Concat(toSending, {Keys("1"), Enter(), Keys("Q")}), toSending.size()},
      {"sending the order, room for part of it", 4096 - 300, true,
       Concat(toSending, {Keys("1"), Enter(), Keys("Q")}), toSending.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MallOnSmallDisk on;
    if (!on.disk.mounted()) GTEST_SKIP() << on.disk.why();
    const MallDir& mall = *on.mall;
    CheckoutMall(mall);
    if (!c.withCart) std::remove(mall.File("1.ORD").c_str());
    std::string orders;
    if (c.orderFileBytes > 0) {
      orders = "\x01\r\n" + std::string(c.orderFileBytes - 5, 'o') + "\r\n";
      mall.Write("SHOP1.ORD", orders);
    }
    const std::string cart = c.withCart ? mall.Read("1.ORD") : "";
    const std::string products = mall.Read("SHOP1.DPT");

    RunOptions options;
    options.beforeStep = [&](size_t step) {
      if (step == c.fullFromStep) {
        ASSERT_TRUE(on.disk.Fill());
      }
    };
    ::testing::internal::CaptureStderr();
    DoorRun run(mall, c.steps, options);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(on.disk.Free());

    EXPECT_TRUE(run.ended);
    EXPECT_NE(run.sent.find("ERROR! Disk Full  Aborting......."), std::string::npos);
    EXPECT_NE(ScreenText(run.finalScreen).find("Disk Full  Aborting......."), std::string::npos)
        << ScreenText(run.finalScreen);
    EXPECT_NE(errors.find("Disk Full"), std::string::npos) << errors;
    // Every file as it was: no half order, no cart line, no stock kept by a line never written.
    EXPECT_EQ(mall.Exists("SHOP1.ORD") ? mall.Read("SHOP1.ORD") : "", orders);
    EXPECT_EQ(mall.Exists("1.ORD") ? mall.Read("1.ORD") : "", cart);
    EXPECT_EQ(mall.Read("SHOP1.DPT"), products);
    // And the cart's note says no order is on its way: the next call keeps the cart.
    auto note = malldata::ReadCartNote(mall.File("CART.1"));
    ASSERT_TRUE(note.ok());
    EXPECT_FALSE(note->sending);
  }
}

}  // namespace
}  // namespace mall::testing
