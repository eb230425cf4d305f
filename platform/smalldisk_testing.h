// For tests: a small disk of its own (a tmpfs mounted on a fresh folder) that a test fills to
// the last block, to see what the programs do when a write finds no room. Mounting needs the
// right to mount (root); without it mounted() is false and why() says so, for GTEST_SKIP.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/tempdir_testing.h"

namespace platform::testing {

class SmallDisk {
 public:
  // A disk of `bytes` (rounded up to whole pages by the kernel).
  explicit SmallDisk(size_t bytes) {
    if (folder_.path().empty()) {
      why_ = "no temporary folder";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("storevia-test", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
      why_ = "cannot mount a tmpfs on " + folder_.path() + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  // Unmounted before the folder is removed; lazily when something still holds it open.
  ~SmallDisk() {
    if (filler_ >= 0) ::close(filler_);
    if (mounted_ && ::umount2(folder_.path().c_str(), 0) != 0) {
      ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return folder_.path(); }

  // Takes every free block of the disk but `leave` bytes (whole pages) with a file of its own;
  // false when that file cannot be written.
  bool Fill(size_t leave = 0) {
    if (!mounted_) return false;
    if (filler_ < 0) {
      filler_ = ::open((path() + "/.filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (filler_ < 0) return false;
    }
    static const std::string block(4096, 'f');
    for (size_t chunk : {block.size(), size_t{1}}) {
      while (::write(filler_, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
      }
      if (errno != ENOSPC) return false;
    }
    struct stat st;
    if (::fstat(filler_, &st) != 0) return false;
    const off_t kept =
        st.st_size > static_cast<off_t>(leave) ? st.st_size - static_cast<off_t>(leave) : 0;
    return ::ftruncate(filler_, kept) == 0;
  }
  // Gives the disk's blocks back.
  bool Free() { return filler_ < 0 || ::ftruncate(filler_, 0) == 0; }
  // Mounts the disk again read-only, as a disk the kernel found damaged is: every write, even
  // root's, then fails with "Read-only file system". No file may be open for writing.
  bool MakeReadOnly() {
    if (filler_ >= 0) ::close(filler_);
    filler_ = -1;
    return mounted_ && ::mount("storevia-test", folder_.path().c_str(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  TemporaryDirectory folder_{"smalldisk"};
  bool mounted_ = false;
  std::string why_;
  int filler_ = -1;
};

}  // namespace platform::testing
