#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files_testing.h"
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
  ASSERT_EQ(RunTo({KITZIP_PATH, archive, d + "/prog", d + "/notes.txt=README.txt"}, d + "/out"), 0);
  // Packing again replaces the archive.
  ASSERT_EQ(RunTo({KITZIP_PATH, archive, d + "/prog", d + "/notes.txt=README.txt"}, d + "/out"), 0);
  ASSERT_EQ(mkdir((d + "/unpacked").c_str(), 0755), 0);
  ASSERT_EQ(RunTo({"unzip", "-q", archive, "-d", d + "/unpacked"}, d + "/out"), 0);
  struct stat info {};
  ASSERT_EQ(stat((d + "/unpacked/prog").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((d + "/unpacked/README.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(platform::testing::ReadTestFile(d + "/unpacked/README.txt"), "text\r\n");
  // A missing file leaves no archive behind and says which.
  EXPECT_EQ(RunTo({KITZIP_PATH, d + "/other.zip", d + "/missing"}, d + "/out"), 1);
  EXPECT_NE(access((d + "/other.zip").c_str(), F_OK), 0);
  EXPECT_EQ(RunTo({KITZIP_PATH, archive}, d + "/out"), 2);  // no files: the usage line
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
  const char* build = std::getenv("STOREVIA_BUILD_DIR");
  if (build != nullptr &&
      access((std::string(build) + "/offline/stocker/stocker").c_str(), X_OK) == 0) {
    expected.push_back("stocker");
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
