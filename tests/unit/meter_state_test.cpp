// The state record as the item library holds it when loaded, and the day
// code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce/module.h"
#include "core/meter_state.h"
#include "today/item_api.h"

namespace {

// Zeroes the bytes of `field` (a member of `record`) in `bytes`, the copy of
// the record's bytes.
template <typename T>
void Blank(std::vector<unsigned char>* bytes, const MeterStateRecord& record, const T& field) {
  const size_t at = size_t(reinterpret_cast<const unsigned char*>(&field) -
                           reinterpret_cast<const unsigned char*>(&record));
  std::memset(bytes->data() + at, 0, sizeof field);
}

// The library's own record, read through its API (found by ordinal) once
// the library entry has run: every byte is zero but the font height, the checking frequency,
// the billing cycle day (the 1st, as the phone's month) and what the library
// entry set (module, scale, the three icons).
TEST(MeterState, LoadedLibraryStartsAtZeroButFontAndFrequency) {
  const std::string path = NORVANE_ITEM_LIBRARY;
  HMODULE item = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
  ASSERT_NE(item, 0u);
  auto get = reinterpret_cast<PFNGETITEMAPI>(GetProcAddressW(item, MAKEINTRESOURCE(kItemApiOrdinal)));
  ASSERT_NE(get, nullptr);
  const MeterStateRecord* loaded = get()->ItemRecord();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->fstop, 14);
  EXPECT_EQ(loaded->toch, 15);
  EXPECT_EQ(loaded->monthstart, 1);
  EXPECT_EQ(loaded->Instance, item);
  EXPECT_TRUE(loaded->Scale == 1 || loaded->Scale == 2);
  EXPECT_NE(loaded->IconOffline, 0u);
  EXPECT_NE(loaded->IconOnline, 0u);
  EXPECT_NE(loaded->IconAlarm, 0u);

  std::vector<unsigned char> bytes(sizeof(MeterStateRecord));
  std::memcpy(bytes.data(), static_cast<const void*>(loaded), bytes.size());
  Blank(&bytes, *loaded, loaded->fstop);
  Blank(&bytes, *loaded, loaded->toch);
  Blank(&bytes, *loaded, loaded->monthstart);
  Blank(&bytes, *loaded, loaded->Instance);
  Blank(&bytes, *loaded, loaded->Scale);
  Blank(&bytes, *loaded, loaded->IconOffline);
  Blank(&bytes, *loaded, loaded->IconOnline);
  Blank(&bytes, *loaded, loaded->IconAlarm);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0u) << "byte " << i << " of the record";
  EXPECT_TRUE(FreeLibrary(item));
}

TEST(MeterState, DateCodes) {
  struct { WORD y, m, d; int32_t code; } cases[] = {
      {2007, 12, 31, 7631}, {2008, 1, 1, 8051}, {2008, 2, 3, 8103}};
  for (auto& c : cases) {
    SYSTEMTIME t{};
    t.wYear = c.y; t.wMonth = c.m; t.wDay = c.d;
    EXPECT_EQ(MakeDateCode(t), c.code) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ((c.code % 1000) / 50, c.m);
    EXPECT_EQ(c.code % 50, c.d);
  }
}

}  // namespace
