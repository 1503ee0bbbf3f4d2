// The table of the state record's fields, by name.
#include "host/sim/state_fields.h"

#include <cstdio>
#include <functional>
#include <map>
#include <type_traits>

#include "core/meter_state_fields.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

using Reader = std::function<std::string(const MeterStateRecord&)>;

// The requires test picks the branch at compile time: a member with load(), such as a std::atomic,
// is read through it once, and the rest go straight to std::to_string. One NUM entry therefore
// serves both sorts of member.
template <typename T>
std::string Number(const T& v) {
  if constexpr (requires { v.load(); }) return std::to_string(v.load());
  else return std::to_string(v);
}

// N is deduced from the array, so the scan ends at the first zero or at the field's end. A field
// filled to its last unit, with no terminator, is not read past; a, b, 0, x gives "ab".
template <size_t N>
std::string Text(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return Utf16ToUtf8(std::u16string_view(field, n));
}

// Six WORDs of at most five digits and five separators make 35 characters, so the buffer holds
// even nonsense values. An all-zero time reads "0000-00-00 00:00:00".
std::string Time(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
  return text;
}

// Built once, on the first call, and only read after that. The keys come from #name, so renaming a
// record member also renames the field that scripts ask for.
const std::map<std::string, Reader>& Fields() {
  static const std::map<std::string, Reader> fields = [] {
    std::map<std::string, Reader> f;
#define NUM(name) f[#name] = [](const MeterStateRecord& s) { return Number(s.name); };
#define TEXT(name) f[#name] = [](const MeterStateRecord& s) { return Text(s.name); };
#define TIME(name)                                                                              \
  f[#name] = [](const MeterStateRecord& s) { return Time(s.name); };                            \
  f[#name ".wYear"] = [](const MeterStateRecord& s) { return Number(s.name.wYear); };           \
  f[#name ".wMonth"] = [](const MeterStateRecord& s) { return Number(s.name.wMonth); };         \
  f[#name ".wDayOfWeek"] = [](const MeterStateRecord& s) { return Number(s.name.wDayOfWeek); }; \
  f[#name ".wDay"] = [](const MeterStateRecord& s) { return Number(s.name.wDay); };             \
  f[#name ".wHour"] = [](const MeterStateRecord& s) { return Number(s.name.wHour); };           \
  f[#name ".wMinute"] = [](const MeterStateRecord& s) { return Number(s.name.wMinute); };       \
  f[#name ".wSecond"] = [](const MeterStateRecord& s) { return Number(s.name.wSecond); };
// Only the parts get entries; the bare member name is not a field here, unlike with TIME.
#define ACTIVATE(name)                                                                                \
  f[#name ".cbSize"] = [](const MeterStateRecord& s) { return Number(s.name.cbSize); };               \
  f[#name ".hwndLastFocus"] = [](const MeterStateRecord& s) { return Number(s.name.hwndLastFocus); }; \
  f[#name ".fSipUp"] = [](const MeterStateRecord& s) { return Number(unsigned(s.name.fSipUp)); };     \
  f[#name ".fActive"] = [](const MeterStateRecord& s) { return Number(unsigned(s.name.fActive)); };
// One entry per element, "name.0" up to the array's length less one, so an index beyond it is an
// unknown name. The lambda copies i because it runs long after the loop has ended.
#define BYTES(name)                                                          \
  for (size_t i = 0; i < std::extent_v<decltype(MeterStateRecord::name)>; ++i) \
    f[#name "." + std::to_string(i)] = [i](const MeterStateRecord& s) { return Number(unsigned(s.name[i])); };
#define FIELD(kind, name) kind(name)
    // The list calls FIELD(kind, name) for each member, and the kind becomes the macro of that
    // name above. A new kind in the list needs its macro defined before this line.
    NORVANE_METER_STATE_FIELDS(FIELD)
#undef FIELD
#undef ACTIVATE
#undef BYTES
#undef NUM
#undef TEXT
#undef TIME
    return f;
  }();
  return fields;
}

}  // namespace

// The cast trusts the caller that record points to a MeterStateRecord laid out as in this build.
// When the answer is false, *value is left as it was.
bool ReadStateField(const void* record, const std::string& name, std::string* value) {
  auto it = Fields().find(name);
  if (it == Fields().end() || !record) return false;
  *value = it->second(*static_cast<const MeterStateRecord*>(record));
  return true;
}

bool IsStateField(const std::string& name) { return Fields().count(name) != 0; }

}  // namespace scenario
