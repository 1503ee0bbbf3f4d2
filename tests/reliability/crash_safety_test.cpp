// Crash safety of the three things the item writes: a child process saves
// counters, writes a settings group or appends log records in a loop and is
// killed (SIGKILL) after a random short delay; after every kill the parent
// checks that the counter file and the registry hive are each byte for byte
// one whole version, and that the log holds whole records plus at most one
// torn last record. NORVANE_KILLS sets the kills per case (default 300;
// CI runs more).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "accounting/session.h"
#include "ce/codepage.h"
#include "ce/files.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "kernel/reg_file.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace {

int KillsPerCase() {
  const char* env = std::getenv("NORVANE_KILLS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 300;
}

// Runs `work(i)` for i = first, first + 1, ... in a child until it is
// killed after a random delay of up to 3 ms. The child never returns.
template <typename Work>
void RunAndKill(std::mt19937* random, int first, Work work) {
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = first;; ++i) work(i);
  }
  timespec delay{0, long(std::uniform_int_distribution<int>(0, 3000)(*random)) * 1000};
  nanosleep(&delay, nullptr);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
}

// The counters of version i: every field a function of i, some negative or
// large so that the file's length varies from version to version.
void SetCounterVersion(int i) {
  MeterStateRecord& s = rec;
  int32_t* fields[] = {&s.TotalDur, &s.TotalIn,  &s.TotalOut, &s.TotalCost, &s.MonthDur, &s.MonthIn, &s.MonthOut,
                       &s.MonthCost, &s.DayDur,  &s.DayIn,    &s.DayOut,    &s.DayCost};
  int32_t k = 1;
  for (int32_t* f : fields) *f = int32_t(uint32_t(i) * 2654435761u * uint32_t(k++)) >> (i % 24);
  s.PeriodDate = i;
}

std::string CounterText(int i) {
  SetCounterVersion(i);
  const MeterStateRecord& s = rec;
  char text[256];
  std::snprintf(text, sizeof text, "%d %d %d %d 0 %d %d %d %d 0 %d %d %d %d 0 %d", s.TotalDur, s.TotalIn, s.TotalOut,
                s.TotalCost, s.MonthDur, s.MonthIn, s.MonthOut, s.MonthCost, s.DayDur, s.DayIn, s.DayOut, s.DayCost,
                s.PeriodDate);
  return text;
}

class CrashSafetyTest : public SimDeviceTest {
 protected:
  void SetUp() override { ResetMeterState(); }
  std::mt19937 random{20080203};
};

TEST_F(CrashSafetyTest, CounterFileIsAlwaysOneWholeVersion) {
  SetCounterVersion(0);
  SaveCounters(rec);
  const std::string path = device.Host("windows/nv.need");
  int last = 0, leftovers = 0;
  for (int kill = 0; kill < KillsPerCase(); ++kill) {
    RunAndKill(&random, last + 1, [](int i) {
      SetCounterVersion(i);
      SaveCounters(rec);
    });
    std::string file = ReadHostFile(path);
    // The version is the last number; the whole text must be that version's.
    size_t space = file.rfind(' ');
    ASSERT_NE(space, std::string::npos) << "kill " << kill << ": torn file \"" << file << "\"";
    int version = std::atoi(file.c_str() + space + 1);
    ASSERT_EQ(file, CounterText(version)) << "kill " << kill;
    ASSERT_GE(version, last) << "kill " << kill << ": an older version came back";
    if (std::filesystem::exists(device.Host("windows/nv.need.tmp"))) ++leftovers;
    last = version;
  }
  // After the first save the temporary is the kept spare: a kill leaves it.
  std::printf("%d kills, %d versions written, %d kills left the spare\n", KillsPerCase(), last, leftovers);
  // A temporary left by the last kill is removed at the next load, and the
  // counters read back are the last whole version.
  ResetMeterState();
  ReadCounters(rec);
  EXPECT_FALSE(std::filesystem::exists(device.Host("windows/nv.need.tmp")));
  EXPECT_EQ(rec.PeriodDate, last);
}

TEST_F(CrashSafetyTest, SettingsHiveIsAlwaysOneWholeVersion) {
  const std::string path = device.Host("registry/HKEY_CURRENT_USER.reg");
  auto setLimits = [](int i) {
    rec.DayLimit = uint32_t(i);
    rec.MonthLimit = uint32_t(i) * 3u;
    rec.TotalLimit = uint32_t(i) * 7u;
    rec.DayColor = int8_t(i % 8);
    rec.DrawLines = i % 2;
    SaveLimitSettings(rec);
  };
  setLimits(0);
  int last = 0, leftovers = 0;
  for (int kill = 0; kill < KillsPerCase(); ++kill) {
    RunAndKill(&random, last + 1, setLimits);
    std::string file = ReadHostFile(path);
    ce::kernel::Hive hive;
    std::string error;
    ASSERT_TRUE(ce::kernel::ParseHive(file, "HKEY_CURRENT_USER", &hive, &error)) << "kill " << kill << ": " << error;
    // Byte for byte what the writer writes for the hive it holds: whole.
    ASSERT_EQ(ce::kernel::FormatHive("HKEY_CURRENT_USER", hive), file) << "kill " << kill;
    auto key = hive.keys.find(ce::kernel::FoldCase(kSettingsKey));
    ASSERT_NE(key, hive.keys.end());
    const ce::kernel::RegValue* day = ce::kernel::FindValue(&key->second, u"DayLimit");
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(day->data.size(), 4u);
    int version = int(day->data[0] | day->data[1] << 8 | day->data[2] << 16 | uint32_t(day->data[3]) << 24);
    ASSERT_GE(version, last) << "kill " << kill;
    // The values after DayLimit belong to this version or to the one before
    // (the group is written value by value, each a whole hive).
    if (std::filesystem::exists(path + ".tmp")) ++leftovers;
    last = version;
  }
  std::printf("%d kills, %d versions written, %d kills left a temporary\n", KillsPerCase(), last, leftovers);
  // After a reboot the registry loads, and a leftover temporary is gone.
  ASSERT_TRUE(device.Reboot());
  EXPECT_FALSE(std::filesystem::exists(device.Host("registry/HKEY_CURRENT_USER.reg.tmp")));
  ResetMeterState();
  LoadSettings(rec);
  EXPECT_EQ(rec.DayLimit, uint32_t(last));
}

std::string LogLine(int i) { return "#03.02.2008 09:05=GPRS[in" + std::to_string(i) + " kB;out0 kB;dur1 sec.;cost0.00 USD]#"; }

TEST_F(CrashSafetyTest, LogHoldsWholeRecordsAndAtMostOneTornLast) {
  const WCHAR* kPath = u"\\My Documents\\gprs.log";
  for (int i = 0; kPath[i]; ++i) rec.logpath[i] = kPath[i];
  const std::string path = device.Host("My Documents/gprs.log");
  std::string whole;  // the records every check has seen whole
  int next = 0, torn = 0;
  for (int kill = 0; kill < KillsPerCase(); ++kill) {
    RunAndKill(&random, next, [](int i) {
      std::string line = LogLine(i);
      std::u16string wide(line.begin(), line.end());
      AppendLogRecord(rec, wide.c_str());
    });
    std::string file = ReadHostFile(path);
    ASSERT_EQ(file.compare(0, whole.size(), whole), 0) << "kill " << kill << ": earlier records changed";
    size_t pos = whole.size();
    while (true) {
      std::string record = "\r\n" + LogLine(next);
      if (file.compare(pos, record.size(), record) != 0) break;
      pos += record.size();
      ++next;
    }
    // What is left is a torn last record: a strict prefix of the next one.
    std::string rest = file.substr(pos);
    std::string record = "\r\n" + LogLine(next);
    ASSERT_LT(rest.size(), record.size()) << "kill " << kill;
    ASSERT_EQ(record.compare(0, rest.size(), rest), 0) << "kill " << kill << ": garbage after the records";
    // The next round starts from whole records (and from an empty log once
    // it has grown, to keep every check short).
    whole = file.substr(0, pos);
    if (!rest.empty()) ++torn;
    if (whole.size() > 16384) whole.clear();
    if (!rest.empty() || whole.empty()) WriteHostFile(path, whole);
  }
  EXPECT_GT(next, 0);
  std::printf("%d kills, %d records appended, %d kills tore the last record\n", KillsPerCase(), next, torn);
}

}  // namespace
