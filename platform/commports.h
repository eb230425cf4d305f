// The real comm ports of the door: a serial tty, a telnet socket inherited from the BBS, and the
// caller on standard input and output. MakeCommPort picks one from STOREVIA_COMM or a drop file.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/commport.h"
#include "platform/settings.h"

namespace platform {

// The status word of an open that failed (neither 0 nor the FOSSIL signature).
inline constexpr uint16_t kOpenFailed = 0xFFFF;

// What the ports on a file descriptor share: a receive buffer filled without waiting, hang-up
// detection on reads and sends, and sends that wait in poll() while the line is full.
class DescriptorCommPort : public CommPort {
 public:
  void Send(std::string_view bytes) override;
  std::optional<uint8_t> ReadChar() override;
  bool DataWaiting() override;
  bool CarrierPresent() override;
  void ClearReceiveBuffer() override;
  // -1 once the line hung up: a hung-up descriptor is always readable and would wake every wait.
  int PollFd() const override { return open_ && !hungUp_ ? inFd_ : -1; }
  int LineFd() const override { return open_ ? inFd_ : -1; }
  int LineOutFd() const override { return open_ ? outFd_ : -1; }

  bool isOpen() const { return open_; }
  // True once a read or send found the other end gone.
  bool hungUp() const { return hungUp_; }

 protected:
  // Reads whatever has arrived into the receive buffer. Never waits.
  void Fill();
  // Turns received line bytes into data bytes (telnet strips its commands here).
  virtual void Receive(const uint8_t* bytes, size_t count);
  // The carrier as the line's own signals show it; hang-up is checked by the caller.
  virtual bool LineSignalsCarrier() { return true; }
  // Writes raw line bytes, waiting in poll() while the line is full.
  void WriteLine(std::string_view bytes);
  // One write() of raw bytes to the line; -1 with errno as write() sets it.
  virtual ssize_t WriteSome(const char* data, size_t size);
  void MarkHungUp() { hungUp_ = true; }
  void Attach(int inFd, int outFd);
  void Detach();
  // A status word for an open that worked.
  static uint16_t OpenedStatus(const CommOpenRequest& request) {
    return request.fossil ? kFossilSignature : 0;
  }

  std::string received_;  // data bytes not yet read
  size_t readPos_ = 0;
  bool open_ = false;
  int inFd_ = -1;
  int outFd_ = -1;

 private:
  bool hungUp_ = false;
};

// A serial tty: port N is STOREVIA_COM<N>, or /dev/ttyS<N-1>. Opened raw with the speed and data
// format the BBS left, RTS/CTS and XON/XOFF handshaking; carrier from the modem lines where the
// device has them (the carrier detect line), from hang-up otherwise (a pty, a USB adapter
// without them). The descriptor is left blocking, for the transfer programs that inherit it; a
// send waits in write() while the line is held up and ends when the line hangs up. The line
// settings are put back on Close.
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
  // XON/XOFF off while a transfer runs (RTS/CTS stays), back on afterwards.
  void SetTransferMode(bool on) override;

  // The device of port N.
  static std::string DeviceForPort(int portNumber, const std::map<int, std::string>& devices);
  const std::string& device() const { return device_; }
  bool hasModemLines() const { return hasModemLines_; }

 protected:
  bool LineSignalsCarrier() override;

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
  void Send(std::string_view bytes) override;
  // In transfer mode a CR sent goes out as CR NUL and a CR LF received stays CR LF, so binary
  // data survives a line that is not in telnet binary mode.
  void SetTransferMode(bool on) override { transferMode_ = on; }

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
  ssize_t WriteSome(const char* data, size_t size) override;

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
  bool transferMode_ = false;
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
