// The record fillers every network backend answers through: what is written,
// what is kept (the caller's size field) and that no stale byte of the
// caller's buffer survives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/net/records.h"

using namespace ce::net;

namespace {

// Fills a record with a marker byte, so stale bytes show.
template <typename Record>
void Soil(Record* r) {
  // No marker byte is zero, so a field the filler skips reads 0xABABABAB instead of a plausible 0.
  // Given a pointer to a whole array, as in the last test, `sizeof *r` covers all its elements.
  std::memset(static_cast<void*>(r), 0xAB, sizeof *r);
}

template <typename Record>
bool AllZeroFrom(const Record& r, size_t offset) {
  // The record comes by reference, so an array member such as `szDeviceName` keeps its full size
  // here. The offset counts bytes, and padding is checked as well.
  const auto* b = reinterpret_cast<const unsigned char*>(&r);
  for (size_t i = offset; i < sizeof r; ++i)
    if (b[i] != 0) return false;
  return true;
}

}  // namespace

TEST(NetRecords, ConnectStatusKeepsTheSizeAndCutsTheNames) {
  struct { std::u16string type, name, wantType, wantName; } cases[] = {
      {u"lan", u"eth0", u"lan", u"eth0"},
      {u"", u"", u"", u""},
      {std::u16string(40, u't'), std::u16string(200, u'n'), std::u16string(RAS_MaxDeviceType, u't'),
       std::u16string(RAS_MaxDeviceName, u'n')},
  };
  for (const auto& c : cases) {
    RASCONNSTATUS st;
    Soil(&st);
    // Set after soiling, because the filler leaves this field alone and the marker would otherwise
    // stay in it.
    st.dwSize = sizeof st;
    FillConnectStatus(RASCS_Connected, 7, c.type, c.name, &st);
    EXPECT_EQ(st.dwSize, sizeof st);
    EXPECT_EQ(st.rasconnstate, RASCS_Connected);
    EXPECT_EQ(st.dwError, 7u);
    EXPECT_EQ(std::u16string(st.szDeviceType), c.wantType);
    EXPECT_EQ(std::u16string(st.szDeviceName), c.wantName);
    // Two bytes per character: for "eth0" the check starts at byte 8, the terminator, and runs to
    // the end of the field.
    EXPECT_TRUE(AllZeroFrom(st.szDeviceName, c.wantName.size() * 2)) << "stale name bytes";
  }
}

TEST(NetRecords, LinkStatisticsLeaveNoStaleField) {
  RAS_STATS st;
  Soil(&st);
  st.dwSize = sizeof st;
  FillLinkStatistics(LinkStats{100, 200, 9600, 5000}, &st);
  EXPECT_EQ(st.dwSize, sizeof st);
  EXPECT_EQ(st.dwBytesXmited, 100u);
  EXPECT_EQ(st.dwBytesRcved, 200u);
  EXPECT_EQ(st.dwBps, 9600u);
  EXPECT_EQ(st.dwConnectDuration, 5000u);
  // A second fill over the first, with all-zero statistics: any number left from the first call
  // would show up after the size field.
  FillLinkStatistics({}, &st);
  EXPECT_EQ(st.dwSize, sizeof st);
  EXPECT_TRUE(AllZeroFrom(st, sizeof(DWORD)));
}

TEST(NetRecords, LineStatusIsClearedButForItsTotalSize) {
  LINEDEVSTATUS st;
  Soil(&st);
  // Differs from the record's own size, so a kept value can be told from one the function worked
  // out itself.
  st.dwTotalSize = 1000;
  ClearLineDevStatus(&st);
  EXPECT_EQ(st.dwTotalSize, 1000u);
  EXPECT_EQ(st.dwNeededSize, sizeof st);
  EXPECT_EQ(st.dwUsedSize, sizeof st);
  // The three size fields take the first 12 bytes; all that follows must be zero.
  EXPECT_TRUE(AllZeroFrom(st, 3 * sizeof(DWORD)));
}

TEST(NetRecords, ConnectionsAreWrittenWholeOrNotAtAll) {
  std::vector<ActiveConnection> list = {{5, u"GPRS"}, {9, std::u16string(30, u'x')}};
  RASCONN conns[2];
  Soil(&conns);
  DWORD cb = sizeof(RASCONN), count = 0;  // room for one of two
  EXPECT_EQ(FillConnectionList(list, conns, &cb, &count), DWORD(ERROR_BUFFER_TOO_SMALL));
  EXPECT_EQ(cb, 2 * sizeof(RASCONN));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(conns[0].hrasconn, 0xABABABABu) << "no record is written when the buffer is too small";

  cb = sizeof conns;
  ASSERT_EQ(FillConnectionList(list, conns, &cb, &count), 0u);
  EXPECT_EQ(cb, 2 * sizeof(RASCONN));
  EXPECT_EQ(conns[0].hrasconn, 5u);
  EXPECT_EQ(std::u16string(conns[0].szEntryName), u"GPRS");
  EXPECT_TRUE(AllZeroFrom(conns[0], offsetof(RASCONN, szEntryName) + 4 * 2)) << "stale bytes after the name";
  EXPECT_EQ(std::u16string(conns[1].szEntryName), std::u16string(RAS_MaxEntryName, u'x'));
  EXPECT_TRUE(AllZeroFrom(conns[1], offsetof(RASCONN, szEntryName) + RAS_MaxEntryName * 2));
}
