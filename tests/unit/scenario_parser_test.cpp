// The scenario language's parser: lines, strings and escapes, value forms,
// and whole commands, good and malformed.
#include <gtest/gtest.h>

#include "host/sim/dialog_identity.h"
#include "host/sim/runner.h"
#include "host/sim/script_lexer.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

// Turns a script that should be well formed into its lines. A refusal is recorded with the lexer's
// message but does not stop the caller, which gets back whatever lines were filled in, so callers
// check the size with ASSERT_EQ before they index.
std::vector<ScriptLine> Lex(const std::string& text) {
  std::vector<ScriptLine> lines;
  std::string error;
  EXPECT_TRUE(LexScript(text, &lines, &error)) << error;
  return lines;
}

// One script carries several rules at once: lines holding only a comment or nothing yield no
// ScriptLine but still count in the numbering, a trailing comment and the carriage return before
// the newline leave no token, and escapes are decoded only between quotes.
TEST(ScenarioLexer, WordsStringsCommentsAndLineNumbers) {
  auto lines = Lex("# heading\n\nreg set HKCU\\SOFTWARE\\Norvane \"connect\" text 60 \"GPRS\"  # trailing\r\n"
                   "expect file \"\\\\My Documents\\\\gprs.log\" \"\\r\\n#a\\\"b\\x41\\0\"\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 3);
  // The seven are reg, set, the key, connect, text, 60 and GPRS; an eighth would mean that the
  // comment or the \r had leaked in.
  ASSERT_EQ(lines[0].tokens.size(), 7u);
  EXPECT_EQ(lines[0].tokens[2].text, "HKCU\\SOFTWARE\\Norvane");  // no escapes outside strings
  EXPECT_FALSE(lines[0].tokens[2].quoted);
  EXPECT_TRUE(lines[0].tokens[3].quoted);
  EXPECT_EQ(lines[1].number, 4);
  EXPECT_EQ(lines[1].tokens[2].text, "\\My Documents\\gprs.log");
  // The length is given because the text ends in a zero byte, which a plain C string would lose:
  // \r, \n, #, a, the quote, b, A (from \x41) and \0 make 8.
  EXPECT_EQ(lines[1].tokens[3].text, std::string("\r\n#a\"bA\0", 8));
}

TEST(ScenarioLexer, HashInsideAStringIsText) {
  auto lines = Lex("echo \"# not a comment\"");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].tokens[1].text, "# not a comment");
}

TEST(ScenarioLexer, MalformedStringsNameTheLine) {
  struct Case { const char* text; const char* error; };
  const Case cases[] = {
      {"echo \"open", "line 1: unterminated string"},
      {"echo ok\necho \"a\\q\"", "line 2: unknown escape \\q"},
      {"echo \"\\x4\"", "line 1: \\x needs two hex digits"},
      {"echo \"ends with \\", "line 1: unterminated string"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(LexScript(c.text, &lines, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ScenarioValues, Durations) {
  struct Case { const char* text; bool ok; uint64_t ms; };
  // A unit is required, a sign is refused, and a decimal point needs digits after it. Fractions
  // are exact or refused, never rounded: 3.2s is 3200 ms and 0.5m is 30000 ms, but 1.0005s would
  // be 1000.5 ms.
  const Case cases[] = {
      {"500ms", true, 500}, {"3.2s", true, 3200}, {"5m", true, 300000}, {"1h", true, 3600000},
      {"0s", true, 0},      {"0.5m", true, 30000}, {"1.0005s", false, 0},  // finer than 1 ms
      {"5", false, 0},      {"-1s", false, 0},     {"s", false, 0},       {"1.s", false, 0},
      {"2x", false, 0},     {"1.5ms", false, 0},   {"10ms", true, 10},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a parser that reports success without storing a result fails the
    // comparison. After a refusal the value is left unchecked.
    uint64_t ms = 99;
    EXPECT_EQ(ParseDuration(c.text, &ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
}

TEST(ScenarioValues, NumbersPointsRectsColoursHex) {
  int64_t v = 0;
  EXPECT_TRUE(ParseInteger("-12", &v));
  EXPECT_EQ(v, -12);
  // Hexadecimal needs the 0x prefix: 1*256 + 15*16 + 4 = 500. Without it, letters make the number
  // malformed, as in "12a" below.
  EXPECT_TRUE(ParseInteger("0x1f4", &v));
  EXPECT_EQ(v, 500);
  EXPECT_FALSE(ParseInteger("12a", &v));
  EXPECT_FALSE(ParseInteger("", &v));
  EXPECT_FALSE(ParseInteger("+5", &v));
  uint32_t u = 0;
  // Negative input is taken as its 32-bit pattern, so -1 gives all ones, while 4294967296 (2^32)
  // is refused instead of wrapping to 0.
  EXPECT_TRUE(ParseU32("-1", &u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_TRUE(ParseU32("0x80004005", &u));
  EXPECT_EQ(u, 0x80004005u);
  EXPECT_FALSE(ParseU32("4294967296", &u));
  POINT p{};
  EXPECT_TRUE(ParsePoint("30,-2", &p));
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, -2);
  EXPECT_FALSE(ParsePoint("30", &p));
  EXPECT_FALSE(ParsePoint("1,2,3", &p));
  RECT r{};
  EXPECT_TRUE(ParseRect("25,0,137,2", &r));
  EXPECT_EQ(r.right, 137);
  // The trailing comma leaves an empty fourth number, which is refused and not read as 0.
  EXPECT_FALSE(ParseRect("25,0,137,", &r));
  COLORREF c = 0;
  EXPECT_TRUE(ParseColor("#1E5AC8", &c));
  // Scripts write red, green, blue, but a COLORREF keeps red in the lowest byte, so 1E 5A C8 comes
  // out as C8 5A 1E.
  EXPECT_EQ(c, 0x00C85A1Eu);
  EXPECT_FALSE(ParseColor("1E5AC8", &c));
  std::string bytes;
  EXPECT_TRUE(ParseHexBytes("5c,00,41,00", &bytes));
  EXPECT_EQ(bytes, std::string("\x5c\0\x41\0", 4));
  // The commas are optional. The string still holds four bytes from the call before, so a size of
  // 4 also shows that the result replaces the old content; appending would give 8.
  EXPECT_TRUE(ParseHexBytes("5c004100", &bytes));
  EXPECT_EQ(bytes.size(), 4u);
  // Each byte takes exactly two digits, and a comma must be followed by another byte.
  EXPECT_FALSE(ParseHexBytes("5c,0", &bytes));
  EXPECT_FALSE(ParseHexBytes("5c,", &bytes));
  EXPECT_FALSE(ParseHexBytes("zz", &bytes));
}

TEST(ScenarioValues, DatesAndTimes) {
  SYSTEMTIME t{};
  EXPECT_TRUE(ParseDate("2008-02-03", &t));
  // The script gives no weekday, so the parser has to work it out; SYSTEMTIME counts from Sunday
  // as 0.
  EXPECT_EQ(t.wDayOfWeek, 0);  // a Sunday
  EXPECT_TRUE(ParseDate("2008-02-29", &t));
  // The day is checked against the month and year: 29 February exists in 2008 but not in 2007.
  EXPECT_FALSE(ParseDate("2007-02-29", &t));
  EXPECT_FALSE(ParseDate("2008-13-01", &t));
  EXPECT_FALSE(ParseDate("2008-2-3", &t));
  EXPECT_TRUE(ParseClock("22:30", &t));
  EXPECT_EQ(t.wHour, 22);
  EXPECT_TRUE(ParseClock("09:05:59", &t));
  EXPECT_EQ(t.wSecond, 59);
  EXPECT_FALSE(ParseClock("24:00", &t));
  EXPECT_FALSE(ParseClock("9:05", &t));
}

// Lines are only lexed and compiled here, not run, so commands such as "load" or "tap" need no
// device. Compile errors start with the words of the command, lexer errors with the line number,
// and the table's one error column serves both.
TEST(ScenarioCommands, GoodAndMalformedLines) {
  struct Case { const char* line; const char* error; };  // error "" = compiles
  // Near-identical rows mark the limits. "GPRS" fits a field of 60 but not one of 4, so a text
  // must be shorter than its field. \windows\nv.need compiles bare but fails in quotes, where \w
  // is read as an escape. After "dialog choose 1010", quoted "Red" is an entry's text, while bare
  // Red must be an index. "missing" is accepted by "expect reg" but not by "reg set". An unknown
  // second word, as in "dialog close", reports the first word as the unknown command.
  const Case cases[] = {
      {"screen 480x640", ""},
      {"screen 480", "screen: screen size must be WIDTHxHEIGHT, not \"480\""},
      {"time 2008-02-03 09:05", ""},
      {"time 2008-02-03", "time: missing time"},
      {"reg set HKCU\\SOFTWARE\\Norvane \"DayLimit\" dword 500", ""},
      {"reg set HKCU\\SOFTWARE\\Norvane \"connect\" text 60 \"GPRS\"", ""},
      {"reg set HKCU\\SOFTWARE\\Norvane \"connect\" text 4 \"GPRS\"", "reg set: the text does not fit the field"},
      {"reg set HKCU\\SOFTWARE\\Norvane logpath hex 5c,00", ""},
      {"reg set HKXX\\SOFTWARE \"a\" dword 1", "reg set: registry key must start with HKCU\\ or HKLM\\, not \"HKXX\\SOFTWARE\""},
      {"reg set HKCU\\SOFTWARE\\Norvane \"a\" missing", "reg set: value must be dword, text, hex or sz"},
      {"expect reg HKCU\\SOFTWARE\\Norvane \"a\" missing", ""},
      {"file write \"\\\\windows\\\\nv.need\" \"1\\r\\n2\"", ""},
      {"file write \\windows\\nv.need hex 31,0d,0a", ""},
      {"file write \"\\windows\\nv.need\" \"1\"", "line 1: unknown escape \\w"},
      {"expect file \"\\\\My Documents\\\\gprs.log\" missing", ""},
      {"expect pixel 3,60 #F2F5FA # a comment after a colour", ""},
      {"echo a#b", ""},
      {"net entry \"GPRS\"", ""},
      {"net stats GPRS in 1521600 out 321600 bps 115200 dur 20m", ""},
      {"net stats GPRS speed 5", "net stats: stats: in N, out N, bps N or dur DURATION"},
      {"net stats fail GPRS 0x80004005", ""},
      {"net connmgr waiting*3 connected", ""},
      {"net connmgr fail:0x80004005", ""},
      {"net connmgr fail:5", "net connmgr: connmgr step must be STATUS[*POLLS] or fail:HRESULT[*POLLS], not \"fail:5\""},
      {"net line fail open -1 device 0", ""},
      {"net line fail dial -1", "net line fail: line step must be initialize, negotiate-api, negotiate-ext, devcaps, open, status, close or shutdown"},
      {"load", ""},
      {"load now", "load: unexpected \"now\""},
      {"advance 1.5s", ""},
      {"advance soon", "advance: duration must be a duration such as 500ms, 3.2s, 5m or 1h, not \"soon\""},
      {"tick", ""},
      {"tick 0", "tick: count must be 1..100000"},
      {"tap 24,5", ""},
      {"tap screen 24,60", ""},
      {"hold 100,5 for 1s", ""},
      {"key action", ""},
      {"key f1", "key: key must be action, enter, up, down, left, right, escape, tab, space or back"},
      {"send clearcache", ""},
      {"send queryrefresh reset", ""},
      {"send hello", "send: message must be clearcache, queryrefresh, select, unselect, action, navigation or destroy"},
      {"answer yes", ""},
      {"expect text \"Offline\"", ""},
      {"expect draw FillRect rect 25,0,137,2 color #FF0000", ""},
      {"expect draw DrawTextW text \"x\" sparkle", "expect draw: draw attribute must be text, rect, pos (or at), end, color, bkcolor, flags, icon, font, weight, bold, italic or underline"},
      {"expect no draw DrawIconEx icon 114", ""},
      {"expect pixel item 3,3 #F2F5FA", ""},
      {"expect msgbox \"Delete logfile ?\" caption \"Norvane\" flags 4", ""},
      {"expect next-timer 32s", ""},
      {"expect state DayIn 1485", ""},
      {"expect state SessionStart.wHour 9", ""},
      {"expect state NoSuchField 1", "expect state: there is no state field \"NoSuchField\""},
      {"expect net calls RasHangUp 1", ""},
      {"expect net bogus 1", "expect net: calls OP, live-requests, double-releases, releases, connections, open-lines or line-apps"},
      {"expect item none", ""},
      {"expect height 24", ""},
      {"send destroy", ""},
      {"expect no timer", ""},
      {"expect draw DrawIconEx icon 128 at 3,4", ""},
      {"menu \"Change view\"", ""},
      {"menu", "menu: missing menu item text"},
      {"dialog set 1001 \"text\"", ""},
      {"dialog set 70000 \"text\"", "dialog set: control id must be 0..65535"},
      {"dialog set x \"text\"", "dialog set: control id must be an integer, not \"x\""},
      {"dialog type \"...\"", ""},
      {"dialog click 1042", ""},
      {"dialog choose 1010 \"Red\"", ""},
      {"dialog choose 1010 2", ""},
      {"dialog choose 1010 -1", "dialog choose: entry index must be 0..65535"},
      {"dialog choose 1010 Red", "dialog choose: entry index must be an integer, not \"Red\""},
      {"dialog ok", ""},
      {"dialog cancel", ""},
      {"dialog done", ""},
      {"dialog ok now", "dialog ok: unexpected \"now\""},
      {"dialog close", "unknown command \"dialog\""},
      {"answer no", ""},
      {"answer maybe", "answer: answer must be yes, no, ok or cancel"},
      {"skip unless dialog", ""},
      {"skip if dialog", ""},
      {"skip if menu", "skip: skip unless dialog or skip if dialog"},
      {"expect menu", ""},
      {"expect menu at 120,24", ""},
      {"expect menu at screen 120,70", ""},
      {"expect menu at", "expect menu: missing menu position"},
      {"expect no menu", ""},
      {"expect menu item \"DISCONNECT\"", ""},
      {"expect no menu item \"CONNECT\"", ""},
      {"expect dialog \"Tariff\"", ""},
      {"expect dialog 104", ""},
      {"expect dialog 0", "expect dialog: dialog template id must be 1..65535"},
      {"expect no dialog", ""},
      {"expect control 1003 text \"300\"", ""},
      {"expect control 1005 checked 1", ""},
      {"expect control 1027 selection 1", ""},
      {"expect control 1027 selection \"kB\"", ""},
      {"expect control 1027 enabled", "expect control: expect control ID text \"s\", checked N or selection N|\"s\""},
      {"expect control 1005 checked yes", "expect control: number must be an integer, not \"yes\""},
      {"frobnicate", "unknown command \"frobnicate\""},
      {"\"load\"", "unknown command \"load\""},  // a quoted word is not a command
  };
  for (const Case& c : cases) {
    std::vector<ScriptLine> lines;
    std::string error;
    // A line the lexer refuses leaves nothing to compile, so its message is checked here. A row
    // that expects "" still fails on this path, because the message is not empty.
    if (!LexScript(c.line, &lines, &error)) {
      EXPECT_EQ(error, c.error) << c.line;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.line;
    Command command;
    bool ok = CompileLine(lines[0], &command, &error);
    // An empty error column means the line must compile. Comparing the two flags catches both a
    // good line refused and a bad one accepted; the wording is compared only after a refusal.
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.line << ": " << error;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.line;
    }
  }
}

// A template as the resource compiler writes it: header, no menu, no class,
// the caption, the font, then items on 4-byte boundaries.
std::vector<uint8_t> DialogTemplate(const std::u16string& caption, const std::vector<uint16_t>& ids) {
  std::vector<uint8_t> t;
  // Template words are little-endian, low byte first.
  auto word = [&](uint16_t w) {
    t.push_back(uint8_t(w & 0xFF));
    t.push_back(uint8_t(w >> 8));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) word(uint16_t(c));
    word(0);
  };
  // The style is one 32-bit value written as two words, low half first. DS_SETFONT matters because
  // it announces the point size and typeface that follow the caption.
  word(0x40);  // DS_SETFONT
  word(0x8000);
  word(0), word(0);
  word(uint16_t(ids.size()));
  // Position and size, x, y, cx and cy, are left at zero.
  for (int i = 0; i < 4; ++i) word(0);
  word(0), word(0);  // no menu, no class
  text(caption);
  word(8), text(u"MS Shell Dlg");
  // Padding goes before an item, never after the last one. With a six-letter caption the header
  // ends at byte 64 and each item takes 28 bytes, so none is added; a seven-letter caption would
  // end at 66 and need two bytes.
  for (uint16_t id : ids) {
    while (t.size() % 4) t.push_back(0);
    for (int i = 0; i < 8; ++i) word(0);  // style, extended style, x, y, cx, cy
    word(id);
    // 0xFFFF says that a predefined class number follows in place of a class name.
    word(0xFFFF), word(0x0081);  // EDIT
    text(u"x");
    word(0);  // no creation data
  }
  return t;
}

TEST(ScenarioDialogs, TemplateCaptionAndControlIds) {
  auto t = DialogTemplate(u"Tariff", {1003, 0xFFFF, 1005});
  DialogIdentity id;
  std::string error;
  ASSERT_TRUE(ParseDialogIdentity(t.data(), t.size(), &id, &error)) << error;
  EXPECT_EQ(id.caption, u"Tariff");
  EXPECT_EQ(id.controlIds, (std::vector<uint16_t>{1003, 1005}));  // the static id is no identity
}

TEST(ScenarioDialogs, TemplateCutShortAnywhereIsRefused) {
  auto t = DialogTemplate(u"Limits", {1002, 1003});
  // Only the length passed shrinks; the buffer still holds the whole template, so a parser that
  // read past n would find valid data and wrongly succeed. For "Limits" the cuts run from 0 to 119
  // of 120 bytes, the last one splitting the final creation-data word.
  for (size_t n = 0; n < t.size(); ++n) {
    DialogIdentity id;
    std::string error;
    EXPECT_FALSE(ParseDialogIdentity(t.data(), n, &id, &error)) << n;
    EXPECT_EQ(error, "the dialog template is cut short") << n;
  }
}

TEST(ScenarioCommands, ScriptErrorsNameFileAndLine) {
  std::vector<Command> commands;
  std::string root, error;
  EXPECT_FALSE(CompileScript("a.scn", "load\n\nadvance 5 s\n", &commands, &root, &error));
  EXPECT_EQ(error, "a.scn:3: advance: duration must be a duration such as 500ms, 3.2s, 5m or 1h, not \"5\"");
  EXPECT_FALSE(CompileScript("b.scn", "load\nroot /tmp/x\n", &commands, &root, &error));
  EXPECT_EQ(error, "b.scn:2: root: one folder, before every other command");
  EXPECT_TRUE(CompileScript("c.scn", "root /tmp/x\nload\n", &commands, &root, &error)) << error;
  EXPECT_EQ(root, "/tmp/x");
  // "root" is returned through its own output and is no command, so only "load" remains, still
  // numbered 2. The vector is shared with the two refused scripts above, so a count of 1 also
  // shows that nothing of theirs is kept.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].line, 2);
}

}  // namespace
}  // namespace scenario
