// Appending numbers and JSON strings to reused strings.
#include "host/figures/append_text.h"

#include <cstdarg>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace figures {

void AppendFormat(std::string* out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n > 0) out->append(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

bool ValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    if (more < 0 || c > 0xF4 || end - p < more) return false;
    unsigned lo = 0x80, hi = 0xBF;  // the first continuation byte's range
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (*p < lo || *p > hi) return false;
    for (int i = 1; i < more; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += more;
  }
  return true;
}

void AppendJsonString(std::string_view text, std::string* out) {
  if (!ValidUtf8(text)) {
    // Rare (the hosts' texts are converted from UTF-16): the library's own
    // replacement, whatever it costs.
    out->append(nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return;
  }
  out->push_back('"');
  for (char c : text) {
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) AppendFormat(out, "\\u%04x", static_cast<unsigned>(c));
        else out->push_back(c);
    }
  }
  out->push_back('"');
}

}  // namespace figures
