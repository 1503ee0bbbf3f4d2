// The in-memory menu behind every HMENU: a list of items with text, command
// id and flags, where a popup item owns its submenu. The menu calls of
// ce/menu.h work on this model; the popup tracker draws and tracks it.
// Menus belong to the user-interface thread; the handle table itself is
// guarded, so handles may be made and checked from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ce/menu.h"

namespace ce::user {

struct MenuItem {
  std::u16string text;  // empty for a separator
  UINT id = 0;          // command id; 0 for a separator and a popup
  UINT flags = 0;       // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, ...
  HMENU popup = 0;      // the owned submenu of an MF_POPUP item

  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool IsPopup() const { return (flags & MF_POPUP) != 0; }
};

struct Menu {
  bool isPopup = false;  // made by CreatePopupMenu (or a template's popup)
  std::vector<MenuItem> items;
};

// The menu behind a handle, or null when the handle is not a live menu. The
// pointer is valid until the menu is destroyed.
Menu* FindMenu(HMENU menu);
// Makes an empty menu and answers its handle (never 0).
HMENU NewMenu(bool isPopup);

}  // namespace ce::user
