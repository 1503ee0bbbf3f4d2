// Strict parsing of the untrusted texts the Linux network backend reads:
// sysfs values, interface names, nmcli and mmcli answers, the route table.
#include <gtest/gtest.h>

#include "platform/net/linux_sysfs.h"
#include "platform/net/linux_tools.h"

using namespace ce::linuxnet;

// At most 15 characters pass, which leaves room for the zero in the kernel's 16-byte name. The
// name becomes a folder under sysfs, so a slash, "." and ".." must fail, while "..." is an
// ordinary name.
TEST(LinuxNetParse, InterfaceNames) {
  struct { const char* name; bool valid; } cases[] = {
      {"eth0", true},           {"wwan0", true},          {"a", true},
      {"123456789012345", true}, {"1234567890123456", false}, {"", false},
      {".", false},             {"..", false},            {"...", true},
      {"a/b", false},           {"../etc", false},        {"ppp\n0", false},
      {"tab\t", false},         {"del\x7f", false},       {"has blank", false},
      {"eth0:1", false},        {"-dash", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidInterfaceName(c.name), c.valid) << c.name;
}

TEST(LinuxNetParse, UnsignedValues) {
  // The last text is given with its length so that the zero byte inside it survives. Its literal
  // is split because "\02" would be read as a single octal escape.
  struct { std::string text; bool ok; uint64_t value; } cases[] = {
      {"0", true, 0},
      {"12345\n", true, 12345},
      {"18446744073709551615\n", true, UINT64_MAX},
      {"18446744073709551616", false, 0},   // overflow
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"\n", false, 0},
      {"12\n\n", false, 0},                 // only one trailing newline
      {" 12", false, 0},
      {"12 ", false, 0},
      {"+12", false, 0},
      {"-1", false, 0},
      {"0x10", false, 0},
      {"12abc", false, 0},
      {std::string("1\0" "2", 3), false, 0},
  };
  for (const auto& c : cases) {
    // 777 is no expected value, so it shows that a refused text leaves the output alone.
    uint64_t v = 777;
    EXPECT_EQ(ParseSysfsUnsigned(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 777u) << "value (untouched on error): " << c.text;
  }
}

TEST(LinuxNetParse, SignedAndHexValues) {
  // The negative range reaches one further than the positive: 9223372036854775808 fails without a
  // sign and passes with a minus.
  struct { const char* text; bool ok; int64_t value; } signedCases[] = {
      {"-1\n", true, -1}, {"1000\n", true, 1000}, {"-", false, 0}, {"--1", false, 0},
      {"9223372036854775807", true, INT64_MAX}, {"9223372036854775808", false, 0},
      {"-9223372036854775808", true, INT64_MIN}, {"-9223372036854775809", false, 0},
  };
  for (const auto& c : signedCases) {
    int64_t v = 0;
    EXPECT_EQ(ParseSysfsSigned(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // The prefix is required in either case of the letter x, and the value must fit in 32 bits:
  // 0xffffffff passes, 0x100000000 does not.
  struct { const char* text; bool ok; uint32_t value; } hexCases[] = {
      {"0x1003\n", true, 0x1003}, {"0X41", true, 0x41}, {"0xffffffff", true, 0xffffffffu},
      {"0x100000000", false, 0},  {"0x", false, 0},     {"1003", false, 0},
      {"0xg1", false, 0},         {"0x1 ", false, 0},
  };
  for (const auto& c : hexCases) {
    uint32_t v = 0;
    EXPECT_EQ(ParseSysfsHex32(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(LinuxNetParse, OperStateWords) {
  OperState s;
  EXPECT_TRUE(ParseOperState("up\n", &s));
  EXPECT_EQ(s, OperState::Up);
  EXPECT_TRUE(ParseOperState("lowerlayerdown", &s));
  EXPECT_EQ(s, OperState::LowerLayerDown);
  // The words are matched exactly, in lower case, with one trailing newline as the only extra
  // allowed.
  EXPECT_FALSE(ParseOperState("UP", &s));
  EXPECT_FALSE(ParseOperState("up \n", &s));
  EXPECT_FALSE(ParseOperState("", &s));
}

TEST(LinuxNetParse, LinkClassification) {
  // Bit 0x1 is IFF_UP, and 0x1002 lacks it. Bit 0x40, IFF_RUNNING, matters only when the operstate
  // is Unknown: 0x1003 lacks it and is still Connected with Up, whereas Unknown needs both that
  // bit and a known carrier.
  struct { uint32_t flags; OperState op; std::optional<bool> carrier; LinkPhase phase; } cases[] = {
      {0x1003, OperState::Up, true, LinkPhase::Connected},
      {0x1002, OperState::Up, true, LinkPhase::Down},  // admin down wins
      {0x1003, OperState::Down, false, LinkPhase::WaitCarrier},
      {0x1003, OperState::LowerLayerDown, false, LinkPhase::WaitCarrier},
      {0x1003, OperState::Dormant, true, LinkPhase::Dormant},
      {0x1003, OperState::NotPresent, std::nullopt, LinkPhase::Down},
      {0x10d1, OperState::Unknown, true, LinkPhase::Connected},  // tun/ppp: running + carrier
      {0x10d1, OperState::Unknown, false, LinkPhase::WaitCarrier},
      {0x10d1, OperState::Unknown, std::nullopt, LinkPhase::WaitCarrier},
      {0x1091 & ~0x40u, OperState::Unknown, true, LinkPhase::WaitCarrier},  // not running
  };
  for (const auto& c : cases) {
    LinkSample s;
    s.flags = c.flags;
    s.operstate = c.op;
    s.carrier = c.carrier;
    EXPECT_EQ(ClassifyLink(s), c.phase) << std::hex << c.flags << " " << static_cast<int>(c.op);
  }
}

TEST(LinuxNetParse, NmcliProfileNames) {
  // nmcli puts a backslash before a colon or a backslash within a name. Any other escape, or a
  // backslash at the end of a line, drops that line alone, and an empty line is skipped. The last
  // name counts without a newline.
  auto names = ParseNmcliNames("Wired connection 1\nHome\\:5G\nback\\\\slash\n\nbad\\x\ntrail\\\nlast");
  std::vector<std::string> expected = {"Wired connection 1", "Home:5G", "back\\slash", "last"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(ParseNmcliNames("").empty());
  EXPECT_TRUE(ParseNmcliRunning("running\n"));
  EXPECT_FALSE(ParseNmcliRunning("asleep\n"));
  EXPECT_FALSE(ParseNmcliRunning(""));
}

TEST(LinuxNetParse, MmcliSignalQuality) {
  // No value is kept apart from 0 percent, which is a real reading. Numbers above 100 are refused
  // rather than cut down to 100.
  struct { const char* out; std::optional<uint32_t> percent; } cases[] = {
      {"modem.generic.state : connected\nmodem.generic.signal-quality.value : 75\n"
       "modem.generic.signal-quality.recent : yes\n", 75},
      {"modem.generic.signal-quality.value        : 0\n", 0},
      {"modem.generic.signal-quality.value : 100", 100},
      {"modem.generic.signal-quality.value : 101\n", std::nullopt},
      {"modem.generic.signal-quality.value : --\n", std::nullopt},
      {"modem.generic.signal-quality.value : -5\n", std::nullopt},
      {"modem.generic.signal-quality.value :\n", std::nullopt},
      {"error: couldn't find modem\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMmcliSignalQuality(c.out), c.percent) << c.out;

  // The modem's number is what follows the last slash of its path, here 3. A path that ends in the
  // slash has no number and gives no modem.
  EXPECT_EQ(ParseMmcliFirstModem("modem-list.length : 1\n"
                                 "modem-list.value[1] : /org/freedesktop/ModemManager1/Modem/3\n"),
            3u);
  EXPECT_EQ(ParseMmcliFirstModem("modem-list.length : 0\n"), std::nullopt);
  EXPECT_EQ(ParseMmcliFirstModem("modem-list.value[1] : /org/x/Modem/\n"), std::nullopt);
}

TEST(LinuxNetParse, PercentToRawSignal) {
  // The scale is percent * 65535 / 100 rounded down: 1 gives 655 from 655.35, and 50 gives 32767
  // from 32767.5. Anything above 100 counts as 100.
  struct { uint32_t percent, raw; } cases[] = {{0, 0}, {1, 655}, {50, 32767}, {100, 65535}, {250, 65535}};
  for (const auto& c : cases) EXPECT_EQ(PercentToRawSignal(c.percent), c.raw) << c.percent;
}

TEST(LinuxNetParse, DefaultRouteInterface) {
  const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  // A default route has destination 00000000 and needs bit 0x1 in its flags, so 0003 passes and
  // 0002 does not. The lowest metric wins whatever the order of the lines: wwan0 with 50 beats
  // wlan0 with 600.
  struct { std::string body; std::string iface; } cases[] = {
      {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", "eth0"},
      {"wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "wwan0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n", "wwan0"},
      {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},  // not default
      {"eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},  // not up
      {"../x\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", ""},  // bad name
      {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0\n", ""},  // bad metric
      {"eth0 00000000\n", ""},
      {"", ""},
  };
  // Each body follows the header line, which must not be taken for a route. With no usable route
  // the answer is an empty name.
  for (const auto& c : cases) EXPECT_EQ(ParseDefaultRouteInterface(header + c.body), c.iface) << c.body;
}

TEST(LinuxNetParse, Utf8ToUtf16) {
  // A character above U+FFFF becomes two units: U+1F4F6 is 0xD83D followed by 0xDCF6. Bytes that
  // are not valid UTF-8 fail the whole text instead of being replaced.
  struct { std::string in; bool ok; std::u16string out; } cases[] = {
      {"eth0", true, u"eth0"},
      {"Caf\xc3\xa9", true, u"Caf\u00e9"},
      {"\xe2\x82\xac", true, u"\u20ac"},
      {"\xf0\x9f\x93\xb6", true, u"\U0001F4F6"},
      {"\xc0\xaf", false, u""},          // overlong
      {"\xed\xa0\x80", false, u""},      // surrogate
      {"\xf4\x90\x80\x80", false, u""},  // above U+10FFFF
      {"\xe2\x82", false, u""},          // truncated
      {"\x80", false, u""},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(Utf8ToUtf16(c.in, &out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(LinuxNetParse, TruncationKeepsSurrogatePairsWhole) {
  // The limit of 4 passed below does not count the terminating zero, so the buffer needs 5 units.
  char16_t buf[5];
  CopyTruncated(u"abcdef", buf, 4);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  // The text is five units long. Cutting at 4 would leave the first half of the pair alone, so the
  // copy stops after 3.
  CopyTruncated(u"abc\U0001F4F6", buf, 4);  // pair would be cut after its first half
  EXPECT_EQ(std::u16string(buf), u"abc");
  CopyTruncated(u"ab", buf, 4);
  EXPECT_EQ(std::u16string(buf), u"ab");
}
