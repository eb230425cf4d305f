// What the package installs, checked with the tools a Debian sysop has: the manual pages through
// mandoc's lint and against each program's --help, every --version against the one version
// number, the mall round's systemd units through systemd-analyze, the README quoting the units.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "netmail/postrel/postrel_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/processes.h"

namespace {

using postrel::testing::ReadFile;
using postrel::testing::TempFolder;
using postrel::testing::WriteFile;

constexpr const char* kPrograms[] = {"shopdoor", "postrel", "mallutil", "ownerkit", "stocker"};

std::string Source(const std::string& relative) {
  return std::string(STOREVIA_SOURCE_DIR) + "/" + relative;
}

bool Installed(const char* program) {
  return access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

// A program's exit status and everything it wrote.
int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  TempFolder scratch;
  const std::string log = scratch.path() + "/out";
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::RealProcesses processes;
  const int status = processes.Run({argv, scratch.path(), -1, fd, fd});
  ::close(fd);
  *output = ReadFile(log);
  return status;
}

// The page as a reader sees it: mandoc's text, without the overstrike of bold and underline.
std::string Rendered(const std::string& page) {
  std::string text;
  RunProgram({"/usr/bin/mandoc", "-T", "ascii", page}, &text);
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i + 1 < text.size() && text[i + 1] == '\b') {
      ++i;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

TEST(ManualPages, MandocFindsNothingToWarnAbout) {
  if (!Installed("mandoc")) GTEST_SKIP() << "mandoc is not installed";
  for (const char* program : kPrograms) {
    std::string output;
    EXPECT_EQ(RunProgram({"/usr/bin/mandoc", "-T", "lint", "-W", "warning", Source("doc/") + program + ".1"},
                  &output),
              0)
        << program << ":\n" << output;
    EXPECT_EQ(output, "") << program;
  }
}

// The options and the settings --help names are those of the page, and the page's options are
// those of --help; the page may say more about each.
TEST(ManualPages, SayWhatHelpSays) {
  if (!Installed("mandoc")) GTEST_SKIP() << "mandoc is not installed";
  const std::regex option(R"((?:^|[\s|\[(])(--[a-z][a-z-]*))"), setting(R"((STOREVIA_[A-Z_]+[A-Z]))");
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    std::string help;
    ASSERT_EQ(RunProgram({platform::testing::BuiltProgram(program), "--help"}, &help), 0) << help;
    const std::string page = Rendered(Source("doc/") + program + ".1");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(Matches(help, option), Matches(page, option));
    for (const std::string& name : Matches(help, setting)) {
      EXPECT_NE(page.find(name), std::string::npos) << name << " is in --help, not in the page";
    }
    // The commands of the usage lines.
    std::string usage = help.substr(0, help.find('\n'));
    usage = usage.substr(0, usage.find("  "));  // what follows two blanks explains the line
    for (const std::string& word : Matches(usage, std::regex(R"(\b([a-z]{3,}|LOCAL|ADD)\b)"))) {
      EXPECT_NE(page.find(word), std::string::npos) << word << " of the usage is not in the page";
    }
  }
}

TEST(Version, EveryProgramShowsTheOneVersionNumber) {
  for (const char* program : kPrograms) {
    std::string output;
    ASSERT_EQ(RunProgram({platform::testing::BuiltProgram(program), "--version"}, &output), 0) << program;
    // postrel adds the identification its netmail carries.
    EXPECT_EQ(output.rfind(std::string(program) + " (Storevia) " + STOREVIA_VERSION, 0), 0u) << output;
    const std::string page = ReadFile(Source("doc/") + program + ".1");
    EXPECT_NE(page.find("\"Storevia " STOREVIA_VERSION "\""), std::string::npos)
        << program << ".1 names another version";
  }
}

TEST(RoundUnits, SystemdAcceptsTheServiceAndTheTimer) {
  if (!Installed("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  TempFolder units;
  // The installed program is the guide's round; here it is still in the source tree.
  std::string service = ReadFile(Source("packaging/storevia-round.service"));
  const std::string installed = "/usr/libexec/storevia/mall-round";
  ASSERT_NE(service.find("ExecStart=" + installed + "\n"), std::string::npos);
  service.replace(service.find(installed), installed.size(), Source("network/mall-round"));
  WriteFile(units.path() + "/storevia-round.service", service);
  WriteFile(units.path() + "/storevia-round.timer", ReadFile(Source("packaging/storevia-round.timer")));
  std::string output;
  // Without the manual pages installed their check is left out; an unknown key only warns, so
  // the output must be empty too.
  EXPECT_EQ(RunProgram({"/usr/bin/systemd-analyze", "verify", "--man=no", units.path() + "/storevia-round.service",
                 units.path() + "/storevia-round.timer"},
                &output),
            0)
      << output;
  EXPECT_EQ(output, "");
}

TEST(RoundUnits, TheReadmeQuotesTheUnitsAndTheCronLine) {
  const std::string readme = ReadFile(Source("README.md"));
  for (const char* file : {"packaging/storevia-round.service", "packaging/storevia-round.timer",
                           "packaging/storevia.cron"}) {
    EXPECT_NE(readme.find("```\n" + ReadFile(Source(file)) + "```\n"), std::string::npos)
        << file << " is not quoted whole";
  }
}

}  // namespace
