// UTF-16 item text to UTF-8 and to one printable line.
#include "host/common/text_line.h"

#include "ce/codepage.h"

namespace today {

std::string Utf8Text(std::u16string_view text) {
  if (text.empty()) return std::string();
  int length = int(text.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string TextLine(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& c : shown)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return Utf8Text(shown);
}

}  // namespace today
