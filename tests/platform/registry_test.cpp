// The registry: values through the hive file, names without regard to case,
// sizes, damaged files, hand edits and failures of the save.
#include <gtest/gtest.h>

#include <poll.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/registry.h"
#include "support/device_fixture.h"

namespace {

// Drives the registry calls on a simulated device and checks both what they answer and what the
// hive file on the host then holds. A test creates or opens a key, sets values through it and
// closes it, because values set through a key opened for writing reach the file at its close. It
// then compares the file's text, or reboots so that the values have to be loaded back from it.
// Other tests swap the hive for damaged or hand-edited text, or inject file and registry faults,
// and check that the previous hive and values stay in place.
constexpr const char* kUserHive = "registry/HKEY_CURRENT_USER.reg";

// A failure is recorded with EXPECT and the helper still returns, so the caller goes on with
// whatever handle it got, 0 if the call stored none. Missing parents in the path are created too.
// The caller owns the handle and has to close it before looking for its values in the hive file.
HKEY Create(HKEY root, LPCWSTR path, DWORD* disposition = nullptr) {
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            disposition),
            ERROR_SUCCESS);
  return key;
}

// Returns the status unchecked, because some tests expect a refusal such as ERROR_BADDB.
LONG SetDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The 4 tells the query how much room value has. The status is left to the caller, and Stored
// counts on a missing value leaving the caller's number as it was.
LONG GetDword(HKEY key, LPCWSTR name, DWORD* value, DWORD* type = nullptr) {
  DWORD size = 4;
  return RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(value), &size);
}

// Builds a fixed-size text field, low byte first and padded with zeros: "USD" in 6 chars gives 55
// 00 53 00 44 00 and six zero bytes, 12 in all. The text must not be longer than chars, since the
// loop writes by the text's length into a vector sized by chars.
std::vector<BYTE> Utf16Field(const std::u16string& text, size_t chars) {
  std::vector<BYTE> bytes(chars * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) bytes[2 * i] = BYTE(text[i]), bytes[2 * i + 1] = BYTE(text[i] >> 8);
  return bytes;
}

class Registry : public SimDeviceTest {};

// Checks the two halves of the round trip apart: first the exact text written at the close, then
// the same values read after a reboot, with key and value names in another case.
TEST_F(Registry, ValuesSurviveARebootThroughAReadableFile) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", &disposition);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  EXPECT_EQ(SetDword(key, u"DayLimit", 500), ERROR_SUCCESS);
  auto usd = Utf16Field(u"USD", 6);
  EXPECT_EQ(RegSetValueExW(key, u"currency", 0, REG_BINARY, usd.data(), DWORD(usd.size())), ERROR_SUCCESS);
  // The array's size counts the terminator: 16 characters and a zero make 34 bytes. The quoted
  // form in the file shows no terminator, so loading has to put it back for the size check after
  // the reboot to hold.
  const char16_t sz[] = u"say \"hi\" \\ there";
  EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(sz), sizeof sz), ERROR_SUCCESS);
  // Type 7 has neither a quoted nor a dword form in the file, so it is written as hex with its
  // type number in parentheses.
  BYTE multi[] = {'A', 0, 0, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(key, u"m", 0, 7, multi, sizeof multi), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // The whole text is compared, so the order counts as well: values stand in the order they were
  // set, and the parent SOFTWARE gets a section of its own before its child. 500 is 0x1f4, padded
  // to eight digits.
  EXPECT_EQ(ReadHostFile(device.Host(kUserHive)),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"
            "\"DayLimit\"=dword:000001f4\n"
            "\"currency\"=hex:55,00,53,00,44,00,00,00,00,00,00,00\n"
            "\"x\"=\"say \\\"hi\\\" \\\\ there\"\n"
            "\"m\"=hex(7):41,00,00,00,00,00\n");

  ASSERT_TRUE(device.Reboot());
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\NORVANE", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, type = 0;
  EXPECT_EQ(GetDword(key, u"daylimit", &value, &type), ERROR_SUCCESS);
  EXPECT_EQ(value, 500u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  BYTE buffer[64];
  // The size goes both ways: room in the buffer before the call, length of the value after it. It
  // is therefore reset before each further query, or the next one would be offered only the last
  // value's length.
  DWORD size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"currency", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), usd);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"X", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // Has to stop the test on a mismatch, because memcmp takes this size and would read past sz if
  // the answer were longer.
  ASSERT_EQ(size, sizeof sz);
  EXPECT_EQ(std::memcmp(buffer, sz, size), 0);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"m", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 7u);
  EXPECT_EQ(size, sizeof multi);
  RegCloseKey(key);
}

// These values would be changed by a plain text or fixed-size dword form. The test leaves open how
// the file spells them and compares the bytes and the type after a reboot.
TEST_F(Registry, OddTextsAndLongBinariesKeepTheirExactBytes) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"A");
  // Reading it as text up to the first zero would lose the 'b', and adding a terminator would turn
  // six bytes into eight.
  std::vector<BYTE> odd = {'a', 0, 0, 0, 'b', 0};  // REG_SZ with a zero inside and no terminator
  // The unit 0xD800 has no valid UTF-8 form by itself, so a conversion to UTF-8 and back could not
  // return these bytes.
  std::vector<BYTE> lone = {'a', 0, 0x00, 0xD8, 0, 0};  // REG_SZ with an unpaired surrogate
  // At 300 bytes the index wraps past 255, so each byte value occurs at least once.
  std::vector<BYTE> big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i);
  ASSERT_EQ(RegSetValueExW(key, u"odd", 0, REG_SZ, odd.data(), DWORD(odd.size())), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"lone", 0, REG_SZ, lone.data(), DWORD(lone.size())), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"big", 0, REG_BINARY, big.data(), DWORD(big.size())), ERROR_SUCCESS);
  // A null name sets the key's unnamed value, which the loop below reads back under the empty
  // name. The two bytes are 0 and 1, the start of big, and must not be widened to four.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_DWORD, big.data(), 2), ERROR_SUCCESS);  // a short dword
  RegCloseKey(key);
  ASSERT_TRUE(device.Reboot());
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"a", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The casts to DWORD give the four tuples one common type, which the braced list needs for the
  // loop to deduce it.
  for (auto [name, want, type] : {std::tuple{u"odd", odd, DWORD(REG_SZ)}, std::tuple{u"lone", lone, DWORD(REG_SZ)},
                                  std::tuple{u"big", big, DWORD(REG_BINARY)},
                                  std::tuple{u"", std::vector<BYTE>{0, 1}, DWORD(REG_DWORD)}}) {
    BYTE buffer[400];
    DWORD size = sizeof buffer, got = 0;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &got, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), want);
    EXPECT_EQ(got, type);
  }
  RegCloseKey(key);
}

TEST_F(Registry, ValueNamesMatchWithoutCaseAndKeepTheirFirstCase) {
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
  // 100 characters make 200 bytes, exactly the size of the buffer below, so the query also shows
  // that a value that just fits is copied.
  auto text = Utf16Field(u"%TT", 100);
  ASSERT_EQ(RegSetValueExW(key, u"online1", 0, REG_BINARY, text.data(), DWORD(text.size())), ERROR_SUCCESS);
  BYTE buffer[200];
  DWORD size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"Online1", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 200u);
  EXPECT_EQ(SetDword(key, u"ONLINE1", 7), ERROR_SUCCESS);  // replaces, name stays "online1"
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Finding this text proves two things: the type and data changed from binary to dword, and the
  // name kept the case of the first set although the second spelled it ONLINE1.
  EXPECT_NE(ReadHostFile(device.Host(kUserHive)).find("\"online1\"=dword:00000007"), std::string::npos);
  key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
  EXPECT_EQ(RegDeleteValueW(key, u"OnLine1"), ERROR_SUCCESS);
  // The deletion is visible through the same handle before it is closed. A query for the size
  // alone reports a missing value just as a full query does.
  EXPECT_EQ(RegQueryValueExW(key, u"online1", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"online1"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, SizesAndMoreData) {
  HKEY key = Create(HKEY_CURRENT_USER, u"K");
  auto text = Utf16Field(u"abc", 60);
  ASSERT_EQ(RegSetValueExW(key, u"logpath", 0, REG_BINARY, text.data(), 120), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  // With no buffer the call just reports the length and succeeds, so a size of 0 on entry is no
  // error here.
  EXPECT_EQ(RegQueryValueExW(key, u"logpath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 120u);
  // The first byte of the stored value is 'a', 0x61, so a partial copy would overwrite the 0xEE
  // marker.
  BYTE small[12] = {0xEE};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"logpath", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 120u);
  EXPECT_EQ(small[0], 0xEE);  // nothing copied
  // A buffer without a size gives the call no way to know the room, so it is refused.
  EXPECT_EQ(RegQueryValueExW(key, u"logpath", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(Registry, MissingKeysAndBadHandles) {
  HKEY key = 0;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, 0u);
  DWORD value;
  EXPECT_EQ(GetDword(0x1234, u"x", &value), ERROR_INVALID_HANDLE);
  HKEY parent = Create(HKEY_CURRENT_USER, u"A\\B");
  // The path is taken relative to parent, so the new key is A\B\C, which the open below finds from
  // the root.
  HKEY child = Create(parent, u"C");  // relative to an open key
  EXPECT_EQ(SetDword(child, u"v", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"a\\b\\c", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, u"V", &value), ERROR_SUCCESS);
  for (HKEY k : {key, child, parent}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // This handle was closed in the loop above and no key was opened since, so a second close must
  // be refused.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, DamagedFileFailsBootNamingFileAndLineAndIsKept) {
  struct Case { const char* text; const char* line; };
  const Case cases[] = {
      {"REGEDIT4\n", "line 1: expected the header"},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12345678z\n", "line 4: a dword"},
      {"Windows Registry Editor Version 5.00\n\"x\"=dword:1\n", "line 2: a value before the first key"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", "line 2: the key is not in HKEY_CURRENT_USER"},
      {"Windows Registry Editor Version 5.00\n[A]\n\"x\"=hex:0g\n", "line 2: the key is not in"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER]\n\"x\"=\"open\n", "line 3: a quoted text is not closed"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER]\n\"x\"=hex:01,\\\n  0z\n", "line 4: hex data"},
  };
  for (const Case& c : cases) {
    // A running device picks up a changed hive by itself, as a later test shows, so it is stopped
    // first and the boot is what meets the damaged text.
    ce::device::Shutdown();
    WriteHostFile(device.Host(kUserHive), c.text);
    std::string error;
    EXPECT_FALSE(device.Reboot(&error)) << c.text;
    EXPECT_NE(error.find(device.Host(kUserHive)), std::string::npos) << error;
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    // A failed boot must not replace the file with a fresh hive, which would destroy what could
    // still be repaired by hand.
    EXPECT_EQ(ReadHostFile(device.Host(kUserHive)), c.text);
  }
}

// A multi-line value cut right after a whole byte of one of its continuation
// lines must not load as a shorter value ("EUR" read as "EU").
TEST_F(Registry, HiveCutInsideAMultiLineValueFailsBoot) {
  HKEY key = Create(HKEY_CURRENT_USER, u"K");
  std::vector<BYTE> data(120);
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i);
  ASSERT_EQ(RegSetValueExW(key, u"long", 0, REG_BINARY, data.data(), DWORD(data.size())), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string whole = ReadHostFile(device.Host(kUserHive));
  const size_t firstBreak = whole.find("\\\n");
  ASSERT_NE(firstBreak, std::string::npos) << whole;
  int cuts = 0;
  // The variable end is the length that is kept. The search starts after the first line break of
  // the value and stops before the cut that would drop just the final newline, since that text
  // still holds all the data. Of "0a,0b,0c", the cut after 0b is tried, but not one after a comma
  // or between two digits.
  for (size_t end = firstBreak + 2; end + 1 < whole.size(); ++end) {
    // After two hex digits: the cut leaves whole bytes only.
    if (!std::isxdigit(static_cast<unsigned char>(whole[end - 1])) ||
        !std::isxdigit(static_cast<unsigned char>(whole[end - 2])))
      continue;
    ce::device::Shutdown();
    WriteHostFile(device.Host(kUserHive), whole.substr(0, end));
    std::string error;
    EXPECT_FALSE(device.Reboot(&error)) << "cut at " << end;
    EXPECT_NE(error.find("cut off"), std::string::npos) << error;
    ++cuts;
  }
  // Guards the test itself: if the layout changed and the filter skipped nearly every position,
  // the loop would pass without having tried anything.
  EXPECT_GT(cuts, 20);
  ce::device::Shutdown();
  // The uncut text has to load, which shows that the cuts caused the failures above.
  WriteHostFile(device.Host(kUserHive), whole);
  ASSERT_TRUE(device.Reboot());
}

TEST_F(Registry, UnreadableHiveFailsBootAndIsKept) {
  HKEY key = Create(HKEY_CURRENT_USER, u"K");
  ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  const std::string before = ReadHostFile(device.Host(kUserHive));
  // The fault persists, so a second attempt at reading cannot hide it. An unreadable hive must not
  // be taken for a missing one, or the boot would start empty and a later save would overwrite the
  // file.
  ce::sim::FailFileOp(ce::sim::FileOp::Read, 1, EIO, /*persist=*/true);
  std::string error;
  EXPECT_FALSE(device.Reboot(&error));
  EXPECT_NE(error.find("cannot read the hive"), std::string::npos) << error;
  EXPECT_FALSE(ce::device::Booted());
  ce::sim::ClearFileFaults();
  EXPECT_EQ(ReadHostFile(device.Host(kUserHive)), before);
  ASSERT_TRUE(device.Reboot());
}

TEST_F(Registry, HandEditsArePickedUpAtBootAndWhileRunning) {
  // A byte order mark, CRLF line ends and a comment are accepted. The parent SOFTWARE has no
  // section here, yet the path opens.
  WriteHostFile(device.Host(kUserHive),
                "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; edited by hand\r\n"
                "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\r\n\"toch\"=dword:0000000a\r\n");
  ASSERT_TRUE(device.Reboot());
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0;
  EXPECT_EQ(GetDword(key, u"toch", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 10u);
  // An edit while the device runs (a different size, so the change is seen
  // whatever the timestamp resolution).
  WriteHostFile(device.Host(kUserHive),
                "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n\"toch\"=dword:1e\n"
                "\"night\"=dword:1\n");
  // The handle opened before the edit stays usable and sees the new text. Fewer than eight digits
  // are accepted: 1e is 30.
  EXPECT_EQ(GetDword(key, u"toch", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 30u);
  // A damaged edit is never overwritten: writes are refused, reads go on.
  const std::string broken = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n\"toch\"=\n";
  WriteHostFile(device.Host(kUserHive), broken);
  // The handle was opened for reading, so the set tries to write at once and the refusal comes
  // from the set itself, not from the close.
  EXPECT_EQ(SetDword(key, u"toch", 5), ERROR_BADDB);
  EXPECT_EQ(GetDword(key, u"toch", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 30u);
  EXPECT_EQ(ReadHostFile(device.Host(kUserHive)), broken);
  RegCloseKey(key);
}

// Another program's save between this one's read and its write (another
// `config set`, the meter) is kept: a save goes over the file as it is when
// it writes, whether its changes were made in a save group or at once.
TEST_F(Registry, ASaveKeepsWhatAnotherWriterSavedMeanwhile) {
  const std::string other =
      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n\"MonthLimit\"=dword:7\n"
      "\"DayLimit\"=dword:1\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"x\"=dword:2\n";
  for (bool group : {true, false}) {
    SCOPED_TRACE(group ? "in a save group" : "at once");
    HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, group ? KEY_ALL_ACCESS : KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    GetDword(key, u"toch", &value);  // the hive as read before the other save
    if (group) {
      ASSERT_EQ(SetDword(key, u"DayLimit", 5), ERROR_SUCCESS);
    }
    WriteHostFile(device.Host(kUserHive), other);
    if (!group) {
      ASSERT_EQ(SetDword(key, u"DayLimit", 5), ERROR_SUCCESS);
    }
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_TRUE(device.Reboot());
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"DayLimit", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(GetDword(key, u"MonthLimit", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Other", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"x", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    RegCloseKey(key);
    std::filesystem::remove(device.Host(kUserHive));
    ASSERT_TRUE(device.Reboot());
  }
}

TEST_F(Registry, InjectedOpenAndCreateFailures) {
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
  RegCloseKey(key);
  // The count covers the next two opens, and the third goes through.
  ce::sim::FailRegistryOpen(2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A count of -1 does not run out: all three tries fail, until a count of 0 ends the fault.
  ce::sim::FailRegistryCreate(-1, ERROR_CANTWRITE);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_CANTWRITE);
  ce::sim::FailRegistryCreate(0);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// One save group: the key opened for writing, two values set, the key
// closed; the answer is the close's.
LONG SaveGroupOf(DWORD a, DWORD b) {
  HKEY key = 0;
  LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_ALL_ACCESS, &key);
  if (r != ERROR_SUCCESS) return r;
  // Both sets must succeed even while a test has a file fault waiting, because a failed save is to
  // be reported by the close.
  EXPECT_EQ(SetDword(key, u"DayLimit", a), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, u"MonthLimit", b), ERROR_SUCCESS);
  return RegCloseKey(key);
}

// The two values as memory holds them, read through a reading handle.
std::pair<DWORD, DWORD> Stored() {
  HKEY key = 0;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The zeros stand for missing values, since the results of the two queries are not checked.
  DWORD a = 0, b = 0;
  GetDword(key, u"DayLimit", &a);
  GetDword(key, u"MonthLimit", &b);
  RegCloseKey(key);
  return {a, b};
}

// The values set while a key is open for writing are written together when
// it closes: one hive rewrite with one fsync of the file and one of its
// folder; a value stored again unchanged writes nothing; changes through a
// reading handle or a hive root are written at once.
TEST_F(Registry, ASaveGroupIsOneWriteAtClose) {
  RegCloseKey(Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane"));
  const std::string empty = ReadHostFile(device.Host(kUserHive));
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The counters run on from earlier work, so the checks below use differences from these starting
  // numbers.
  uint64_t renames = ce::sim::FileOpCount(ce::sim::FileOp::Rename);
  uint64_t syncs = ce::sim::FileOpCount(ce::sim::FileOp::Fsync) + ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir);
  // Sets va to vm, with vm = 12, the 0000000c looked for below. The temporary string lives until
  // the call returns, so its c_str() stays valid for it.
  for (DWORD i = 0; i < 13; ++i) EXPECT_EQ(SetDword(key, (u"v" + std::u16string(1, char16_t(u'a' + i))).c_str(), i), 0);
  EXPECT_EQ(ReadHostFile(device.Host(kUserHive)), empty) << "written before the group closed";
  EXPECT_EQ(Stored().first, 0u);  // other handles see the group's values at once
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Rename) - renames, 1u);
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) + ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir) - syncs, 2u);
  EXPECT_NE(ReadHostFile(device.Host(kUserHive)).find("\"vm\"=dword:0000000c"), std::string::npos);

  uint64_t ops = ce::sim::FileOpCount();
  ASSERT_EQ(SaveGroupOf(0, 0), ERROR_SUCCESS);  // first time: a change
  ops = ce::sim::FileOpCount();
  ASSERT_EQ(SaveGroupOf(0, 0), ERROR_SUCCESS);  // the same again
  // One rename came from the 13 values and one from the first SaveGroupOf(0, 0), which added two
  // missing values. The repeat must not add a third.
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Rename), renames + 2) << "an unchanged group was written";
  EXPECT_LE(ce::sim::FileOpCount() - ops, 8u);  // only the signature checks

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, u"DayLimit", 9), ERROR_SUCCESS);
  EXPECT_NE(ReadHostFile(device.Host(kUserHive)).find("\"DayLimit\"=dword:00000009"), std::string::npos);
  RegCloseKey(key);
}

// Fails each file operation of one group's save in turn: the close reports
// the failure, and both memory and the file keep the previous values of
// the whole group, except when only the final folder sync failed (the file
// then already holds the new hive, and so does memory).
TEST_F(Registry, EveryFailedStepOfASaveKeepsThePreviousHive) {
  RegCloseKey(Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane"));
  ASSERT_EQ(SaveGroupOf(1, 10), ERROR_SUCCESS);
  const std::string before = ReadHostFile(device.Host(kUserHive));
  ASSERT_EQ(SaveGroupOf(2, 20), ERROR_SUCCESS);
  uint64_t start = ce::sim::FileOpCount();
  // This save changes 2, 20 back to 1, 10, so its count includes a real rewrite, and it leaves the
  // state that before describes. The loop uses the count to fail each operation once.
  ASSERT_EQ(SaveGroupOf(1, 10), ERROR_SUCCESS);
  uint64_t ops = ce::sim::FileOpCount() - start;
  ASSERT_GE(ops, 6u);
  for (int err : {EIO, ENOSPC, EROFS}) {
    for (uint64_t n = 1; n <= ops; ++n) {
      ce::sim::FailFileOp(ce::sim::FileOp::Any, n, err);
      LONG r = SaveGroupOf(2, 20);
      // Cleared before the checks, so a fault that has not struck yet cannot hit Stored or the
      // restoring save.
      ce::sim::ClearFileFaults();
      auto [a, b] = Stored();
      if (r == ERROR_SUCCESS) {
        // The failing operation was not one the save depends on (a stat).
        EXPECT_EQ(a, 2u);
        EXPECT_EQ(b, 20u);
      } else {
        EXPECT_EQ(r, err == ENOSPC ? ERROR_DISK_FULL : err == EROFS ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
        // The file itself tells whether the replacement had happened when the step failed. Memory
        // must agree with it for both values, so a mix such as 2 and 10 is a failure in either
        // case.
        bool replaced = ReadHostFile(device.Host(kUserHive)) != before;
        EXPECT_EQ(a, replaced ? 2u : 1u) << "operation " << n;
        EXPECT_EQ(b, replaced ? 20u : 10u) << "operation " << n;
      }
      // Puts 1, 10 back so that each round starts from the same state, and shows that saving works
      // again after a failure.
      ASSERT_EQ(SaveGroupOf(1, 10), ERROR_SUCCESS);
      ASSERT_EQ(ReadHostFile(device.Host(kUserHive)), before);
    }
  }
  // A failed fsync is a failed save, and the file is untouched.
  ce::sim::FailFileOp(ce::sim::FileOp::Fsync, 1, EIO);
  EXPECT_EQ(SaveGroupOf(3, 30), ERROR_WRITE_FAULT);
  EXPECT_EQ(ReadHostFile(device.Host(kUserHive)), before);
  ce::sim::ClearFileFaults();
  EXPECT_EQ(Stored(), std::make_pair(DWORD(1), DWORD(10)));
}

// Four threads share one key, each with its own handle and its own value name, so each must read
// back exactly what it just set, whatever the others write.
TEST_F(Registry, ConcurrentWritersAndReaders) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
      std::u16string name = u"v" + std::u16string(1, char16_t(u'0' + t));
      for (DWORD i = 0; i < 20; ++i) {
        EXPECT_EQ(SetDword(key, name.c_str(), i), ERROR_SUCCESS);
        // 99 is outside the 0 to 19 that are written, so a query that left it untouched could not
        // pass.
        DWORD value = 99;
        EXPECT_EQ(GetDword(key, name.c_str(), &value), ERROR_SUCCESS);
        EXPECT_EQ(value, i);
      }
      RegCloseKey(key);
    });
  for (auto& th : threads) th.join();
  // After the join, the reboot makes the file the source. It must hold the last value of all four
  // threads, so no save may have dropped what another thread had set.
  ASSERT_TRUE(device.Reboot());
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const char16_t* name : {u"v0", u"v1", u"v2", u"v3"}) {
    DWORD value = 0;
    EXPECT_EQ(GetDword(key, name, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 19u);
  }
  RegCloseKey(key);
}

}  // namespace

// The count of a hive's changes moves with every change of it, by a call or
// by an edit of its file, and stays put for reads and for other hives.
TEST_F(Registry, ChangesCountMovesWithEveryChangeOfItsHive) {
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
  ASSERT_EQ(SetDword(key, u"toch", 5), ERROR_SUCCESS);
  struct Case {
    const char* what;
    void (*act)(HKEY key, SimDevice& device);
    bool moves;
  } kCases[] = {
      {"a read", [](HKEY k, SimDevice&) { DWORD v = 0; GetDword(k, u"toch", &v); }, false},
      {"an open and a close", [](HKEY, SimDevice&) {
         HKEY other = 0;
         RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &other);
         RegCloseKey(other);
       }, false},
      {"another hive's change", [](HKEY, SimDevice&) {
         HKEY machine = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Norvane");
         SetDword(machine, u"x", 1);
         RegCloseKey(machine);
       }, false},
      {"a value set", [](HKEY k, SimDevice&) { SetDword(k, u"toch", 6); }, true},
      {"a value deleted", [](HKEY k, SimDevice&) { RegDeleteValueW(k, u"toch"); }, true},
      {"a key made", [](HKEY, SimDevice&) { RegCloseKey(Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane\\New")); },
       true},
      {"the file edited by hand", [](HKEY, SimDevice& d) {
         WriteHostFile(d.Host(kUserHive), "Windows Registry Editor Version 5.00\n"
                                          "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n\"toch\"=dword:1e\n\"x\"=dword:1\n");
       }, true},
  };
  for (const Case& c : kCases) {
    uint64_t before = ce::device::RegistryChanges(HKEY_CURRENT_USER);
    c.act(key, device);
    EXPECT_EQ(ce::device::RegistryChanges(HKEY_CURRENT_USER) != before, c.moves) << c.what;
  }
  EXPECT_EQ(ce::device::RegistryChanges(HKEY(0x1234)), 0u) << "no hive's root";
  RegCloseKey(key);
}

// With the folder watched, a look for a hand edit costs no look at the file
// until the kernel tells of a change in the folder: a host's idle tick makes
// no system call for it, and an edit by hand is still seen at the next look.
TEST_F(Registry, AWatchedFolderIsLookedAtOnlyAfterItChanged) {
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane");
  ASSERT_EQ(SetDword(key, u"toch", 5), ERROR_SUCCESS);
  const int fd = ce::device::WatchRegistryEdits();
  if (fd < 0) {
    RegCloseKey(key);
    GTEST_SKIP() << "no inotify watch on the registry folder here: " << std::strerror(errno);
  }
  struct EndWatch {
    ~EndWatch() { ce::device::EndRegistryWatch(); }
  } endWatch;
  // What the kernel has told so far, taken in as the host's watcher does.
  auto takeTold = [fd] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) ce::device::TakeRegistryEdits();
  };
  auto stats = [] { return ce::sim::FileOpCount(ce::sim::FileOp::Stat); };
  struct Case {
    const char* what;
    void (*act)(HKEY key, SimDevice& device);
    bool moves;
    uint64_t looks;  // looks at the file (stat, or a read: 2) by the RegistryChanges after it
  } kCases[] = {
      {"nothing", [](HKEY, SimDevice&) {}, false, 0},
      {"a read", [](HKEY k, SimDevice&) { DWORD v = 0; GetDword(k, u"toch", &v); }, false, 0},
      {"a value set (kept in the open group)", [](HKEY k, SimDevice&) { SetDword(k, u"toch", 6); }, true, 0},
      {"another hive written", [](HKEY, SimDevice&) {
         HKEY machine = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Norvane");
         SetDword(machine, u"x", 1);
         RegCloseKey(machine);
       }, false, 1},
      {"nothing after it", [](HKEY, SimDevice&) {}, false, 0},
      {"the file edited by hand", [](HKEY, SimDevice& d) {
         WriteHostFile(d.Host(kUserHive), "Windows Registry Editor Version 5.00\n"
                                          "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n\"y\"=dword:1e\n");
       }, true, 2},
      {"another file of the folder", [](HKEY, SimDevice& d) {
         WriteHostFile(d.Host("registry/notes.txt"), "x\n");
       }, false, 1},
  };
  uint64_t looked = stats();
  uint64_t seen = ce::device::RegistryChanges(HKEY_CURRENT_USER);
  EXPECT_EQ(stats() - looked, 1u) << "the watch's first look";
  for (const Case& c : kCases) {
    c.act(key, device);
    takeTold();
    looked = stats();
    uint64_t now = ce::device::RegistryChanges(HKEY_CURRENT_USER);
    EXPECT_EQ(now != seen, c.moves) << c.what;
    EXPECT_EQ(stats() - looked, c.looks) << c.what;
    seen = now;
  }
  DWORD value = 0;
  EXPECT_EQ(GetDword(key, u"y", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x1eu) << "the hand edit is what the key holds";
  // Without the watch every look looks at the file again.
  ce::device::EndRegistryWatch();
  looked = stats();
  ce::device::RegistryChanges(HKEY_CURRENT_USER);
  EXPECT_EQ(stats() - looked, 1u);
  RegCloseKey(key);
}
