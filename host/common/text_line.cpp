// UTF-16 item text to UTF-8 and to one printable line.
#include "host/common/text_line.h"

#include "ce/codepage.h"

namespace today {

std::string Utf8Text(std::u16string_view text) {
  std::string out;
  Utf8TextInto(text, &out);
  return out;
}

void Utf8TextInto(std::u16string_view text, std::string* out) {
  out->clear();
  int length = int(text.size());
  int bytes = length ? WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr) : 0;
  if (bytes <= 0) return;
  out->resize(size_t(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out->data(), bytes, nullptr, nullptr);
}

std::string TextLine(std::u16string_view text) {
  std::string line;
  TextLineInto(text, &line);
  return line;
}

void TextLineInto(std::u16string_view text, std::string* line) {
  Utf8TextInto(text, line);
  // Control characters are single bytes in UTF-8, and no other character's
  // encoding holds such a byte.
  for (char& c : *line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
}

}  // namespace today
