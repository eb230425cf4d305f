#include "platform/folderindex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform/dosfs.h"
#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

namespace fs = std::filesystem;

class FolderIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // A folder large enough that its listing is kept.
    for (int i = 0; i < 100; ++i) Write("FILE" + std::to_string(i) + ".DAT", "x");
    fs::create_directory(dir_ + "/SUB.DAT");
  }
  void Write(const std::string& name, const std::string& content) {
    ASSERT_TRUE(WriteTestFile(dir_ + "/" + name, content));
  }
  std::vector<std::string> Listed(const std::string& pattern) {
    Result<std::vector<std::string>> names = ListFiles(paths_.Path(dir_), pattern);
    EXPECT_TRUE(names.ok());
    std::vector<std::string> sorted = names.ok() ? *names : std::vector<std::string>{};
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  TemporaryDirectory temporary_{"folderindex_test"};
  const std::string dir_ = temporary_.path();
  // The resolver a program would make: its paths share its folder index.
  const PathResolver paths_{std::map<char, std::string>{}};
};

// Changes made behind the file layer's back, as another program makes them, are seen by the
// next lookup, while the folder is read from the disk once.
TEST_F(FolderIndexTest, EveryChangeIsSeenAndTheFolderIsReadOnce) {
  const std::string d = dir_ + "/";
  struct Case {
    const char* change;
    std::function<void()> make;
    const char* lookedUp;
    const char* found;                // nullptr: not there
    std::vector<std::string> listed;  // "*.ORD"
  } cases[] = {
      {"nothing yet", [] {}, "SHOP1.ORD", nullptr, {}},
      {"created in another case",
       [&] { Write("shop1.ord", "a"); },
       "SHOP1.ORD",
       "shop1.ord",
       {"shop1.ord"}},
      {"a second variant, smaller",
       [&] { Write("SHOP1.ORD", "b"); },
       "Shop1.Ord",
       "SHOP1.ORD",
       {"SHOP1.ORD", "shop1.ord"}},
      {"the smaller deleted",
       [&] { ::unlink((d + "SHOP1.ORD").c_str()); },
       "SHOP1.ORD",
       "shop1.ord",
       {"shop1.ord"}},
      {"renamed",
       [&] { ::rename((d + "shop1.ord").c_str(), (d + "Shop2.Ord").c_str()); },
       "SHOP2.ORD",
       "Shop2.Ord",
       {"Shop2.Ord"}},
      {"the old name is gone", [] {}, "SHOP1.ORD", nullptr, {"Shop2.Ord"}},
      {"moved in from elsewhere",
       [&] {
         ASSERT_TRUE(WriteTestFile(dir_ + "/SUB.DAT/in.ord", "c"));
         ::rename((d + "SUB.DAT/in.ord").c_str(), (d + "IN.ORD").c_str());
       },
       "in.ORD",
       "IN.ORD",
       {"IN.ORD", "Shop2.Ord"}},
      {"a folder of a matching name is no file",
       [&] { fs::create_directory(d + "DIR.ORD"); },
       "dir.ord",
       "DIR.ORD",
       {"IN.ORD", "Shop2.Ord"}},
  };
  ASSERT_FALSE(FileExists(paths_.Path(dir_, "START.ORD")));  // the first read
  const long reads = paths_.index()->FolderReads();
  for (Case& c : cases) {
    c.make();
    std::optional<std::string> found = FindExisting(paths_.Path(dir_, c.lookedUp));
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.change;
    } else {
      EXPECT_EQ(found.value_or("(none)"), d + c.found) << c.change;
    }
    EXPECT_EQ(Listed("*.ORD"), c.listed) << c.change;
  }
  EXPECT_EQ(Listed("*.DAT").size(), 100u) << "SUB.DAT is a folder";
  EXPECT_EQ(paths_.index()->FolderReads(), reads) << "no folder read again";
}

// A folder changed by many times the names it holds since it was last looked at stops being
// kept current and is read again when it is looked at; one changed less is not.
TEST_F(FolderIndexTest, AFolderThatChangesMuchMoreThanItIsLookedAtIsReadAgainWhenNeeded) {
  ASSERT_FALSE(FindExisting(paths_.Path(dir_, "FIRST.ORD")));  // the first read: 101 names
  const long reads = paths_.index()->FolderReads();
  struct Case {
    const char* what;
    int made;  // new names since the last look (two changes each), all but the last deleted again
    long readsAfter;
  } cases[] = {
      {"about as many changes as names", 60, 0},
      {"twice as many", 100, 0},
      {"eight times as many", 400, 1},
      {"kept current again after that read", 10, 1},
  };
  int serial = 0;
  for (const Case& c : cases) {
    std::string last;
    for (int i = 0; i < c.made; ++i) {
      last = "NODE" + std::to_string(++serial) + ".ORD";
      Write(last, "x");
      if (i + 1 < c.made) ::unlink((dir_ + "/" + last).c_str());
    }
    EXPECT_EQ(
        FindExisting(paths_.Path(dir_, "node" + std::to_string(serial) + ".ord")).value_or(""),
        dir_ + "/" + last)
        << c.what;
    EXPECT_FALSE(FindExisting(paths_.Path(dir_, "node" + std::to_string(serial - 1) + ".ord")))
        << c.what;
    EXPECT_EQ(paths_.index()->FolderReads() - reads, c.readsAfter) << c.what;
  }
}

TEST_F(FolderIndexTest, AFolderMadeAgainUnderTheSameNameIsReadAfresh) {
  const std::string mall = dir_ + "/MALL";
  fs::create_directory(mall);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(WriteTestFile(mall + "/OLD" + std::to_string(i), "x"));
  ASSERT_TRUE(FindExisting(paths_.Path(mall, "old1")));
  fs::remove_all(mall);
  fs::create_directory(mall);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(WriteTestFile(mall + "/NEW" + std::to_string(i), "x"));
  EXPECT_FALSE(FindExisting(paths_.Path(mall, "old1")));
  EXPECT_EQ(FindExisting(paths_.Path(mall, "new1")).value_or(""), mall + "/NEW1");
}

// A folder too small to keep is read at every look, and each sees what changed; once it has
// grown large, it is kept: looks after that read it no more.
TEST_F(FolderIndexTest, ASmallFolderIsReadAtEachLookUntilItGrowsLarge) {
  const std::string mall = dir_ + "/SMALL";
  fs::create_directory(mall);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteTestFile(mall + "/A" + std::to_string(i), "x"));
  for (int look = 0; look < 3; ++look) {
    ASSERT_TRUE(WriteTestFile(mall + "/B" + std::to_string(look), "x"));
    const long reads = paths_.index()->FolderReads();
    EXPECT_EQ(FindExisting(paths_.Path(mall, "b" + std::to_string(look))).value_or(""),
              mall + "/B" + std::to_string(look));
    EXPECT_EQ(ListFiles(paths_.Path(mall), "b*").value().size(), static_cast<size_t>(look + 1));
    EXPECT_EQ(paths_.index()->FolderReads() - reads, 2) << "look " << look;
  }
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(WriteTestFile(mall + "/C" + std::to_string(i), "x"));
  EXPECT_EQ(ListFiles(paths_.Path(mall), "c*").value().size(), 60u);  // read, still unwatched
  EXPECT_EQ(ListFiles(paths_.Path(mall), "c*").value().size(), 60u);  // read, now kept
  const long reads = paths_.index()->FolderReads();
  ASSERT_TRUE(WriteTestFile(mall + "/LATE", "x"));
  EXPECT_EQ(FindExisting(paths_.Path(mall, "late")).value_or(""), mall + "/LATE");
  EXPECT_EQ(ListFiles(paths_.Path(mall), "c*").value().size(), 60u);
  EXPECT_EQ(paths_.index()->FolderReads(), reads) << "the grown folder is kept";
}

// A path made without a resolver has no index: it reads the folder at each lookup, and sees
// every change too.
TEST_F(FolderIndexTest, APathWithoutAResolverReadsTheFolderAtEachLookup) {
  ASSERT_FALSE(FindExisting(paths_.Path(dir_, "late.txt")));
  const long reads = paths_.index()->FolderReads();
  EXPECT_FALSE(FindExisting(DosPath(dir_, "late.txt")));
  Write("LATE.TXT", "x");
  EXPECT_EQ(FindExisting(DosPath(dir_, "late.txt")).value_or(""), dir_ + "/LATE.TXT");
  EXPECT_EQ(ListFiles(DosPath(dir_), "late.*").value().size(), 1u);
  EXPECT_EQ(paths_.index()->FolderReads(), reads) << "the index was not asked";
}

// A child made by fork keeps its parent's notes of changes untouched, so the parent still sees
// what changed while the child looked into the same folder.
TEST_F(FolderIndexTest, AForkedChildLeavesTheParentsNotesAlone) {
  ASSERT_FALSE(FindExisting(paths_.Path(dir_, "late.txt")));
  Write("LATE.TXT", "x");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(FindExisting(paths_.Path(dir_, "late.txt")) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FindExisting(paths_.Path(dir_, "late.txt")).value_or(""), dir_ + "/LATE.TXT");
}

}  // namespace
}  // namespace platform
