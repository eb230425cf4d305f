// The comm port seam: the serial-kit operations the door uses to talk to its caller.
// Real ports (tty, telnet socket, standard input/output) live in commports.h; tests use
// TestCommPort.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class Clock;

// What the door asks for when it opens the port.
struct CommOpenRequest {
  int portNumber = 1;   // 1..4 are the standard PC ports
  int irq = 0;          // 0 = the port's standard line; ignored on Linux
  bool fossil = false;  // FOSSIL mode: the same device, with the driver's signature reported
};

// The FOSSIL driver's signature, reported in the status word of a FOSSIL open that worked.
inline constexpr uint16_t kFossilSignature = 0x1954;
// The status word of an open that failed (neither 0 nor the FOSSIL signature).
inline constexpr uint16_t kOpenFailed = 0xFFFF;

class CommPort {
 public:
  virtual ~CommPort() = default;

  // Opens the port. Returns the status word: kFossilSignature for a FOSSIL open that worked,
  // 0 for a direct open that worked, and anything else for a failure.
  virtual uint16_t Open(const CommOpenRequest& request) = 0;
  virtual void Close() = 0;
  // Hands the bytes to the line, in order. A port may gather them and send them at the next
  // Flush (or once it holds more than a screen); a send that finds the line gone raises the
  // carrier signal then.
  virtual void Send(std::string_view bytes) = 0;
  // Sends everything handed to Send so far, waiting while the line is full (within the send
  // stall limit). The door flushes before every wait, so the caller always sees what the door
  // waits on.
  virtual void Flush() {}
  // The next received byte, or nothing when none is waiting. Never waits.
  virtual std::optional<uint8_t> ReadChar() = 0;
  virtual bool DataWaiting() = 0;
  // True while the carrier (or the connection) is there; true when the port is not open.
  virtual bool CarrierPresent() = 0;
  virtual void ClearReceiveBuffer() = 0;
  // A descriptor that becomes readable when a byte may have arrived, for poll(); -1 when none.
  virtual int PollFd() const { return -1; }
  // The descriptor the line is read from; -1 when none.
  virtual int LineFd() const { return -1; }
  // The descriptor the line is written to, when the line has a separate one (a caller on
  // standard input and output: stdin is LineFd, stdout is LineOutFd); LineFd otherwise.
  virtual int LineOutFd() const { return LineFd(); }
  // A transfer program is about to use the line (on) or has finished with it (off); the door
  // carries its bytes through Send and ReadChar meanwhile. A serial line then stops XON/XOFF,
  // which would swallow the transfer's 0x11 and 0x13 bytes; a telnet line carries every data
  // byte unchanged (CR LF stays CR LF).
  virtual void SetTransferMode(bool on) { (void)on; }
  // The bytes sent are the caller's characters in UTF-8 (several bytes to a cell), not one byte
  // a cell; said by the caller's character-set port, for a port that follows the cursor.
  virtual void SetSendsUtf8(bool on) { (void)on; }

  // The carrier-loss signal: once enabled, a read or send that finds the carrier gone raises it,
  // and the framework acts on it at its next step.
  void EnableCarrierSignal(bool on) { signalEnabled_ = on; }
  bool carrierSignalEnabled() const { return signalEnabled_; }
  bool CarrierLossSignalled() const { return signalled_; }
  void ClearCarrierSignal() { signalled_ = false; }

  // A send that makes no progress for `seconds` of `clock` (0: no limit) finds the line hung
  // up, so a caller who stays connected but never reads cannot hold the node for ever. The
  // blocked send sleeps on the descriptor and the clock. A port wrapping another passes it on.
  virtual void SetSendStallLimit(Clock* clock, int seconds) {
    stallClock_ = clock;
    stallLimitSeconds_ = seconds;
  }

 protected:
  Clock* stallClock() const { return stallLimitSeconds_ > 0 ? stallClock_ : nullptr; }
  int stallLimitSeconds() const { return stallLimitSeconds_; }

  void RaiseCarrierSignal() {
    if (signalEnabled_) signalled_ = true;
  }

 private:
  bool signalEnabled_ = false;
  bool signalled_ = false;
  Clock* stallClock_ = nullptr;
  int stallLimitSeconds_ = 0;
};

// The port of a door that has no caller's line: a local session, or a door before start-up has
// opened the line its drop file names. It cannot be opened, sends nowhere and receives nothing;
// its carrier counts as there, as for any port that is not open.
class NoLinePort : public CommPort {
 public:
  uint16_t Open(const CommOpenRequest&) override { return kOpenFailed; }
  void Close() override {}
  void Send(std::string_view) override {}
  std::optional<uint8_t> ReadChar() override { return std::nullopt; }
  bool DataWaiting() override { return false; }
  bool CarrierPresent() override { return true; }
  void ClearReceiveBuffer() override {}
};

// A port for tests: the test queues the caller's bytes, reads what the door sent, drops carrier.
class TestCommPort : public CommPort {
 public:
  uint16_t Open(const CommOpenRequest& request) override;
  void Close() override { open_ = false; }
  void Send(std::string_view bytes) override;
  std::optional<uint8_t> ReadChar() override;
  bool DataWaiting() override { return !incoming_.empty(); }
  bool CarrierPresent() override;
  void ClearReceiveBuffer() override { incoming_.clear(); }

  void QueueInput(std::string_view bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  void DropCarrier() { carrier_ = false; }
  void RestoreCarrier() { carrier_ = true; }
  // Everything the door sent since the last TakeSent().
  std::string TakeSent() { return std::exchange(sent_, {}); }
  const std::string& sent() const { return sent_; }
  bool isOpen() const { return open_; }
  int openCount() const { return openCount_; }
  CommOpenRequest lastOpen() const { return lastOpen_; }
  // Status word a FOSSIL open reports (the signature unless a test says otherwise).
  void SetFossilStatus(uint16_t status) { fossilStatus_ = status; }

 private:
  std::deque<uint8_t> incoming_;
  std::string sent_;
  bool open_ = false;
  bool carrier_ = true;
  int openCount_ = 0;
  CommOpenRequest lastOpen_;
  uint16_t fossilStatus_ = kFossilSignature;
};

}  // namespace platform
