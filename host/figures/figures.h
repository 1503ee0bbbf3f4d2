// The meter's figures as the item has them, read from the device's files
// (the settings in the registry, the counter file) into a record of the
// host's own and computed with the item's own rules, through the loaded
// item's API: the periods, the limits and how much of each is used.
// Shared by the `norvane` command, norvane-today's status-bar line and its
// metrics file, so the three always agree with what the item shows.
#pragma once

#include <cstdint>
#include <string>

#include "ce/folder_reader.h"
#include "today/item_api.h"

namespace figures {

enum Period { kSession = 0, kDay, kMonth, kTotal, kPeriodCount };
const char* PeriodName(int period);  // "session", "day", "month", "total"

struct PeriodFigures {
  bool known = false;   // the session's figures are known only to a running meter
  int64_t inKB = 0;     // kilobytes of 1024 bytes
  int64_t outKB = 0;
  int64_t seconds = 0;
  int64_t cents = 0;
};

struct LimitFigures {
  bool set = false;     // 0 in the registry: no limit
  bool money = false;   // money (cents) or traffic (bytes)
  uint64_t stored = 0;  // the limit held: the registry value, or a large limit in bytes
  int64_t used = 0;     // cents or bytes, the measure the item compares
  double fraction = 0;  // used / stored (0 when not set)
  bool reached = false;
};

struct Figures {
  std::string connection;     // the connection's name (connections.h); set by the caller
  std::string interface;      // the watched entry ("connect")
  bool running = false;       // a session is being accounted
  std::string currency;       // the label the item prints
  int32_t periodDate = 0;     // DateCode of the last closed session's day
  PeriodFigures periods[kPeriodCount];
  LimitFigures limits[kPeriodCount];  // kDay, kMonth, kTotal; kSession unused
};

// The figures of the record `rec` (its settings and counters), by the
// item's rules `api`.
Figures FiguresOf(const ItemApi& api, const MeterStateRecord& rec);
// The same into *f, reusing its strings' memory; f->connection is kept,
// the session's figures are cleared (not running).
void FiguresInto(const ItemApi& api, const MeterStateRecord& rec, Figures* f);
// Fills `rec` from the folder's settings key alone; false with a reason
// for a damaged hive or one that cannot be read.
bool LoadFolderSettings(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec,
                        std::string* error);
// Fills `rec` (a fresh record of the caller's) from the folder's settings
// key and counter file by the item's rules, as the item loads them: without
// a settings key the defaults, without a counter file no counters. False
// with a reason for a damaged hive or a file that cannot be read (a FIFO, a
// symlink out of the folder, a huge file); a damaged counter file gives the
// fields before the damage and a note in *warning.
bool ReadFolderRecord(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec,
                      std::string* error, std::string* warning = nullptr);
// The same, then the figures of the record. The day, month and total
// include a running session as the counter file held it at its last save.
bool ReadFigures(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec, Figures* f,
                 std::string* error);

// The largest used fraction of the set limits, 0 without limits.
double MostUsedFraction(const Figures& f);
// True when any limit is reached.
bool AnyLimitReached(const Figures& f);

// Money as the item prints it: cents x 0.01 with two decimals.
std::string FormatMoney(int64_t cents);
// The same with the currency label after a blank ("4.96 EUR"); with an
// empty label (the item's initial one) the amount alone.
std::string FormatAmount(int64_t cents, const std::string& currency);
// The same appended to *out.
void AppendAmount(int64_t cents, const std::string& currency, std::string* out);

}  // namespace figures
