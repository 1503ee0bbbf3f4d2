// The command table of the scenario language: each command's words and the
// function that compiles its arguments. The groups live in their own files.
#pragma once

#include <string>
#include <vector>

#include "host/sim/runner.h"

namespace scenario {

// The arguments after a command's words, with readers that record the first
// problem. Every reader answers false once a problem is recorded.
class Args {
 public:
  Args(const std::vector<Token>& tokens, size_t start) : tokens_(tokens), pos_(start) {}
  bool Done() const { return pos_ >= tokens_.size(); }
  bool Peek(const char* word) const;      // the next token is this bare word
  bool Take(const char* word);            // consumes it when it is
  bool PeekQuoted() const;                // the next token is a "..." string
  bool Word(std::string* out, const char* what);    // any token, quoted or not
  bool Text(std::string* out, const char* what);    // any token, as bytes
  bool Text16(std::u16string* out, const char* what);  // a token as UTF-16
  bool Int(int64_t* out, const char* what);
  bool U32(uint32_t* out, const char* what);
  bool Duration(uint64_t* out, const char* what);
  bool Point(POINT* out, const char* what);
  bool Rect(RECT* out, const char* what);
  bool Color(COLORREF* out, const char* what);
  bool End();                             // nothing is left
  bool Fail(const std::string& reason);
  const std::string& error() const { return error_; }

 private:
  const Token* Next(const char* what);
  const std::vector<Token>& tokens_;
  size_t pos_;
  std::string error_;
};

using Compiler = bool (*)(Args& args, Action* action);

struct CommandForm {
  const char* words;  // "expect draw", "net stats", ...
  Compiler compile;
};

std::vector<CommandForm> DeviceCommands();   // screen, time, reg, file
std::vector<CommandForm> NetCommands();      // net ...
std::vector<CommandForm> ItemCommands();     // load, send, advance, tap, ...
std::vector<CommandForm> ExpectCommands();   // expect ...
std::vector<CommandForm> UiCommands();       // menu, dialog, answer, skip
std::vector<CommandForm> UiExpectCommands(); // expect menu, dialog, control
std::vector<CommandForm> NotifyExpectCommands(); // expect notification

// Helpers shared by the groups.
bool ParseHive(const std::string& text, HKEY* root, std::u16string* subkey);
std::string Utf8(const std::u16string& text);
// Runs fn on the UI thread (from the driver thread) and returns its answer.
bool OnUiBool(const std::function<bool()>& fn);
// False with "the item is not loaded" (or "made no window") unless the item
// window exists.
bool NeedItem(std::string* failure);

}  // namespace scenario
