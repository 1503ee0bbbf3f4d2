// LoadMenuW and LoadMenuIndirectW: build the menu model from an RT_MENU
// template (the documented MENUITEMTEMPLATEHEADER and MENUITEMTEMPLATE
// records: a version word 0 and an offset word, then items of an option
// word, a command word except for popups, and a terminated UTF-16 text; a
// popup's items follow it; MF_END marks the last item of each menu). A
// separator is an item with command 0 and an empty text.
#include <cstring>
#include <string>

#include "ce/menu.h"
#include "ce/resource.h"
#include "user/menu_model.h"

namespace {

constexpr int kMaxDepth = 16;
constexpr UINT kKeptFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;

struct Reader {
  const BYTE* data;
  size_t size;
  size_t at = 0;

  bool Word(WORD* out) {
    if (size - at < 2) return false;
    *out = static_cast<WORD>(data[at] | (data[at + 1] << 8));
    at += 2;
    return true;
  }
  bool Text(std::u16string* out) {
    out->clear();
    for (;;) {
      WORD c;
      if (!Word(&c)) return false;
      if (c == 0) return true;
      out->push_back(static_cast<char16_t>(c));
    }
  }
};

// Reads the items of one menu into `menu`, up to and including the one
// marked MF_END. False on a template that is cut short or nested too deep.
bool ReadItems(Reader& in, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    WORD option;
    if (!in.Word(&option)) return false;
    ce::user::MenuItem item;
    if ((option & MF_POPUP) != 0) {
      if (!in.Text(&item.text)) return false;
      item.flags = MF_POPUP | (option & kKeptFlags);
      item.popup = ce::user::NewMenu(true);
      // Appended before its items are read, so a failure destroys it too.
      ce::user::FindMenu(menu)->items.push_back(item);
      if (!ReadItems(in, item.popup, depth + 1)) return false;
    } else {
      WORD id;
      if (!in.Word(&id) || !in.Text(&item.text)) return false;
      if ((option & MF_SEPARATOR) != 0 || (id == 0 && item.text.empty())) {
        item.flags = MF_SEPARATOR;
        item.text.clear();
      } else {
        item.id = id;
        item.flags = option & kKeptFlags;
      }
      ce::user::FindMenu(menu)->items.push_back(item);
    }
    if ((option & MF_END) != 0) return true;
  }
}

}  // namespace

HMENU LoadMenuIndirectW(const void* lpMenuTemplate, DWORD size) {
  if (lpMenuTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Reader in{static_cast<const BYTE*>(lpMenuTemplate), size};
  WORD version, offset;
  if (!in.Word(&version) || !in.Word(&offset) || version != 0 || offset > size - in.at) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  in.at += offset;
  HMENU menu = CreateMenu();
  if (!ReadItems(in, menu, 0)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return menu;
}

HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  HRSRC info = FindResourceW(hInstance, lpMenuName, RT_MENU);
  if (info == 0) return 0;
  const void* data = LockResource(LoadResource(hInstance, info));
  if (data == nullptr) return 0;
  return LoadMenuIndirectW(data, SizeofResource(hInstance, info));
}
