// Menus as data: building, querying, changing and destroying menus, and
// reading RT_MENU templates, malformed ones included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/menu.h"
#include "ce/menu_debug.h"
#include "support/le_bytes.h"

namespace {

// Fetches a label for comparison, up to 31 characters. The zeroed buffer makes an item that is not
// found read as an empty text.
std::u16string TextOf(HMENU menu, UINT item, UINT flags) {
  WCHAR text[32] = {};
  GetMenuStringW(menu, item, text, 32, flags);
  return text;
}

TEST(ResMenu, BuildQueryAndDestroyWithSubmenus) {
  size_t before = ce::LiveMenuCount();
  HMENU top = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING | MF_CHECKED, 7, u"Seven"));
  ASSERT_TRUE(AppendMenuW(top, MF_STRING, 1, u"One"));
  ASSERT_TRUE(AppendMenuW(top, MF_SEPARATOR, 0, nullptr));
  // With MF_POPUP the id argument carries the submenu's handle. From here on top owns sub.
  ASSERT_TRUE(AppendMenuW(top, MF_POPUP, sub, u"More"));
  EXPECT_EQ(ce::LiveMenuCount(), before + 2);

  EXPECT_EQ(GetMenuItemCount(top), 3);
  EXPECT_EQ(GetMenuItemID(top, 0), 1u);
  EXPECT_EQ(GetMenuItemID(top, 1), 0u);            // separator
  EXPECT_EQ(GetMenuItemID(top, 2), 0xFFFFFFFFu);   // popup
  EXPECT_EQ(GetMenuItemID(top, 3), 0xFFFFFFFFu);   // out of range
  EXPECT_EQ(GetMenuItemID(top, -1), 0xFFFFFFFFu);
  EXPECT_EQ(GetSubMenu(top, 2), sub);
  // An ordinary item has no submenu, which is answered with 0.
  EXPECT_EQ(GetSubMenu(top, 0), 0u);
  EXPECT_EQ(TextOf(top, 7, MF_BYCOMMAND), u"Seven");  // found in the submenu
  EXPECT_EQ(TextOf(top, 2, MF_BYPOSITION), u"More");
  // A null buffer asks for the length alone, 3 for "One", and nothing is written.
  EXPECT_EQ(GetMenuStringW(top, 1, nullptr, 0, MF_BYCOMMAND), 3);

  EXPECT_TRUE(DestroyMenu(top));  // takes the submenu with it
  EXPECT_EQ(ce::LiveMenuCount(), before);
  // The handle died with its parent, so a second destroy is refused and the live count stays
  // right.
  EXPECT_FALSE(DestroyMenu(sub));
  EXPECT_EQ(GetMenuItemCount(sub), -1);
}

TEST(ResMenu, GetMenuStringCutsToTheBuffer) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 5, u"DISCONNECT");
  // The filler is not zero, so the comparison with "DIS" works only if the call writes the
  // terminator itself: three letters and a zero fill the four places.
  WCHAR text[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetMenuStringW(m, 5, text, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(text), u"DIS");
  // A real buffer with room for nothing yields 0, unlike the null buffer that asks for the length.
  EXPECT_EQ(GetMenuStringW(m, 5, text, 0, MF_BYCOMMAND), 0);
  EXPECT_EQ(GetMenuStringW(m, 6, text, 4, MF_BYCOMMAND), 0);
  DestroyMenu(m);
}

TEST(ResMenu, ModifyByCommandAndByPosition) {
  size_t before = ce::LiveMenuCount();
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 40015, u"CONNECT");
  AppendMenuW(m, MF_POPUP, sub, u"Sub");
  EXPECT_TRUE(ModifyMenuW(m, 40015, MF_BYCOMMAND | MF_STRING, 40015, u"DISCONNECT"));
  EXPECT_EQ(TextOf(m, 40015, MF_BYCOMMAND), u"DISCONNECT");
  // An unknown command and a position past the end both fail without touching the two items.
  EXPECT_FALSE(ModifyMenuW(m, 12345, MF_BYCOMMAND | MF_STRING, 1, u"x"));
  EXPECT_FALSE(ModifyMenuW(m, 9, MF_BYPOSITION | MF_STRING, 1, u"x"));
  // Replacing a popup by a plain item destroys the old submenu.
  EXPECT_TRUE(ModifyMenuW(m, 1, MF_BYPOSITION | MF_STRING | MF_GRAYED, 77, u"Plain"));
  EXPECT_EQ(GetMenuItemID(m, 1), 77u);
  // A count of -1 is the sign of a dead handle; an empty menu would answer 0.
  EXPECT_EQ(GetMenuItemCount(sub), -1);
  DestroyMenu(m);
  EXPECT_EQ(ce::LiveMenuCount(), before);
}

TEST(ResMenu, BadArgumentsAreRefused) {
  HMENU m = CreatePopupMenu();
  EXPECT_FALSE(AppendMenuW(0x1234u, MF_STRING, 1, u"x"));
  EXPECT_FALSE(AppendMenuW(m, MF_POPUP, 0x4D00FFFEu, u"no such submenu"));
  // A menu inside itself would give a search by command, or a destroy that follows submenus, no
  // end.
  EXPECT_FALSE(AppendMenuW(m, MF_POPUP, m, u"itself"));
  // The refused calls must not leave a half-added item behind.
  EXPECT_EQ(GetMenuItemCount(m), 0);
  EXPECT_EQ(GetSubMenu(0, 0), 0u);
  DestroyMenu(m);
}

// The first two words are the version and the header offset. A popup has no id word, a separator
// is three zeros, and 0x80 (MF_END) marks the last item of its level: on B it closes the popup, on
// C the menu. P lacks it, so C can follow at the top.
TEST(ResMenu, TemplateWithPopupSeparatorAndFlags) {
  // POPUP "P" { MENUITEM "A", 3, GRAYED; MENUITEM SEPARATOR; MENUITEM "B", 4 } MENUITEM "C", 5
  auto t = Words({0, 0, 0x10, u'P', 0, 0x01, 3, u'A', 0, 0, 0, 0, 0x80, 4, u'B', 0, 0x80, 5, u'C', 0});
  size_t before = ce::LiveMenuCount();
  // The length is in bytes: the 20 words above make 40.
  HMENU m = LoadMenuIndirectW(t.data(), static_cast<DWORD>(t.size()));
  ASSERT_NE(m, 0u);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU p = GetSubMenu(m, 0);
  ASSERT_EQ(GetMenuItemCount(p), 3);
  EXPECT_EQ(GetMenuItemID(p, 0), 3u);
  EXPECT_EQ(GetMenuItemID(p, 1), 0u);
  EXPECT_EQ(TextOf(p, 1, MF_BYPOSITION), u"");
  EXPECT_EQ(GetMenuItemID(m, 1), 5u);
  DestroyMenu(m);
  EXPECT_EQ(ce::LiveMenuCount(), before);
}

TEST(ResMenu, MalformedTemplatesLeaveNoMenuBehind) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                          // no header
      Words({1, 0, 0x80, 1, u'A', 0}),             // version 1
      Words({0, 40, 0x80, 1, u'A', 0}),            // offset past the end
      Words({0, 0, 0x00, 1, u'A', 0}),             // no MF_END: runs off the end
      Words({0, 0, 0x80, 1, u'A'}),                // text without terminator
      Words({0, 0, 0x90, u'P', 0}),                // popup without items
      Words({0, 0, 0x80}),                         // item cut after its option
  };
  // A refused template may already have had menus built for it; the count at the end shows that
  // they were destroyed again.
  size_t before = ce::LiveMenuCount();
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LoadMenuIndirectW(bad[i].data(), static_cast<DWORD>(bad[i].size())), 0u);
  }
  // Popups nested deeper than any menu needs.
  std::vector<uint16_t> deep = {0, 0};
  // 0x90 is MF_POPUP with MF_END, so each popup is the last item of the one before. With the
  // closing item this is a complete template of 40 levels, and its depth alone is the reason to
  // refuse it.
  for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0x90, u'P', 0});
  deep.insert(deep.end(), {0x80, 1, u'A', 0});
  std::vector<uint8_t> bytes;
  for (uint16_t w : deep) {
    // Templates are little-endian, so the low byte goes first: 0x90 becomes 90 00.
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  EXPECT_EQ(LoadMenuIndirectW(bytes.data(), static_cast<DWORD>(bytes.size())), 0u);
  // A null pointer is refused even though the length claims data.
  EXPECT_EQ(LoadMenuIndirectW(nullptr, 10), 0u);
  EXPECT_EQ(ce::LiveMenuCount(), before);
}

}  // namespace
