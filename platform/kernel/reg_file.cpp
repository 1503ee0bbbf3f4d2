// Reading and writing the ".reg" text of a hive (see reg_file.h). Writing
// is exact for every value: a REG_SZ that is not a clean text (odd size,
// missing terminator, embedded zero or line break, lone surrogate) is kept
// as hex(1) so that its bytes survive the round trip.
#include "kernel/reg_file.h"

#include <algorithm>

#include <cstdio>

#include "kernel/utf.h"

namespace ce::kernel {
namespace {

// FormatHive writes this as the first line, and ParseHive accepts no other text there apart from
// surrounding blanks, so changing it makes hives already on disk unreadable.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

// Escapes just the two characters that ReadQuoted unescapes, so a text C:\a is written as "C:\\a".
// Line breaks pass through unescaped and would split the line, which is why CleanText and
// NameIsStorable turn them away.
std::string Quote(const std::u16string& text) {
  std::string utf8 = Utf16ToUtf8Lossy(text), out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The REG_SZ data as text when it is one clean terminated string.
bool CleanText(const std::vector<BYTE>& data, std::u16string* text) {
  // Two zero bytes are the shortest clean text, the empty string. The bytes 41 00 00 00 give n =
  // 2: the first unit is kept as "A" and the second must be the terminator.
  if (data.size() < 2 || data.size() % 2) return false;
  size_t n = data.size() / 2;
  text->clear();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    if (i + 1 == n) {
      if (c != 0) return false;
      break;  // the text must still convert: an unpaired surrogate cannot
    }
    if (c == 0 || c == u'\r' || c == u'\n') return false;
    text->push_back(c);
  }
  // The converted text is thrown away and only the success counts. Quote converts lossily, so a
  // text that fails here would be changed by being written quoted.
  std::string probe;
  return Utf16ToUtf8(*text, &probe);
}

// Leaves the unfinished last line in *line and puts completed lines in *out, so the caller must
// join them as out, then line. A break comes only after a comma with another byte to follow, so
// the data never ends in a backslash. A continued line starts with two spaces and takes three
// characters a byte: after 25 bytes it is 77 long, over 76, and is broken.
void AppendHex(std::string* line, std::string* out, const std::vector<BYTE>& data) {
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", data[i]);
    *line += buf;
    if (i + 1 < data.size()) {
      *line += ",";
      if (line->size() > 76) {
        *out += *line + "\\\n";
        *line = "  ";
      }
    }
  }
}

// Tries the readable forms first and falls back to hex, which holds any type and any bytes. A
// REG_DWORD that is not exactly four bytes long also goes to hex, since dword: could not record
// its length.
std::string FormatValue(const RegValue& v) {
  std::string line = v.name.empty() ? "@" : Quote(v.name);
  line += "=";
  std::u16string text;
  if (v.type == REG_SZ && CleanText(v.data, &text)) return line + Quote(text) + "\n";
  if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    // The data is little-endian: bytes 78 56 34 12 are written as dword:12345678. The casts to
    // unsigned keep the shift by 24 out of the sign bit of an int.
    unsigned x = unsigned(v.data[0]) | unsigned(v.data[1]) << 8 | unsigned(v.data[2]) << 16 | unsigned(v.data[3]) << 24;
    std::snprintf(buf, sizeof buf, "dword:%08x", x);
    return line + buf + "\n";
  }
  if (v.type == REG_BINARY) {
    line += "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
    line += buf;
  }
  std::string out;
  AppendHex(&line, &out, v.data);
  return out + line + "\n";
}

// ---- parsing ----

struct Parser {
  std::vector<std::string> lines;
  size_t index = 0;  // current line, 0-based
  bool lastLineOpen = false;  // the text ends without a line break
  // Empty means no failure so far. ParseHive leaves its loop with a plain break and tests this
  // afterwards, so an error path has to go through Fail.
  std::string why;

  // Returns false so that a reader can fail and return in one statement. The line named is the
  // current one, which inside continued hex data is the last line joined.
  bool Fail(const std::string& message) {
    why = "line " + std::to_string(index + 1) + ": " + message;
    return false;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Reads a quoted text at s[*pos] (at the opening quote).
bool ReadQuoted(Parser* p, const std::string& s, size_t* pos, std::u16string* out) {
  // Collects raw bytes and converts them as a whole, because one character may span several bytes.
  // Quote and backslash bytes never occur inside a multi-byte UTF-8 sequence, so the byte tests
  // are exact.
  std::string raw;
  size_t i = *pos + 1;
  for (;; ++i) {
    if (i >= s.size()) return p->Fail("a quoted text is not closed");
    if (s[i] == '"') break;
    if (s[i] == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
        return p->Fail("unknown escape in a quoted text (only \\\\ and \\\" are allowed)");
      ++i;
    }
    raw.push_back(s[i]);
  }
  *pos = i + 1;
  if (!Utf8ToUtf16(raw, out)) return p->Fail("the text is not UTF-8");
  return true;
}

// Moves p->index over the lines it joins, so ParseHive's loop goes on after the last of them and
// does not take a continuation for a line of its own.
bool ReadHex(Parser* p, std::string rest, std::vector<BYTE>* data) {
  // Joins continuation lines ("...,\" then the next line).
  for (;;) {
    std::string t = Trim(rest);
    if (!t.empty() && t.back() == '\\') {
      if (p->index + 1 >= p->lines.size()) return p->Fail("hex data continues past the end of the file");
      t.pop_back();
      rest = t + p->lines[++p->index];
      // Every value line ends with a line break; a continuation that ends
      // the file without one was cut, possibly right after a whole byte.
      if (p->lastLineOpen && p->index + 1 == p->lines.size())
        return p->Fail("hex data is cut off at the end of the file");
      continue;
    }
    rest = t;
    break;
  }
  data->clear();
  // No digits at all is a valid value of zero length. A trailing comma is not: after "01," the
  // loop looks for another byte and fails.
  if (rest.empty()) return true;
  size_t i = 0;
  for (;;) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    int hi = i < rest.size() ? HexDigit(rest[i]) : -1;
    int lo = i + 1 < rest.size() ? HexDigit(rest[i + 1]) : -1;
    if (hi < 0 || lo < 0) return p->Fail("hex data must be two-digit hex bytes separated by commas");
    data->push_back(BYTE(hi * 16 + lo));
    i += 2;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    if (i == rest.size()) return true;
    if (rest[i] != ',') return p->Fail("hex data must be two-digit hex bytes separated by commas");
    ++i;
  }
}

// The line must be trimmed and not empty, as ParseHive ensures, since its first character is read
// unchecked. "@" stands for the value with the empty name, as in FormatValue.
bool ParseValue(Parser* p, const std::string& line, RegValue* v) {
  size_t pos = 0;
  if (line[0] == '@') {
    v->name.clear();
    pos = 1;
  } else if (!ReadQuoted(p, line, &pos, &v->name)) {
    return false;
  }
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos >= line.size() || line[pos] != '=') return p->Fail("expected \"=\" after the value name");
  std::string data = Trim(line.substr(pos + 1));
  if (data == "-") return p->Fail("value deletions (\"=-\") are not supported in a hive file");
  if (!data.empty() && data[0] == '"') {
    size_t q = 0;
    std::u16string text;
    if (!ReadQuoted(p, data, &q, &text)) return false;
    if (!Trim(data.substr(q)).empty()) return p->Fail("unexpected text after the closing quote");
    v->type = REG_SZ;
    v->data.clear();
    // Stores each unit low byte first and then adds the terminator, the layout CleanText takes
    // apart: "A" becomes 41 00 00 00.
    for (char16_t c : text) v->data.push_back(BYTE(c & 0xFF)), v->data.push_back(BYTE(c >> 8));
    v->data.push_back(0), v->data.push_back(0);
    return true;
  }
  if (data.compare(0, 6, "dword:") == 0) {
    std::string digits = Trim(data.substr(6));
    // Eight hex digits fill 32 bits, so this limit keeps x from overflowing. Shorter numbers are
    // fine: dword:1f gives the bytes 1f 00 00 00.
    if (digits.empty() || digits.size() > 8) return p->Fail("a dword needs 1 to 8 hex digits");
    uint32_t x = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return p->Fail("a dword needs 1 to 8 hex digits");
      x = x * 16 + uint32_t(d);
    }
    v->type = REG_DWORD;
    v->data = {BYTE(x), BYTE(x >> 8), BYTE(x >> 16), BYTE(x >> 24)};
    return true;
  }
  if (data.compare(0, 4, "hex:") == 0) {
    v->type = REG_BINARY;
    return ReadHex(p, data.substr(4), &v->data);
  }
  if (data.compare(0, 4, "hex(") == 0) {
    size_t close = data.find("):");
    // The digits start at position 4, so a close at 4 means no type was given, and one beyond 12
    // means more than eight digits, too many for the 32-bit type.
    if (close == std::string::npos || close == 4 || close > 12) return p->Fail("expected hex(TYPE): with a hex type");
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      int d = HexDigit(data[i]);
      if (d < 0) return p->Fail("expected hex(TYPE): with a hex type");
      type = type * 16 + uint32_t(d);
    }
    v->type = type;
    return ReadHex(p, data.substr(close + 2), &v->data);
  }
  return p->Fail("unknown value data (expected \"text\", dword:, hex: or hex(N):)");
}


}  // namespace

std::u16string NormaliseKeyPath(std::u16string_view path) {
  std::u16string out, part;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\') {
      if (!part.empty()) out += (out.empty() ? u"" : u"\\") + part;
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  return out;
}

// Maps each unit to exactly one unit, so the length never changes. ParseHive depends on that when
// it cuts the original key name at the length of the folded prefix. The two exceptions, 0xD7 (the
// multiplication sign) and 0x3A2 (unassigned), are not capitals.
std::u16string FoldCase(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = char16_t(c + 32);  // Latin-1 capitals
    else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) c = char16_t(c + 32);  // Greek
    else if (c >= 0x410 && c <= 0x42F) c = char16_t(c + 32);  // Cyrillic
    else if (c >= 0x400 && c <= 0x40F) c = char16_t(c + 80);
  }
  return out;
}

// Creates missing parents first, down to the root with the empty path: A\B on an empty hive adds
// the root, then A, then A\B. A key that exists is returned as it is, so the spelling first used
// stays.
RegKey& AddKey(Hive* hive, const std::u16string& path) {
  std::u16string folded = FoldCase(path);
  auto it = hive->keys.find(folded);
  if (it != hive->keys.end()) return it->second;
  if (!path.empty()) {
    size_t slash = path.rfind(u'\\');
    AddKey(hive, slash == std::u16string::npos ? u"" : path.substr(0, slash));
  }
  RegKey& key = hive->keys[folded];
  key.path = path;
  return key;
}

// The pointer goes into key->values, so do not keep it across InsertValue or EraseValue, which
// shift the elements.
RegValue* FindValue(RegKey* key, const std::u16string& name) {
  auto it = key->index.find(FoldCase(name));
  return it == key->index.end() ? nullptr : &key->values[it->second];
}

namespace {

// Positions from `from` on moved by one: their index entries follow.
void Reindex(RegKey* key, size_t from) {
  for (size_t i = from; i < key->values.size(); ++i) key->index[FoldCase(key->values[i].name)] = i;
}

}  // namespace

// The caller must first make sure with FindValue that no value has this name in any case. The
// index holds one position per folded name, so a duplicate would hide one of the two. A position
// past the end appends.
RegValue& InsertValue(RegKey* key, RegValue value, size_t position) {
  position = std::min(position, key->values.size());
  key->values.insert(key->values.begin() + std::ptrdiff_t(position), std::move(value));
  Reindex(key, position);
  return key->values[position];
}

// Hands back the value and its position, which is what InsertValue needs to put it back in place.
// When the name is not found, neither output is touched.
bool EraseValue(RegKey* key, const std::u16string& name, RegValue* old, size_t* position) {
  auto it = key->index.find(FoldCase(name));
  if (it == key->index.end()) return false;
  size_t at = it->second;
  // Reindex only rewrites entries of values that remain, so the erased name has to leave the index
  // here. Erasing b from a, b, c then moves the entry of c from 2 to 1.
  key->index.erase(it);
  *old = std::move(key->values[at]);
  key->values.erase(key->values.begin() + std::ptrdiff_t(at));
  Reindex(key, at);
  *position = at;
  return true;
}

bool NameIsStorable(const std::u16string& name) {
  for (char16_t c : name)
    if (c == u'\r' || c == u'\n') return false;
  std::string probe;
  return Utf16ToUtf8(name, &probe);
}

std::string FormatHive(const std::string& hiveName, const Hive& hive) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [folded, key] : hive.keys) {
    // ParseHive always makes the root key, so an empty one need not be written. Other keys are
    // written even without values, or they would be lost on the next load.
    if (key.path.empty() && key.values.empty()) continue;
    out += "\n[" + hiveName + (key.path.empty() ? "" : "\\" + Utf16ToUtf8Lossy(key.path)) + "]\n";
    for (const auto& v : key.values) out += FormatValue(v);
  }
  return out;
}

bool ParseHive(const std::string& input, const std::string& hiveName, Hive* hive, std::string* error) {
  std::string text = input;
  if (text.size() >= 2 && BYTE(text[0]) == 0xFF && BYTE(text[1]) == 0xFE) {
    std::u16string wide;
    for (size_t i = 2; i + 1 < text.size(); i += 2) wide.push_back(char16_t(BYTE(text[i]) | BYTE(text[i + 1]) << 8));
    text = Utf16ToUtf8Lossy(wide);
  } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = text.substr(3);
  }
  Parser p;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    p.lines.push_back(line);
    if (nl == std::string::npos) {
      p.lastLineOpen = !line.empty();
      break;
    }
    start = nl + 1;
  }
  hive->keys.clear();
  AddKey(hive, u"");
  bool header = false;
  RegKey* current = nullptr;
  std::u16string prefix;
  Utf8ToUtf16(hiveName, &prefix);
  prefix = FoldCase(prefix);
  for (p.index = 0; p.index < p.lines.size(); ++p.index) {
    std::string line = Trim(p.lines[p.index]);
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      if (line != kHeader) {
        p.Fail(std::string("expected the header \"") + kHeader + "\"");
        *error = p.why;
        return false;
      }
      header = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') { p.Fail("a key line must end with \"]\""); break; }
      std::string name = line.substr(1, line.size() - 2);
      if (!name.empty() && name[0] == '-') { p.Fail("key deletions (\"[-...]\") are not supported in a hive file"); break; }
      std::u16string wide;
      if (!Utf8ToUtf16(name, &wide)) { p.Fail("the key name is not UTF-8"); break; }
      std::u16string folded = FoldCase(wide);
      if (folded.compare(0, prefix.size(), prefix) != 0 || (folded.size() > prefix.size() && folded[prefix.size()] != u'\\')) {
        p.Fail("the key is not in " + hiveName);
        break;
      }
      current = &AddKey(hive, NormaliseKeyPath(wide.substr(prefix.size())));
      continue;
    }
    if (line[0] == '"' || line[0] == '@') {
      if (!current) { p.Fail("a value before the first key"); break; }
      RegValue v;
      if (!ParseValue(&p, line, &v)) break;
      if (RegValue* old = FindValue(current, v.name)) {
        old->type = v.type;
        old->data = std::move(v.data);
      } else {
        InsertValue(current, std::move(v));
      }
      continue;
    }
    p.Fail("expected a [key] line, a \"value\"= line or a ; comment");
    break;
  }
  if (!p.why.empty()) {
    *error = p.why;
    return false;
  }
  if (!header) {
    p.index = 0;
    *error = std::string("line 1: expected the header \"") + kHeader + "\"";
    return false;
  }
  return true;
}

}  // namespace ce::kernel
