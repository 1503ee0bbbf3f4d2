// Compiling a scenario script: lines to commands through the command table,
// with argument readers that name what was missing or malformed.
#include <cstring>
#include <functional>

#include "ce/ui_host.h"
#include "ce/registry.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/script_values.h"

namespace scenario {

// Turns script text into Command records whose run is called later with a Runner. CompileScript
// lexes the text, deals with the root line itself and gives the other lines to CompileLine, which
// picks the command form with the most matching leading words. That form reads the remaining
// tokens through Args, a cursor that also holds the first error. Once an error is set, the readers
// fail without moving on, so a form can chain them and check once.
void Runner::Print(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

// Hands out the token and steps past it before the caller has judged it, so a reader that then
// rejects the token must call Fail rather than try another reading.
const Token* Args::Next(const char* what) {
  if (!error_.empty()) return nullptr;
  if (pos_ >= tokens_.size()) {
    Fail(std::string("missing ") + what);
    return nullptr;
  }
  return &tokens_[pos_++];
}

// Returns false in every case, so a reader can end with `return Fail(...)`; a later reason never
// replaces the first.
bool Args::Fail(const std::string& reason) {
  if (error_.empty()) error_ = reason;
  return false;
}

// A quoted token never counts as a keyword, so a string that happens to spell one stays plain
// text. No error is recorded, which lets Take test for optional words.
bool Args::Peek(const char* word) const {
  return error_.empty() && pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
}

bool Args::PeekQuoted() const { return error_.empty() && pos_ < tokens_.size() && tokens_[pos_].quoted; }

bool Args::Take(const char* word) {
  if (!Peek(word)) return false;
  ++pos_;
  return true;
}

bool Args::Word(std::string* out, const char* what) {
  const Token* t = Next(what);
  if (!t) return false;
  *out = t->text;
  return true;
}

bool Args::Text(std::string* out, const char* what) { return Word(out, what); }

bool Args::Text16(std::u16string* out, const char* what) {
  std::string bytes;
  if (!Word(&bytes, what)) return false;
  if (!Utf8ToUtf16(bytes, out)) return Fail(std::string(what) + " is not valid UTF-8");
  return true;
}

// Form must be a string literal, since it is joined to its neighbours at compile time. A quoted
// token is refused even when its text would parse: 5 is an integer, "5" is not.
#define NORVANE_READER(Name, Type, Parser, Form)                                        \
  bool Args::Name(Type* out, const char* what) {                                         \
    const Token* t = Next(what);                                                         \
    if (!t) return false;                                                                \
    if (t->quoted || !Parser(t->text, out))                                              \
      return Fail(std::string(what) + " must be " Form ", not \"" + t->text + "\"");     \
    return true;                                                                         \
  }
NORVANE_READER(Int, int64_t, ParseInteger, "an integer")
NORVANE_READER(U32, uint32_t, ParseU32, "a 32-bit integer")
NORVANE_READER(Duration, uint64_t, ParseDuration, "a duration such as 500ms, 3.2s, 5m or 1h")
NORVANE_READER(Point, POINT, ParsePoint, "a point x,y")
NORVANE_READER(Rect, RECT, ParseRect, "a rectangle left,top,right,bottom")
NORVANE_READER(Color, COLORREF, ParseColor, "a colour #RRGGBB")
#undef NORVANE_READER

bool Args::End() {
  if (!error_.empty()) return false;
  if (pos_ < tokens_.size()) return Fail("unexpected \"" + tokens_[pos_].text + "\"");
  return true;
}

bool ParseHive(const std::string& text, HKEY* root, std::u16string* subkey) {
  struct Hive { const char* name; HKEY key; };
  static const Hive kHives[] = {{"HKCU", HKEY_CURRENT_USER},
                                {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                {"HKLM", HKEY_LOCAL_MACHINE},
                                {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}};
  for (const Hive& h : kHives) {
    size_t n = std::strlen(h.name);
    // The length test demands at least one character after the backslash. For `HKCU\Software` n is
    // 4, text[4] is the backslash and the subkey starts at 5; `HKCU\` alone is refused.
    if (text.size() > n + 1 && text.compare(0, n, h.name) == 0 && text[n] == '\\') {
      *root = h.key;
      return Utf8ToUtf16(text.substr(n + 1), subkey);
    }
  }
  return false;
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

bool NeedItem(std::string* failure) {
  if (today::ItemWindow()) return true;
  *failure = today::ItemLoaded() ? "the item made no window" : "the item is not loaded";
  return false;
}

bool OnUiBool(const std::function<bool()>& fn) {
  bool result = false;
  // The lambda writes to a local by reference, so this relies on OnUi returning only after the
  // call has finished.
  ce::sim::OnUi([&] { result = fn(); });
  return result;
}

namespace {

const std::vector<CommandForm>& Table() {
  static const std::vector<CommandForm> table = [] {
    std::vector<CommandForm> all;
    for (auto group : {DeviceCommands(), NetCommands(), ItemCommands(), ExpectCommands(), UiCommands(),
                       UiExpectCommands(), NotifyExpectCommands()})
      all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  return table;
}

// How many of the line's leading bare words equal the form's words; 0 when
// the form does not match.
size_t MatchWords(const CommandForm& form, const std::vector<Token>& tokens) {
  // The form `expect paints` gives 2 for the line `expect paints 3`, but 0 for `expect` alone: a
  // partial match counts as none.
  size_t n = 0;
  const char* w = form.words;
  while (*w) {
    const char* end = std::strchr(w, ' ');
    size_t len = end ? size_t(end - w) : std::strlen(w);
    if (n >= tokens.size() || tokens[n].quoted || tokens[n].text != std::string(w, len)) return 0;
    ++n;
    w += len;
    if (*w == ' ') ++w;
  }
  return n;
}

}  // namespace

bool CompileLine(const ScriptLine& line, Command* command, std::string* error) {
  const CommandForm* best = nullptr;
  size_t bestWords = 0;
  for (const CommandForm& form : Table()) {
    size_t n = MatchWords(form, line.tokens);
    // The strict comparison lets a longer form beat a shorter one whatever their order, and gives
    // a tie to the form that comes first in the table.
    if (n > bestWords) {
      best = &form;
      bestWords = n;
    }
  }
  if (!best) {
    *error = "unknown command \"" + line.tokens[0].text + "\"";
    return false;
  }
  Args args(line.tokens, bestWords);
  command->line = line.number;
  // End runs only after the form has succeeded, and turns leftover tokens into an error. A form
  // that returns false without a reason is reported as malformed.
  if (!best->compile(args, &command->run) || !args.End()) {
    *error = std::string(best->words) + ": " + (args.error().empty() ? "malformed" : args.error());
    return false;
  }
  return true;
}

bool CompileScript(const std::string& path, const std::string& text, std::vector<Command>* commands,
                   std::string* rootOut, std::string* error) {
  std::vector<ScriptLine> lines;
  std::string lexError;
  if (!LexScript(text, &lines, &lexError)) {
    *error = path + ": " + lexError;
    return false;
  }
  commands->clear();
  bool rootSeen = false;
  for (const ScriptLine& line : lines) {
    // `root DIR` picks the device folder: once, before everything else.
    if (!line.tokens[0].quoted && line.tokens[0].text == "root") {
      // A root line adds nothing to commands, so a second one is caught by rootSeen and not by the
      // emptiness test.
      if (rootSeen || !commands->empty() || line.tokens.size() != 2) {
        *error = path + ":" + std::to_string(line.number) + ": root: one folder, before every other command";
        return false;
      }
      *rootOut = line.tokens[1].text;
      rootSeen = true;
      continue;
    }
    Command c;
    std::string reason;
    if (!CompileLine(line, &c, &reason)) {
      *error = path + ":" + std::to_string(line.number) + ": " + reason;
      return false;
    }
    commands->push_back(std::move(c));
  }
  return true;
}

}  // namespace scenario
