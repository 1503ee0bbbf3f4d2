// UTF-16 <-> UTF-8 conversion for the platform's own use (paths, hive
// files, standard error). The public code-page calls are in codepage.cpp.
#pragma once

#include <string>
#include <string_view>

namespace ce::kernel {

// Strict: false for a lone surrogate (the text cannot name a host file).
bool Utf16ToUtf8(const std::u16string& in, std::string* out);
// Strict, appending to what `out` holds (nothing changes on false beyond
// what was appended so far).
bool AppendUtf16AsUtf8(std::u16string_view in, std::string* out);
// Lenient: a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8Lossy(const std::u16string& in);
// Strict: false for any byte sequence that is not well-formed UTF-8.
bool Utf8ToUtf16(const std::string& in, std::u16string* out);

}  // namespace ce::kernel
