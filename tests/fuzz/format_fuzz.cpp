// Fuzzes the printf-style formatter with format strings from the input.
// The input is cut into pieces of literal text and at most one directive
// each; each piece is passed with exactly the arguments its directive takes
// (found by the documented directive grammar: flags, width or "*",
// precision or ".*", length h l ll I64 I32, conversion), so the target
// itself never reads an argument that was not passed. Checks: the output
// stays inside a buffer of exactly the size given, is terminated, and the
// answered length is the full one (what a large enough buffer receives).
#include <cstdlib>
#include <memory>
#include <string>

#include "ce/format.h"
#include "support/fuzz_input.h"

namespace {

enum class Arg { None, Int, LongLong, Double, WideText, NarrowText, Pointer };

struct Directive {
  size_t end = 0;   // index after the directive
  int stars = 0;    // "*" width and precision, each an int
  Arg arg = Arg::None;
};

// Parses the directive that starts at f[i] == '%'.
Directive Parse(const std::u16string& f, size_t i) {
  Directive d;
  auto at = [&](size_t k) -> char16_t { return k < f.size() ? f[k] : u'\0'; };
  size_t p = i + 1;
  while (at(p) == u'-' || at(p) == u'+' || at(p) == u' ' || at(p) == u'0' || at(p) == u'#') ++p;
  if (at(p) == u'*') ++d.stars, ++p;
  else
    while (at(p) >= u'0' && at(p) <= u'9') ++p;
  if (at(p) == u'.') {
    ++p;
    if (at(p) == u'*') ++d.stars, ++p;
    else
      while (at(p) >= u'0' && at(p) <= u'9') ++p;
  }
  bool wide64 = false, h = false, l = false;
  if (at(p) == u'h') h = true, ++p;
  else if (at(p) == u'l' && at(p + 1) == u'l') wide64 = true, p += 2;
  else if (at(p) == u'l') l = true, ++p;
  else if (at(p) == u'I' && at(p + 1) == u'6' && at(p + 2) == u'4') wide64 = true, p += 3;
  else if (at(p) == u'I' && at(p + 1) == u'3' && at(p + 2) == u'2') p += 3;
  char16_t conv = at(p);
  switch (conv) {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
      d.arg = wide64 ? Arg::LongLong : Arg::Int;
      break;
    case u'c': case u'C': d.arg = Arg::Int; break;
    // %s reads WCHAR text unless "h" makes it narrow; %S reads char text
    // unless "l" makes it wide.
    case u's': d.arg = h ? Arg::NarrowText : Arg::WideText; break;
    case u'S': d.arg = l ? Arg::WideText : Arg::NarrowText; break;
    case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
      d.arg = Arg::Double;
      break;
    case u'p': d.arg = Arg::Pointer; break;
    default: d.arg = Arg::None; break;  // "%%", an unknown letter, or the end
  }
  d.end = conv ? p + 1 : p;
  return d;
}

const char16_t kWideText[] = u"w\u00e9 text";
const char kNarrowText[] = "narrow \xe9";

int Call(WCHAR* buffer, size_t cap, const WCHAR* piece, const Directive& d, int star1, int star2, int64_t value,
         double real) {
  // Each combination of stars and argument type is spelled out, so that the
  // call passes exactly what the directive reads.
  auto with = [&](auto arg) {
    switch (d.stars) {
      case 0: return _snwprintf(buffer, cap, piece, arg);
      case 1: return _snwprintf(buffer, cap, piece, star1, arg);
      default: return _snwprintf(buffer, cap, piece, star1, star2, arg);
    }
  };
  switch (d.arg) {
    case Arg::None:
      switch (d.stars) {
        case 0: return _snwprintf(buffer, cap, piece);
        case 1: return _snwprintf(buffer, cap, piece, star1);
        default: return _snwprintf(buffer, cap, piece, star1, star2);
      }
    case Arg::Int: return with(int(value));
    case Arg::LongLong: return with(static_cast<long long>(value));
    case Arg::Double: return with(real);
    case Arg::WideText: return with(static_cast<const WCHAR*>(kWideText));
    case Arg::NarrowText: return with(static_cast<const char*>(kNarrowText));
    case Arg::Pointer: return with(reinterpret_cast<void*>(uintptr_t(value)));
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint16_t cap = in.Take<uint16_t>() % 300;
  // Stars are bounded: a width of a million characters is legal but slow.
  int star1 = int(in.Take<int16_t>()) % 2000;
  int star2 = int(in.Take<int16_t>()) % 2000;
  int64_t value = in.Take<int64_t>();
  double real = in.Take<double>();
  std::u16string format = in.RestAsUtf16();
  if (format.find(u'\0') != std::u16string::npos) format.resize(format.find(u'\0'));
  if (format.size() > 512) format.resize(512);

  size_t start = 0;
  while (start < format.size()) {
    size_t percent = format.find(u'%', start);
    Directive d;
    if (percent == std::u16string::npos) d.end = format.size();
    else d = Parse(format, percent);
    std::u16string piece = format.substr(start, d.end - start);
    start = d.end;
    // Widths written as digits are bounded too, for speed.
    bool huge = false;
    for (size_t i = 0, run = 0; i < piece.size(); ++i) {
      run = piece[i] >= u'0' && piece[i] <= u'9' ? run + 1 : 0;
      if (run > 4) huge = true;
    }
    if (huge) continue;

    auto small = std::make_unique<WCHAR[]>(cap ? cap : 1);
    int n = Call(cap ? small.get() : nullptr, cap, piece.c_str(), d, star1, star2, value, real);
    if (n < 0) continue;
    auto big = std::make_unique<WCHAR[]>(size_t(n) + 1);
    int m = Call(big.get(), size_t(n) + 1, piece.c_str(), d, star1, star2, value, real);
    if (m != n || big[size_t(n)] != 0) std::abort();
    for (int i = 0; i < n; ++i)
      if (big[size_t(i)] == 0 && d.arg != Arg::Int) std::abort();  // only %c can put a zero inside
    if (cap) {
      size_t kept = size_t(n) < cap ? size_t(n) : cap - 1u;
      if (small[kept] != 0) std::abort();
      for (size_t i = 0; i < kept; ++i)
        if (small[i] != big[i]) std::abort();
    }
  }
  return 0;
}
