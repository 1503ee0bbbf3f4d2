// The resource compiler on small scripts: the binary forms it writes for
// each kind of statement, and the file, line and reason of every rejection.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "rc/rc_compiler.h"
#include "support/le_bytes.h"

namespace {

using Files = std::map<std::string, std::string>;

// The first string gives width, height, number of colours and characters per pixel. The rows make
// a checker of transparent and orange: transparent, orange, then orange, transparent.
const char* kXpm2x2 =
    "/* XPM */\n"
    "static const char* x[] = {\n"
    "\"2 2 2 1\",\n"
    "\". c None\",\n"
    "\"r c #FF8000\",\n"
    "\".r\",\n"
    "\"r.\"\n"
    "};\n";

// Which part counts depends on ok: the tests read resources after a success and error after a
// rejection.
struct Compiled {
  bool ok = false;
  std::vector<rc::Resource> resources;
  rc::Error error;
};

// Compiles from a map in place of a disk. The callback looks up the exact path the compiler asks
// for, so a key must be spelled with its folder: dir/ for files beside the script, inc/ for the
// include folder. A path not in the map reads as a missing file.
Compiled CompileFiles(const Files& files) {
  Compiled c;
  auto read = [&files](const std::string& path, std::string* content) {
    auto it = files.find(path);
    if (it == files.end()) return false;
    *content = it->second;
    return true;
  };
  c.ok = rc::Compile("dir/test.rc", {"inc"}, read, &c.resources, &c.error);
  return c;
}

// Supplies a.xpm as well, so that a script with an ICON statement needs no file list of its own.
Compiled CompileScript(const std::string& script) {
  return CompileFiles({{"dir/test.rc", script}, {"dir/a.xpm", kXpm2x2}});
}

// Writes each unit low byte first and then a two-byte terminator, so "P" becomes 50 00 00 00 and
// an empty text 00 00.
void AppendText(std::vector<uint8_t>* bytes, const std::u16string& text) {
  for (char16_t c : text) {
    bytes->push_back(static_cast<uint8_t>(c & 0xFF));
    bytes->push_back(static_cast<uint8_t>(c >> 8));
  }
  bytes->push_back(0);
  bytes->push_back(0);
}

// Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would not
// fit a signed int. Neither this nor Word checks the bounds, so the data must reach past the
// offset.
uint32_t Dword(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

uint16_t Word(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

// The second image is not beside the script and is found through the include folder. It uses two
// characters per pixel, so its row "ab" is a single pixel.
TEST(ResCompiler, IconIsNvicWithEveryImage) {
  Files files = {{"dir/test.rc", "7 ICON \"a.xpm\", \"icons/b.xpm\"\n"},
                 {"dir/a.xpm", kXpm2x2},
                 {"inc/icons/b.xpm",
                  "/* XPM */\n{\"1 3 1 2\", \"ab c #000000\", \"ab\", \"ab\", \"ab\"};"}};
  Compiled c = CompileFiles(files);
  ASSERT_TRUE(c.ok) << c.error.Text();
  ASSERT_EQ(c.resources.size(), 1u);
  const auto& r = c.resources[0];
  EXPECT_FALSE(r.type.isText);
  EXPECT_EQ(r.type.number, 14);
  EXPECT_EQ(r.name.number, 7);
  const auto& d = r.data;
  // 8 bytes of mark and image count, then for each image 8 bytes of width and height and 4 per
  // pixel: 8 + 8 + 16 + 8 + 12 = 52. The second image therefore starts at offset 32.
  ASSERT_EQ(d.size(), 8u + 8 + 4 * 4 + 8 + 3 * 4);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "NVIC");
  EXPECT_EQ(Dword(d, 4), 2u);
  EXPECT_EQ(Dword(d, 8), 2u);   // width
  EXPECT_EQ(Dword(d, 12), 2u);  // height
  EXPECT_EQ(Dword(d, 16), 0x00000000u);  // None: transparent
  // A pixel is stored as alpha, red, green, blue from the top byte down, so #FF8000 becomes
  // 0xFFFF8000 with full alpha.
  EXPECT_EQ(Dword(d, 20), 0xFFFF8000u);
  EXPECT_EQ(Dword(d, 24), 0xFFFF8000u);
  EXPECT_EQ(Dword(d, 28), 0x00000000u);
  EXPECT_EQ(Dword(d, 32), 1u);
  EXPECT_EQ(Dword(d, 36), 3u);
  EXPECT_EQ(Dword(d, 40), 0xFF000000u);
}

TEST(ResCompiler, MenuIsTheDocumentedTemplate) {
  Compiled c = CompileScript(
      "#define IDM_A 40015\n"
      "5 MENU DISCARDABLE\n"
      "BEGIN\n"
      "  POPUP \"P\"\n"
      "  BEGIN\n"
      "    MENUITEM \"A\", IDM_A\n"
      "    MENUITEM SEPARATOR\n"
      "    POPUP \"Q\" { MENUITEM \"B\", 2, GRAYED CHECKED }\n"
      "  END\n"
      "  MENUITEM \"C\", 3\n"
      "END\n");
  ASSERT_TRUE(c.ok) << c.error.Text();
  // Two zero words form the header. The popup flag 0x0010 comes next with the text right after it,
  // because a popup carries no id.
  std::vector<uint8_t> want = Words({0, 0, 0x0010});
  AppendText(&want, u"P");
  auto add = [&want](std::initializer_list<uint16_t> w) {
    auto b = Words(w);
    want.insert(want.end(), b.begin(), b.end());
  };
  add({0x0000, 40015});
  AppendText(&want, u"A");
  // A separator is stored as an item with no flags, id 0 and an empty text.
  add({0x0000, 0});
  AppendText(&want, u"");
  // 0x0080 marks the last item of its own level. Q is the last one inside P, B the last inside Q
  // and C the last of the whole menu, while P lacks the mark because C follows it.
  add({0x0010 | 0x0080});
  AppendText(&want, u"Q");
  add({0x0001 | 0x0008 | 0x0080, 2});
  AppendText(&want, u"B");
  add({0x0080, 3});
  AppendText(&want, u"C");
  EXPECT_EQ(c.resources[0].type.number, 4);
  EXPECT_EQ(c.resources[0].data, want);
}

TEST(ResCompiler, DialogTemplateWithDefaultsAndStyleExpressions) {
  Compiled c = CompileScript(
      "9 DIALOG 1, 2, 100, 50\n"
      "STYLE WS_POPUP\n"
      "EXSTYLE WS_EX_CLIENTEDGE\n"
      "CAPTION \"Hi\"\n"
      "FONT 8, \"F\"\n"
      "BEGIN\n"
      "  LTEXT \"ab\", -1, 5, 6, 7, 8\n"
      "  EDITTEXT 1002, 10, 11, 12, 13, ES_AUTOHSCROLL | NOT WS_BORDER\n"
      "  CONTROL \"c\", 3, \"MyClass\", BS_CHECKBOX | WS_TABSTOP, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
      "END\n");
  ASSERT_TRUE(c.ok) << c.error.Text();
  const auto& d = c.resources[0].data;
  EXPECT_EQ(c.resources[0].type.number, 5);
  // CAPTION and FONT each add their own style bits to the one the STYLE statement gives, although
  // the script names neither.
  EXPECT_EQ(Dword(d, 0), 0x80000000u | 0x00C00000u | 0x40u);  // STYLE, CAPTION, FONT
  EXPECT_EQ(Dword(d, 4), 0x200u);
  EXPECT_EQ(Word(d, 8), 3);  // controls
  EXPECT_EQ(Word(d, 10), 1);
  EXPECT_EQ(Word(d, 12), 2);
  EXPECT_EQ(Word(d, 14), 100);
  EXPECT_EQ(Word(d, 16), 50);
  EXPECT_EQ(Word(d, 18), 0);   // no menu
  EXPECT_EQ(Word(d, 20), 0);   // default class
  // The texts have variable length, so the offsets after this one depend on it: H and i at 22 and
  // 24, the terminator at 26, the point size at 28, then "F" and its terminator up to 34.
  EXPECT_EQ(Word(d, 22), u'H');  // caption "Hi"
  EXPECT_EQ(Word(d, 26), 0);
  EXPECT_EQ(Word(d, 28), 8);   // point size
  EXPECT_EQ(Word(d, 30), u'F');
  EXPECT_EQ(Word(d, 32), 0);
  // First item at 36 (34 rounded up to 4): static.
  size_t at = 36;
  EXPECT_EQ(Dword(d, at), 0x40000000u | 0x10000000u | 0x00020000u);  // WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT
  EXPECT_EQ(Word(d, at + 8), 5);
  EXPECT_EQ(Word(d, at + 14), 8);
  EXPECT_EQ(Word(d, at + 16), 0xFFFF);  // id -1
  EXPECT_EQ(Word(d, at + 18), 0xFFFF);
  // 0xFFFF followed by a number names a predefined class, here 0x0082 for a static. The text "ab"
  // then takes 22 to 27 and the creation data count ends at 30, so the item ends at 36 + 30 = 66.
  EXPECT_EQ(Word(d, at + 20), 0x0082);
  EXPECT_EQ(Word(d, at + 22), u'a');
  EXPECT_EQ(Word(d, at + 28), 0);  // no creation data
  // Second item at 68 (66 rounded up): edit without border.
  at = 68;
  // NOT takes the border out of the style an EDITTEXT has by default, while ES_AUTOHSCROLL, 0x80,
  // is added to it. With an empty text the item is 26 bytes long and ends at 94, which puts the
  // next one at 96.
  EXPECT_EQ(Dword(d, at), 0x40000000u | 0x10000000u | 0x00010000u | 0x80u);
  EXPECT_EQ(Word(d, at + 16), 1002);
  EXPECT_EQ(Word(d, at + 20), 0x0081);
  EXPECT_EQ(Word(d, at + 22), 0);  // empty text
  // Third at 96: a class of its own by name.
  at = 96;
  EXPECT_EQ(Dword(d, at), 0x40000000u | 0x10000000u | 0x00010000u | 0x2u);
  EXPECT_EQ(Dword(d, at + 4), 0x00020000u);
  // A class given by name stands as text straight at the class field, without the 0xFFFF mark.
  EXPECT_EQ(Word(d, at + 18), u'M');
}

TEST(ResCompiler, CustomResourcesInlineAndFromFile) {
  // The content of data.bin is built with an explicit length of 3, as its zero byte would
  // otherwise end the string after the x.
  Compiled c = CompileFiles({{"dir/test.rc",
                              "HI_RES_AWARE CEUX {1}\n"
                              "#define RAW 12\n"
                              "RAW RCDATA BEGIN 2, 0x10203L \"ab\" L\"c\" END\n"
                              "blob \"MyType\" \"data.bin\"\n"},
                             {"dir/data.bin", std::string("x\0y", 3)}});
  ASSERT_TRUE(c.ok) << c.error.Text();
  ASSERT_EQ(c.resources.size(), 3u);
  EXPECT_TRUE(c.resources[0].type.isText);
  EXPECT_EQ(c.resources[0].type.text, "CEUX");
  EXPECT_EQ(c.resources[0].name.text, "HI_RES_AWARE");
  EXPECT_EQ(c.resources[0].data, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(c.resources[1].type.number, 10);
  EXPECT_EQ(c.resources[1].name.number, 12);
  // A plain number takes two bytes and one with the suffix L four, low byte first: 0x10203L is 3,
  // 2, 1, 0. A plain string gives one byte per character and an L string two, both without a
  // terminator.
  EXPECT_EQ(c.resources[1].data, (std::vector<uint8_t>{2, 0, 3, 2, 1, 0, 'a', 'b', 'c', 0}));
  // Type and resource names are stored in upper case, whether quoted or not.
  EXPECT_EQ(c.resources[2].type.text, "MYTYPE");
  EXPECT_EQ(c.resources[2].name.text, "BLOB");
  EXPECT_EQ(c.resources[2].data, (std::vector<uint8_t>{'x', 0, 'y'}));
}

// The words in the skipped branches would be errors if they were compiled, so success shows that
// both conditions were decided by the IDX from the included file.
TEST(ResCompiler, PreprocessorIncludesDefinesAndConditions) {
  Compiled c = CompileFiles({{"dir/test.rc",
                              "#include \"ids.h\"\n"
                              "#ifdef IDX\n"
                              "IDX MENU { MENUITEM \"\"\"q\"\"\", IDM_Q }\n"
                              "#else\n"
                              "broken\n"
                              "#endif\n"
                              "#ifndef IDX\n"
                              "also broken\n"
                              "#endif\n"},
                             {"inc/ids.h",
                              "#pragma once\n// ids\n#define IDX (100 + 1)\n#define IDM_Q IDX | 0x200 /* c */\n"}});
  ASSERT_TRUE(c.ok) << c.error.Text();
  ASSERT_EQ(c.resources.size(), 1u);
  EXPECT_EQ(c.resources[0].name.number, 101);
  // The macro is expanded inside another and then evaluated: IDX | 0x200 becomes (100 + 1) |
  // 0x200, which is 613. The id sits at 6, after the four header bytes and the item's flags.
  EXPECT_EQ(Word(c.resources[0].data, 6), 101 | 0x200);
  // A doubled quote inside a string stands for one, so the stored text begins with a quote.
  EXPECT_EQ(Word(c.resources[0].data, 8), u'"');
}

// The file is kept apart from the script because an error can lie in a file the script refers to,
// as with bad.xpm.
struct Malformed {
  const char* script;
  const char* file;
  int line;
  const char* reason;  // a part of the reason
};

// GoogleTest finds this by its name and uses it to print the parameter, so a failing case shows
// its expected reason and not raw bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.reason; }

class ResCompilerRejects : public testing::TestWithParam<Malformed> {};

TEST_P(ResCompilerRejects, NamesFileLineAndReason) {
  const Malformed& m = GetParam();
  Compiled c = CompileFiles({{"dir/test.rc", m.script},
                             {"dir/a.xpm", kXpm2x2},
                             {"dir/bad.xpm", "/* XPM */\n{\"2 2 1 1\",\n\". c None\",\n\"..\",\n\"...\"};"}});
  ASSERT_FALSE(c.ok);
  EXPECT_EQ(c.error.file, m.file);
  EXPECT_EQ(c.error.line, m.line);
  EXPECT_NE(c.error.reason.find(m.reason), std::string::npos) << c.error.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ResCompilerRejects,
    testing::Values(
        Malformed{"1 MENU\nBEGIN\n MENUITEM \"a\", NOPE\nEND\n", "dir/test.rc", 3, "unknown name 'NOPE'"},
        Malformed{"1 MENU\nBEGIN\n MENUITEM \"a, 1\nEND\n", "dir/test.rc", 3, "unterminated string"},
        Malformed{"1 MENU\nBEGIN\n MENUITEM \"a\" 1\nEND\n", "dir/test.rc", 3, "expected ','"},
        Malformed{"1 MENU\nBEGIN\n MENUITEM \"a\", 1\n", "dir/test.rc", 3, "before the end"},
        Malformed{"1 MENU\nBEGIN\nEND\n", "dir/test.rc", 3, "menu has no items"},
        Malformed{"1 MENU\nBEGIN\n MENUITEM \"a\", 1, BOLD\nEND\n", "dir/test.rc", 3, "unknown menu option"},
        Malformed{"1 CEUX {1}\n\n1 CEUX {2}\n", "dir/test.rc", 3, "defined twice"},
        Malformed{"0 CEUX {1}\n", "dir/test.rc", 1, "1 to 65535"},
        Malformed{"70000 CEUX {1}\n", "dir/test.rc", 1, "1 to 65535"},
        Malformed{"1 CEUX {70000}\n", "dir/test.rc", 1, "16 bits"},
        Malformed{"1 ICON \"missing.xpm\"\n", "dir/test.rc", 1, "cannot read 'missing.xpm'"},
        Malformed{"1 ICON \"bad.xpm\"\n", "dir/bad.xpm", 5, "XPM row has 3 pixels, 2 expected"},
        Malformed{"1 ICON \"a.xpm\", \"a.xpm\"\n", "dir/test.rc", 1, "two images of 2x2"},
        Malformed{"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 2, 3, 4, 5\nEND\n", "dir/test.rc", 3, "unknown control"},
        Malformed{"1 DIALOG 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", "dir/test.rc", 2, "unsupported dialog statement"},
        Malformed{"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "dir/test.rc", 2, "expected ','"},
        Malformed{"1 DIALOG 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", 1, 2, 3, 40000, 5\nEND\n", "dir/test.rc", 3, "out of range"},
        Malformed{"1 DIALOG 0, 0, 10, 10\nSTYLE DS_SETFONT\nBEGIN\nEND\n", "dir/test.rc", 3, "DS_SETFONT without"},
        Malformed{"STRINGTABLE\nBEGIN\nEND\n", "dir/test.rc", 1, "unsupported statement"},
        Malformed{"1 DIALOGEX 0, 0, 1, 1\n", "dir/test.rc", 1, "unsupported resource type"},
        Malformed{"#if 1\n#endif\n", "dir/test.rc", 1, "unsupported directive #if"},
        Malformed{"#ifdef A\n1 CEUX {1}\n", "dir/test.rc", 1, "without #endif"},
        Malformed{"#endif\n", "dir/test.rc", 1, "without #ifdef"},
        Malformed{"#include \"nothere.h\"\n", "dir/test.rc", 1, "cannot read 'nothere.h'"},
        Malformed{"#define A B\n#define B A\n1 CEUX {A}\n", "dir/test.rc", 3, "defined in terms of itself"},
        Malformed{"1 CEUX {1} /* open\n", "dir/test.rc", 1, "unterminated comment"},
        Malformed{"1 CEUX {1}\n2 CEUX @\n", "dir/test.rc", 2, "unexpected character"},
        Malformed{"1 CEUX {12ab}\n", "dir/test.rc", 1, "bad number"},
        Malformed{"1 CEUX \"\xff\xfe\" \n", "dir/test.rc", 1, "cannot read"},
        Malformed{"\"\xc3\x28\" CEUX {1}\n", "dir/test.rc", 1, "not valid UTF-8"}));

TEST(ResCompiler, EmittedTableNamesEveryResource) {
  Compiled c = CompileScript("1 ICON \"a.xpm\"\nX CEUX {1}\n");
  ASSERT_TRUE(c.ok) << c.error.Text();
  std::string source = rc::EmitTable(c.resources, "test.rc");
  EXPECT_NE(source.find("const CeResourceTable ce_module_resources = {CE_RESOURCE_TABLE_VERSION, 2, kEntries};"),
            std::string::npos);
  // A type or name given by number has a null text. The 32 bytes are the icon's 8 for mark and
  // count, 8 for its size and 16 for four pixels.
  EXPECT_NE(source.find("{nullptr, 14, nullptr, 1, kData0, 32}"), std::string::npos);
  // A type or name given by text has the number 0. The index in kType1, kName1 and kData1 is the
  // resource's position in the list.
  EXPECT_NE(source.find("{kType1, 0, kName1, 0, kData1, 2}"), std::string::npos);
  EXPECT_NE(source.find("const WCHAR kType1[] = {0x0043, 0x0045, 0x0055, 0x0058, 0};"), std::string::npos);
}

}  // namespace
