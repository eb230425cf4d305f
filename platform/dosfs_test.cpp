/*
 * Exercises the case-insensitive file layer against real files on disk. Most tests write a file
 * under one spelling, reach it through the library under another, then check the folder's entries
 * and bytes by their exact names, so a stray second file or a lost on-disk case shows up. Paths
 * are mostly built without a drive table; only the drive letter test makes its own resolver. The
 * wildcard matcher is tested on its own, without touching the disk.
 */
#include "platform/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

namespace fs = std::filesystem;

// googletest builds a new fixture object for each test, so the tests share no files and can run in
// any order.
class DosFsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty dir_ the helpers would
  // build paths such as "/SHOP1.STR" in the root.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  void Write(const std::string& relative, const std::string& content) {
    WriteTestFile(dir_ + "/" + relative, content);
  }
  std::string Read(const std::string& relative) { return ReadTestFile(dir_ + "/" + relative); }
  // Directory iteration has no fixed order, so the names are sorted for exact comparison. Folders
  // and leftover temporaries are listed too, which is what lets a test prove that nothing extra
  // remains.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  DosPath In(const std::string& name) { return DosPath(dir_, name); }

  // Must stay declared before dir_, which is initialised from it; members are initialised in
  // declaration order.
  TemporaryDirectory temporary_{"dosfs_test"};
  const std::string dir_ = temporary_.path();
};

TEST(DosPatternTest, WildcardsIgnoreCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"SHOP1.STR", "*.STR", true},       {"shop1.str", "*.STR", true},
      {"Shop1.Str", "*.str", true},       {"SHOP1.STRX", "*.STR", false},
      {"SHOP1.DPT", "*.STR", false},      {"STR", "*.STR", false},
      {"A.B.STR", "*.STR", true},         {"SHOP1.STR", "SHOP?.STR", true},
      {"SHOP12.STR", "SHOP?.STR", false}, {"README", "*.*", true},
      {"x.ILL", "*.ill", true},           {"ORDER.1", "ORDER.*", true},
  };
  // The dot in "*.STR" has to be matched, so "STR" fails, while "*" may run across a dot, so
  // "A.B.STR" passes. "README" against "*.*" is the exception where no dot is needed.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST_F(DosFsTest, OpenExistingFindsAnyCaseAlongTheWholePath) {
  fs::create_directories(dir_ + "/Mall/Sub");
  Write("Mall/Sub/Shop1.str", "hello");
  Result<FileHandle> file = OpenExisting(DosPath(dir_, "MALL\\sub\\SHOP1.STR"), Access::kRead);
  ASSERT_TRUE(file.ok()) << file.failure().detail;
  Result<std::string> bytes = ReadAt(*file, 0, 100);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, "hello");  // a short read gives what there is, no more

  Result<FileHandle> missing = OpenExisting(In("NOSUCH.STR"), Access::kRead);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().code, failure::kFileNotFound);
}

TEST_F(DosFsTest, CreateReusesTheCaseOfAnExistingVariant) {
  Write("Shop1.Ord", "old ");
  {
    Result<FileHandle> file = OpenOrCreate(In("SHOP1.ORD"), Access::kAppend);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(WriteAll(*file, "new").ok());
  }
  {
    Result<FileHandle> file = OpenOrCreate(In("NEW.ORD"), Access::kAppend);
    ASSERT_TRUE(file.ok());
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NEW.ORD", "Shop1.Ord"}));
  // The appended bytes follow the old ones, so the handle opened as SHOP1.ORD wrote to Shop1.Ord.
  EXPECT_EQ(Read("Shop1.Ord"), "old new");

  ASSERT_TRUE(CreateOrTruncate(In("shop1.ORD")).ok());
  EXPECT_EQ(Read("Shop1.Ord"), "");

  // A file that is not there yet is made with the mode asked for; one in a folder that is not
  // there is not made at all.
  ASSERT_TRUE(CreateOrTruncate(In("FRESH.DAT"), 0600).ok());
  ASSERT_TRUE(OpenOrCreate(In("FRESH.ORD"), Access::kAppend, 0600).ok());
  for (const char* name : {"FRESH.DAT", "FRESH.ORD"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0) << name;
    // 0600 differs from the default 0644 and has no group or other bits, so a usual umask such as
    // 022 leaves it unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_FALSE(OpenOrCreate(In("NOSUCH/NEW.ORD"), Access::kAppend).ok());
  EXPECT_FALSE(fs::exists(dir_ + "/NOSUCH"));
}

TEST_F(DosFsTest, DriveLetterMapsToItsSetting) {
  fs::create_directories(dir_ + "/bbs/Mall");
  Write("bbs/Mall/SHOP1.STR", "x");
  const PathResolver drives({{'C', dir_ + "/bbs"}});
  EXPECT_EQ(drives.Path("c:\\MALL\\shop1.str").Resolve(), dir_ + "/bbs/Mall/SHOP1.STR");
  // The existing folder takes its disk case, Mall, while NEW.DAT, which exists in no case, stays
  // as written.
  EXPECT_EQ(drives.Path("C:\\MALL\\NEW.DAT").Resolve(), dir_ + "/bbs/Mall/NEW.DAT");
  EXPECT_EQ(drives.Path("C:\\MALL").Child("shop1.str").Resolve(), dir_ + "/bbs/Mall/SHOP1.STR");
  // PosixForm does not look at the disk, so MALL keeps its case; D is not in the table and falls
  // back to the root.
  EXPECT_EQ(drives.Path("D:\\MALL").PosixForm(), "/MALL");
  EXPECT_EQ(DosPath("C:\\MALL").PosixForm(), "/MALL");
  EXPECT_EQ(DosPath("..\\INBOUND\\x.ill").PosixForm(), "../INBOUND/x.ill");
}

TEST_F(DosFsTest, ListFilesMatchesWithoutCaseAndSkipsDirectories) {
  Write("SHOP1.STR", "");
  Write("shop2.str", "");
  Write("SHOP3.DPT", "");
  // The name matches the pattern, so only its being a directory can keep it out of the result.
  fs::create_directory(dir_ + "/FOLDER.STR");
  Result<std::vector<std::string>> names = ListFiles(DosPath(dir_), "*.STR");
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"SHOP1.STR", "shop2.str"}));

  EXPECT_FALSE(ListFiles(In("NOWHERE"), "*.*").ok());
}

TEST_F(DosFsTest, DeleteMissingIsNoErrorButARealFailureIsReported) {
  Write("Order.1", "x");
  EXPECT_TRUE(DeleteFile(In("ORDER.1")).ok());
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(DeleteFile(In("ORDER.1")).ok());
  // A missing folder on the way counts as a missing file too, not as a failure.
  EXPECT_TRUE(DeleteFile(In("NODIR\\ORDER.1")).ok());

  fs::create_directory(dir_ + "/SUB.ORD");
  Status status = DeleteFile(In("sub.ord"));
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(fs::exists(dir_ + "/SUB.ORD"));
}

TEST_F(DosFsTest, AtomicReplaceKeepsCaseAndModeAndLeavesNoTemporary) {
  Write("Shop1.Inf", "old");
  // 0640 is not the default 0644, so finding it afterwards shows the mode came from the replaced
  // file.
  chmod((dir_ + "/Shop1.Inf").c_str(), 0640);
  ASSERT_TRUE(ReplaceFileAtomically(In("SHOP1.INF"), "new content").ok());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Shop1.Inf"}));
  EXPECT_EQ(Read("Shop1.Inf"), "new content");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/Shop1.Inf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  Status failed = ReplaceFileAtomically(In("NODIR/X.INF"), "x");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Shop1.Inf"}));
}

TEST_F(DosFsTest, ReplacingManyFilesTogetherKeepsCaseAndModeOrChangesNone) {
  Write("Shop1.Ver", "old 1");
  chmod((dir_ + "/Shop1.Ver").c_str(), 0640);
  ASSERT_TRUE(ReplaceFilesAtomically({{In("SHOP1.VER"), "new 1"}, {In("SHOP2.VER"), "new 2"}}).ok());
  // The sort goes by byte value, so "SHOP2.VER" comes before "Shop1.Ver": 'H' is less than 'h'.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"SHOP2.VER", "Shop1.Ver"}));
  EXPECT_EQ(Read("Shop1.Ver"), "new 1");
  EXPECT_EQ(Read("SHOP2.VER"), "new 2");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/Shop1.Ver").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // One file that cannot be written: none is replaced and no temporary stays.
  Status failed = ReplaceFilesAtomically(
      {{In("SHOP1.VER"), "newer 1"}, {In("NODIR/X.VER"), "x"}, {In("SHOP2.VER"), "newer 2"}});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"SHOP2.VER", "Shop1.Ver"}));
  // The failing file is second in the list, so replacing each file in turn would already have
  // changed this one.
  EXPECT_EQ(Read("Shop1.Ver"), "new 1");
  EXPECT_EQ(Read("SHOP2.VER"), "new 2");
}

TEST_F(DosFsTest, RenameFindsTheSourceInAnyCase) {
  Write("Update.Log", "SHOP1\r\n");
  ASSERT_TRUE(RenameFile(In("UPDATE.LOG"), In("update.wrk")).ok());
  // No variant of the target existed, so it takes the case written.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"update.wrk"}));
  EXPECT_EQ(RenameFile(In("UPDATE.LOG"), In("x")).failure().code, failure::kFileNotFound);
}

TEST_F(DosFsTest, ReadWholeFileRefusesAFileOverTheLimit) {
  Write("BIG", std::string(1000, 'x'));
  EXPECT_EQ(ReadWholeFile(In("big"))->size(), 1000u);
  // One byte under the size is refused outright; the content is not cut to 999 bytes.
  EXPECT_FALSE(ReadWholeFile(In("big"), 999).ok());
}

}  // namespace
}  // namespace platform
