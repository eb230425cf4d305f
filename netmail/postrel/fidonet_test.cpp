// Three BBSes on one machine joined by the real FidoNet programs: on each, CrashMail II scans the
// netmail postrel leaves and tosses what arrives, and a binkd daemon on 127.0.0.1 takes calls;
// a mailer poll is binkd run as a client. postrel runs between them as the sysop schedules it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/testmall.h"
#include "platform/processes.h"

extern char** environ;

namespace postrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Installed(const char* program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/bin", "/usr/local/sbin", "/bin"}) {
    if (access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ProgramPath(const char* program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/bin", "/usr/local/sbin", "/bin"}) {
    std::string path = std::string(dir) + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return program;
}

// A high port of 127.0.0.1 that is free now.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A program the test started, stopped by its process id when it has not ended by itself.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Waits at most `limit` for the program to end; its exit status, or -1 when it did not end.
  int Wait(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() >= until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (Wait(std::chrono::seconds(5)) == -1 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

struct Bbs {
  std::string name;  // "a"
  std::string root;
  std::unique_ptr<TestBbs> mall;
  int port = 0;
  std::string outbound, packets, insecure;
  std::unique_ptr<Child> daemon;
};

class FidoNetwork : public testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("binkd") || !Installed("crashmail")) {
      GTEST_SKIP() << "binkd and crashmail are needed";
    }
    const std::vector<malldata::NodeAddress> addresses{Address("1", "100", "1", "0"),
                                                       Address("1", "100", "2", "0"),
                                                       Address("1", "100", "3", "0")};
    for (int i = 0; i < 3; ++i) {
      Bbs& bbs = bbses[i];
      bbs.name = std::string(1, static_cast<char>('a' + i));
      bbs.root = folder.path() + "/" + bbs.name;
      std::vector<malldata::NodeAddress> others;
      for (int j = 0; j < 3; ++j) {
        if (j != i) others.push_back(addresses[j]);
      }
      bbs.mall = std::make_unique<TestBbs>(bbs.root, addresses[i], others);
      bbs.outbound = bbs.root + "/outbound";
      bbs.packets = bbs.root + "/packets";
      bbs.insecure = bbs.root + "/insecure";
      for (const char* dir : {"/outbound", "/packets", "/insecure", "/partial", "/temp", "/bad"}) {
        fs::create_directories(bbs.root + dir);
      }
      bbs.port = FreePort();
      ASSERT_GT(bbs.port, 1024);
    }
    for (int i = 0; i < 3; ++i) {
      WriteConfigs(i);
      Bbs& bbs = bbses[i];
      bbs.daemon = std::make_unique<Child>(
          std::vector<std::string>{ProgramPath("binkd"), "-s", "-q", bbs.root + "/binkd.cfg"},
          bbs.root + "/binkd.out");
      ASSERT_TRUE(bbs.daemon->started());
    }
    for (Bbs& bbs : bbses) {
      const auto until = Clock::now() + std::chrono::seconds(10);
      while (!Accepts(bbs.port) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ASSERT_TRUE(Accepts(bbs.port)) << "binkd of " << bbs.name << "\n"
                                     << ReadFile(bbs.root + "/binkd.out");
    }
    // CrashMail keeps its high-water mark in 1.msg.
    setenv("STOREVIA_NETMAIL_FIRST", "2", 1);
  }

  void TearDown() override {
    for (Bbs& bbs : bbses) {
      if (bbs.daemon) bbs.daemon->Stop();
    }
    unsetenv("STOREVIA_NETMAIL_FIRST");
    unsetenv("STOREVIA_TOSSER_COPIES");
  }

  static std::string Aka(const TestBbs& mall) {
    return mall.address.zone + ":" + mall.address.net + "/" + mall.address.node + "." +
           mall.address.point;
  }

  // binkd: passworded sessions with the two other BBSes, whose files go to MAIL.CFG's inbound;
  // CrashMail II: tosses that inbound, scans the netmail folder, copies attachments to PACKETDIR.
  void WriteConfigs(int i) {
    Bbs& bbs = bbses[i];
    const TestBbs& mall = *bbs.mall;
    std::vector<std::string> binkd{
        "domain fidonet " + bbs.outbound + " 1",
        "address " + Aka(mall) + "@fidonet",
        "sysname \"BBS " + bbs.name + "\"",
        "sysop \"Sysop\"",
        "location \"Test\"",
        "nodeinfo 115200,TCP,BINKP",
        "bindaddr 127.0.0.1",
        "iport " + std::to_string(bbs.port),
        "inbound " + mall.inbound,
        "inbound-nonsecure " + bbs.insecure,
        "temp-inbound " + bbs.root + "/partial",
        "log " + bbs.root + "/binkd.log",
        "loglevel 4",
        "conlog 0",
        "timeout 20s",
        "try 3",
    };
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      const std::string pair = std::string(1, static_cast<char>('a' + std::min(i, j))) +
                               std::string(1, static_cast<char>('a' + std::max(i, j)));
      binkd.push_back("node " + Aka(*bbses[j].mall) + "@fidonet 127.0.0.1:" +
                      std::to_string(bbses[j].port) + " secret-" + pair);
    }
    WriteFile(bbs.root + "/poll.cfg", malldata::JoinLines(binkd));
    binkd.push_back("pid-file " + bbs.root + "/binkd.pid");
    WriteFile(bbs.root + "/binkd.cfg", malldata::JoinLines(binkd));

    const std::string aka = Aka(mall);
    WriteFile(bbs.root + "/crashmail.prefs",
              malldata::JoinLines(
                  {"SYSOP \"Sysop\"", "LOGFILE \"" + bbs.root + "/crashmail.log\"", "LOGLEVEL 3",
                   "DUPEFILE \"" + bbs.root + "/dupes\" 200", "DUPEMODE BAD",
                   "INBOUND \"" + mall.inbound + "\"", "OUTBOUND \"" + bbs.outbound + "\"",
                   "TEMPDIR \"" + bbs.root + "/temp\"", "CREATEPKTDIR \"" + bbs.root + "/temp\"",
                   "PACKETDIR \"" + bbs.packets + "\"", "STATSFILE \"" + bbs.root + "/stats\"",
                   "MSG_HIGHWATER", "AKA " + aka,
                   "NETMAIL \"NETMAIL\" " + aka + " MSG \"" + mall.netmail + "\"",
                   "AREA \"BAD\" " + aka + " MSG \"" + bbs.root + "/bad\"",
                   "ROUTE \"*:*/*.*\" \"*:*/*.*\" " + aka}));
  }

  TestBbs& Mall(int i) { return *bbses[i].mall; }

  // postrel as the sysop runs it; `problems` says whether it must report a failure.
  RunOutcome Postrel(int i, bool problems = false) {
    setenv("STOREVIA_TOSSER_COPIES", bbses[i].packets.c_str(), 1);
    screen = RecordingScreen();  // the screen of this run alone
    RunOutcome outcome = RunPostrel(Mall(i).mall, clock, screen);
    unsetenv("STOREVIA_TOSSER_COPIES");
    EXPECT_EQ(outcome.exitStatus, problems ? 1 : 0)
        << bbses[i].name << ": " << testing::PrintToString(outcome.errors);
    return outcome;
  }

  // CrashMail's copy of an attachment has the time of its scan, so postrel holds a store's next
  // orders back for a few seconds after it (see WaitingOrderFiles); the next run starts later.
  void SomeSecondsAfterTheLastScan() { std::this_thread::sleep_until(lastScan + std::chrono::seconds(4)); }

  void CrashMail(int i, const char* what) {
    if (std::string(what) == "SCAN") lastScan = Clock::now();
    const std::string out = bbses[i].root + "/crashmail.out";
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    platform::RealProcesses processes;
    int status = processes.Run(
        {{"crashmail", "SETTINGS", bbses[i].root + "/crashmail.prefs", what}, bbses[i].root, -1,
         fd, fd});
    ::close(fd);
    EXPECT_EQ(status, 0) << ReadFile(out);
  }

  // The mailer calls the BBSes it has mail for and ends when it is done.
  void Poll(int i) {
    Child poll({ProgramPath("binkd"), "-p", "-q", bbses[i].root + "/poll.cfg"},
               bbses[i].root + "/poll.out");
    ASSERT_TRUE(poll.started());
    EXPECT_EQ(poll.Wait(std::chrono::seconds(60)), 0) << ReadFile(bbses[i].root + "/poll.out");
    // The answering daemons finish their side of the sessions (the files they sent are deleted
    // then) a moment after the caller has hung up.
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      bool busy = false;
      for (const Bbs& bbs : bbses) {
        for (const auto& entry : fs::directory_iterator(bbs.outbound)) {
          const std::string extension = entry.path().extension().string();
          busy = busy || extension == ".bsy" || extension == ".csy";
        }
      }
      if (!busy || Clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The schedule of each side: postrel, tosser scan, mailer poll ...
  void Send(int i) {
    Postrel(i);
    CrashMail(i, "SCAN");
    Poll(i);
  }
  // ... and after the mailer has received: tosser toss, postrel.
  void Take(int i, bool problems = false) {
    CrashMail(i, "TOSS");
    Postrel(i, problems);
  }

  // A tosser that sends an attachment from where it lies and kills the message (hpt and several
  // BBS packages' tossers work so): a "^" line in the flow file of the destination, then the
  // message is deleted.
  void TossInPlace(int i) {
    for (const TestBbs::Message& message : Mall(i).Messages()) {
      if ((message.header.attributes & attribute::kFileAttached) == 0 ||
          (message.header.attributes & attribute::kSent) != 0) {
        continue;
      }
      char flow[32];
      std::snprintf(flow, sizeof flow, "/%04x%04x.flo", message.header.destNet,
                    message.header.destNode);
      std::string lines = Exists(bbses[i].outbound + flow) ? ReadFile(bbses[i].outbound + flow) : "";
      WriteFile(bbses[i].outbound + flow, lines + "^" + message.header.subject + "\n");
      fs::remove(Mall(i).netmail + "/" + std::to_string(message.number) + ".msg");
    }
  }

  std::string Order(const std::string& text) {
    return "\x01\r\n---- NEW ORDER ----\r\nBusiness: SHOPC\r\n" + text + "\r\n";
  }
  void PlaceOrder(int i, const std::string& code, const std::string& order) {
    ASSERT_TRUE(malldata::AppendTextLocked(DosPath(Mall(i).MallFile(code + ".ORD")), order));
  }

  // Nothing left in any inbound folder (the tosser's packets included), any spool folder, any
  // mailer's outbound or any tosser's folder of copies.
  void ExpectNothingLeft() {
    for (const Bbs& bbs : bbses) {
      EXPECT_EQ(FilesBelow(bbs.mall->inbound), std::vector<std::string>{}) << bbs.name;
      EXPECT_EQ(FilesBelow(bbs.insecure), std::vector<std::string>{}) << bbs.name;
      EXPECT_EQ(FilesBelow(bbs.mall->MallFile("SPOOL")), std::vector<std::string>{}) << bbs.name;
      EXPECT_EQ(FilesBelow(bbs.packets), std::vector<std::string>{}) << bbs.name;
      std::vector<std::string> outbound = FilesBelow(bbs.outbound);
      // binkd's note of how its last call to a BBS went.
      std::erase_if(outbound, [](const std::string& name) { return name.ends_with(".try"); });
      EXPECT_EQ(outbound, std::vector<std::string>{}) << bbs.name;
    }
  }

  TempFolder folder;
  Bbs bbses[3];
  platform::RealClock clock;
  RecordingScreen screen;
  Clock::time_point lastScan;
};

constexpr int A = 0, B = 1, C = 2;

TEST_F(FidoNetwork, OrdersReachTheStoresHomeOverThreeRunsAndAnUpdateReachesEveryBbsOnce) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  Mall(C).RequestUpdate("SHOPC");
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "the new store record of SHOPC");

  std::string expected;
  for (int run = 1; run <= 3; ++run) {
    if (run > 1) SomeSecondsAfterTheLastScan();
    const std::string order = Order("caller " + std::to_string(run) + " on A");
    PlaceOrder(A, "SHOPC", order);
    expected += order;
    Send(A);
    Send(C);  // the update, on the first run
    for (int i : {A, B}) Take(i);
    for (int i : {A, B}) Send(i);  // A and B pass the update to each other
    for (int i : {A, B}) Take(i);  // and stop there: they hold it already
    Take(C);
    EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), expected) << "run " << run;
    EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "") << "run " << run;
  }
  EXPECT_EQ(malldata::ReadStoreOrders(DosPath(Mall(C).MallFile("SHOPC.ORD")))->size(), 3u);
  for (int i : {A, B}) {
    for (const char* name : {"SHOPC.INF", "SHOPC.STR", "SHOPC.DPT"}) {
      EXPECT_EQ(ReadFile(Mall(i).MallFile(name)), ReadFile(Mall(C).MallFile(name)))
          << bbses[i].name << " " << name;
    }
  }
  // The update went out once from C and was never sent back.
  EXPECT_EQ(ReadFile(bbses[C].root + "/binkd.log").find(".ILL -> "), std::string::npos)
      << "C received an update archive";
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// A popular store: its home BBS runs postrel on a schedule while binkd takes calls at any time,
// so a second SHOPC.ORD arrives before postrel has taken the first (binkd stores it as
// "SHOPC.ORD.1"), from one BBS twice or from two BBSes, the same size in the same second too.
TEST_F(FidoNetwork, OrdersThatArriveBeforeTheHomeBbsRunsAreAllTaken) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("other caller on A");  // the same size
  const std::string third = Order("one caller on B");
  ASSERT_EQ(first.size(), second.size());
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  PlaceOrder(A, "SHOPC", second);
  // CrashMail's copy of the first orders has the time of its scan; a copy of these made within
  // the same two seconds would look like it to binkd, so they wait for a later run.
  Send(A);
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), second);
  SomeSecondsAfterTheLastScan();
  Send(A);
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "");
  PlaceOrder(B, "SHOPC", third);
  Send(B);
  std::vector<std::string> arrived = FilesBelow(Mall(C).inbound);
  EXPECT_EQ(std::count_if(arrived.begin(), arrived.end(),
                          [](const std::string& name) { return name.rfind("SHOPC.ORD", 0) == 0; }),
            3)
      << testing::PrintToString(arrived);
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second + third);
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// A tosser that sends attachments from where they lie and kills the message: the spooled file
// is the mailer's until it is sent, a run of postrel meanwhile leaves it alone, and the store's
// next orders go out beside it, the same size in the same second.
TEST_F(FidoNetwork, AttachmentsSentInPlaceStayUntilTheMailerHasSentThem) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("other caller on A");
  ASSERT_EQ(first.size(), second.size());
  PlaceOrder(A, "SHOPC", first);
  Postrel(A);
  TossInPlace(A);
  PlaceOrder(A, "SHOPC", second);
  Postrel(A);
  TossInPlace(A);
  const std::vector<std::string> spooled = FilesBelow(Mall(A).MallFile("SPOOL"));
  EXPECT_EQ(spooled.size(), 2u) << testing::PrintToString(spooled);
  EXPECT_TRUE(Mall(A).Messages().empty());
  Postrel(A);  // a scheduled run before the mailer has called
  EXPECT_EQ(FilesBelow(Mall(A).MallFile("SPOOL")), spooled) << "the mailer's files";

  Poll(A);
  EXPECT_EQ(FilesBelow(Mall(C).inbound), (std::vector<std::string>{"SHOPC.ORD", "SHOPC.ORD.1"}));
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second);
  Postrel(A);
  ExpectNothingLeft();
}

// CrashMail exports only messages above the high-water mark in its 1.msg. Once the sysop has
// purged the sent netmail, postrel's next message still goes above the mark.
TEST_F(FidoNetwork, OrdersGoOnAfterTheSysopPurgedSentNetmail) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("next caller on A");
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  Take(C);
  SomeSecondsAfterTheLastScan();
  Postrel(A);  // clears the spooled copies of the messages CrashMail has sent
  for (const TestBbs::Message& message : Mall(A).Messages()) {
    if (message.number != 1 && (message.header.attributes & attribute::kSent) != 0) {
      fs::remove(Mall(A).netmail + "/" + std::to_string(message.number) + ".msg");
    }
  }
  ASSERT_EQ(Mall(A).Messages().size(), 1u) << "1.msg, CrashMail's high-water mark";
  EXPECT_GE(Mall(A).Messages()[0].header.replyTo, 2);

  PlaceOrder(A, "SHOPC", second);
  Send(A);
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second);
  SomeSecondsAfterTheLastScan();
  for (int i : {A, C}) Postrel(i);
  ExpectNothingLeft();
}

// An order file the home BBS cannot place yet (its sysop has not set the store up there) stays in
// the inbound folder and every run says so, until the store is there.
TEST_F(FidoNetwork, AReceivedOrderThatCannotBePlacedStaysAndNoRunCallsThatSuccess) {
  Mall(A).AddStore("SHOPN", Mall(C).address);
  const std::string order = Order("caller on A for a new store");
  PlaceOrder(A, "SHOPN", order);
  Send(A);
  Take(C, true);
  Postrel(C, true);
  EXPECT_EQ(ReadFile(Mall(C).inbound + "/SHOPN.ORD"), order);
  EXPECT_FALSE(screen.Contains("No Errors Detected"));
  Mall(C).AddStore("SHOPN", Mall(C).address);
  Postrel(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPN.ORD")), order);
  SomeSecondsAfterTheLastScan();
  for (int i : {A, C}) Postrel(i);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace postrel
