// The drawing objects behind the handles: one table of every live DC,
// bitmap, brush, pen, font and icon, guarded by one lock that every drawing
// call holds for its whole length. Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

#include "ce/gdi.h"
#include "gdi/surface.h"
#include "runtime/futex_lock.h"

namespace ce::gdi::detail {

struct DcObject {
  bool memory = false;
  Surface* surface = nullptr;  // surface DC: the pixels it draws into
  POINT origin{};              // surface DC: logical (0,0) in surface coordinates
  RECT clip{};                 // surface DC: clip in surface coordinates
  HWND owner = 0;              // window whose draw log receives the calls
  HBITMAP bitmap = 0;          // memory DC: the selected bitmap (the stock one at first)
  HBRUSH brush = 0;
  HPEN pen = 0;
  HFONT font = 0;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  POINT current{};             // MoveToEx / LineTo position
};

struct BitmapObject {
  Surface image;
  HDC selectedInto = 0;
};

struct BrushObject {
  bool hollow = false;
  COLORREF color = 0;
};

struct PenObject {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct FontObject {
  LOGFONTW lf{};
};

struct IconObject {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
  UINT resourceId = 0;
};

struct Object {
  std::variant<DcObject, BitmapObject, BrushObject, PenObject, FontObject, IconObject> body;
  bool stock = false;
  bool deletePending = false;   // deleted while selected: goes when deselected
  int selections = 0;           // how many DCs have it selected
};

// The lock every public drawing call holds.
std::unique_lock<ce::runtime::FutexLock> Lock();

// Looks a handle up; null when it is not a live object of that kind.
Object* Find(HGDIOBJ h);
template <typename T>
T* FindAs(HGDIOBJ h) {
  Object* o = Find(h);
  return o ? std::get_if<T>(&o->body) : nullptr;
}
inline DcObject* FindDc(HDC h) { return FindAs<DcObject>(h); }

// Adds a counted object and returns its new handle.
HGDIOBJ Insert(Object&& object);
// Removes an object (no checks).
void Erase(HGDIOBJ h);

// Where a DC's drawing lands: pixel memory, the offset from logical to
// pixel coordinates and the clip in pixel coordinates (inside the bounds).
// No pixel memory (a surface sized while rasterising was off): the target
// is measured and clipped as ever, and nothing is written.
struct Target {
  uint32_t* pixels = nullptr;  // null: measured only
  int width = 0;
  int height = 0;
  POINT origin{};
  RECT clip{};
  bool Empty() const { return clip.left >= clip.right || clip.top >= clip.bottom; }
};
// False when the DC draws nowhere (the stock bitmap, an empty surface).
// True with null pixels for a surface or bitmap measured only.
bool ResolveTarget(const DcObject& dc, Target* target);
// The DC's clip in its logical coordinates.
RECT LogicalClip(const DcObject& dc);

// 0xFFRRGGBB for a COLORREF.
inline uint32_t PixelOf(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorOf(uint32_t px) {
  return ((px >> 16) & 0xFFu) | (px & 0xFF00u) | ((px & 0xFFu) << 16);
}

RECT Intersect(const RECT& a, const RECT& b);
// Adds without overflow, saturating at the 32-bit limits.
LONG AddClamped(LONG a, LONG b);

}  // namespace ce::gdi::detail
