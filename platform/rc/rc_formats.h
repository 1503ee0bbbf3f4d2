// The binary forms the compiler writes: menu templates (MENUITEMTEMPLATE),
// dialog templates (DLGTEMPLATE with DLGITEMTEMPLATE), icons ("NVIC" pixel
// maps) and the XPM reader the icons come from. All little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// UTF-8 to UTF-16; throws Failure(file, line) on a malformed sequence.
std::u16string Utf16(const std::string& utf8, const std::string& file, int line);

struct MenuNode {
  bool popup = false;
  bool separator = false;
  std::u16string text;
  uint16_t id = 0;
  uint16_t flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBREAK, ...
  std::vector<MenuNode> children;
};
// Header (version 0, offset 0), then every item; the last item of each
// menu carries MF_END. A separator is written as option 0, id 0, "".
std::vector<uint8_t> EncodeMenu(const std::vector<MenuNode>& top);

// A class or text of a dialog item: an ordinal (0xFFFF, n) or a text.
struct NameOrOrdinal {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
};

struct ControlDesc {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal text;
};

struct DialogDesc {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  uint16_t pointSize = 0;  // written when style has DS_SETFONT
  std::u16string face;
  std::vector<ControlDesc> controls;
};
// DLGTEMPLATE, no menu, the default class, the caption, the font when
// DS_SETFONT is set; then each DLGITEMTEMPLATE on a 4-byte boundary with
// no creation data.
std::vector<uint8_t> EncodeDialog(const DialogDesc& dialog);

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major; alpha 0 transparent
};
// Reads an XPM (version 3) pixel map: colours by "c" key as #RGB, #RRGGBB,
// #RRRRGGGGBBBB, a few names, or None (transparent). Sides 1 to 256.
Image ParseXpm(const std::string& text, const std::string& file);
// "NVIC", image count, then per image width, height and the pixels.
std::vector<uint8_t> EncodeIcon(const std::vector<Image>& images);

}  // namespace rc
