// Shapes, pixels and block transfers: FillRect, FrameRect, Rectangle, lines,
// SetPixel/GetPixel and BitBlt, all clipped to the DC's clip.
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/draw_log.h"

namespace ce::gdi::detail {

RECT ToDevice(const Target& t, const RECT& r) {
  return RECT{AddClamped(r.left, t.origin.x), AddClamped(r.top, t.origin.y),
              AddClamped(r.right, t.origin.x), AddClamped(r.bottom, t.origin.y)};
}

void FillDevice(const Target& t, const RECT& device, uint32_t pixel) {
  RECT r = Intersect(device, t.clip);
  if (r.left >= r.right || !t.pixels) return;
  const size_t count = static_cast<size_t>(r.right - r.left);
  for (LONG y = r.top; y < r.bottom; ++y) FillPixels(At(t, r.left, y), count, pixel);
}

}  // namespace ce::gdi::detail

using namespace ce::gdi;
using namespace ce::gdi::detail;

namespace {

// round(i * delta / steps) with ties up, exact for any 32-bit end points
// (the product needs more than 64 bits).
int64_t StepOffset(int64_t i, int64_t delta, int64_t steps) {
  __int128 a = static_cast<__int128>(2) * i * delta + steps;
  __int128 b = static_cast<__int128>(2) * steps;
  __int128 q = a >= 0 ? a / b : -((-a + b - 1) / b);
  return static_cast<int64_t>(q);
}

// Plots a square pen of `width` pixels centred on (x, y), device coordinates.
void PlotPen(const Target& t, int64_t x, int64_t y, int width, uint32_t pixel) {
  int64_t x0 = x - width / 2;
  int64_t y0 = y - width / 2;
  for (int64_t yy = y0; yy < y0 + width; ++yy) {
    for (int64_t xx = x0; xx < x0 + width; ++xx) {
      if (InClip(t, xx, yy)) *At(t, xx, yy) = pixel;
    }
  }
}

// Draws from (x0, y0) up to but not including (x1, y1), device coordinates.
// Only the steps that can touch the clip are walked, so far-away end points
// cost nothing.
void DrawLine(const Target& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width,
              uint32_t pixel) {
  if (!t.pixels) return;
  int64_t dx = x1 - x0;
  int64_t dy = y1 - y0;
  int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (steps == 0) return;
  // The range of steps inside the clip grown by the pen, found in floating
  // point and widened by two steps; each pixel is still tested exactly.
  double lo = 0, hi = static_cast<double>(steps);
  auto limit = [&](int64_t start, int64_t delta, int64_t minEdge, int64_t maxEdge) {
    double m = static_cast<double>(width) + 1;
    double a = static_cast<double>(minEdge) - m, b = static_cast<double>(maxEdge) + m;
    if (delta == 0) {
      if (start < a || start > b) hi = -1;
      return;
    }
    double ta = (a - static_cast<double>(start)) * static_cast<double>(steps) / static_cast<double>(delta);
    double tb = (b - static_cast<double>(start)) * static_cast<double>(steps) / static_cast<double>(delta);
    lo = std::max(lo, std::min(ta, tb));
    hi = std::min(hi, std::max(ta, tb));
  };
  limit(x0, dx, t.clip.left, t.clip.right);
  limit(y0, dy, t.clip.top, t.clip.bottom);
  if (hi < lo) return;
  int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(lo)) - 2);
  int64_t last = std::min<int64_t>(steps, static_cast<int64_t>(std::ceil(hi)) + 2);
  for (int64_t i = first; i < last; ++i) {
    int64_t x = x0 + StepOffset(i, dx, steps);
    int64_t y = y0 + StepOffset(i, dy, steps);
    PlotPen(t, x, y, width, pixel);
  }
}

DcObject* DcOrNull(HDC hdc) { return FindDc(hdc); }

}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  const BrushObject* b = FindAs<BrushObject>(brush);
  if (!dc || !rect || !b) return 0;
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "FillRect";
    r.rect = *rect;
    r.color = b->color;
    r.flags = b->hollow ? 1u : 0u;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!b->hollow && ResolveTarget(*dc, &t)) FillDevice(t, ToDevice(t, *rect), PixelOf(b->color));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  const BrushObject* b = FindAs<BrushObject>(brush);
  if (!dc || !rect || !b) return 0;
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "FrameRect";
    r.rect = *rect;
    r.color = b->color;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (b->hollow || rect->left >= rect->right || rect->top >= rect->bottom ||
      !ResolveTarget(*dc, &t)) {
    return 1;
  }
  RECT d = ToDevice(t, *rect);
  uint32_t px = PixelOf(b->color);
  FillDevice(t, RECT{d.left, d.top, d.right, d.top + 1}, px);
  FillDevice(t, RECT{d.left, d.bottom - 1, d.right, d.bottom}, px);
  FillDevice(t, RECT{d.left, d.top, d.left + 1, d.bottom}, px);
  FillDevice(t, RECT{d.right - 1, d.top, d.right, d.bottom}, px);
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  if (!dc) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const BrushObject* brush = FindAs<BrushObject>(dc->brush);
  const PenObject* pen = FindAs<PenObject>(dc->pen);
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "Rectangle";
    r.rect = RECT{left, top, right, bottom};
    r.color = pen ? pen->color : 0;
    r.bkColor = brush ? brush->color : 0;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return TRUE;
  RECT d = ToDevice(t, RECT{left, top, right, bottom});
  bool outline = pen && pen->style != PS_NULL;
  LONG w = outline ? pen->width : 0;
  if (brush && !brush->hollow) {
    RECT inside = outline ? RECT{d.left + w, d.top + w, d.right - w, d.bottom - w}
                          : RECT{d.left, d.top, d.right - 1, d.bottom - 1};
    FillDevice(t, inside, PixelOf(brush->color));
  }
  if (outline) {
    uint32_t px = PixelOf(pen->color);
    FillDevice(t, RECT{d.left, d.top, d.right, std::min(d.top + w, d.bottom)}, px);
    FillDevice(t, RECT{d.left, std::max(d.bottom - w, d.top), d.right, d.bottom}, px);
    FillDevice(t, RECT{d.left, d.top, std::min(d.left + w, d.right), d.bottom}, px);
    FillDevice(t, RECT{std::max(d.right - w, d.left), d.top, d.right, d.bottom}, px);
  }
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  if (!dc) return FALSE;
  const PenObject* pen = FindAs<PenObject>(dc->pen);
  POINT from = dc->current;
  dc->current = POINT{x, y};
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "LineTo";
    r.pos = from;
    r.end = POINT{x, y};
    r.color = pen ? pen->color : 0;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!pen || pen->style == PS_NULL || !ResolveTarget(*dc, &t)) return TRUE;
  DrawLine(t, int64_t{from.x} + t.origin.x, int64_t{from.y} + t.origin.y,
           int64_t{x} + t.origin.x, int64_t{y} + t.origin.y, pen->width, PixelOf(pen->color));
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  if (!dc) return CLR_INVALID;
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "SetPixel";
    r.pos = POINT{x, y};
    r.color = color & 0xFFFFFFu;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return CLR_INVALID;
  int64_t dx = int64_t{x} + t.origin.x, dy = int64_t{y} + t.origin.y;
  if (!InClip(t, dx, dy)) return CLR_INVALID;
  if (t.pixels) *At(t, dx, dy) = PixelOf(color);
  return color & 0xFFFFFFu;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto lock = Lock();
  DcObject* dc = DcOrNull(hdc);
  Target t;
  if (!dc || !ResolveTarget(*dc, &t)) return CLR_INVALID;
  int64_t dx = int64_t{x} + t.origin.x, dy = int64_t{y} + t.origin.y;
  if (!InClip(t, dx, dy) || !t.pixels) return CLR_INVALID;
  return ColorOf(*At(t, dx, dy));
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  auto lock = Lock();
  DcObject* d = DcOrNull(dest);
  if (!d || cx < 0 || cy < 0) return FALSE;
  if (rop != SRCCOPY && rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS) return FALSE;
  DcObject* s = DcOrNull(src);
  if (rop == SRCCOPY && !s) return FALSE;
  if (ShouldRecord(*d)) {
    DrawRecord r;
    r.call = "BitBlt";
    r.rect = RECT{x, y, AddClamped(x, cx), AddClamped(y, cy)};
    r.pos = POINT{x1, y1};
    r.source = src;
    r.flags = rop;
    Record(*d, dest, std::move(r));
  }
  Target dt;
  if (!ResolveTarget(*d, &dt)) return TRUE;
  RECT area = Intersect(ToDevice(dt, RECT{x, y, AddClamped(x, cx), AddClamped(y, cy)}), dt.clip);
  if (rop != SRCCOPY) {
    uint32_t px = rop == BLACKNESS ? 0xFF000000u : 0xFFFFFFFFu;
    if (rop == PATCOPY) {
      const BrushObject* brush = FindAs<BrushObject>(d->brush);
      if (!brush || brush->hollow) return TRUE;
      px = PixelOf(brush->color);
    }
    FillDevice(dt, area, px);
    return TRUE;
  }
  Target st;
  if (!ResolveTarget(*s, &st)) return TRUE;
  // Source position of a destination pixel: device dest -> logical dest ->
  // logical source -> device source, in 64 bits.
  int64_t offX = int64_t{x1} - x + st.origin.x - dt.origin.x;
  int64_t offY = int64_t{y1} - y + st.origin.y - dt.origin.y;
  // Only destination pixels whose source lies inside the source clip are
  // written: the rows and columns of that overlap, found once (64-bit).
  int64_t left = std::max<int64_t>(area.left, int64_t{st.clip.left} - offX);
  int64_t right = std::min<int64_t>(area.right, int64_t{st.clip.right} - offX);
  int64_t top = std::max<int64_t>(area.top, int64_t{st.clip.top} - offY);
  int64_t bottom = std::min<int64_t>(area.bottom, int64_t{st.clip.bottom} - offY);
  if (left >= right || top >= bottom || !dt.pixels || !st.pixels) return TRUE;
  const size_t count = static_cast<size_t>(right - left);
  // The result is that of reading every source pixel before writing any:
  // rows move with memmove (overlap within a row), and when source and
  // destination share pixels the rows go in the order that never reads a
  // row already written.
  auto copyRow = [&](int64_t yy) {
    std::memmove(At(dt, left, yy), At(st, left + offX, yy + offY), count * sizeof(uint32_t));
  };
  if (dt.pixels == st.pixels && offY < 0) {
    for (int64_t yy = bottom - 1; yy >= top; --yy) copyRow(yy);
  } else {
    for (int64_t yy = top; yy < bottom; ++yy) copyRow(yy);
  }
  return TRUE;
}
