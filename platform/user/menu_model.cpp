// The menu handle table and the menu calls that work on the model: create,
// destroy, query, append and modify.
#include "user/menu_model.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "ce/menu_debug.h"

namespace ce::user {
namespace {

// Menu handles carry a tag in their top byte so that a handle of another
// kind is never taken for a menu.
constexpr HMENU kMenuTag = 0x4D000000u;
// The low 24 bits hold the running number, below the tag.
constexpr HMENU kMenuIndexMask = 0x00FFFFFFu;
// Bounds the walks through submenus, so nested handles that lead back to an earlier menu can't
// recurse without end.
constexpr int kMaxMenuDepth = 32;

struct MenuTable {
  std::mutex lock;
  // Each Menu sits in its own allocation, so pointers handed out by FindMenu stay good while other
  // menus come and go.
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  HMENU next = 1;
};

MenuTable& Table() {
  static MenuTable* table = new MenuTable;  // lives as long as the process
  return *table;
}

std::u16string TextOf(LPCWSTR text) {
  if (text == nullptr) return {};
  std::u16string out;
  for (const WCHAR* p = text; *p != 0; ++p) out.push_back(*p);
  return out;
}

// Fills `item` from AppendMenuW/ModifyMenuW arguments. False when the
// arguments name no valid item (an MF_POPUP without a live submenu).
bool MakeItem(UINT flags, UINT_PTR idOrPopup, LPCWSTR text, MenuItem* item) {
  MenuItem made;
  // Only flags that describe the item are stored. MF_BYPOSITION, for one, merely steers the lookup
  // in ModifyMenuW and is dropped here.
  made.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                        MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
  if (made.IsSeparator()) {
    // A separator wins over MF_POPUP; clearing the bit keeps later code from taking it for the
    // owner of a submenu.
    made.flags &= ~MF_POPUP;
  } else if (made.IsPopup()) {
    HMENU sub = static_cast<HMENU>(idOrPopup);
    // `item` is written only at the end, so a refusal here leaves the caller's item as it was.
    if (FindMenu(sub) == nullptr) return false;
    made.popup = sub;
    made.text = TextOf(text);
  } else {
    made.id = static_cast<UINT>(idOrPopup);
    made.text = TextOf(text);
  }
  *item = std::move(made);
  return true;
}

// Finds an item by command, depth first through the submenus, as the
// documented MF_BYCOMMAND search does.
MenuItem* FindByCommand(Menu* menu, UINT id, int depth) {
  if (menu == nullptr || depth > kMaxMenuDepth) return nullptr;
  for (MenuItem& item : menu->items) {
    // A popup item is searched through but never matched itself, and separators are skipped, so id
    // 0 does not find one.
    if (item.IsPopup()) {
      if (MenuItem* found = FindByCommand(FindMenu(item.popup), id, depth + 1)) return found;
    } else if (!item.IsSeparator() && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

// By position, the index counts in this menu only; otherwise `position` is a command id sought in
// submenus too. The pointer goes into the items vector, so adding an item can invalidate it.
MenuItem* FindItem(HMENU hMenu, UINT position, UINT flags) {
  Menu* menu = FindMenu(hMenu);
  if (menu == nullptr) return nullptr;
  if ((flags & MF_BYPOSITION) != 0) {
    if (position >= menu->items.size()) return nullptr;
    return &menu->items[position];
  }
  return FindByCommand(menu, position, 0);
}

// Takes the menu out of the table first and then follows its popups. A handle met a second time is
// no longer found, which ends that branch.
void DestroyTree(HMENU hMenu, int depth) {
  // Declared outside the locked block so that the menu outlives it and its items can be walked
  // afterwards. The lock must be free by then, because the recursive call takes the same
  // non-recursive mutex.
  std::unique_ptr<Menu> gone;
  {
    MenuTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.menus.find(hMenu);
    if (it == table.menus.end()) return;
    gone = std::move(it->second);
    table.menus.erase(it);
  }
  if (depth > kMaxMenuDepth) return;
  for (const MenuItem& item : gone->items) {
    if (item.IsPopup()) DestroyTree(item.popup, depth + 1);
  }
}

}  // namespace

// The lock covers the lookup only, not later use of the menu. Callers must not already hold the
// table's lock.
Menu* FindMenu(HMENU menu) {
  MenuTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.menus.find(menu);
  return it == table.menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool isPopup) {
  MenuTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  HMENU handle;
  do {  // skips handles still in use after the counter wrapped
    handle = kMenuTag | table.next;
    // After the largest index the counter returns to 1, not 0, so numbering runs from 0x4D000001
    // to 0x4DFFFFFF and starts over.
    table.next = (table.next & kMenuIndexMask) == kMenuIndexMask ? 1 : table.next + 1;
  } while (table.menus.count(handle) != 0);
  auto menu = std::make_unique<Menu>();
  menu->isPopup = isPopup;
  table.menus.emplace(handle, std::move(menu));
  return handle;
}

}  // namespace ce::user

using ce::user::FindMenu;
using ce::user::Menu;
using ce::user::MenuItem;

// Submenus have table entries of their own, so a menu with one popup counts as two.
size_t ce::LiveMenuCount() {
  auto& table = ce::user::Table();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.menus.size();
}

HMENU CreateMenu() { return ce::user::NewMenu(false); }
HMENU CreatePopupMenu() { return ce::user::NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu) {
  // Checked here because DestroyTree passes silently over a handle it can't find.
  if (FindMenu(hMenu) == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  ce::user::DestroyTree(hMenu, 0);
  return TRUE;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  Menu* menu = FindMenu(hMenu);
  if (menu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size()) return 0;
  const MenuItem& item = menu->items[static_cast<size_t>(nPos)];
  // 0 covers a bad handle, a bad position and an item without a submenu alike; no error code is
  // set.
  return item.IsPopup() ? item.popup : 0;
}

int GetMenuItemCount(HMENU hMenu) {
  Menu* menu = FindMenu(hMenu);
  if (menu == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    // -1 marks a bad handle, since 0 is the valid count of an empty menu.
    return -1;
  }
  return static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  Menu* menu = FindMenu(hMenu);
  if (menu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size()) {
    return 0xFFFFFFFFu;
  }
  const MenuItem& item = menu->items[static_cast<size_t>(nPos)];
  // A popup has no command id and gives the same value as a bad position, while a separator gives
  // 0.
  if (item.IsPopup()) return 0xFFFFFFFFu;
  return item.IsSeparator() ? 0 : item.id;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  const MenuItem* item = ce::user::FindItem(hMenu, uIDItem, flags);
  if (item == nullptr) {
    // FindItem returns null for both failures, so the handle is looked up again to pick the right
    // error.
    SetLastError(FindMenu(hMenu) == nullptr ? ERROR_INVALID_MENU_HANDLE : ERROR_MENU_ITEM_NOT_FOUND);
    return 0;
  }
  const std::u16string& text = item->text;
  // A null buffer asks for the length, without the terminator.
  if (lpString == nullptr) return static_cast<int>(text.size());
  if (cchMax <= 0) return 0;
  // One place is kept for the terminator: "Open" with cchMax 4 copies "Ope" and returns 3.
  size_t n = std::min(text.size(), static_cast<size_t>(cchMax) - 1);
  std::copy_n(text.begin(), n, lpString);
  lpString[n] = 0;
  return static_cast<int>(n);
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  Menu* menu = FindMenu(hMenu);
  MenuItem item;
  if (menu == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Refuses a menu as its own submenu. Other items have popup 0, which never equals a live handle.
  if (!ce::user::MakeItem(uFlags, uIDNewItem, lpNewItem, &item) || item.popup == hMenu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  menu->items.push_back(std::move(item));
  return TRUE;
}

BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  // uFlags does double duty: its MF_BYPOSITION bit picks the item, and the rest describes the
  // replacement.
  MenuItem* item = ce::user::FindItem(hMnu, uPosition, uFlags);
  if (item == nullptr) {
    SetLastError(FindMenu(hMnu) == nullptr ? ERROR_INVALID_MENU_HANDLE : ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem made;
  // Building the new item separately leaves the old one whole when the arguments are refused.
  if (!ce::user::MakeItem(uFlags, uIDNewItem, lpNewItem, &made) || made.popup == hMnu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A popup replaced by another item gives up (destroys) its old submenu,
  // as the documented call does, unless the new item keeps the same one.
  HMENU oldPopup = item->IsPopup() ? item->popup : 0;
  *item = std::move(made);
  // Runs after the assignment, so the item no longer names the old submenu when that is destroyed.
  if (oldPopup != 0 && oldPopup != item->popup) ce::user::DestroyTree(oldPopup, 0);
  return TRUE;
}
