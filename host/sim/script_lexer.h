// The scenario language's lines: a script is cut into lines, each line into
// words and quoted strings. Nothing here knows what a command means.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct Token {
  bool quoted = false;  // a "..." string (escapes already resolved)
  std::string text;     // the word, or the string's bytes
};

struct ScriptLine {
  int number = 0;             // 1-based line in the script file
  std::vector<Token> tokens;  // never empty
};

// Cuts `text` into its non-empty lines. Outside strings a `#` at the start of
// a line, or standing alone after a blank, starts a comment that runs to the
// end of the line ("#FF0000" is a word). Strings know the escapes \r \n \t \0 \"
// \\ and \xHH (one byte). False with `*error` ("line N: reason") on an
// unterminated string or an unknown escape; `*lines` then holds the lines
// before the bad one.
bool LexScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error);

}  // namespace scenario
