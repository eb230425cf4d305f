// For tests: what has arrived on a descriptor (a pty master, a socket, a pipe), without hanging.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace platform::testing {

// Reads what has arrived on `fd`, waiting up to `firstWaitMs` for the first byte and briefly for
// more; stops at end of file or an error.
inline std::string ReadAvailable(int fd, int firstWaitMs = 1000) {
  std::string text;
  int wait = firstWaitMs;
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, wait) <= 0 || !(entry.revents & POLLIN)) break;
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    wait = 20;
  }
  return text;
}

}  // namespace platform::testing
