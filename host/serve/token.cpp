// Reading and checking the access token.
#include "host/serve/token.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace serve {
namespace {

bool TokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
    int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
    if (lo >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool ReadTokenFile(const std::string& path, std::string* token, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the token file " + path;
    return false;
  }
  std::string text(kTokenMaxChars + 3, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  bool ok = text.size() >= kTokenMinChars && text.size() <= kTokenMaxChars;
  for (char c : text) ok = ok && TokenChar(c);
  if (!ok) {
    *error = "the token file " + path + " must hold one line of " + std::to_string(kTokenMinChars) + " to " +
             std::to_string(kTokenMaxChars) + " letters, digits and - . _ ~ + / = (for example: head -c 24 "
             "/dev/urandom | base64 > FILE)";
    return false;
  }
  *token = text;
  return true;
}

bool SameToken(const std::string& given, const std::string& token) {
  // Every byte of the longer one is looked at; the lengths are not secret.
  size_t n = given.size() > token.size() ? given.size() : token.size();
  uint8_t differ = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    uint8_t a = i < given.size() ? uint8_t(given[i]) : 0, b = i < token.size() ? uint8_t(token[i]) : 0;
    differ = uint8_t(differ | (a ^ b));
  }
  return differ == 0 && !token.empty();
}

std::string CookieValue(const std::string& header, const std::string& name) {
  std::stringstream parts(header);
  std::string part;
  while (std::getline(parts, part, ';')) {
    size_t eq = part.find('=');
    if (eq != std::string::npos && Trimmed(part.substr(0, eq)) == name) return Trimmed(part.substr(eq + 1));
  }
  return {};
}

bool QueryValue(const std::string& target, const std::string& key, std::string* value) {
  size_t query = target.find('?');
  if (query == std::string::npos) return false;
  std::stringstream parts(target.substr(query + 1));
  std::string part;
  while (std::getline(parts, part, '&')) {
    size_t eq = part.find('=');
    if (part.substr(0, eq) != key) continue;
    *value = eq == std::string::npos ? std::string() : PercentDecoded(part.substr(eq + 1));
    return true;
  }
  return false;
}

std::string BearerToken(const std::string& header) {
  const std::string scheme = "Bearer ";
  if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return {};
  return Trimmed(header.substr(scheme.size()));
}

}  // namespace serve
