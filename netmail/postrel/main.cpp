// postrel: the network mail manager of a Storevia mall, run by the sysop after the mailer.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/runrecord.h"
#include "netmail/postrel/screen.h"
#include "packaging/version.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace {

// The caller picks the stream: --help was asked for, so its text goes to stdout with status 0,
// while the text that follows an unknown argument goes to stderr with status 2 and leaves stdout
// empty.
void Usage(std::FILE* out) {
  std::fputs(
      "usage: postrel [--mall DIR]\n"
      "Sends this BBS's store updates and the orders of stores that live elsewhere as netmail\n"
      "file attaches, and takes in the update archives and orders the mailer received.\n"
      "Reads MAIL.CFG and node.dat of the mall directory (the current directory, or DIR).\n"
      "  --mall DIR   the mall directory\n"
      "  --help       this text\n"
      "  --version    the version\n"
      "Setting: STOREVIA_NETMAIL_FIRST, the lowest message number written (default 1; 2 for\n"
      "tossers that keep their high-water mark in 1.msg, such as CrashMail II).\n"
      "Setting: STOREVIA_TOSSER_COPIES, the folder where the tosser copies attached files until\n"
      "the mailer sends them (CrashMail II: its PACKETDIR).\n"
      "Settings: STOREVIA_ARCHIVE_LIMIT and STOREVIA_ORDER_LIMIT, the most bytes a received\n"
      "update archive unpacks to (default 256M) and a received order file holds (default 64M).\n"
      "Setting: STOREVIA_ORDER_WAIT_LIMIT, how long orders may wait on their way out before a\n"
      "run reports them (default 24h; s, m, h or d).\n"
      "Exit status: 0 done, 1 a step failed or something was refused (a mall directory that\n"
      "cannot be written among them), 2 usage, 3 another postrel holds the run lock.\n",
      out);
}

}  // namespace

// Arguments are taken from left to right, and the first --help, --version or unknown one ends the
// program before RunPostrel is reached. The exit status is the run's own: a failure to write the
// run record is printed but does not change it.
int main(int argc, char** argv) {
  const platform::Settings settings = platform::ReadSettings();
  std::string mall = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      Usage(stdout);
      return postrel::kRunOk;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("postrel (Storevia) %s, netmail of %s\n", STOREVIA_VERSION, postrel::kVersionText);
      return postrel::kRunOk;
    }
    // A --mall with nothing after it fails the second test and falls through to the
    // unknown-argument message. The extra ++i steps over the directory so that it is not read as
    // an argument itself. When --mall is given twice, the last directory counts.
    if (std::strcmp(argv[i], "--mall") == 0 && i + 1 < argc) {
      mall = argv[++i];
      continue;
    }
    std::fprintf(stderr, "postrel: unknown argument \"%s\"\n", argv[i]);
    Usage(stderr);
    return postrel::kUsage;
  }
  platform::RealClock clock;
  // isatty tells the screen whether stdout is a terminal or has been redirected, to a log for
  // instance.
  postrel::AnsiScreen screen(stdout, isatty(STDOUT_FILENO) != 0);
  postrel::RunOutcome outcome = postrel::RunPostrel(mall, clock, screen, settings);
  // An error may quote what another BBS sent: shown terminal-safe, as on the screen.
  for (const std::string& error : outcome.errors) {
    std::fprintf(stderr, "postrel: %s\n", malldata::TerminalSafe(error).c_str());
  }
  // For `mallutil status`; a second postrel that found this one running leaves the record alone.
  if (outcome.exitStatus != postrel::kAlreadyRunning) {
    // The time is taken after RunPostrel has returned, so the record carries the end of the run.
    if (platform::Status recorded = postrel::WriteRunRecord(mall, clock.Now(), outcome); !recorded) {
      std::fprintf(stderr, "postrel: %s\n", recorded.failure().detail.c_str());
    }
  }
  return outcome.exitStatus;
}
