// Text streams over the device's files: a small wide-character stdio.
// Text mode ("t", the default) stores each character as one byte of the
// ANSI code page (Windows-1252, "?" for what it lacks) and "\n" as "\r\n",
// as the Windows CRT does; binary mode ("b") stores UTF-16LE unchanged.
// With "c" (commit), fflush and fclose also make the data durable (fsync),
// syncing only what was written since the last sync.
// Stream records and their buffers come from a small fixed pool, so opening,
// writing and closing a stream costs no heap (beyond the pool's few streams
// open at once, or for a text too long for the buffer's room).
#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "ce/codepage.h"
#include "ce/files.h"
#include "ce/format.h"

namespace {

constexpr size_t kChunk = 4096;
// Pending output is written once it reaches kChunk; the room beyond that
// takes a formatted text of up to kChunk bytes without the heap.
constexpr size_t kOutRoom = 2 * kChunk;

}  // namespace

struct CEFILE {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool text = true, commit = false, reading = false, append = false;
  // Written (or just opened) since the last sync: a commit stream syncs only
  // then, so fflush followed by fclose costs one fsync, not two.
  bool unsynced = true;
  // Bytes not yet written: in `out`, or all in `outLarge` once they outgrew it.
  size_t outSize = 0;
  std::string outLarge;
  size_t inSize = 0, inPos = 0;  // of `in`: from inPos to inSize not yet used
  bool eof = false;    // the file has no more bytes
  int pushed = -1;     // a character given back by the scanner
  bool pooled = false;
  // The buffers last: making a record, or looking whether a pooled one is
  // free, touches only its first page.
  char out[kOutRoom];
  char in[kChunk];     // bytes read

  size_t Pending() const { return outLarge.empty() ? outSize : outLarge.size(); }
  const char* PendingData() const { return outLarge.empty() ? out : outLarge.data(); }
  void Put(char b) {
    if (outLarge.empty() && outSize < sizeof out) {
      out[outSize++] = b;
      return;
    }
    if (outLarge.empty()) {
      outLarge.reserve(2 * sizeof out);
      outLarge.assign(out, outSize);
    }
    outLarge.push_back(b);
  }
  void DropPending() {
    outSize = 0;
    std::string().swap(outLarge);  // a long text's memory goes back
  }
};

namespace {

// The pool of stream records: a few streams open at once.
constexpr size_t kPooledStreams = 4;
std::mutex g_poolMutex;
CEFILE g_pool[kPooledStreams];

CEFILE* NewStream() {
  {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    for (CEFILE& s : g_pool) {
      if (!s.pooled) {
        s.pooled = true;
        s.file = INVALID_HANDLE_VALUE;
        s.text = true, s.commit = false, s.reading = false, s.append = false;
        s.unsynced = true;
        s.DropPending();
        s.inSize = s.inPos = 0;
        s.eof = false;
        s.pushed = -1;
        return &s;
      }
    }
  }
  return new CEFILE;
}

void FreeStream(CEFILE* s) {
  if (s >= g_pool && s < g_pool + kPooledStreams) {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    assert(s->pooled && "a pooled stream is freed once");
    s->DropPending();
    s->pooled = false;
    return;
  }
  delete s;
}

bool WritePending(CEFILE* s) {
  if (s->Pending() == 0) return true;
  if (s->append && SetFilePointer(s->file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    return false;
  DWORD written = 0;
  bool ok = WriteFile(s->file, s->PendingData(), DWORD(s->Pending()), &written, nullptr);
  s->unsynced = true;
  s->DropPending();  // a failed write is not retried: the stream reports it once
  return ok;
}

// The next byte, or -1 at the end of the file or on a read error.
int NextByte(CEFILE* s) {
  if (s->inPos >= s->inSize) {
    if (s->eof) return -1;
    DWORD got = 0;
    if (!ReadFile(s->file, s->in, DWORD(kChunk), &got, nullptr)) got = 0;
    s->inSize = got;
    s->inPos = 0;
    if (got == 0) {
      s->eof = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(s->in[s->inPos++]);
}

int PeekByte(CEFILE* s) {
  int b = NextByte(s);
  if (b >= 0) --s->inPos;
  return b;
}

// The next character, or -1 at the end.
int GetChar(CEFILE* s) {
  if (s->pushed >= 0) {
    int c = s->pushed;
    s->pushed = -1;
    return c;
  }
  int b = NextByte(s);
  if (b < 0) return -1;
  if (!s->text) {
    int hi = NextByte(s);
    return hi < 0 ? -1 : b | (hi << 8);  // a lone last byte is not a character
  }
  if (b == '\r' && PeekByte(s) == '\n') return NextByte(s);
  char narrow = char(b);
  WCHAR wide = 0;
  MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1);
  return wide;
}

void UngetChar(CEFILE* s, int c) {
  if (c >= 0) s->pushed = c;
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

CEFILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
  if (!path || !mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CEFILE* s = NewStream();
  DWORD access = 0, disposition = 0;
  switch (mode[0]) {
    case u'r': access = GENERIC_READ, disposition = OPEN_EXISTING, s->reading = true; break;
    case u'w': access = GENERIC_WRITE, disposition = CREATE_ALWAYS; break;
    case u'a': access = GENERIC_WRITE, disposition = OPEN_ALWAYS, s->append = true; break;
    default: FreeStream(s); SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  for (const WCHAR* m = mode + 1; *m; ++m) {
    if (*m == u't') s->text = true;
    else if (*m == u'b') s->text = false;
    else if (*m == u'c') s->commit = true;
    else if (*m == u'n') s->commit = false;
    else {
      FreeStream(s);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  s->file = CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
  if (s->file == INVALID_HANDLE_VALUE) {
    FreeStream(s);
    return nullptr;
  }
  return s;
}

int fwprintf(CEFILE* stream, LPCWSTR format, ...) {
  if (!stream || stream->reading) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  // A short text (a counter line, a log record) is formatted once, on the
  // stack; only a long one is formatted again, into heap memory.
  WCHAR small[256];
  int n = _vsnwprintf(small, std::size(small), format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return -1;
  }
  std::u16string large;
  WCHAR* text = small;
  if (size_t(n) + 1 > std::size(small)) {
    large.assign(size_t(n) + 1, u'\0');
    text = large.data();
    _vsnwprintf(text, size_t(n) + 1, format, again);
  }
  va_end(again);
  const size_t length = size_t(n);
  if (stream->text) {
    // One byte a character in the ANSI code page: ASCII as it stands, any
    // other character (a surrogate pair stays whole) converted into a byte
    // of room.
    for (size_t k = 0; k < length;) {
      if (text[k] < 0x80) {  // ASCII is its own byte
        if (text[k] == u'\n') stream->Put('\r');
        stream->Put(char(text[k++]));
        continue;
      }
      size_t units = (text[k] >= 0xD800 && text[k] <= 0xDBFF && k + 1 < length && text[k + 1] >= 0xDC00 &&
                      text[k + 1] <= 0xDFFF) ? 2 : 1;
      char b = 0;
      if (WideCharToMultiByte(CP_ACP, 0, text + k, int(units), &b, 1, nullptr, nullptr) == 1) {
        if (b == '\n') stream->Put('\r');
        stream->Put(b);
      }
      k += units;
    }
  } else {
    for (size_t k = 0; k < length; ++k) {
      WCHAR c = text[k];
      stream->Put(char(c & 0xFF)), stream->Put(char(c >> 8));
    }
  }
  if (stream->Pending() >= kChunk && !WritePending(stream)) return -1;
  return n;
}

int fwscanf(CEFILE* stream, LPCWSTR format, ...) {
  if (!stream || !stream->reading || !format) return -1;
  va_list ap;
  va_start(ap, format);
  int assigned = 0;
  bool converted = false;  // a conversion or literal matched
  bool ended = false;      // input ended
  for (const WCHAR* p = format; *p; ++p) {
    if (IsSpace(*p)) {
      int c;
      while ((c = GetChar(stream)) >= 0 && IsSpace(c)) {}
      if (c < 0) ended = true;
      UngetChar(stream, c);
      continue;
    }
    if (*p != u'%' || p[1] == u'%') {
      if (*p == u'%') ++p;
      int c = GetChar(stream);
      if (c != *p) {
        if (c < 0) ended = true;
        UngetChar(stream, c);
        break;
      }
      converted = true;
      continue;
    }
    ++p;
    bool suppress = *p == u'*';
    if (suppress) ++p;
    uint64_t width = 0;
    while (*p >= u'0' && *p <= u'9') width = width * 10 + uint64_t(*p++ - u'0');
    if (width == 0) width = UINT64_MAX;
    if (*p == u'l') ++p;
    if (*p != u'd') break;  // only %d and %ld are read
    int c;
    while ((c = GetChar(stream)) >= 0 && IsSpace(c)) {}
    if (c < 0) {
      ended = true;
      break;
    }
    bool negative = false;
    uint64_t used = 0;
    if ((c == '-' || c == '+') && width > 1) {
      negative = c == '-';
      c = GetChar(stream);
      ++used;
    }
    // Accumulated modulo 2^32, as the phone's 32-bit conversion does.
    uint32_t value = 0;
    bool digits = false;
    while (c >= '0' && c <= '9' && used < width) {
      value = value * 10u + uint32_t(c - '0');
      digits = true;
      ++used;
      c = used < width ? GetChar(stream) : -2;
    }
    if (c != -2) UngetChar(stream, c);
    if (!digits) {
      if (c < 0 && c != -2) ended = true;
      break;
    }
    converted = true;
    if (!suppress) {
      *va_arg(ap, int32_t*) = int32_t(negative ? 0u - value : value);
      ++assigned;
    }
  }
  va_end(ap);
  return assigned == 0 && !converted && ended ? -1 : assigned;
}

int fflush(CEFILE* stream) {
  if (!stream) return -1;
  if (stream->reading) return 0;
  bool ok = WritePending(stream);
  if (ok && stream->commit && stream->unsynced) {
    ok = FlushFileBuffers(stream->file);
    stream->unsynced = !ok;
  }
  return ok ? 0 : -1;
}

int fclose(CEFILE* stream) {
  if (!stream) return -1;
  int result = fflush(stream);
  if (!CloseHandle(stream->file)) result = -1;
  FreeStream(stream);
  return result;
}
