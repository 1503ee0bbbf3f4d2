// A record filled from a folder's files by a reader (the settings hive's
// values, the counter file's bytes) is the record the booted item loads from
// the same folder, and filling it changes nothing in the folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ce/folder_reader.h"
#include "ce/registry.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "support/device_fixture.h"

namespace {

class SettingsFromFolder : public SimDeviceTest {
 public:
  void Dword(LPCWSTR name, uint32_t v) {
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    Store(name, REG_DWORD, b, 4);
  }
  void Text(LPCWSTR name, const std::u16string& text, size_t bytes) {
    std::string data(bytes, '\0');
    for (size_t i = 0; i < text.size() && 2 * i + 1 < bytes; ++i) data[2 * i] = char(text[i]), data[2 * i + 1] = char(text[i] >> 8);
    Store(name, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()), DWORD(bytes));
  }
  void Store(LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data, size), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
  void Counters(const std::string& text) {
    std::filesystem::create_directories(device.Host("windows"));
    WriteHostFile(device.Host("windows/nv.need"), text);
  }

  // The record as a host fills it through a reader of the folder.
  void FromFolder(MeterStateRecord& r, bool* whole) {
    ce::reader::FolderReader folder;
    std::string error, bytes;
    EXPECT_TRUE(folder.Open(device.root(), &error)) << error;
    EXPECT_TRUE(folder.LoadHive(HKEY_CURRENT_USER, &error)) << error;
    auto query = [](const void* f, LPCWSTR name, BYTE* data, DWORD* size) {
      return static_cast<const ce::reader::FolderReader*>(f)->QueryValue(HKEY_CURRENT_USER, kSettingsKey, name, data,
                                                                        size);
    };
    const SettingValues values{&folder, query};
    LoadSettingsFrom(r, folder.HasKey(HKEY_CURRENT_USER, kSettingsKey) ? &values : nullptr);
    *whole = true;
    if (folder.ReadFile(kCounterFile, 4096, &bytes, &error) == ce::reader::FileRead::Read)
      *whole = ReadCountersFrom(r, bytes.data(), bytes.size());
  }
};

#define EXPECT_SAME(field) EXPECT_EQ(a.field, b.field) << #field
#define EXPECT_SAME_TEXT(field) EXPECT_EQ(std::memcmp(a.field, b.field, sizeof a.field), 0) << #field

void ExpectSameRecord(const MeterStateRecord& a, const MeterStateRecord& b) {
  EXPECT_SAME(fstop); EXPECT_SAME(toch); EXPECT_SAME(nightend); EXPECT_SAME(sigline); EXPECT_SAME(nightstart);
  EXPECT_SAME(DayColor); EXPECT_SAME(MonthColor); EXPECT_SAME(TotalColor); EXPECT_SAME(color);
  EXPECT_SAME(pricein); EXPECT_SAME(blocksize); EXPECT_SAME(action); EXPECT_SAME(DrawLines); EXPECT_SAME(ital);
  EXPECT_SAME(hourround); EXPECT_SAME(MonthLimit); EXPECT_SAME(night); EXPECT_SAME(Disconnect);
  EXPECT_SAME(priceout); EXPECT_SAME(custom); EXPECT_SAME(TotalLimit); EXPECT_SAME(under);
  EXPECT_SAME(nightpriceout); EXPECT_SAME(DayLimit); EXPECT_SAME(prior); EXPECT_SAME(noslon);
  EXPECT_SAME(nightpricein); EXPECT_SAME(minsize); EXPECT_SAME(monthstart); EXPECT_SAME(warnat);
  EXPECT_SAME(PeriodDate); EXPECT_SAME(TotalCost); EXPECT_SAME(MonthCost); EXPECT_SAME(DayCost);
  EXPECT_SAME(DayIn); EXPECT_SAME(DayOut); EXPECT_SAME(DayDur); EXPECT_SAME(TotalIn); EXPECT_SAME(TotalOut);
  EXPECT_SAME(TotalDur); EXPECT_SAME(MonthIn); EXPECT_SAME(MonthOut); EXPECT_SAME(MonthDur);
  EXPECT_SAME_TEXT(connect); EXPECT_SAME_TEXT(currency); EXPECT_SAME_TEXT(logpath); EXPECT_SAME_TEXT(Online1);
  EXPECT_SAME_TEXT(Online2); EXPECT_SAME_TEXT(Offline1); EXPECT_SAME_TEXT(Offline2);
}

TEST_F(SettingsFromFolder, IsTheRecordTheBootedItemLoads) {
  struct Case {
    const char* what;
    std::function<void(SettingsFromFolder*)> make;
    bool whole;  // the counter file holds no damage
  } cases[] = {
      {"no settings key, a counter file", [](auto* t) { t->Counters("3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051"); }, true},
      {"normalised values, night on without hours, a short counter file", [](auto* t) {
         t->Dword(u"toch", 0), t->Dword(u"blocksize", 0), t->Dword(u"night", 2), t->Dword(u"pricein", 7);
         t->Dword(u"priceout", 9), t->Dword(u"nightpricein", 1), t->Dword(u"ital", uint32_t(-1));
         t->Dword(u"DayColor", 0x1234), t->Dword(u"monthstart", 30), t->Dword(u"warnat", 50);
         t->Text(u"online1", u"%dk", 200), t->Text(u"connect", u"wwan0", 60), t->Text(u"currency", u"EUR", 12);
         t->Text(u"logpath", u"far too long", 200);  // larger than its field: missing
         t->Counters("1 2 3 4 0 5 6 7 8 0 9 10 11 12 0");
       }, true},
      {"night off with night values, registry counters, a damaged counter file", [](auto* t) {
         t->Dword(u"night", 0), t->Dword(u"nightstart", 22), t->Dword(u"nightpricein", 5);
         t->Dword(u"DayIn", 77), t->Dword(u"TotalCost", 999), t->Dword(u"Disconnect", 1);
         t->Counters("10 20 word 40");
       }, false},
      {"registry counters, no counter file", [](auto* t) {
         t->Dword(u"MonthDur", 123), t->Dword(u"TotalLimit", 2000000), t->Dword(u"action", 1);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(device.Reboot());
    std::filesystem::remove_all(device.Host("registry"));
    std::filesystem::remove_all(device.Host("windows"));
    ASSERT_TRUE(device.Reboot());
    c.make(this);
    bool whole = false;
    MeterStateRecord b;
    FromFolder(b, &whole);  // first: the booted load sets a damaged file aside
    EXPECT_EQ(whole, c.whole);
    MeterStateRecord a;
    LoadSettings(a);
    ExpectSameRecord(a, b);
  }
}

}  // namespace
