#include "door/mall/registration.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "door/mall/mallsession.h"
#include "malldata/registry.h"
#include "platform/clock.h"
#include "platform/localconsole.h"
#include "platform/pccolours.h"
#include "platform/pckeys.h"
#include "platform/status.h"

namespace mall {

namespace colour = platform::colour;

namespace {

// The ANSI colour selection for a PC colour on black, as the local console reads it.
std::string ColourCode(int fg) {
  static constexpr std::array<char, 8> kAnsiDigit{'0', '4', '2', '6', '1', '5', '3', '7'};
  return std::string("\x1b[0;") + (fg > 7 ? "1;" : "") + "3" + kAnsiDigit[fg & 7] + ";40m";
}

struct Screen {
  int colour;
  std::initializer_list<std::string_view> lines;
  // The last line stays open for the answer; otherwise the answer goes on the next line.
  bool answerOnLastLine;
};

const std::array<Screen, 9>& Screens() {
  static const std::array<Screen, 9> screens{{
      {colour::kLightGreen,
       {"Here you will be able to ADD new Stores to Your Mall.  Once you have",
        "Entered this information, No further maintenance need be done to the",
        "Store (Unless, of course, one of the stores is yours then you have",
        "to use the offline manager to configure YOUR store.", "PRESS [ENTER]"},
       true},
      {colour::kLightMagenta,
       {"Please Enter a 1-8 character CODE for this Store.  The code you ",
        "Supply will be the basis of the prefix for the filenames for this",
        "Store.  Any valid 1-8 character filename is appropriate.  If you",
        "Ever wish to delete a store just delete all files beginning with", "this code.", "",
        "Please Enter Code For Store You Are Adding: "},
       true},
      {colour::kWhite,
       {"Please Enter Your Zone Number. If you are Not part of a Network then", "Enter 0 : "},
       true},
      {colour::kYellow,
       {"Please Enter Your Net Number. If you are Not part of a Network then", "Enter 0 : "},
       true},
      {colour::kLightCyan,
       {"Please Enter Your Node Number. If you are Not part of a Network then", "Enter 0 : "},
       true},
      {colour::kLightRed,
       {"Please Enter Your point Number. If you are Not part of a Network then",
        "Enter 0 or if you're not a point enter 0 : "},
       true},
      {colour::kLightGrey, {"Please Enter the City and State Where This Store is Located."}, false},
      {colour::kLightBlue,
       {"Please Enter a 1-8 Character PASSWORD for this Store.  Remember, You",
        "Must tell the store what their CODE and PASSWORD is once they're ",
        "Online so they can access the Store Manager Menu!",
        "Please Enter 1-8 Character Password: "},
       true},
      {colour::kRed, {"Please enter the First and Last name of the Store Owner."}, false},
  }};
  return screens;
}

// Why `code` cannot name a store's files, or nothing when it can.
std::optional<std::string> StoreCodeProblem(const std::string& code) {
  if (!malldata::IsValidStoreCode(code))
    return "1 to 8 characters of a DOS name, no blank, dot, slash, colon or wildcard";
  // "<code>.ORD" is the store's order file; a code of digits alone would share that name with
  // the cart file of the node of that number, and the cart's deletions would take the orders.
  if (malldata::IsNodeNumberCode(code))
    return "digits alone would name a node's cart file, " + malldata::StoreOrderFileName(code);
  return std::nullopt;
}

void ClearLocal(platform::LocalConsole& console, int fg) {
  console.Write(ColourCode(fg) + "\x1b[2J\x1b[1;1H");
}

std::optional<std::string> AskScreen(portico::Session& session, const Screen& screen) {
  platform::LocalConsole& console = session.console();
  ClearLocal(console, screen.colour);
  size_t i = 0;
  for (std::string_view line : screen.lines) {
    console.Write(line);
    if (++i < screen.lines.size() || !screen.answerOnLastLine) console.Write("\r\n");
  }
  return ReadLocalLine(session);
}

}  // namespace

std::optional<std::string> ReadLocalLine(portico::Session& session) {
  platform::LocalConsole& console = session.console();
  std::string line;
  for (;;) {
    console.Refresh();
    std::optional<int> key = console.ReadKey();
    if (!key) {
      // No keyboard to wait for: none at all, or a terminal that has hung up.
      if (!console.hasTerminal()) return std::nullopt;
      int fd = console.PollFd();
      if (fd < 0) return std::nullopt;
      session.clock().Wait(std::span<const int>(&fd, 1), -1);  // until a key comes
      continue;
    }
    if (*key == platform::key::kEnter) {
      console.Write("\r\n");
      return line;
    }
    if (*key == platform::key::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        console.Write("\b \b");
      }
      continue;
    }
    if (*key >= 32 && *key <= 255 && *key != 127) {
      line.push_back(static_cast<char>(*key));
      console.Write(std::string(1, static_cast<char>(*key)));
    }
  }
}

int RunRegistration(portico::Session& session, std::string* outcome) {
  auto finish = [&](const std::string& lines) {
    session.console().Write(lines);
    session.console().Refresh();
    if (outcome != nullptr) *outcome = lines;
    return 0;
  };
  std::array<std::string, 9> answers;
  for (size_t i = 0; i < Screens().size(); ++i) {
    std::optional<std::string> answer = AskScreen(session, Screens()[i]);
    if (!answer) {
      ClearLocal(session.console(), colour::kLightRed);
      return finish("Registration ended before all answers were given; no store added.\r\n");
    }
    answers[i] = std::move(*answer);
  }
  malldata::RegistryRecord record;
  record.storeCode = answers[1];
  record.zone = answers[2];
  record.net = answers[3];
  record.node = answers[4];
  record.point = answers[5];
  record.location = answers[6];
  record.password = answers[7];
  record.ownerName = answers[8];

  if (std::optional<std::string> problem = StoreCodeProblem(record.storeCode)) {
    ClearLocal(session.console(), colour::kLightRed);
    return finish("\"" + record.storeCode + "\" cannot be a store code:\r\n" + *problem +
                  ".\r\nNo store was added.\r\n");
  }
  platform::Status written =
      malldata::WriteRegistryFile(MallFile(session, malldata::RegistryFileName(record.storeCode)),
                                  record, malldata::ScrambleKey(session.machine.settings));
  if (!written.ok()) {
    ClearLocal(session.console(), colour::kLightRed);
    return finish("The registry file could not be written:\r\n" + written.failure().detail +
                  "\r\nNo store was added.\r\n");
  }
  ClearLocal(session.console(), colour::kLightGrey);
  return finish("New Store Added!\r\n");
}

}  // namespace mall
