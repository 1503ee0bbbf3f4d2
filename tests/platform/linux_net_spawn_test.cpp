// Running tools: absolute paths only, argument vectors passed untouched, a
// minimal environment, captured output and a time limit that kills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "ce/net_linux.h"
#include "platform/net/linux_spawn.h"

using namespace ce::linuxnet;

namespace {

std::string Tool(const char* name) {
  std::string path = FindTool(ce::net::LinuxOptions{}.toolDirs, name);
  if (path.empty()) ADD_FAILURE() << name << " not found";
  return path;
}

}  // namespace

TEST(LinuxNetSpawn, FindsToolsOnlyByPlainNameInAbsoluteFolders) {
  EXPECT_EQ(Tool("printf").front(), '/');
  EXPECT_EQ(FindTool(ce::net::LinuxOptions{}.toolDirs, "no-such-tool-here"), "");
  EXPECT_EQ(FindTool(ce::net::LinuxOptions{}.toolDirs, "../bin/printf"), "");
  EXPECT_EQ(FindTool(ce::net::LinuxOptions{}.toolDirs, ""), "");
  EXPECT_EQ(FindTool({"bin", "usr/bin"}, "printf"), "");  // relative folders are ignored
}

TEST(LinuxNetSpawn, ArgumentsReachTheProgramUnchangedAndUnexpanded) {
  // printf repeats its format for every argument, so the brackets show where each one begins and
  // ends. No shell is involved, so the dollar sign, star and semicolon arrive as plain characters.
  CommandResult r = RunCommand(Tool("printf"), {"[%s]", "a b", "$HOME", "*", "; rm -rf /"}, 5000);
  ASSERT_TRUE(r.Succeeded()) << r.failure << r.err;
  EXPECT_EQ(r.out, "[a b][$HOME][*][; rm -rf /]");
}

TEST(LinuxNetSpawn, EnvironmentIsMinimal) {
  // Set in this process only to show that the child does not inherit it. The comparison below
  // covers the child's whole environment.
  setenv("NORVANE_SECRET_TEST_VALUE", "x", 1);
  CommandResult r = RunCommand(Tool("env"), {}, 5000);
  ASSERT_TRUE(r.Succeeded());
  EXPECT_EQ(r.out, "PATH=/usr/bin:/bin:/usr/sbin:/sbin\nLANG=C\nLC_ALL=C\n");
}

TEST(LinuxNetSpawn, ExitCodeAndStandardErrorAreReported) {
  CommandResult r = RunCommand(Tool("ls"), {"/no/such/folder/at/all"}, 5000);
  // A program that ran and failed counts as started, which sets it apart from one that could not
  // be run at all.
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("/no/such/folder/at/all"), std::string::npos);
  std::string line = DescribeFailure("/usr/bin/ls", {"/no/such/folder/at/all"}, r);
  EXPECT_NE(line.find("failed with exit code"), std::string::npos) << line;
}

TEST(LinuxNetSpawn, ProgramThatDoesNotFinishIsKilledAtTheLimit) {
  // The program would run for 30 s and the limit is 100 ms.
  CommandResult r = RunCommand(Tool("sleep"), {"30"}, 100);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_NE(DescribeFailure("/usr/bin/sleep", {"30"}, r).find("no answer in time"), std::string::npos);
}

TEST(LinuxNetSpawn, RelativeOrMissingProgramIsNotStarted) {
  // A bare name is refused and not looked up through PATH.
  CommandResult r = RunCommand("printf", {"x"}, 1000);
  EXPECT_FALSE(r.started);
  r = RunCommand("/no/such/program", {}, 1000);
  EXPECT_FALSE(r.started);
  EXPECT_NE(DescribeFailure("/no/such/program", {}, r).find("cannot start"), std::string::npos);
}

TEST(LinuxNetSpawn, OutputIsCappedButDrained) {
  // 200,000 bytes are written and 1,000 kept. The rest must still be read, or the program would
  // block on a full pipe and run into the time limit instead of succeeding.
  CommandResult r = RunCommand(Tool("head"), {"-c", "200000", "/dev/zero"}, 5000, 1000);
  ASSERT_TRUE(r.Succeeded());
  EXPECT_EQ(r.out.size(), 1000u);
}
