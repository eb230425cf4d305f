// The caller's line as a transfer program's standard input and output, on every kind of line: the
// program gets one end of a socket pair and the door carries its bytes through the port (Send and
// ReadChar). A program's purge of its terminal (lrzsz flushes the line as it ends, which on a pty
// throws away its closing "OO") then cannot lose what it has just written, and a telnet line
// frames the bytes as it must. And the end of a transfer: what the caller's program still sends
// afterwards is dropped, and the door's next screen waits until the caller's program is done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/portico/session.h"
#include "platform/commport.h"
#include "platform/processes.h"

namespace mall {

enum class TransferDirection { kDownload, kUpload };

// The hex header a ZMODEM receiver ends its session with (ZPAD ZPAD ZDLE 'B', frame type 08,
// ZFIN). After it the receiver has the file and waits for nothing but the sender's "OO".
inline constexpr std::string_view kZmodemFinHeader =
    "**\x18"
    "B08";
// How long the receiver's ZFIN waits for the caller's "OO" before the door gives it in the
// sender's stead: a caller's program that purged its line as it ended lost it, and the receiver
// would wait out its own timeouts (three times ten seconds with lrzsz) before the door goes on.
inline constexpr int kOverAndOutMs = 1000;

class TransferLine : public platform::ProgramLine {
 public:
  TransferLine(portico::Session& session, TransferDirection direction);

  int PollFd() const override;
  std::string Receive(size_t limit) override;
  void Send(std::string_view bytes) override;
  bool Connected() override;

  // True once the door gave the receiver the "OO" the caller's program did not send.
  bool gaveOverAndOut() const { return gaveOverAndOut_; }

 private:
  portico::Session& session_;
  platform::CommPort& port_;
  bool watchFin_;                // an upload: the door's program is the ZMODEM receiver
  std::string outputTail_;       // the program's last bytes, for a header split between sends
  int64_t finSentAtMs_ = -1;     // when the receiver sent its ZFIN (MillisecondsOfDay)
  bool overAndOutCame_ = false;  // the caller's "OO" (or the door's) went to the receiver
  bool gaveOverAndOut_ = false;
};

// The quiet that tells the caller's program has ended, and the longest the door waits for it.
inline constexpr int kTransferQuietMs = 1000;
inline constexpr int kTransferSettleLimitMs = 5000;

// After a transfer program has ended: drops what the caller's program still sends (the rest of
// its closing frames is not typing) until the line has been quiet for kTransferQuietMs, for
// kTransferSettleLimitMs at most, so that a caller's program that purges its line as it ends
// has done so before the door writes its next screen. Returns at once when the carrier is gone.
void LetTheLineSettle(portico::Session& session);

}  // namespace mall
