// For tests of the curses screens: a terminal of a chosen size on a pty, where the test types on
// the master side and reads back what the terminal was sent.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/descriptor_testing.h"

namespace platform::testing {

class TerminalPty {
 public:
  TerminalPty() = default;
  ~TerminalPty() { Close(); }
  TerminalPty(const TerminalPty&) = delete;
  TerminalPty& operator=(const TerminalPty&) = delete;

  // Opens the pty at `rows` x `cols`; LINES and COLUMNS are unset so curses takes that size.
  bool Open(int rows, int cols) {
    unsetenv("LINES");
    unsetenv("COLUMNS");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    return openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
  }
  void Close() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  // The far end hanging up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  int slave() const { return slave_; }
  int master() const { return master_; }

  // What the terminal was sent since the last call.
  std::string Drain() { return ReadAvailable(master_, 200); }
  // Types `bytes`, then waits up to a second for them to be readable on `readerFd`.
  bool Type(const std::string& bytes, int readerFd) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return false;
    pollfd entry{readerFd, POLLIN, 0};
    return poll(&entry, 1, 1000) > 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace platform::testing
