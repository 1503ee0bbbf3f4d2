// UTF-16 <-> UTF-8 conversion: well-formed input only, or U+FFFD in place
// of a lone surrogate for texts that are only shown.
#include "kernel/utf.h"

namespace ce::kernel {

// Text crosses between the encodings one code point at a time, held as a char32_t. Toward UTF-8,
// Append loops over NextCodePoint and AppendUtf8, which relies on the encoder here; toward UTF-16,
// Utf8ToUtf16 loops over DecodeUtf8Sequence and AppendUtf16. No state is kept between calls.
size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (c >> 18));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

void AppendUtf8(char32_t c, std::string* out) {
  char bytes[4];
  out->append(bytes, EncodeUtf8(c, bytes));
}

bool NextCodePoint(std::u16string_view in, size_t* i, char32_t* c) {
  char32_t u = in[*i];
  *i += 1;
  // The size check comes before the second unit is read, so a high surrogate ending the text
  // counts as lone. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (u >= 0xD800 && u <= 0xDBFF && *i < in.size() && in[*i] >= 0xDC00 && in[*i] <= 0xDFFF) {
    *c = 0x10000 + ((u - 0xD800) << 10) + (in[*i] - 0xDC00);
    *i += 1;
    return true;
  }
  // Only the lone unit has been passed, so the unit after it is still read on its own.
  if (u >= 0xD800 && u <= 0xDFFF) {
    *c = 0xFFFD;
    return false;
  }
  *c = u;
  return true;
}

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c >= 0x10000) {
    out->push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
    out->push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    out->push_back(char16_t(c));
  }
}

size_t DecodeUtf8Sequence(const unsigned char* s, size_t n, char32_t* c) {
  if (n == 0) return 0;
  unsigned char b = s[0];
  size_t len;
  char32_t v;
  // Leads C0 and C1 could only start overlong forms, and F5 upward would exceed U+10FFFF.
  if (b < 0x80) { v = b; len = 1; }
  else if (b >= 0xC2 && b <= 0xDF) { v = b & 0x1F; len = 2; }
  else if (b >= 0xE0 && b <= 0xEF) { v = b & 0x0F; len = 3; }
  else if (b >= 0xF0 && b <= 0xF4) { v = b & 0x07; len = 4; }
  else return 0;
  if (len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[k] & 0x3F);
  }
  // E0 80 80 decodes to 0 and is refused here as overlong; two-byte forms need no such test, since
  // lead C2 already gives at least 0x80.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *c = v;
  return len;
}

namespace {

bool Append(std::u16string_view in, std::string* out, bool lossy) {
  for (size_t i = 0; i < in.size();) {
    char32_t c;
    // In lossy mode a failed read still leaves U+FFFD in c, which is then appended.
    if (!NextCodePoint(in, &i, &c) && !lossy) return false;
    AppendUtf8(c, out);
  }
  return true;
}

bool Convert(const std::u16string& in, std::string* out, bool lossy) {
  out->clear();
  return Append(in, out, lossy);
}

}  // namespace

bool Utf16ToUtf8(const std::u16string& in, std::string* out) { return Convert(in, out, false); }

std::string Utf16ToUtf8Lossy(const std::u16string& in) {
  std::string out;
  Convert(in, &out, true);
  return out;
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < in.size();) {
    char32_t c;
    size_t len = DecodeUtf8Sequence(s + i, in.size() - i, &c);
    // On failure, out keeps what was converted before the bad sequence.
    if (len == 0) return false;
    AppendUtf16(c, out);
    i += len;
  }
  return true;
}

}  // namespace ce::kernel
