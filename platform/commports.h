// The real comm ports of the door: a serial tty, a telnet socket inherited from the BBS, and the
// caller on standard input and output. MakeCommPort picks one from STOREVIA_COMM or a drop file.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ansiline.h"
#include "platform/commport.h"
#include "platform/settings.h"

namespace platform {

// What the ports on a file descriptor share: a receive buffer filled without waiting, hang-up
// detection on reads and sends, and the output gathered between the door's waits and written in
// as few calls as the line takes. The descriptor is set up once when the port opens: it does not
// block (the door's own waits sleep in poll(); transfer programs get a socket pair, never the
// line), and SIGPIPE is ignored for the whole program, so a write to a closed line comes back as
// EPIPE. The door's ANSI output is encoded for the line (AnsiLineEncoder); a transfer's bytes
// pass unchanged.
class DescriptorCommPort : public CommPort {
 public:
  void Send(std::string_view bytes) override;
  void Flush() override;
  std::optional<uint8_t> ReadChar() override;
  // Takes in what has come (up to the receive buffer's limit), so a wait that follows sleeps
  // until new bytes come.
  bool DataWaiting() override;
  bool CarrierPresent() override;
  void ClearReceiveBuffer() override;
  // -1 once the line hung up: a hung-up descriptor is always readable and would wake every wait.
  int PollFd() const override { return open_ && !hungUp_ ? inFd_ : -1; }
  int LineFd() const override { return open_ ? inFd_ : -1; }
  int LineOutFd() const override { return open_ ? outFd_ : -1; }
  // Sends what is gathered first; while a transfer program has the line (the door carries its
  // bytes), the door's sends go out at once and unencoded. See LineTransferMode.
  void SetTransferMode(bool on) final;
  void SetSendsUtf8(bool on) override { encoder_.SetUtf8(on); }

  bool isOpen() const { return open_; }
  // True once a read or send found the other end gone.
  bool hungUp() const { return hungUp_; }
  // Bytes gathered and not yet written.
  size_t pendingBytes() const { return out_.size() - outPos_; }

  // The most bytes gathered before they are written without waiting for a flush: more than a
  // full screen, so a screen goes out in one write.
  static constexpr size_t kGatherLimit = 16 * 1024;

 protected:
  // Reads whatever has arrived into the receive buffer, up to its limit. Never waits.
  void Fill();
  // The same once every byte read is taken: reading a character or looking at the carrier costs
  // a read of the line only then. A hang-up is found once the bytes before it are read.
  void FillWhenRead();
  // Turns received line bytes into data bytes (telnet strips its commands here).
  virtual void Receive(const uint8_t* bytes, size_t count);
  // The carrier as the line's own signals show it; hang-up is checked by the caller.
  virtual bool LineSignalsCarrier() { return true; }
  // The line's own part of a transfer's start and end (XON/XOFF off on a serial line, a telnet
  // line's binary framing); the gathered output has gone out before.
  virtual void LineTransferMode(bool on) { (void)on; }
  bool transferMode() const { return transferMode_; }
  // Appends data bytes to `out` as the line carries them (telnet doubles its IAC byte).
  virtual void Frame(std::string_view bytes, std::string& out) { out.append(bytes); }
  // Raw line bytes, after everything gathered, sent now (waiting while the line is full).
  void WriteLine(std::string_view bytes);
  // One write() of raw bytes to the line, never waiting; -1 with errno as write() sets it.
  virtual ssize_t WriteSome(const char* data, size_t size);
  // One read() of the line, never waiting; -1 with errno as read() sets it.
  virtual ssize_t ReadSome(uint8_t* buffer, size_t size);
  void MarkHungUp() { hungUp_ = true; }
  // Takes the descriptors; with `ownDescriptors` they are made non-blocking (and put back as they
  // were by Detach), otherwise WriteSome and ReadSome must not wait by themselves.
  void Attach(int inFd, int outFd, bool ownDescriptors = true);
  // Sends what is gathered, then lets the descriptors go.
  void Detach();
  // A status word for an open that worked.
  static uint16_t OpenedStatus(const CommOpenRequest& request) {
    return request.fossil ? kFossilSignature : 0;
  }
  // A line slower than a pty or a socket gathers less, about a second of its bytes, so its sender
  // waits for room (and the door gets back to the caller's keys) before it gathers much more.
  void SetGatherLimit(size_t bytes) { gatherLimit_ = bytes; }

  std::string received_;  // data bytes not yet read
  size_t readPos_ = 0;
  bool open_ = false;
  int inFd_ = -1;
  int outFd_ = -1;

 private:
  // Writes the gathered bytes: all of them, waiting for room (`wait`), or what the line takes now.
  void Drain(bool wait);
  // The descriptors' flags, non-blocking or as they were when the port opened.
  void SetBlocking(bool blocking);
  void RaiseIfGone();

  bool hungUp_ = false;
  bool transferMode_ = false;
  bool ownDescriptors_ = false;
  size_t gatherLimit_ = kGatherLimit;
  int inFlags_ = -1;  // the descriptors' flags as the port found them
  int outFlags_ = -1;
  std::string out_;  // gathered line bytes; those before outPos_ are written
  size_t outPos_ = 0;
  std::string encoded_;  // reused for each send
  AnsiLineEncoder encoder_;
};

// A serial tty: port N is STOREVIA_COM<N>, or /dev/ttyS<N-1>. Opened raw with the speed and data
// format the BBS left, RTS/CTS and XON/XOFF handshaking; carrier from the modem lines where the
// device has them (the carrier detect line), from hang-up otherwise (a pty, a USB adapter
// without them). A send waits in poll() while the line is held up and ends when the line hangs
// up. The line settings are put back on Close.
class SerialCommPort : public DescriptorCommPort {
 public:
  // `devices` names the device of a port number (Settings::comDevices); a port it does not name
  // is /dev/ttyS<N-1>.
  explicit SerialCommPort(std::map<int, std::string> devices = {}) : devices_(std::move(devices)) {}
  // Opens `device` whatever the port number.
  explicit SerialCommPort(std::string device) : deviceOverride_(std::move(device)) {}
  explicit SerialCommPort(const char* device) : SerialCommPort(std::string(device)) {}
  ~SerialCommPort() override;

  uint16_t Open(const CommOpenRequest& request) override;
  void Close() override;
  void ClearReceiveBuffer() override;

  // The device of port N.
  static std::string DeviceForPort(int portNumber, const std::map<int, std::string>& devices);
  const std::string& device() const { return device_; }
  bool hasModemLines() const { return hasModemLines_; }

 protected:
  bool LineSignalsCarrier() override;
  // XON/XOFF off while a transfer runs (RTS/CTS stays), back on afterwards.
  void LineTransferMode(bool on) override;

 private:
  std::map<int, std::string> devices_;
  std::string deviceOverride_;
  std::string device_;
  int fd_ = -1;
  bool hasModemLines_ = false;
  termios saved_{};
  bool savedValid_ = false;
};

// A TCP connection inherited from the BBS, speaking telnet: the door offers to echo and to
// suppress go-ahead, refuses every other option, strips subnegotiations (one that never ends is
// over after kSubnegotiationLimit bytes, and what follows is data again), reads CR NUL and CR LF
// as CR, and doubles a data byte 255 both ways. "Are You There" is answered with a visible line
// (kAreYouThereAnswer), except while a transfer has the line; BREAK, Interrupt Process and the
// other commands are dropped. Carrier is the connection being open. The descriptor belongs to
// the BBS: Close leaves it open, so the port can be opened again.
class TelnetCommPort : public DescriptorCommPort {
 public:
  explicit TelnetCommPort(int socketFd) : socketFd_(socketFd) {}

  uint16_t Open(const CommOpenRequest& request) override;
  void Close() override;

  // Telnet commands and options.
  static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                           kAyt = 246, kBreak = 243, kSe = 240;
  static constexpr uint8_t kOptEcho = 1, kOptSuppressGoAhead = 3;
  // The answer to "Are You There".
  static constexpr std::string_view kAreYouThereAnswer = "\r\n[Yes]\r\n";
  // Longer than the subnegotiation of any option a client may speak (a terminal type is at most
  // 40 characters), and no option that has one is agreed here anyway.
  static constexpr size_t kSubnegotiationLimit = 64;

 protected:
  void Receive(const uint8_t* bytes, size_t count) override;
  // In transfer mode a CR sent goes out as CR NUL and a CR LF received stays CR LF, so binary
  // data survives a line that is not in telnet binary mode.
  void LineTransferMode(bool on) override { telnetTransfer_ = on; }
  void Frame(std::string_view bytes, std::string& out) override;
  // The socket is the BBS's and stays as it is: each call alone does not wait.
  ssize_t WriteSome(const char* data, size_t size) override;
  ssize_t ReadSome(uint8_t* buffer, size_t size) override;

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  void Answer(uint8_t command, uint8_t option);
  void AnswerRequest(std::array<bool, 256>& inForce, uint8_t option, bool acceptable, uint8_t agree,
                     uint8_t refuse);
  void AnswerRefusal(std::array<bool, 256>& inForce, uint8_t option, uint8_t acknowledge);
  void SendCommand(uint8_t command, uint8_t option);

  int socketFd_;
  State state_ = State::kData;
  uint8_t pendingCommand_ = 0;
  size_t subnegotiationLength_ = 0;
  bool afterCr_ = false;
  bool telnetTransfer_ = false;
  std::array<bool, 256> weWill_{};    // options the door performs
  std::array<bool, 256> theyWill_{};  // options the caller's side performs
};

// The caller on the process's standard input and output, the way Linux BBSes run native doors.
// A terminal on stdin is put in raw mode while the port is open and restored on Close and at exit.
// Carrier is stdin not at end of file and not hung up.
class StdioCommPort : public DescriptorCommPort {
 public:
  StdioCommPort(int inFd = 0, int outFd = 1) : stdinFd_(inFd), stdoutFd_(outFd) {}
  ~StdioCommPort() override;

  uint16_t Open(const CommOpenRequest& request) override;
  void Close() override;

 private:
  int stdinFd_;
  int stdoutFd_;
  bool rawSet_ = false;
};

// The choice of port, or why none could be made.
struct CommPortChoice {
  std::unique_ptr<CommPort> port;
  std::string error;  // empty when port is set
};

// Picks the port: `choice` when given (a drop file naming its own), else the comm setting
// (STOREVIA_COMM), else the serial port. Forms: "serial", "stdio", "socket:<fd>".
CommPortChoice MakeCommPort(std::string_view choice, const Settings& settings);

}  // namespace platform
