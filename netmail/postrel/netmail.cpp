/*
 * Builds stored netmail messages, puts them into the netmail folder under fresh numbers, and reads
 * back the headers found there. A message is put together in memory from a fixed-layout header and
 * its control lines, written to a file no mailer scans, and then linked to its numbered name.
 * Numbering starts from what the folder and its high-water mark show, and the writer's own counter
 * carries it on, so Rescan should come before the first write. Serial numbers come from a block
 * reserved on disk beforehand. Messages become durable at Sync, which callers need before they
 * destroy what a message attaches.
 */
#include "netmail/postrel/netmail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/littleendian.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace postrel {

namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The text of a name field up to its NUL (all of it when it has none).
std::string FieldText(std::string_view bytes, size_t offset, size_t width) {
  // The width bounds the search, so a field without a NUL does not run on into the next one. The
  // offset must lie within the bytes; ParseHeader checks the length first.
  std::string_view field = bytes.substr(offset, width);
  size_t nul = field.find('\0');
  return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

constexpr std::string_view kSerialFileName = "POSTREL.MID";
// Serials reserved by one write of the file: it is rewritten once for 256 serials, and those a run
// leaves unused are skipped for good.
constexpr uint32_t kSerialBlock = 256;

}  // namespace

// Counts days in years that start in March, so that a leap day falls at the end of its year, and
// in eras of 400 years, which have 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306
// and doe 135080; 4 * 146097 + 135080 - 719468 gives day 0.
int64_t EpochSeconds(const platform::DateTime& t) {
  int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (t.month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// For width 36, "AB" becomes the two letters, one NUL and 33 blanks. A text of 35 characters still
// gets its NUL, one of 36 does not.
std::string NameField(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  if (field.size() < width) field.push_back('\0');
  field.resize(width, ' ');
  return field;
}

// The four texts take 36 + 36 + 72 + 20 = 164 bytes, the eleven words that follow end at 186, and
// attributes and nextReply fill the rest up to 190. The order of the words must stay the same as
// in ParseHeader: a swap in one of them would still compile and send mail to wrong addresses.
std::string SerializeHeader(const NetmailHeader& h) {
  std::string bytes = NameField(h.fromName, 36) + NameField(h.toName, 36) +
                      NameField(h.subject, 72) + platform::FitText(h.dateTime, 20);
  bytes.resize(kNetmailHeaderSize, '\0');
  const int16_t words[] = {h.timesRead, h.destNode, h.origNode,  h.cost,      h.origNet, h.destNet,
                           h.destZone,  h.origZone, h.destPoint, h.origPoint, h.replyTo};
  size_t offset = 164;
  for (int16_t word : words) {
    platform::PutUint16(bytes, offset, static_cast<uint16_t>(word));
    offset += 2;
  }
  platform::PutUint16(bytes, 186, h.attributes);
  platform::PutUint16(bytes, 188, static_cast<uint16_t>(h.nextReply));
  return bytes;
}

// Checks nothing but the length, so a longer file that is no message still yields a header of
// whatever its bytes hold. Bytes after the first 190 are ignored, and dateTime keeps its full 20
// bytes, unlike the names and the subject.
Result<NetmailHeader> ParseHeader(std::string_view bytes) {
  if (bytes.size() < kNetmailHeaderSize) {
    return Failure{platform::failure::kInputPastEnd, "a message shorter than its header"};
  }
  NetmailHeader h;
  h.fromName = FieldText(bytes, 0, 36);
  h.toName = FieldText(bytes, 36, 36);
  h.subject = FieldText(bytes, 72, 72);
  h.dateTime = std::string(bytes.substr(144, 20));
  int16_t* words[] = {&h.timesRead, &h.destNode, &h.origNode,  &h.cost,      &h.origNet, &h.destNet,
                      &h.destZone,  &h.origZone, &h.destPoint, &h.origPoint, &h.replyTo};
  size_t offset = 164;
  for (int16_t* word : words) {
    *word = static_cast<int16_t>(platform::GetUint16(bytes, offset));
    offset += 2;
  }
  h.attributes = platform::GetUint16(bytes, 186);
  h.nextReply = static_cast<int16_t>(platform::GetUint16(bytes, 188));
  return h;
}

std::string FidoDateText(const platform::DateTime& when) {
  using platform::TwoDigits;
  // The clamp keeps the index within the table: month 0 reads as Jan and 13 as Dec. The two blanks
  // before the time and the one after it bring the text to the 20 characters of the header field.
  return TwoDigits(when.day) + " " + std::string(kMonths[std::clamp(when.month, 1, 12) - 1]) + " " +
         TwoDigits(when.year) + "  " + platform::TimeText(when) + " ";
}

// Stops at the first line that does not convert and quotes it in the failure, keeping the failure
// code of the conversion, so a caller never gets an address that is half filled in.
Result<NumericAddress> NumericAddressOf(const malldata::NodeAddress& address) {
  NumericAddress numbers;
  const std::pair<const std::string*, int16_t*> parts[] = {{&address.zone, &numbers.zone},
                                                           {&address.net, &numbers.net},
                                                           {&address.node, &numbers.node},
                                                           {&address.point, &numbers.point}};
  for (const auto& [line, number] : parts) {
    Result<int16_t> value = malldata::AddressNumber(*line);
    if (!value) {
      return Failure{value.failure().code, "address line \"" + *line + "\" is out of range"};
    }
    *number = *value;
  }
  return numbers;
}

std::string FourDText(const NumericAddress& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

// INTL names the destination first and has no room for points, which is why a point other than 0
// travels in a line of its own, FMPT for the sender and TOPT for the receiver. From 1:200/100 to
// 1:200/300.4 gives "INTL 1:200/300 1:200/100" and "TOPT 4", with no FMPT. The pid argument brings
// its own "PID: " keyword.
std::string MessageText(const NumericAddress& dest, const NumericAddress& orig, uint32_t serial,
                        std::string_view pid) {
  auto twoD = [](const NumericAddress& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  };
  char serialText[16];
  std::snprintf(serialText, sizeof serialText, "%08x", serial);
  // The \x01 stands in a literal of its own because a hex escape takes in every hex digit after
  // it: joined to FLAGS it would swallow the F.
  std::string text =
      "\x01"
      "FLAGS KFS \r\n";
  text +=
      "\x01"
      "INTL " +
      twoD(dest) + " " + twoD(orig) + "\r\n";
  if (orig.point != 0)
    text +=
        "\x01"
        "FMPT " +
        std::to_string(orig.point) + "\r\n";
  if (dest.point != 0)
    text +=
        "\x01"
        "TOPT " +
        std::to_string(dest.point) + "\r\n";
  text +=
      "\x01"
      "MSGID: " +
      FourDText(orig) + " " + serialText + "\r\n";
  text += "\x01" + std::string(pid) + "\r\n";
  return text;
}

// A path with both kinds of separator, or with neither, gets backslashes. "/bbs/mall" with
// "OUT\A.ORD" gives "/bbs/mall/OUT/A.ORD", and a path that already ends in its separator gets no
// second one.
std::string AttachmentSubject(std::string_view mallDirectoryPath, std::string_view relativeName) {
  const char separator = mallDirectoryPath.find('\\') == std::string_view::npos &&
                                 mallDirectoryPath.find('/') != std::string_view::npos
                             ? '/'
                             : '\\';
  std::string name(relativeName);
  std::replace(name.begin(), name.end(), '\\', separator);
  std::string subject(mallDirectoryPath);
  if (subject.empty() || subject.back() != separator) subject.push_back(separator);
  return subject + name;
}

Result<int> NetmailFirstSetting(const platform::Settings& settings) {
  const char* value = settings.netmailFirst.c_str();
  if (*value == '\0') return 1;
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an old value would
  // look like a bad setting. The test of *end turns away "12x" and a value of blanks alone.
  errno = 0;
  long number = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || number < 1 || number > 32767) {
    return Failure{platform::failure::kIllegalFunctionCall,
                   std::string("STOREVIA_NETMAIL_FIRST must be a message number from 1 to 32767, "
                               "not \"") +
                       value + "\""};
  }
  return static_cast<int>(number);
}

// With 3.msg and 17.msg in the folder, a mark of 40 and a first number of 2, the result is max(18,
// 41, 2) = 41. An unreadable folder or mark is a failure and not a 0, since a number guessed too
// low could be one the tosser no longer looks at.
Result<int> nextMessageNumber(const DosPath& netmailDirectory, int firstNumber) {
  Result<std::vector<std::string>> names = platform::ListFiles(netmailDirectory, "*.msg");
  if (!names) return names.failure();
  int highest = 0;
  for (const std::string& name : *names) {
    double value = platform::textValue(std::string_view(name).substr(0, name.size() - 4));
    // Names that give no positive number are passed over, and the upper bound keeps the rounded
    // value within an int.
    if (value >= 1 && value < 1e9)
      highest = std::max(highest, static_cast<int>(std::lround(value)));
  }
  Result<int> mark = HighWaterMark(netmailDirectory);
  if (!mark) return mark.failure();
  return std::max({highest + 1, *mark + 1, firstNumber});
}

Result<int> HighWaterMark(const DosPath& netmailDirectory) {
  Result<platform::FileHandle> file =
      platform::OpenExisting(netmailDirectory.Child("1.msg"), platform::Access::kRead);
  if (!file && file.failure().code == platform::failure::kFileNotFound) return 0;
  if (!file) return file.failure();
  Result<std::string> bytes = platform::ReadAt(*file, 0, kNetmailHeaderSize);
  if (!bytes) return bytes.failure();
  Result<NetmailHeader> header = ParseHeader(*bytes);
  if (!header) return 0;  // not a message
  // The field is signed in the header but the mark is not: 40000 is parsed as -25536, and the cast
  // through uint16_t brings 40000 back.
  return static_cast<int>(static_cast<uint16_t>(header->replyTo));
}

// The end of a new block is written to the file before the first serial of the block is handed
// out, so a run that dies skips serials and does not repeat them. With the clock at 1000 and
// "000004e8" (1256) in the file, the block starts at 1256 and "000005e8" (1512) is written. If the
// write fails, the counters stay as they were and the next call tries again.
Result<uint32_t> MsgidSerials::Next() {
  if (next_ == 0 || next_ >= reservedEnd_) {
    DosPath file = mallDirectory_.Child(kSerialFileName);
    uint32_t start = static_cast<uint32_t>(EpochSeconds(clock_.Now()));
    if (std::optional<std::string> found = platform::FindExisting(file)) {
      Result<std::string> text = platform::ReadWholeFile(file, 64);
      if (!text) return text.failure();
      uint32_t kept = static_cast<uint32_t>(std::strtoul(text->c_str(), nullptr, 16));
      start = std::max(start, kept);
    }
    // Keeps the serials of this run from falling back if the file was removed or the clock set
    // back meanwhile.
    if (next_ != 0) start = std::max(start, next_);
    char line[16];
    std::snprintf(line, sizeof line, "%08x\r\n", start + kSerialBlock);
    if (Status written = platform::ReplaceFileAtomically(file, line); !written) {
      return written.failure();
    }
    next_ = start;
    reservedEnd_ = start + kSerialBlock;
  }
  return next_++;
}

// Taking the larger value matters when messages written earlier in the run have been purged: the
// folder alone would then offer their numbers again.
Status NetmailWriter::Rescan() {
  Result<int> found = nextMessageNumber(setup_.netmailDirectory, setup_.firstNumber);
  if (!found) return found.failure();
  next_ = std::max(next_, *found);
  return Status::Ok();
}

// The address and the length of the subject are checked before a serial is taken, so a refused
// message uses up neither a serial nor a number. A failure after that leaves the serial unused.
Result<int> NetmailWriter::writeNetmail(const malldata::NodeAddress& dest,
                                        std::string_view relativeName, std::string_view pid) {
  Result<NumericAddress> destNumbers = NumericAddressOf(dest);
  if (!destNumbers) return destNumbers.failure();
  std::string subject = AttachmentSubject(setup_.mallDirectoryPath, relativeName);
  // The field has 72 bytes and one is needed for the NUL. NameField would cut a longer path
  // without a word, and the message would then name a different file.
  if (subject.size() > 71) {
    return Failure{platform::failure::kBadFileName,
                   "the attachment path " + subject +
                       " is longer than the 71 characters of a "
                       "message subject; shorten the mall directory path in MAIL.CFG"};
  }
  Result<uint32_t> serial = serials_.Next();
  if (!serial) return serial.failure();

  NetmailHeader header;
  header.fromName = std::string(kFromName);
  header.toName = std::string(kToName);
  header.subject = subject;
  header.dateTime = FidoDateText(clock_.Now());
  header.destNode = destNumbers->node;
  header.origNode = setup_.origin.node;
  header.origNet = setup_.origin.net;
  header.destNet = destNumbers->net;
  header.destZone = destNumbers->zone;
  header.origZone = setup_.origin.zone;
  header.destPoint = destNumbers->point;
  header.origPoint = setup_.origin.point;
  header.attributes = kPostrelAttributes;
  std::string bytes =
      SerializeHeader(header) + MessageText(*destNumbers, setup_.origin, *serial, pid);

  // Written whole into a file of no name, or where the file system cannot make one under a name
  // no mailer scans, then linked into place, so a mailer sees the message whole or not at all.
  // What relies on the message being on disk (an order file emptied, a received archive deleted)
  // waits for Sync, one sync for every message of a stage. Message names are digits and ".msg",
  // so only the extension could differ in case, and nextMessageNumber saw every case.
  const std::string folder = setup_.netmailDirectory.Resolve();
  if (unnamedFiles_) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      platform::FileHandle file(fd, folder + "/" + std::to_string(next_) + ".msg");
      if (Status written = platform::WriteAll(file, bytes); !written) return written.failure();
      // Through /proc, which needs no privilege, unlike a link of the descriptor itself.
      const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
      // The link is made while the descriptor is still open, because an unnamed file vanishes with
      // its last descriptor. AT_SYMLINK_FOLLOW is needed since the /proc entry is a symbolic link,
      // and the file behind it is what must get the name.
      Result<int> linked = LinkNumbered(folder, [&](const std::string& target) {
        return ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
      });
      if (linked || linked.failure().code != platform::failure::kFileNotFound) return linked;
      // No /proc: messages are written under a passing name from now on.
    }
    // These errors mean that the file system or the kernel has no unnamed files, so the flag stays
    // off for the rest of the writer's life. Others, such as a full disk or a missing permission,
    // would hit the named file as well and are reported at once.
    if (fd >= 0 || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      unnamedFiles_ = false;
    } else {
      return platform::FailureFromErrno(errno, "create a message in", folder);
    }
  }
  // Created at an exact fresh name: no search for another case of it through a folder that may
  // hold thousands of messages.
  std::string onDisk;
  int fd = -1;
  // A file left behind by an earlier process with the same PID can hold the name. O_EXCL then
  // fails with EEXIST and the next count is tried.
  for (int attempt = 0; fd < 0 && attempt < 1000; ++attempt) {
    onDisk = folder + "/postrel.tmp." + std::to_string(::getpid()) + "." +
             std::to_string(temporaries_++) + "~";
    fd = ::open(onDisk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return platform::FailureFromErrno(errno, "create", onDisk);
  }
  if (fd < 0) return platform::FailureFromErrno(EEXIST, "create", onDisk);
  {
    platform::FileHandle file(fd, onDisk);
    Status written = platform::WriteAll(file, bytes);
    if (!written) {
      ::unlink(onDisk.c_str());
      return written.failure();
    }
  }
  // Both names lead to the same file once the link is made, so removing the temporary one leaves
  // the message whole. It is removed after a failed link too.
  Result<int> linked = LinkNumbered(folder, [&](const std::string& target) {
    return ::link(onDisk.c_str(), target.c_str());
  });
  ::unlink(onDisk.c_str());
  return linked;
}

// The counter moves on before the link is tried, so a number is not offered twice even when the
// link fails. With next_ at 12 and 12.msg and 13.msg taken, the message becomes 14.msg and next_
// is 15. Errors other than a taken name end the search, as another number would not help.
Result<int> NetmailWriter::LinkNumbered(const std::string& folder,
                                        const std::function<int(const std::string&)>& link) {
  for (int attempts = 0; attempts < 100000; ++attempts) {
    int number = next_++;
    std::string target = folder + "/" + std::to_string(number) + ".msg";
    if (link(target) == 0) {
      unsynced_ = true;
      return number;
    }
    if (errno != EEXIST) return platform::FailureFromErrno(errno, "create", target);
  }
  return Failure{platform::failure::kFileAlreadyExists, "no free message number"};
}

// The flag is cleared after a successful sync and not before, so a call after a failure syncs
// again instead of reporting messages as durable.
Status NetmailWriter::Sync() {
  if (!unsynced_) return Status::Ok();
  if (Status synced = platform::SyncFileSystems({setup_.netmailDirectory.Resolve()}); !synced) {
    return synced;
  }
  unsynced_ = false;
  return Status::Ok();
}

// A subject can be in both sets when one message with it was sent and another still waits, so a
// caller asking whether a file is still needed must look at unsent first.
Result<MessageSubjects> SubjectsOfMessages(const DosPath& netmailDirectory) {
  Result<std::vector<std::string>> names = platform::ListFiles(netmailDirectory, "*.msg");
  if (!names) return names.failure();
  MessageSubjects subjects;
  for (const std::string& name : *names) {
    DosPath path = netmailDirectory.Child(name);
    Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
    // A message that cannot be read may still attach a waiting file: only one gone meanwhile is
    // passed over.
    if (!file && file.failure().code == platform::failure::kFileNotFound) continue;
    if (!file) return file.failure();
    Result<std::string> bytes = platform::ReadAt(*file, 0, kNetmailHeaderSize);
    if (!bytes) return bytes.failure();
    Result<NetmailHeader> header = ParseHeader(*bytes);
    if (!header) continue;  // not a message
    // Netmail the tosser brought in from other systems has no Local mark; its subject may name
    // a file of theirs that has nothing to do with this mall's.
    if ((header->attributes & attribute::kLocal) == 0) continue;
    if ((header->attributes & attribute::kSent) == 0) {
      subjects.unsent.insert(header->subject);
      continue;
    }
    subjects.sent.insert(header->subject);
    struct stat st;
    if (::fstat(file->fd(), &st) == 0) {
      // A new entry starts at 0, so the maximum keeps the latest time among messages with the same
      // subject. If fstat fails, the subject is in sent but may have no time here.
      int64_t& markedAt = subjects.markedSentAt[header->subject];
      markedAt = std::max(markedAt, static_cast<int64_t>(st.st_mtime));
    }
  }
  return subjects;
}

Result<std::set<std::string>> UnsentSubjects(const DosPath& netmailDirectory) {
  Result<MessageSubjects> subjects = SubjectsOfMessages(netmailDirectory);
  if (!subjects) return subjects.failure();
  return std::move(subjects->unsent);
}

}  // namespace postrel
