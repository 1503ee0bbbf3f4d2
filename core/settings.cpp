// The settings store: LoadSettings reads the 47 values of the settings key
// into MeterState; the save groups write them back through one open-or-create
// routine. Value names are matched by the registry without regard to case.
#include "core/settings.h"

#include <cstring>

#include "ce/msgbox.h"
#include "ce/registry.h"
#include "core/counters.h"
#include "core/meter_state.h"

namespace {

constexpr DWORD kDwordBytes = 4;

// ---- Reading -------------------------------------------------------------

// Reads a 4-byte value. The stored type is ignored; a value of more than 4
// bytes is treated as missing, a shorter one is taken zero-extended.
bool QueryDword(HKEY key, LPCWSTR name, uint32_t* value) {
  BYTE bytes[kDwordBytes] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
  *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

// "as stored": the 32-bit value unchanged; a missing value leaves the field.
void ReadNumber(HKEY key, LPCWSTR name, int32_t* field) {
  uint32_t v;
  if (QueryDword(key, name, &v)) *field = int32_t(v);
}
void ReadNumber(HKEY key, LPCWSTR name, uint32_t* field) {
  uint32_t v;
  if (QueryDword(key, name, &v)) *field = v;
}

// "flag": 1 when the value, as a signed number, is above 0; a missing flag
// loads as 0.
void ReadFlag(HKEY key, LPCWSTR name, int32_t* field) {
  uint32_t v = 0;  // stays 0 when the value is missing
  QueryDword(key, name, &v);
  *field = int32_t(v) > 0 ? 1 : 0;
}

// "low byte": the one-byte field takes the low byte of the stored value.
void ReadLowByte(HKEY key, LPCWSTR name, int8_t* field) {
  uint32_t v;
  if (QueryDword(key, name, &v)) *field = int8_t(uint8_t(v & 0xFFu));
}

// A text field: at most the field's size is read; a larger value is treated
// as missing. A shorter value replaces the field and the rest is zeroed. The
// last character is always the terminator, whatever the value held, so the
// field is a terminated text for every later reader.
template <size_t N>
void ReadText(HKEY key, LPCWSTR name, WCHAR (&field)[N]) {
  WCHAR buffer[N] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return;
  buffer[N - 1] = 0;
  std::memcpy(field, buffer, sizeof buffer);
}

// Rows 9 to 20: the counter values that the system reads but never writes.
void ReadRegistryCounters(HKEY key) {
  MeterStateRecord& s = MeterState;
  ReadNumber(key, u"DayDur", &s.DayDur);
  ReadNumber(key, u"DayIn", &s.DayIn);
  ReadNumber(key, u"DayOut", &s.DayOut);
  ReadNumber(key, u"DayCost", &s.DayCost);
  ReadNumber(key, u"TotalDur", &s.TotalDur);
  ReadNumber(key, u"TotalIn", &s.TotalIn);
  ReadNumber(key, u"TotalOut", &s.TotalOut);
  ReadNumber(key, u"TotalCost", &s.TotalCost);
  ReadNumber(key, u"MonthCost", &s.MonthCost);
  ReadNumber(key, u"MonthDur", &s.MonthDur);
  ReadNumber(key, u"MonthIn", &s.MonthIn);
  ReadNumber(key, u"MonthOut", &s.MonthOut);
}

void NormaliseBlockSize() {
  if (MeterState.blocksize == 0) MeterState.blocksize = kDefaultBlockSize;
}

// ---- Writing -------------------------------------------------------------

// Collects the outcome of one group's writes, so that a failure shows one
// message per key however many values failed.
struct GroupWriter {
  HKEY key;
  bool failed = false;

  void Dword(LPCWSTR name, uint32_t value) {
    BYTE bytes[kDwordBytes] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    if (RegSetValueExW(key, name, 0, REG_DWORD, bytes, sizeof bytes) != ERROR_SUCCESS) failed = true;
  }
  void Number(LPCWSTR name, int32_t value) { Dword(name, uint32_t(value)); }
  // A one-byte field in the low byte; the upper three bytes are zero.
  void LowByte(LPCWSTR name, int8_t value) { Dword(name, uint32_t(uint8_t(value))); }
  // The whole field: characters, terminator and the rest, as UTF-16LE.
  template <size_t N>
  void Text(LPCWSTR name, const WCHAR (&field)[N]) {
    BYTE bytes[N * 2];
    for (size_t i = 0; i < N; ++i) {
      bytes[2 * i] = BYTE(field[i] & 0xFFu);
      bytes[2 * i + 1] = BYTE(field[i] >> 8);
    }
    if (RegSetValueExW(key, name, 0, REG_BINARY, bytes, sizeof bytes) != ERROR_SUCCESS) failed = true;
  }
};

void ShowSaveFailed() { MessageBoxW(0, kSaveFailedText, nullptr, MB_ICONWARNING | MB_TOPMOST); }

// Open-or-create: opens the key with full access, else creates it
// (non-volatile, read and write, empty class). When both fail, or when a
// value cannot be written, the user is told once; nothing is retried.
template <typename Write>
void SaveGroup(HKEY root, LPCWSTR path, Write write) {
  HKEY key = 0;
  if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    WCHAR emptyClass[1] = {0};
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
      ShowSaveFailed();
      return;
    }
  }
  GroupWriter writer{key};
  write(writer);
  // The platform may keep the group's values until the key is closed and
  // write them then: a failed close is a failed write.
  if (RegCloseKey(key) != ERROR_SUCCESS) writer.failed = true;
  if (writer.failed) ShowSaveFailed();
}

}  // namespace

void LoadSettings() {
  MeterStateRecord& s = MeterState;
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
    NormaliseBlockSize();
    return;
  }
  // A running session's share is already in the backup file; reloading the
  // counters now would count it again when the session closes.
  const bool keepCounters = s.Connected == 1;

  ReadNumber(key, u"DayLimit", &s.DayLimit);
  ReadLowByte(key, u"DayColor", &s.DayColor);
  ReadLowByte(key, u"MonthColor", &s.MonthColor);
  ReadNumber(key, u"MonthLimit", &s.MonthLimit);
  ReadNumber(key, u"TotalLimit", &s.TotalLimit);
  ReadLowByte(key, u"TotalColor", &s.TotalColor);
  ReadFlag(key, u"DrawLines", &s.DrawLines);
  ReadFlag(key, u"Disconnect", &s.Disconnect);
  if (!keepCounters) ReadRegistryCounters(key);
  ReadNumber(key, u"pricein", &s.pricein);
  ReadFlag(key, u"ital", &s.ital);
  ReadFlag(key, u"under", &s.under);
  ReadLowByte(key, u"prior", &s.prior);
  ReadFlag(key, u"noslon", &s.noslon);
  ReadFlag(key, u"sigline", &s.sigline);
  ReadLowByte(key, u"color", &s.color);
  ReadNumber(key, u"toch", &s.toch);
  ReadFlag(key, u"night", &s.night);
  if (s.night == 1) {
    ReadNumber(key, u"nightpriceout", &s.nightpriceout);
    ReadNumber(key, u"nightpricein", &s.nightpricein);
    ReadNumber(key, u"nightstart", &s.nightstart);
    ReadNumber(key, u"nightend", &s.nightend);
  }
  ReadNumber(key, u"priceout", &s.priceout);
  ReadNumber(key, u"custom", &s.custom);
  ReadNumber(key, u"blocksize", &s.blocksize);
  ReadNumber(key, u"minsize", &s.minsize);
  ReadNumber(key, u"hourround", &s.hourround);
  s.action = 0;  // a missing "action" loads as 0
  ReadNumber(key, u"action", &s.action);
  ReadNumber(key, u"fstop", &s.fstop);
  ReadText(key, u"logpath", s.logpath);
  ReadText(key, u"Online1", s.Online1);
  ReadText(key, u"Online2", s.Online2);
  ReadText(key, u"Offline1", s.Offline1);
  ReadText(key, u"Offline2", s.Offline2);
  ReadText(key, u"connect", s.connect);
  ReadText(key, u"currency", s.currency);

  if (s.toch <= 0) s.toch = kDefaultToch;
  NormaliseBlockSize();
  if (s.nightstart == 0 && s.nightend == 0) {
    s.nightpriceout = s.priceout;
    s.nightpricein = s.pricein;
  }
  RegCloseKey(key);

  if (!keepCounters) ReadCounters();
}

void SaveLimitSettings() {
  const MeterStateRecord& s = MeterState;
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    w.Dword(u"DayLimit", s.DayLimit);
    w.LowByte(u"DayColor", s.DayColor);
    w.Dword(u"MonthLimit", s.MonthLimit);
    w.LowByte(u"MonthColor", s.MonthColor);
    w.Dword(u"TotalLimit", s.TotalLimit);
    w.LowByte(u"TotalColor", s.TotalColor);
    w.Number(u"DrawLines", s.DrawLines);
    w.Number(u"Disconnect", s.Disconnect);
  });
}

void SaveCustomViewSettings() {
  const MeterStateRecord& s = MeterState;
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    w.Text(u"online1", s.Online1);
    w.Text(u"online2", s.Online2);
    w.Text(u"offline1", s.Offline1);
    w.Text(u"offline2", s.Offline2);
    w.Number(u"custom", s.custom);
  });
}

void SaveTariffSettings() {
  const MeterStateRecord& s = MeterState;
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    w.Number(u"pricein", s.pricein);
    w.Number(u"priceout", s.priceout);
    w.Number(u"minsize", s.minsize);
    w.Number(u"hourround", s.hourround);
    w.Number(u"blocksize", s.blocksize);
    w.Number(u"night", s.night);
    if (s.night == 1) {
      w.Number(u"nightpriceout", s.nightpriceout);
      w.Number(u"nightpricein", s.nightpricein);
      w.Number(u"nightstart", s.nightstart);
      w.Number(u"nightend", s.nightend);
    }
  });
}

void SaveGeneralSettings() {
  const MeterStateRecord& s = MeterState;
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    w.Number(u"ital", s.ital);
    w.Number(u"under", s.under);
    w.Number(u"toch", s.toch);
    w.Number(u"action", s.action);
    w.LowByte(u"prior", s.prior);
    w.Number(u"fstop", s.fstop);
    w.LowByte(u"color", s.color);
    w.Number(u"noslon", s.noslon);
    w.Number(u"sigline", s.sigline);
    w.Text(u"logpath", s.logpath);
    w.Text(u"connect", s.connect);
    w.Text(u"currency", s.currency);
  });
  SaveGroup(HKEY_LOCAL_MACHINE, kTodayItemKey,
            [&](GroupWriter& w) { w.Dword(u"Selectability", s.action != 0 ? 2u : 0u); });
}

void SaveLimitReset() {
  const MeterStateRecord& s = MeterState;
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    w.Dword(u"DayLimit", s.DayLimit);
    w.Dword(u"MonthLimit", s.MonthLimit);
    w.Dword(u"TotalLimit", s.TotalLimit);
  });
}
