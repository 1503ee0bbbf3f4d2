// The item's own resources as the item and the host find them: icons,
// the high-resolution marker, the three menus and the dialog templates,
// read through FindResourceW and LoadMenuW of the program they are linked
// into (the main program's module).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/menu.h"
#include "ce/menu_debug.h"
#include "ce/module.h"
#include "ce/resource.h"
#include "resources/resource.h"

namespace {

// A resource's bytes where the module keeps them, with their length. Null bytes and size 0 mean
// that nothing was found, so a caller must look at bytes before reading through it.
struct Data {
  const BYTE* bytes = nullptr;
  DWORD size = 0;
};

// Runs the usual chain of find, load, lock and size against the running program. The pointer is
// borrowed from the module: nothing here copies or releases it.
Data Find(LPCWSTR name, LPCWSTR type) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, name, type);
  // Stopping at a zero handle keeps a miss apart from a found resource; the empty Data carries
  // that to the caller.
  if (info == 0) return {};
  return {static_cast<const BYTE*>(LockResource(LoadResource(self, info))), SizeofResource(self, info)};
}

// Puts four bytes together, lowest first, so 40 00 00 50 reads as 0x50000040. Going byte by byte
// works at any address, and widening each byte to unsigned first keeps the shift by 24 out of the
// sign bit of int.
uint32_t Dword(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// The sum is built in int and is at most 0xFFFF, so the cast loses nothing.
uint16_t Word(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A dialog template read back the documented way.
struct Item {
  uint32_t style;
  // Signed 16-bit values in dialog units, which scale with the dialog's font, not pixels.
  int16_t x, y, cx, cy;
  int id;  // -1 for 0xFFFF
  // The predefined window class as a number, one of the k constants below; ReadTemplate expects
  // this form and not a class name.
  uint16_t atom;
  std::u16string text;
};
struct Template {
  uint32_t style = 0, exStyle = 0;
  int16_t cx = 0, cy = 0;
  uint16_t pointSize = 0;
  std::u16string caption, face;
  std::vector<Item> items;
};

// Reads UTF-16 text up to its zero word and leaves *at just behind that word, ready for the next
// field. An empty text still moves *at by 2. There is no length limit here, so the data must hold
// a terminator.
std::u16string ReadText(const BYTE* base, size_t* at) {
  std::u16string s;
  for (uint16_t c; (c = Word(base + *at)) != 0; *at += 2) s.push_back(static_cast<char16_t>(c));
  *at += 2;
  return s;
}

// Walks a DLGTEMPLATE with one running offset: the 18-byte header, menu, class, caption, optional
// font, then the controls. The fields vary in length, so each must be consumed exactly or
// everything after it is misread. The caller passes non-null bytes holding a complete template.
Template ReadTemplate(Data d) {
  Template t;
  t.style = Dword(d.bytes);
  t.exStyle = Dword(d.bytes + 4);
  uint16_t count = Word(d.bytes + 8);
  // The dialog's own x and y, at offsets 10 and 12, are passed over; the size follows at 14 and
  // 16, which ends the header at 18.
  t.cx = static_cast<int16_t>(Word(d.bytes + 14));
  t.cy = static_cast<int16_t>(Word(d.bytes + 16));
  size_t at = 18;
  // The menu and class fields may each be a number or a string. A single zero word means none, and
  // only then is the fixed step of 4 below the right distance to the caption.
  EXPECT_EQ(Word(d.bytes + at), 0);  // no menu
  EXPECT_EQ(Word(d.bytes + at + 2), 0);  // default class
  at += 4;
  t.caption = ReadText(d.bytes, &at);
  // 0x40 is DS_SETFONT. Without that bit the point size and face name are absent from the data,
  // and reading them would swallow the start of the first control.
  if (t.style & 0x40) {
    t.pointSize = Word(d.bytes + at);
    at += 2;
    t.face = ReadText(d.bytes, &at);
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Each control starts on a 4-byte boundary counted from the template's start: an offset of 50
    // becomes 52, and 52 stays 52. The text before it can end on an odd word, so this must come
    // before each control is read.
    at = (at + 3) & ~size_t{3};
    Item item;
    item.style = Dword(d.bytes + at);
    // The jump from 0 to 8 steps over the control's extended style at offset 4.
    item.x = static_cast<int16_t>(Word(d.bytes + at + 8));
    item.y = static_cast<int16_t>(Word(d.bytes + at + 10));
    item.cx = static_cast<int16_t>(Word(d.bytes + at + 12));
    item.cy = static_cast<int16_t>(Word(d.bytes + at + 14));
    uint16_t id = Word(d.bytes + at + 16);
    // Controls without an id of their own, such as static labels, carry 0xFFFF; as -1 they can be
    // written plainly in the expected tables.
    item.id = id == 0xFFFF ? -1 : id;
    // 0xFFFF announces that one atom word follows. A class name would take a variable number of
    // words, and the fixed offset of the text at 22 would be wrong.
    EXPECT_EQ(Word(d.bytes + at + 18), 0xFFFF);  // class by atom
    item.atom = Word(d.bytes + at + 20);
    at += 22;
    item.text = ReadText(d.bytes, &at);
    // This word is the length of the creation data. Zero means the next control begins right after
    // it, apart from padding.
    EXPECT_EQ(Word(d.bytes + at), 0);  // no creation data
    at += 2;
    t.items.push_back(item);
  }
  // The offset now stands just behind the last field read, so it may equal the size but not pass
  // it.
  EXPECT_LE(at, d.size);
  return t;
}

// The class atoms that Windows predefines for dialog templates.
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kCombo = 0x85;

// The data read here is a four-byte tag, an image count, then for each image its width, height and
// 32-bit pixels. For sides 16 and 32 that makes 8 + (8 + 1024) + (8 + 4096) = 5144 bytes, which
// the walk must hit exactly.
TEST(ResItem, IconsHoldImagesOf16And32) {
  for (int id : {IDI_ALARM, IDI_OFFLINE, IDI_ONLINE}) {
    SCOPED_TRACE(id);
    Data d = Find(MAKEINTRESOURCE(id), RT_GROUP_ICON);
    ASSERT_NE(d.bytes, nullptr);
    ASSERT_GE(d.size, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes), 4), "NVIC");
    // Fatal on a mismatch, because the loop below reads two images whatever the count says.
    ASSERT_EQ(Dword(d.bytes + 4), 2u);
    size_t at = 8;
    std::vector<uint32_t> sides;
    for (int i = 0; i < 2; ++i) {
      uint32_t w = Dword(d.bytes + at), h = Dword(d.bytes + at + 4);
      EXPECT_EQ(w, h);
      sides.push_back(w);
      const BYTE* pixels = d.bytes + at + 8;
      // Transparent corners, an opaque centre row somewhere.
      EXPECT_EQ(Dword(pixels) >> 24, 0u);
      bool opaque = false;
      // The top byte of a pixel is its alpha. The scan asks for one fully opaque pixel anywhere in
      // the image, so an empty picture fails.
      for (uint32_t k = 0; k < w * h; ++k) opaque = opaque || (Dword(pixels + 4 * k) >> 24) == 0xFF;
      EXPECT_TRUE(opaque);
      at += 8 + 4u * w * h;
    }
    // Equality shows both that the images are complete and that nothing trails them.
    EXPECT_EQ(at, d.size);
    EXPECT_EQ(sides, (std::vector<uint32_t>{16, 32}));
  }
}

TEST(ResItem, HighResolutionMarkerIsOne) {
  // Both spellings must reach the same entry, since resource names are compared without regard to
  // case.
  for (LPCWSTR name : {u"HI_RES_AWARE", u"hi_res_aware"}) {
    Data d = Find(name, u"CEUX");
    ASSERT_NE(d.bytes, nullptr);
    ASSERT_EQ(d.size, 2u);
    EXPECT_EQ(Word(d.bytes), 1);
  }
}

TEST(ResItem, MissesAnswerNull) {
  HMODULE self = GetModuleHandleW(nullptr);
  // Clears the thread's error so that the code read after the next call must come from that call.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(self, MAKEINTRESOURCE(999), RT_DIALOG), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The type is looked up before the name: no bitmap exists at all, so the error is about the
  // type, whereas 999 above failed within a type that does exist.
  EXPECT_EQ(FindResourceW(self, MAKEINTRESOURCE(IDD_LIMITS), RT_BITMAP), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // The id is valid for a dialog, but type and name together form the key, so it must not be found
  // as a menu.
  EXPECT_EQ(FindResourceW(self, MAKEINTRESOURCE(IDD_LIMITS), RT_MENU), 0u);
  EXPECT_EQ(FindResourceW(self, u"HI_RES_AWARE", u"CEUY"), 0u);
  EXPECT_EQ(FindResourceW(self, MAKEINTRESOURCE(0), RT_MENU), 0u);
  EXPECT_EQ(FindResourceW(0x7777u, MAKEINTRESOURCE(IDD_LIMITS), RT_DIALOG), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A zero handle from a failed find may run down the rest of the chain and comes out as zero or
  // null at each step.
  EXPECT_EQ(LoadResource(self, 0), 0u);
  EXPECT_EQ(LockResource(0), nullptr);
  EXPECT_EQ(SizeofResource(self, 12345), 0u);
  EXPECT_EQ(LoadMenuW(self, MAKEINTRESOURCE(IDD_LIMITS)), 0u);
}

TEST(ResItem, NullModuleAndPoundNumbersFindTheSameResource) {
  HRSRC a = FindResourceW(0, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG);
  // "#130" is the string form of the integer id 130 and "#5" that of RT_DIALOG. Equal handles show
  // that both forms, and module 0 against the explicit handle, lead to one entry.
  HRSRC b = FindResourceW(GetModuleHandleW(nullptr), u"#130", u"#5");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(LockResource(LoadResource(0, a)), LockResource(LoadResource(0, b)));
}

// One expected line of a menu, for commands and separators. A popup reports 0xFFFFFFFF as its id,
// so popup titles are checked apart from these tables.
struct MenuLine {
  UINT id;  // 0 for a separator
  const char16_t* text;
};

// Compares a menu with the table by position, so order counts as well as content. A fatal failure
// in here leaves just this helper, and the calling test goes on.
void ExpectMenu(HMENU menu, const std::vector<MenuLine>& want) {
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    int pos = static_cast<int>(i);
    EXPECT_EQ(GetMenuItemID(menu, pos), want[i].id);
    // Room for 63 characters and the terminator; a longer label would arrive cut and fail the
    // comparison.
    WCHAR text[64];
    GetMenuStringW(menu, static_cast<UINT>(pos), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), want[i].text);
  }
}

TEST(ResItem, MainMenuHasItsCommandsInOrder) {
  // Counting before and after makes the leak check independent of menus that other tests may have
  // left alive.
  size_t before = ce::LiveMenuCount();
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCE(IDR_MAINMENU));
  ASSERT_NE(menu, 0u);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  HMENU popup = GetSubMenu(menu, 0);
  ExpectMenu(popup, {{40015, u"CONNECT"}, {0, u""}, {40027, u"Change view"}, {0, u""},
                     {40013, u"Tariff"}, {40001, u"Settings"}, {40025, u"Custom view"},
                     {40014, u"Limits"}, {40004, u"Clear stat."}, {40007, u"About"}});
  // The item's own change: "DISCONNECT" by command, found from the top menu.
  EXPECT_TRUE(ModifyMenuW(menu, 40015, MF_BYCOMMAND | MF_STRING, 40015, u"DISCONNECT"));
  WCHAR text[16];
  // The return value is the length without the terminator, 10 for "DISCONNECT". Reading through
  // the popup shows that the change made from the top menu reached the item inside it.
  EXPECT_EQ(GetMenuStringW(popup, 40015, text, 16, MF_BYCOMMAND), 10);
  EXPECT_EQ(std::u16string(text), u"DISCONNECT");
  // Destroying the top menu takes its popup along, so popup must not be used or destroyed after
  // this.
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(ce::LiveMenuCount(), before);
}

TEST(ResItem, DialogBarAndPasteMenus) {
  size_t before = ce::LiveMenuCount();
  HMENU bar = LoadMenuW(0, MAKEINTRESOURCE(IDR_DIALOGBAR));
  ExpectMenu(bar, {{40026, u"OK"}, {40008, u"Cancel"}});
  DestroyMenu(bar);

  HMENU paste = LoadMenuW(0, MAKEINTRESOURCE(IDR_PASTEMENU));
  // The nesting is three levels deep: the loaded menu holds t1, and t1 holds the two lists of
  // commands.
  HMENU t1 = GetSubMenu(paste, 0);
  WCHAR text[16];
  GetMenuStringW(paste, 0, text, 16, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"t1");
  ASSERT_EQ(GetMenuItemCount(t1), 2);
  ExpectMenu(GetSubMenu(t1, 0), {{40030, u"Curr. session"}, {40031, u"Day"}, {40032, u"Month"}, {40033, u"Total"}});
  ExpectMenu(GetSubMenu(t1, 1), {{40034, u"Incoming"}, {40035, u"Outgoing"}, {40036, u"In+Out"},
                                 {40037, u"Cost"}, {40038, u"Duration"}, {0, u""}, {40039, u"Start time"},
                                 {40040, u"Name"}, {40041, u"Speed"}, {40042, u"Over round"}});
  // This title belongs to a popup, which has no command id, so it is fetched by position.
  GetMenuStringW(t1, 1, text, 16, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"TYPE INFO");
  DestroyMenu(paste);
  EXPECT_EQ(ce::LiveMenuCount(), before);
}

TEST(ResItem, LimitsDialogHasItsControlsWhereListed) {
  Template t = ReadTemplate(Find(MAKEINTRESOURCE(IDD_LIMITS), RT_DIALOG));
  EXPECT_EQ(t.cx, 156);
  EXPECT_EQ(t.cy, 177);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.face, u"MS Shell Dlg");
  struct Want {
    int id;
    uint16_t atom;
    const char16_t* text;
    int16_t x, y, cx, cy;
  };
  // Listed in template order, which is also the order of the Tab key. The last four numbers are x,
  // y, width and height; for a combo box the height includes its dropped list, hence 67 where an
  // edit field has 13.
  const std::vector<Want> want = {
      {1002, kEdit, u"", 78, 27, 34, 13},    {1003, kEdit, u"", 78, 45, 34, 14},
      {1004, kEdit, u"", 78, 64, 34, 14},    {1037, kCombo, u"", 117, 28, 32, 67},
      {1038, kCombo, u"", 117, 47, 32, 73},  {1039, kCombo, u"", 117, 66, 32, 59},
      {-1, kStatic, u"Day", 7, 30, 24, 10},  {-1, kStatic, u"Month", 7, 48, 24, 9},
      {1040, kButton, u"Draw lines", 7, 95, 50, 10}, {-1, kStatic, u"Total", 7, 66, 24, 12},
      {-1, kStatic, u"Limit", 82, 10, 27, 10}, {-1, kStatic, u"Color", 51, 10, 26, 10},
      {-1, kStatic, u"Size/Cost", 117, 10, 32, 10},
      {-1, kStatic, u"Type 0 limit to disable ", 7, 82, 72, 8},
      {1041, kButton, u"Disconnect on exceed", 61, 95, 86, 10},
      {1045, kCombo, u"", 31, 26, 41, 69},   {1046, kCombo, u"", 31, 47, 41, 82},
      {1047, kCombo, u"", 31, 65, 41, 75}};
  // Fatal, because the loop indexes both lists by the same i.
  ASSERT_EQ(t.items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& got = t.items[i];
    EXPECT_EQ(got.id, want[i].id);
    EXPECT_EQ(got.atom, want[i].atom);
    EXPECT_EQ(got.text, want[i].text);
    EXPECT_EQ(got.x, want[i].x);
    EXPECT_EQ(got.y, want[i].y);
    EXPECT_EQ(got.cx, want[i].cx);
    EXPECT_EQ(got.cy, want[i].cy);
    EXPECT_EQ(got.style & 0x50000000u, 0x50000000u);  // WS_CHILD | WS_VISIBLE
    if (got.atom == kCombo) {
      // The low two bits are the combo type, 2 for an editable field with a drop-down list.
      // Masking with 0x0F00 as well demands that sorting and the other neighbouring options are
      // off: 0x0802 must be the whole masked value.
      EXPECT_EQ(got.style & 0x0F03u, 0x0802u);  // CBS_DROPDOWN | CBS_DISABLENOSCROLL
    }
    if (got.atom == kCombo) {
      EXPECT_NE(got.style & 0x00200000u, 0u);  // WS_VSCROLL
    }
    if (got.atom == kEdit) {
      EXPECT_EQ(got.style & 0x00800080u, 0x00800080u);  // WS_BORDER | ES_AUTOHSCROLL
    }
    if (got.atom == kButton) {
      // The low four bits are a number, not separate flags, so they are compared whole: 3 toggles
      // itself when clicked, 2 would leave that to the program.
      EXPECT_EQ(got.style & 0xFu, 3u);  // BS_AUTOCHECKBOX
    }
  }
}

TEST(ResItem, DialogsHaveTheirSizesAndControlCounts) {
  struct Want {
    int id;
    int16_t cx, cy;
    size_t controls;
  };
  for (const Want& w : {Want{IDD_SETTINGS, 156, 158, 20}, Want{IDD_LIMITS, 156, 177, 18},
                        Want{IDD_TARIFF, 156, 177, 24}, Want{IDD_CUSTOMVIEW, 156, 177, 7},
                        Want{IDD_ABOUT, 157, 178, 1}}) {
    SCOPED_TRACE(w.id);
    Data d = Find(MAKEINTRESOURCE(w.id), RT_DIALOG);
    ASSERT_NE(d.bytes, nullptr);
    // DLGTEMPLATE must start on a 4-byte boundary. It also makes the padding that ReadTemplate
    // counts from offset 0 agree with padding by address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.bytes) % 4, 0u);
    Template t = ReadTemplate(d);
    EXPECT_EQ(t.cx, w.cx);
    EXPECT_EQ(t.cy, w.cy);
    EXPECT_EQ(t.items.size(), w.controls);
    EXPECT_EQ(t.face, u"MS Shell Dlg");
  }
}

TEST(ResItem, SettingsAndAboutDetails) {
  Template s = ReadTemplate(Find(MAKEINTRESOURCE(IDD_SETTINGS), RT_DIALOG));
  // 1042 wraps its text; the target, colour and frequency lists only pick.
  for (const Item& item : s.items) {
    if (item.id == 1042) {
      // 0x2000 is BS_MULTILINE.
      EXPECT_NE(item.style & 0x2000u, 0u);
    }
    if (item.id == 1010 || item.id == 1044 || item.id == 1021) {
      // 3 is CBS_DROPDOWNLIST, which has no text field to type in. Both bits must be set, as 2
      // alone would be the editable kind.
      EXPECT_EQ(item.style & 0x3u, 3u);
    }
    if (item.id == 1056) {
      // Box 1056 is the editable kind, and unlike those in the limits dialog it must not carry
      // CBS_DISABLENOSCROLL.
      EXPECT_EQ(item.style & 0x0803u, 0x0002u);
    }
  }
  Template a = ReadTemplate(Find(MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG));
  EXPECT_EQ(a.exStyle & 0x200u, 0x200u);  // sunken client edge
  ASSERT_EQ(a.items.size(), 1u);
  // Control ids are unique only within their dialog; the limits dialog uses 1002 as well.
  EXPECT_EQ(a.items[0].id, 1002);
  EXPECT_EQ(a.items[0].style & 0x00800804u, 0x00800804u);  // bordered, read-only, multi-line
  EXPECT_EQ(a.items[0].x, 7);
  // 7 + 143 = 150, which leaves the same margin of 7 on the right of the 157 wide dialog.
  EXPECT_EQ(a.items[0].cx, 143);
}

}  // namespace
