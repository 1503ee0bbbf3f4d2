// Cuts a scenario script into lines of words and quoted strings.
#include "host/sim/script_lexer.h"

namespace scenario {
namespace {

// Cuts a script into numbered lines of tokens. LexScript splits at newlines before anything else,
// so a quoted string cannot span lines, and LexLine then walks each line with one index that
// LexString moves past the closing quote. A reason set in LexString passes up through LexLine, and
// LexScript puts the line number in front.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one quoted string starting after its opening quote at `*pos`; leaves
// `*pos` after the closing quote.
bool LexString(std::string_view line, size_t* pos, std::string* out, std::string* reason) {
  size_t i = *pos;
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      *pos = i;
      return true;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // A backslash as the last character has nothing to escape, so the string is reported as
    // unterminated.
    if (i >= line.size()) break;
    char e = line[i++];
    switch (e) {
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '0': out->push_back('\0'); break;
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      case 'x': {
        int hi = i < line.size() ? HexDigit(line[i]) : -1;
        int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
          *reason = "\\x needs two hex digits";
          return false;
        }
        // Adds one byte, not one character: \x41 is 4 * 16 + 1 = 65, while a non-ASCII character
        // needs an escape for each of its UTF-8 bytes.
        out->push_back(char(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        *reason = std::string("unknown escape \\") + e;
        return false;
    }
  }
  *reason = "unterminated string";
  return false;
}

// A `#` opens a comment at the start of a line, or after a blank when a
// blank or the line's end follows; so "#FF0000" stays a word.
bool StartsComment(std::string_view line, size_t i) {
  // A line that begins with #FF0000 is therefore a comment; the same text after another word is a
  // token.
  bool first = line.find_first_not_of(" \t") == i;
  bool blankAfter = i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' || line[i + 1] == '\r';
  return first || blankAfter;
}

bool LexLine(std::string_view line, std::vector<Token>* tokens, std::string* reason) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Counting \r as a blank lets files with CRLF line ends lex like the others.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#' && StartsComment(line, i)) {
      break;
    } else if (c == '"') {
      ++i;
      Token t;
      t.quoted = true;
      if (!LexString(line, &i, &t.text, reason)) return false;
      tokens->push_back(std::move(t));
    } else {
      Token t;
      // A quote ends a word even without a blank between them, so `a"b"` gives two tokens, the
      // second one quoted.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
        t.text.push_back(line[i++]);
      tokens->push_back(std::move(t));
    }
  }
  return true;
}

}  // namespace

bool LexScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error) {
  lines->clear();
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    ScriptLine line;
    line.number = number;
    std::string reason;
    if (!LexLine(text.substr(start, end - start), &line.tokens, &reason)) {
      *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    // Blank and comment lines are dropped only after being counted, so numbers still match the
    // file and later code can rely on tokens[0].
    if (!line.tokens.empty()) lines->push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

}  // namespace scenario
