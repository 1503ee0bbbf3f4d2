// Text: measuring, DrawTextW's layout (alignment, line breaks, word breaks,
// prefixes, ellipsis, DT_CALCRECT) and drawing glyphs onto the target,
// ExtTextOutW and TextOutW.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/draw_log.h"
#include "gdi/fonts.h"
#include "gdi/raster.h"
#include "gdi/text_watch.h"

using namespace ce::gdi;
using namespace ce::gdi::detail;

namespace {

// Longest text a call takes; anything beyond is not drawn.
constexpr size_t kMaxTextLength = 1u << 16;

// One character to draw, with whether its "&" prefix underlines it.
struct Char {
  char32_t code;
  bool underline;
};
// One line to draw: the characters [begin, end) of the layout's buffer,
// followed by "..." when it was cut to fit.
struct Line {
  size_t begin = 0;
  size_t end = 0;
  bool dots = false;
};

// The working memory of a layout, kept from call to call so that a text
// drawn every paint takes nothing from the heap once the buffers have grown
// to it. Used under the drawing lock only; a call with an unusually long
// text gives its memory back when it is done.
struct Layout {
  std::vector<Char> chars;
  std::vector<Line> lines;
  std::vector<Line> wrapped;  // word-break pass
};
constexpr size_t kKeptChars = 4096;

Layout& Scratch() {
  static Layout layout;
  return layout;
}

// Gives back the memory of a long text (small texts keep theirs).
void TrimScratch() {
  Layout& l = Scratch();
  if (l.chars.capacity() > kKeptChars) std::vector<Char>().swap(l.chars);
  if (l.lines.capacity() > kKeptChars) std::vector<Line>().swap(l.lines);
  if (l.wrapped.capacity() > kKeptChars) std::vector<Line>().swap(l.wrapped);
}

// Length of a text: count as given, or up to the terminator for a negative
// count, at most kMaxTextLength.
size_t TextLength(LPCWSTR text, int count) {
  if (!text) return 0;
  if (count >= 0) return std::min<size_t>(static_cast<size_t>(count), kMaxTextLength);
  size_t n = 0;
  while (n < kMaxTextLength && text[n]) ++n;
  return n;
}

// UTF-16 to code points into `out` (replacing its contents); an unpaired
// surrogate becomes U+FFFD.
void Decode(LPCWSTR text, size_t n, std::vector<Char>* out) {
  out->resize(n);  // at most one character a unit
  Char* to = out->data();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xE000) {
      if (c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    *to++ = Char{c, false};
  }
  out->resize(static_cast<size_t>(to - out->data()));
}

LONG Clamp32(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int Advance(SizedFace* face, char32_t c) {
  if (c < 0x20) return 0;  // control characters take no room
  int known = face->KnownAdvance(c);
  return known >= 0 ? known : AdvanceOf(face, c);
}

int64_t Width(SizedFace* face, const Char* chars, size_t n) {
  int64_t w = 0;
  for (size_t i = 0; i < n; ++i) w += Advance(face, chars[i].code);
  return w;
}

int64_t Width(SizedFace* face, const std::vector<Char>& chars, const Line& line) {
  int64_t w = Width(face, chars.data() + line.begin, line.end - line.begin);
  if (line.dots) w += 3 * int64_t{Advance(face, U'.')};
  return w;
}

// Draws one glyph with the pen at device x on the baseline, clipped.
void DrawGlyph(const Target& t, const GlyphImage& g, int64_t pen, int64_t baseline,
               const RECT& clip, uint32_t rgb) {
  int64_t gx = pen + g.left;
  int64_t gy = baseline - g.top;
  int64_t row0 = std::max<int64_t>(0, clip.top - gy);
  int64_t row1 = std::min<int64_t>(g.rows, clip.bottom - gy);
  int64_t col0 = std::max<int64_t>(0, clip.left - gx);
  int64_t col1 = std::min<int64_t>(g.width, clip.right - gx);
  if (col0 >= col1) return;
  for (int64_t row = row0; row < row1; ++row) {
    const uint8_t* coverage = g.coverage.data() + row * g.width + col0;
    uint32_t* dst = At(t, gx + col0, gy + row);
    for (int64_t col = col0; col < col1; ++col) Blend(dst++, rgb, *coverage++);
  }
}

// Draws n characters (then "..." when `dots`) with the cell's top-left at
// device (x, y), clipped to `clip` (device coordinates, inside the
// target's clip). dx, when given, holds the n advances.
void DrawGlyphs(const Target& t, SizedFace* face, const Char* chars, size_t n, bool dots,
                int64_t x, int64_t y, const RECT& clip, uint32_t rgb, bool underlineAll,
                const INT* dx) {
  if (!t.pixels) return;  // measured only: the layout is done, nothing to write
  const FontMetrics& m = MetricsOf(face);
  int64_t baseline = y + m.ascent;
  int64_t pen = x;
  const size_t total = n + (dots ? 3 : 0);
  for (size_t i = 0; i < total; ++i) {
    const Char c = i < n ? chars[i] : Char{U'.', false};
    int advance = Advance(face, c.code);
    if (c.code >= 0x20) DrawGlyph(t, GlyphOf(face, c.code), pen, baseline, clip, rgb);
    int step = dx && i < n ? dx[i] : advance;
    if (underlineAll || c.underline) {
      int64_t uy = baseline + m.underlineOffset;
      RECT u{Clamp32(pen), Clamp32(uy), Clamp32(pen + step), Clamp32(uy + m.underlineThickness)};
      FillDevice(t, Intersect(u, clip), 0xFF000000u | rgb);
    }
    pen += step;
  }
}

// Splits the decoded text in l.chars into the lines DrawTextW draws, in
// l.lines.
void LayOut(SizedFace* face, Layout& l, UINT format, int64_t width) {
  std::vector<Char>& chars = l.chars;
  // Prefixes first: "&&" is "&", "&x" underlines x (in place: the text only
  // gets shorter).
  if (!(format & DT_NOPREFIX)) {
    size_t out = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
      if (chars[i].code == U'&' && i + 1 < chars.size()) {
        ++i;
        chars[out++] = Char{chars[i].code, chars[i].code != U'&'};
      } else {
        chars[out++] = chars[i];
      }
    }
    chars.resize(out);
  }
  l.lines.clear();
  if (format & DT_SINGLELINE) {
    std::erase_if(chars, [](const Char& c) { return c.code == U'\r' || c.code == U'\n'; });
    l.lines.push_back(Line{0, chars.size(), false});
  } else {
    size_t begin = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i].code;
      if (c == U'\r' || c == U'\n') {
        l.lines.push_back(Line{begin, i, false});
        if (c == U'\r' && i + 1 < chars.size() && chars[i + 1].code == U'\n') ++i;
        begin = i + 1;
      }
    }
    // A final line break does not start another, empty line.
    if (begin < chars.size() || l.lines.empty()) l.lines.push_back(Line{begin, chars.size(), false});
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return;

  // Word breaks: greedy, at spaces; a word wider than the line stays whole.
  l.wrapped.clear();
  for (const Line& p : l.lines) {
    size_t start = p.begin;
    while (true) {
      int64_t w = 0;
      size_t i = start, lastBreak = std::string::npos;
      for (; i < p.end; ++i) {
        if (chars[i].code == U' ') lastBreak = i;
        int a = Advance(face, chars[i].code);
        if (w + a > width && chars[i].code != U' ' && i > start) break;
        w += a;
      }
      if (i >= p.end) {
        l.wrapped.push_back(Line{start, p.end, false});
        break;
      }
      size_t end = i;
      size_t next = i;
      if (lastBreak != std::string::npos && lastBreak > start) {
        end = lastBreak;
        next = lastBreak;
      } else {
        // No space to break at: the word runs whole to the next space.
        while (end < p.end && chars[end].code != U' ') ++end;
        next = end;
      }
      while (end > start && chars[end - 1].code == U' ') --end;
      l.wrapped.push_back(Line{start, end, false});
      while (next < p.end && chars[next].code == U' ') ++next;
      if (next >= p.end) break;
      start = next;
    }
  }
  l.lines.swap(l.wrapped);
}

// Cuts a line so that it and "..." fit the width.
void Ellipsize(SizedFace* face, const std::vector<Char>& chars, Line* line, int64_t width) {
  int64_t w = Width(face, chars, *line);
  if (w <= width) return;
  int64_t dots = 3 * int64_t{Advance(face, U'.')};
  while (line->end > line->begin && w + dots > width) {
    --line->end;
    w -= Advance(face, chars[line->end].code);
  }
  line->dots = true;
}

DcObject* DcAndFace(HDC hdc, SizedFace** face) {
  DcObject* dc = FindDc(hdc);
  if (!dc) return nullptr;
  const FontObject* font = FindAs<FontObject>(dc->font);
  *face = font ? ResolveFace(font->lf) : nullptr;
  return *face ? dc : nullptr;
}

bool Underlined(const DcObject& dc) {
  const FontObject* font = FindAs<FontObject>(dc.font);
  return font && font->lf.lfUnderline;
}

}  // namespace

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  auto lock = Lock();
  SizedFace* face = nullptr;
  if (!size || count < 0 || (count > 0 && !text) || !DcAndFace(hdc, &face)) return FALSE;
  std::vector<Char>& chars = Scratch().chars;
  Decode(text, TextLength(text, count), &chars);
  size->cx = Clamp32(Width(face, chars.data(), chars.size()));
  size->cy = MetricsOf(face).height;
  TrimScratch();
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  auto lock = Lock();
  SizedFace* face = nullptr;
  DcObject* dc = tm ? DcAndFace(hdc, &face) : nullptr;
  if (!dc) return FALSE;
  const FontObject* font = FindAs<FontObject>(dc->font);
  const FontMetrics& m = MetricsOf(face);
  *tm = TEXTMETRICW{};
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = font->lf.lfWeight >= 600 ? FW_BOLD : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x25A1;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = font->lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = font->lf.lfUnderline ? 1 : 0;
  tm->tmPitchAndFamily = 0x26;  // variable pitch, TrueType, sans serif
  return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  auto lock = Lock();
  SizedFace* face = nullptr;
  DcObject* dc = (rect && (text || count == 0)) ? DcAndFace(hdc, &face) : nullptr;
  if (!dc) return 0;
  size_t n = TextLength(text, count);
  NoteDrawnText(*dc, text, n);
  if (ShouldRecord(*dc)) {
    DrawRecord& r = ScratchRecord();
    r.call = "DrawTextW";
    r.rect = *rect;
    r.text.assign(text ? text : u"", n);
    r.color = dc->textColor;
    r.bkColor = dc->bkColor;
    r.bkMode = dc->bkMode;
    r.flags = format;
    SetFontFields(*dc, &r);
    Record(*dc, hdc, r);
  }
  const FontMetrics& m = MetricsOf(face);
  int64_t width = int64_t{rect->right} - rect->left;
  Layout& l = Scratch();
  Decode(text, n, &l.chars);
  LayOut(face, l, format, width);
  // The lines' widths are needed for the rectangle asked for or for glyphs
  // to write; measured only, the answer is the lines' height alone.
  const bool calc = (format & DT_CALCRECT) != 0;
  Target t;
  const bool drawn = !calc && ResolveTarget(*dc, &t) && t.pixels;
  if ((format & DT_END_ELLIPSIS) && (calc || drawn)) {
    for (Line& line : l.lines) Ellipsize(face, l.chars, &line, width);
  }
  int64_t widest = 0;
  if (calc) {
    for (const Line& line : l.lines) widest = std::max(widest, Width(face, l.chars, line));
  }
  int64_t height = static_cast<int64_t>(l.lines.size()) * m.height;

  int64_t top = rect->top;
  bool single = (format & DT_SINGLELINE) != 0;
  if (single && (format & DT_VCENTER)) {
    top = (int64_t{rect->top} + rect->bottom - height) / 2;
  } else if (single && (format & DT_BOTTOM)) {
    top = int64_t{rect->bottom} - height;
  }
  int result = static_cast<int>(std::clamp<int64_t>(
      single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + height : height, 0,
      INT32_MAX));

  // A call that succeeded never answers 0, which means failure.
  result = std::max(result, 1);
  if (calc) {
    rect->right = Clamp32(int64_t{rect->left} + widest);
    rect->bottom = Clamp32(int64_t{rect->top} + height);
  } else if (drawn) {
    RECT clip = t.clip;
    if (!(format & DT_NOCLIP)) clip = Intersect(clip, ToDevice(t, *rect));
    uint32_t rgb = PixelOf(dc->textColor) & 0xFFFFFFu;
    bool underline = Underlined(*dc);
    for (size_t i = 0; i < l.lines.size(); ++i) {
      const Line& line = l.lines[i];
      int64_t w = Width(face, l.chars, line);
      int64_t x = rect->left;
      if (format & DT_CENTER) {
        x = int64_t{rect->left} + (width - w) / 2;
      } else if (format & DT_RIGHT) {
        x = int64_t{rect->right} - w;
      }
      int64_t y = top + static_cast<int64_t>(i) * m.height;
      int64_t dx = x + t.origin.x, dy = y + t.origin.y;
      if (dc->bkMode == OPAQUE) {
        FillDevice(t, Intersect(RECT{Clamp32(dx), Clamp32(dy), Clamp32(dx + w), Clamp32(dy + m.height)}, clip),
                   PixelOf(dc->bkColor));
      }
      DrawGlyphs(t, face, l.chars.data() + line.begin, line.end - line.begin, line.dots, dx, dy, clip,
                 rgb, underline, nullptr);
    }
  }
  TrimScratch();
  return result;
}

namespace {

BOOL TextOut(const char* call, HDC hdc, int x, int y, UINT options, const RECT* rect,
             LPCWSTR text, size_t n, const INT* dx) {
  SizedFace* face = nullptr;
  DcObject* dc = (text || n == 0) ? DcAndFace(hdc, &face) : nullptr;
  if (!dc) return FALSE;
  if (ShouldRecord(*dc)) {
    DrawRecord& r = ScratchRecord();
    r.call = call;
    if (rect) r.rect = *rect;
    r.pos = POINT{x, y};
    r.text.assign(text ? text : u"", n);
    r.color = dc->textColor;
    r.bkColor = dc->bkColor;
    r.bkMode = dc->bkMode;
    r.flags = options;
    SetFontFields(*dc, &r);
    Record(*dc, hdc, r);
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return TRUE;
  RECT clip = t.clip;
  if (rect && (options & ETO_CLIPPED)) clip = Intersect(clip, ToDevice(t, *rect));
  if (rect && (options & ETO_OPAQUE)) FillDevice(t, ToDevice(t, *rect), PixelOf(dc->bkColor));
  std::vector<Char>& line = Scratch().chars;
  Decode(text, n, &line);
  // dx holds one advance per UTF-16 unit; with surrogate pairs the decoded
  // line is shorter, so the per-character advances are only used when the
  // two agree.
  const INT* advances = dx && line.size() == n ? dx : nullptr;
  int64_t w = 0;
  if (advances) {
    for (size_t i = 0; i < line.size(); ++i) w += advances[i];
  } else {
    w = Width(face, line.data(), line.size());
  }
  int64_t px = int64_t{x} + t.origin.x, py = int64_t{y} + t.origin.y;
  const FontMetrics& m = MetricsOf(face);
  if (dc->bkMode == OPAQUE) {
    FillDevice(t, Intersect(RECT{Clamp32(px), Clamp32(py), Clamp32(px + w), Clamp32(py + m.height)}, clip),
               PixelOf(dc->bkColor));
  }
  DrawGlyphs(t, face, line.data(), line.size(), false, px, py, clip, PixelOf(dc->textColor) & 0xFFFFFFu,
             Underlined(*dc), advances);
  TrimScratch();
  return TRUE;
}

}  // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                 UINT count, const INT* dx) {
  auto lock = Lock();
  return TextOut("ExtTextOutW", hdc, x, y, options, rect, text,
                 std::min<size_t>(count, kMaxTextLength), dx);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  auto lock = Lock();
  if (count < 0) return FALSE;
  return TextOut("TextOutW", hdc, x, y, 0, nullptr, text, TextLength(text, count), nullptr);
}
