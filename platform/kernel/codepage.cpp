// UTF-16 <-> the ANSI code page (Windows-1252) and UTF-8, with the Windows
// calls' conventions for sizes, terminators and the default character.
// No "best fit": a character Windows-1252 lacks becomes the default
// character, and a surrogate pair is one such character.
#include "ce/codepage.h"

#include <bit>
#include <cstring>
#include <string>

#include "kernel/utf.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1
// control of the same number, as Windows maps them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromAnsi(unsigned char b) { return b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b); }

// The byte for c, or -1 when the code page lacks it.
int ToAnsi(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

// Decodes UTF-8; each byte of an ill-formed sequence becomes U+FFFD.
void DecodeUtf8(const unsigned char* s, size_t n, std::u16string* out) {
  for (size_t i = 0; i < n;) {
    char32_t c;
    size_t len = ce::kernel::DecodeUtf8Sequence(s + i, n - i, &c);
    if (len == 0) {
      out->push_back(0xFFFD);
      ++i;
      continue;
    }
    ce::kernel::AppendUtf16(c, out);
    i += len;
  }
}

}  // namespace

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar, char* lpMultiByteStr,
                        int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) || (CodePage != CP_ACP && CodePage != CP_UTF8) ||
      (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWideChar >= 0 ? size_t(cchWideChar) : std::char_traits<char16_t>::length(lpWideCharStr) + 1;
  // Counted, then encoded straight into the caller's buffer when it fits
  // (nothing is written when it does not), so the call costs no heap: hosts
  // convert the item's text at every paint.
  bool usedDefault = false;
  char fallback = lpDefaultChar ? *lpDefaultChar : '?';
  std::u16string_view text(lpWideCharStr, n);
  // An ASCII text (the usual one) is its own bytes: looked at once, copied once.
  static_assert(std::endian::native == std::endian::little, "four units are read as one little-endian word");
  size_t ascii = 0;
  for (uint64_t four; ascii + 4 <= n; ascii += 4) {  // four units at a time
    std::memcpy(&four, lpWideCharStr + ascii, sizeof four);
    if (four & 0xFF80FF80FF80FF80u) break;
  }
  while (ascii < n && text[ascii] < 0x80) ++ascii;
  if (ascii == n) {
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (n > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (cbMultiByte == 0) return int(n);
    if (n > size_t(cbMultiByte)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    size_t i = 0;
    for (uint64_t four; i + 4 <= n; i += 4) {
      std::memcpy(&four, lpWideCharStr + i, sizeof four);
      const uint32_t bytes = uint32_t((four & 0xFF) | ((four >> 8) & 0xFF00) | ((four >> 16) & 0xFF0000) |
                                      ((four >> 24) & 0xFF000000u));
      std::memcpy(lpMultiByteStr + i, &bytes, sizeof bytes);
    }
    for (; i < n; ++i) lpMultiByteStr[i] = char(text[i]);
    return int(n);
  }
  auto encode = [&](char* out) {
    size_t size = 0;
    for (size_t i = 0; i < n;) {
      if (text[i] < 0x80) {  // ASCII is the same byte in both code pages
        if (out) out[size] = char(text[i]);
        ++size;
        ++i;
        continue;
      }
      char bytes[4];
      size_t count = 1;
      if (CodePage == CP_UTF8) {
        char32_t c;
        ce::kernel::NextCodePoint(text, &i, &c);
        count = ce::kernel::EncodeUtf8(c, bytes);
      } else {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        int b = pair ? -1 : ToAnsi(c);
        i += pair ? 2 : 1;
        if (b < 0) usedDefault = true;
        bytes[0] = b < 0 ? fallback : char(b);
      }
      if (out) std::memcpy(out + size, bytes, count);
      size += count;
    }
    return size;
  };
  size_t size = encode(nullptr);
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault;
  if (size > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cbMultiByte == 0) return int(size);
  if (size > size_t(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  encode(lpMultiByteStr);
  return int(size);
}

int MultiByteToWideChar(UINT CodePage, DWORD, const char* lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) || (CodePage != CP_ACP && CodePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cbMultiByte >= 0 ? size_t(cbMultiByte) : std::strlen(lpMultiByteStr) + 1;
  const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  std::u16string out;
  if (CodePage == CP_UTF8) {
    DecodeUtf8(s, n, &out);
  } else {
    for (size_t i = 0; i < n; ++i) out.push_back(FromAnsi(s[i]));
  }
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchWideChar == 0) return int(out.size());
  if (out.size() > size_t(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpWideCharStr, out.data(), out.size() * 2);
  return int(out.size());
}
