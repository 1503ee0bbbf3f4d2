// Writes the C++ source of a module's resource table: one aligned byte
// array per resource, UTF-16 arrays for text types and names, and the
// table under the well-known symbol.
#include <cstdio>
#include <sstream>

#include "rc/rc_compiler.h"
#include "rc/rc_formats.h"

namespace rc {
namespace {

// Builds the generated source in one string stream, in two passes over the resources. The first
// writes the byte arrays and any text types and names, under symbols numbered by the resource's
// index; the second writes the table rows that refer to them. Both passes must therefore number
// alike and test isText alike, or a row would name an undefined symbol.
std::string Hex(unsigned v, int digits) {
  char buf[16];
  // `digits` is a minimum width filled with zeros: Hex(10, 2) gives 0x0A.
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

void EmitText(std::ostringstream& os, const std::string& symbol, const std::string& utf8) {
  std::u16string text = Utf16(utf8, "", 0);
  os << "const WCHAR " << symbol << "[] = {";
  // Code units are written as numbers, so no character needs escaping: "A" becomes {0x0041, 0}.
  for (char16_t c : text) os << Hex(c, 4) << ", ";
  os << "0};\n";
}

}  // namespace

std::string EmitTable(const std::vector<Resource>& resources, const std::string& scriptName) {
  std::ostringstream os;
  os << "// The resource table of this module, compiled by norvane-rc from " << scriptName << ".\n"
     << "// Generated at build time: change the script, not this file.\n"
     << "#include \"ce/resource.h\"\n\nnamespace {\n\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    std::string n = std::to_string(i);
    os << "// " << r.file << ":" << r.line << "\n";
    os << "alignas(4) const BYTE kData" << n << "[] = {";
    // C++ has no empty arrays, so an empty resource gets one filler byte; its row still gives size
    // 0.
    if (r.data.empty()) os << "0";
    for (size_t k = 0; k < r.data.size(); ++k) {
      os << (k % 16 == 0 ? "\n    " : " ") << Hex(r.data[k], 2) << ",";
    }
    os << "};\n";
    if (r.type.isText) EmitText(os, "kType" + n, r.type.text);
    if (r.name.isText) EmitText(os, "kName" + n, r.name.text);
    os << "\n";
  }
  os << "const CeResourceEntry kEntries[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    std::string n = std::to_string(i);
    os << "    {" << (r.type.isText ? "kType" + n : "nullptr") << ", " << r.type.number << ", "
       << (r.name.isText ? "kName" + n : "nullptr") << ", " << r.name.number << ", kData" << n << ", "
       << r.data.size() << "},\n";
  }
  // A filler row for the same reason; the table's count stays 0.
  if (resources.empty()) os << "    {nullptr, 0, nullptr, 0, nullptr, 0},\n";
  os << "};\n\n}  // namespace\n\n"
     << "extern \"C\" __attribute__((visibility(\"default\"))) const CeResourceTable ce_module_resources;\n"
     << "const CeResourceTable ce_module_resources = {CE_RESOURCE_TABLE_VERSION, " << resources.size()
     << ", kEntries};\n";
  return os.str();
}

}  // namespace rc
