// The advance file: records found again after a restart, and no record for
// a font file that changed, from another font library, or torn.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../../platform/gdi/advance_cache.h"
#include "support/gdi_support.h"

using namespace ce::gdi::detail;

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files of their own for each test (tests run side by side).
std::string TestFile(const char* suffix) {
  return gdi_test::OutputPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix);
}

struct Fixture {
  std::string cache = TestFile(".advances");
  std::string font = TestFile("-font.ttf");
  AdvanceKey key;
  int16_t advances[kAsciiCount];
  Fixture() {
    std::remove(cache.c_str());
    WriteFile(font, "a font file");
    EXPECT_TRUE(StampFontFile(font.c_str(), &key));
    key.height = -14;
    key.library = 7;
    std::fill(std::begin(advances), std::end(advances), int16_t{-1});
    advances['x' - kAsciiFirst] = 8;
    advances['W' - kAsciiFirst] = 13;
    SetAdvanceCacheFile(cache);
    StoreAdvances(key, advances);
    FlushAdvances();
    SetAdvanceCacheFile(cache);  // as a new run
  }
  ~Fixture() { SetAdvanceCacheFile(""); }
};

TEST(GdiAdvanceCache, WhatARestartFinds) {
  struct Case {
    const char* what;
    void (*change)(Fixture&);
    bool found;
  } kCases[] = {
      {"the same font and library", [](Fixture&) {}, true},
      {"another height", [](Fixture& f) { f.key.height = 14; }, false},
      {"another face of the file", [](Fixture& f) { f.key.faceIndex = 1; }, false},
      {"another font library or settings", [](Fixture& f) { f.key.library = 8; }, false},
      {"the font file rewritten", [](Fixture& f) {
         WriteFile(f.font, "a font file, changed");
         ASSERT_TRUE(StampFontFile(f.font.c_str(), &f.key));
         f.key.height = -14;
         f.key.library = 7;
       }, false},
      {"the font file touched", [](Fixture& f) {
         timespec times[2] = {{1, 0}, {1, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, f.font.c_str(), times, 0), 0);
         ASSERT_TRUE(StampFontFile(f.font.c_str(), &f.key));
         f.key.height = -14;
         f.key.library = 7;
       }, false},
      {"the file torn", [](Fixture& f) {
         std::string text = ReadFile(f.cache);
         WriteFile(f.cache, text.substr(0, text.size() - 5));
         SetAdvanceCacheFile(f.cache);
       }, false},
      {"a record's advance changed", [](Fixture& f) {
         std::string text = ReadFile(f.cache);
         text[text.size() - 20] ^= 1;
         WriteFile(f.cache, text);
         SetAdvanceCacheFile(f.cache);
       }, false},
      {"the file gone", [](Fixture& f) {
         std::remove(f.cache.c_str());
         SetAdvanceCacheFile(f.cache);
       }, false},
  };
  for (const Case& c : kCases) {
    Fixture f;
    c.change(f);
    int16_t got[kAsciiCount];
    bool found = LookupAdvances(f.key, got);
    EXPECT_EQ(found, c.found) << c.what;
    if (found) {
      EXPECT_EQ(got['x' - kAsciiFirst], 8) << c.what;
      EXPECT_EQ(got['W' - kAsciiFirst], 13) << c.what;
      EXPECT_EQ(got['y' - kAsciiFirst], -1) << c.what << ": not learnt, not known";
    }
  }
}

TEST(GdiAdvanceCache, LearntAdvancesMergeAndTheOldestRecordGoes) {
  Fixture f;
  int16_t more[kAsciiCount];
  std::fill(std::begin(more), std::end(more), int16_t{-1});
  more['y' - kAsciiFirst] = 7;
  StoreAdvances(f.key, more);
  // 24 more sizes: the first record gives way to the last.
  for (int h = 1; h <= 24; ++h) {
    AdvanceKey other = f.key;
    other.height = h;
    StoreAdvances(other, more);
  }
  FlushAdvances();
  SetAdvanceCacheFile(f.cache);
  int16_t got[kAsciiCount];
  EXPECT_FALSE(LookupAdvances(f.key, got)) << "the oldest record went";
  AdvanceKey last = f.key;
  last.height = 24;
  ASSERT_TRUE(LookupAdvances(last, got));
  EXPECT_EQ(got['y' - kAsciiFirst], 7);

  // Merging into a kept record keeps what it knew.
  Fixture g;
  StoreAdvances(g.key, more);
  FlushAdvances();
  SetAdvanceCacheFile(g.cache);
  ASSERT_TRUE(LookupAdvances(g.key, got));
  EXPECT_EQ(got['x' - kAsciiFirst], 8);
  EXPECT_EQ(got['y' - kAsciiFirst], 7);
}

TEST(GdiAdvanceCache, NothingKeptWithoutAFile) {
  SetAdvanceCacheFile("");
  EXPECT_FALSE(AdvanceCacheEnabled());
  AdvanceKey key;
  int16_t got[kAsciiCount] = {};
  StoreAdvances(key, got);
  FlushAdvances();
  EXPECT_FALSE(LookupAdvances(key, got));
}

}  // namespace
