// Menus: popup menus and menu bars as data. A menu is a handle to a list of
// items (text, command id, flags; separators; popups that own their
// submenus), built from an RT_MENU resource or item by item. Drawing and
// tracking a popup is the window system's (TrackPopupMenuEx).
#pragma once

#include <cstddef>

#include "ce/types.h"

typedef uintptr_t UINT_PTR;

// Item flags (the documented values).
#define MF_STRING 0x0000u
#define MF_ENABLED 0x0000u
#define MF_UNCHECKED 0x0000u
#define MF_BYCOMMAND 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_BITMAP 0x0004u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_MENUBARBREAK 0x0020u
#define MF_MENUBREAK 0x0040u
#define MF_END 0x0080u  // template only: last item of its menu
#define MF_OWNERDRAW 0x0100u
#define MF_BYPOSITION 0x0400u
#define MF_SEPARATOR 0x0800u
#define MF_HELP 0x4000u

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

// Loads menu `lpMenuName` (MAKEINTRESOURCE or text) of module `hInstance`
// from its RT_MENU resource. 0 when missing or malformed; the caller
// destroys the menu.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
// Builds a menu from an RT_MENU template in memory of `size` bytes. 0 for a
// template that is cut short, nested too deep or otherwise malformed.
HMENU LoadMenuIndirectW(const void* lpMenuTemplate, DWORD size);
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, the submenus its popups own. FALSE
// for an unknown handle.
BOOL DestroyMenu(HMENU hMenu);
// The submenu of the popup item at position `nPos`; 0 when that item is no
// popup or the position is out of range.
HMENU GetSubMenu(HMENU hMenu, int nPos);
// Number of items; -1 for an unknown handle.
int GetMenuItemCount(HMENU hMenu);
// Command id of the item at `nPos`: 0 for a separator, 0xFFFFFFFF for a
// popup, an unknown handle or a position out of range.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// Copies the text of an item (by command, searching submenus, or by
// position) into lpString, at most cchMax - 1 characters and a terminator,
// and answers the characters copied. With lpString null it answers the
// text's length. 0 when there is no such item.
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// Appends an item: MF_STRING with text, MF_SEPARATOR, or MF_POPUP with the
// submenu handle in uIDNewItem (the menu then owns it). Also MF_GRAYED,
// MF_DISABLED, MF_CHECKED.
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// Replaces the item found by command (MF_BYCOMMAND, searching submenus) or
// by position (MF_BYPOSITION) with the new flags, id and text, as
// AppendMenuW takes them. FALSE when there is no such item.
BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
