// Fault-injection sweeps over every save and append path: the counter save,
// each settings save group, the damaged counter file's copy, a snapshot (a
// whole replacement not made durable) and the log append. For every kind of file operation a save does (open, write, fsync,
// close, rename or exchange, folder fsync, cut), for every N up to the number of such
// operations in one save, the N-th fails with EIO, ENOSPC, EROFS or EACCES,
// once or from then on; a failing write fails whole or after writing half of
// its data (a short write, as on a disk that fills up). After each failed
// save: the file is whole and either the previous or the new version (never
// the new one after a failed fsync), a failed settings save said so, and the
// next save without the fault writes the new version.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "accounting/session.h"
#include "ce/device.h"
#include "ce/registry.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "gdi/surface.h"
#include "kernel/reg_file.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace {

using ce::sim::FileOp;

// Thousands of saves, each with its fsyncs: the device folders go to a
// memory file system where there is one, unless TMPDIR names a place.
const bool kOnMemoryFolder = [] {
  if (!getenv("TMPDIR") && access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
  return true;
}();

// One save path: how to make version v, and what it leaves on disk.
struct SavePath {
  const char* name;
  std::function<void(int)> save;
  std::vector<std::string> files;  // device-relative
  bool appends = false;            // the log grows; the others replace
};

const FileOp kOps[] = {FileOp::Open,   FileOp::Write,    FileOp::Fsync,   FileOp::Close,
                       FileOp::Rename, FileOp::FsyncDir, FileOp::Truncate};
const int kErrors[] = {EIO, ENOSPC, EROFS, EACCES};
const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Write: return "write";
    case FileOp::Fsync: return "fsync";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::FsyncDir: return "folder fsync";
    case FileOp::Truncate: return "cut";
    default: return "other";
  }
}

void SetText(WCHAR* field, int chars, const std::string& text) {
  int i = 0;
  for (; i < chars - 1 && i < int(text.size()); ++i) field[i] = WCHAR(text[size_t(i)]);
  for (; i < chars; ++i) field[i] = 0;
}

std::string LogLine(int v) { return "#03.02.2008 09:05=GPRS[in" + std::to_string(v) + " kB;out0 kB;dur1 sec.;cost0.05 USD]#"; }

void SaveCounterVersion(int v) {
  rec.TotalIn = v * 1000;
  rec.DayCost = -v;
  rec.PeriodDate = 8051 + v;
  SaveCounters(rec);
}

std::vector<SavePath> Paths() {
  return {
      // Every save after the first writes over the spare the save before kept.
      {"counters", SaveCounterVersion, {"windows/nv.need"}},
      {"counters without a spare", [](int v) {
         // As after a load (or a failed save): the temporary is made anew
         // and traded with the file.
         std::remove((ce::device::Root() + "/windows/nv.need.tmp").c_str());
         SaveCounterVersion(v);
       }, {"windows/nv.need"}},
      {"limits", [](int v) {
         rec.DayLimit = uint32_t(v);
         rec.MonthColor = int8_t(v % 8);
         rec.Disconnect = v % 2;
         SaveLimitSettings(rec);
       }, {"registry/HKEY_CURRENT_USER.reg"}},
      {"custom view", [](int v) {
         SetText(rec.Online1, kTemplateChars, "%CI kB " + std::to_string(v));
         SetText(rec.Offline2, kTemplateChars, "%DA MB " + std::to_string(v));
         rec.custom = v % 2;
         SaveCustomViewSettings(rec);
       }, {"registry/HKEY_CURRENT_USER.reg"}},
      {"tariff", [](int v) {
         rec.pricein = v;
         rec.night = 1;
         rec.nightstart = 20 + v % 4;
         SaveTariffSettings(rec);
       }, {"registry/HKEY_CURRENT_USER.reg"}},
      {"settings", [](int v) {
         rec.toch = 1 + v % 30;
         // Alternating between 0 and not 0, so that every version changes
         // "Selectability" too and each save writes both hives.
         rec.action = v % 2;
         SetText(rec.currency, kCurrencyChars, "E" + std::to_string(v % 100));
         SaveGeneralSettings(rec);
       }, {"registry/HKEY_CURRENT_USER.reg", "registry/HKEY_LOCAL_MACHINE.reg"}},
      {"limit reset", [](int v) {
         rec.TotalLimit = uint32_t(v) + 5;
         SaveLimitReset(rec);
       }, {"registry/HKEY_CURRENT_USER.reg"}},
      {"damaged counter file copy", [](int v) {
         // A damaged file of version v (written beside the file layer, so
         // only the read and the copy meet the faults), then the read that
         // sets it aside.
         std::ofstream(ce::device::Root() + "/windows/nv.need", std::ios::binary | std::ios::trunc)
             << v << " " << v * 7 << " damaged";
         ResetMeterState();
         ReadCounters(rec);
       }, {"windows/nv.need.damaged"}},
      {"snapshot", [](int v) {
         // A whole replacement that is not made durable (no fsync).
         ce::gdi::Surface shot;
         shot.width = 8 + v;
         shot.height = 4;
         shot.pixels.assign(size_t(shot.width) * 4, 0xFF000000u | uint32_t(v) * 0x10101u);
         ce::gdi::WritePng(shot, ce::device::Root() + "/shot.png", nullptr);
       }, {"shot.png"}},
      {"log append", [](int v) {
         std::string line = LogLine(v);
         std::u16string wide(line.begin(), line.end());
         AppendLogRecord(rec, wide.c_str());
       }, {"My Documents/gprs.log"}, true},
  };
}

class FaultSweepTest : public SimDeviceTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    ResetMeterState();
    SetText(rec.logpath, kLogPathChars, "\\My Documents\\gprs.log");
  }
  std::vector<std::string> Snapshot(const SavePath& path) {
    std::vector<std::string> out;
    for (const auto& f : path.files) out.push_back(ReadHostFile(device.Host(f)));
    return out;
  }
};

// A hive file is whole when it parses and is byte for byte what the writer
// writes for what it holds.
bool WholeHive(const std::string& file, const std::string& name) {
  ce::kernel::Hive hive;
  std::string error;
  return ce::kernel::ParseHive(file, name, &hive, &error) && ce::kernel::FormatHive(name, hive) == file;
}

TEST_P(FaultSweepTest, EveryFailedOperationKeepsAWholeFile) {
  int sweeps = 0;
  {
    const SavePath path = Paths()[GetParam()];
    // Count the operations of one save of each kind, with nothing failing.
    path.save(1);
    uint64_t before[std::size(kOps)];
    for (size_t k = 0; k < std::size(kOps); ++k) before[k] = ce::sim::FileOpCount(kOps[k]);
    path.save(2);
    uint64_t counts[std::size(kOps)];
    for (size_t k = 0; k < std::size(kOps); ++k) counts[k] = ce::sim::FileOpCount(kOps[k]) - before[k];
    for (size_t k = 0; k < std::size(kOps); ++k) {
      const uint64_t count = counts[k];
      for (uint64_t nth = 1; nth <= count; ++nth)
        for (int error : kErrors)
          for (bool persist : {false, true})
          for (bool partial : {false, true}) {
            if (partial && kOps[k] != FileOp::Write) continue;
            SCOPED_TRACE(std::string(path.name) + ": " + OpName(kOps[k]) + " #" + std::to_string(nth) +
                         (partial ? " writes half and" : "") + " fails with " + std::to_string(error) +
                         (persist ? " from then on" : " once"));
            ++sweeps;
            // The new version as a whole save writes it, then the previous
            // version back in place (a log only grows: no wanted version).
            std::vector<std::string> wanted;
            if (!path.appends) {
              path.save(4);
              wanted = Snapshot(path);
            }
            path.save(3);
            std::vector<std::string> previous = Snapshot(path);

            ce::sim::ClearMessageBoxes();
            if (partial) ce::sim::FailFileWriteShort(nth, error, persist);
            else ce::sim::FailFileOp(kOps[k], nth, error, persist);
            path.save(4);
            ce::sim::ClearFileFaults();
            std::vector<std::string> after = Snapshot(path);

            const std::string record = "\r\n" + LogLine(4);
            for (size_t f = 0; f < path.files.size(); ++f) {
              if (path.appends) {
                // The earlier records intact; the new one whole or absent.
                ASSERT_TRUE(after[f] == previous[f] || after[f] == previous[f] + record) << after[f].substr(previous[f].size());
              } else if (path.files[f].find(".reg") != std::string::npos) {
                ASSERT_TRUE(WholeHive(after[f], path.files[f].find("LOCAL") != std::string::npos ? "HKEY_LOCAL_MACHINE"
                                                                                                  : "HKEY_CURRENT_USER"));
              } else {
                // The counter file: the old version or the new one, whole.
                std::string fresh = wanted[f];
                ASSERT_TRUE(after[f] == previous[f] || after[f] == fresh) << after[f];
                if (kOps[k] == FileOp::Fsync) {
                  ASSERT_EQ(after[f], previous[f]) << "an unsynced save was trusted";
                }
              }
            }
            // A settings save that did not land says so.
            bool isSettings = path.files[0].find(".reg") != std::string::npos;
            if (isSettings && after != wanted) {
              ASSERT_FALSE(ce::sim::MessageBoxes().empty()) << "failure reported as success";
            }
            if (isSettings && kOps[k] == FileOp::Fsync && persist && nth == 1) {
              ASSERT_EQ(after, previous) << "an unsynced save was trusted";
            }
            // Without the fault the next save lands whole.
            path.save(4);
            std::vector<std::string> retried = Snapshot(path);
            if (path.appends) ASSERT_EQ(retried[0], after[0] + record);
            else ASSERT_EQ(retried, wanted);
          }
    }
  }
  std::printf("%s: %d failed saves checked\n", Paths()[GetParam()].name, sweeps);
}

INSTANTIATE_TEST_SUITE_P(SavePaths, FaultSweepTest, ::testing::Range(size_t(0), Paths().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = Paths()[info.param].name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
