// The item library's exports: its dynamic symbols are only what the module
// loader needs (entry point, resource table, ordinal table), so
// GetProcAddressW finds the item entry by ordinal 240 and the item's API by
// ordinal 241, and nothing of the item by any name: not its record, not its
// rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ce/module.h"
#include "core/counters.h"
#include "today/item_api.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The names `nm -D --defined-only` lists for the library; false when nm
// cannot be run.
bool DefinedDynamicSymbols(std::set<std::string>* names) {
  const std::string command = std::string("nm -D --defined-only '") + NORVANE_ITEM_LIBRARY + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t last = text.rfind(' ');
    names->insert(last == std::string::npos ? text : text.substr(last + 1));
  }
  return pclose(pipe) == 0;
}

TEST(ItemExports, DynamicSymbolsAreOnlyWhatTheLoaderNeeds) {
  std::set<std::string> names;
  if (!DefinedDynamicSymbols(&names)) GTEST_SKIP() << "nm cannot be run here";
  const std::set<std::string> expected = {"DllMain", "ce_module_resources", "__start_ce_ordinals",
                                          "__stop_ce_ordinals"};
  EXPECT_EQ(names, expected);
}

TEST(ItemExports, GetProcAddressFindsTheEntryByOrdinalAndNoOtherName) {
  const std::u16string path = Wide(NORVANE_ITEM_LIBRARY);
  HMODULE item = LoadLibraryW(path.c_str());
  ASSERT_NE(item, 0u);
  EXPECT_NE(GetProcAddressW(item, MAKEINTRESOURCE(240)), nullptr);
  EXPECT_NE(GetProcAddressW(item, MAKEINTRESOURCE(kItemApiOrdinal)), nullptr);
  // The entries have no name; the record, functions, tables and texts of
  // the item are hidden, as are the linker's own symbols.
  for (const char16_t* name : {u"MeterState", u"InitializeCustomItem", u"_Z20InitializeCustomItemP13TODAYLISTITEMj",
                               u"GetItemApi", u"_Z10GetItemApiv", u"_Z12LoadSettingsR16MeterStateRecord",
                               u"_Z14PollConnectionR16MeterStateRecordj", u"_Z12SaveCountersRK16MeterStateRecord",
                               u"_Z11OwnedRecordv", u"ce_ordinal_export_240", u"ce_ordinal_export_241",
                               u"kItemClassName", u"kAboutText", u"_edata", u"_end"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(item, name), nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_TRUE(FreeLibrary(item));
}

// The API found by ordinal: its table is the one this host was built
// against, it shows the item's own record, and its rules work on the
// record they are given, leaving the item's own as it was.
TEST(ItemExports, TheApiByOrdinalRunsTheRulesOnTheHostsRecord) {
  const std::u16string path = Wide(NORVANE_ITEM_LIBRARY);
  HMODULE item = LoadLibraryW(path.c_str());
  ASSERT_NE(item, 0u);
  auto get = reinterpret_cast<PFNGETITEMAPI>(GetProcAddressW(item, MAKEINTRESOURCE(kItemApiOrdinal)));
  ASSERT_NE(get, nullptr);
  const ItemApi* api = get();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->size, sizeof(ItemApi));
  EXPECT_EQ(api->version, kItemApiVersion);
  EXPECT_EQ(get(), api);  // one table for as long as the library is loaded
  const MeterStateRecord* own = api->ItemRecord();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Instance, item);

  struct Case {
    const char* what;
    int32_t connected;
    int64_t sessionCost;
    int32_t periodCost;
    int64_t wantMoney;
  } cases[] = {
      {"offline: the period alone", 0, 700, 250, 250},
      {"online: the live session counts in", 1, 700, 250, 950},
  };
  for (const Case& c : cases) {
    MeterStateRecord mine;
    mine.Connected = c.connected;
    mine.SessionCost = c.sessionCost;
    mine.SessionIn = mine.SessionOut = 3000;
    mine.SessionIn64 = mine.SessionOut64 = 3000;
    EXPECT_EQ(api->MoneyMeasure(mine, c.periodCost), c.wantMoney) << c.what;
    EXPECT_EQ(api->SessionSum(mine, kTermIn | kTermOut), 6000) << c.what;
    EXPECT_EQ(api->KilobytesOf(6000), 5) << c.what;
  }
  // None of that reached the item's own record.
  EXPECT_EQ(own->Connected, 0);
  EXPECT_EQ(own->SessionCost, 0);
  EXPECT_EQ(own->SessionIn, 0);
  EXPECT_TRUE(FreeLibrary(item));
}

}  // namespace
