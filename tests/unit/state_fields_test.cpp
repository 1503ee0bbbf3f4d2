// The scenario runner reads every field of the state record by name, from
// the record's one field list: 64-bit figures whole, texts, times by part,
// the shell activation record by part.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/meter_state_fields.h"
#include "host/sim/state_fields.h"

namespace {

// Checks that scenario::ReadStateField can turn any listed member of MeterStateRecord into text.
// The first test expands the field list into one read per entry, so a new entry is covered without
// editing the test. The second sets chosen members and compares exact text.
TEST(StateFields, EveryListedFieldIsReachable) {
  MeterStateRecord record;
  std::string value;
  std::set<std::string> seen;
// Compound kinds are read by part, so their names need a suffix: a TIME field is asked for as
// name.wYear, a BYTES field by index as name.0. The set takes the bare name, so a duplicate entry
// leaves it smaller than kListed.
#define REACH(kind, name)                                                                         \
  {                                                                                               \
    std::string field = #name;                                                                    \
    if (std::string(#kind) == "TIME") field += ".wYear";                                          \
    if (std::string(#kind) == "ACTIVATE") field += ".cbSize";                                     \
    if (std::string(#kind) == "BYTES") field += ".0";                                             \
    EXPECT_TRUE(scenario::ReadStateField(&record, field, &value)) << field;                        \
    seen.insert(#name);                                                                           \
  }
  NORVANE_METER_STATE_FIELDS(REACH)
#undef REACH
  EXPECT_EQ(seen.size(), meter_state_fields::kListed) << "a field is listed twice";
  EXPECT_FALSE(scenario::IsStateField("NoSuchField"));
}

TEST(StateFields, ReadsWideFiguresTextsAndParts) {
  MeterStateRecord record;
  // Needs more than 32 bits: cut to 32, it would read 705032827, and the 1 << 40 below would read
  // 0.
  record.SessionIn64 = 5'000'000'123;
  record.SessionMs64 = uint64_t(1) << 40;
  record.SessionCost = -7;
  record.connect[0] = u'G';
  record.SessionStart.wHour = 9;
  record.ActivateInfo.fActive = 1;
  struct Case {
    const char* field;
    const char* value;
  } cases[] = {
      {"SessionIn64", "5000000123"}, {"SessionMs64", "1099511627776"}, {"SessionCost", "-7"},
      {"connect", "G"},              {"SessionStart.wHour", "9"},      {"ActivateInfo.fActive", "1"},
  };
  for (const auto& c : cases) {
    std::string value;
    ASSERT_TRUE(scenario::ReadStateField(&record, c.field, &value)) << c.field;
    EXPECT_EQ(value, c.value) << c.field;
  }
}

}  // namespace
