// Fuzzes the registry's ".reg" hive files. The first input byte chooses:
//  - parse: the rest is a hive file; parsing either fails with a "line N:"
//    message or gives a hive that the writer writes and the reader reads
//    back unchanged (and writing that again gives the same text);
//  - write: the rest builds a hive of arbitrary keys and values (every name
//    the registry accepts, every type, any bytes); what the writer writes,
//    the reader reads back unchanged.
#include <cstdlib>
#include <string>

#include "kernel/reg_file.h"
#include "support/fuzz_input.h"

using ce::kernel::Hive;
using ce::kernel::RegKey;
using ce::kernel::RegValue;

namespace {

const char* const kHive = "HKEY_CURRENT_USER";

bool SameHive(const Hive& a, const Hive& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (auto ia = a.keys.begin(), ib = b.keys.begin(); ia != a.keys.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.path != ib->second.path) return false;
    const auto& va = ia->second.values;
    const auto& vb = ib->second.values;
    if (va.size() != vb.size()) return false;
    for (size_t i = 0; i < va.size(); ++i)
      if (va[i].name != vb[i].name || va[i].type != vb[i].type || va[i].data != vb[i].data) return false;
  }
  return true;
}

void CheckWrittenReadsBack(const Hive& hive) {
  std::string text = ce::kernel::FormatHive(kHive, hive);
  Hive back;
  std::string error;
  if (!ce::kernel::ParseHive(text, kHive, &back, &error)) std::abort();
  if (!SameHive(hive, back)) std::abort();
  if (ce::kernel::FormatHive(kHive, back) != text) std::abort();
}

void CheckParse(const std::string& text) {
  Hive hive;
  std::string error;
  if (!ce::kernel::ParseHive(text, kHive, &hive, &error)) {
    if (error.compare(0, 5, "line ") != 0) std::abort();
    return;
  }
  CheckWrittenReadsBack(hive);
}

// A name of up to 15 UTF-16 units; the alphabet favours the characters that
// the file format must quote or escape.
std::u16string TakeName(FuzzInput* in) {
  static const char16_t kAlphabet[] = u"aZ \\\"[]=;@-,\t\r\n\u00e9\u0416\xd800\xdc00";
  std::u16string name;
  uint8_t length = in->Take<uint8_t>() % 16;
  for (uint8_t i = 0; i < length; ++i) {
    uint8_t pick = in->Take<uint8_t>();
    name.push_back(pick < 128 ? kAlphabet[pick % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)] : char16_t(pick | in->Take<uint8_t>() << 8));
  }
  return name;
}

// Drops empty components, as the registry does with the paths it stores.
std::u16string NormalisedPath(const std::u16string& path) {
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

void CheckWrite(FuzzInput* in) {
  Hive hive;
  ce::kernel::AddKey(&hive, u"");
  uint8_t keys = in->Take<uint8_t>() % 6;
  for (uint8_t k = 0; k <= keys && in->size(); ++k) {
    std::u16string path = NormalisedPath(TakeName(in));
    if (!ce::kernel::NameIsStorable(path)) continue;
    RegKey& key = ce::kernel::AddKey(&hive, path);
    uint8_t values = in->Take<uint8_t>() % 5;
    for (uint8_t v = 0; v < values && in->size(); ++v) {
      RegValue value;
      value.name = TakeName(in);
      uint8_t typePick = in->Take<uint8_t>();
      value.type = typePick < 200 ? DWORD(typePick % 8) : in->Take<DWORD>();
      uint16_t length = in->Take<uint8_t>();
      if (typePick % 3 == 0) length = 4;
      for (uint16_t i = 0; i < length; ++i) value.data.push_back(in->Take<BYTE>());
      if (!ce::kernel::NameIsStorable(value.name) || ce::kernel::FindValue(&key, value.name)) continue;
      ce::kernel::InsertValue(&key, std::move(value));
    }
  }
  CheckWrittenReadsBack(hive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Take<uint8_t>() & 1) CheckWrite(&in);
  else CheckParse(in.Rest());
  return 0;
}
