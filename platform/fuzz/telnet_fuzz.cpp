// Fuzzes the door's telnet layer with what a caller's client (or anything on the socket) sends.
// Besides the sanitizers it checks that the door answers only with whole option commands (and
// its "Are You There" line), agrees to nothing but echo and suppress-go-ahead, answers no more
// often than it was asked (so no negotiation loop starts), passes plain data through untouched,
// and doubles a data byte 255 on the way out.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/commports.h"
#include "platform/fuzz_testing.h"

namespace platform {
namespace {

using T = TelnetCommPort;

// Everything waiting on the caller's end of the socket.
std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

void CheckAnswers(std::string answers, std::string_view input) {
  // "Are You There" answers first: no more of them than IACs were sent.
  size_t seen = 0;
  for (size_t at; (at = answers.find(T::kAreYouThereAnswer)) != std::string::npos; ++seen)
    answers.erase(at, T::kAreYouThereAnswer.size());
  FuzzCheck(answers.size() % 3 == 0);
  size_t asked = 2;  // the door's own offers when the port opens
  for (size_t i = 0; i + 1 < input.size(); ++i) {
    if (static_cast<uint8_t>(input[i]) == T::kIac) ++asked;
  }
  FuzzCheck(seen <= asked);
  FuzzCheck(answers.size() / 3 <= asked);
  for (size_t i = 0; i < answers.size(); i += 3) {
    const auto command = static_cast<uint8_t>(answers[i + 1]);
    const auto option = static_cast<uint8_t>(answers[i + 2]);
    FuzzCheck(static_cast<uint8_t>(answers[i]) == T::kIac);
    FuzzCheck(command >= T::kWill && command <= T::kDont);
    if (command == T::kWill) {
      FuzzCheck(option == T::kOptEcho || option == T::kOptSuppressGoAhead);
    }
    if (command == T::kDo) FuzzCheck(option == T::kOptSuppressGoAhead);
  }
}

}  // namespace
}  // namespace platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  const std::string_view input = FuzzBytes(data, size);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  {
    TelnetCommPort port(fds[0]);
    FuzzCheck(port.Open({}) == 0);
    FuzzCheck(write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    std::string received;
    while (const auto byte = port.ReadChar()) received.push_back(static_cast<char>(*byte));
    FuzzCheck(received.size() <= input.size());
    if (input.find_first_of(std::string_view("\xff\r", 2)) == std::string_view::npos) {
      FuzzCheck(received == input);
    }
    CheckAnswers(Drain(fds[1]), input);

    port.Send(received);
    const std::string sent = Drain(fds[1]);
    FuzzCheck(sent.size() ==
              received.size() + static_cast<size_t>(std::count(received.begin(), received.end(),
                                                               static_cast<char>(T::kIac))));
    port.Close();
  }
  close(fds[0]);
  close(fds[1]);
  return 0;
}
