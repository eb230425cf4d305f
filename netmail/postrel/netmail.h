// FidoNet stored messages "<n>.msg" as postrel writes them for the BBS's mailer: the 190-byte
// header, the control lines a tosser routes by, message numbering and the exclusive write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "malldata/netfiles.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace postrel {

using platform::DosPath;
using platform::Failure;
using platform::Result;
using platform::Status;

inline constexpr size_t kNetmailHeaderSize = 190;

// Message attribute bits of the stored message header.
namespace attribute {
inline constexpr uint16_t kPrivate = 0x0001;
inline constexpr uint16_t kSent = 0x0008;
inline constexpr uint16_t kFileAttached = 0x0010;
inline constexpr uint16_t kKillSent = 0x0080;
inline constexpr uint16_t kLocal = 0x0100;
}  // namespace attribute
// 401: private, file attached, kill when sent, local.
inline constexpr uint16_t kPostrelAttributes =
    attribute::kPrivate | attribute::kFileAttached | attribute::kKillSent | attribute::kLocal;

inline constexpr std::string_view kFromName = "Postrel InterBBS Net Manager v 1.0";
inline constexpr std::string_view kToName = "STOREVIA V .90";
// Product identifications: this BBS's own store updates, and forwards and orders.
inline constexpr std::string_view kSendovaPid = "PID: Sendova v1.00 ferrin100";
inline constexpr std::string_view kPostrelPid = "PID: Postrel v1.00 ferrin100";

// The header fields in file order; names and subject hold their text without padding.
struct NetmailHeader {
  std::string fromName;     // 0, 36 bytes
  std::string toName;       // 36, 36
  std::string subject;      // 72, 72
  std::string dateTime;     // 144, 20: "DD Mon YY  HH:MM:SS "
  int16_t timesRead = 0;    // 164
  int16_t destNode = 0;     // 166
  int16_t origNode = 0;     // 168
  int16_t cost = 0;         // 170
  int16_t origNet = 0;      // 172
  int16_t destNet = 0;      // 174
  int16_t destZone = 0;     // 176
  int16_t origZone = 0;     // 178
  int16_t destPoint = 0;    // 180
  int16_t origPoint = 0;    // 182
  int16_t replyTo = 0;      // 184
  uint16_t attributes = 0;  // 186
  int16_t nextReply = 0;    // 188
};

// A name or subject field: the text, a NUL, blanks to the width; a text of the full width or
// longer is cut to the width and has no NUL.
std::string NameField(std::string_view text, size_t width);
std::string SerializeHeader(const NetmailHeader& header);
// The header at the start of `bytes` (texts up to their NUL); fewer than 190 bytes is failure 62.
Result<NetmailHeader> ParseHeader(std::string_view bytes);

// Seconds since 1970-01-01 00:00 of the clock's calendar (its local time taken as it stands).
int64_t EpochSeconds(const platform::DateTime& t);

// "05 Mar 94  21:07:33 ": the date field of a message written at `when`.
std::string FidoDateText(const platform::DateTime& when);

// An address as the header numbers take it: every line through textValue, rounded into 16 bits.
struct NumericAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
};
Result<NumericAddress> NumericAddressOf(const malldata::NodeAddress& address);
// "zone:net/node", with ".point" when the point is not 0 (the MSGID form).
std::string FourDText(const NumericAddress& address);

// The message text: FLAGS KFS, then INTL, FMPT and TOPT as tossers route by them, the MSGID
// with its serial number, and the product identification, every line ended by CR LF.
std::string MessageText(const NumericAddress& dest, const NumericAddress& orig, uint32_t serial,
                        std::string_view pid);

// The subject of a message attaching `relativeName` (a name in the mall directory, or a path
// below it written with backslashes): the configured mall directory path, its separator (a
// slash when the path uses slashes, a backslash otherwise) and the name in that separator.
std::string AttachmentSubject(std::string_view mallDirectoryPath, std::string_view relativeName);

// Where the messages go and what they say about this BBS, fixed for one run.
struct NetmailSetup {
  DosPath netmailDirectory;       // on disk
  std::string mallDirectoryPath;  // as the mailer reads it (MAIL.CFG line 6)
  NumericAddress origin;
  int firstNumber = 1;  // STOREVIA_NETMAIL_FIRST
};

// The lowest message number to write: STOREVIA_NETMAIL_FIRST (a whole number from 1 to 32767),
// 1 when unset; anything else is failure 5 naming the setting.
Result<int> NetmailFirstSetting(const platform::Settings& settings);

// One more than the highest "<n>.msg" number of the directory (textValue of the name without its
// extension, rounded) and than its high-water mark, at least `firstNumber`.
Result<int> nextMessageNumber(const DosPath& netmailDirectory, int firstNumber);

// The high-water mark a tosser keeps in the "reply to" field of "1.msg" (CrashMail II does with
// MSG_HIGHWATER): it exports only messages numbered above it, so numbers at or below it, freed
// when sent netmail is purged, must not be used again. 0 when there is no "1.msg".
Result<int> HighWaterMark(const DosPath& netmailDirectory);

// MSGID serial numbers: unique for every message of this mall directory. The highest serial
// handed out is kept in "POSTREL.MID" (reserved ahead in blocks), and serials start at least at
// the clock's seconds since 1970, so a tosser checking duplicates never sees one serial twice.
class MsgidSerials {
 public:
  MsgidSerials(DosPath mallDirectory, platform::Clock& clock)
      : mallDirectory_(std::move(mallDirectory)), clock_(clock) {}
  Result<uint32_t> Next();

 private:
  DosPath mallDirectory_;
  platform::Clock& clock_;
  uint32_t next_ = 0;
  uint32_t reservedEnd_ = 0;  // serials below this are reserved in the file
};

// The message writer of a run: numbers keep counting up within the run and never repeat.
class NetmailWriter {
 public:
  NetmailWriter(NetmailSetup setup, platform::Clock& clock, MsgidSerials& serials)
      : setup_(std::move(setup)), clock_(clock), serials_(serials) {}

  // nextMessageNumber again (the run does this before each of its steps); never below a number
  // used already.
  Status Rescan();
  // The number the next message will get (moved on when that file appears meanwhile).
  int nextNumber() const { return next_; }

  // Writes a message to `dest` attaching `relativeName` (see AttachmentSubject) and returns its
  // number. The message is written whole into a file of no name (or, where the file system has
  // none, under a temporary name) and linked to "<n>.msg", which fails rather than replaces when
  // the name is taken (the next number is tried then), so a mailer never sees half a message. A subject that does not fit its 71 characters is refused.
  // The message is on disk only after Sync.
  Result<int> writeNetmail(const malldata::NodeAddress& dest, std::string_view relativeName,
                           std::string_view pid);
  // Makes the messages written so far durable: one sync of the netmail folder's file system.
  Status Sync();
  // A serial number unique in this mall directory (MsgidSerials), for a name this BBS sends a
  // file under.
  Result<uint32_t> NextSerial() { return serials_.Next(); }

 private:
  // Links the written message to the first free "<n>.msg" of `folder` by `link` (0 or -1 and
  // errno, as link(2)), which fails when the name is taken; returns the number.
  Result<int> LinkNumbered(const std::string& folder,
                           const std::function<int(const std::string&)>& link);

  NetmailSetup setup_;
  platform::Clock& clock_;
  MsgidSerials& serials_;
  int next_ = 1;
  bool unnamedFiles_ = true;  // the folder's file system makes files of no name (O_TMPFILE)
  unsigned temporaries_ = 0;  // names of the messages being written otherwise
  bool unsynced_ = false;     // messages written since the last Sync
};

// The subjects of the messages written on this BBS (the Local attribute) in the directory, by
// whether the tosser has marked them Sent.
struct MessageSubjects {
  std::set<std::string> unsent;
  std::set<std::string> sent;
  // When the tosser marked each sent one (the message file's modification time, seconds since
  // 1970): a tosser that copies the attachment does it in the same scan.
  std::map<std::string, int64_t> markedSentAt;
};
Result<MessageSubjects> SubjectsOfMessages(const DosPath& netmailDirectory);
// The subjects of the messages of the directory a mailer has not sent yet (no Sent attribute).
Result<std::set<std::string>> UnsentSubjects(const DosPath& netmailDirectory);

}  // namespace postrel
