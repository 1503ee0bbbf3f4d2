// printf-style formatting on UTF-16 text. Integers, texts and padding are
// done here; floating-point numbers are formatted by the C library's
// snprintf, so they round exactly as its printf does. Output beyond the
// buffer is counted, not written, so the result length is the full one.
#include "ce/format.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ce/codepage.h"

namespace {

// Where the characters go: at most cap - 1 stored, all counted.
struct Sink {
  WCHAR* buffer;
  size_t cap;
  uint64_t total = 0;
  // Room left for characters (one place is the terminator's).
  uint64_t Room() const { return total + 1 < cap ? cap - 1 - total : 0; }
  void Put(WCHAR c) {
    if (total + 1 < cap) buffer[total] = c;
    ++total;  // what does not fit is only counted
  }
  void Put(WCHAR c, uint64_t times) {
    uint64_t stored = times < Room() ? times : Room();
    if (stored) std::fill_n(buffer + total, stored, c);  // a counting sink has no buffer
    total += times;
  }
  void Put(std::u16string_view s) {
    uint64_t stored = s.size() < Room() ? s.size() : Room();
    if (stored) std::copy_n(s.data(), stored, buffer + total);
    total += s.size();
  }
};

struct Directive {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int64_t width = 0;
  int64_t precision = -1;  // -1: none
};

// A conversion's text: a sign or base prefix, leading zeros (counted, so a
// huge precision costs no memory) and the digits or text.
struct Field {
  // Both views point at text owned elsewhere, literals or the caller's buffers, which must live
  // until Pad returns.
  std::u16string_view prefix;
  uint64_t zeros = 0;
  std::u16string_view body;
};

// Fill goes to one of three places: spaces before the prefix, zeros between prefix and digits, or
// spaces at the end. Width 8 with the zero flag turns -42 into "-0000042".
void Pad(Sink* out, const Directive& directive, const Field& field) {
  uint64_t len = field.prefix.size() + field.zeros + field.body.size();
  uint64_t fill = uint64_t(directive.width) > len ? uint64_t(directive.width) - len : 0;
  if (!directive.left && !directive.zero) out->Put(u' ', fill);
  out->Put(field.prefix);
  if (!directive.left && directive.zero) out->Put(u'0', fill);
  out->Put(u'0', field.zeros);
  out->Put(field.body);
  if (directive.left) out->Put(u' ', fill);
}

// Digits are written from the end of text backwards, and a magnitude of 0 yields none, which lets
// the precision decide whether a zero appears.
void FormatInteger(Sink* out, Directive directive, uint64_t magnitude, bool negative, bool isSigned, WCHAR conv) {
  unsigned base = conv == u'o' ? 8 : (conv == u'x' || conv == u'X') ? 16 : 10;
  const char* digits = conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  WCHAR text[24];  // 22 octal digits of 64 bits, and a leading 0
  size_t at = sizeof text / sizeof text[0];
  for (uint64_t v = magnitude; v; v /= base) text[--at] = WCHAR(digits[v % base]);
  size_t count = sizeof text / sizeof text[0] - at;
  Field field;
  // A precision switches zero padding off: "%08.3d" of 5 gives five spaces and "005". With
  // precision 0 the value 0 prints no digit at all.
  if (directive.precision >= 0) {
    directive.zero = false;
    if (uint64_t(directive.precision) > count) field.zeros = uint64_t(directive.precision) - count;
  } else if (count == 0) {
    text[--at] = u'0', count = 1;
  }
  if (isSigned) field.prefix = negative ? u"-" : directive.plus ? u"+" : directive.space ? u" " : u"";
  if (directive.alt && base == 16 && magnitude) field.prefix = conv == u'X' ? u"0X" : u"0x";
  // The octal mark is a leading 0, added only when neither the precision nor the digits supply
  // one: 8 becomes "010", while 0 stays "0".
  if (directive.alt && base == 8 && field.zeros == 0 && (count == 0 || text[at] != u'0')) text[--at] = u'0', ++count;
  field.body = std::u16string_view(text + at, count);
  Pad(out, directive, field);
}

// Precision cuts the text in UTF-16 units, and padding is done with spaces even when the zero flag
// was given.
void FormatText(Sink* out, Directive directive, std::u16string_view text) {
  if (directive.precision >= 0 && uint64_t(directive.precision) < text.size()) text = text.substr(0, size_t(directive.precision));
  directive.zero = false;
  Field field;
  field.body = text;
  Pad(out, directive, field);
}

// A narrow text as UTF-16: into `room` when it fits, else into `spill`.
template <size_t N>
std::u16string_view FromNarrow(const char* s, int64_t limit, WCHAR (&room)[N], std::u16string* spill) {
  size_t n = 0;
  while ((limit < 0 || int64_t(n) < limit) && s[n]) ++n;  // never reads past the limit
  WCHAR* to = room;
  // The result may point into room or spill, so both must outlive it.
  if (n > N) {
    spill->assign(n, 0);
    to = spill->data();
  }
  // The view spans n units whatever this call answers, so the code counts on one UTF-16 unit per
  // byte.
  if (n) MultiByteToWideChar(CP_ACP, 0, s, int(n), to, int(n));
  return std::u16string_view(to, n);
}

// %f of a finite value below 2^63 in magnitude with at most 15 decimals, in
// integer arithmetic: the exact binary value times 10^precision, rounded
// half to even as the C library's printf rounds in the default rounding
// mode. False (nothing written) for anything else.
bool FormatFixed(Sink* out, const Directive& directive, double value) {
  int64_t precision = directive.precision < 0 ? 6 : directive.precision;
  if (precision > 15 || std::fegetround() != FE_TONEAREST) return false;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = bits >> 63;
  const int exponentField = int((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (exponentField == 0x7FF) return false;  // infinities and NaNs
  int exponent = exponentField == 0 ? -1074 : exponentField - 1075;
  if (exponentField != 0) mantissa |= uint64_t{1} << 52;
  if (exponent > 10) return false;  // 2^63 and beyond
  uint64_t scale = 1;
  for (int64_t i = 0; i < precision; ++i) scale *= 10;
  // value * 10^precision = mantissa * scale * 2^exponent, below 2^(63+50).
  unsigned __int128 scaled = (unsigned __int128)mantissa * scale;
  unsigned __int128 units = 0;
  if (exponent >= 0) {
    units = scaled << exponent;
  } else if (-exponent < 120) {
    const int shift = -exponent;
    units = scaled >> shift;
    const unsigned __int128 rest = scaled & ((((unsigned __int128)1) << shift) - 1);
    const unsigned __int128 half = ((unsigned __int128)1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1))) ++units;
  }  // else below 2^-(120-103): rounds to 0
  WCHAR digits[48];
  size_t at = sizeof digits / sizeof digits[0];
  int64_t made = 0;
  for (; units != 0 || made <= precision; ++made) {
    if (made == precision && precision > 0) digits[--at] = u'.';
    digits[--at] = WCHAR(u'0' + int(units % 10));
    units /= 10;
  }
  if (precision == 0 && directive.alt) {
    std::copy(digits + at, digits + sizeof digits / sizeof digits[0], digits + at - 1);
    --at;
    digits[sizeof digits / sizeof digits[0] - 1] = u'.';
  }
  Field field;
  field.prefix = negative ? u"-" : directive.plus ? u"+" : directive.space ? u" " : u"";
  field.body = std::u16string_view(digits + at, sizeof digits / sizeof digits[0] - at);
  Pad(out, directive, field);
  return true;
}

bool FormatFloat(Sink* out, const Directive& directive, char conv, double value) {
  if ((conv == 'f' || conv == 'F') && FormatFixed(out, directive, value)) return true;
  char f[16] = "%";
  size_t at = 1;
  if (directive.left) f[at++] = '-';
  if (directive.plus) f[at++] = '+';
  if (directive.space) f[at++] = ' ';
  if (directive.zero) f[at++] = '0';
  if (directive.alt) f[at++] = '#';
  // Bounded so one conversion stays a reasonable size.
  int width = int(directive.width > 4096 ? 4096 : directive.width);
  int precision = int(directive.precision > 4096 ? 4096 : directive.precision);
  f[at++] = '*', f[at++] = '.', f[at++] = '*', f[at++] = conv, f[at] = 0;
  char room[128];
  int n = std::snprintf(room, sizeof room, f, width, precision, value);
  if (n < 0) return false;
  std::string spill;
  const char* text = room;
  if (size_t(n) >= sizeof room) {
    spill.assign(size_t(n) + 1, '\0');
    std::snprintf(spill.data(), spill.size(), f, width, precision, value);
    text = spill.data();
  }
  WCHAR wide[128];
  for (size_t done = 0; done < size_t(n);) {
    size_t piece = std::min(size_t(n) - done, sizeof wide / sizeof wide[0]);
    for (size_t i = 0; i < piece; ++i) wide[i] = WCHAR(static_cast<unsigned char>(text[done + i]));
    out->Put(std::u16string_view(wide, piece));
    done += piece;
  }
  return true;
}

}  // namespace

int _vsnwprintf(WCHAR* buffer, size_t count, LPCWSTR format, va_list args) {
  if (!buffer) count = 0;
  Sink out{buffer, count};
  if (!format) format = u"";
  va_list ap;
  va_copy(ap, args);
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      // The text up to the next directive in one piece.
      const WCHAR* run = p;
      while (p[1] && p[1] != u'%') ++p;
      out.Put(std::u16string_view(run, size_t(p - run) + 1));
      continue;
    }
    const WCHAR* start = p++;
    if (*p == u'd') {  // a plain "%d", the most used: its digits straight out
      int32_t v = int32_t(va_arg(ap, int));
      uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
      WCHAR text[11];
      size_t at = sizeof text / sizeof text[0];
      do text[--at] = WCHAR(u'0' + mag % 10);
      while ((mag /= 10) != 0);
      if (v < 0) text[--at] = u'-';
      out.Put(std::u16string_view(text + at, sizeof text / sizeof text[0] - at));
      continue;
    }
    Directive directive;
    for (;; ++p) {
      if (*p == u'-') directive.left = true;
      else if (*p == u'+') directive.plus = true;
      else if (*p == u' ') directive.space = true;
      else if (*p == u'0') directive.zero = true;
      else if (*p == u'#') directive.alt = true;
      else break;
    }
    if (*p == u'*') {
      int w = va_arg(ap, int);
      if (w < 0) directive.left = true;
      directive.width = w < 0 ? -int64_t(w) : w;
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') directive.width = directive.width < 100000000 ? directive.width * 10 + (*p - u'0') : directive.width, ++p;
    }
    if (*p == u'.') {
      ++p;
      directive.precision = 0;
      if (*p == u'*') {
        int pr = va_arg(ap, int);
        directive.precision = pr < 0 ? -1 : pr;
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') directive.precision = directive.precision < 100000000 ? directive.precision * 10 + (*p - u'0') : directive.precision, ++p;
      }
    }
    if (directive.left) directive.zero = false;
    // Length: h, l (32 bits, the phone's long), ll / I64 (64 bits), I32.
    int size = 32;
    bool narrow = false, wide = false;
    if (*p == u'h') narrow = true, size = 16, ++p;
    else if (p[0] == u'l' && p[1] == u'l') size = 64, p += 2;
    else if (*p == u'l') wide = true, ++p;
    else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') size = 64, p += 3;
    else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') p += 3;
    WCHAR conv = *p;
    switch (conv) {
      case u'd': case u'i': {
        int64_t v = size == 64 ? va_arg(ap, long long) : int64_t(int32_t(va_arg(ap, int)));
        if (size == 16) v = int16_t(v);
        uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        FormatInteger(&out, directive, mag, v < 0, true, conv);
        break;
      }
      case u'u': case u'x': case u'X': case u'o': {
        uint64_t v = size == 64 ? uint64_t(va_arg(ap, unsigned long long)) : uint64_t(uint32_t(va_arg(ap, unsigned)));
        if (size == 16) v = uint16_t(v);
        FormatInteger(&out, directive, v, false, false, conv);
        break;
      }
      case u'c': case u'C': {
        int c = va_arg(ap, int);
        bool asNarrow = conv == u'c' ? narrow : !wide;
        char b = char(c);
        WCHAR one[1] = {WCHAR(c)};
        std::u16string spill;
        std::u16string_view text(one, 1);
        if (asNarrow && b != 0) text = FromNarrow(&b, 1, one, &spill);
        else if (asNarrow) one[0] = u'\0';
        directive.precision = -1;
        FormatText(&out, directive, text);
        break;
      }
      case u's': case u'S': {
        bool asNarrow = conv == u's' ? narrow : !wide;
        if (asNarrow) {
          const char* s = va_arg(ap, const char*);
          WCHAR room[256];
          std::u16string spill;
          FormatText(&out, directive, s ? FromNarrow(s, directive.precision, room, &spill) : u"(null)");
        } else {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          size_t n = 0;
          if (s)
            while (s[n] && (directive.precision < 0 || int64_t(n) < directive.precision)) ++n;
          FormatText(&out, directive, s ? std::u16string_view(s, n) : u"(null)");
        }
        break;
      }
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A': {
        double v = va_arg(ap, double);
        if (!FormatFloat(&out, directive, char(conv), v)) {
          va_end(ap);
          return -1;
        }
        break;
      }
      case u'p': {
        uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
        Directive ps = directive;
        ps.precision = int64_t(2 * sizeof(void*));
        ps.alt = false;
        FormatInteger(&out, ps, uint64_t(v), false, false, u'X');
        break;
      }
      case u'%':
        out.Put(u'%');
        break;
      default:
        // Not a conversion (or an unsupported one such as %n): the text as it stands.
        for (const WCHAR* q = start; q < p; ++q) out.Put(*q);
        if (!conv) --p;
        else out.Put(conv);
        break;
    }
  }
  va_end(ap);
  if (count > 0) buffer[out.total < count ? out.total : count - 1] = 0;
  return out.total > 0x7FFFFFFF ? -1 : int(out.total);
}

// The result is the full length, so an answer of count or more means the text was cut.
int _snwprintf(WCHAR* buffer, size_t count, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// No size is passed, so the buffer must have room for the output, up to 1024 units with the
// terminator.
int wsprintfW(WCHAR* buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, 1024, format, args);
  va_end(args);
  // The characters stored, without the terminator.
  return n < 0 ? n : n > 1023 ? 1023 : n;
}
