// Drawing measured only (rasterising off, as the headless Today host
// draws): every call answers as it does on screen, no pixel memory is
// held; and the default family's faces are found without fontconfig.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "../../platform/gdi/fonts.h"
#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::MakeFont;
using gdi_test::WindowDc;

namespace {

struct Font {
  LONG height;
  bool bold, italic, underline;
};
struct TextCase {
  const char16_t* text;
  UINT format;
};

// Every answer of a series of calls, as text: extents, metrics, DrawTextW's
// results and rectangles (with and without DT_CALCRECT), the text-out and
// fill results, the capabilities and a blit's.
std::string Answers(bool asciiOnly = false) {
  static const Font kFonts[] = {{14, false, false, false}, {16, true, false, false}, {28, false, true, true},
                                {-14, true, true, false},  {10, false, false, false}};
  static const TextCase kTexts[] = {
      {u"DAY 0.00   (00h:00m:00s)", DT_VCENTER | DT_SINGLELINE},
      {u"1234567890 kB 98.76 USD", DT_LEFT},
      {u"W\u00f6rter \u00fc\u00df \u20ac \U0001F600", DT_CENTER},
      {u"&File &&more", DT_RIGHT},
      {u"a long line that wraps at its spaces and then some more words", DT_WORDBREAK},
      {u"two\r\nlines\nthree", DT_END_ELLIPSIS},
      {u"cut with dots because it is far too long for the box", DT_SINGLELINE | DT_END_ELLIPSIS},
  };
  std::string out;
  auto add = [&](long v) { out += std::to_string(v) + " "; };
  WindowDc w(0, 240, 60);
  HDC memory = CreateCompatibleDC(w.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(w.dc, 240, 60);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  for (const Font& f : kFonts) {
    HFONT font = MakeFont(f.height, f.bold, f.italic, f.underline);
    for (HDC dc : {w.dc, memory}) {
      HGDIOBJ old = SelectObject(dc, font);
      TEXTMETRICW tm{};
      add(GetTextMetricsW(dc, &tm));
      for (long v : {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmAveCharWidth,
                     tm.tmMaxCharWidth, tm.tmWeight})
        add(v);
      for (const TextCase& t : kTexts) {
        std::u16string whole(t.text);
        if (asciiOnly && std::any_of(whole.begin(), whole.end(), [](char16_t c) { return c >= 0x80; })) continue;
        int n = int(whole.size());
        SIZE size{};
        add(GetTextExtentPoint32W(dc, t.text, n, &size));
        add(size.cx);
        add(size.cy);
        for (UINT extra : {0u, UINT{DT_CALCRECT}}) {
          RECT rc{5, 3, 200, 58};
          add(DrawTextW(dc, t.text, -1, &rc, t.format | extra));
          for (long v : {rc.left, rc.top, rc.right, rc.bottom}) add(v);
        }
        RECT box{0, 0, 120, 20};
        add(ExtTextOutW(dc, 4, 4, ETO_CLIPPED | ETO_OPAQUE, &box, t.text, UINT(n), nullptr));
        add(TextOutW(dc, -3, 50, t.text, n));
      }
      SelectObject(dc, old);
    }
    DeleteObject(font);
    out += "\n";
  }
  RECT fill{-10, 5, 300, 30};
  add(FillRect(memory, &fill, HBRUSH(GetStockObject(BLACK_BRUSH))));
  add(BitBlt(w.dc, 0, 0, 240, 60, memory, 0, 0, SRCCOPY));
  add(GetDeviceCaps(w.dc, HORZRES));
  add(GetDeviceCaps(memory, VERTRES));
  BITMAP bm{};
  add(GetObjectW(bitmap, sizeof bm, &bm));
  add(bm.bmWidth);
  add(bm.bmHeight);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return out;
}

// How a child answers: rasterising or not, the advance file it keeps
// ("" for none), only the calls with ASCII text or all, and the font
// library's settings in its environment (null for none).
struct ChildRun {
  bool rasterising;
  std::string advanceFile;
  bool asciiOnly;
  const char* fontProperties = nullptr;
};

// The answers in a child process that starts from this process's font
// caches, run as asked: so no run reuses what another learnt about a glyph
// but through the advance file. The child's answers are followed by the
// number of glyphs it loaded, and "F" when it loaded the font library.
std::string AnswersInChild(const ChildRun& run) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (run.fontProperties) setenv("FREETYPE_PROPERTIES", run.fontProperties, 1);
    SetRasterising(run.rasterising);
    KeepFontAdvances(run.advanceFile);
    std::string text = Answers(run.asciiOnly);
    ReleaseFontMemory();  // writes the advance file
    text += "|" + std::to_string(detail::GlyphLoadCount()) + (detail::FontLibraryLoaded() ? "F" : "");
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return text;
}

std::string WithoutLoads(const std::string& answers) { return answers.substr(0, answers.rfind('|')); }
uint64_t LoadsOf(const std::string& answers) { return std::stoull(answers.substr(answers.rfind('|') + 1)); }
bool LoadedFontLibrary(const std::string& answers) { return !answers.empty() && answers.back() == 'F'; }

std::string ReadWhole(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}
void WriteWhole(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

TEST(GdiMeasure, EveryCallAnswersAsOnScreen) {
  std::string onScreen = AnswersInChild({true, "", false});
  std::string measured = AnswersInChild({false, "", false});
  ASSERT_GT(onScreen.size(), 200u) << onScreen;
  EXPECT_EQ(WithoutLoads(measured), WithoutLoads(onScreen));
}

// Advances kept from an earlier run answer every call as on screen; a run
// of ASCII text whose characters were all seen loads no glyph; a file that
// is not an advance file is no answer.
TEST(GdiMeasure, KeptAdvancesAnswerAsOnScreen) {
  std::string file = gdi_test::OutputPath("measure.advances");
  std::string junk = gdi_test::OutputPath("junk.advances");
  std::remove(file.c_str());
  FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("NVADV001 and then not a record at all", f);
  std::fclose(f);
  std::string onScreen = AnswersInChild({true, "", false});
  std::string asciiOnScreen = AnswersInChild({true, "", true});
  struct Case {
    const char* what;
    ChildRun run;
    bool noGlyphLoaded;
  } kCases[] = {
      {"learning, ASCII", {false, file, true}, false},
      {"from the file, ASCII", {false, file, true}, true},
      {"from the file, everything (learns the rest)", {false, file, false}, false},
      {"from the file again, everything", {false, file, false}, false},
      {"a file that is no advance file", {false, junk, true}, false},
  };
  for (const Case& c : kCases) {
    std::string answers = AnswersInChild(c.run);
    EXPECT_EQ(WithoutLoads(answers), WithoutLoads(c.run.asciiOnly ? asciiOnScreen : onScreen)) << c.what;
    if (c.noGlyphLoaded) EXPECT_EQ(LoadsOf(answers), 0u) << c.what;
    else EXPECT_GT(LoadsOf(answers), 0u) << c.what;
    EXPECT_EQ(LoadedFontLibrary(answers), !c.noGlyphLoaded) << c.what << ": the font library loaded only for glyphs";
  }
  EXPECT_LT(LoadsOf(AnswersInChild({false, file, false})), LoadsOf(AnswersInChild({false, "", false})))
      << "kept advances spare the glyphs of ASCII text";
}

// A kept file that no longer fits (torn, a record damaged, made under other
// font library settings, lacking characters) answers as the font library
// does, which it then loads.
TEST(GdiMeasure, StaleOrDamagedKeptFacesAnswerAsOnScreen) {
  std::string good = gdi_test::OutputPath("stale-good.advances");
  std::string file = gdi_test::OutputPath("stale.advances");
  std::remove(good.c_str());
  std::string asciiOnScreen = AnswersInChild({true, "", true});
  std::string onScreen = AnswersInChild({true, "", false});
  ASSERT_EQ(WithoutLoads(AnswersInChild({false, good, true})), WithoutLoads(asciiOnScreen));
  const std::string kept = ReadWhole(good);
  ASSERT_GT(kept.size(), 64u);
  struct Case {
    const char* what;
    std::string (*change)(std::string);
    bool asciiOnly;
    const char* fontProperties;
  } kCases[] = {
      {"torn", [](std::string t) { return t.substr(0, t.size() - 5); }, true, nullptr},
      {"the last record damaged", [](std::string t) { t[t.size() - 40] ^= 0x55; return t; }, true, nullptr},
      {"the first record damaged", [](std::string t) { t[40] ^= 0x55; return t; }, true, nullptr},
      {"made under other library settings", [](std::string t) { return t; }, true,
       "truetype:interpreter-version=40"},
      {"lacking the characters past ASCII", [](std::string t) { return t; }, false, nullptr},
  };
  for (const Case& c : kCases) {
    WriteWhole(file, c.change(kept));
    std::string answers = AnswersInChild({false, file, c.asciiOnly, c.fontProperties});
    EXPECT_EQ(WithoutLoads(answers), WithoutLoads(c.asciiOnly ? asciiOnScreen : onScreen)) << c.what;
    EXPECT_TRUE(LoadedFontLibrary(answers)) << c.what;
    EXPECT_GT(LoadsOf(answers), 0u) << c.what;
  }
}

TEST(GdiMeasure, HoldsNoPixelsAndWritesNone) {
  SetRasterising(false);
  {
    WindowDc w(0, 240, 60);
    EXPECT_TRUE(w.surface.pixels.empty()) << "a surface measured only holds no pixel memory";
    HDC memory = CreateCompatibleDC(w.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(w.dc, 480, 64);
    ASSERT_NE(bitmap, 0u);
    SelectObject(memory, bitmap);
    RECT all{0, 0, 480, 64};
    EXPECT_EQ(FillRect(memory, &all, HBRUSH(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(SetPixel(memory, 3, 3, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(memory, 3, 3), CLR_INVALID) << "no pixel to read";
    EXPECT_EQ(SetPixel(memory, 480, 3, RGB(1, 2, 3)), CLR_INVALID) << "outside the clip as on screen";
    EXPECT_TRUE(LineTo(memory, 400, 60));
    EXPECT_TRUE(BitBlt(w.dc, 0, 0, 240, 60, memory, 0, 0, SRCCOPY));
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  SetRasterising(true);
  WindowDc drawn(0, 24, 4);
  EXPECT_EQ(drawn.surface.pixels.size(), 96u) << "rasterising again, surfaces hold pixels";
}

// The default family's four faces are where its packages put them, and
// fontconfig (whose configuration costs most of a start) answers the same.
TEST(GdiFonts, KnownFilesAreFontconfigsAnswer) {
  int known = 0;
  for (int variant = 0; variant < 4; ++variant) {
    bool bold = variant & 1, italic = variant & 2;
    std::string path, matched;
    int index = -1;
    if (!detail::KnownFontFile("DejaVu Sans", bold, italic, &path)) continue;
    ++known;
    if (!detail::FontconfigFontFile("DejaVu Sans", bold, italic, &matched, &index)) GTEST_SKIP() << "no fontconfig";
    EXPECT_EQ(path, matched) << "bold " << bold << " italic " << italic;
    EXPECT_EQ(index, 0);
  }
  std::string path;
  EXPECT_FALSE(detail::KnownFontFile("DejaVu Serif", false, false, &path)) << "only the default family is known";
  if (known == 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
}

TEST(GdiFonts, DefaultFamilyNeedsNoFontconfig) {
  std::string path;
  if (!detail::KnownFontFile("DejaVu Sans", false, false, &path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  WindowDc w(0, 40, 20);
  HFONT font = MakeFont(14);
  SelectObject(w.dc, font);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(w.dc, u"Hg", 2, &size));
  EXPECT_EQ(size.cy, 14);
  EXPECT_FALSE(detail::FontMatcherLoaded());
  // Another family still goes to fontconfig.
  LOGFONTW lf{};
  lf.lfHeight = 14;
  std::u16string serif = u"DejaVu Serif";
  serif.copy(lf.lfFaceName, serif.size());
  HFONT other = CreateFontIndirectW(&lf);
  SelectObject(w.dc, other);
  ASSERT_TRUE(GetTextExtentPoint32W(w.dc, u"Hg", 2, &size));
  EXPECT_TRUE(detail::FontMatcherLoaded());
  SelectObject(w.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(other);
}

}  // namespace
