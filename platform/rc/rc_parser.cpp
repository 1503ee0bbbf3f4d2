// The statements of a resource script: names and ids, expressions and
// style expressions, ICON, MENU, DIALOG and custom resources.
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "rc/rc_compiler.h"
#include "rc/rc_formats.h"
#include "rc/rc_lexer.h"

namespace rc {
namespace {

// Parses a resource script by recursive descent and returns its resources as encoded bytes.
// Compile opens the script in a TokenStream and hands it to Parser; Script reads a name and a type
// for each resource, then calls the method for that type, which consumes the statement and fills
// the data. Menus and dialogs are first gathered as a tree or a spec and then encoded, while
// custom data is written straight from the tokens. The methods share only the token stream, so
// each has to leave it just behind its own statement. An error is thrown as Failure and caught in
// Compile.
constexpr int kMaxMenuDepth = 8;

// Window style constants with their documented values.
const std::map<std::string, uint32_t>& Constants() {
  // Built on first use. Primary looks here after macros are expanded, so a script's own #define of
  // a name wins over this table. DS_SHELLFONT is two flags in one, 0x40 | 0x08.
  static const std::map<std::string, uint32_t> k = {
      {"WS_OVERLAPPED", 0x00000000u}, {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u},
      {"WS_MINIMIZE", 0x20000000u}, {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
      {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u}, {"WS_MAXIMIZE", 0x01000000u},
      {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u}, {"WS_DLGFRAME", 0x00400000u},
      {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u}, {"WS_SYSMENU", 0x00080000u},
      {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u}, {"WS_TABSTOP", 0x00010000u},
      {"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u},
      {"WS_EX_DLGMODALFRAME", 0x00000001u}, {"WS_EX_NOPARENTNOTIFY", 0x00000004u},
      {"WS_EX_TOPMOST", 0x00000008u}, {"WS_EX_ACCEPTFILES", 0x00000010u},
      {"WS_EX_TRANSPARENT", 0x00000020u}, {"WS_EX_WINDOWEDGE", 0x00000100u},
      {"WS_EX_CLIENTEDGE", 0x00000200u}, {"WS_EX_CONTEXTHELP", 0x00000400u},
      {"WS_EX_STATICEDGE", 0x00020000u}, {"WS_EX_CAPTIONOKBTN", 0x80000000u},
      {"ES_LEFT", 0x0000u}, {"ES_CENTER", 0x0001u}, {"ES_RIGHT", 0x0002u}, {"ES_MULTILINE", 0x0004u},
      {"ES_UPPERCASE", 0x0008u}, {"ES_LOWERCASE", 0x0010u}, {"ES_PASSWORD", 0x0020u},
      {"ES_AUTOVSCROLL", 0x0040u}, {"ES_AUTOHSCROLL", 0x0080u}, {"ES_NOHIDESEL", 0x0100u},
      {"ES_OEMCONVERT", 0x0400u}, {"ES_READONLY", 0x0800u}, {"ES_WANTRETURN", 0x1000u},
      {"ES_NUMBER", 0x2000u},
      {"CBS_SIMPLE", 0x0001u}, {"CBS_DROPDOWN", 0x0002u}, {"CBS_DROPDOWNLIST", 0x0003u},
      {"CBS_OWNERDRAWFIXED", 0x0010u}, {"CBS_OWNERDRAWVARIABLE", 0x0020u}, {"CBS_AUTOHSCROLL", 0x0040u},
      {"CBS_OEMCONVERT", 0x0080u}, {"CBS_SORT", 0x0100u}, {"CBS_HASSTRINGS", 0x0200u},
      {"CBS_NOINTEGRALHEIGHT", 0x0400u}, {"CBS_DISABLENOSCROLL", 0x0800u},
      {"CBS_UPPERCASE", 0x2000u}, {"CBS_LOWERCASE", 0x4000u},
      {"BS_PUSHBUTTON", 0x0000u}, {"BS_DEFPUSHBUTTON", 0x0001u}, {"BS_CHECKBOX", 0x0002u},
      {"BS_AUTOCHECKBOX", 0x0003u}, {"BS_RADIOBUTTON", 0x0004u}, {"BS_3STATE", 0x0005u},
      {"BS_AUTO3STATE", 0x0006u}, {"BS_GROUPBOX", 0x0007u}, {"BS_USERBUTTON", 0x0008u},
      {"BS_AUTORADIOBUTTON", 0x0009u}, {"BS_OWNERDRAW", 0x000Bu}, {"BS_LEFTTEXT", 0x0020u},
      {"BS_TEXT", 0x0000u}, {"BS_LEFT", 0x0100u}, {"BS_RIGHT", 0x0200u}, {"BS_CENTER", 0x0300u},
      {"BS_TOP", 0x0400u}, {"BS_BOTTOM", 0x0800u}, {"BS_VCENTER", 0x0C00u}, {"BS_PUSHLIKE", 0x1000u},
      {"BS_MULTILINE", 0x2000u}, {"BS_NOTIFY", 0x4000u}, {"BS_FLAT", 0x8000u},
      {"SS_LEFT", 0x0000u}, {"SS_CENTER", 0x0001u}, {"SS_RIGHT", 0x0002u}, {"SS_ICON", 0x0003u},
      {"SS_BLACKRECT", 0x0004u}, {"SS_GRAYRECT", 0x0005u}, {"SS_WHITERECT", 0x0006u},
      {"SS_BLACKFRAME", 0x0007u}, {"SS_GRAYFRAME", 0x0008u}, {"SS_WHITEFRAME", 0x0009u},
      {"SS_SIMPLE", 0x000Bu}, {"SS_LEFTNOWORDWRAP", 0x000Cu}, {"SS_BITMAP", 0x000Eu},
      {"SS_NOPREFIX", 0x0080u}, {"SS_NOTIFY", 0x0100u}, {"SS_CENTERIMAGE", 0x0200u},
      {"SS_SUNKEN", 0x1000u},
      {"DS_ABSALIGN", 0x0001u}, {"DS_SYSMODAL", 0x0002u}, {"DS_3DLOOK", 0x0004u},
      {"DS_FIXEDSYS", 0x0008u}, {"DS_NOFAILCREATE", 0x0010u}, {"DS_LOCALEDIT", 0x0020u},
      {"DS_SETFONT", 0x0040u}, {"DS_MODALFRAME", 0x0080u}, {"DS_NOIDLEMSG", 0x0100u},
      {"DS_SETFOREGROUND", 0x0200u}, {"DS_CONTROL", 0x0400u}, {"DS_CENTER", 0x0800u},
      {"DS_CENTERMOUSE", 0x1000u}, {"DS_CONTEXTHELP", 0x2000u}, {"DS_SHELLFONT", 0x0048u},
      {"LBS_NOTIFY", 0x0001u}, {"LBS_SORT", 0x0002u}, {"LBS_HASSTRINGS", 0x0040u},
      {"LBS_NOINTEGRALHEIGHT", 0x0100u},
      {"IDOK", 1u}, {"IDCANCEL", 2u}, {"IDC_STATIC", 0xFFFFFFFFu}};
  return k;
}

// The same values as in the table, for styles the parser adds on its own; a change has to be made
// in both places. WS_CAPTION includes the WS_BORDER bit: 0x00C00000 is 0x00800000 | 0x00400000.
constexpr uint32_t WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_POPUP = 0x80000000u;
constexpr uint32_t WS_BORDER = 0x00800000u, WS_SYSMENU = 0x00080000u, WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u, DS_SETFONT = 0x40u;

const std::set<std::string>& MemoryOptions() {
  static const std::set<std::string> k = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE",
                                          "PRELOAD", "LOADONCALL", "SHARED", "NONSHARED"};
  return k;
}

std::string Upper(std::string s) {
  // The cast matters for UTF-8 names: a byte above 0x7F is negative where char is signed, and
  // toupper is undefined for such a value.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Holds no state but the reference to the token stream, which must outlive it. There is no
// recovery: a method that cannot read its construct throws, and the first error ends the parse.
class Parser {
 public:
  explicit Parser(TokenStream& in) : in_(in) {}
  void Script(std::vector<Resource>* out);

 private:
  [[noreturn]] void Fail(const Token& at, const std::string& why) { throw Failure(at.file, at.line, why); }
  static std::string Found(const Token& t) {
    return t.kind == Tok::End ? " before the end" : ", found '" + t.text + "'";
  }
  Token Expect(Tok kind, const char* what) {
    Token t = in_.Next();
    if (t.kind != kind) Fail(t, std::string("expected ") + what + Found(t));
    return t;
  }
  bool IsPunct(const char* p) { return in_.Peek().kind == Tok::Punct && in_.Peek().text == p; }
  bool IsWord(const char* w) { return in_.Peek().kind == Tok::Ident && in_.Peek().text == w; }
  void ExpectPunct(const char* p, const std::string& what) {
    Token t = in_.Next();
    if (t.kind != Tok::Punct || t.text != p) Fail(t, std::string("expected '") + p + "' " + what + Found(t));
  }
  void ExpectBegin(const char* what) {
    if (!IsWord("BEGIN") && !IsPunct("{")) {
      Token t = in_.Next();
      Fail(t, std::string("expected BEGIN ") + what + Found(t));
    }
    in_.Next();
  }
  // False at the end of the input, so a loop that runs until AtEnd needs a body that fails on an
  // End token, or it would not stop.
  bool AtEnd() { return IsWord("END") || IsPunct("}"); }
  void SkipMemoryOptions() {
    while (in_.Peek().kind == Tok::Ident && MemoryOptions().count(in_.Peek().text) != 0) in_.Next();
  }

  // Precedence runs from | through & to + and -, the tightest of the binary operators, all read
  // left to right. So 1 | 6 & 2 + 1 is 1 | (6 & 3), which is 3.
  uint32_t Expr() { return Or(); }
  uint32_t Or() {
    uint32_t v = And();
    while (IsPunct("|")) {
      in_.Next();
      v |= And();
    }
    return v;
  }
  uint32_t And() {
    uint32_t v = Add();
    while (IsPunct("&")) {
      in_.Next();
      v &= Add();
    }
    return v;
  }
  uint32_t Add() {
    uint32_t v = Unary();
    while (IsPunct("+") || IsPunct("-")) {
      bool plus = in_.Next().text == "+";
      uint32_t w = Unary();
      v = plus ? v + w : v - w;  // unsigned: wraps, as the 32-bit values do
    }
    return v;
  }
  // Recurses so signs can stack, and works in 32 unsigned bits: -1 becomes 0xFFFFFFFF, which
  // Coordinate reads back as negative.
  uint32_t Unary() {
    if (IsPunct("-")) {
      in_.Next();
      return 0u - Unary();
    }
    if (IsPunct("~")) {
      in_.Next();
      return ~Unary();
    }
    return Primary();
  }
  uint32_t Primary() {
    Token t = in_.Next();
    if (t.kind == Tok::Number) return t.value;
    if (t.kind == Tok::Punct && t.text == "(") {
      uint32_t v = Expr();
      ExpectPunct(")", "to close the parenthesis");
      return v;
    }
    if (t.kind == Tok::Ident) {
      auto it = Constants().find(t.text);
      if (it == Constants().end()) Fail(t, "unknown name '" + t.text + "'");
      return it->second;
    }
    Fail(t, "expected a number" + Found(t));
  }
  // Terms joined by |, each a value or NOT value, applied left to right to
  // the default `start`: a value sets its bits, NOT clears them.
  uint32_t Style(uint32_t start, uint32_t* set = nullptr) {
    // Terms are read with And, not Expr, so each | comes back to this loop and a NOT behind it is
    // seen. Starting from 0x50010000, NOT WS_TABSTOP | WS_BORDER gives 0x50000000 and then
    // 0x50800000.
    uint32_t v = start;
    for (;;) {
      if (IsWord("NOT")) {
        in_.Next();
        v &= ~And();
      } else {
        uint32_t bits = And();
        v |= bits;
        if (set != nullptr) *set |= bits;
      }
      if (!IsPunct("|")) return v;
      in_.Next();
    }
  }
  int16_t Coordinate(const char* what) {
    Token at = in_.Peek();
    uint32_t v = Expr();
    // Reads the 32 bits as signed in a wider type: 0xFFFFFFF6 is at least 0x80000000, so
    // 0x100000000 is subtracted and -10 results.
    int64_t s = v >= 0x80000000u ? static_cast<int64_t>(v) - 0x100000000LL : static_cast<int64_t>(v);
    if (s < -32768 || s > 32767) Fail(at, std::string(what) + " out of range: " + std::to_string(s));
    return static_cast<int16_t>(s);
  }
  // A 16-bit id: 0 to 65535, or -1 (IDC_STATIC) to -32768 as its 16 bits.
  uint16_t Id16(const char* what) {
    Token at = in_.Peek();
    uint32_t v = Expr();
    // The gap between the two accepted ranges is refused: 65536 fails, while -1 arrives as
    // 0xFFFFFFFF and is kept as 0xFFFF.
    if (v > 0xFFFFu && v < 0xFFFF8000u) Fail(at, std::string(what) + " out of range: " + std::to_string(v));
    return static_cast<uint16_t>(v & 0xFFFFu);
  }
  // A name is not counted as a number, although Primary would accept a constant, because
  // ResourceName has to take it as text.
  bool StartsNumber() {
    const Token& t = in_.Peek();
    return t.kind == Tok::Number || (t.kind == Tok::Punct && (t.text == "(" || t.text == "-" || t.text == "~"));
  }

  ResId ResourceName(const char* what);
  std::u16string Text(const Token& t) { return Utf16(t.text, t.file, t.line); }
  std::string ReadFile(const Token& nameToken) { return in_.Read(nameToken.text, nameToken); }

  void Icon(Resource* r);
  void Menu(Resource* r);
  std::vector<MenuNode> MenuItems(int depth);
  uint16_t MenuOptions(bool popup);
  void Dialog(Resource* r);
  ControlSpec Control(const Token& keyword);
  void Custom(Resource* r, const Token& typeToken);

  TokenStream& in_;
};

// A name or id: a number (1 to 65535), a name that no #define gives a
// value (kept in upper case), or a quoted text.
ResId Parser::ResourceName(const char* what) {
  ResId id;
  Token at = in_.Peek();
  if (StartsNumber()) {
    uint32_t v = Expr();
    if (v == 0 || v > 0xFFFF) Fail(at, std::string(what) + " must be 1 to 65535, not " + std::to_string(v));
    id.number = static_cast<uint16_t>(v);
    return id;
  }
  Token t = in_.Next();
  if (t.kind != Tok::Ident && t.kind != Tok::String) Fail(t, std::string("expected ") + what + Found(t));
  if (t.text.empty()) Fail(t, std::string(what) + " is empty");
  Utf16(t.text, t.file, t.line);  // rejects a name that is not UTF-8
  id.isText = true;
  // Upper case makes names that differ just in case equal, so Script reports them as duplicates.
  id.text = Upper(t.text);
  return id;
}

void Parser::Script(std::vector<Resource>* out) {
  std::set<std::pair<std::string, std::string>> seen;
  // The prefix keeps a text apart from a number with the same digits: "5" is s:5 and 5 is n:5.
  auto key = [](const ResId& id) { return id.isText ? "s:" + id.text : "n:" + std::to_string(id.number); };
  while (in_.Peek().kind != Tok::End) {
    Token first = in_.Peek();
    static const std::set<std::string> kUnsupported = {"STRINGTABLE", "LANGUAGE", "VERSIONINFO",
                                                       "ACCELERATORS", "TOOLBAR", "CHARACTERISTICS", "VERSION"};
    // These words stand where a name would, so without this check they would be read as resource
    // names. In quotes they are allowed as names.
    if (first.kind == Tok::Ident && kUnsupported.count(first.text) != 0) {
      Fail(first, "unsupported statement " + first.text);
    }
    Resource r;
    r.file = first.file;
    r.line = first.line;
    r.name = ResourceName("a resource name or id");
    Token type = in_.Next();
    if (type.kind == Tok::Ident && type.text == "ICON") {
      r.type.number = 14;  // RT_GROUP_ICON
      Icon(&r);
    } else if (type.kind == Tok::Ident && type.text == "MENU") {
      r.type.number = 4;  // RT_MENU
      Menu(&r);
    } else if (type.kind == Tok::Ident && type.text == "DIALOG") {
      r.type.number = 5;  // RT_DIALOG
      Dialog(&r);
    } else if (type.kind == Tok::Ident && (type.text == "DIALOGEX" || type.text == "MENUEX" ||
                                           type.text == "BITMAP" || type.text == "CURSOR")) {
      Fail(type, "unsupported resource type " + type.text);
    } else if (type.kind == Tok::Ident && type.text == "RCDATA") {
      r.type.number = 10;  // RT_RCDATA
      Custom(&r, type);
    } else if (type.kind == Tok::Ident || type.kind == Tok::String) {
      Utf16(type.text, type.file, type.line);
      r.type.isText = true;
      r.type.text = Upper(type.text);
      if (r.type.text.empty()) Fail(type, "resource type is empty");
      Custom(&r, type);
    } else if (type.kind == Tok::Number) {
      // A number written as the type gives raw data even when it matches a built-in one: 14 here
      // takes the file's bytes, not XPM images, yet shares the duplicate check with ICON.
      if (type.value == 0 || type.value > 0xFFFF) Fail(type, "resource type must be 1 to 65535");
      r.type.number = static_cast<uint16_t>(type.value);
      Custom(&r, type);
    } else {
      Fail(type, "expected a resource type" + Found(type));
    }
    // Compares type and name together, so 1 ICON and 1 MENU can coexist. It comes after the body
    // is parsed, so an error in the body is reported first.
    if (!seen.insert({key(r.type), key(r.name)}).second) {
      Fail(first, "resource " + (r.name.isText ? r.name.text : std::to_string(r.name.number)) +
                      " of this type is defined twice");
    }
    out->push_back(std::move(r));
  }
}

// Reads one or more file names joined by commas, one image each, and refuses a second image of the
// same width and height. After a comma a further name is required.
void Parser::Icon(Resource* r) {
  SkipMemoryOptions();
  std::vector<Image> images;
  for (;;) {
    Token file = Expect(Tok::String, "an XPM file name");
    Image image = ParseXpm(ReadFile(file), in_.Resolve(file.text, file.file));
    for (const Image& other : images) {
      if (other.width == image.width && other.height == image.height) {
        Fail(file, "icon has two images of " + std::to_string(image.width) + "x" + std::to_string(image.height));
      }
    }
    images.push_back(std::move(image));
    if (!IsPunct(",")) break;
    in_.Next();
  }
  r->data = EncodeIcon(images);
}

uint16_t Parser::MenuOptions(bool popup) {
  static const std::map<std::string, uint16_t> kOptions = {
      {"GRAYED", 0x0001}, {"INACTIVE", 0x0002}, {"CHECKED", 0x0008},
      {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};
  uint16_t flags = 0;
  for (;;) {
    // Commas are optional and may repeat, so ", GRAYED, CHECKED" and "GRAYED CHECKED" both give
    // 0x0001 | 0x0008 = 0x0009.
    if (IsPunct(",")) in_.Next();
    const Token& t = in_.Peek();
    if (t.kind != Tok::Ident) break;
    auto it = kOptions.find(t.text);
    if (it == kOptions.end()) {
      // A keyword of the next line ends the options; anything else is wrong.
      if (t.text == "MENUITEM" || t.text == "POPUP" || t.text == "END" || t.text == "BEGIN") break;
      Fail(t, "unknown menu option '" + t.text + "'");
    }
    if (popup && it->second == 0x0008) Fail(t, "a popup cannot be CHECKED");
    flags = static_cast<uint16_t>(flags | it->second);
    in_.Next();
  }
  return flags;
}

// Calls itself for each popup. The menu is depth 0 and its popups depth 1, so eight levels of
// popups are allowed and the ninth fails before its BEGIN is read; this also bounds the recursion.
std::vector<MenuNode> Parser::MenuItems(int depth) {
  Token begin = in_.Peek();
  if (depth > kMaxMenuDepth) Fail(begin, "popups nested too deep");
  ExpectBegin(depth == 0 ? "to open the menu" : "to open the popup");
  std::vector<MenuNode> items;
  while (!AtEnd()) {
    Token t = in_.Next();
    MenuNode node;
    if (t.kind == Tok::Ident && t.text == "MENUITEM") {
      if (IsWord("SEPARATOR")) {
        in_.Next();
        node.separator = true;
      } else {
        node.text = Text(Expect(Tok::String, "the item's text in quotes"));
        ExpectPunct(",", "after the item's text");
        node.id = Id16("command id");
        node.flags = MenuOptions(false);
      }
    } else if (t.kind == Tok::Ident && t.text == "POPUP") {
      node.popup = true;
      node.text = Text(Expect(Tok::String, "the popup's text in quotes"));
      node.flags = MenuOptions(true);
      node.children = MenuItems(depth + 1);
    } else {
      Fail(t, "expected MENUITEM, POPUP or END" + Found(t));
    }
    items.push_back(std::move(node));
  }
  Token end = in_.Next();
  if (items.empty()) Fail(end, depth == 0 ? "menu has no items" : "popup has no items");
  return items;
}

void Parser::Menu(Resource* r) {
  SkipMemoryOptions();
  r->data = EncodeMenu(MenuItems(0));
}

// Called with the keyword already consumed. CONTROL spells everything out as text, id, class,
// style, box and an optional extended style; the other keywords take class and base style from the
// table and read text (where the kind has one), id, box, then optional style and extended style.
// The order of the calls is the order of the script's fields.
ControlSpec Parser::Control(const Token& k) {
  // atom is the number Windows gives a predefined window class, 0x0080 for a button, and style
  // adds to the WS_CHILD and WS_VISIBLE that controls start with.
  struct Kind {
    uint16_t atom;
    uint32_t style;
    bool hasText;
  };
  static const std::map<std::string, Kind> kKinds = {
      {"LTEXT", {0x0082, 0x0000u | WS_GROUP, true}},
      {"RTEXT", {0x0082, 0x0002u | WS_GROUP, true}},
      {"CTEXT", {0x0082, 0x0001u | WS_GROUP, true}},
      {"PUSHBUTTON", {0x0080, 0x0000u | WS_TABSTOP, true}},
      {"DEFPUSHBUTTON", {0x0080, 0x0001u | WS_TABSTOP, true}},
      {"CHECKBOX", {0x0080, 0x0002u | WS_TABSTOP, true}},
      {"AUTOCHECKBOX", {0x0080, 0x0003u | WS_TABSTOP, true}},
      {"RADIOBUTTON", {0x0080, 0x0004u | WS_TABSTOP, true}},
      {"AUTORADIOBUTTON", {0x0080, 0x0009u | WS_TABSTOP, true}},
      {"GROUPBOX", {0x0080, 0x0007u, true}},
      {"EDITTEXT", {0x0081, 0x0000u | WS_BORDER | WS_TABSTOP, false}},
      {"LISTBOX", {0x0083, 0x0001u | WS_BORDER, false}},
      {"COMBOBOX", {0x0085, 0x0001u | WS_TABSTOP, false}},
  };
  ControlSpec c;
  // text and box both write into c. text also takes the comma behind it, while box stops after the
  // height, because what follows there is optional.
  auto text = [&]() {
    Token t = in_.Peek();
    if (t.kind == Tok::String) {
      c.text.text = Text(in_.Next());
    } else {  // an icon or bitmap by number
      c.text.isOrdinal = true;
      c.text.ordinal = Id16("control text id");
    }
    ExpectPunct(",", "after the control's text");
  };
  auto box = [&]() {
    c.x = Coordinate("x");
    ExpectPunct(",", "after x");
    c.y = Coordinate("y");
    ExpectPunct(",", "after y");
    c.cx = Coordinate("width");
    ExpectPunct(",", "after the width");
    c.cy = Coordinate("height");
  };

  if (k.text == "CONTROL") {
    text();
    c.id = Id16("control id");
    ExpectPunct(",", "after the control id");
    Token cls = in_.Next();
    static const std::map<std::string, uint16_t> kAtoms = {
        {"BUTTON", 0x0080}, {"EDIT", 0x0081}, {"STATIC", 0x0082},
        {"LISTBOX", 0x0083}, {"SCROLLBAR", 0x0084}, {"COMBOBOX", 0x0085}};
    if (cls.kind != Tok::String && cls.kind != Tok::Ident) Fail(cls, "expected a window class" + Found(cls));
    if (cls.text.empty()) Fail(cls, "window class is empty");
    // Predefined classes match in any case, quoted or not, and are stored by number; another class
    // must be quoted and is stored as text.
    auto atom = kAtoms.find(Upper(cls.text));
    if (atom != kAtoms.end()) {
      c.windowClass.isOrdinal = true;
      c.windowClass.ordinal = atom->second;
    } else if (cls.kind == Tok::String) {
      c.windowClass.text = Text(cls);
    } else {
      Fail(cls, "unknown window class '" + cls.text + "' (quote a class of your own)");
    }
    ExpectPunct(",", "after the window class");
    // The style adds to these defaults rather than replacing them; to hide a control the script
    // writes NOT WS_VISIBLE, which turns 0x50000000 into 0x40000000.
    c.style = Style(WS_CHILD | WS_VISIBLE);
    ExpectPunct(",", "after the style");
    box();
    if (IsPunct(",")) {
      in_.Next();
      c.exStyle = Style(0);
    }
    return c;
  }
  auto kind = kKinds.find(k.text);
  if (kind == kKinds.end()) Fail(k, "unknown control '" + k.text + "'");
  if (kind->second.hasText) text();
  c.id = Id16("control id");
  ExpectPunct(",", "after the control id");
  box();
  c.windowClass.isOrdinal = true;
  c.windowClass.ordinal = kind->second.atom;
  c.style = WS_CHILD | WS_VISIBLE | kind->second.style;
  if (IsPunct(",")) {
    in_.Next();
    // The result alone cannot tell default bits from given ones, so set collects the given ones.
    // For COMBOBOX with CBS_DROPDOWN, Style gives 1 | 2 = 3, which is CBS_DROPDOWNLIST; set holds
    // 2, so the low bits become 2. With just WS_VSCROLL given, set & 3 is 0 and the default 1
    // stays.
    uint32_t set = 0;
    c.style = Style(c.style, &set);
    // A combo box's kind is a number, not a flag: a given CBS_DROPDOWN or
    // CBS_DROPDOWNLIST replaces the default CBS_SIMPLE instead of adding to it.
    if (kind->second.atom == 0x0085 && (set & 0x3u) != 0) c.style = (c.style & ~0x3u) | (set & 0x3u);
    if (IsPunct(",")) {
      in_.Next();
      c.exStyle = Style(0);
    }
  }
  return c;
}

// Reads the box, then the statements in any order up to BEGIN, then the controls. A statement
// given twice keeps the last value. The final style is worked out after all statements, so CAPTION
// may come before STYLE.
void Parser::Dialog(Resource* r) {
  SkipMemoryOptions();
  DialogSpec d;
  d.x = Coordinate("x");
  ExpectPunct(",", "after x");
  d.y = Coordinate("y");
  ExpectPunct(",", "after y");
  d.cx = Coordinate("width");
  ExpectPunct(",", "after the width");
  d.cy = Coordinate("height");
  bool haveStyle = false, haveCaption = false, haveFont = false;
  // Used when there is no STYLE; a STYLE starts from 0 and replaces it, unlike the style of a
  // control.
  uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
  while (!IsWord("BEGIN") && !IsPunct("{")) {
    Token t = in_.Next();
    if (t.kind == Tok::Ident && t.text == "STYLE") {
      style = Style(0);
      haveStyle = true;
    } else if (t.kind == Tok::Ident && t.text == "EXSTYLE") {
      d.exStyle = Style(0);
    } else if (t.kind == Tok::Ident && t.text == "CAPTION") {
      d.caption = Text(Expect(Tok::String, "the caption in quotes"));
      haveCaption = true;
    } else if (t.kind == Tok::Ident && t.text == "FONT") {
      Token at = in_.Peek();
      uint32_t size = Expr();
      if (size == 0 || size > 0x7FFF) Fail(at, "font size must be 1 to 32767");
      d.pointSize = static_cast<uint16_t>(size);
      ExpectPunct(",", "after the font size");
      d.face = Text(Expect(Tok::String, "the font name in quotes"));
      if (d.face.empty()) Fail(at, "font name is empty");
      haveFont = true;
    } else if (t.kind == Tok::Ident && (t.text == "MENU" || t.text == "CLASS" || t.text == "LANGUAGE" ||
                                        t.text == "CHARACTERISTICS" || t.text == "VERSION")) {
      Fail(t, "unsupported dialog statement " + t.text);
    } else {
      Fail(t, "expected STYLE, EXSTYLE, CAPTION, FONT or BEGIN" + Found(t));
    }
  }
  // DS_SETFONT tells Windows that a point size and face follow in the template, so the flag
  // without a font would make it misread what comes next. DS_SHELLFONT contains the bit and is
  // caught too.
  if (haveStyle && !haveFont && (style & DS_SETFONT) != 0) {
    Fail(in_.Peek(), "DS_SETFONT without a FONT statement");
  }
  // A caption and a font bring their own bits. With the default style, both give 0x80880000 |
  // 0x00C00000 | 0x40 = 0x80C80040.
  if (haveCaption) style |= WS_CAPTION;
  if (haveFont) style |= DS_SETFONT;
  d.style = style;
  ExpectBegin("to open the dialog's controls");
  while (!AtEnd()) {
    Token k = in_.Next();
    if (k.kind != Tok::Ident) Fail(k, "expected a control or END" + Found(k));
    d.controls.push_back(Control(k));
    // The dialog template counts its controls in 16 bits.
    if (d.controls.size() > 0xFFFF) Fail(k, "too many controls");
  }
  in_.Next();
  r->data = EncodeDialog(d);
}

// Data of a custom resource: a file, or BEGIN ... END with numbers (16-bit
// words; 32-bit with an L suffix) and texts (their bytes without a
// terminator; L"..." as UTF-16).
void Parser::Custom(Resource* r, const Token& typeToken) {
  SkipMemoryOptions();
  // A text in this place is a file name; inside BEGIN and END a text is data. The file's bytes are
  // copied unchanged, and an empty file gives empty data.
  if (in_.Peek().kind == Tok::String) {
    Token file = in_.Next();
    std::string content = ReadFile(file);
    r->data.assign(content.begin(), content.end());
    return;
  }
  if (!IsWord("BEGIN") && !IsPunct("{")) {
    Token t = in_.Next();
    Fail(t, "expected a file name or BEGIN after " + typeToken.text + Found(t));
  }
  in_.Next();
  while (!AtEnd()) {
    if (in_.Peek().kind == Tok::String) {
      Token s = in_.Next();
      if (s.isWide) {
        // Low byte first: L"A" adds 41 00, while "A" adds the single byte 41.
        for (char16_t c : Text(s)) {
          r->data.push_back(static_cast<uint8_t>(c & 0xFF));
          r->data.push_back(static_cast<uint8_t>(c >> 8));
        }
      } else {
        r->data.insert(r->data.end(), s.text.begin(), s.text.end());
      }
    } else {
      Token at = in_.Peek();
      if (at.kind == Tok::End) Fail(at, "expected END to close the data");
      bool isLong = at.kind == Tok::Number && at.isLong;
      uint32_t v = Expr();
      if (!isLong && v > 0xFFFF && v < 0xFFFF8000u) Fail(at, "value " + std::to_string(v) + " does not fit 16 bits (add L for 32)");
      // Little-endian again: 258 is stored as 02 01, 258L as 02 01 00 00, and -1 as FF FF.
      for (int k = 0; k < (isLong ? 4 : 2); ++k) r->data.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    }
    // Commas are optional, but they matter before a sign: 1, -2 is two values, while 1 -2 is one
    // expression and stores -1.
    if (IsPunct(",")) in_.Next();
  }
  in_.Next();
}

}  // namespace

bool ReadHostFile(const std::string& path, std::string* content) {
  // Binary mode, so that images and raw data arrive without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  *content = text.str();
  return true;
}

// read must stay valid for the whole call, as the stream keeps a reference to it. Just Failure is
// turned into an Error; other exceptions, such as a failed allocation, pass through to the caller.
bool Compile(const std::string& path, const std::vector<std::string>& includeDirs,
             const FileReader& read, std::vector<Resource>* out, Error* error) {
  try {
    TokenStream in(read, includeDirs);
    in.Open(path, "", 0);
    // Collected apart and moved at the end, so out is untouched when the script fails; error is
    // written only in that case.
    std::vector<Resource> resources;
    Parser(in).Script(&resources);
    *out = std::move(resources);
    return true;
  } catch (const Failure& f) {
    *error = {f.file, f.line, f.what()};
    return false;
  }
}

}  // namespace rc
