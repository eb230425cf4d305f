#include "platform/filelock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Whether another open of the file would have to wait for a lock on the range.
bool RangeLockedFor(const FileHandle& other, int64_t offset, int64_t length) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = length;
  probe.l_pid = 0;
  EXPECT_EQ(fcntl(other.fd(), F_OFD_GETLK, &probe), 0);
  return probe.l_type != F_UNLCK;
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/filelock_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = DosPath(dir_, "SHOP1.DPT");
    Result<FileHandle> a = OpenOrCreate(path_, Access::kReadWrite);
    Result<FileHandle> b = OpenOrCreate(path_, Access::kReadWrite);
    ASSERT_TRUE(a.ok() && b.ok());
    first_ = std::move(*a);
    second_ = std::move(*b);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  DosPath path_;
  FileHandle first_, second_;
};

TEST_F(FileLockTest, RecordLockCoversItsRangeOnlyAndEndsWithItsGuard) {
  {
    Result<RecordLock> lock = RecordLock::Acquire(first_, 513, 513);
    ASSERT_TRUE(lock.ok());
    EXPECT_TRUE(RangeLockedFor(second_, 513, 513));
    EXPECT_TRUE(RangeLockedFor(second_, 1000, 10));
    EXPECT_FALSE(RangeLockedFor(second_, 0, 513));
    EXPECT_FALSE(RangeLockedFor(second_, 1026, 513));

    // Closing another handle of the same file in this process keeps the lock.
    Result<FileHandle> third = OpenExisting(path_, Access::kRead);
    ASSERT_TRUE(third.ok());
    third->Close();
    EXPECT_TRUE(RangeLockedFor(second_, 513, 513));

    RecordLock moved = std::move(*lock);
    EXPECT_TRUE(RangeLockedFor(second_, 513, 513));
  }
  EXPECT_FALSE(RangeLockedFor(second_, 513, 513));
}

TEST_F(FileLockTest, WholeFileLockReachesPastTheEnd) {
  Result<WholeFileLock> lock = WholeFileLock::Acquire(first_);
  ASSERT_TRUE(lock.ok());
  EXPECT_TRUE(RangeLockedFor(second_, 0, 1));
  EXPECT_TRUE(RangeLockedFor(second_, 1 << 30, 1));
  lock->Release();
  EXPECT_FALSE(RangeLockedFor(second_, 0, 0));
}

}  // namespace
}  // namespace platform
