#include "netmail/postrel/netmail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

uint16_t Word(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::string Padded(const std::string& text, size_t width) {
  std::string field = text + '\0';
  field.resize(width, ' ');
  return field;
}

const platform::DateTime kNewYearsEve{1993, 12, 31, 23, 59, 59, 0};
// Seconds since 1970 of kNewYearsEve: the first MSGID serial of a fresh mall directory.
constexpr const char* kFirstSerial = "2d24bcff";

struct MessageCase {
  const char* what;
  NumericAddress origin;
  std::string mallPath;
  malldata::NodeAddress dest;
  std::string file;
  std::string_view pid;
  std::string subject;
  std::vector<std::string> textLines;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.what; }

class MessageBytesTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBytesTest, HeaderFieldByFieldAndControlLines) {
  const MessageCase& c = GetParam();
  TempFolder folder;
  platform::TestClock clock(kNewYearsEve);
  MsgidSerials serials(DosPath(folder.path()), clock);
  NetmailWriter writer({DosPath(folder.path()), c.mallPath, c.origin, 1}, clock, serials);
  ASSERT_TRUE(writer.Rescan());
  Result<int> number = writer.writeNetmail(c.dest, c.file, c.pid);
  ASSERT_TRUE(number) << number.failure().detail;
  EXPECT_EQ(*number, 1);
  std::string bytes = ReadFile(folder.path() + "/1.msg");
  ASSERT_GE(bytes.size(), 190u);

  EXPECT_EQ(bytes.substr(0, 36), Padded("Postrel InterBBS Net Manager v 1.0", 36));
  EXPECT_EQ(bytes.substr(36, 36), Padded("STOREVIA V .90", 36));
  EXPECT_EQ(bytes.substr(72, 72), Padded(c.subject, 72));
  EXPECT_EQ(bytes.substr(144, 20), "31 Dec 93  23:59:59 ");
  Result<NumericAddress> dest = NumericAddressOf(c.dest);
  ASSERT_TRUE(dest);
  EXPECT_EQ(Word(bytes, 164), 0) << "times read";
  EXPECT_EQ(Word(bytes, 166), dest->node);
  EXPECT_EQ(Word(bytes, 168), c.origin.node);
  EXPECT_EQ(Word(bytes, 170), 0) << "cost";
  EXPECT_EQ(Word(bytes, 172), c.origin.net);
  EXPECT_EQ(Word(bytes, 174), dest->net);
  EXPECT_EQ(Word(bytes, 176), dest->zone);
  EXPECT_EQ(Word(bytes, 178), c.origin.zone);
  EXPECT_EQ(Word(bytes, 180), dest->point);
  EXPECT_EQ(Word(bytes, 182), c.origin.point);
  EXPECT_EQ(Word(bytes, 184), 0) << "reply to";
  EXPECT_EQ(Word(bytes, 186), 401) << "private, file attached, kill sent, local";
  EXPECT_EQ(Word(bytes, 186), 0x0191);
  EXPECT_EQ(Word(bytes, 188), 0) << "next reply";

  std::string text;
  for (const std::string& line : c.textLines) text += line + "\r\n";
  EXPECT_EQ(bytes.substr(190), text) << "no NUL at the end: the file's end ends the text";
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageBytesTest,
                         ::testing::Values(MessageCase{"distribution",
                                                       {1, 374, 14, 0},
                                                       "C:\\MALL",
                                                       Address("1", "374", "16", "0"),
                                                       "03053307.ILL",
                                                       kSendovaPid,
                                                       "C:\\MALL\\03053307.ILL",
                                                       {"\x01"
                                                        "FLAGS KFS ",
                                                        "\x01"
                                                        "INTL 1:374/16 1:374/14",
                                                        std::string("\x01"
                                                                    "MSGID: 1:374/14 ") +
                                                            kFirstSerial,
                                                        "\x01"
                                                        "PID: Sendova v1.00 ferrin100"}},
                                           MessageCase{"forward to a point of another zone",
                                                       {1, 374, 14, 0},
                                                       "C:\\MALL",
                                                       Address("2", "250", "8", "3"),
                                                       "03053308.ILL",
                                                       kPostrelPid,
                                                       "C:\\MALL\\03053308.ILL",
                                                       {"\x01"
                                                        "FLAGS KFS ",
                                                        "\x01"
                                                        "INTL 2:250/8 1:374/14",
                                                        "\x01"
                                                        "TOPT 3",
                                                        std::string("\x01"
                                                                    "MSGID: 1:374/14 ") +
                                                            kFirstSerial,
                                                        "\x01"
                                                        "PID: Postrel v1.00 ferrin100"}},
                                           MessageCase{"order from a point to a point",
                                                       {1, 374, 14, 5},
                                                       "/srv/bbs/mall",
                                                       Address(" 1", "374", "16", "2"),
                                                       "SPOOL\\18\\SHOP1.ORD",
                                                       kPostrelPid,
                                                       "/srv/bbs/mall/SPOOL/18/SHOP1.ORD",
                                                       {"\x01"
                                                        "FLAGS KFS ",
                                                        "\x01"
                                                        "INTL 1:374/16 1:374/14",
                                                        "\x01"
                                                        "FMPT 5",
                                                        "\x01"
                                                        "TOPT 2",
                                                        std::string("\x01"
                                                                    "MSGID: 1:374/14.5 ") +
                                                            kFirstSerial,
                                                        "\x01"
                                                        "PID: Postrel v1.00 ferrin100"}},
                                           MessageCase{"order to a node",
                                                       {1, 374, 14, 0},
                                                       "D:\\BBS\\MALL",
                                                       Address("1", "374", "16", "0"),
                                                       "SPOOL\\3\\SHOP1.ORD",
                                                       kPostrelPid,
                                                       "D:\\BBS\\MALL\\SPOOL\\3\\SHOP1.ORD",
                                                       {"\x01"
                                                        "FLAGS KFS ",
                                                        "\x01"
                                                        "INTL 1:374/16 1:374/14",
                                                        std::string("\x01"
                                                                    "MSGID: 1:374/14 ") +
                                                            kFirstSerial,
                                                        "\x01"
                                                        "PID: Postrel v1.00 ferrin100"}}),
                         [](const ::testing::TestParamInfo<MessageCase>& named) {
                           std::string name;
                           for (char c : std::string(named.param.what))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(FidoDateTextTest, TwoDigitFieldsAndTheClosingBlank) {
  EXPECT_EQ(FidoDateText({1994, 3, 5, 21, 7, 33, 0}), "05 Mar 94  21:07:33 ");
  EXPECT_EQ(FidoDateText({2001, 1, 9, 0, 0, 0, 0}), "09 Jan 01  00:00:00 ");
  EXPECT_EQ(FidoDateText(kNewYearsEve).size(), 20u);
}

TEST(NameFieldTest, NulThenBlanksOrCutWithoutNul) {
  EXPECT_EQ(NameField("AB", 5), std::string("AB\0  ", 5));
  EXPECT_EQ(NameField("ABCDE", 5), "ABCDE");
  EXPECT_EQ(NameField("ABCDEFG", 5), "ABCDE");
}

TEST(AttachmentSubjectTest, JoinsWithTheSeparatorOfTheConfiguredPath) {
  EXPECT_EQ(AttachmentSubject("C:\\MALL", "A.ILL"), "C:\\MALL\\A.ILL");
  EXPECT_EQ(AttachmentSubject("C:\\MALL\\", "A.ILL"), "C:\\MALL\\A.ILL");
  EXPECT_EQ(AttachmentSubject("/srv/mall", "SPOOL\\4\\S.ORD"), "/srv/mall/SPOOL/4/S.ORD");
  EXPECT_EQ(AttachmentSubject("MALL", "S.ORD"), "MALL\\S.ORD");
}

TEST(NextMessageNumberTest, HighestNumberPlusOneAndTheConfiguredFirst) {
  TempFolder folder;
  DosPath dir(folder.path());
  EXPECT_EQ(*nextMessageNumber(dir, 1), 1) << "empty folder";
  EXPECT_EQ(*nextMessageNumber(dir, 2), 2) << "STOREVIA_NETMAIL_FIRST=2";
  for (const char* name : {"1.msg", "2.msg", "17.MSG", "0.msg", "notes.msg", "40.txt"}) {
    WriteFile(folder.path() + "/" + name, "x");
  }
  EXPECT_EQ(*nextMessageNumber(dir, 1), 18);
  EXPECT_EQ(*nextMessageNumber(dir, 30), 30);
}

// CrashMail II exports only messages above the high-water mark it keeps in the "reply to" field
// of 1.msg: once the sysop purges sent netmail, the numbers below it are not used again.
TEST(NextMessageNumberTest, AboveTheHighWaterMarkOfOneMsg) {
  TempFolder folder;
  DosPath dir(folder.path());
  NetmailHeader mark;
  mark.subject = "HighWater mark";
  mark.replyTo = 40;
  WriteFile(folder.path() + "/1.msg", SerializeHeader(mark));
  EXPECT_EQ(*nextMessageNumber(dir, 2), 41) << "messages 2 to 40 purged";
  WriteFile(folder.path() + "/52.msg", "x");
  EXPECT_EQ(*nextMessageNumber(dir, 2), 53);
  mark.replyTo = -1;  // 65535 as the unsigned field holds it
  WriteFile(folder.path() + "/1.msg", SerializeHeader(mark));
  EXPECT_EQ(*nextMessageNumber(dir, 2), 65536);
  WriteFile(folder.path() + "/1.msg", "a 1.msg too short for a header");
  EXPECT_EQ(*nextMessageNumber(dir, 2), 53);
}

TEST(NetmailWriterTest, NeverOverwritesAMessageThatAppearsMeanwhile) {
  TempFolder folder;
  platform::TestClock clock(kNewYearsEve);
  MsgidSerials serials(DosPath(folder.path()), clock);
  NetmailWriter writer({DosPath(folder.path()), "C:\\MALL", {1, 374, 14, 0}, 1}, clock, serials);
  ASSERT_TRUE(writer.Rescan());
  // A tosser writes 1.msg after postrel counted.
  WriteFile(folder.path() + "/1.msg", "tosser's own message");
  Result<int> first = writer.writeNetmail(Address("1", "374", "16", "0"), "A.ILL", kSendovaPid);
  Result<int> second = writer.writeNetmail(Address("1", "374", "16", "0"), "A.ILL", kSendovaPid);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, 2);
  EXPECT_EQ(*second, 3);
  EXPECT_EQ(ReadFile(folder.path() + "/1.msg"), "tosser's own message");
  EXPECT_EQ(FilesBelow(folder.path()),
            (std::vector<std::string>{"1.msg", "2.msg", "3.msg", "POSTREL.MID"}))
      << "no temporary file is left";
}

TEST(NetmailWriterTest, RefusesASubjectLongerThanItsField) {
  TempFolder folder;
  platform::TestClock clock(kNewYearsEve);
  MsgidSerials serials(DosPath(folder.path()), clock);
  std::string longPath = "C:\\" + std::string(60, 'M');
  NetmailWriter writer({DosPath(folder.path()), longPath, {1, 374, 14, 0}, 1}, clock, serials);
  ASSERT_TRUE(writer.Rescan());
  Result<int> number =
      writer.writeNetmail(Address("1", "374", "16", "0"), "03053307.ILL", kSendovaPid);
  ASSERT_FALSE(number);
  EXPECT_NE(number.failure().detail.find("71 characters"), std::string::npos);
  EXPECT_TRUE(FilesBelow(folder.path()).empty());
}

TEST(MsgidSerialsTest, UniqueAcrossRunsAtTheSameClock) {
  TempFolder folder;
  platform::TestClock clock(kNewYearsEve);
  std::set<uint32_t> seen;
  for (int run = 0; run < 3; ++run) {
    MsgidSerials serials(DosPath(folder.path()), clock);
    for (int i = 0; i < 300; ++i) {
      Result<uint32_t> serial = serials.Next();
      ASSERT_TRUE(serial);
      EXPECT_TRUE(seen.insert(*serial).second) << "serial repeated in run " << run;
    }
  }
}

TEST(NetmailFirstSettingTest, DefaultValueAndRefusedValues) {
  platform::Settings settings;
  EXPECT_EQ(*NetmailFirstSetting(settings), 1);
  settings.netmailFirst = "2";
  EXPECT_EQ(*NetmailFirstSetting(settings), 2);
  for (const char* bad : {"0", "two", "2x", "40000"}) {
    settings.netmailFirst = bad;
    EXPECT_FALSE(NetmailFirstSetting(settings)) << bad;
  }
}

TEST(UnsentSubjectsTest, LeavesOutMessagesMarkedSentAndThoseFromElsewhere) {
  TempFolder folder;
  NetmailHeader header;
  header.subject = "C:\\MALL\\A.ILL";
  header.attributes = kPostrelAttributes;
  WriteFile(folder.path() + "/2.msg", SerializeHeader(header));
  header.subject = "C:\\MALL\\B.ILL";
  header.attributes = kPostrelAttributes | attribute::kSent;
  WriteFile(folder.path() + "/3.msg", SerializeHeader(header));
  WriteFile(folder.path() + "/4.msg", "short");
  // Netmail the tosser brought in from another BBS, attaching a file of that BBS.
  header.subject = "C:\\MALL\\C.ILL";
  header.attributes = attribute::kPrivate | attribute::kFileAttached;
  WriteFile(folder.path() + "/5.msg", SerializeHeader(header));
  Result<std::set<std::string>> subjects = UnsentSubjects(DosPath(folder.path()));
  ASSERT_TRUE(subjects);
  EXPECT_EQ(*subjects, (std::set<std::string>{"C:\\MALL\\A.ILL"}));
}

}  // namespace
}  // namespace postrel
