// Item texts as a host prints them: UTF-8 (a lone surrogate shown as U+FFFD)
// and, for the printed line, control characters shown as spaces, so one
// paint is one output line.
#pragma once

#include <string>
#include <string_view>

namespace today {

// A fixed-size text field of the item's record: its characters up to the
// first NUL, at most `capacity` of them.
inline std::u16string_view FieldText(const char16_t* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return std::u16string_view(field, n);
}

// The text as UTF-8, through the platform's own code-page call.
std::string Utf8Text(std::u16string_view text);
// The same into *out, reusing its memory.
void Utf8TextInto(std::u16string_view text, std::string* out);
// The item's line: Utf8Text with line breaks and other control characters
// as spaces.
std::string TextLine(std::u16string_view text);
// The same into *line, reusing its memory: no heap once it has held a line
// as long.
void TextLineInto(std::u16string_view text, std::string* line);

}  // namespace today
