// Reading a dialog template's caption and control ids, to recognise the
// dialog it made among the open windows.
#include "host/sim/dialog_identity.h"

#include "ce/dialog.h"
#include "ce/resource.h"
#include "ce/user.h"

namespace scenario {
namespace {

// A bounds-checked reader over the template's bytes (little-endian words).
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Word(uint16_t* out) {
    if (size_ - pos_ < 2) return false;
    *out = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Skip(size_t n) {
    if (size_ - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool AlignTo4() { return Skip((4 - pos_ % 4) % 4); }
  // A "sz or ord" field: 0x0000 (none), 0xFFFF and a number, or a
  // terminated text, which lands in *text when text is not null.
  bool SzOrOrd(std::u16string* text) {
    uint16_t w = 0;
    if (!Word(&w)) return false;
    if (w == 0xFFFF) return Word(&w);
    while (w != 0) {
      if (text) text->push_back(char16_t(w));
      if (!Word(&w)) return false;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseDialogIdentity(const uint8_t* data, size_t size, DialogIdentity* out, std::string* error) {
  Reader r(data, size);
  uint16_t styleLow = 0, styleHigh = 0, count = 0, ignored = 0;
  out->caption.clear();
  out->controlIds.clear();
  bool ok = r.Word(&styleLow) && r.Word(&styleHigh) && r.Skip(4) && r.Word(&count) && r.Skip(8) &&
            r.SzOrOrd(nullptr) && r.SzOrOrd(nullptr) && r.SzOrOrd(&out->caption);
  if (ok && (styleLow & DS_SETFONT)) ok = r.Word(&ignored) && r.SzOrOrd(nullptr);
  for (uint16_t i = 0; ok && i < count; ++i) {
    uint16_t id = 0, extra = 0;
    ok = r.AlignTo4() && r.Skip(16) && r.Word(&id) && r.SzOrOrd(nullptr) && r.SzOrOrd(nullptr) && r.Word(&extra) &&
         r.Skip(extra);
    if (ok && id != 0xFFFF) out->controlIds.push_back(id);
  }
  if (!ok) *error = "the dialog template is cut short";
  return ok;
}

bool ReadDialogIdentity(HMODULE module, int id, DialogIdentity* out, std::string* error) {
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG) : 0;
  HGLOBAL loaded = found ? LoadResource(module, found) : 0;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) {
    *error = "the item library has no dialog template " + std::to_string(id);
    return false;
  }
  return ParseDialogIdentity(static_cast<const uint8_t*>(data), SizeofResource(module, found), out, error);
}

bool DialogMatches(HWND dialog, const DialogIdentity& identity) {
  WCHAR caption[256] = {};
  GetWindowTextW(dialog, caption, 256);
  if (identity.caption != caption) return false;
  for (uint16_t id : identity.controlIds)
    if (!GetDlgItem(dialog, id)) return false;
  return true;
}

}  // namespace scenario
