// Dialog templates in memory: the fixed header, the menu / class / title
// fields (none, 0xFFFF plus a number, or a text), the font with DS_SETFONT,
// and the items on 4-byte boundaries, in the plain and the extended layout.
#include "user/dialog_template.h"

#include <cstring>

namespace ce::user {
namespace {

// Turns the bytes of a dialog template into a DialogTemplate record, without creating windows. A
// bounds-checked Reader walks forward through the bytes, and ParseDialogTemplate asks it for
// fields in the order of the layout it detected: header, names, optional font, then the items. The
// first read that fails ends the parse with false, and the output may then be partly filled, so
// callers should use it only after true.
constexpr size_t kMaxItems = 1024;
// Counted in UTF-16 units without the terminator; a text of exactly this length still passes.
constexpr size_t kMaxText = 4096;

class Reader {
 public:
  Reader(const uint8_t* base, size_t size) : base_(base), size_(size) {}
  bool Word(uint16_t* v) {
    if (pos_ + 2 > size_) return false;
    // memcpy reads at any offset, since the caller's buffer need not be aligned for the type.
    std::memcpy(v, base_ + pos_, 2);
    pos_ += 2;
    return true;
  }
  bool Dword(uint32_t* v) {
    if (pos_ + 4 > size_) return false;
    std::memcpy(v, base_ + pos_, 4);
    pos_ += 4;
    return true;
  }
  // Coordinates are signed 16-bit values, so 0xFFFF arrives as -1.
  bool Short(int* v) {
    uint16_t w;
    if (!Word(&w)) return false;
    *v = int16_t(w);
    return true;
  }
  bool Text(std::u16string* out) {
    out->clear();
    for (;;) {
      uint16_t c;
      if (!Word(&c)) return false;
      if (c == 0) return true;
      if (out->size() >= kMaxText) return false;
      out->push_back(char16_t(c));
    }
  }
  // None, 0xFFFF and a number (answered in *ordinal), or a text.
  bool SzOrOrd(std::u16string* text, int* ordinal) {
    // *ordinal stays -1 unless a number was read. A number lies in 0 to 65535, so a test for >= 0
    // tells the forms apart.
    text->clear();
    *ordinal = -1;
    uint16_t first;
    if (!Word(&first)) return false;
    if (first == 0) return true;
    if (first == 0xFFFF) {
      uint16_t n;
      if (!Word(&n)) return false;
      *ordinal = n;
      return true;
    }
    // The word just read is the text's first character, so step back and let Text read it again.
    pos_ -= 2;
    return Text(text);
  }
  // Rounds the offset from the template's start up to a multiple of 4: 5 becomes 8, and 8 stays.
  // The result can pass size_, in which case the next read fails.
  void AlignDword() { pos_ = (pos_ + 3) & ~size_t(3); }
  bool Skip(size_t n) {
    if (pos_ + n > size_) return false;
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* base_;
  size_t size_;
  size_t pos_ = 0;
};

// An empty answer means an unknown atom, which the parser rejects.
std::u16string AtomClass(int atom) {
  switch (atom) {
    case 0x0080: return u"BUTTON";
    case 0x0081: return u"EDIT";
    case 0x0082: return u"STATIC";
    case 0x0083: return u"LISTBOX";
    case 0x0084: return u"SCROLLBAR";
    case 0x0085: return u"COMBOBOX";
    default: return u"";
  }
}

}  // namespace

bool ParseDialogTemplate(const void* data, size_t maxSize, DialogTemplate* out) {
  if (!data || !out || maxSize < sizeof(DLGTEMPLATE)) return false;
  *out = DialogTemplate{};
  Reader r(static_cast<const uint8_t*>(data), maxSize);
  uint16_t ver = 0, sig = 0;
  {
    // A second Reader looks at the first two words without moving r, because in the plain layout
    // they belong to the style. The size check above guarantees that both are there.
    Reader peek(static_cast<const uint8_t*>(data), maxSize);
    peek.Word(&ver);
    peek.Word(&sig);
  }
  bool ex = ver == 1 && sig == 0xFFFF;
  uint16_t count = 0;
  uint32_t helpId;
  if (ex) {
    // Steps over the version and signature just examined. The extended layout then puts exStyle
    // before style, the reverse of the plain one.
    r.Skip(4);
    if (!r.Dword(&helpId) || !r.Dword(&out->exStyle) || !r.Dword(&out->style)) return false;
  } else {
    if (!r.Dword(&out->style) || !r.Dword(&out->exStyle)) return false;
  }
  if (!r.Word(&count) || !r.Short(&out->x) || !r.Short(&out->y) || !r.Short(&out->cx) || !r.Short(&out->cy))
    return false;
  if (count > kMaxItems || out->cx < 0 || out->cy < 0) return false;
  // Needed only to satisfy SzOrOrd: a menu or class given as a number leaves its text empty in the
  // record.
  int ordinal;
  if (!r.SzOrOrd(&out->menu, &ordinal) || !r.SzOrOrd(&out->className, &ordinal) || !r.Text(&out->title)) return false;
  if (out->style & DS_SETFONT) {
    uint16_t points;
    if (!r.Word(&points)) return false;
    if (ex && !r.Skip(4)) return false;  // weight, italic, character set
    if (!r.Text(&out->face)) return false;
    out->pointSize = points ? points : 8;
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Every item starts on a 4-byte boundary, and the texts before it can end off one.
    r.AlignDword();
    TemplateItem item;
    if (ex) {
      uint32_t id;
      if (!r.Dword(&helpId) || !r.Dword(&item.exStyle) || !r.Dword(&item.style) || !r.Short(&item.x) ||
          !r.Short(&item.y) || !r.Short(&item.cx) || !r.Short(&item.cy) || !r.Dword(&id))
        return false;
      // Extended ids are 32 bits wide; 0xFFFFFFFF becomes -1, matching the plain layout.
      item.id = int(int32_t(id));
    } else {
      uint16_t id;
      if (!r.Dword(&item.style) || !r.Dword(&item.exStyle) || !r.Short(&item.x) || !r.Short(&item.y) ||
          !r.Short(&item.cx) || !r.Short(&item.cy) || !r.Word(&id))
        return false;
      item.id = int(int16_t(id));  // -1 (IDC_STATIC) stays -1
    }
    int atom;
    if (!r.SzOrOrd(&item.className, &atom)) return false;
    if (atom >= 0) {
      item.className = AtomClass(atom);
      if (item.className.empty()) return false;
    }
    // Catches an item whose class field was absent, as no control could be made from it.
    if (item.className.empty()) return false;
    int titleOrdinal;
    if (!r.SzOrOrd(&item.title, &titleOrdinal)) return false;
    uint16_t extra;
    // The creation data is not kept, but a length that runs past maxSize fails the parse.
    if (!r.Word(&extra) || !r.Skip(extra)) return false;
    out->items.push_back(std::move(item));
  }
  return true;
}

}  // namespace ce::user
