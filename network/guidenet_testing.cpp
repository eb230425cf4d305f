/*
 * Runs a whole mall network on one machine: several BBSes, each with its own root folder, a real
 * binkd on a loopback port, and the guide's own configurations and scripts. GuideBbses reads the
 * configurations from the guide, and MadeAfterTheGuide derives larger networks from them; either
 * list goes to the GuideNetwork constructor, which makes the folders and links. Start must come
 * before Round, because it chooses the ports, writes the rewritten files and scripts and starts
 * the daemons. Stores and orders are then placed as files in the mall folders, and InFlight and
 * OrderIds tell how far the mail has got.
 */
#include "network/guidenet_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace network::testing {

namespace {

namespace fs = std::filesystem;
using postrel::testing::ReadFile;
using postrel::testing::WriteFile;

// The port and host names of the guide's binkd configurations.
constexpr const char* kGuidePort = "24554";

// The guide's paths below a BBS's root folder; everything else (the programs of the Debian
// packages in /usr/bin and /usr/sbin) is the machine's own.
const char* const kGuidePrefixes[] = {"/var/spool/ftn",         "/var/log/binkd",
                                      "/srv/bbs/mall",          "/etc/binkd/",
                                      "/etc/crashmail/",        "/etc/default/mall-round",
                                      "/usr/libexec/storevia/"};

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty, since an empty string is found at every position and
// the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A newline at the end adds no empty last line, and empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line gets a newline, so text taken apart by Lines and joined here ends in one even if it
// did not before.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Tests for a listener by making a real TCP connection on loopback and closing it at once, so the
// daemon sees a short call without any data.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::string PostrelProgram() { return platform::testing::BuiltProgram("postrel"); }

// The made networks lie in one zone and net: Node(103) is 1:374/103.0.
NodeAddress Node(int number) { return {"1", "374", std::to_string(number), "0"}; }

// Four lines for each address, in the order zone, net, node, point, with nothing between one
// address and the next.
std::string NodeDat(const std::vector<NodeAddress>& addresses) {
  std::string text;
  for (const NodeAddress& a : addresses) text += a.zone + "\n" + a.net + "\n" + a.node + "\n" + a.point + "\n";
  return text;
}

// A template BBS's files given another address and other neighbours: its own address (and, for a
// leaf, its hub's) replaced, the binkd node lines and the node list written for `neighbours`.
BbsFiles Remade(const BbsFiles& model, const std::string& name, const NodeAddress& address,
                const std::map<std::string, std::string>& otherAddresses,
                const std::vector<NodeAddress>& neighbours) {
  auto readdress = [&](std::string text) {
    // Through a placeholder, so that a swap of two addresses cannot run into itself.
    text = ReplaceAll(text, Aka(model.address), "@SELF@");
    // Each new address stands between @ signs until all the old ones are gone. If the BBS goes
    // from A to B and the other from B to A, "A B" becomes "@SELF@ B", "@SELF@ @A@", "B @A@" and
    // at last "B A"; replaced directly, both would end as the same address.
    for (const auto& [from, to] : otherAddresses) text = ReplaceAll(text, from, "@" + to + "@");
    text = ReplaceAll(text, "@SELF@", Aka(address));
    for (const auto& [from, to] : otherAddresses) text = ReplaceAll(text, "@" + to + "@", to);
    return text;
  };
  BbsFiles files{name, address, readdress(model.mailCfg), NodeDat(neighbours), "", readdress(model.crashmailPrefs)};
  std::vector<std::string> binkd;
  for (const std::string& line : Lines(readdress(model.binkdCfg))) {
    // The model's links are dropped here, and the links to `neighbours` are added after the
    // remaining lines.
    if (line.rfind("node ", 0) != 0) binkd.push_back(line);
  }
  for (const NodeAddress& n : neighbours) {
    // The smaller number goes first, so both ends of a link write the same password: BBS 101 and
    // BBS 103 each get secret-101-103. The comparison is by number, so std::stoi needs numeric
    // nodes.
    const int a = std::stoi(address.node), b = std::stoi(n.node);
    binkd.push_back("node " + Aka(n) + "@fidonet bbs" + n.node + ".example.org:" + kGuidePort +
                    " secret-" + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b)));
  }
  files.binkdCfg = Joined(binkd);
  // MAIL.CFG: the free text names the BBS, lines 2 to 5 are its address.
  std::vector<std::string> mailCfg = Lines(model.mailCfg);
  // The indexes are unchecked here; they hold because GuideBbses has already read the lines up to
  // index 4 of the same text with at(), which throws if one is missing.
  mailCfg[0] = "Storevia mall of BBS " + address.node;
  mailCfg[1] = address.zone;
  mailCfg[2] = address.net;
  mailCfg[3] = address.node;
  mailCfg[4] = address.point;
  files.mailCfg = Joined(mailCfg);
  return files;
}

}  // namespace

// Lets the kernel choose a port, reads it back and closes the socket. The port is not reserved
// after that, so it should be used soon. Returns -1 if the bind or the query fails.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  // sin_port is still zero from the initialisation, which asks bind for any free port; only
  // getsockname then tells which one it was.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

std::string GuideFolder() { return std::string(STOREVIA_SOURCE_DIR) + "/network"; }

std::string GuideFile(const std::string& relative) { return ReadFile(GuideFolder() + "/" + relative); }

// Takes the folders from the guide's own table, so the test network has the folders that a reader
// is told to make. Only rows under the heading "## Running a mall network" count; a "### " heading
// below it does not end the section, the next "## " heading does.
std::vector<std::string> FolderTable(const std::string& readme) {
  std::vector<std::string> folders;
  bool inGuide = false;
  for (const std::string& line : Lines(readme)) {
    if (line.rfind("## ", 0) == 0) inGuide = line == "## Running a mall network";
    if (!inGuide || line.rfind("| `/", 0) != 0) continue;
    // The path starts at index 3, behind "| `". In "| `/srv/bbs/mall` |" the closing backquote is
    // at 16, so 13 characters are taken.
    const size_t end = line.find('`', 3);
    if (end != std::string::npos) folders.push_back(line.substr(3, end - 3));
  }
  return folders;
}

// Leaves out the point, as the binkd node lines do before their "@"; the crashmail routes need
// AkaWithPoint, such as 1:374/103.0.
std::string Aka(const NodeAddress& address) {
  return address.zone + ":" + address.net + "/" + address.node;
}

std::string AkaWithPoint(const NodeAddress& address) { return Aka(address) + "." + address.point; }

// Each folder below the topology's folder is one BBS, with its four configuration files. The
// address is not stored separately but read from the BBS's MAIL.CFG.
std::vector<BbsFiles> GuideBbses(const std::string& topology) {
  std::vector<BbsFiles> bbses;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(GuideFolder() + "/" + topology)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting gives each BBS the same index on every machine.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string folder = topology + "/" + name + "/";
    BbsFiles files{name, {}, GuideFile(folder + "MAIL.CFG"), GuideFile(folder + "node.dat"),
                   GuideFile(folder + "binkd.cfg"), GuideFile(folder + "crashmail.prefs")};
    const std::vector<std::string> lines = Lines(files.mailCfg);
    files.address = {lines.at(1), lines.at(2), lines.at(3), lines.at(4)};
    bbses.push_back(std::move(files));
  }
  return bbses;
}

// `links[i]` holds the indexes of the neighbours of BBS i, and `hubs` the indexes of the hubs. A
// link has to be listed at both ends, because each BBS gets node lines only for its own list.
// Index 3 becomes node 103 with the name "bbs103".
std::vector<BbsFiles> MadeAfterTheGuide(const std::vector<std::vector<int>>& links,
                                        const std::vector<int>& hubs) {
  const std::vector<BbsFiles> mesh = GuideBbses("mesh"), hub = GuideBbses("hub");
  auto named = [](const std::vector<BbsFiles>& bbses, const std::string& name) {
    return *std::find_if(bbses.begin(), bbses.end(), [&](const BbsFiles& b) { return b.name == name; });
  };
  // Three models cover the roles: a hub, a leaf that sends everything to its hub, and a mesh
  // member for any BBS that is neither.
  const BbsFiles meshModel = named(mesh, "lighthouse"), hubModel = named(hub, "lighthouse"),
                 leafModel = named(hub, "north");
  auto isHub = [&](int i) { return std::find(hubs.begin(), hubs.end(), i) != hubs.end(); };
  // A leaf has one neighbour, its hub, and sends everything there.
  auto isLeaf = [&](int i) { return !isHub(i) && links[i].size() == 1 && isHub(links[i][0]); };
  std::vector<BbsFiles> bbses;
  for (int i = 0; i < static_cast<int>(links.size()); ++i) {
    const NodeAddress address = Node(100 + i);
    std::vector<NodeAddress> neighbours;
    for (int j : links[i]) neighbours.push_back(Node(100 + j));
    const std::string name = "bbs" + std::to_string(100 + i);
    if (isLeaf(i)) {
      // The leaf's model also names its hub, so that address is changed to the new hub's; the
      // other two roles change only their own address.
      bbses.push_back(Remade(leafModel, name, address, {{Aka(hubModel.address), Aka(neighbours[0])}},
                             neighbours));
      continue;
    }
    BbsFiles files = Remade(isHub(i) ? hubModel : meshModel, name, address, {}, neighbours);
    // The leaves of other hubs are reached through their hub: a ROUTE line each, before the line
    // that sends everything else direct, and file attaches routed like the rest (NODIRECTATTACH).
    std::string routes;
    for (int leaf = 0; leaf < static_cast<int>(links.size()); ++leaf) {
      // A BBS's own leaves are its neighbours and need no route. With hubs 0 and 1 and leaf 2
      // below hub 1, BBS 0 gets ROUTE "1:374/102.0" "1:374/101.0" 1:374/100.0, while BBS 1 gets
      // none for that leaf.
      if (!isLeaf(leaf) || links[leaf][0] == i) continue;
      routes += "ROUTE \"" + AkaWithPoint(Node(100 + leaf)) + "\" \"" + AkaWithPoint(Node(100 + links[leaf][0])) +
                "\" " + AkaWithPoint(address) + "\n";
    }
    if (!routes.empty()) routes = "NODIRECTATTACH\n" + routes;
    const size_t direct = files.crashmailPrefs.find("ROUTE \"*:*/*.*\"");
    // Without a catch-all line the routes go to the end, and with no routes the insertion changes
    // nothing.
    files.crashmailPrefs.insert(direct == std::string::npos ? files.crashmailPrefs.size() : direct, routes);
    bbses.push_back(std::move(files));
  }
  return bbses;
}

// `root` should be an absolute path: the links hold it as given, and a relative target would be
// looked up from the folder of the link. The folders exist once this returns, so stores can be
// added before Start.
GuideNetwork::GuideNetwork(const std::string& root, std::vector<BbsFiles> bbses) {
  const std::vector<std::string> folders = FolderTable(ReadFile(std::string(STOREVIA_SOURCE_DIR) + "/README.md"));
  // The guide keeps the mall path short: the attachment path a message subject holds must fit in
  // 71 characters. Below a test folder it would not, so every BBS's paths go through a short name
  // of its own, a symbolic link /tmp/gnXXXXXX/<letter> to its folder.
  std::string shortRoot = "/tmp/gnXXXXXX";
  // mkdtemp writes the chosen name over the X's in the string itself, so shortRoot is the real
  // folder only after this call.
  if (::mkdtemp(shortRoot.data()) == nullptr) throw std::runtime_error("mkdtemp " + shortRoot);
  shortRoot_ = shortRoot;
  for (BbsFiles& files : bbses) {
    Bbs bbs;
    bbs.root = root + "/" + files.name;
    // The root above needs files.name, so it is built before the move.
    bbs.files = std::move(files);
    for (const std::string& folder : folders) fs::create_directories(bbs.root + folder);
    const size_t n = bbses_.size();
    // The first BBS gets "a" and the 26th "z"; from the 27th on it is the index in digits, "26",
    // to keep the names distinct.
    bbs.shortRoot = shortRoot_ + "/" + (n < 26 ? std::string(1, static_cast<char>('a' + n)) : std::to_string(n));
    fs::create_directory_symlink(bbs.root, bbs.shortRoot);
    bbses_.push_back(std::move(bbs));
  }
}

// The daemons stop before the links go, because their configurations name paths that run through
// the links.
GuideNetwork::~GuideNetwork() {
  Stop();
  // The links only; the folders they name are the caller's.
  std::error_code ignored;
  fs::remove_all(shortRoot_, ignored);
}

// Both installed programs and the built postrel must be executable; a network cannot run its
// rounds without them.
bool GuideNetwork::Available() {
  return access("/usr/sbin/binkd", X_OK) == 0 && access("/usr/bin/crashmail", X_OK) == 0 &&
         access(PostrelProgram().c_str(), X_OK) == 0;
}

int GuideNetwork::IndexOf(const std::string& name) const {
  for (int i = 0; i < size(); ++i) {
    if (bbses_[i].files.name == name) return i;
  }
  throw std::out_of_range("no BBS " + name);
}

std::string GuideNetwork::PathOf(int i, const std::string& guidePath) const {
  return Rooted(i, guidePath);
}

std::string GuideNetwork::MallFile(int i, const std::string& name) const {
  return PathOf(i, "/srv/bbs/mall") + "/" + name;
}

// Moves every guide path in a text, not just a single path, below the BBS's short root; paths such
// as /usr/bin/crashmail stay as they are. Use it once on a text: a rooted path still contains the
// guide's path and would get the root a second time.
std::string GuideNetwork::Rooted(int i, const std::string& text) const {
  std::string rooted = text;
  for (const char* prefix : kGuidePrefixes) {
    // The marker takes the place of the leading slash, so no later prefix can match a path already
    // handled. The root goes in for all of them at the end.
    rooted = ReplaceAll(rooted, prefix, "\x01" + std::string(prefix + 1));
  }
  return ReplaceAll(rooted, "\x01", bbses_[i].shortRoot + "/");
}

// Needs the ports of all BBSes, not only of this one, because the node lines name the neighbours'
// ports.
void GuideNetwork::WriteFiles(int i) {
  const Bbs& bbs = bbses_[i];
  auto write = [&](const std::string& guidePath, const std::string& text, bool program = false) {
    const std::string path = Rooted(i, guidePath);
    // /etc and /usr are there on any system; the guide's own folders come from its table.
    if (guidePath.rfind("/etc/", 0) == 0 || guidePath.rfind("/usr/", 0) == 0) {
      fs::create_directories(fs::path(path).parent_path());
    }
    // The content is rooted as well as the path, so the configurations and scripts refer to this
    // BBS's folders.
    WriteFile(path, Rooted(i, text));
    if (program) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  };
  // binkd: the other BBSes' host names and the port become 127.0.0.1 and theirs; it listens on
  // 127.0.0.1 only.
  std::vector<std::string> binkd;
  for (std::string line : Lines(bbs.files.binkdCfg)) {
    if (line == std::string("iport ") + kGuidePort) {
      binkd.push_back("iport " + std::to_string(bbs.port));
      binkd.push_back("bindaddr 127.0.0.1");
      continue;
    }
    if (line.rfind("node ", 0) == 0) {
      for (const Bbs& other : bbses_) {
        // The blank before and the "@" after make the whole address match, so 1:374/10 is not
        // found in a line for 1:374/101. A node that is not in this network keeps its line
        // unchanged.
        if (line.find(" " + Aka(other.files.address) + "@") == std::string::npos) continue;
        // `host` is the blank after the domain and `end` the one after the host name. Only the
        // part between them is exchanged, so the password behind it stays.
        const size_t host = line.find(' ', line.find('@'));
        const size_t end = line.find(' ', host + 1);
        line = line.substr(0, host + 1) + "127.0.0.1:" + std::to_string(other.port) +
               (end == std::string::npos ? "" : line.substr(end));
      }
    }
    binkd.push_back(line);
  }
  write("/etc/binkd/binkd.cfg", Joined(binkd));
  write("/etc/crashmail/crashmail.prefs", bbs.files.crashmailPrefs);
  write("/srv/bbs/mall/MAIL.CFG", bbs.files.mailCfg);
  write("/srv/bbs/mall/node.dat", bbs.files.nodeDat);
  for (const char* script : {"mall-round", "purge-sent-netmail", "clear-busy-flags"}) {
    write(std::string("/usr/libexec/storevia/") + script, GuideFile(script), true);
  }
  // The one thing this machine has elsewhere: postrel comes from the build.
  write("/etc/default/mall-round", "POSTREL=" + PostrelProgram() + "\n");
}

// Returns an empty string on success, otherwise what went wrong. Ports, daemons and waiting are
// separate loops: the first configuration written already needs the last BBS's port.
std::string GuideNetwork::Start() {
  for (Bbs& bbs : bbses_) {
    bbs.port = FreePort();
    // A failed FreePort gives -1 and ends here too.
    if (bbs.port <= 1024) return "no free port on 127.0.0.1";
  }
  for (int i = 0; i < size(); ++i) {
    WriteFiles(i);
    Bbs& bbs = bbses_[i];
    // As the Debian service starts it: answering calls and calling out.
    bbs.daemon = std::make_unique<postrel::testing::ChildProcess>(
        std::vector<std::string>{"/usr/sbin/binkd", Rooted(i, "/etc/binkd/binkd.cfg"), "-q", "-C"},
        bbs.root + "/binkd.out");
    if (!bbs.daemon->started()) return "binkd did not start";
  }
  for (Bbs& bbs : bbses_) {
    // Each daemon gets its own ten seconds, counted from when its turn comes. The check after the
    // loop decides, so one that starts listening at the very end still passes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(bbs.port) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Accepts(bbs.port)) {
      return "binkd of " + bbs.files.name + " takes no calls: " + ReadFile(bbs.root + "/binkd.out");
    }
  }
  return "";
}

void GuideNetwork::Stop() {
  for (Bbs& bbs : bbses_) {
    // A BBS whose daemon was not started has a null pointer here, as after a Start that returned
    // early.
    if (bbs.daemon) bbs.daemon->Stop();
  }
}

void GuideNetwork::CrashDaemon(int i) {
  if (!bbses_[i].daemon) return;
  // The daemon's client manager, a child of its own, goes with it, as in a crash of the machine;
  // the test leaves nothing running.
  const std::string pidFile = Rooted(i, "/var/spool/ftn/binkd.pid");
  // Without a pid file this is 0, and the loop below then picks no process.
  const pid_t daemon = postrel::testing::Exists(pidFile) ? std::atoi(ReadFile(pidFile).c_str()) : 0;
  std::vector<pid_t> children;
  std::error_code error;
  // The children are collected before the daemon is killed: once it is dead they get another
  // parent, and their ppid would no longer lead to them.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (daemon <= 0 || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold blanks, the last ")" ends it.
    const size_t end = line.rfind(')');
    // A process may end between the listing and the reading; its line is then empty and it is
    // passed over.
    if (end == std::string::npos) continue;
    // From "812 (a b) S 640" this leaves " S 640", so the state is S and the parent 640.
    std::istringstream rest(line.substr(end + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == daemon) children.push_back(std::stoi(name));
  }
  bbses_[i].daemon->Kill();
  for (pid_t child : children) ::kill(child, SIGKILL);
}

// Runs the copy of mall-round that Start wrote for this BBS and returns its status. -1 means that
// it did not start or that Wait gave -1, after which it is killed. If it did not start, `output`
// is left as it was.
int GuideNetwork::Round(int i, std::string* output, std::chrono::seconds limit) {
  const std::string log = bbses_[i].root + "/round.out";
  std::error_code ignored;
  // The old log goes first, so the output can only be this round's.
  fs::remove(log, ignored);
  postrel::testing::ChildProcess round(
      {"/bin/sh", Rooted(i, "/usr/libexec/storevia/mall-round")}, log);
  if (!round.started()) return -1;
  int status = round.Wait(limit);
  if (status == -1) round.Kill();
  if (output) *output = postrel::testing::Exists(log) ? ReadFile(log) : "";
  return status;
}

// Writes the store's three files into its home mall only. The registry record carries the home's
// address, by which InFlight later tells whether an order has arrived, and both use the same
// scramble key.
void GuideNetwork::AddStore(const std::string& code, int home, const std::string& products) {
  const NodeAddress& address = AddressOf(home);
  malldata::RegistryRecord record{address.zone, address.net, address.node, address.point,
                                  "Lund, SE",   code,        "secret",     "Ann Owner"};
  WriteFile(MallFile(home, code + ".INF"), *malldata::RegistryText(record, malldata::kDefaultScrambleKey));
  WriteFile(MallFile(home, code + ".STR"), "store record of " + code);
  WriteFile(MallFile(home, code + ".DPT"), products);
}

// Puts the store into every mall at once, as if its files had already travelled, so a test can
// begin with orders or updates.
void GuideNetwork::AddStoreEverywhere(const std::string& code, int home, const std::string& products) {
  AddStore(code, home, products);
  for (int i = 0; i < size(); ++i) {
    // copy_file reports an error when source and target are the same file, so the home is left
    // out.
    if (i == home) continue;
    for (const char* extension : {".INF", ".STR", ".DPT"}) {
      fs::copy_file(MallFile(home, code + extension), MallFile(i, code + extension),
                    fs::copy_options::overwrite_existing);
    }
  }
}

void GuideNetwork::UpdateStore(const std::string& code, int home, const std::string& products) {
  // As the door takes an owner's upload and request: the file replaced whole, the log appended
  // under its lock (postrel may be running).
  platform::Status replaced =
      platform::ReplaceFileAtomically(platform::DosPath(MallFile(home, code + ".DPT")), products);
  platform::Status logged =
      malldata::AppendUpdateLog(platform::DosPath(MallFile(home, "update.log")), code);
  if (!replaced || !logged) throw std::runtime_error("the update of " + code + " was not written");
}

// `padding` adds that many letters to make an order large. It must not be negative, as the cast
// would turn it into a huge length. The returned text is what was appended to the .ORD file, for
// later comparison.
Order GuideNetwork::PlaceOrder(int i, const std::string& code, const std::string& id, int padding) {
  Order order{id, "\x01\r\n---- NEW ORDER ----\r\nBusiness: " + code + "\r\nOrder: " + id + "\r\n" +
                      std::string(static_cast<size_t>(padding), 'o') + "\r\n"};
  platform::Status appended = malldata::AppendTextLocked(platform::DosPath(MallFile(i, code + ".ORD")), order.text);
  if (!appended) throw std::runtime_error(appended.failure().detail);
  return order;
}

std::vector<std::string> GuideNetwork::OrderIds(int i, const std::string& code) const {
  std::vector<std::string> ids;
  platform::Result<std::vector<std::string>> orders =
      malldata::ReadStoreOrders(platform::DosPath(MallFile(i, code + ".ORD")));
  // An order file that cannot be read gives the same empty list as one without orders.
  if (!orders) return ids;
  for (const std::string& order : *orders) {
    const size_t at = order.find("\r\nOrder: ");
    if (at == std::string::npos) {
      ids.push_back("(an order without an id)");
      continue;
    }
    // The search starts behind the line break that begins the match, or it would find that one.
    // The id starts 9 characters after `at`, the length of the line break and "Order: ". If no
    // line break follows, substr takes the rest of the order.
    const size_t end = order.find("\r\n", at + 2);
    ids.push_back(order.substr(at + 9, end - at - 9));
  }
  return ids;
}

// Names the first thing found that is still on its way, or returns an empty string when all is
// delivered. It looks through the mail folders and the spool, then the outbound, then the mall
// itself, one BBS after another.
std::string GuideNetwork::InFlight() const {
  for (int i = 0; i < size(); ++i) {
    const std::string& name = bbses_[i].files.name;
    for (const char* folder : {"/var/spool/ftn/inb", "/var/spool/ftn/packets", "/var/spool/ftn/partial",
                               "/srv/bbs/mall/SPOOL"}) {
      std::vector<std::string> files = postrel::testing::FilesBelow(Rooted(i, folder));
      if (!files.empty()) return name + ": " + folder + "/" + files[0];
    }
    for (const std::string& file : postrel::testing::FilesBelow(Rooted(i, "/var/spool/ftn/outb"))) {
      const std::string extension = fs::path(file).extension().string();
      // Busy flags, and binkd's counts of failed calls and holds, are no mail.
      if (extension != ".bsy" && extension != ".csy" && extension != ".try" && extension != ".hld") {
        return name + ": outbound " + file;
      }
    }
    for (const auto& entry : fs::directory_iterator(Rooted(i, "/srv/bbs/mall"))) {
      const std::string file = entry.path().filename().string();
      const std::string extension = entry.path().extension().string();
      if (extension == ".ILL") return name + ": " + file + " in the mall";
      // An empty order file holds nothing to send and is passed over.
      if (extension != ".ORD" || entry.file_size() == 0) continue;
      // The store's registry lies beside its orders: ABC.ORD is judged by ABC.INF.
      const std::string inf = entry.path().parent_path() / (entry.path().stem().string() + ".INF");
      platform::Result<malldata::RegistryRecord> record =
          malldata::ParseRegistry(ReadFile(inf), malldata::kDefaultScrambleKey);
      // Orders in the store's home mall have arrived; in any other mall they are still waiting.
      // Only the node numbers are compared, so these must differ between the BBSes.
      if (record && record->node != AddressOf(i).node) return name + ": " + file + " not sent yet";
    }
  }
  return "";
}

}  // namespace network::testing

namespace network::testing {

// Collects the last `lines` lines of each BBS's binkd and round logs, for the message of a failed
// test. A log not yet written shows as "(none)".
std::string GuideNetwork::LogTails(int lines) const {
  std::string tails;
  auto tail = [&](const std::string& path) {
    if (!postrel::testing::Exists(path)) return std::string("(none)\n");
    std::vector<std::string> all = Lines(ReadFile(path));
    // Sizes are unsigned, so the comparison comes before the subtraction: with `lines` at 20, a
    // log of 50 lines starts at 30, and one of 5 is shown whole.
    const size_t from = all.size() > static_cast<size_t>(lines) ? all.size() - lines : 0;
    return Joined(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()));
  };
  for (int i = 0; i < size(); ++i) {
    tails += "== " + bbses_[i].files.name + " binkd:\n" + tail(Rooted(i, "/var/log/binkd/binkd"));
    tails += "== " + bbses_[i].files.name + " round:\n" + tail(Rooted(i, "/var/log/binkd/mall-round.log"));
  }
  return tails;
}

}  // namespace network::testing
