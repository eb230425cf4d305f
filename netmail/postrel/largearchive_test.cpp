// Received files of any size through the postrel program: an update archive that unpacks to
// gigabytes is refused with the run's memory flat and kept in quarantine, the next run is clean,
// and a large product file within the limit is taken in as a stream; a large received order file
// is checked and appended as a stream, and one over its limit or of random bytes is refused.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "malldata/netfiles.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::WriteArchive;

const malldata::NodeAddress kHere = Address("1", "374", "14", "0");
const malldata::NodeAddress kNorth = Address("1", "374", "16", "0");
const malldata::NodeAddress kSouth = Address("1", "374", "18", "0");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;  // the sanitizer's shadow memory is in every figure
#else
constexpr bool kMemoryMeasured = true;
#endif
constexpr long kMemoryBoundKb = 64 * 1024;
constexpr uint64_t kMegabyte = 1 << 20;

struct ChildRun {
  int exitStatus = -1;
  long peakKb = 0;  // the child's ru_maxrss
  double seconds = 0;
  std::string output;
};

// Run through fork and exec, not posix_spawn: a child spawned with vfork counts the peak memory
// of this test process in its own ru_maxrss.
ChildRun RunPostrelProgram(const std::string& mall, const std::string& outputFile) {
  ChildRun run;
  const std::string program = platform::testing::BuiltProgram("postrel");
  std::vector<std::string> words{program, "--mall", mall};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKb = usage.ru_maxrss;
  run.output = ReadFile(outputFile);
  return run;
}

// An archive from kNorth of `count` product files of `size` zero bytes each: one is packed once
// and its packed bytes copied for the others, so even gigabytes take a moment and a few MB.
void WriteZeroArchive(const std::string& path, const std::string& scratch, int count,
                      uint64_t size) {
  ASSERT_TRUE(WriteArchive(scratch, {{"SEED.DPT", "", std::string(size, '\0')}}));
  int error = 0;
  zip_t* seed = zip_open(scratch.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(seed, nullptr);
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  ASSERT_NE(archive, nullptr);
  const std::string seenBy = malldata::SeenByText(kNorth);
  ASSERT_GE(zip_file_add(archive, "SEENBY.DAT",
                         zip_source_buffer(archive, seenBy.data(), seenBy.size(), 0), 0),
            0);
  for (int i = 0; i < count; ++i) {
    const std::string name = "Z" + std::to_string(i) + ".DPT";
    zip_source_t* copy = zip_source_zip(archive, seed, 0, 0, 0, -1);
    ASSERT_NE(copy, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), copy, 0), 0);
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
  zip_discard(seed);
  std::remove(scratch.c_str());
}

void ReportFigures(const char* what, const ChildRun& run) {
  std::printf("%s: exit %d, peak memory %ld KB, %.2f s\n", what, run.exitStatus, run.peakKb,
              run.seconds);
}

TEST(LargeArchiveTest, RefusedForItsSizeWithFlatMemoryAndTheNextRunIsClean) {
  if (access(platform::testing::BuiltProgram("postrel").c_str(), X_OK) != 0)
    GTEST_SKIP() << "postrel is not built";
  TempFolder folder;
  TestBbs bbs(folder.path(), kHere, {kNorth, kSouth});
  bbs.AddStore("FAR1", kNorth);
  const std::string output = folder.path() + "/output.txt";
  const std::string scratch = folder.path() + "/seed.zip";

  // 250 entries of 32 MB: 8 GB, far above the default limit.
  WriteZeroArchive(bbs.inbound + "/01010101.ILL", scratch, 250, 32 * kMegabyte);
  ChildRun refused = RunPostrelProgram(bbs.mall, output);
  ReportFigures("250 x 32 MB refused", refused);
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  EXPECT_NE(refused.output.find("more than the limit of"), std::string::npos) << refused.output;
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/01010101.ILL")));
  if (kMemoryMeasured) {
    EXPECT_LT(refused.peakKb, kMemoryBoundKb);
  }

  // The same, each entry's directory record claiming 1 KB: found out while it streams.
  WriteZeroArchive(bbs.inbound + "/02020202.ILL", scratch, 250, 32 * kMegabyte);
  DeclareEntrySizes(bbs.inbound + "/02020202.ILL", 1024);
  ChildRun lying = RunPostrelProgram(bbs.mall, output);
  ReportFigures("250 x 32 MB declaring 1 KB each refused", lying);
  EXPECT_EQ(lying.exitStatus, 1) << lying.output;
  EXPECT_NE(lying.output.find("02020202.ILL"), std::string::npos) << lying.output;
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/02020202.ILL")));
  if (kMemoryMeasured) {
    EXPECT_LT(lying.peakKb, kMemoryBoundKb);
  }

  for (const std::string& name : FilesBelow(bbs.mall)) {
    EXPECT_NE(name.substr(0, 1), "Z") << name << ": nothing of them is unpacked";
    EXPECT_NE(name.substr(0, 6), "UNPACK") << name;
  }
  ChildRun next = RunPostrelProgram(bbs.mall, output);
  EXPECT_EQ(next.exitStatus, 0) << next.output;
  EXPECT_NE(next.output.find("No Errors Detected"), std::string::npos) << next.output;

  // A product file of 36 MB (more than 70,000 products), within the default limit of the whole
  // archive, unpacked and forwarded as a stream: a store from its home.
  bbs.AddStore("Z0", kNorth);
  WriteZeroArchive(bbs.inbound + "/03030303.ILL", scratch, 1, 36 * kMegabyte);
  ChildRun taken = RunPostrelProgram(bbs.mall, output);
  ReportFigures("1 x 36 MB taken in", taken);
  EXPECT_EQ(taken.exitStatus, 0) << taken.output;
  EXPECT_EQ(std::filesystem::file_size(bbs.MallFile("Z0.DPT")), 36 * kMegabyte);
  EXPECT_FALSE(Exists(bbs.inbound + "/03030303.ILL"));
  EXPECT_EQ(bbs.Messages().size(), 1u) << "forwarded to 1:374/18.0";
  if (kMemoryMeasured) {
    EXPECT_LT(taken.peakKb, kMemoryBoundKb);
  }
}

TEST(LargeOrderFileTest, CheckedAndAppendedAsAStreamAndRefusedUnreadOverTheLimit) {
  if (access(platform::testing::BuiltProgram("postrel").c_str(), X_OK) != 0)
    GTEST_SKIP() << "postrel is not built";
  TempFolder folder;
  TestBbs bbs(folder.path(), kHere, {kNorth});
  bbs.AddStore("BIG", kHere);
  const std::string output = folder.path() + "/output.txt";
  // 48 MB of orders, within the default limit of 64 MB.
  const std::string order = "\x01\r\n---- NEW ORDER ----\r\n" + std::string(1000, 'o') + "\r\n";
  {
    std::string orders;
    orders.reserve(48 * kMegabyte);
    while (orders.size() + order.size() <= 48 * kMegabyte) orders += order;
    WriteFile(bbs.inbound + "/BIG.ORD", orders);
  }
  const uintmax_t size = std::filesystem::file_size(bbs.inbound + "/BIG.ORD");
  ChildRun taken = RunPostrelProgram(bbs.mall, output);
  ReportFigures("48 MB of orders appended", taken);
  EXPECT_EQ(taken.exitStatus, 0) << taken.output;
  EXPECT_EQ(std::filesystem::file_size(bbs.MallFile("BIG.ORD")), size);
  if (kMemoryMeasured) {
    EXPECT_LT(taken.peakKb, kMemoryBoundKb / 2);
  }

  // 80 MB: over the limit, refused without a byte read; then 60 MB of random bytes.
  std::filesystem::resize_file(bbs.MallFile("BIG.ORD"), 0);
  {
    std::ofstream file(bbs.inbound + "/BIG.ORD", std::ios::binary);
    file.seekp(80 * kMegabyte - 1);
    file.put('\x01');
  }
  ChildRun tooLarge = RunPostrelProgram(bbs.mall, output);
  ReportFigures("80 MB order file refused", tooLarge);
  EXPECT_EQ(tooLarge.exitStatus, 1);
  EXPECT_NE(tooLarge.output.find("STOREVIA_ORDER_LIMIT"), std::string::npos) << tooLarge.output;
  {
    std::ofstream file(bbs.inbound + "/BIG.ORD.1", std::ios::binary);
    uint64_t state = 26;
    for (uint64_t i = 0; i < 60 * kMegabyte / 8; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      file.write(reinterpret_cast<const char*>(&state), 8);
    }
  }
  ChildRun noise = RunPostrelProgram(bbs.mall, output);
  ReportFigures("60 MB of random bytes refused", noise);
  EXPECT_EQ(noise.exitStatus, 1);
  EXPECT_NE(noise.output.find("is not order blocks"), std::string::npos) << noise.output;
  EXPECT_EQ(std::filesystem::file_size(bbs.MallFile("BIG.ORD")), 0u) << "no fake order appended";
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/BIG.ORD")));
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/BIG.ORD.1")));
  if (kMemoryMeasured) {
    EXPECT_LT(noise.peakKb, kMemoryBoundKb / 2);
  }
}

}  // namespace
}  // namespace postrel
