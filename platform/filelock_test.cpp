#include "platform/filelock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "platform/lockholder_testing.h"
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

// Whether a byte arrives on `fd` within ten seconds.
bool ByteArrives(int fd) {
  pollfd entry{fd, POLLIN, 0};
  char byte = 0;
  return poll(&entry, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
}

// Forks a writer that opens `path` for writing under its lock, says once that it waits for the
// lock, and writes "order" at the start once it has it. Its process id once it waits; -1 when it
// never said so (it is killed then).
pid_t StartWriterWaitingForTheLock(const DosPath& path) {
  int waiting[2];
  if (pipe(waiting) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    bool said = false;
    Result<LockedFile> locked = OpenLockedForWriting(path, 0644, {.keepWaiting = [&](int64_t) {
                                                       if (!said)
                                                         said = write(waiting[1], "w", 1) == 1;
                                                       return true;
                                                     }});
    _exit(locked && WriteAt(locked->file, 0, "order").ok() ? 0 : 1);
  }
  close(waiting[1]);
  const bool childWaits = ByteArrives(waiting[0]);
  close(waiting[0]);
  if (!childWaits) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

// Whether the process `child` ended with status 0.
bool EndedWell(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A writer that opened the file and then waited for the lock while the file was deleted (the
// orders taken away) writes into the file now under the name, not into the deleted one.
TEST_F(FileLockTest, AWriterWaitingWhileTheFileIsDeletedWritesToTheNewFile) {
  Result<WholeFileLock> held = WholeFileLock::Acquire(first_);
  ASSERT_TRUE(held.ok());
  const pid_t child = StartWriterWaitingForTheLock(path_);
  ASSERT_GT(child, 0) << "the writer never waited for the lock";
  ASSERT_TRUE(DeleteFile(path_).ok());
  held->Release();
  ASSERT_TRUE(EndedWell(child));
  Result<std::string> written = ReadWholeFile(path_);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, "order");
}

// postrel moves an order file into its spool folder by rename while it holds the lock: a writer
// that opened the file before and waits meanwhile writes to a new file under the name.
TEST_F(FileLockTest, AWriterWaitingWhileTheFileIsMovedAwayWritesToTheNewFile) {
  ASSERT_TRUE(WriteAt(first_, 0, "earlier ").ok());
  Result<WholeFileLock> held = WholeFileLock::Acquire(first_);
  ASSERT_TRUE(held.ok());
  const pid_t child = StartWriterWaitingForTheLock(path_);
  ASSERT_GT(child, 0) << "the writer never waited for the lock";
  const std::string moved = dir_ + "/MOVED.DPT";
  ASSERT_EQ(rename(first_.path().c_str(), moved.c_str()), 0);
  held->Release();
  ASSERT_TRUE(EndedWell(child));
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

namespace platform {
namespace {

using namespace platform::testing;

class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temporary_.path().empty());
    path_ = DosPath(temporary_.path(), "SHOP1.DPT");
    std::ofstream(path_.PosixForm()) << std::string(2048, 'p');
    Result<FileHandle> file = OpenExisting(path_, Access::kReadWrite);
    ASSERT_TRUE(file.ok());
    file_ = std::move(*file);
  }
  TemporaryDirectory temporary_{"lockwait_test"};
  DosPath path_;
  FileHandle file_;
  TestClock clock_;
};

TEST_F(LockWaitTest, AStoppedHolderMakesTheWaitGiveUpAtItsLimitNamingTheHoldersProcess) {
  StoppedLockHolder holder(path_.PosixForm(), 513, 513);
  ASSERT_TRUE(holder.stopped());
  std::vector<int64_t> waited;
  const LockWait wait{.limitSeconds = 7, .clock = &clock_, .keepWaiting = [&](int64_t ms) {
                        waited.push_back(ms);
                        return true;
                      }};
  Result<RecordLock> lock = RecordLock::Acquire(file_, 600, 10, wait);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.failure().code, failure::kDeviceTimeout);
  EXPECT_NE(lock.failure().detail.find("process " + std::to_string(holder.pid()) + " ("),
            std::string::npos)
      << lock.failure().detail;
  // It slept on the wait's clock up to its limit, watching between tries, and no further.
  EXPECT_EQ(clock_.waitedMilliseconds(), 7000);
  ASSERT_FALSE(waited.empty());
  EXPECT_TRUE(std::is_sorted(waited.begin(), waited.end()));
  EXPECT_EQ(waited.back(), 7000);
  // Bytes the holder does not hold are free all the while.
  EXPECT_TRUE(RecordLock::Acquire(file_, 0, 513, wait).ok());
}

TEST_F(LockWaitTest, TheWaitEndsWhenKeepWaitingSaysNoOrTheHolderLetsGo) {
  StoppedLockHolder holder(path_.PosixForm(), 0, 0);
  ASSERT_TRUE(holder.stopped());
  int asked = 0;
  Result<WholeFileLock> refused = WholeFileLock::Acquire(
      file_,
      {.limitSeconds = 60, .clock = &clock_, .keepWaiting = [&](int64_t) { return ++asked < 3; }});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().code, failure::kDeviceTimeout);
  EXPECT_EQ(asked, 3);
  EXPECT_LT(clock_.waitedMilliseconds(), 1000);

  bool continued = false;
  Result<WholeFileLock> taken = WholeFileLock::Acquire(
      file_, {.limitSeconds = 60, .clock = &clock_, .keepWaiting = [&](int64_t waitedMs) {
                if (waitedMs >= 2000 && !continued) {
                  holder.Continue();
                  continued = true;
                }
                return true;
              }});
  EXPECT_TRUE(taken.ok());
  EXPECT_TRUE(continued);
}

TEST_F(LockWaitTest, AHolderInThisProcessIsNamedAndAFreeFileNamesNone) {
  EXPECT_TRUE(LockHolders(file_, 0, 0).empty());
  Result<FileHandle> other = OpenExisting(path_, Access::kReadWrite);
  ASSERT_TRUE(other.ok());
  Result<RecordLock> held = RecordLock::Acquire(*other, 1026, 513);
  ASSERT_TRUE(held.ok());
  const std::vector<LockHolder> holders = LockHolders(file_, 1100, 1);
  if (!std::filesystem::exists("/proc/self/fdinfo")) GTEST_SKIP() << "no /proc/self/fdinfo";
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, getpid());
  EXPECT_EQ(LockHolderText(holders).rfind("process " + std::to_string(getpid()) + " (", 0), 0u);
  EXPECT_TRUE(LockHolders(file_, 0, 1026).empty());
  EXPECT_EQ(LockHolderText({}), "another process");
  // A limit of 0 tries once.
  Result<RecordLock> once =
      RecordLock::Acquire(file_, 1026, 1, {.limitSeconds = 0, .clock = &clock_});
  EXPECT_FALSE(once.ok());
  EXPECT_EQ(clock_.waitedMilliseconds(), 0);
}

TEST(LockSecondsSetting, WholeSecondsFromOneToAnHour) {
  struct Case {
    std::string text;
    int seconds;  // 0: refused
  };
  for (const Case& c : std::vector<Case>{{"", kDefaultLockSeconds},
                                         {"1", 1},
                                         {"3600", 3600},
                                         {"0", 0},
                                         {"3601", 0},
                                         {"-5", 0},
                                         {"2.5", 0},
                                         {"10s", 0},
                                         {"99999999999", 0}}) {
    Settings settings;
    settings.lockSeconds = c.text;
    Result<int> seconds = LockSecondsSetting(settings);
    if (c.seconds == 0) {
      ASSERT_FALSE(seconds.ok()) << c.text;
      EXPECT_NE(seconds.failure().detail.find("STOREVIA_LOCK_SECONDS"), std::string::npos);
    } else {
      ASSERT_TRUE(seconds.ok()) << c.text;
      EXPECT_EQ(*seconds, c.seconds);
    }
  }
}

}  // namespace
}  // namespace platform
