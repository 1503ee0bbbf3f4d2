// The settings store: what LoadSettings makes of the stored values, what each
// save group writes (names, types, sizes, order) and how failures are shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ce/device.h"
#include "ce/msgbox.h"
#include "ce/registry.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "support/device_fixture.h"
#include "support/hive_values.h"
#include "support/meter_state_reset.h"

namespace {

// Exercises the settings store against a simulated registry, message box list and counter file. A
// load test puts raw values in the key with StoreDword, StoreText or StoreBytes, calls
// LoadSettings and looks at the global MeterState; a save test sets MeterState, calls a save
// function and reads the result back through Query, the hive file or another load. MeterState, the
// message boxes and the injected faults outlive a test, so SetUp clears the first two and TearDown
// lifts the faults. Loops over cases reset what they need by hand, some with a fresh SimDevice.
class Settings : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
  }
  void TearDown() override {
    // Zero switches a registry fault off; one left on would make key calls fail in the next test.
    ce::sim::FailRegistryOpen(0);
    ce::sim::FailRegistryCreate(0);
    ce::sim::ClearFileFaults();
  }

  // The settings key, created when missing; closed by the caller.
  HKEY Key() {
    HKEY key = 0;
    // An existing key is opened with its values intact, so a test can store several values one
    // after another.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  void StoreBytes(LPCWSTR name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key = Key();
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void StoreDword(LPCWSTR name, uint32_t v) {
    // Low byte first, as a REG_DWORD is laid out: 500 is stored as F4 01 00 00.
    StoreBytes(name, REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
  }
  void StoreText(LPCWSTR name, const std::u16string& text, size_t bytes) {
    // The value gets exactly the given size: a short text is padded with zeros, a long one is cut.
    // No terminator is added, so a text that fills the size is stored without one.
    std::vector<BYTE> data(bytes, 0);
    for (size_t i = 0; i < text.size() && 2 * i + 1 < bytes; ++i) {
      data[2 * i] = BYTE(text[i]);
      data[2 * i + 1] = BYTE(text[i] >> 8);
    }
    StoreBytes(name, REG_BINARY, data);
  }
  // A missing key, a missing value and an empty value all give an empty vector, so callers test
  // for absence with empty().
  std::vector<BYTE> Query(HKEY root, LPCWSTR path, LPCWSTR name, DWORD* type = nullptr) {
    HKEY key = 0;
    std::vector<BYTE> bytes;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
    DWORD size = 0;
    // The first call has no buffer and asks for the size alone; the second fetches the bytes into
    // a buffer of that size.
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
      bytes.resize(size);
      RegQueryValueExW(key, name, nullptr, type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
  }
  void WriteCounterFile(const std::string& text) {
    std::filesystem::create_directories(device.Host("windows"));
    WriteHostFile(device.Host("windows/nv.need"), text);
  }
};


// ---- Loading -------------------------------------------------------------

TEST_F(Settings, LoadNormalisesStoredNumbers) {
  struct Case {
    LPCWSTR name;
    uint32_t stored;
    int32_t MeterStateRecord::*field;
    int32_t loaded;
  } cases[] = {
      {u"toch", 0, &MeterStateRecord::toch, 15},
      {u"toch", uint32_t(-3), &MeterStateRecord::toch, 15},
      {u"toch", 20, &MeterStateRecord::toch, 20},
      {u"blocksize", 0, &MeterStateRecord::blocksize, 1048576},
      {u"blocksize", 1000, &MeterStateRecord::blocksize, 1000},
      {u"ital", 2, &MeterStateRecord::ital, 1},
      {u"ital", uint32_t(-1), &MeterStateRecord::ital, 0},
      {u"DrawLines", 1, &MeterStateRecord::DrawLines, 1},
      {u"night", 7, &MeterStateRecord::night, 1},
      {u"fstop", 99, &MeterStateRecord::fstop, 99},
      {u"custom", 5, &MeterStateRecord::custom, 5},
      {u"action", 3, &MeterStateRecord::action, 3},
      {u"minsize", uint32_t(-7), &MeterStateRecord::minsize, -7},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    StoreDword(c.name, c.stored);
    LoadSettings(rec);
    EXPECT_EQ(rec.*c.field, c.loaded) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name))
                                             << " stored " << c.stored;
  }
}

TEST_F(Settings, ColoursAndPriorityTakeTheLowByte) {
  StoreDword(u"DayColor", 0x00000105);
  StoreDword(u"MonthColor", 0xFFFFFF07);
  StoreDword(u"TotalColor", 0x000000FF);
  StoreDword(u"color", 3);
  StoreDword(u"prior", 0x12345602);
  LoadSettings(rec);
  EXPECT_EQ(rec.DayColor, 5);
  EXPECT_EQ(rec.MonthColor, 7);
  EXPECT_EQ(rec.TotalColor, -1);
  EXPECT_EQ(rec.color, 3);
  EXPECT_EQ(rec.prior, 2);
}

TEST_F(Settings, MissingFlagsAndActionLoadAsZeroOthersStay) {
  StoreDword(u"Disconnect", 1);
  rec.ital = rec.under = rec.noslon = rec.sigline = 1;
  rec.action = 2;
  rec.DayLimit = 777;
  rec.pricein = 300;
  LoadSettings(rec);
  EXPECT_EQ(rec.Disconnect, 1);
  EXPECT_EQ(rec.ital, 0);
  EXPECT_EQ(rec.under, 0);
  EXPECT_EQ(rec.noslon, 0);
  EXPECT_EQ(rec.sigline, 0);
  EXPECT_EQ(rec.action, 0);
  EXPECT_EQ(rec.DayLimit, 777u);  // missing, not a flag: kept
  EXPECT_EQ(rec.pricein, 300);
  EXPECT_EQ(rec.fstop, 14);
  EXPECT_EQ(rec.toch, 15);
}

TEST_F(Settings, NightPrices) {
  struct Case {
    const char* name;
    uint32_t night, start, end;
    int32_t nightIn, nightOut, nightStart;
  } cases[] = {
      // Night off: the night rows are not read; start and end stay 0, so the
      // night prices become the day prices.
      {"off", 0, 22, 7, 300, 200, 0},
      // Night on with an empty window: read, then overwritten.
      {"on, window 0-0", 1, 0, 0, 300, 200, 0},
      {"on, window 22-7", 1, 22, 7, 30, 20, 22},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    StoreDword(u"pricein", 300);
    StoreDword(u"priceout", 200);
    StoreDword(u"nightpricein", 30);
    StoreDword(u"nightpriceout", 20);
    StoreDword(u"night", c.night);
    StoreDword(u"nightstart", c.start);
    StoreDword(u"nightend", c.end);
    LoadSettings(rec);
    EXPECT_EQ(rec.nightpricein, c.nightIn) << c.name;
    EXPECT_EQ(rec.nightpriceout, c.nightOut) << c.name;
    EXPECT_EQ(rec.nightstart, c.nightStart) << c.name;
  }
}

TEST_F(Settings, NightOffKeepsAWindowAlreadyInMemory) {
  StoreDword(u"night", 0);
  StoreDword(u"nightstart", 23);
  StoreDword(u"pricein", 300);
  rec.nightstart = 22;
  rec.nightend = 7;
  rec.nightpricein = 30;
  LoadSettings(rec);
  EXPECT_EQ(rec.nightstart, 22);
  EXPECT_EQ(rec.nightpricein, 30);
}

TEST_F(Settings, TextValues) {
  const std::u16string longer(101, u'x');
  struct Case {
    const char* name;
    std::u16string stored;
    size_t bytes;
    std::u16string loaded;
  } cases[] = {
      {"whole field", u"%ti kB", 200, u"%ti kB"},
      {"longer than the field", longer, 202, u"before"},
      {"shorter than the field", u"ab", 4, u"ab"},
      {"no terminator", std::u16string(100, u'y'), 200, std::u16string(99, u'y')},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    std::memcpy(rec.Online1, u"before", sizeof u"before");
    StoreText(u"Online1", c.stored, c.bytes);
    LoadSettings(rec);
    EXPECT_EQ(std::u16string(rec.Online1), c.loaded) << c.name;
    EXPECT_EQ(rec.Online1[kTemplateChars - 1], 0) << c.name;
  }
}

TEST_F(Settings, TextFieldsHaveTheirOwnCapacities) {
  StoreText(u"currency", u"EUR", 12);
  StoreText(u"connect", u"GPRS", 60);
  StoreText(u"logpath", u"\\gprs.log", 120);
  StoreText(u"Offline2", u"%dc", 200);
  StoreText(u"Online2", u"too long for a currency", 14);  // fits 100
  LoadSettings(rec);
  EXPECT_EQ(std::u16string(rec.currency), u"EUR");
  EXPECT_EQ(std::u16string(rec.connect), u"GPRS");
  EXPECT_EQ(std::u16string(rec.logpath), u"\\gprs.log");
  EXPECT_EQ(std::u16string(rec.Offline2), u"%dc");
  EXPECT_EQ(std::u16string(rec.Online2), u"too lon");

  StoreText(u"currency", u"DOLLAR", 14);  // 14 bytes > 12: missing
  LoadSettings(rec);
  EXPECT_EQ(std::u16string(rec.currency), u"EUR");
}

TEST_F(Settings, ValueLargerThanFourBytesIsMissing) {
  rec.DayLimit = 5;
  StoreBytes(u"DayLimit", REG_BINARY, {1, 0, 0, 0, 0});
  StoreBytes(u"MonthLimit", REG_BINARY, {0x10, 0x27});  // short: zero-extended, type ignored
  LoadSettings(rec);
  EXPECT_EQ(rec.DayLimit, 5u);
  EXPECT_EQ(rec.MonthLimit, 10000u);
}

TEST_F(Settings, TemplateSavedLowercaseIsFoundOnLoad) {
  std::memcpy(rec.Online1, u"%si kB", sizeof u"%si kB");
  std::memcpy(rec.Offline2, u"%mc", sizeof u"%mc");
  SaveCustomViewSettings(rec);
  ResetMeterState();
  LoadSettings(rec);
  EXPECT_EQ(std::u16string(rec.Online1), u"%si kB");
  EXPECT_EQ(std::u16string(rec.Offline2), u"%mc");
}

// No value is read without the key, but the stored totals are: a later save
// must not overwrite the file with zeros.
TEST_F(Settings, WithoutKeyOnlyTheBlockSizeIsSetAndTheCountersAreRead) {
  WriteCounterFile("3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051");
  rec.DayLimit = 9;
  LoadSettings(rec);
  EXPECT_EQ(rec.blocksize, 1048576);
  EXPECT_EQ(rec.DayLimit, 9u);
  EXPECT_EQ(rec.TotalDur, 3600);
  EXPECT_EQ(rec.DayIn, 100);
  EXPECT_EQ(rec.PeriodDate, 8051);
  HKEY key = 0;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(Settings, CountersComeFromTheFileOverTheRegistry) {
  StoreDword(u"TotalDur", 11);
  StoreDword(u"TotalIn", 12);
  StoreDword(u"DayOut", 13);
  StoreDword(u"MonthCost", 14);
  WriteCounterFile("3600 2048");  // a short file: the rest keep the registry's
  LoadSettings(rec);
  EXPECT_EQ(rec.TotalDur, 3600);
  EXPECT_EQ(rec.TotalIn, 2048);
  EXPECT_EQ(rec.DayOut, 13);
  EXPECT_EQ(rec.MonthCost, 14);
}

// While a session is accounted the counters in memory stand: the file holds
// the session's share already, and the close will add the whole session.
TEST_F(Settings, LoadDuringASessionKeepsTheCounters) {
  StoreDword(u"TotalDur", 11);
  StoreDword(u"DayLimit", 500);
  WriteCounterFile("3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051");
  struct Case { int32_t connected; int32_t totalDur, dayIn, periodDate; } cases[] = {
      {0, 3600, 100, 8051},
      {1, 42, 7, 8050},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    rec.Connected = c.connected;
    rec.TotalDur = 42;
    rec.DayIn = 7;
    rec.PeriodDate = 8050;
    LoadSettings(rec);
    EXPECT_EQ(rec.TotalDur, c.totalDur) << "Connected " << c.connected;
    EXPECT_EQ(rec.DayIn, c.dayIn) << "Connected " << c.connected;
    EXPECT_EQ(rec.PeriodDate, c.periodDate) << "Connected " << c.connected;
    EXPECT_EQ(rec.DayLimit, 500u) << "Connected " << c.connected;
  }
}

TEST_F(Settings, HandEditedHiveIsPickedUpByTheNextLoad) {
  rec.DayLimit = 500;
  SaveLimitSettings(rec);
  ce::device::Shutdown();
  std::string hive = ReadHostFile(device.Host(kUserHive));
  size_t at = hive.find("\"DayLimit\"=dword:000001f4");
  ASSERT_NE(at, std::string::npos) << hive;
  hive.replace(at, std::strlen("\"DayLimit\"=dword:000001f4"), "\"daylimit\"=dword:00000258");
  WriteHostFile(device.Host(kUserHive), hive);
  ASSERT_TRUE(device.Reboot());
  ResetMeterState();
  LoadSettings(rec);
  EXPECT_EQ(rec.DayLimit, 600u);
}

// ---- Saving --------------------------------------------------------------

std::vector<StoredValue> Dwords(std::initializer_list<const char*> names) {
  std::vector<StoredValue> out;
  // An expected row holds name, type and size; the stored number itself is not compared.
  for (const char* n : names) out.push_back({n, "dword", 4});
  return out;
}

TEST_F(Settings, EachGroupWritesItsValuesInOrder) {
  using V = std::vector<StoredValue>;
  V generalValues = Dwords({"ital", "under", "toch", "action", "prior", "fstop", "color", "noslon", "sigline"});
  generalValues.insert(generalValues.end(), {{"logpath", "hex", 120}, {"connect", "hex", 60}, {"currency", "hex", 12}});
  struct Case {
    const char* name;
    void (*save)();
    int32_t night;
    V values;
  } cases[] = {
      {"limits", [] { SaveLimitSettings(rec); }, 0,
       Dwords({"DayLimit", "DayColor", "MonthLimit", "MonthColor", "TotalLimit", "TotalColor", "DrawLines",
               "Disconnect"})},
      {"custom view", [] { SaveCustomViewSettings(rec); }, 0,
       {{"online1", "hex", 200}, {"online2", "hex", 200}, {"offline1", "hex", 200}, {"offline2", "hex", 200},
        {"custom", "dword", 4}}},
      {"tariff, night off", [] { SaveTariffSettings(rec); }, 0,
       Dwords({"pricein", "priceout", "minsize", "hourround", "blocksize", "night"})},
      {"tariff, night on", [] { SaveTariffSettings(rec); }, 1,
       Dwords({"pricein", "priceout", "minsize", "hourround", "blocksize", "night", "nightpriceout",
               "nightpricein", "nightstart", "nightend"})},
      {"settings", [] { SaveGeneralSettings(rec); }, 0, generalValues},
      {"limit reset", [] { SaveLimitReset(rec); }, 0, Dwords({"DayLimit", "MonthLimit", "TotalLimit"})},
  };
  for (const Case& c : cases) {
    SimDevice fresh;  // an empty registry per group
    ResetMeterState();
    rec.night = c.night;
    c.save();
    EXPECT_EQ(ValuesInFile(fresh.Host(kUserHive), kUserSection), c.values) << c.name;
    EXPECT_TRUE(ce::sim::MessageBoxes().empty()) << c.name;
  }
}

// Each save group (a dialog's OK, the limit reset) is one hive rewrite with
// one fsync of the file and one of its folder; a Settings OK that leaves
// the action key as it was does not rewrite the other hive.
TEST_F(Settings, EachGroupIsOneHiveWrite) {
  struct Case {
    const char* name;
    void (*save)();
    void (*change)();
  } cases[] = {
      {"limits", [] { SaveLimitSettings(rec); }, [] { ++rec.DayLimit; }},
      {"custom view", [] { SaveCustomViewSettings(rec); }, [] { ++rec.custom; }},
      {"tariff", [] { SaveTariffSettings(rec); }, [] { ++rec.pricein; }},
      {"settings", [] { SaveGeneralSettings(rec); }, [] { ++rec.toch; }},
      {"limit reset", [] { SaveLimitReset(rec); }, [] { ++rec.TotalLimit; }},
  };
  for (const Case& c : cases) {
    c.save();  // the first save makes the keys and values
    c.change();
    uint64_t renames = ce::sim::FileOpCount(ce::sim::FileOp::Rename);
    uint64_t syncs = ce::sim::FileOpCount(ce::sim::FileOp::Fsync) + ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir);
    c.save();
    EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Rename) - renames, 1u) << c.name;
    EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) + ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir) - syncs,
              2u) << c.name;
  }
  EXPECT_TRUE(ce::sim::MessageBoxes().empty());
}

TEST_F(Settings, ValuesAreWrittenAsTheFieldsStand) {
  rec.DayLimit = 1048576;
  rec.DayColor = -1;
  rec.prior = 2;
  rec.pricein = -5;
  std::memcpy(rec.currency, u"RUB\0X", sizeof u"RUB\0X");  // rest of the field included
  SaveLimitSettings(rec);
  SaveGeneralSettings(rec);
  SaveTariffSettings(rec);
  auto dword = [&](LPCWSTR name) {
    auto b = Query(HKEY_CURRENT_USER, kSettingsKey, name);
    EXPECT_EQ(b.size(), 4u);
    return b.size() == 4 ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24 : 0;
  };
  EXPECT_EQ(dword(u"DayLimit"), 1048576u);
  EXPECT_EQ(dword(u"DayColor"), 0xFFu);  // upper bytes zero
  EXPECT_EQ(dword(u"prior"), 2u);
  EXPECT_EQ(dword(u"pricein"), 0xFFFFFFFBu);
  DWORD type = 0;
  auto currency = Query(HKEY_CURRENT_USER, kSettingsKey, u"currency", &type);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(currency, (std::vector<BYTE>{'R', 0, 'U', 0, 'B', 0, 0, 0, 'X', 0, 0, 0}));
}

TEST_F(Settings, SelectabilityFollowsTheActionKey) {
  struct Case { int32_t action; uint32_t selectability; } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 2}, {-1, 2}};
  for (const Case& c : cases) {
    rec.action = c.action;
    SaveGeneralSettings(rec);
    DWORD type = 0;
    auto b = Query(HKEY_LOCAL_MACHINE, kTodayItemKey, u"Selectability", &type);
    EXPECT_EQ(type, DWORD(REG_DWORD)) << c.action;
    EXPECT_EQ(b, (std::vector<BYTE>{BYTE(c.selectability), 0, 0, 0})) << c.action;
  }
  EXPECT_EQ(ValuesInFile(device.Host(kMachineHive), kTodaySection),
            Dwords({"Selectability"}));
}

TEST_F(Settings, SaveRoundTripsThroughLoad) {
  rec.DayLimit = 500;
  rec.MonthColor = 4;
  rec.Disconnect = 1;
  rec.pricein = 300;
  rec.priceout = 200;
  rec.night = 1;
  rec.nightstart = 22;
  rec.nightend = 7;
  rec.nightpricein = 30;
  rec.toch = 20;
  rec.action = 2;
  std::memcpy(rec.connect, u"GPRS", sizeof u"GPRS");
  SaveLimitSettings(rec);
  SaveTariffSettings(rec);
  SaveGeneralSettings(rec);
  ResetMeterState();
  LoadSettings(rec);
  EXPECT_EQ(rec.DayLimit, 500u);
  EXPECT_EQ(rec.MonthColor, 4);
  EXPECT_EQ(rec.Disconnect, 1);
  EXPECT_EQ(rec.nightpricein, 30);
  EXPECT_EQ(rec.nightstart, 22);
  EXPECT_EQ(rec.toch, 20);
  EXPECT_EQ(rec.action, 2);
  EXPECT_EQ(std::u16string(rec.connect), u"GPRS");
}

// Which keys fail, and how many messages the Settings group shows.
TEST_F(Settings, FailedKeysShowOneMessageEach) {
  struct Case {
    const char* name;
    int failOpen, failCreate;
    size_t boxes;
    bool settingsWritten, todayWritten;
  } cases[] = {
      {"both keys fail", -1, -1, 2, false, false},
      {"settings key fails", 1, 1, 1, false, true},
      {"open fails, create works", -1, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SimDevice fresh;
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.action = 1;
    ce::sim::FailRegistryOpen(c.failOpen);
    ce::sim::FailRegistryCreate(c.failCreate);
    SaveGeneralSettings(rec);
    ce::sim::FailRegistryOpen(0);
    ce::sim::FailRegistryCreate(0);
    const auto& boxes = ce::sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.boxes) << c.name;
    for (const auto& box : boxes) {
      EXPECT_EQ(box.text, u"Can't save new settings.") << c.name;
      EXPECT_EQ(box.caption, u"") << c.name;
      EXPECT_EQ(box.owner, 0u) << c.name;
      EXPECT_EQ(box.type, UINT(MB_ICONWARNING | MB_TOPMOST)) << c.name;
    }
    EXPECT_EQ(!Query(HKEY_CURRENT_USER, kSettingsKey, u"toch").empty(), c.settingsWritten) << c.name;
    EXPECT_EQ(!Query(HKEY_LOCAL_MACHINE, kTodayItemKey, u"Selectability").empty(), c.todayWritten) << c.name;
  }
}

TEST_F(Settings, EveryGroupReportsAKeyItCannotOpenOrCreate) {
  for (void (*save)() : {+[] { SaveLimitSettings(rec); }, +[] { SaveCustomViewSettings(rec); },
                         +[] { SaveTariffSettings(rec); }, +[] { SaveLimitReset(rec); }}) {
    ce::sim::ClearMessageBoxes();
    ce::sim::FailRegistryOpen(-1);
    ce::sim::FailRegistryCreate(-1);
    save();
    EXPECT_EQ(ce::sim::MessageBoxes().size(), 1u);
  }
  ce::sim::FailRegistryOpen(0);
  ce::sim::FailRegistryCreate(0);
  HKEY key = 0;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// The Tariff save fixes a night window without a chosen hour only when the
// night tariff is on and the key has opened; a failed open leaves memory as
// it was.
TEST_F(Settings, TariffSaveFixesTheNightWindowOnlyOnceTheKeyIsOpen) {
  struct Case {
    const char* name;
    int32_t night;
    bool keyFails;
    int32_t start, end;
  } cases[] = {
      {"night on, key opens", 1, false, 24, 0},
      {"night off", 0, false, 0, -1},
      {"night on, key fails", 1, true, 0, -1},
  };
  for (const Case& c : cases) {
    SimDevice fresh;
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.night = c.night;
    rec.nightstart = 0;
    rec.nightend = -1;
    ce::sim::FailRegistryOpen(c.keyFails ? -1 : 0);
    ce::sim::FailRegistryCreate(c.keyFails ? -1 : 0);
    SaveTariffSettings(rec);
    ce::sim::FailRegistryOpen(0);
    ce::sim::FailRegistryCreate(0);
    EXPECT_EQ(rec.nightstart, c.start) << c.name;
    EXPECT_EQ(rec.nightend, c.end) << c.name;
    EXPECT_EQ(ce::sim::MessageBoxes().size(), c.keyFails ? 1u : 0u) << c.name;
    if (c.night == 1 && !c.keyFails) {
      EXPECT_EQ(Query(HKEY_CURRENT_USER, kSettingsKey, u"nightstart"), (std::vector<BYTE>{24, 0, 0, 0})) << c.name;
      EXPECT_EQ(Query(HKEY_CURRENT_USER, kSettingsKey, u"nightend"), (std::vector<BYTE>{0, 0, 0, 0})) << c.name;
    }
  }
}

// A key that opens but whose values cannot be stored (the hive cannot be
// written) is a failed save too: one message, not silence.
TEST_F(Settings, ValuesThatCannotBeWrittenShowOneMessage) {
  RegCloseKey(Key());
  ce::sim::FailFileOp(ce::sim::FileOp::Write, 1, ENOSPC, true);
  rec.DayLimit = 500;
  SaveLimitSettings(rec);
  ce::sim::ClearFileFaults();
  ASSERT_EQ(ce::sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(ce::sim::MessageBoxes()[0].text, u"Can't save new settings.");
  EXPECT_TRUE(Query(HKEY_CURRENT_USER, kSettingsKey, u"DayLimit").empty());
}

}  // namespace
