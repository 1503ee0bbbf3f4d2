// The script's tokens and its preprocessor.
#include "rc/rc_lexer.h"

#include <cctype>

namespace rc {
namespace {

// Turns script text into tokens in two layers. Lexer cuts up one file's text and tracks the line
// and whether a token stands first on it; TokenStream keeps a stack of such lexers, one per open
// file, beside a stack of conditions, and runs directives as their # arrives. A token passes
// through FetchRaw, which drops inactive text, then Fetch, which expands macros, then the
// one-token buffer behind Peek and Next. Open has to come before the first Peek, or the stream is
// simply at its end. Bad input throws Failure with a file and line.
constexpr size_t kMaxIncludeDepth = 16;
constexpr int kMaxExpansion = 32;

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Keeps the trailing slash so a name can be appended directly: "res/app.rc" gives "res/", and
// "app.rc" gives an empty string.
std::string Directory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Token Lexer::Make(Tok kind) const {
  Token t;
  t.kind = kind;
  t.file = file_;
  t.line = line_;
  return t;
}

// Only a newline outside a block comment sets lineStart_; blanks and comments leave it as it is,
// so a # after an indent or a comment at the start of a line still opens a directive.
void Lexer::SkipBlanks() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c == '\n') {
      ++line_;
      ++at_;
      lineStart_ = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++at_;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
      int startLine = line_;
      size_t end = text_.find("*/", at_ + 2);
      if (end == std::string::npos) throw Failure(file_, startLine, "unterminated comment");
      for (size_t i = at_; i < end; ++i) line_ += text_[i] == '\n';
      at_ = end + 2;
    } else {
      return;
    }
  }
}

// Stops in front of the newline, so the next SkipBlanks still counts the line and sets lineStart_
// for a directive right below.
std::string Lexer::RestOfLine() {
  std::string rest;
  while (at_ < text_.size() && text_[at_] != '\n') {
    if (text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
      at_ += 2;  // a continued line
      ++line_;
      rest.push_back(' ');
      continue;
    }
    if (text_[at_] == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      break;
    }
    rest.push_back(text_[at_++]);
  }
  return rest;
}

Token Lexer::Next() {
  SkipBlanks();
  if (at_ >= text_.size()) return Make(Tok::End);
  // Saved before it is cleared, because # is a directive only as the first token of a line;
  // elsewhere it ends in the error at the bottom.
  bool atLineStart = lineStart_;
  lineStart_ = false;
  char c = text_[at_];
  Token t = Make(Tok::Punct);

  if (c == '#' && atLineStart) {
    ++at_;
    t.text = "#";
    return t;
  }
  bool wide = (c == 'L' || c == 'l') && at_ + 1 < text_.size() && text_[at_ + 1] == '"';
  if (c == '"' || wide) {
    t.kind = Tok::String;
    t.isWide = wide;
    at_ += wide ? 2 : 1;
    std::string value;
    for (;;) {
      if (at_ >= text_.size() || text_[at_] == '\n') throw Failure(file_, t.line, "unterminated string");
      char d = text_[at_++];
      if (d == '"') {
        if (at_ < text_.size() && text_[at_] == '"') {  // "" stands for one quote
          value.push_back('"');
          ++at_;
          continue;
        }
        break;
      }
      if (d == '\\' && at_ < text_.size()) {
        char e = text_[at_++];
        switch (e) {
          case 'n': value.push_back('\n'); break;
          case 'r': value.push_back('\r'); break;
          case 't': value.push_back('\t'); break;
          case 'a': value.push_back('\a'); break;
          case '\\': value.push_back('\\'); break;
          case '"': value.push_back('"'); break;
          case '0': value.push_back('\0'); break;
          case '\n': throw Failure(file_, t.line, "unterminated string");
          // An escape not listed keeps its backslash, so "a\dir" stays five characters.
          default: value.push_back('\\'); value.push_back(e); break;
        }
        continue;
      }
      value.push_back(d);
    }
    t.text = value;
    return t;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    t.kind = Tok::Number;
    uint64_t v = 0;
    size_t start = at_;
    if (c == '0' && at_ + 1 < text_.size() && (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X')) {
      at_ += 2;
      size_t digits = at_;
      while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
        char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++])));
        v = v * 16 + static_cast<uint64_t>(h <= '9' ? h - '0' : h - 'a' + 10);
        // Checked after each digit: v fitted 32 bits before the step, so the 64-bit sum cannot
        // wrap before the test sees it.
        if (v > 0xFFFFFFFFull) throw Failure(file_, t.line, "number too large");
      }
      if (at_ == digits) throw Failure(file_, t.line, "bad number '" + text_.substr(start, at_ - start) + "'");
    } else {
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
        v = v * 10 + static_cast<uint64_t>(text_[at_++] - '0');
        if (v > 0xFFFFFFFFull) throw Failure(file_, t.line, "number too large");
      }
    }
    while (at_ < text_.size() && (text_[at_] == 'L' || text_[at_] == 'l' || text_[at_] == 'U' || text_[at_] == 'u')) {
      if (text_[at_] == 'L' || text_[at_] == 'l') t.isLong = true;
      ++at_;
    }
    if (at_ < text_.size() && IsIdentChar(text_[at_])) {
      while (at_ < text_.size() && IsIdentChar(text_[at_])) ++at_;
      throw Failure(file_, t.line, "bad number '" + text_.substr(start, at_ - start) + "'");
    }
    t.value = static_cast<uint32_t>(v);
    t.text = text_.substr(start, at_ - start);
    return t;
  }
  if (IsIdentStart(c)) {
    t.kind = Tok::Ident;
    size_t start = at_;
    while (at_ < text_.size() && IsIdentChar(text_[at_])) ++at_;
    t.text = text_.substr(start, at_ - start);
    return t;
  }
  static const std::string kPunct = ",|(){}+-~&";
  if (kPunct.find(c) != std::string::npos) {
    ++at_;
    t.text = std::string(1, c);
    return t;
  }
  throw Failure(file_, t.line, std::string("unexpected character '") + c + "'");
}

// ---------------------------------------------------------------------------

std::string TokenStream::Resolve(const std::string& name, const std::string& fromFile) const {
  // Search order: an absolute name as given, then beside the file that names it, then the include
  // directories in their order. A candidate counts as found when the reader can read it; the
  // content is thrown away and callers read again.
  if (!name.empty() && name[0] == '/') return name;
  std::string content;
  std::string beside = Directory(fromFile) + name;
  if (read_(beside, &content)) return beside;
  for (const std::string& dir : includeDirs_) {
    std::string candidate = dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
    if (read_(candidate, &content)) return candidate;
  }
  return beside;
}

std::string TokenStream::Read(const std::string& name, const Token& at) {
  std::string content;
  if (!read_(Resolve(name, at.file), &content)) throw Failure(at.file, at.line, "cannot read '" + name + "'");
  return content;
}

// An empty fromFile marks the main script, whose path is used as it stands. The depth counts the
// script too, so 15 files can be open below it. Lexer and marker are pushed together, and FetchRaw
// pops them together.
void TokenStream::Open(const std::string& path, const std::string& fromFile, int fromLine) {
  if (files_.size() >= kMaxIncludeDepth) throw Failure(fromFile, fromLine, "includes nested too deep");
  std::string resolved = fromFile.empty() ? path : Resolve(path, fromFile);
  std::string content;
  if (!read_(resolved, &content)) {
    if (fromFile.empty()) throw Failure(path, 0, "cannot read the script");
    throw Failure(fromFile, fromLine, "cannot read '" + path + "'");
  }
  files_.push_back(std::make_unique<Lexer>(resolved, std::move(content)));
  conditions_.push_back({true, false, true, 0});
}

void TokenStream::Directive(Lexer& lexer, const Token& hash) {
  Lexer line(lexer.File(), lexer.RestOfLine());
  Token word = line.Next();
  bool active = true;
  for (const auto& c : conditions_) active = active && c.active;
  auto want = [&](Tok kind, const char* what) {
    Token t = line.Next();
    if (t.kind != kind) throw Failure(hash.file, hash.line, std::string("expected ") + what + " after #" + word.text);
    return t;
  };
  if (word.kind != Tok::Ident) throw Failure(hash.file, hash.line, "bad directive");
  const std::string& w = word.text;
  // Conditions are tracked even in inactive text, so a nested #endif closes its own #ifdef. An
  // inner condition may be true there, yet the outer false one still keeps the text off.
  if (w == "ifdef" || w == "ifndef") {
    Token name = want(Tok::Ident, "a name");
    bool defined = macros_.count(name.text) != 0;
    conditions_.push_back({w == "ifdef" ? defined : !defined, false, false, hash.line});
    return;
  }
  if (w == "else" || w == "endif") {
    // The marker check stops an included file from closing or flipping a condition opened by its
    // includer.
    if (conditions_.empty() || conditions_.back().fileMarker ||
        (w == "else" && conditions_.back().elseSeen)) {
      throw Failure(hash.file, hash.line, "#" + w + " without #ifdef or #ifndef");
    }
    if (w == "else") {
      conditions_.back() = {!conditions_.back().active, true, false, conditions_.back().line};
    } else {
      conditions_.pop_back();
    }
    return;
  }
  if (!active) return;
  if (w == "include") {
    Token name = line.Next();
    if (name.kind != Tok::String) throw Failure(hash.file, hash.line, "expected a quoted file name after #include");
    Open(name.text, hash.file, hash.line);
  } else if (w == "define") {
    Token name = want(Tok::Ident, "a name");
    std::vector<Token> body;
    for (Token t = line.Next(); t.kind != Tok::End; t = line.Next()) {
      t.line = hash.line;
      body.push_back(t);
    }
    // The body is stored unexpanded and looked up at use, so it sees later definitions of the
    // names in it. A second #define replaces the first, and an empty body makes the name vanish.
    macros_[name.text] = body;
  } else if (w == "undef") {
    macros_.erase(want(Tok::Ident, "a name").text);
  } else if (w == "pragma") {
    // #pragma once and the like: nothing to do for a script.
  } else {
    throw Failure(hash.file, hash.line, "unsupported directive #" + w);
  }
}

Token TokenStream::Fetch() {
  for (;;) {
    Token t;
    if (!expanded_.empty()) {
      t = expanded_.back();
      expanded_.pop_back();
    } else {
      t = FetchRaw();
    }
    if (t.kind != Tok::Ident) return t;
    auto it = macros_.find(t.text);
    if (it == macros_.end()) return t;
    // With "#define A A" each round yields A one level deeper until the level reaches 32.
    if (t.expansion >= kMaxExpansion) {
      throw Failure(t.file, t.line, "'" + t.text + "' is defined in terms of itself");
    }
    const std::vector<Token>& body = it->second;
    // Pushed backwards because the vector is read from its back: the first body token must come
    // off first, ahead of everything pushed earlier.
    for (auto b = body.rbegin(); b != body.rend(); ++b) {
      Token e = *b;
      e.file = t.file;  // errors point at the use
      e.line = t.line;
      e.expansion = t.expansion + 1;
      expanded_.push_back(e);
    }
  }
}

Token TokenStream::FetchRaw() {
  while (!files_.empty()) {
    Lexer& lexer = *files_.back();
    Token t = lexer.Next();
    if (t.kind == Tok::End) {
      if (conditions_.empty() || !conditions_.back().fileMarker) {
        throw Failure(t.file, conditions_.empty() ? t.line : conditions_.back().line,
                      "#ifdef or #ifndef without #endif");
      }
      conditions_.pop_back();  // the file's marker
      files_.pop_back();
      continue;
    }
    if (t.kind == Tok::Punct && t.text == "#") {
      Directive(lexer, t);
      continue;
    }
    // Inactive text is still cut into tokens before it is dropped, so an unterminated string in it
    // fails too.
    bool active = true;
    for (const auto& c : conditions_) active = active && c.active;
    if (active) {
      last_ = t;
      return t;
    }
  }
  // No file is left: the end token borrows the place of the last active token, and later calls
  // give the same again.
  Token end = last_;
  end.kind = Tok::End;
  end.text.clear();
  return end;
}

const Token& TokenStream::Peek() {
  if (!havePeek_) {
    peek_ = Fetch();
    havePeek_ = true;
  }
  return peek_;
}

Token TokenStream::Next() {
  Peek();
  havePeek_ = false;
  return peek_;
}

}  // namespace rc
