/*
 * Checks archive reading, listing and unpacking on files made in temporary folders, and the
 * writer's file mode and its refusal to replace or leave half an archive. Most archives come from
 * WriteArchive; the unpacking table then changes the declared sizes so that directory and content
 * disagree. A bad archive is expected as a failure from ReadArchive and ListArchive, but as a
 * successful result carrying a refusal from UnpackArchive.
 */
#include "netmail/postrel/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/processes.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::ArchiveEntry;
using platform::WriteArchive;

TEST(ArchiveTest, WrittenArchiveIsReadByUnzipAndReadBack) {
  TempFolder folder;
  WriteFile(folder.path() + "/SHOP1.STR", "store bytes");
  std::string archive = folder.path() + "/03053307.ILL";
  // With the process mask cleared, the 0600 found below must come from the writer itself and not
  // from the mask.
  const mode_t mask = ::umask(0);
  ASSERT_TRUE(WriteArchive(archive, {{"SEENBY.DAT", "", "1\r\n374\r\n14\r\n0\r\n"},
                                     {"SHOP1.STR", folder.path() + "/SHOP1.STR", ""}}));
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "it carries registry files: its owner's alone";

  std::string listing = folder.path() + "/listing.txt";
  int out = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::RealProcesses processes;
  int status = processes.Run({{"unzip", "-l", archive}, "", -1, out, out});
  ::close(out);
  // Only the mode has been checked by now, so a machine without unzip also skips the read back
  // through ReadArchive below.
  if (status == -1) GTEST_SKIP() << "unzip is not installed";
  EXPECT_EQ(status, 0);
  std::string text = ReadFile(listing);
  EXPECT_NE(text.find("SEENBY.DAT"), std::string::npos) << text;
  EXPECT_NE(text.find("SHOP1.STR"), std::string::npos) << text;
  EXPECT_NE(text.find("2 files"), std::string::npos) << text;

  Result<std::vector<ReadEntry>> entries = ReadArchive(archive);
  ASSERT_TRUE(entries) << entries.failure().detail;
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "SEENBY.DAT");
  EXPECT_EQ((*entries)[1].bytes, "store bytes");
}

TEST(ArchiveTest, AnArchiveIsNeverReplacedNorLeftHalfMade) {
  TempFolder folder;
  std::string archive = folder.path() + "/A.ILL";
  ASSERT_TRUE(WriteArchive(archive, {{"SEENBY.DAT", "", "x"}}));
  // The second content has the same length as the first, so the bytes are compared; the size alone
  // would not show a replacement.
  std::string before = ReadFile(archive);
  platform::Status again = WriteArchive(archive, {{"SEENBY.DAT", "", "y"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.failure().code, platform::failure::kFileAlreadyExists);
  EXPECT_EQ(ReadFile(archive), before);

  // The first entry is good and the second names a source file that does not exist, so the writer
  // has to fail without leaving the archive behind.
  std::string other = folder.path() + "/B.ILL";
  EXPECT_FALSE(
      WriteArchive(other, {{"SEENBY.DAT", "", "x"}, {"X.STR", folder.path() + "/none", ""}}));
  EXPECT_FALSE(Exists(other));
}

TEST(ArchiveTest, AFileThatIsNotAZipArchiveIsAFailureNamingIt) {
  TempFolder folder;
  std::string archive = folder.path() + "/BAD.ILL";
  WriteFile(archive, "this is plain text, not PK");
  Result<std::vector<ReadEntry>> entries = ReadArchive(archive);
  ASSERT_FALSE(entries);
  // Only the text before the bracket is compared, as the reason inside it is libzip's own wording.
  EXPECT_NE(entries.failure().detail.find("BAD.ILL is not a ZIP archive"), std::string::npos)
      << entries.failure().detail;
}

// One row of the table: `declared` replaces the size of every entry, and `refusal` is a piece of
// text the refusal must contain.
struct UnpackCase {
  const char* what;
  int64_t declared;  // -1: as written
  uint64_t limit;
  const char* refusal;  // nullptr: unpacked
};

TEST(UnpackArchiveTest, StreamsEveryEntryIntoAFileWithinTheLimitAndWhatItDeclares) {
  const std::string products(5000, 'p');
  // The two entries hold 7 and 5000 bytes, 5007 in all, so a limit of 5007 is just met and 5006 is
  // passed in the second entry.
  const UnpackCase cases[] = {
      {"whole", -1, 10000, nullptr},
      {"limit_just_met", -1, 5000 + 7, nullptr},
      {"declared_over_the_limit", -1, 5000 + 6,
       "more than the limit of 5006 bytes (STOREVIA_ARCHIVE_LIMIT), passed in the entry "
       "\"SHOP1.DPT\""},
      // Both entries lie; the first is found out.
      {"declares_less_than_it_holds", 3, 1ull << 30, "SEENBY.DAT"},
      {"declares_more_than_it_holds", 6000, 1ull << 30, "SEENBY.DAT"},
      // Every entry declares 20000 bytes; the first is named.
      {"entry_larger_than_the_limit", 20000, 10000,
       "\"SEENBY.DAT\" is too large: 20000 bytes, more than the limit of 10000 bytes "
       "(STOREVIA_ARCHIVE_LIMIT)"},
  };
  for (const UnpackCase& c : cases) {
    TempFolder folder;
    const std::string archive = folder.path() + "/A.ILL";
    ASSERT_TRUE(
        WriteArchive(archive, {{"SEENBY.DAT", "", "seen by"}, {"SHOP1.DPT", "", products}}));
    // Sizes of 3 and 6000 declare 6 and 12000 bytes in all, far below their limit of 1 << 30, so
    // the check of the directory lets them through and the streaming must find the lie. The size
    // of 20000 is stopped before anything is unpacked.
    if (c.declared >= 0) DeclareEntrySizes(archive, static_cast<uint32_t>(c.declared));
    const std::string work = folder.path() + "/work";
    // UnpackArchive creates files but not the folder they go into.
    std::filesystem::create_directory(work);
    Result<UnpackedArchive> unpacked = UnpackArchive(archive, work, c.limit);
    // Holds for the refused rows too: a refusal is an answer about the archive, not a failure.
    ASSERT_TRUE(unpacked) << c.what << ": " << unpacked.failure().detail;
    if (c.refusal == nullptr) {
      EXPECT_FALSE(unpacked->refusal) << c.what << ": " << *unpacked->refusal;
      ASSERT_EQ(unpacked->files.size(), 2u) << c.what;
      EXPECT_EQ(ReadFile(unpacked->files[0]), "seen by") << c.what;
      EXPECT_EQ(ReadFile(unpacked->files[1]), products) << c.what;
      continue;
    }
    ASSERT_TRUE(unpacked->refusal) << c.what;
    EXPECT_NE(unpacked->refusal->find(c.refusal), std::string::npos)
        << c.what << ": " << *unpacked->refusal;
  }
}

// An archive of `count` entries, each a few bytes.
void WriteManyEntries(const std::string& archive, size_t count) {
  std::vector<ArchiveEntry> entries;
  // The number in the name keeps the entries apart.
  for (size_t i = 0; i < count; ++i) entries.push_back({"S" + std::to_string(i) + ".INF", "", "i"});
  ASSERT_TRUE(WriteArchive(archive, entries));
}

// Tests both sides of the bound: 10000 entries are listed, 10001 are not.
TEST(ListArchiveTest, AtMostTheEntriesAnUpdateArchiveMayHold) {
  TempFolder folder;
  const std::string most = folder.path() + "/MOST.ILL", more = folder.path() + "/MORE.ILL";
  WriteManyEntries(most, kMaxArchiveEntries);
  WriteManyEntries(more, kMaxArchiveEntries + 1);
  Result<std::vector<ArchiveMember>> listed = ListArchive(most);
  ASSERT_TRUE(listed) << listed.failure().detail;
  EXPECT_EQ(listed->size(), kMaxArchiveEntries);
  Result<std::vector<ArchiveMember>> refused = ListArchive(more);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.failure().detail.find("holds 10001 entries, more than the 10000"),
            std::string::npos)
      << refused.failure().detail;
  // The entries hold about 10 KB in all against a limit of 1 << 30, so only their number can be
  // the reason. The failure that ListArchive gave above arrives here as a refusal.
  Result<UnpackedArchive> unpacked = UnpackArchive(more, folder.path(), 1ull << 30);
  ASSERT_TRUE(unpacked);
  EXPECT_TRUE(unpacked->refusal);
  EXPECT_TRUE(unpacked->files.empty()) << "nothing unpacked";
}

// A FIFO in the place of an archive is refused at once, never waited on for a writer.
TEST(ListArchiveTest, AFifoIsNoArchiveAndIsNeverWaitedOn) {
  TempFolder folder;
  const std::string fifo = folder.path() + "/FIFO.ILL";
  // No writer ever opens this FIFO, so an open that waits would show as a test that hangs, not as
  // a failed expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result<std::vector<ArchiveMember>> listed = ListArchive(fifo);
  ASSERT_FALSE(listed);
  EXPECT_NE(listed.failure().detail.find("is not a file"), std::string::npos);
}

TEST(UnpackArchiveTest, AFileThatIsNotAZipArchiveIsRefused) {
  TempFolder folder;
  const std::string archive = folder.path() + "/BAD.ILL";
  // Begins with the signature of a ZIP entry but has no directory, so looking at the first bytes
  // alone would not be enough to refuse it.
  WriteFile(archive, "PK\x03\x04 and then nothing of a ZIP archive");
  Result<UnpackedArchive> unpacked = UnpackArchive(archive, folder.path(), 1000);
  ASSERT_TRUE(unpacked);
  ASSERT_TRUE(unpacked->refusal);
  EXPECT_NE(unpacked->refusal->find("is not a ZIP archive"), std::string::npos);
  // The work folder is the archive's own folder here; finding only the archive in it shows that no
  // numbered file was created.
  EXPECT_EQ(FilesBelow(folder.path()), std::vector<std::string>{"BAD.ILL"});
}

}  // namespace
}  // namespace postrel
