/*
 * Runs the real binkd and crashmail for three BBSes below one root folder and gives tests the
 * steps of a mail run. The constructor lays out folders and a full mesh, Link may change it, and
 * Start turns the links and freshly picked ports into configuration files before it launches the
 * daemons. After that Postrel, CrashMail and Poll act on one BBS at a time and meet only through
 * files: netmail, outbound, packets and inbound. QueueFile and TossInPlace write flow files
 * directly, in place of a tosser. Stop or the destructor ends the daemons.
 */
#include "netmail/postrel/fidonet_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "platform/processes.h"

// POSIX leaves this for the program to declare; it is passed to posix_spawn so that children
// inherit the test's environment.
extern char** environ;

namespace postrel::testing {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Searches fixed folders instead of PATH, because the sbin ones are often absent from an ordinary
// user's PATH. The first executable match wins, and "" means not installed, which is what
// Available tests for.
std::string ProgramPath(const char* program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// A high port of 127.0.0.1 that is free now.
int FreePort() {
  // Binding to port 0 makes the kernel choose a port, and getsockname reads back which. The socket
  // is closed before returning so that binkd can bind the number itself. A failure leaves -1,
  // which Start rejects with its test for ports up to 1024.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Probes by making a real connection and hanging up at once, so the daemon sees a caller that says
// nothing.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Gives the four-part form, such as "1:100/3.0", which both programs' configuration files use
// here.
std::string Aka(const malldata::NodeAddress& address) {
  return address.zone + ":" + address.net + "/" + address.node + "." + address.point;
}

}  // namespace

// posix_spawn does not search PATH, so argv[0] must be a full path, as ProgramPath returns. A
// failed start throws nothing: pid_ becomes -1 and started() is false.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Must follow the opening of descriptor 1: the actions run in order, and error output then
  // shares the log's one open file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  // These pointers lead into the strings of argv, which outlive the spawn call; posix_spawn does
  // not alter them despite the cast.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  if (argv.empty() || posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Polls with WNOHANG every 5 ms, since waitpid has no time limit of its own. A program ended by
// SIGTERM (15) gives 143. It also returns -1 at once when nothing was started or the end was
// collected before.
int ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto until = SteadyClock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the id may be given to another process, so it is forgotten here and a later
      // Stop or Kill sends no signal.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (SteadyClock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Since -1 has several meanings, pid_ is tested too: still positive means the program outlived
  // SIGTERM and must be killed and reaped.
  if (Wait(std::chrono::seconds(5)) == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

FidoNet::FidoNet(const std::string& root) {
  const std::vector<malldata::NodeAddress> addresses{
      Address("1", "100", "1", "0"), Address("1", "100", "2", "0"), Address("1", "100", "3", "0")};
  for (int i = 0; i < kBbsCount; ++i) {
    Bbs& bbs = bbses_[i];
    // BBS 0 lives in root/a with address 1:100/1, BBS 2 in root/c with 1:100/3.
    bbs.root = root + "/" + std::string(1, static_cast<char>('a' + i));
    std::vector<malldata::NodeAddress> others;
    for (int j = 0; j < kBbsCount; ++j) {
      if (j != i) others.push_back(addresses[j]);
    }
    bbs.mall = std::make_unique<TestBbs>(bbs.root, addresses[i], others);
    for (int j = 0; j < kBbsCount; ++j) {
      if (j != i) {
        bbs.links.calls.push_back(j);
        bbs.links.nodeList.push_back(j);
      }
    }
    bbs.outbound = bbs.root + "/outbound";
    bbs.packets = bbs.root + "/packets";
    bbs.insecure = bbs.root + "/insecure";
    for (const char* dir : {"/outbound", "/packets", "/insecure", "/partial", "/temp", "/bad"}) {
      fs::create_directories(bbs.root + dir);
    }
  }
}

FidoNet::~FidoNet() { Stop(); }

void FidoNet::Link(int i, const BbsLinks& links) {
  bbses_[i].links = links;
  std::vector<std::string> lines;
  for (int j : links.nodeList) {
    const malldata::NodeAddress& node = bbses_[j].mall->address;
    // Four lines for each node: a node list of BBS 1 alone gives "1", "100", "2", "0".
    for (const std::string& line : {node.zone, node.net, node.node, node.point}) {
      lines.push_back(line);
    }
  }
  WriteFile(bbses_[i].mall->MallFile("node.dat"), malldata::JoinLines(lines));
}

std::string FidoNet::BinkdLog(int i) const {
  const std::string log = bbses_[i].root + "/binkd.log";
  return Exists(log) ? ReadFile(log) : "";
}

bool FidoNet::Available() {
  return !ProgramPath("binkd").empty() && !ProgramPath("crashmail").empty();
}

std::string FidoNet::Start() {
  // Every port is chosen before any configuration is written, because each binkd.cfg also names
  // the ports of the BBSes it calls.
  for (Bbs& bbs : bbses_) {
    bbs.port = FreePort();
    if (bbs.port <= 1024) return "no free port on 127.0.0.1";
  }
  for (int i = 0; i < kBbsCount; ++i) {
    WriteConfigs(i);
    Bbs& bbs = bbses_[i];
    bbs.daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{ProgramPath("binkd"), "-s", "-q", bbs.root + "/binkd.cfg"},
        bbs.root + "/binkd.out");
    // Tells only that the process was spawned. A binkd that exits over its configuration is caught
    // below, when its port takes no calls within ten seconds.
    if (!bbs.daemon->started()) return "binkd did not start";
  }
  for (Bbs& bbs : bbses_) {
    const auto until = SteadyClock::now() + std::chrono::seconds(10);
    while (!Accepts(bbs.port) && SteadyClock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Accepts(bbs.port)) {
      return "binkd of " + bbs.root + " takes no calls: " + ReadFile(bbs.root + "/binkd.out");
    }
  }
  return "";
}

void FidoNet::Stop() {
  for (Bbs& bbs : bbses_) {
    if (bbs.daemon) bbs.daemon->Stop();
  }
}

// binkd: passworded sessions with the two other BBSes, whose files go to MAIL.CFG's inbound;
// CrashMail II: tosses that inbound, scans the netmail folder, copies attachments to PACKETDIR.
void FidoNet::WriteConfigs(int i) {
  Bbs& bbs = bbses_[i];
  const TestBbs& mall = *bbs.mall;
  std::vector<std::string> binkd{
      "domain fidonet " + bbs.outbound + " 1",
      "address " + Aka(mall.address) + "@fidonet",
      "sysname \"BBS " + bbs.root + "\"",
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
  if (bbs.extensionRenameStyle) binkd.push_back("rename-style extenstion");  // binkd's spelling
  for (int j : bbs.links.calls) {
    // The smaller index goes first, so both ends derive the same password: BBS 0 calling 2 and BBS
    // 2 calling 0 both get "02".
    const std::string pair = std::to_string(std::min(i, j)) + std::to_string(std::max(i, j));
    binkd.push_back("node " + Aka(bbses_[j].mall->address) +
                    "@fidonet 127.0.0.1:" + std::to_string(bbses_[j].port) + " secret-" + pair);
  }
  // The poll runs beside the daemon: the same configuration without its process id file.
  WriteFile(bbs.root + "/poll.cfg", malldata::JoinLines(binkd));
  // Added only after poll.cfg is written, so that the two files differ in this line alone.
  binkd.push_back("pid-file " + bbs.root + "/binkd.pid");
  WriteFile(bbs.root + "/binkd.cfg", malldata::JoinLines(binkd));

  const std::string aka = Aka(mall.address);
  std::vector<std::string> crashmail{
      "SYSOP \"Sysop\"", "LOGFILE \"" + bbs.root + "/crashmail.log\"", "LOGLEVEL 3",
      "DUPEFILE \"" + bbs.root + "/dupes\" 200", "DUPEMODE BAD",
      "INBOUND \"" + mall.inbound + "\"", "OUTBOUND \"" + bbs.outbound + "\"",
      "TEMPDIR \"" + bbs.root + "/temp\"", "CREATEPKTDIR \"" + bbs.root + "/temp\"",
      "PACKETDIR \"" + bbs.packets + "\"", "STATSFILE \"" + bbs.root + "/stats\"",
      "MSG_HIGHWATER", "AKA " + aka,
      "NETMAIL \"NETMAIL\" " + aka + " MSG \"" + mall.netmail + "\"",
      "AREA \"BAD\" " + aka + " MSG \"" + bbs.root + "/bad\""};
  // Compared with 0 rather than tested for truth, because BBS 0 can be a hub too.
  if (bbs.links.hub >= 0) {
    // A leaf: everything through its hub, file attaches too.
    if (bbs.links.attachesThroughHub) crashmail.push_back("NODIRECTATTACH");
    crashmail.push_back("ROUTE \"*:*/*.*\" \"" + Aka(bbses_[bbs.links.hub].mall->address) + "\" " +
                        aka);
  } else {
    // Wildcards in the destination keep each message's own address, so nothing is routed through
    // another BBS.
    crashmail.push_back("ROUTE \"*:*/*.*\" \"*:*/*.*\" " + aka);
  }
  if (bbs.links.routesFileAttaches) crashmail.push_back("FILEATTACH \"*:*/*.*\"");
  WriteFile(bbs.root + "/crashmail.prefs", malldata::JoinLines(crashmail));
}

RunOutcome FidoNet::Postrel(int i, platform::Clock& clock, Screen& screen,
                            platform::Settings settings) {
  // `settings` is a copy, so the caller's is untouched; these two fields override whatever it
  // held.
  settings.netmailFirst = "2";  // CrashMail keeps its high-water mark in 1.msg
  settings.tosserCopies = bbses_[i].packets;
  return RunPostrel(Mall(i).mall, clock, screen, settings);
}

int FidoNet::CrashMail(int i, const char* what) {
  const std::string out = bbses_[i].root + "/crashmail.out";
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  platform::RealProcesses processes;
  int status = processes.Run(
      {{ProgramPath("crashmail"), "SETTINGS", bbses_[i].root + "/crashmail.prefs", what},
       bbses_[i].root,
       -1,
       fd,
       fd});
  ::close(fd);
  return status;
}

int FidoNet::Poll(int i) {
  ChildProcess poll({ProgramPath("binkd"), "-p", "-q", bbses_[i].root + "/poll.cfg"},
                    bbses_[i].root + "/poll.out");
  if (!poll.started()) return -1;
  // A poll that overruns gives -1 but is not stopped here: the ChildProcess destructor does that
  // on return, after the wait below.
  int status = poll.Wait(std::chrono::seconds(60));
  // The answering daemons finish their side of the sessions (deleting the files they sent) a
  // moment after the caller has hung up; a session holds ".bsy"/".csy" flags until then.
  const auto until = SteadyClock::now() + std::chrono::seconds(10);
  // Looks in all three outbounds, as one poll may call several BBSes. A folder that cannot be read
  // counts as idle, and after ten seconds the poll's status is returned even if flags remain.
  for (;;) {
    bool busy = false;
    for (const Bbs& bbs : bbses_) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(bbs.outbound, error)) {
        const std::string extension = entry.path().extension().string();
        busy = busy || extension == ".bsy" || extension == ".csy";
      }
    }
    if (!busy || SteadyClock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

namespace {

// The flow file of a node in a BinkleyTerm-style outbound of zone 1.
std::string FlowFile(const std::string& outbound, int net, int node) {
  char flow[32];
  // Net and node are four hexadecimal digits each: 1:100/3 becomes "/00640003.flo". The casts keep
  // a negative number from printing as eight digits.
  std::snprintf(flow, sizeof flow, "/%04x%04x.flo", static_cast<uint16_t>(net),
                static_cast<uint16_t>(node));
  return outbound + flow;
}

void AddFlowLine(const std::string& flowFile, const std::string& line) {
  // Earlier lines are kept, so files already queued for the node still go out, ahead of the new
  // one.
  const std::string lines = Exists(flowFile) ? ReadFile(flowFile) : "";
  WriteFile(flowFile, lines + line + "\n");
}

}  // namespace

void FidoNet::QueueFile(int from, int to, const std::string& path) {
  // The zone is not looked at: all three BBSes are in zone 1, whose outbound is the plain folder.
  const malldata::NodeAddress& address = bbses_[to].mall->address;
  AddFlowLine(FlowFile(bbses_[from].outbound, std::stoi(address.net), std::stoi(address.node)),
              "^" + path);
}

void FidoNet::TossInPlace(int i) {
  for (const TestBbs::Message& message : Mall(i).Messages()) {
    // Messages without a file, and those already marked sent, stay in the netmail folder
    // untouched.
    if ((message.header.attributes & attribute::kFileAttached) == 0 ||
        (message.header.attributes & attribute::kSent) != 0) {
      continue;
    }
    // In a file attach the subject holds the path of the file, so it goes into the flow file as it
    // stands. No copy is made: the mailer sends and deletes the spooled file itself.
    AddFlowLine(FlowFile(bbses_[i].outbound, message.header.destNet, message.header.destNode),
                "^" + message.header.subject);
    // With the message gone, a second call cannot queue the same file again.
    fs::remove(Mall(i).netmail + "/" + std::to_string(message.number) + ".msg");
  }
}

}  // namespace postrel::testing
