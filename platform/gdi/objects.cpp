// The object table and the calls that make, select and delete objects:
// device contexts, bitmaps, brushes, pens and fonts, the stock objects, the
// DC's colour and mode settings, and the object count.
#include "gdi/objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>

#include "ce/gdi_debug.h"

namespace ce::gdi {
namespace detail {
namespace {

constexpr HANDLE kStockBase = 0x7F000000u;
constexpr int kStockBitmap = 100;  // the 1x1 bitmap of a fresh memory DC
constexpr HANDLE kFirstHandle = 0x40000000u;
// Largest bitmap side and pixel count accepted (a 4096 x 4096 screen is plenty).
constexpr int kMaxBitmapSide = 16384;
constexpr int64_t kMaxBitmapPixels = int64_t{4096} * 4096;
// Bitmap pixel memory kept for the next bitmaps, so that a paint which makes
// and deletes the same objects every time reuses it instead of going to the
// heap. Bounded: a few buffers of at most a full screen's pixels.
constexpr size_t kPooledBitmaps = 4;
// At four bytes a pixel this is 4 MiB a buffer, so a full pool holds about 16 MiB.
constexpr size_t kMaxPooledPixels = size_t{1024} * 1024;

// The objects live in slots that never move (a deque only grows at its end);
// a freed slot is kept for the next object. Handles find their slot through
// an open-addressed index (linear probing from a multiplicative hash of the
// handle, so that runs of sequential handles do not cluster), at most half
// full.
struct Table {
  struct Entry {
    HANDLE handle = 0;  // 0: empty
    Object* object = nullptr;
  };
  ce::runtime::FutexLock mutex;
  std::deque<Object> slots;
  std::vector<Object*> freeSlots;
  std::vector<Entry> index = std::vector<Entry>(64);
  int indexShift = 32 - 6;  // 32 less the index size's bits
  size_t mask = 63;         // the index size less 1
  size_t indexed = 0;
  HANDLE next = kFirstHandle;
  size_t counted = 0;
  std::vector<std::vector<uint32_t>> pixelPool;  // pixel memory of deleted bitmaps

  size_t Mask() const { return mask; }

  size_t Home(HANDLE h) const { return (uint32_t(h) * 0x9E3779B9u) >> indexShift; }

  // The index position holding `h`, or the empty one where it would go.
  size_t Position(HANDLE h) const {
    size_t at = Home(h);
    while (index[at].handle != 0 && index[at].handle != h) at = (at + 1) & Mask();
    return at;
  }

  Object* Lookup(HANDLE h) {
    const Entry& e = index[Position(h)];
    return e.object;
  }

  void Add(HANDLE h, Object&& object) {
    if ((indexed + 1) * 2 > index.size()) Grow();
    Object* slot;
    if (freeSlots.empty()) {
      slot = &slots.emplace_back(std::move(object));
    } else {
      slot = freeSlots.back();
      freeSlots.pop_back();
      *slot = std::move(object);
    }
    index[Position(h)] = Entry{h, slot};
    ++indexed;
  }

  // Removes `h` from the index (backward-shift deletion keeps every probe
  // run unbroken) and frees its slot; the object is left for the caller.
  Object* Remove(size_t at) {
    Object* slot = index[at].object;
    size_t hole = at;
    for (size_t i = (at + 1) & Mask(); index[i].handle != 0; i = (i + 1) & Mask()) {
      const size_t home = Home(index[i].handle);
      // Entry i may fill the hole when its home is not in (hole, i].
      const bool between = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (!between) {
        index[hole] = index[i];
        hole = i;
      }
    }
    index[hole] = Entry{};
    --indexed;
    freeSlots.push_back(slot);
    return slot;
  }

  void Grow() {
    std::vector<Entry> old(index.size() * 2);
    old.swap(index);
    --indexShift;
    mask = index.size() - 1;
    for (const Entry& e : old) {
      if (e.handle != 0) index[Position(e.handle)] = e;
    }
  }

  Table() {
    pixelPool.reserve(kPooledBitmaps);
    auto stock = [&](int index, auto body) {
      Object o;
      o.body = body;
      o.stock = true;
      Add(kStockBase + static_cast<HANDLE>(index), std::move(o));
    };
    stock(WHITE_BRUSH, BrushObject{false, RGB(255, 255, 255)});
    stock(LTGRAY_BRUSH, BrushObject{false, RGB(192, 192, 192)});
    stock(GRAY_BRUSH, BrushObject{false, RGB(128, 128, 128)});
    stock(DKGRAY_BRUSH, BrushObject{false, RGB(64, 64, 64)});
    stock(BLACK_BRUSH, BrushObject{false, RGB(0, 0, 0)});
    stock(NULL_BRUSH, BrushObject{true, 0});
    stock(WHITE_PEN, PenObject{PS_SOLID, 1, RGB(255, 255, 255)});
    stock(BLACK_PEN, PenObject{PS_SOLID, 1, RGB(0, 0, 0)});
    stock(NULL_PEN, PenObject{PS_NULL, 1, 0});
    FontObject system;
    system.lf.lfHeight = 16;
    system.lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), system.lf.lfFaceName);
    stock(SYSTEM_FONT, system);
    BitmapObject one;
    one.image.Resize(1, 1, 0xFF000000u);
    stock(kStockBitmap, std::move(one));
  }
};

// The table is made at the first call from any thread; later calls read
// the pointer only, without a call or the guard of a local static.
std::atomic<Table*> g_table{nullptr};

[[gnu::noinline, gnu::cold]] Table& MakeTable() {
  static Table table;
  g_table.store(&table, std::memory_order_release);
  return table;
}

inline Table& TheTable() {
  Table* t = g_table.load(std::memory_order_acquire);
  return t ? *t : MakeTable();
}

// Pure arithmetic with no table access, so it needs no lock.
HGDIOBJ Stock(int index) { return kStockBase + static_cast<HANDLE>(index); }

// Undoes one selection of `h`; a pending deletion happens when the last
// selection goes.
void Deselect(HGDIOBJ h) {
  if (h >= kStockBase) return;  // a stock object (or none): never counted
  Object* o = Find(h);
  if (!o || o->stock) return;
  if (o->selections > 0) --o->selections;
  if (auto* bitmap = std::get_if<BitmapObject>(&o->body)) bitmap->selectedInto = 0;
  if (o->deletePending && o->selections == 0) Erase(h);
}

void Select(HGDIOBJ h, HDC dc) {
  if (h >= kStockBase) return;  // a stock object (or none): never counted
  Object* o = Find(h);
  if (!o || o->stock) return;
  ++o->selections;
  if (auto* bitmap = std::get_if<BitmapObject>(&o->body)) bitmap->selectedInto = dc;
}

// Releases everything the DC holds and removes it.
void DestroyDc(HDC h) {
  // `h` must be a DC; the callers have checked. The copy keeps the selected handles at hand while
  // the objects behind them may be erased.
  DcObject dc = *FindDc(h);
  Deselect(dc.bitmap);
  Deselect(dc.brush);
  Deselect(dc.pen);
  Deselect(dc.font);
  Erase(h);
}

// Only fills in the handles. The selections are counted by the creator after Insert, when the DC
// has a handle of its own.
DcObject NewDcDefaults() {
  DcObject dc;
  dc.brush = Stock(WHITE_BRUSH);
  dc.pen = Stock(BLACK_PEN);
  dc.font = Stock(SYSTEM_FONT);
  return dc;
}

}  // namespace

std::unique_lock<ce::runtime::FutexLock> Lock() { return std::unique_lock<ce::runtime::FutexLock>(TheTable().mutex); }

Object* Find(HGDIOBJ h) {
  if (h == 0) return nullptr;
  return TheTable().Lookup(h);
}

HGDIOBJ Insert(Object&& object) {
  Table& t = TheTable();
  HANDLE h = t.next;
  // Handles are not reused until the 32-bit range wraps; skip live ones then.
  while (h == 0 || h >= kStockBase || t.Lookup(h)) {
    h = (h >= kStockBase || h == 0) ? kFirstHandle : h + 1;
  }
  t.next = h + 1;
  if (!object.stock) ++t.counted;
  t.Add(h, std::move(object));
  return h;
}

void Erase(HGDIOBJ h) {
  Table& t = TheTable();
  if (h == 0) return;
  const size_t at = t.Position(h);
  if (t.index[at].handle == 0 || t.index[at].object->stock) return;
  --t.counted;
  Object& o = *t.Remove(at);
  if (auto* bitmap = std::get_if<BitmapObject>(&o.body)) {
    std::vector<uint32_t>& pixels = bitmap->image.pixels;
    if (pixels.size() <= kMaxPooledPixels && !pixels.empty()) {
      if (t.pixelPool.size() >= kPooledBitmaps) t.pixelPool.erase(t.pixelPool.begin());
      t.pixelPool.push_back(std::move(pixels));
    }
  }
  // What the object owned goes now, not at reuse; the other kinds own nothing.
  if (std::holds_alternative<BitmapObject>(o.body) || std::holds_alternative<IconObject>(o.body)) o = Object{};
}

// Pixels for a new bitmap of w x h, all `fill`: the memory of a deleted
// bitmap of the same size when the pool has one.
void MakePixels(Surface* image, int w, int h, uint32_t fill) {
  Table& t = TheTable();
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (auto it = t.pixelPool.rbegin(); it != t.pixelPool.rend(); ++it) {
    // Only the pixel count has to match: a buffer from a 200 x 100 bitmap also serves 100 x 200.
    if (it->size() != count) continue;
    image->pixels = std::move(*it);
    // base() of a reverse iterator points one past its element, so it takes std::next to erase the
    // element itself. The erase invalidates `it`, hence the break.
    t.pixelPool.erase(std::next(it).base());
    break;
  }
  // Needed for pooled memory too, which still holds the deleted bitmap's pixels.
  image->Resize(w, h, fill);
}

bool ResolveTarget(const DcObject& dc, Target* target) {
  *target = Target{};
  if (dc.memory) {
    Object* o = Find(dc.bitmap);
    auto* bitmap = o ? std::get_if<BitmapObject>(&o->body) : nullptr;
    if (!bitmap || o->stock) return false;
    const size_t count =
        static_cast<size_t>(bitmap->image.width) * static_cast<size_t>(bitmap->image.height);
    if (bitmap->image.pixels.size() != count && !bitmap->image.pixels.empty()) return false;
    target->pixels = bitmap->image.pixels.empty() ? nullptr : bitmap->image.pixels.data();
    target->width = bitmap->image.width;
    target->height = bitmap->image.height;
    target->clip = RECT{0, 0, target->width, target->height};
  } else {
    if (!dc.surface || dc.surface->width <= 0 || dc.surface->height <= 0) return false;
    const size_t count = static_cast<size_t>(dc.surface->width) * static_cast<size_t>(dc.surface->height);
    if (dc.surface->pixels.size() < count && !dc.surface->pixels.empty()) return false;
    target->pixels = dc.surface->pixels.empty() ? nullptr : dc.surface->pixels.data();
    target->width = dc.surface->width;
    target->height = dc.surface->height;
    target->origin = dc.origin;
    target->clip = Intersect(dc.clip, RECT{0, 0, target->width, target->height});
  }
  return !target->Empty();
}

// The drawable area in the DC's own coordinates: a clip starting at 50 with the origin at 40
// starts at 10. Unlike ResolveTarget, it accepts the stock bitmap and returns its 1x1 area.
RECT LogicalClip(const DcObject& dc) {
  if (dc.memory) {
    const BitmapObject* bitmap = FindAs<BitmapObject>(dc.bitmap);
    if (!bitmap) return RECT{};
    return RECT{0, 0, bitmap->image.width, bitmap->image.height};
  }
  RECT clip = dc.clip;
  if (dc.surface) clip = Intersect(clip, RECT{0, 0, dc.surface->width, dc.surface->height});
  return RECT{AddClamped(clip.left, -dc.origin.x), AddClamped(clip.top, -dc.origin.y),
              AddClamped(clip.right, -dc.origin.x), AddClamped(clip.bottom, -dc.origin.y)};
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Right and bottom are exclusive, so 0..10 and 10..20 share nothing. Every empty result becomes
  // the same all-zero rectangle.
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

// Sums in 64 bits and stops at the limits of LONG, so an extreme rectangle edge sticks at the
// limit and does not wrap to the other side.
LONG AddClamped(LONG a, LONG b) {
  int64_t sum = int64_t{a} + int64_t{b};
  sum = std::clamp<int64_t>(sum, std::numeric_limits<LONG>::min(),
                            std::numeric_limits<LONG>::max());
  return static_cast<LONG>(sum);
}

}  // namespace detail

using namespace detail;

// ---- Surface DCs (the window system's side) --------------------------------

HDC CreateSurfaceDC(Surface* surface, POINT origin, RECT clip, HWND owner) {
  if (!surface) return 0;
  auto lock = Lock();
  DcObject dc = NewDcDefaults();
  // Only the pointer is kept, so the surface must outlive the DC.
  dc.surface = surface;
  dc.origin = origin;
  dc.clip = clip;
  dc.owner = owner;
  Object o;
  o.body = dc;
  HDC h = Insert(std::move(o));
  Select(dc.brush, h);
  Select(dc.pen, h);
  Select(dc.font, h);
  return h;
}

void ReleaseSurfaceDC(HDC h) {
  auto lock = Lock();
  DcObject* dc = FindDc(h);
  // Memory DCs go through DeleteDC, which in turn refuses surface DCs.
  if (!dc || dc->memory) return;
  DestroyDc(h);
}

size_t LiveObjectCount() {
  auto lock = Lock();
  return TheTable().counted;
}

}  // namespace ce::gdi

using namespace ce::gdi;
using namespace ce::gdi::detail;

// ---- Device contexts --------------------------------------------------------

HGDIOBJ GetStockObject(int i) {
  switch (i) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH:
    case BLACK_BRUSH: case NULL_BRUSH: case WHITE_PEN: case BLACK_PEN: case NULL_PEN:
    case SYSTEM_FONT:
      return Stock(i);
    // The stock bitmap's index is not listed, so callers cannot ask for its handle here.
    default:
      return 0;
  }
}

HDC CreateCompatibleDC(HDC hdc) {
  auto lock = Lock();
  HWND owner = 0;
  // A zero `hdc` is allowed and leaves the new DC without an owner. From a real one only the owner
  // is taken, not its colours or selected objects.
  if (hdc != 0) {
    const DcObject* base = FindDc(hdc);
    if (!base) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    owner = base->owner;
  }
  DcObject dc = NewDcDefaults();
  dc.memory = true;
  dc.owner = owner;
  // Until a real bitmap is selected, ResolveTarget fails for this DC and drawing changes no
  // pixels.
  dc.bitmap = Stock(kStockBitmap);
  Object o;
  o.body = dc;
  HDC h = Insert(std::move(o));
  Select(dc.brush, h);
  Select(dc.pen, h);
  Select(dc.font, h);
  return h;
}

BOOL DeleteDC(HDC hdc) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  // A window's DC belongs to the window system (ReleaseDC / EndPaint).
  if (!dc || !dc->memory) return FALSE;
  DestroyDc(hdc);
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  Object* o = Find(h);
  // An object waiting for deletion cannot be selected again, or it might never go.
  if (!dc || !o || o->deletePending) return 0;
  HGDIOBJ* slot = nullptr;
  if (auto* bitmap = std::get_if<BitmapObject>(&o->body)) {
    if (!dc->memory) return 0;
    // A bitmap can be in one DC at a time; stock bitmaps are exempt.
    if (!o->stock && bitmap->selectedInto != 0 && bitmap->selectedInto != hdc) return 0;
    slot = &dc->bitmap;
  } else if (std::holds_alternative<BrushObject>(o->body)) {
    slot = &dc->brush;
  } else if (std::holds_alternative<PenObject>(o->body)) {
    slot = &dc->pen;
  } else if (std::holds_alternative<FontObject>(o->body)) {
    slot = &dc->font;
  } else {
    return 0;  // DCs and icons cannot be selected
  }
  HGDIOBJ previous = *slot;
  // Selecting the current object again must not count twice, as only one Deselect will follow.
  if (previous == h) return previous;
  *slot = h;
  Select(h, hdc);
  // May erase `previous` if its deletion was pending; the handle returned is then no longer live.
  Deselect(previous);
  return previous;
}

BOOL DeleteObject(HGDIOBJ h) {
  auto lock = Lock();
  Object* o = Find(h);
  if (!o) return FALSE;
  // Reports success but deletes nothing.
  if (o->stock) return TRUE;
  if (std::holds_alternative<DcObject>(o->body) || std::holds_alternative<IconObject>(o->body)) {
    return FALSE;  // DeleteDC and DestroyIcon own those
  }
  // A selected bitmap is refused outright. A brush, pen or font is only marked, stays usable in
  // the DCs that hold it, and goes with the last Deselect.
  if (o->selections > 0) {
    if (std::holds_alternative<BitmapObject>(o->body)) return FALSE;
    o->deletePending = true;
    return TRUE;
  }
  Erase(h);
  return TRUE;
}

int SetBkMode(HDC hdc, int mode) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC hdc) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  return dc ? dc->bkMode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->bkColor;
  // Clearing the top byte also keeps a stored colour from ever equalling CLR_INVALID, the failure
  // value.
  dc->bkColor = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetBkColor(HDC hdc) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetTextColor(HDC hdc) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  if (!dc) return 0;
  Target target;
  // The result is ignored on purpose: the size is filled in before the clip is tested, so a fully
  // clipped window DC still reports its surface's size.
  ResolveTarget(*dc, &target);
  switch (index) {
    case HORZRES: return target.width;
    case VERTRES: return target.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// ---- Bitmaps, brushes, pens, fonts -----------------------------------------

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto lock = Lock();
  if (!FindDc(hdc) || cx < 0 || cy < 0 || cx > kMaxBitmapSide || cy > kMaxBitmapSide ||
      int64_t{cx} * cy > kMaxBitmapPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Either side being 0 gives a 1x1 bitmap, so 0 x 50 does not become 1 x 50.
  if (cx == 0 || cy == 0) cx = cy = 1;
  BitmapObject bitmap;
  MakePixels(&bitmap.image, cx, cy, 0xFF000000u);
  Object o;
  o.body = std::move(bitmap);
  return Insert(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto lock = Lock();
  Object o;
  o.body = BrushObject{false, color & 0x00FFFFFFu};
  return Insert(std::move(o));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = Lock();
  Object o;
  // A width of 0 or less becomes 1, and 100 becomes 64.
  o.body = PenObject{style, std::clamp(width, 1, 64), color & 0x00FFFFFFu};
  return Insert(std::move(o));
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = Lock();
  FontObject font;
  font.lf = *lf;
  font.lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name is always terminated
  Object o;
  o.body = font;
  return Insert(std::move(o));
}

int GetObjectW(HGDIOBJ h, int cb, void* pv) {
  auto lock = Lock();
  Object* o = Find(h);
  if (!o) return 0;
  // A null `pv` asks for the size needed, whatever `cb` is. A short buffer gets the leading bytes
  // that fit, and the return value says how many.
  auto copy = [&](const auto& value) -> int {
    int size = static_cast<int>(sizeof(value));
    if (!pv) return size;
    if (cb <= 0) return 0;
    int n = std::min(cb, size);
    std::memcpy(pv, &value, static_cast<size_t>(n));
    return n;
  };
  if (auto* font = std::get_if<FontObject>(&o->body)) return copy(font->lf);
  if (auto* brush = std::get_if<BrushObject>(&o->body)) {
    LOGBRUSH lb{brush->hollow ? UINT{BS_NULL} : UINT{BS_SOLID}, brush->color, 0};
    return copy(lb);
  }
  if (auto* pen = std::get_if<PenObject>(&o->body)) {
    LOGPEN lp{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color};
    return copy(lp);
  }
  if (auto* bitmap = std::get_if<BitmapObject>(&o->body)) {
    // A row takes four bytes a pixel, so a width of 10 gives 40. The bits pointer is null: the
    // pixels are not exposed.
    BITMAP bm{0, bitmap->image.width, bitmap->image.height, bitmap->image.width * 4, 1, 32,
              nullptr};
    return copy(bm);
  }
  // DCs and icons have no structure to return.
  return 0;
}
