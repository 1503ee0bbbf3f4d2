// The item library's exports: its dynamic symbols are only what the module
// loader needs (entry point, resource table, ordinal table) and the state
// record, so GetProcAddressW finds the item entry by ordinal 240 and
// MeterState by name, and nothing else of the item by any name.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ce/module.h"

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

TEST(ItemExports, DynamicSymbolsAreOnlyWhatTheLoaderNeedsAndMeterState) {
  std::set<std::string> names;
  if (!DefinedDynamicSymbols(&names)) GTEST_SKIP() << "nm cannot be run here";
  const std::set<std::string> expected = {"DllMain", "MeterState", "ce_module_resources", "__start_ce_ordinals",
                                          "__stop_ce_ordinals"};
  EXPECT_EQ(names, expected);
}

TEST(ItemExports, GetProcAddressFindsTheEntryByOrdinalAndNoOtherName) {
  const std::u16string path = Wide(NORVANE_ITEM_LIBRARY);
  HMODULE item = LoadLibraryW(path.c_str());
  ASSERT_NE(item, 0u);
  EXPECT_NE(GetProcAddressW(item, MAKEINTRESOURCE(240)), nullptr);
  EXPECT_NE(GetProcAddressW(item, u"MeterState"), nullptr);
  // The entry has no name; functions, tables and texts of the item are hidden,
  // as are the linker's own symbols.
  for (const char16_t* name : {u"InitializeCustomItem", u"_Z20InitializeCustomItemP13TODAYLISTITEMj",
                               u"_Z12LoadSettingsv", u"_Z14PollConnectionj", u"_Z12SaveCountersv",
                               u"ce_ordinal_export_240", u"kItemClassName", u"kAboutText", u"_edata", u"_end"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(item, name), nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_TRUE(FreeLibrary(item));
}

}  // namespace
