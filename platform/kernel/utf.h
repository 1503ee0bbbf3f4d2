// UTF-16 <-> UTF-8 conversion for the platform's own use (paths, hive
// files, standard error, interface names) and for the public code-page
// calls in codepage.cpp, which share the one encoder and decoder below.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ce::kernel {

// Strict: false for a lone surrogate (the text cannot name a host file).
bool Utf16ToUtf8(const std::u16string& in, std::string* out);
// Lenient: a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8Lossy(const std::u16string& in);
// Strict: false for any byte sequence that is not well-formed UTF-8.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// Writes a code point (at most U+10FFFF) as one to four UTF-8 bytes into
// `out` (room for 4) and answers how many.
size_t EncodeUtf8(char32_t c, char* out);
// Appends a code point (at most U+10FFFF) as one to four UTF-8 bytes.
void AppendUtf8(char32_t c, std::string* out);
// The code point at in[*i] (a surrogate pair taken whole), moving *i past
// it; false, with *c U+FFFD, for a lone surrogate.
bool NextCodePoint(std::u16string_view in, size_t* i, char32_t* c);
// Appends a code point (at most U+10FFFF) as one UTF-16 unit or a pair.
void AppendUtf16(char32_t c, std::u16string* out);
// The well-formed UTF-8 sequence at the start of s[0, n): its length (1 to
// 4) with *c its code point, or 0 when the bytes there are cut short,
// overlong, a surrogate, above U+10FFFF or no sequence at all.
size_t DecodeUtf8Sequence(const unsigned char* s, size_t n, char32_t* c);

}  // namespace ce::kernel
