// Text: measuring, DrawTextW's layout (alignment, line breaks, word breaks,
// prefixes, ellipsis, DT_CALCRECT) and drawing glyphs onto the target,
// ExtTextOutW and TextOutW.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/draw_log.h"
#include "gdi/fonts.h"
#include "gdi/raster.h"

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
using Line = std::vector<Char>;

// Length of a text: count as given, or up to the terminator for a negative
// count, at most kMaxTextLength.
size_t TextLength(LPCWSTR text, int count) {
  if (!text) return 0;
  if (count >= 0) return std::min<size_t>(static_cast<size_t>(count), kMaxTextLength);
  size_t n = 0;
  while (n < kMaxTextLength && text[n]) ++n;
  return n;
}

// UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::u32string Decode(LPCWSTR text, size_t n) {
  std::u32string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

LONG Clamp32(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int Advance(SizedFace* face, char32_t c) {
  if (c < 0x20) return 0;  // control characters take no room
  return GlyphOf(face, c).advance;
}

int64_t Width(SizedFace* face, const Line& line) {
  int64_t w = 0;
  for (const Char& c : line) w += Advance(face, c.code);
  return w;
}

// Draws one line with its cell's top-left at device (x, y), clipped to
// `clip` (device coordinates, inside the target's clip).
void DrawGlyphs(const Target& t, SizedFace* face, const Line& line, int64_t x, int64_t y,
                const RECT& clip, uint32_t rgb, bool underlineAll, const INT* dx) {
  const FontMetrics& m = MetricsOf(face);
  int64_t baseline = y + m.ascent;
  int64_t pen = x;
  for (size_t i = 0; i < line.size(); ++i) {
    const Char& c = line[i];
    int advance = Advance(face, c.code);
    if (c.code >= 0x20) {
      const GlyphImage& g = GlyphOf(face, c.code);
      int64_t gx = pen + g.left;
      int64_t gy = baseline - g.top;
      for (int row = 0; row < g.rows; ++row) {
        int64_t py = gy + row;
        if (py < clip.top || py >= clip.bottom) continue;
        for (int col = 0; col < g.width; ++col) {
          int64_t px = gx + col;
          if (px < clip.left || px >= clip.right) continue;
          Blend(At(t, px, py), rgb,
                g.coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width) +
                           static_cast<size_t>(col)]);
        }
      }
    }
    int step = dx ? dx[i] : advance;
    if (underlineAll || c.underline) {
      int64_t uy = baseline + m.underlineOffset;
      RECT u{Clamp32(pen), Clamp32(uy), Clamp32(pen + step), Clamp32(uy + m.underlineThickness)};
      FillDevice(t, Intersect(u, clip), 0xFF000000u | rgb);
    }
    pen += step;
  }
}

// Splits the text into the lines DrawTextW draws.
std::vector<Line> LayOut(SizedFace* face, const std::u32string& text, UINT format,
                         int64_t width) {
  // Prefixes first: "&&" is "&", "&x" underlines x.
  Line chars;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(format & DT_NOPREFIX) && text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      chars.push_back(Char{text[i], text[i] != U'&'});
    } else {
      chars.push_back(Char{text[i], false});
    }
  }
  std::vector<Line> paragraphs;
  if (format & DT_SINGLELINE) {
    Line one;
    for (const Char& c : chars) {
      if (c.code != U'\r' && c.code != U'\n') one.push_back(c);
    }
    paragraphs.push_back(std::move(one));
  } else {
    Line current;
    for (size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i].code;
      if (c == U'\r' || c == U'\n') {
        if (c == U'\r' && i + 1 < chars.size() && chars[i + 1].code == U'\n') ++i;
        paragraphs.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(chars[i]);
      }
    }
    // A final line break does not start another, empty line.
    if (!current.empty() || paragraphs.empty()) paragraphs.push_back(std::move(current));
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;

  // Word breaks: greedy, at spaces; a word wider than the line stays whole.
  std::vector<Line> lines;
  for (const Line& p : paragraphs) {
    size_t start = 0;
    while (true) {
      int64_t w = 0;
      size_t i = start, lastBreak = std::string::npos;
      for (; i < p.size(); ++i) {
        if (p[i].code == U' ') lastBreak = i;
        int a = Advance(face, p[i].code);
        if (w + a > width && p[i].code != U' ' && i > start) break;
        w += a;
      }
      if (i >= p.size()) {
        lines.emplace_back(p.begin() + static_cast<ptrdiff_t>(start), p.end());
        break;
      }
      size_t end = i;
      size_t next = i;
      if (lastBreak != std::string::npos && lastBreak > start) {
        end = lastBreak;
        next = lastBreak;
      } else {
        // No space to break at: the word runs whole to the next space.
        while (end < p.size() && p[end].code != U' ') ++end;
        next = end;
      }
      while (end > start && p[end - 1].code == U' ') --end;
      lines.emplace_back(p.begin() + static_cast<ptrdiff_t>(start), p.begin() + static_cast<ptrdiff_t>(end));
      while (next < p.size() && p[next].code == U' ') ++next;
      if (next >= p.size()) break;
      start = next;
    }
  }
  return lines;
}

// Cuts a line so that it and "..." fit the width.
void Ellipsize(SizedFace* face, Line* line, int64_t width) {
  if (Width(face, *line) <= width) return;
  int64_t dots = 3 * int64_t{Advance(face, U'.')};
  while (!line->empty() && Width(face, *line) + dots > width) line->pop_back();
  for (int i = 0; i < 3; ++i) line->push_back(Char{U'.', false});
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
  std::u32string s = Decode(text, TextLength(text, count));
  Line line;
  for (char32_t c : s) line.push_back(Char{c, false});
  size->cx = Clamp32(Width(face, line));
  size->cy = MetricsOf(face).height;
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
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "DrawTextW";
    r.rect = *rect;
    r.text.assign(text ? text : u"", n);
    r.color = dc->textColor;
    r.bkColor = dc->bkColor;
    r.bkMode = dc->bkMode;
    r.flags = format;
    SetFontFields(*dc, &r);
    Record(*dc, hdc, std::move(r));
  }
  const FontMetrics& m = MetricsOf(face);
  int64_t width = int64_t{rect->right} - rect->left;
  std::vector<Line> lines = LayOut(face, Decode(text, n), format, width);
  if (format & DT_END_ELLIPSIS) {
    for (Line& line : lines) Ellipsize(face, &line, width);
  }
  int64_t widest = 0;
  for (const Line& line : lines) widest = std::max(widest, Width(face, line));
  int64_t height = static_cast<int64_t>(lines.size()) * m.height;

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
  if (format & DT_CALCRECT) {
    rect->right = Clamp32(int64_t{rect->left} + widest);
    rect->bottom = Clamp32(int64_t{rect->top} + height);
    return result;
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return result;
  RECT clip = t.clip;
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, ToDevice(t, *rect));
  uint32_t rgb = PixelOf(dc->textColor) & 0xFFFFFFu;
  bool underline = Underlined(*dc);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    int64_t w = Width(face, line);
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
    DrawGlyphs(t, face, line, dx, dy, clip, rgb, underline, nullptr);
  }
  return result;
}

namespace {

BOOL TextOut(const char* call, HDC hdc, int x, int y, UINT options, const RECT* rect,
             LPCWSTR text, size_t n, const INT* dx) {
  SizedFace* face = nullptr;
  DcObject* dc = (text || n == 0) ? DcAndFace(hdc, &face) : nullptr;
  if (!dc) return FALSE;
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = call;
    if (rect) r.rect = *rect;
    r.pos = POINT{x, y};
    r.text.assign(text ? text : u"", n);
    r.color = dc->textColor;
    r.bkColor = dc->bkColor;
    r.bkMode = dc->bkMode;
    r.flags = options;
    SetFontFields(*dc, &r);
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return TRUE;
  RECT clip = t.clip;
  if (rect && (options & ETO_CLIPPED)) clip = Intersect(clip, ToDevice(t, *rect));
  if (rect && (options & ETO_OPAQUE)) FillDevice(t, ToDevice(t, *rect), PixelOf(dc->bkColor));
  std::u32string s = Decode(text, n);
  Line line;
  for (char32_t c : s) line.push_back(Char{c, false});
  // dx holds one advance per UTF-16 unit; with surrogate pairs the decoded
  // line is shorter, so the per-character advances are only used when the
  // two agree.
  const INT* advances = dx && line.size() == n ? dx : nullptr;
  int64_t w = 0;
  if (advances) {
    for (size_t i = 0; i < line.size(); ++i) w += advances[i];
  } else {
    w = Width(face, line);
  }
  int64_t px = int64_t{x} + t.origin.x, py = int64_t{y} + t.origin.y;
  const FontMetrics& m = MetricsOf(face);
  if (dc->bkMode == OPAQUE) {
    FillDevice(t, Intersect(RECT{Clamp32(px), Clamp32(py), Clamp32(px + w), Clamp32(py + m.height)}, clip),
               PixelOf(dc->bkColor));
  }
  DrawGlyphs(t, face, line, px, py, clip, PixelOf(dc->textColor) & 0xFFFFFFu, Underlined(*dc),
             advances);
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
