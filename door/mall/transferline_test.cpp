// The caller's line as a transfer program sees it, on the test seams: the "OO" a ZMODEM upload's
// receiver waits for when the caller's program lost it, and the quiet after a transfer.
#include "door/mall/transferline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/portico/portico_testing.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"

namespace mall {
namespace {

using portico::testing::TestDoor;

// lrzsz's rz: its ready header, and its ZFIN at the end (the receiver's last word but "OO").
const std::string kReceiverReady =
    "**\x18"
    "B0100000023be50\r\x8a\x11";
const std::string kReceiverFin =
    "**\x18"
    "B0800000000022d\r\x8a";

// What the receiver gets over `ms` of the door's carrying, looked at every 50 ms as the carry
// loop does.
std::string Carried(TestDoor& door, TransferLine& line, int ms) {
  std::string bytes;
  for (int waited = 0; waited <= ms; waited += 50) {
    bytes += line.Receive(64 * 1024);
    door.clock.inner().AdvanceMilliseconds(50);
  }
  return bytes;
}

TEST(TransferLine, AnUploadsReceiverGetsTheOverAndOutItsCallerLost) {
  const struct {
    const char* name;
    TransferDirection direction;
    std::vector<std::string> programSends;  // pieces of what the door's program writes
    std::string callerSends;                // after that, at once
    std::string receiverGets;               // within two seconds
    bool doorGaveIt;
  } cases[] = {
      {"the caller's OO lost", TransferDirection::kUpload, {kReceiverFin}, "", "OO", true},
      {"the ZFIN in two pieces",
       TransferDirection::kUpload,
       {kReceiverReady + "*", kReceiverFin.substr(1)},
       "",
       "OO",
       true},
      {"the caller's own OO", TransferDirection::kUpload, {kReceiverFin}, "OO", "OO", false},
      {"no ZFIN yet", TransferDirection::kUpload, {kReceiverReady}, "", "", false},
      // A download's program is the sender: the caller's receiver answers it.
      {"a download", TransferDirection::kDownload, {kReceiverFin}, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor door;
    TransferLine line(door.session, c.direction);
    for (const std::string& piece : c.programSends) line.Send(piece);
    door.port.QueueInput(c.callerSends);
    EXPECT_EQ(Carried(door, line, 2000), c.receiverGets);
    EXPECT_EQ(line.gaveOverAndOut(), c.doorGaveIt);
    // Everything the program wrote went to the caller as it was.
    std::string all;
    for (const std::string& piece : c.programSends) all += piece;
    EXPECT_EQ(door.port.TakeSent(), all);
  }
}

// The door gives the "OO" only once the caller has had its moment to send its own.
TEST(TransferLine, TheOverAndOutWaitsForTheCallersFirst) {
  TestDoor door;
  TransferLine line(door.session, TransferDirection::kUpload);
  line.Send(kReceiverFin);
  EXPECT_EQ(Carried(door, line, kOverAndOutMs - 100), "");
  EXPECT_EQ(Carried(door, line, 200), "OO");
  EXPECT_EQ(Carried(door, line, 5000), "");  // and never again
}

// After a transfer the caller's program's last frames are dropped until the line is quiet, and
// a flood cannot hold the door: it goes on after the limit. A key typed once it is back is kept.
TEST(LetTheLineSettle, DropsWhatComesUntilTheLineIsQuiet) {
  const struct {
    const char* name;
    std::vector<double> framesAt;  // seconds after the transfer's end
  } cases[] = {
      {"nothing more", {}},
      {"frames resent", {0.3, 0.9, 1.5}},
      {"a flood", {0.2, 0.4, 0.6, 0.8, 1,   1.2, 1.4, 1.6, 1.8, 2,   2.2, 2.4, 2.6, 2.8,
                   3,   3.2, 3.4, 3.6, 3.8, 4,   4.2, 4.4, 4.6, 4.8, 5,   5.2, 5.4, 5.6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor door;
    door.port.QueueInput(kReceiverFin);
    for (const double at : c.framesAt)
      door.clock.At(at, [&] { door.port.QueueInput(kReceiverFin + "\r"); });
    LetTheLineSettle(door.session);
    // Quiet for a while after the last frame, and never longer than the limit.
    const int lastFrameMs = c.framesAt.empty() ? 0 : static_cast<int>(c.framesAt.back() * 1000);
    EXPECT_GE(door.clock.waitedMilliseconds(),
              std::min(lastFrameMs + kTransferQuietMs, kTransferSettleLimitMs));
    EXPECT_LE(door.clock.waitedMilliseconds(), kTransferSettleLimitMs);
    EXPECT_FALSE(door.port.DataWaiting());
    EXPECT_EQ(door.port.TakeSent(), "");  // the door wrote nothing meanwhile
  }
  TestDoor door;
  door.clock.At(2, [&] { door.port.QueueInput("Q"); });
  LetTheLineSettle(door.session);
  door.clock.inner().AdvanceSeconds(2);
  door.clock.Wait({}, 1000);
  EXPECT_EQ(door.port.ReadChar(), 'Q');
}

}  // namespace
}  // namespace mall
