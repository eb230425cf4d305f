#include "netmail/postrel/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "netmail/postrel/postrel_testing.h"
#include "platform/processes.h"

namespace postrel {
namespace {

using namespace postrel::testing;

TEST(ArchiveTest, WrittenArchiveIsReadByUnzipAndReadBack) {
  TempFolder folder;
  WriteFile(folder.path() + "/SHOP1.STR", "store bytes");
  std::string archive = folder.path() + "/03053307.ILL";
  ASSERT_TRUE(WriteArchive(archive, {{"SEENBY.DAT", "", "1\r\n374\r\n14\r\n0\r\n"},
                                     {"SHOP1.STR", folder.path() + "/SHOP1.STR", ""}}));

  std::string listing = folder.path() + "/listing.txt";
  int out = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::RealProcesses processes;
  int status = processes.Run({{"unzip", "-l", archive}, "", -1, out, out});
  ::close(out);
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
  std::string before = ReadFile(archive);
  platform::Status again = WriteArchive(archive, {{"SEENBY.DAT", "", "y"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.failure().code, platform::failure::kFileAlreadyExists);
  EXPECT_EQ(ReadFile(archive), before);

  std::string other = folder.path() + "/B.ILL";
  EXPECT_FALSE(WriteArchive(other, {{"SEENBY.DAT", "", "x"}, {"X.STR", folder.path() + "/none", ""}}));
  EXPECT_FALSE(Exists(other));
}

TEST(ArchiveTest, AFileThatIsNotAZipArchiveIsAFailureNamingIt) {
  TempFolder folder;
  std::string archive = folder.path() + "/BAD.ILL";
  WriteFile(archive, "this is plain text, not PK");
  Result<std::vector<ReadEntry>> entries = ReadArchive(archive);
  ASSERT_FALSE(entries);
  EXPECT_NE(entries.failure().detail.find("BAD.ILL is not a ZIP archive"), std::string::npos)
      << entries.failure().detail;
}

}  // namespace
}  // namespace postrel
