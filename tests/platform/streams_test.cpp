// Text streams: what fwprintf writes in text and binary mode, fwscanf
// reading it back, the return values, and failures of flush and close.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ce/device.h"
#include "ce/files.h"
#include "support/device_fixture.h"

namespace {

// Checks text streams against the host file that backs each device path. A test writes through the
// stream, closes it and compares the host bytes, or plants the bytes first and scans them, so the
// writer and the reader are not judged only by each other. File contents are compared after
// fclose, because written text may still sit in the stream until then. The failure tests instead
// arm faults in the simulated device's file operations, or count its syncs.
class Streams : public SimDeviceTest {};

TEST_F(Streams, CountersRoundTripThroughATextFile) {
  const int32_t values[16] = {3660, 2058, 514, 153, 0, 1860, 1034, 258, 78, 0, 660, 110, 22, -13, 0, 8051};
  CEFILE* f = _wfopen(u"\\windows\\nv.need", u"w");
  ASSERT_NE(f, nullptr);
  // The separator goes before every number but the first, so the file starts with a digit and ends
  // without a trailing blank.
  for (int i = 0; i < 16; ++i) EXPECT_GT(fwprintf(f, i ? u" %d" : u"%d", values[i]), 0);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")), "3660 2058 514 153 0 1860 1034 258 78 0 660 110 22 -13 0 8051");

  f = _wfopen(u"\\windows\\nv.need", u"rt");
  ASSERT_NE(f, nullptr);
  int32_t got[16] = {};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fwscanf(f, u"%d", &got[i]), 1) << i;
  EXPECT_EQ(fwscanf(f, u"%d", &got[0]), -1);  // the end
  EXPECT_EQ(fclose(f), 0);
  // Starts at 1 because got[0] was also handed to the scan that hit the end.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(got[i], values[i]);
}

TEST_F(Streams, TextModeWritesAnsiBytesAndCrLf) {
  CEFILE* f = _wfopen(u"\\My Documents\\gprs.log", u"a");
  ASSERT_NE(f, nullptr);
  // The result counts characters, not bytes: the newline, "#GPRS", a blank, "4.96", a blank and
  // three more make 15, though the added carriage return puts 16 bytes in the file.
  EXPECT_EQ(fwprintf(f, u"\n#%s %.2f \u20ac\u4e2d#", u"GPRS", 4.96), 15);
  EXPECT_EQ(fclose(f), 0);
  f = _wfopen(u"\\My Documents\\gprs.log", u"at");
  fwprintf(f, u"\nx");
  fclose(f);
  // The euro sign has a one-byte code, 0x80, in the Windows Western code page; the Chinese
  // character has none there and turns into a question mark. The second open appended, so the
  // first line is still in place.
  EXPECT_EQ(ReadHostFile(device.Host("My Documents/gprs.log")), "\r\n#GPRS 4.96 \x80?#\r\nx");
}

// Texts just short of, at and past the length formatted once on the stack,
// with a character to convert among them, are written whole in both modes.
TEST_F(Streams, TextsAroundTheStackLengthAreWholeAndConverted) {
  for (size_t length : {254u, 255u, 256u, 1000u}) {
    std::u16string wide(length, u'x');
    wide[length / 2] = u'\u20ac';
    std::string ansi(length, 'x');
    ansi[length / 2] = '\x80';
    CEFILE* f = _wfopen(u"\\windows\\long", u"w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwprintf(f, u"%s|%d", wide.c_str(), 42), int(length + 3)) << length;
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(ReadHostFile(device.Host("windows/long")), ansi + "|42") << length;
    f = _wfopen(u"\\windows\\long", u"wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwprintf(f, u"%s", wide.c_str()), int(length)) << length;
    EXPECT_EQ(fclose(f), 0);
    std::string bytes = ReadHostFile(device.Host("windows/long"));
    ASSERT_EQ(bytes.size(), 2 * length);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), length), wide) << length;
  }
}

TEST_F(Streams, BinaryModeIsUtf16AndReadsBack) {
  CEFILE* f = _wfopen(u"\\windows\\b", u"wb");
  ASSERT_NE(f, nullptr);
  fwprintf(f, u"%d\n%d", 7, -8);
  fclose(f);
  // Four characters, two bytes each with the low byte first, and no carriage return before the
  // newline. The length 8 is passed because a plain literal would end at the first zero byte.
  EXPECT_EQ(ReadHostFile(device.Host("windows/b")), std::string("7\0\n\0-\0" "8\0", 8));
  f = _wfopen(u"\\windows\\b", u"rb");
  int32_t a = 0, b = 0;
  // Both targets are int32_t, so %ld must store four bytes, not the eight that a long takes on
  // many 64-bit hosts.
  EXPECT_EQ(fwscanf(f, u"%d %ld", &a, &b), 2);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -8);
  fclose(f);
}

TEST_F(Streams, ScanStopsAtTheFirstFieldThatIsNotANumber) {
  // The result is the number of fields stored, 0 when the first field does not match, and -1 when
  // the text ends before it. A 99 in a or b means the scan left that variable alone.
  struct Case { const char* text; const char16_t* format; int result; int32_t a, b; };
  // In "a=3;b=4" the comma of the format fails against the semicolon after one field, so the
  // result is 1. With "%2d%d" the width cuts 12345 into 12 and 345. 4294967295 is one below 2 to
  // the 32nd and wraps to -1.
  const Case cases[] = {
      {"1 2", u"%d %d", 2, 1, 2},
      {"  -5\r\n\t+6 tail", u"%d%d", 2, -5, 6},
      {"1 two", u"%d %d", 1, 1, 99},
      {"word", u"%d", 0, 99, 99},
      {"", u"%d", -1, 99, 99},
      {"   ", u" %d", -1, 99, 99},
      {"a=3,b=4", u"a=%d,b=%d", 2, 3, 4},
      {"a=3;b=4", u"a=%d,b=%d", 1, 3, 99},
      {"4294967295 2147483648", u"%d %d", 2, -1, INT32_MIN},  // 32-bit wrap
      {"12345", u"%2d%d", 2, 12, 345},
      {"- 5", u"%d", 0, 99, 99},
  };
  for (const Case& c : cases) {
    WriteHostFile(device.Host("windows/s"), c.text);
    CEFILE* f = _wfopen(u"\\windows\\s", u"r");
    ASSERT_NE(f, nullptr);
    int32_t a = 99, b = 99;
    // Both addresses are passed even when the format has a single field; the extra one is ignored.
    EXPECT_EQ(fwscanf(f, c.format, &a, &b), c.result) << c.text;
    EXPECT_EQ(a, c.a) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
    fclose(f);
  }
}

TEST_F(Streams, OpenErrorsAndBadModes) {
  EXPECT_EQ(_wfopen(u"\\windows\\missing", u"r"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(_wfopen(u"\\..\\x", u"w"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // An empty mode, an unknown first letter, the update sign and an unknown letter after a valid
  // one are each refused.
  for (const char16_t* mode : {u"", u"x", u"r+", u"wz"}) {
    EXPECT_EQ(_wfopen(u"\\windows\\x", mode), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  CEFILE* f = _wfopen(u"\\windows\\x", u"w");
  int32_t v;
  EXPECT_EQ(fwscanf(f, u"%d", &v), -1);  // not open for reading
  fclose(f);
  // Reading can open the file because the "w" stream above created it.
  f = _wfopen(u"\\windows\\x", u"r");
  EXPECT_LT(fwprintf(f, u"x"), 0);  // not open for writing
  fclose(f);
}

TEST_F(Streams, FailedWritesAndSyncsAreReported) {
  struct Case { const char16_t* mode; ce::sim::FileOp op; };
  // The sync fault is paired with "wc" alone, since a plain "w" stream makes no sync that could
  // fail.
  const Case cases[] = {
      {u"w", ce::sim::FileOp::Write}, {u"wc", ce::sim::FileOp::Write}, {u"wc", ce::sim::FileOp::Fsync},
      {u"w", ce::sim::FileOp::Close},
  };
  for (const Case& c : cases) {
    CEFILE* f = _wfopen(u"\\windows\\x", c.mode);
    ASSERT_NE(f, nullptr);
    fwprintf(f, u"%d", 1);
    // The fault is armed after fwprintf, so a failing write shows that the digit was still held
    // back and reached the file only in fclose.
    ce::sim::FailFileOp(c.op, 1, ENOSPC);
    EXPECT_EQ(fclose(f), -1);
    ce::sim::ClearFileFaults();
  }
  // Without "c", fflush does not sync; with it, it does.
  for (bool commit : {false, true}) {
    CEFILE* f = _wfopen(u"\\windows\\x", commit ? u"wc" : u"w");
    fwprintf(f, u"1");
    // The counter keeps running across streams, so only the difference from this point is
    // compared.
    uint64_t before = ce::sim::FileOpCount(ce::sim::FileOp::Fsync);
    EXPECT_EQ(fflush(f), 0);
    EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) - before, commit ? 1u : 0u);
    // Nothing written since: the close does not sync again.
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) - before, commit ? 1u : 0u);
  }
  // A commit stream closed without an fflush still syncs once.
  CEFILE* f = _wfopen(u"\\windows\\x", u"wc");
  fwprintf(f, u"1");
  uint64_t before = ce::sim::FileOpCount(ce::sim::FileOp::Fsync);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) - before, 1u);
}

}  // namespace

namespace {

TEST_F(Streams, MoreStreamsOpenAtOnceThanThePoolHolds) {
  // All nine are open before the first is closed. Nine shares no factor with the closing step of
  // 4, so the order is 0, 4, 8, 3, 7, 2, 6, 1, 5 and each is closed once; with eight, some would
  // be closed twice.
  constexpr int kStreams = 9;
  CEFILE* files[kStreams] = {};
  const std::u16string names[kStreams] = {u"\\windows\\s0", u"\\windows\\s1", u"\\windows\\s2",
                                          u"\\windows\\s3", u"\\windows\\s4", u"\\windows\\s5",
                                          u"\\windows\\s6", u"\\windows\\s7", u"\\windows\\s8"};
  // Round 0 creates the files and round 1 appends, so s3 ends up with 30 and 31 on two lines.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kStreams; ++i) {
      files[i] = _wfopen(names[i].c_str(), round ? u"a" : u"w");
      ASSERT_NE(files[i], nullptr) << i;
    }
    // File 0 gets one digit and a newline, 2 characters; the others get two digits and a newline,
    // 3.
    for (int i = 0; i < kStreams; ++i) EXPECT_EQ(fwprintf(files[i], u"%d\n", i * 10 + round), 2 + (i > 0));
    // Closed in an order unlike the opening one, so pool and heap records mix.
    for (int i = 0; i < kStreams; ++i) EXPECT_EQ(fclose(files[(i * 4) % kStreams]), 0);
  }
  for (int i = 0; i < kStreams; ++i) {
    CEFILE* f = _wfopen(names[i].c_str(), u"r");
    ASSERT_NE(f, nullptr);
    int32_t a = -1, b = -1;
    EXPECT_EQ(fwscanf(f, u"%d %d", &a, &b), 2);
    EXPECT_EQ(a, i * 10);
    EXPECT_EQ(b, i * 10 + 1);
    EXPECT_EQ(fclose(f), 0);
  }
}

// Texts longer than the stream's own room, after short ones and between
// them, come out whole and in order in both modes.
TEST_F(Streams, LongTextsComeOutWholeInBothModes) {
  std::u16string line(3000, u'a');
  line += u'\n';
  std::u16string huge(9000, u'z');
  struct Case { const char16_t* mode; bool text; };
  for (const Case& c : {Case{u"w", true}, Case{u"wb", false}}) {
    CEFILE* f = _wfopen(u"\\windows\\long", c.mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwprintf(f, u"%d|", 1), 2);
    // The count is 3001 in both modes, although text mode stores one byte more for the carriage
    // return.
    EXPECT_EQ(fwprintf(f, u"%s", line.c_str()), int(line.size()));
    EXPECT_EQ(fwprintf(f, u"%s", huge.c_str()), int(huge.size()));
    EXPECT_EQ(fwprintf(f, u"|%d", 2), 2);
    EXPECT_EQ(fclose(f), 0);
    std::u16string all = u"1|" + line + huge + u"|2";
    std::string expected;
    for (char16_t ch : all) {
      if (c.text) {
        if (ch == u'\n') expected += '\r';
        expected += char(ch);
      } else {
        // Binary mode stores the low byte of each character first, so 'a' becomes 0x61 0x00.
        expected += char(ch & 0xFF);
        expected += char(ch >> 8);
      }
    }
    EXPECT_EQ(ReadHostFile(device.Host("windows/long")), expected) << (c.text ? "text" : "binary");
  }
}

// The numbers and blanks fill 13890 bytes, so some numbers may lie across a refill of the buffer;
// one read in two halves would fail the comparison with i.
TEST_F(Streams, ReadingLongerThanOneBufferScansEveryNumber) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i) + " ";
  WriteHostFile(device.Host("windows/many"), text);
  CEFILE* f = _wfopen(u"\\windows\\many", u"r");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 3000; ++i) {
    int32_t v = -1;
    ASSERT_EQ(fwscanf(f, u"%d", &v), 1) << i;
    ASSERT_EQ(v, i);
  }
  int32_t v = 0;
  // Only the last blank is left, and skipping it reaches the end, so the result is -1 and not 0.
  EXPECT_EQ(fwscanf(f, u"%d", &v), -1);
  EXPECT_EQ(fclose(f), 0);
}

}  // namespace
