#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/builtprogram_testing.h"
#include "platform/files_testing.h"
#include "packaging/version.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

namespace {

// Runs a program with its standard output into `output`; returns its status.
int RunTo(const std::vector<std::string>& argv, const std::string& output) {
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::RealProcesses processes;
  platform::RunRequest request;
  request.argv = argv;
  request.stdoutFd = fd;
  const int status = processes.Run(request);
  close(fd);
  return status;
}

bool UnzipThere() { return access("/usr/bin/unzip", X_OK) == 0; }

TEST(KitzipTest, ProgramsStayRunnableOnceUnpacked) {
  if (!UnzipThere()) GTEST_SKIP() << "unzip is not installed";
  platform::testing::TemporaryDirectory dir("kitzip_test");
  const std::string d = dir.path();
  platform::testing::WriteTestFile(d + "/prog", "#!/bin/sh\necho hello\n");
  ASSERT_EQ(chmod((d + "/prog").c_str(), 0755), 0);
  platform::testing::WriteTestFile(d + "/notes.txt", "text\r\n");
  ASSERT_EQ(chmod((d + "/notes.txt").c_str(), 0644), 0);
  const std::string archive = d + "/kit.zip";
  const std::string kitzip = platform::testing::BuiltProgram("kitzip");
  ASSERT_EQ(RunTo({kitzip, archive, d + "/prog", d + "/notes.txt=README.txt"}, d + "/out"), 0);
  // Packing again replaces the archive.
  ASSERT_EQ(RunTo({kitzip, archive, d + "/prog", d + "/notes.txt=README.txt"}, d + "/out"), 0);
  ASSERT_EQ(mkdir((d + "/unpacked").c_str(), 0755), 0);
  ASSERT_EQ(RunTo({"unzip", "-q", archive, "-d", d + "/unpacked"}, d + "/out"), 0);
  struct stat info {};
  ASSERT_EQ(stat((d + "/unpacked/prog").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((d + "/unpacked/README.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(platform::testing::ReadTestFile(d + "/unpacked/README.txt"), "text\r\n");
  // A missing file leaves no archive behind and says which.
  EXPECT_EQ(RunTo({kitzip, d + "/other.zip", d + "/missing"}, d + "/out"), 1);
  EXPECT_NE(access((d + "/other.zip").c_str(), F_OK), 0);
  EXPECT_EQ(RunTo({kitzip, archive}, d + "/out"), 2);  // no files: the usage line
}

TEST(KitzipTest, TheBuiltOwnerkitZipHoldsTheKit) {
  if (!UnzipThere()) GTEST_SKIP() << "unzip is not installed";
  platform::testing::TemporaryDirectory dir("kitzip_test");
  const std::string listing = dir.path() + "/list";
  ASSERT_EQ(RunTo({"unzip", "-Z1", OWNERKIT_ZIP_PATH}, listing), 0);
  std::vector<std::string> names;
  std::string text = platform::testing::ReadTestFile(listing);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    names.push_back(text.substr(start, end - start));
  }
  std::vector<std::string> expected = {"ownerkit", "README.txt"};
  for (const char* help : {"11", "12", "21", "22", "31", "32", "33", "41", "42", "43"}) {
    expected.push_back(std::string(help) + ".hlp");
  }
  if (access(platform::testing::BuiltProgram("stocker").c_str(), X_OK) == 0) {
    expected.push_back("stocker");
  }
  if (STOREVIA_KIT_HAS_AARCH64) {
    expected.insert(expected.end(), {"aarch64/ownerkit", "aarch64/stocker"});
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Whether an ELF program names no interpreter (the dynamic loader): it is linked statically and
// needs no library of the machine it runs on. Its machine field (62 x86-64, 183 aarch64) too.
struct ElfFacts {
  bool read = false;
  bool staticallyLinked = false;
  int machine = 0;
};
ElfFacts ReadElf(const std::string& path) {
  const std::string bytes = platform::testing::ReadTestFile(path);
  ElfFacts facts;
  if (bytes.size() < 64 ||
      bytes.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
      bytes[4] != 2)
    return facts;
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) |
           static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8;
  };
  auto u64 = [&](size_t at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  facts.machine = static_cast<int>(u16(18));
  const uint64_t programHeaders = u64(32);
  const unsigned size = u16(54), count = u16(56);
  facts.staticallyLinked = true;
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = programHeaders + static_cast<size_t>(i) * size;
    if (at + 4 > bytes.size()) return facts;
    if (u16(at) == 3) facts.staticallyLinked = false;  // PT_INTERP
  }
  facts.read = true;
  return facts;
}

// The programs of the kit run on any Linux of their kind with nothing installed: statically
// linked, and each answers --version (the aarch64 ones through qemu when it is installed).
TEST(KitzipTest, TheKitsProgramsAreStaticAndRunOnTheirMachines) {
  if (!UnzipThere()) GTEST_SKIP() << "unzip is not installed";
  if (!STOREVIA_KIT_IS_STATIC) GTEST_SKIP() << "this build links the programs as usual";
  platform::testing::TemporaryDirectory dir("kitzip_static");
  ASSERT_EQ(RunTo({"unzip", "-q", OWNERKIT_ZIP_PATH, "-d", dir.path()}, dir.path() + "/log"), 0);
  struct Program {
    std::string path;
    int machine;
    std::vector<std::string> runner;  // what runs it here
    std::string version;
  };
  std::vector<Program> programs = {
      {"ownerkit", 62, {}, "ownerkit (Storevia) " STOREVIA_VERSION "\n"},
      {"stocker", 62, {}, "stocker (Storevia) " STOREVIA_VERSION "\n"},
  };
  if (STOREVIA_KIT_HAS_AARCH64) {
    const bool qemu = RunTo({"sh", "-c", "command -v qemu-aarch64"}, dir.path() + "/log") == 0;
    const std::vector<std::string> runner =
        qemu ? std::vector<std::string>{"qemu-aarch64"} : std::vector<std::string>{};
    programs.push_back(
        {"aarch64/ownerkit", 183, runner, qemu ? "ownerkit (Storevia) " STOREVIA_VERSION "\n" : ""});
    programs.push_back(
        {"aarch64/stocker", 183, runner, qemu ? "stocker (Storevia) " STOREVIA_VERSION "\n" : ""});
  }
  for (const Program& program : programs) {
    SCOPED_TRACE(program.path);
    const std::string path = dir.path() + "/" + program.path;
    const ElfFacts facts = ReadElf(path);
    ASSERT_TRUE(facts.read);
    EXPECT_TRUE(facts.staticallyLinked);
    EXPECT_EQ(facts.machine, program.machine);
    if (program.version.empty()) continue;  // no way to run it here
    std::vector<std::string> argv = program.runner;
    argv.insert(argv.end(), {path, "--version"});
    ASSERT_EQ(RunTo(argv, dir.path() + "/version"), 0);
    EXPECT_EQ(platform::testing::ReadTestFile(dir.path() + "/version"), program.version);
  }
}

}  // namespace
