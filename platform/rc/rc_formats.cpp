// Encoders of the binary resource forms and the XPM reader.
#include "rc/rc_formats.h"

#include <cctype>
#include <map>

#include "rc/rc_lexer.h"

namespace rc {
namespace {

// Turns menu, dialog and image descriptions into the bytes of a resource. Each encoder fills an
// Out of its own, so offsets count from the start of that resource. For icons, ParseXpm pulls the
// string literals out of the file, reads header, colours and rows from them in that order, and
// yields an Image that EncodeIcon writes. Malformed text or pixel maps end in a thrown Failure,
// while the encoders trust the descriptions they are given.
constexpr uint16_t kMfPopup = 0x0010;
constexpr uint16_t kMfEnd = 0x0080;
constexpr uint32_t kDsSetFont = 0x40;
// Caps an image at 65536 pixels. The size message in ParseXpm spells out 256, so change both
// together.
constexpr uint32_t kMaxXpmSide = 256;

struct Out {
  std::vector<uint8_t> bytes;
  // Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
  void Word(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v & 0xFFFF));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void Text(const std::u16string& s) {
    for (char16_t c : s) Word(static_cast<uint16_t>(c));
    Word(0);
  }
  // The leading 0xFFFF tells a reader that a number follows instead of a text: ordinal 128 is
  // stored as FFFF 0080.
  void Name(const NameOrOrdinal& n) {
    if (n.isOrdinal) {
      Word(0xFFFF);
      Word(n.ordinal);
    } else {
      Text(n.text);
    }
  }
  // Pads relative to the start of the resource, which is a true 4-byte boundary only because
  // EmitTable aligns each array to 4.
  void Align4() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
};

// Writes depth first: a popup's children follow its text directly, with no count or length. A
// reader finds the end of each level by kMfEnd alone, so the mark is worked out per list.
void WriteMenuItems(Out& out, const std::vector<MenuNode>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuNode& item = items[i];
    uint16_t end = i + 1 == items.size() ? kMfEnd : 0;
    if (item.popup) {
      // A popup has no id word, unlike the other two forms; kMfPopup is what tells a reader so.
      out.Word(static_cast<uint16_t>(item.flags | kMfPopup | end));
      out.Text(item.text);
      WriteMenuItems(out, item.children);
    } else if (item.separator) {
      out.Word(end);
      out.Word(0);
      out.Text(u"");
    } else {
      out.Word(static_cast<uint16_t>(item.flags | end));
      out.Word(item.id);
      out.Text(item.text);
    }
  }
}

// The string literals of an XPM file with the line each starts on.
std::vector<std::pair<std::string, int>> XpmStrings(const std::string& text, const std::string& file) {
  // Only newlines, comments and strings matter to this scan; the C declaration, braces and commas
  // around them are passed over.
  std::vector<std::pair<std::string, int>> strings;
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) throw Failure(file, line, "unterminated comment");
      // Newlines inside the comment are counted here because the jump below skips them; otherwise
      // later errors would name too low a line.
      for (size_t j = i; j < end; ++j) line += text[j] == '\n';
      i = end + 1;
    } else if (c == '"') {
      // Stopping at a newline as well keeps a string on one line, so a missing quote is reported
      // where it happened.
      size_t end = text.find_first_of("\"\n", i + 1);
      if (end == std::string::npos || text[end] != '"') throw Failure(file, line, "unterminated string");
      strings.emplace_back(text.substr(i + 1, end - i - 1), line);
      // Left on the closing quote; the loop's ++i steps past it, so it is not taken for an opening
      // one.
      i = end;
    }
  }
  return strings;
}

// The caller has checked the leading '#'. Lengths 3, 6, 9 and 12 pass, giving one to four digits
// per channel.
bool ParseHexColour(const std::string& v, uint32_t* argb) {
  std::string h = v.substr(1);
  if (h.empty() || h.size() % 3 != 0 || h.size() > 12) return false;
  for (char c : h) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  size_t n = h.size() / 3;
  uint32_t rgb = 0;
  for (int k = 0; k < 3; ++k) {
    // The top 8 bits of each channel (a 4-bit channel is repeated).
    std::string part = h.substr(static_cast<size_t>(k) * n, n);
    // #F80 gives FF, 88, 00; #123456789ABC gives 12, 56, 9A.
    uint32_t value = static_cast<uint32_t>(std::stoul(part.size() == 1 ? part + part : part.substr(0, 2), nullptr, 16));
    rgb = (rgb << 8) | value;
  }
  *argb = 0xFF000000u | rgb;
  return true;
}

// Names match in any case. On false, *argb is left untouched.
bool ParseColour(const std::string& value, uint32_t* argb) {
  static const std::map<std::string, uint32_t> kNames = {
      {"none", 0x00000000u},   {"black", 0xFF000000u}, {"white", 0xFFFFFFFFu},
      {"red", 0xFFFF0000u},    {"green", 0xFF00FF00u}, {"blue", 0xFF0000FFu},
      {"yellow", 0xFFFFFF00u}, {"gray", 0xFFBEBEBEu},  {"grey", 0xFFBEBEBEu}};
  if (!value.empty() && value[0] == '#') return ParseHexColour(value, argb);
  std::string lower;
  for (char c : value) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  auto it = kNames.find(lower);
  if (it == kNames.end()) return false;
  *argb = it->second;
  return true;
}

// Runs of blanks count as one separator, so no empty word is returned.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::string word;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

std::u16string Utf16(const std::string& s, const std::string& file, int line) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    uint32_t c;
    size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1Fu;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0Fu;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07u;
      extra = 3;
    } else {
      throw Failure(file, line, "text is not valid UTF-8");
    }
    // Each further byte must exist and have the form 10xxxxxx; it adds six bits.
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) {
        throw Failure(file, line, "text is not valid UTF-8");
      }
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3Fu);
    }
    // The smallest value each length may encode, indexed by `extra`. Overlong forms fail: C0 80
    // decodes to 0, below 0x80.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      throw Failure(file, line, "text is not valid UTF-8");
    }
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return out;
}

std::vector<uint8_t> EncodeMenu(const std::vector<MenuNode>& top) {
  Out out;
  out.Word(0);  // version
  out.Word(0);  // offset of the items after the header
  WriteMenuItems(out, top);
  return out.bytes;
}

std::vector<uint8_t> EncodeDialog(const DialogDesc& d) {
  Out out;
  out.Dword(d.style);
  out.Dword(d.exStyle);
  out.Word(static_cast<uint16_t>(d.controls.size()));
  out.Word(static_cast<uint16_t>(d.x));
  out.Word(static_cast<uint16_t>(d.y));
  out.Word(static_cast<uint16_t>(d.cx));
  out.Word(static_cast<uint16_t>(d.cy));
  out.Word(0);  // no menu
  out.Word(0);  // the default dialog class
  out.Text(d.caption);
  // The style bit is how a reader knows that the font fields are present, so they must be written
  // exactly when it is set.
  if ((d.style & kDsSetFont) != 0) {
    out.Word(d.pointSize);
    out.Text(d.face);
  }
  for (const ControlDesc& c : d.controls) {
    // Texts vary in length, so each item may need padding: without a font, caption "A" ends the
    // header at byte 26 and two zeros follow.
    out.Align4();
    out.Dword(c.style);
    out.Dword(c.exStyle);
    out.Word(static_cast<uint16_t>(c.x));
    out.Word(static_cast<uint16_t>(c.y));
    out.Word(static_cast<uint16_t>(c.cx));
    out.Word(static_cast<uint16_t>(c.cy));
    out.Word(c.id);
    out.Name(c.windowClass);
    out.Name(c.text);
    out.Word(0);  // no creation data
  }
  return out.bytes;
}

Image ParseXpm(const std::string& text, const std::string& file) {
  if (text.find("XPM") == std::string::npos) throw Failure(file, 1, "not an XPM file (no XPM comment)");
  auto strings = XpmStrings(text, file);
  if (strings.empty()) throw Failure(file, 1, "XPM without a header string");
  auto header = Words(strings[0].first);
  int headerLine = strings[0].second;
  if (header.size() < 4) throw Failure(file, headerLine, "XPM header needs width, height, colours and characters per pixel");
  uint32_t v[4];
  for (int k = 0; k < 4; ++k) {
    const std::string& w = header[static_cast<size_t>(k)];
    // Digits only and at most six of them, so std::stoul can neither fail nor overflow. Header
    // words after the fourth are ignored.
    if (w.empty() || w.size() > 6 || w.find_first_not_of("0123456789") != std::string::npos) {
      throw Failure(file, headerLine, "XPM header value '" + w + "' is not a number");
    }
    v[k] = static_cast<uint32_t>(std::stoul(w));
  }
  uint32_t width = v[0], height = v[1], colours = v[2], cpp = v[3];
  if (width == 0 || height == 0 || width > kMaxXpmSide || height > kMaxXpmSide) {
    throw Failure(file, headerLine, "XPM size must be 1 to 256 pixels on each side");
  }
  if (cpp == 0 || cpp > 4) throw Failure(file, headerLine, "XPM characters per pixel must be 1 to 4");
  if (colours == 0 || colours > 4096) throw Failure(file, headerLine, "XPM colour count must be 1 to 4096");
  // One header, then colours, then rows: 16 rows with 3 colours need 20 strings. The indexing
  // below relies on this test.
  if (strings.size() < 1 + colours + height) {
    throw Failure(file, strings.back().second, "XPM ends early: " + std::to_string(1 + colours + height) +
                                                   " strings expected, " + std::to_string(strings.size()) + " found");
  }
  std::map<std::string, uint32_t> palette;
  for (uint32_t i = 0; i < colours; ++i) {
    const auto& [s, line] = strings[1 + i];
    if (s.size() < cpp) throw Failure(file, line, "XPM colour line too short");
    // The key is cut by position, not by Words, because a blank is a valid pixel character.
    std::string key = s.substr(0, cpp);
    auto words = Words(s.substr(cpp));
    bool found = false;
    uint32_t argb = 0;
    // The rest is read as pairs of key and value. Pairs other than "c" are skipped, and a later
    // "c" replaces an earlier one.
    for (size_t k = 0; k + 1 < words.size(); k += 2) {
      if (words[k] == "c") {
        if (!ParseColour(words[k + 1], &argb)) throw Failure(file, line, "unknown XPM colour '" + words[k + 1] + "'");
        found = true;
      }
    }
    if (!found) throw Failure(file, line, "XPM colour line without a 'c' colour");
    if (!palette.emplace(key, argb).second) throw Failure(file, line, "XPM colour '" + key + "' defined twice");
  }
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const auto& [s, line] = strings[1 + colours + y];
    // With 2 characters per pixel, a 16-pixel row must be exactly 32 long; this keeps the substr
    // calls below within the row.
    if (s.size() != static_cast<size_t>(width) * cpp) {
      throw Failure(file, line, "XPM row has " + std::to_string(s.size() / cpp) + " pixels, " +
                                    std::to_string(width) + " expected");
    }
    for (uint32_t x = 0; x < width; ++x) {
      auto it = palette.find(s.substr(static_cast<size_t>(x) * cpp, cpp));
      if (it == palette.end()) throw Failure(file, line, "XPM pixel '" + s.substr(x * cpp, cpp) + "' has no colour");
      image.pixels.push_back(it->second);
    }
  }
  if (strings.size() > 1 + colours + height) {
    throw Failure(file, strings[1 + colours + height].second, "XPM has more rows than its height");
  }
  return image;
}

// Images follow each other without padding or offsets, so a reader needs width times height to
// find the next: a 16x16 image takes 8 + 1024 bytes. `pixels` must hold exactly that many entries,
// as ParseXpm ensures.
std::vector<uint8_t> EncodeIcon(const std::vector<Image>& images) {
  Out out;
  // Going through std::string leaves out the literal's terminating zero, which would shift the
  // count.
  for (char c : std::string("NVIC")) out.bytes.push_back(static_cast<uint8_t>(c));
  out.Dword(static_cast<uint32_t>(images.size()));
  for (const Image& image : images) {
    out.Dword(image.width);
    out.Dword(image.height);
    for (uint32_t p : image.pixels) out.Dword(p);
  }
  return out.bytes;
}

}  // namespace rc
