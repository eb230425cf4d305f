// How quickly a caller's byte reaches the door, how fast the local screen takes ANSI text, and
// what the translation for a UTF-8 caller costs the output.
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/callercharset.h"
#include "platform/commports.h"
#include "platform/localconsole.h"

namespace platform {
namespace {

// Waits in poll() on the port until its next byte is read, as the door's input loop does.
void ReadOneByte(CommPort& port, benchmark::State& state) {
  while (!port.ReadChar()) {
    pollfd entry{port.PollFd(), POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) {
      state.SkipWithError("the byte did not arrive");
      return;
    }
  }
}

// A byte written to the pty master until ReadChar on the serial port (the slave) returns it.
void BM_PtyByteToReadChar(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  SerialCommPort port(name);
  if (port.Open({}) != 0) {
    state.SkipWithError("the pty did not open");
    return;
  }
  for (auto _ : state) {
    if (write(master, "k", 1) != 1) state.SkipWithError("write failed");
    ReadOneByte(port, state);
  }
  port.Close();
  close(slave);
  close(master);
}
BENCHMARK(BM_PtyByteToReadChar)->UseRealTime();

// The same through a telnet socket.
void BM_SocketByteToReadChar(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  TelnetCommPort port(fds[0]);
  port.Open({});
  char discard[64];
  while (read(fds[1], discard, sizeof discard) == sizeof discard) {
  }
  for (auto _ : state) {
    if (write(fds[1], "k", 1) != 1) state.SkipWithError("write failed");
    ReadOneByte(port, state);
  }
  port.Close();
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_SocketByteToReadChar)->UseRealTime();

// A typical 2 KB menu screen: a colour box drawn with positioning, text in several colours.
std::string MenuScreen() {
  std::string screen = "\x1b[0;37;40m\x1b[2J";
  screen += "\x1b[1;1H\x1b[1;33;44m\xC9" + std::string(78, '\xCD') + "\xBB";
  for (int row = 2; row <= 16; ++row) {
    screen += "\x1b[" + std::to_string(row) + ";1H\x1b[1;33;44m\xBA\x1b[0;37;44m";
    screen += " \x1b[1;36;44m(" + std::to_string(row % 10) + ")\x1b[0;37;44m Store number " +
              std::to_string(row) + std::string(52, ' ');
    screen += "\x1b[" + std::to_string(row) + ";80H\x1b[1;33;44m\xBA";
  }
  screen += "\x1b[17;1H\xC8" + std::string(78, '\xCD') + "\xBC\x1b[0m\r\n";
  screen += "\x1b[1;32;40mSelect: \x1b[5;37;40m_\x1b[0m";
  return screen;
}

void BM_AnsiInterpreter(benchmark::State& state) {
  const std::string screen = MenuScreen();
  LocalConsole console;
  for (auto _ : state) {
    console.Write(screen);
    benchmark::DoNotOptimize(console.cells().At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
}
BENCHMARK(BM_AnsiInterpreter);

// A menu screen sent to the caller through the character-set port: as it is (0) or translated
// for a UTF-8 terminal (1).
void BM_CallerOutput(benchmark::State& state) {
  const std::string screen = MenuScreen();
  TestCommPort line;
  line.Open({});
  CallerCharsetPort port(line);
  port.SetCharset(state.range(0) == 1 ? CallerCharset::kUtf8 : CallerCharset::kCp437);
  size_t lineBytes = 0;
  for (auto _ : state) {
    port.Send(screen);
    lineBytes = line.TakeSent().size();
    benchmark::DoNotOptimize(lineBytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
  state.counters["line_bytes"] = static_cast<double>(lineBytes);
}
BENCHMARK(BM_CallerOutput)->Arg(0)->Arg(1);

}  // namespace
}  // namespace platform
