// The session file: its JSON form, its atomic write and its checked read.
#include "host/figures/session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "host/common/pid_file.h"
#include "host/figures/append_text.h"
#include "host/figures/whole_file.h"

namespace figures {
namespace {

constexpr int kFormat = 1;
// The file's phone path in the folder, and more than any session file holds.
constexpr const char16_t* kSessionFilePath = u"\\norvane-session.json";
constexpr size_t kMaxSessionFileBytes = 64 * 1024;

std::string PathOf(const std::string& root) { return root + "/" + kSessionFileName; }

// Opens `path` for reading only when it is a plain file, never through a
// symlink and never waiting (a FIFO at its name is refused at once).
int OpenPlain(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// Reads up to `room` bytes of the file at `path` into `buffer`; -1 when it
// cannot be read, else the bytes read.
ssize_t ReadPlain(const std::string& path, char* buffer, size_t room) {
  int fd = OpenPlain(path);
  if (fd < 0) return -1;
  size_t got = 0;
  while (got < room) {
    ssize_t n = ::read(fd, buffer + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return ssize_t(got);
}

// A session file is small: what is longer is no session file.
constexpr size_t kMostSessionFileBytes = 1 << 16;

bool ReadText(const std::string& path, std::string* text) {
  int fd = OpenPlain(path);
  if (fd < 0) return false;
  text->clear();
  char chunk[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(chunk, size_t(n));
    if (text->size() > kMostSessionFileBytes) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

// "\"KEY\":VALUE," with the number in decimal (to_chars: no formatter a paint).
void AppendField(const char* key, int64_t value, std::string* out) {
  char number[24];
  std::to_chars_result r = std::to_chars(number, number + sizeof number, value);
  out->push_back('"');
  out->append(key);
  out->append("\":");
  out->append(number, size_t(r.ptr - number));
  out->push_back(',');
}

void AppendField(const char* key, const std::string& value, std::string* out) {
  out->push_back('"');
  out->append(key);
  out->append("\":");
  AppendJsonString(value, out);
  out->push_back(',');
}

}  // namespace

void SessionFileTextInto(const SessionFile& s, std::string* out) {
  // The library's object order: keys sorted.
  out->clear();  // keeps the room (and sidesteps GCC 12's false -Wrestrict on assign)
  out->push_back('{');
  AppendField("cents", s.cents, out);
  AppendField("format", kFormat, out);
  AppendField("in_bytes", s.inBytes, out);
  AppendField("name", s.name, out);
  AppendField("out_bytes", s.outBytes, out);
  AppendField("pid", s.pid, out);
  AppendField("saved", s.saved, out);
  AppendField("seconds", s.seconds, out);
  AppendField("start", s.start, out);
  out->back() = '}';
  out->push_back('\n');
}

std::string SessionFileText(const SessionFile& s) {
  nlohmann::json doc = {{"format", kFormat},      {"pid", s.pid},         {"name", s.name},
                        {"start", s.start},       {"saved", s.saved},     {"in_bytes", s.inBytes},
                        {"out_bytes", s.outBytes}, {"seconds", s.seconds}, {"cents", s.cents}};
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool ParseSessionFile(const std::string& text, SessionFile* s) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  for (const char* key : {"format", "pid", "in_bytes", "out_bytes", "seconds", "cents"})
    if (!doc.contains(key) || !doc[key].is_number_integer()) return false;
  for (const char* key : {"name", "start", "saved"})
    if (!doc.contains(key) || !doc[key].is_string()) return false;
  if (doc["format"].get<int64_t>() != kFormat) return false;
  int64_t pid = doc["pid"].get<int64_t>();
  if (pid <= 0 || pid > INT32_MAX) return false;
  SessionFile r;
  r.pid = pid_t(pid);
  r.name = doc["name"].get<std::string>();
  r.start = doc["start"].get<std::string>();
  r.saved = doc["saved"].get<std::string>();
  r.inBytes = doc["in_bytes"].get<int64_t>();
  r.outBytes = doc["out_bytes"].get<int64_t>();
  r.seconds = doc["seconds"].get<int64_t>();
  r.cents = doc["cents"].get<int64_t>();
  *s = r;
  return true;
}

namespace {

// The buffers of this process's writes, reused so that a write costs no heap,
// and the text it wrote last, by which a removal knows its own file without
// parsing it.
struct Written {
  std::string path, temp, text;
  RewrittenFile file;
  bool ok = false;  // `text` is what the file at `path` was given
  int64_t pid = 0;  // the meter `text` names
};

Written& Last() {
  static Written w;
  if (w.text.capacity() < 512) w.path.reserve(256), w.temp.reserve(256), w.text.reserve(512);
  return w;
}

// True when the file at `path` holds exactly `text`.
bool Holds(const std::string& path, const std::string& text) {
  char room[2048];
  if (text.size() >= sizeof room) return false;
  ssize_t got = ReadPlain(path, room, sizeof room);
  return got == ssize_t(text.size()) && std::memcmp(room, text.data(), size_t(got)) == 0;
}

}  // namespace

bool WriteSessionFile(const std::string& root, const SessionFile& s, std::string* error, bool check) {
  Written& w = Last();
  w.path.assign(root).append("/").append(kSessionFileName);
  w.temp.assign(w.path).append(".tmp");
  SessionFileTextInto(s, &w.text);
  w.pid = s.pid;
  w.ok = w.file.Write(w.temp, w.path, w.text, check, error);
  if (w.ok) w.text.assign(w.file.Held());  // with its padding: what the file holds
  return w.ok;
}

void RemoveSessionFile(const std::string& root) {
  Written& w = Last();
  if (w.ok && w.pid == getpid() && w.path.size() == root.size() + 1 + std::strlen(kSessionFileName) &&
      w.path.compare(0, root.size(), root) == 0 && Holds(w.path, w.text)) {
    ::unlink(w.path.c_str());  // this meter's own file, as it wrote it last
    w.file.Close();
    w.ok = false;
    return;
  }
  std::string text;
  SessionFile s;
  if (!ReadText(PathOf(root), &text)) return;
  if (!ParseSessionFile(text, &s) || s.pid == getpid()) ::unlink(PathOf(root).c_str());
  w.file.Close();
}

bool ReadRunningSession(const ce::reader::FolderReader& folder, SessionFile* s) {
  pid_t running = today::RunningTodayPid(folder.Root());
  std::string text, error;
  SessionFile r;
  auto read = [&](std::string* out) {
    return folder.ReadFile(kSessionFilePath, kMaxSessionFileBytes, out, &error) == ce::reader::FileRead::Read;
  };
  if (running == 0 || !ReadSettled(read, &text) || !ParseSessionFile(text, &r) || r.pid != running)
    return false;
  *s = r;
  return true;
}

}  // namespace figures
