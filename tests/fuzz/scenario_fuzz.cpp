// Fuzzes the scenario runner's parsers without running anything. The first
// input byte, taken modulo 3, chooses (so seeds start with "0", "1" or "2"):
//  - script: the rest is a whole script text for CompileScript. It either
//    fails with "FILE:LINE: reason" (or "FILE: line N: reason" from the
//    lexer), or gives one runnable command per script line but a `root`
//    line; compiling the same text twice gives the same answer.
//  - template: the rest is a dialog template for ParseDialogIdentity. It
//    either fails with a reason or gives no more control ids than the
//    template counts, none of them the static 0xFFFF, and a caption
//    without a terminator inside.
//  - built: the rest describes a well-formed template (caption, font, any
//    number of controls with class, title and creation bytes), laid out in
//    the documented format; parsing it gives back exactly that caption and
//    those ids, and every cut-short prefix of it is refused.
#include <cstdlib>
#include <string>
#include <vector>

#include "ce/dialog.h"
#include "host/sim/dialog_identity.h"
#include "host/sim/runner.h"
#include "host/sim/script_lexer.h"
#include "support/fuzz_input.h"

namespace {

const char* const kPath = "fuzz.scn";

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

void FuzzScript(const std::string& text) {
  std::vector<scenario::Command> commands;
  std::string root, error;
  bool ok = scenario::CompileScript(kPath, text, &commands, &root, &error);
  if (!ok) {
    if (!StartsWith(error, std::string(kPath) + ":") || error.size() <= std::string(kPath).size() + 1) std::abort();
  } else {
    std::vector<scenario::ScriptLine> lines;
    std::string lexError;
    if (!scenario::LexScript(text, &lines, &lexError)) std::abort();  // compiled, so it lexes
    size_t rootLines = 0;
    for (const auto& line : lines) {
      if (line.tokens.empty()) std::abort();
      if (!line.tokens[0].quoted && line.tokens[0].text == "root") ++rootLines;
    }
    if (rootLines > 1 || commands.size() + rootLines != lines.size()) std::abort();
    for (size_t i = 0; i < commands.size(); ++i) {
      if (!commands[i].run || commands[i].line < 1) std::abort();
      if (i > 0 && commands[i].line <= commands[i - 1].line) std::abort();
    }
  }
  // The same text compiles to the same answer.
  std::vector<scenario::Command> again;
  std::string root2, error2;
  if (scenario::CompileScript(kPath, text, &again, &root2, &error2) != ok || again.size() != commands.size() ||
      error2 != error || root2 != root)
    std::abort();
}

void CheckIdentity(const scenario::DialogIdentity& identity, size_t count) {
  if (identity.controlIds.size() > count) std::abort();
  for (uint16_t id : identity.controlIds)
    if (id == 0xFFFF) std::abort();
  for (char16_t c : identity.caption)
    if (c == 0) std::abort();
}

void FuzzTemplate(const std::string& bytes) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  scenario::DialogIdentity identity;
  std::string error;
  if (scenario::ParseDialogIdentity(data.data(), data.size(), &identity, &error)) {
    uint16_t count = data.size() >= 10 ? uint16_t(data[8] | data[9] << 8) : 0;
    CheckIdentity(identity, count);
  } else if (error.empty()) {
    std::abort();
  }
}

// Little-endian template writer.
struct Writer {
  std::vector<uint8_t> out;
  void Word(uint16_t w) {
    out.push_back(uint8_t(w & 0xFF));
    out.push_back(uint8_t(w >> 8));
  }
  void Dword(uint32_t d) {
    Word(uint16_t(d & 0xFFFF));
    Word(uint16_t(d >> 16));
  }
  void Text(const std::u16string& text) {
    for (char16_t c : text) Word(uint16_t(c));
    Word(0);
  }
  void Align4() {
    while (out.size() % 4 != 0) out.push_back(0);
  }
};

// A text of up to `max` code units from the input, as the format allows it:
// no 0 inside, and no 0xFFFF, which would start a number.
std::u16string TakeText(FuzzInput* in, size_t max) {
  size_t n = in->Take<uint8_t>() % (max + 1);
  std::u16string text;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = char16_t(in->Take<uint16_t>());
    text.push_back(c == 0 || c == 0xFFFF ? u'x' : c);
  }
  return text;
}

// A "sz or ord" field: none, a number, or a text.
void SzOrOrd(FuzzInput* in, Writer* w) {
  switch (in->Take<uint8_t>() % 3) {
    case 0: w->Word(0); break;
    case 1: w->Word(0xFFFF); w->Word(in->Take<uint16_t>()); break;
    default: w->Text(TakeText(in, 12)); break;
  }
}

void FuzzBuilt(FuzzInput* in) {
  Writer w;
  const bool font = in->Take<uint8_t>() & 1;
  const uint16_t count = in->Take<uint8_t>() % 24;
  w.Dword(font ? DS_SETFONT : 0u);
  w.Dword(in->Take<uint32_t>());  // extended style
  w.Word(count);
  for (int i = 0; i < 4; ++i) w.Word(in->Take<uint16_t>());  // x, y, cx, cy
  SzOrOrd(in, &w);                                          // menu
  SzOrOrd(in, &w);                                          // class
  const std::u16string caption = TakeText(in, 40);
  w.Text(caption);
  if (font) {
    w.Word(in->Take<uint16_t>());
    w.Text(TakeText(in, 16));
  }
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; i < count; ++i) {
    w.Align4();
    w.Dword(in->Take<uint32_t>());                             // style
    w.Dword(in->Take<uint32_t>());                             // extended style
    for (int j = 0; j < 4; ++j) w.Word(in->Take<uint16_t>());  // x, y, cx, cy
    const uint16_t id = in->Take<uint16_t>();
    w.Word(id);
    if (id != 0xFFFF) ids.push_back(id);
    SzOrOrd(in, &w);  // class
    SzOrOrd(in, &w);  // title
    const uint16_t extra = in->Take<uint8_t>() % 8;
    w.Word(extra);
    for (uint16_t j = 0; j < extra; ++j) w.out.push_back(in->Take<uint8_t>());
  }

  scenario::DialogIdentity identity;
  std::string error;
  std::vector<uint8_t> whole(w.out);
  if (!scenario::ParseDialogIdentity(whole.data(), whole.size(), &identity, &error)) std::abort();
  if (identity.caption != caption || identity.controlIds != ids) std::abort();
  // The parser reads every byte up to the template's end (padding
  // included), so any shorter prefix is cut short.
  const size_t cut = in->Take<uint16_t>() % whole.size();
  std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(cut));
  scenario::DialogIdentity partial;
  std::string why;
  if (scenario::ParseDialogIdentity(prefix.data(), prefix.size(), &partial, &why) || why.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.Take<uint8_t>() % 3) {
    case 0: FuzzScript(in.Rest()); break;
    case 1: FuzzTemplate(in.Rest()); break;
    default: FuzzBuilt(&in); break;
  }
  return 0;
}
