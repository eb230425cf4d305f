// mallutil remove on a BBS of a network of three joined by the real FidoNet programs: the store's
// waiting orders reach its home through postrel's next run, the tosser and the mailer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/fidonetwork_testing.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/processes_testing.h"

namespace tools {
namespace {

using namespace postrel::testing;

constexpr int A = 0, B = 1, C = 2;

// A store leaves the mall: on a BBS that is not its home its waiting orders go to the home first;
// on the home, where they are the owner's, they are kept aside.
TEST_F(FidoNetwork, RemovingAStoreKeepsItsWaitingOrders) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string waiting = Order("a caller on A, waiting for postrel's run");
  PlaceOrder(A, "SHOPC", waiting);
  auto remove = [&](int i) {
    platform::testing::CapturedRun run = platform::testing::RunCaptured(
        {"/usr/bin/env", "STOREVIA_NETMAIL_FIRST=2", "STOREVIA_TOSSER_COPIES=" + net.Packets(i),
         platform::testing::BuiltProgram("mallutil"), "remove", "SHOPC", "--mall", Mall(i).mall,
         "--yes"},
        folder.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return run.out;
  };
  EXPECT_NE(remove(A).find("Sent the orders of SHOPC to its home 1:100/3.0"), std::string::npos);
  for (const std::string& name : FilesBelow(Mall(A).mall)) {
    EXPECT_NE(name.rfind("SHOPC.", 0), 0u) << name << " is left";
  }
  CrashMail(A, "SCAN");
  Poll(A);
  Take(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{waiting}});

  // The store moves away from C.
  const std::string kept = Mall(C).MallFile("REMOVED/SHOPC.ORD");
  EXPECT_NE(remove(C).find("Kept the orders of SHOPC in " + kept), std::string::npos);
  EXPECT_EQ(OrdersIn(kept), std::vector<std::string>{waiting});
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace tools
