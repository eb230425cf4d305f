/*
 * Packs entries into archives in a temporary folder and compares what a recording observer was
 * shown with the sources. One test packs the same files with and without the observer and expects
 * identical archives; the other packs bytes from memory, then a file that does not exist. The
 * recorder keeps its records by entry index, so the counts add up if it is given to a second
 * archive.
 */
#include "platform/zipwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace platform {
namespace {

using testing::ReadTestFile;
using testing::TemporaryDirectory;
using testing::WriteTestFile;

// What an observer saw of each entry: its bytes since the last Begin, and how often it began and
// ended.
struct SeenEntry {
  std::string bytes;
  int begun = 0;
  int ended = 0;
};

class RecordingObserver : public PackingObserver {
 public:
  void Begin(size_t index) override {
    // Only the bytes start afresh; `begun` keeps counting, so a second reading shows as 2 even
    // when the bytes match.
    seen[index].bytes.clear();
    ++seen[index].begun;
  }
  void Bytes(size_t index, std::string_view bytes) override { seen[index].bytes.append(bytes); }
  void End(size_t index) override { ++seen[index].ended; }

  std::map<size_t, SeenEntry> seen;
};

TEST(WriteArchiveTest, AnObserverSeesEveryEntrysBytesOnceAndTheArchiveStaysTheSame) {
  TemporaryDirectory folder("zipwriter");
  ASSERT_FALSE(folder.path().empty());
  const std::string big(300000, 'p');  // read in more than one piece
  ASSERT_TRUE(WriteTestFile(folder.path() + "/big", big));
  ASSERT_TRUE(WriteTestFile(folder.path() + "/empty", ""));
  ASSERT_TRUE(WriteTestFile(folder.path() + "/small", "a store"));
  // The last name starts with a byte above 0x7F, so it is stored as CP437 while the ASCII names
  // take the other encoding flag.
  const std::vector<ArchiveEntry> entries{{"BIG.DPT", folder.path() + "/big", ""},
                                          {"EMPTY.INF", folder.path() + "/empty", ""},
                                          {"SMALL.STR", folder.path() + "/small", ""},
                                          {"\x80KE.STR", folder.path() + "/small", ""}};
  RecordingObserver observer;
  ASSERT_TRUE(WriteArchive(folder.path() + "/observed.zip", entries, &observer));
  ASSERT_TRUE(WriteArchive(folder.path() + "/plain.zip", entries));
  EXPECT_EQ(ReadTestFile(folder.path() + "/observed.zip"), ReadTestFile(folder.path() + "/plain.zip"));
  // Comes before the loop because operator[] would add an empty record for an index never seen.
  ASSERT_EQ(observer.seen.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(observer.seen[i].bytes, ReadTestFile(entries[i].sourcePath)) << entries[i].name;
    EXPECT_EQ(observer.seen[i].begun, 1) << entries[i].name;
    EXPECT_EQ(observer.seen[i].ended, 1) << entries[i].name;
  }
}

TEST(WriteArchiveTest, BytesInMemoryAreSeenAndAMissingFileLeavesNoArchive) {
  TemporaryDirectory folder("zipwriter");
  ASSERT_FALSE(folder.path().empty());
  RecordingObserver observer;
  ASSERT_TRUE(WriteArchive(folder.path() + "/a.zip", {{"SEENBY.DAT", "", "1\r\n2\r\n"}}, &observer));
  EXPECT_EQ(observer.seen[0].bytes, "1\r\n2\r\n");
  EXPECT_EQ(observer.seen[0].ended, 1);

  Status missing = WriteArchive(folder.path() + "/b.zip",
                                {{"GONE.STR", folder.path() + "/gone", ""}}, &observer);
  EXPECT_FALSE(missing);
  // Once the archive is open, a failure in WriteArchive ends in zip_discard, which drops it
  // unwritten.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/b.zip"));
}

}  // namespace
}  // namespace platform
