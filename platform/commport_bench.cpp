// How quickly a caller's byte reaches the door, how fast the local screen takes ANSI text, what
// the translation for a UTF-8 caller costs the output, and how a slow line gets a screen.
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/ansiline.h"
#include "platform/callercharset.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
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

// A screen of about 5 KB sent in the door's small pieces to a line of 2,400 bit/s: a socket with
// a UART's 4 KB of room, read 24 bytes every 100 ms (240 bytes a second). The screen should take
// its bytes' time and the line should never stand idle before the last byte: idle_reads counts the
// reader's looks that found nothing while bytes were still to come.
void BM_ScreenOnA2400BitLine(benchmark::State& state) {
  std::string screen;
  while (screen.size() < 5000) screen += MenuScreen();
  screen.resize(5000);
  int line[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) return state.SkipWithError("socketpair");
  const int room = 4096;
  setsockopt(line[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(line[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  StdioCommPort port(line[0], line[0]);
  RealClock clock;
  if (port.Open({}) != 0) return state.SkipWithError("open");
  port.SetSendStallLimit(&clock, 300);
  for (auto _ : state) {
    std::string expected;
    AnsiLineEncoder encoder;
    encoder.Encode(screen, expected);
    encoder.Settle(expected);
    size_t received = 0;
    int idleReads = 0;
    std::chrono::steady_clock::time_point first{};
    std::thread reader([&] {
      while (received < expected.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char buffer[24];
        const ssize_t got = recv(line[1], buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
          if (received == 0) first = std::chrono::steady_clock::now();
          received += static_cast<size_t>(got);
        } else if (received > 0) {
          ++idleReads;
        }
      }
    });
    for (size_t at = 0; at < screen.size(); at += 40) port.Send(screen.substr(at, 40));
    port.Flush();
    reader.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    state.counters["line_bytes"] = static_cast<double>(expected.size());
    state.counters["seconds"] = seconds;
    state.counters["seconds_its_bytes_take"] = static_cast<double>(expected.size()) / 240;
    state.counters["idle_reads"] = idleReads;
  }
  port.Close();
  close(line[0]);
  close(line[1]);
}
BENCHMARK(BM_ScreenOnA2400BitLine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace platform
