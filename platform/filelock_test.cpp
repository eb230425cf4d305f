#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tempdir_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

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
    ASSERT_FALSE(dir_.empty());
    path_ = DosPath(dir_, "SHOP1.DPT");
    Result<FileHandle> a = OpenOrCreate(path_, Access::kReadWrite);
    Result<FileHandle> b = OpenOrCreate(path_, Access::kReadWrite);
    ASSERT_TRUE(a.ok() && b.ok());
    first_ = std::move(*a);
    second_ = std::move(*b);
  }
  TemporaryDirectory temporary_{"filelock_test"};
  const std::string dir_ = temporary_.path();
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

// Waits until /proc/locks shows a process waiting for a lock on the file of `inode`.
bool SomeoneWaitsForALockOn(ino_t inode) {
  const std::string tail = ":" + std::to_string(inode) + " ";
  for (int i = 0; i < 5000; ++i) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A writer that opened the file and then waited for the lock while the file was deleted (the
// orders taken away) writes into the file now under the name, not into the deleted one.
TEST_F(FileLockTest, AWriterWaitingWhileTheFileIsDeletedWritesToTheNewFile) {
  if (!std::filesystem::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks";
  struct stat st {};
  ASSERT_EQ(fstat(first_.fd(), &st), 0);
  Result<WholeFileLock> held = WholeFileLock::Acquire(first_);
  ASSERT_TRUE(held.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<LockedFile> locked = OpenLockedForWriting(path_);
    _exit(locked && WriteAt(locked->file, 0, "order").ok() ? 0 : 1);
  }
  ASSERT_TRUE(SomeoneWaitsForALockOn(st.st_ino));
  ASSERT_TRUE(DeleteFile(path_).ok());
  held->Release();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Result<std::string> written = ReadWholeFile(path_);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, "order");
}

// postrel moves an order file into its spool folder by rename while it holds the lock: a writer
// that opened the file before and waits meanwhile writes to a new file under the name.
TEST_F(FileLockTest, AWriterWaitingWhileTheFileIsMovedAwayWritesToTheNewFile) {
  if (!std::filesystem::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks";
  ASSERT_TRUE(WriteAt(first_, 0, "earlier ").ok());
  struct stat st {};
  ASSERT_EQ(fstat(first_.fd(), &st), 0);
  Result<WholeFileLock> held = WholeFileLock::Acquire(first_);
  ASSERT_TRUE(held.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<LockedFile> locked = OpenLockedForWriting(path_);
    _exit(locked && WriteAt(locked->file, 0, "order").ok() ? 0 : 1);
  }
  ASSERT_TRUE(SomeoneWaitsForALockOn(st.st_ino));
  const std::string moved = dir_ + "/MOVED.DPT";
  ASSERT_EQ(rename(first_.path().c_str(), moved.c_str()), 0);
  held->Release();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(*ReadWholeFile(path_), "order");
  EXPECT_EQ(*ReadWholeFile(DosPath(moved)), "earlier ") << "the moved file as it was";
}

TEST_F(FileLockTest, LockedDeleteWaitsForAWriterAndTheNextWriterStartsAfresh) {
  const DosPath orders(dir_, "SHOP1.ORD");
  std::ofstream(orders.PosixForm()) << "old";
  Result<LockedFile> writer = OpenLockedForWriting(orders);
  ASSERT_TRUE(writer.ok());
  std::atomic<bool> deleted{false};
  std::thread deleter([&] {
    EXPECT_TRUE(DeleteLockedFile(DosPath(dir_, "shop1.ord")).ok());
    deleted = true;
  });
  // The writer holds the lock: the file stays while it writes.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(deleted.load());
  ASSERT_TRUE(WriteAt(writer->file, 3, " and a whole order").ok());
  writer->lock.Release();
  deleter.join();
  EXPECT_FALSE(FileExists(orders));
  // A missing file is no error; the next order starts a new file under the name.
  EXPECT_TRUE(DeleteLockedFile(orders).ok());
  Result<LockedFile> next = OpenLockedForWriting(orders);
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE(FileExists(orders));
}

}  // namespace
}  // namespace platform
