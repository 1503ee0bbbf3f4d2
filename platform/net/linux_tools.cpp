// Strict parsers of tool and kernel answers used by the Linux backend.
#include "net/linux_tools.h"

#include "ce/ras.h"
#include "kernel/utf.h"
#include "net/linux_sysfs.h"

namespace ce::linuxnet {

namespace {

// Splits text into lines (without their "\n"; a final line without one counts).
std::vector<std::string_view> Lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. Empty text gives no lines,
  // "a\n" gives one, and "a\n\nb" gives three with an empty one in the middle.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// At most 10 digits are accepted, leading zeros included, so the sum stays below 10^10 and cannot
// overflow 64 bits before it is compared with limit. *value is written only on success.
bool ParseSmallDecimal(std::string_view s, uint32_t limit, uint32_t* value) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool IsHexWord(std::string_view s, size_t digits) {
  if (s.size() != digits) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Fields of one key-value line of mmcli: "key : value".
bool SplitKeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  // The separator includes its blanks, so a bare colon stays in the key: "a:b : c" splits into
  // "a:b" and "c".
  size_t colon = line.find(" : ");
  if (colon == std::string_view::npos) return false;
  *key = Trim(line.substr(0, colon));
  *value = Trim(line.substr(colon + 3));
  return true;
}

}  // namespace

std::vector<std::string> ParseNmcliNames(std::string_view out) {
  std::vector<std::string> names;
  for (std::string_view line : Lines(out)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string name;
    bool ok = true;
    for (size_t i = 0; i < line.size() && ok; ++i) {
      char c = line[i];
      if (c != '\\') {
        name += c;
        continue;
      }
      // ++i takes the escaped character along, so "a\:b" becomes "a:b". A backslash at the end of
      // the line fails the bounds check and the whole name is dropped.
      if (i + 1 < line.size() && (line[i + 1] == ':' || line[i + 1] == '\\')) {
        name += line[++i];
      } else {
        ok = false;
      }
    }
    if (ok && !name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool ParseNmcliRunning(std::string_view out) {
  std::vector<std::string_view> lines = Lines(out);
  // The whole first line is compared, so "not running" does not pass.
  return !lines.empty() && Trim(lines.front()) == "running";
}

std::optional<uint32_t> ParseMmcliSignalQuality(std::string_view out) {
  for (std::string_view line : Lines(out)) {
    std::string_view key, value;
    if (!SplitKeyValue(line, &key, &value) || key != "modem.generic.signal-quality.value") continue;
    uint32_t percent = 0;
    if (ParseSmallDecimal(value, 100, &percent)) return percent;
    // The first line with this key decides: a value such as "101" ends the search instead of
    // trying later lines.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<uint32_t> ParseMmcliFirstModem(std::string_view out) {
  constexpr std::string_view kPrefix = "modem-list.value[";
  constexpr std::string_view kModem = "/Modem/";
  for (std::string_view line : Lines(out)) {
    std::string_view key, value;
    if (!SplitKeyValue(line, &key, &value) || key.substr(0, kPrefix.size()) != kPrefix) continue;
    // The last "/Modem/" counts and only digits may follow it, so a path ending in "/Modem/3"
    // gives 3. Unlike the signal quality, a malformed entry is passed over and the next one is
    // tried.
    size_t at = value.rfind(kModem);
    if (at == std::string_view::npos) continue;
    uint32_t index = 0;
    if (ParseSmallDecimal(value.substr(at + kModem.size()), UINT32_MAX, &index)) return index;
  }
  return std::nullopt;
}

uint32_t PercentToRawSignal(uint32_t percent) {
  if (percent >= 100) return 65535;
  // Multiplying first keeps the precision: 50 gives 3276750 / 100 = 32767. The largest product,
  // for 99, is 6487965 and fits in 32 bits because 100 and above have already returned.
  return percent * 65535u / 100u;
}

std::string ParseDefaultRouteInterface(std::string_view table) {
  std::string best;
  uint32_t bestMetric = 0;
  bool first = true;
  for (std::string_view line : Lines(table)) {
    if (first) {  // the column header
      first = false;
      continue;
    }
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      size_t end = line.find_first_of(" \t");
      fields.push_back(line.substr(0, end));
      line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    // The columns used are 0 (interface), 1 (destination), 3 (flags), 6 (metric) and 7 (mask), so
    // a line with fewer than eight is skipped before any is indexed.
    if (fields.size() < 8) continue;
    uint32_t metric = 0;
    if (!IsValidInterfaceName(fields[0]) || fields[1] != "00000000" || fields[7] != "00000000" ||
        !IsHexWord(fields[3], 4) || !ParseSmallDecimal(fields[6], UINT32_MAX, &metric))
      continue;
    uint32_t flags = 0;
    // IsHexWord has already checked the four digits, so no character needs rejecting here; c |
    // 0x20 turns "A" to "F" into lower case. "0003" gives 3, which has the up bit set.
    for (char c : fields[3]) {
      uint32_t d = c <= '9' ? static_cast<uint32_t>(c - '0')
                            : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
      flags = (flags << 4) | d;
    }
    if ((flags & 0x1) == 0) continue;  // RTF_UP
    // An empty best means that no route has been taken yet, so bestMetric's starting 0 is not
    // compared.
    if (best.empty() || metric < bestMetric) {
      best = std::string(fields[0]);
      bestMetric = metric;
    }
  }
  return best;
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  std::u16string result;
  // The qualification is needed: the plain name would call this very function again.
  if (!ce::kernel::Utf8ToUtf16(in, &result)) return false;
  *out = std::move(result);
  return true;
}

// With maxUnits 0 only the terminator is written. The surrogate check applies only when text is
// really cut, so text that fits is copied unchanged.
void CopyTruncated(const std::u16string& text, char16_t* dest, size_t maxUnits) {
  size_t n = text.size() < maxUnits ? text.size() : maxUnits;
  // Do not end on the first half of a surrogate pair.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) dest[i] = text[i];
  dest[n] = 0;
}

std::u16string AsEntryName(const std::string& utf8) {
  std::u16string wide;
  if (!Utf8ToUtf16(utf8, &wide)) return {};
  char16_t cut[RAS_MaxEntryName + 1];
  CopyTruncated(wide, cut, RAS_MaxEntryName);
  // The result is built from a terminated array, so a U+0000 inside the name would end it there.
  return cut;
}

}  // namespace ce::linuxnet
