// Tokens of a resource script and the reader that yields them, with the
// preprocessor folded in: #include, #define, #undef, #ifdef, #ifndef,
// #else, #endif and #pragma are handled here, so the parser sees only the
// statements of the active text of every file.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rc/rc_compiler.h"

namespace rc {

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;      // identifier, punctuation, or the decoded string (UTF-8)
  uint32_t value = 0;    // number
  bool isLong = false;   // number with an L suffix
  bool isWide = false;   // L"..." string
  std::string file;
  int line = 0;
  int expansion = 0;     // how many macro expansions produced this token
};

// Thrown inside the compiler; Compile turns it into an Error.
struct Failure : std::runtime_error {
  std::string file;
  int line;
  Failure(std::string f, int l, const std::string& why)
      : std::runtime_error(why), file(std::move(f)), line(l) {}
};

// Splits one file's text into tokens; directives come out as one token of
// kind Punct with text "#" and the rest of the line in `text` after it.
class Lexer {
 public:
  Lexer(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}
  Token Next();
  const std::string& File() const { return file_; }
  // The rest of the current line (for directives); the lexer moves past it.
  std::string RestOfLine();

 private:
  void SkipBlanks();
  Token Make(Tok kind) const;
  std::string file_;
  std::string text_;
  size_t at_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

// The token stream of a script with its includes and macros. A defined
// name is replaced by its tokens (textually, as the C preprocessor does);
// a name whose expansion goes on too deep is an error.
class TokenStream {
 public:
  TokenStream(const FileReader& read, std::vector<std::string> includeDirs)
      : read_(read), includeDirs_(std::move(includeDirs)) {}
  void Open(const std::string& path, const std::string& fromFile, int fromLine);
  const Token& Peek();
  Token Next();
  // Resolves a file named in the script from the file that names it.
  std::string Resolve(const std::string& name, const std::string& fromFile) const;
  std::string Read(const std::string& name, const Token& at);

 private:
  Token Fetch();
  Token FetchRaw();
  std::vector<Token> expanded_;  // tokens of macros being expanded, last first
  void Directive(Lexer& lexer, const Token& hash);
  const FileReader& read_;
  std::vector<std::string> includeDirs_;
  std::vector<std::unique_ptr<Lexer>> files_;
  std::map<std::string, std::vector<Token>> macros_;
  struct Condition {
    bool active;
    bool elseSeen;
    bool fileMarker;  // stands below the conditions of one file
    int line;         // where it opened
  };
  std::vector<Condition> conditions_;
  Token last_;  // the last token handed out, to place an error at the end
  bool havePeek_ = false;
  Token peek_;
};

}  // namespace rc
