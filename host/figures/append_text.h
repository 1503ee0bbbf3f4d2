// Text built into reused strings: the outputs a meter writes at every paint
// or save append their pieces here, so that once a buffer has held a text
// as long, building it again costs no heap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace figures {

// Appends printf-style text (at most 255 bytes; longer is cut there).
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether the UTF-8 is valid and shortest, without surrogates or code
// points past U+10FFFF.
bool ValidUtf8(std::string_view text);
// Appends `text` as a JSON string exactly as the JSON library dumps it
// (control characters as \b \f \n \r \t or \u00xx, nothing else escaped;
// invalid UTF-8 replaced as the library replaces it).
void AppendJsonString(std::string_view text, std::string* out);

}  // namespace figures
