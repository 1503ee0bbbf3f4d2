// The session file: its JSON form, its atomic write and its checked read.
#include "host/figures/session_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/common/pid_file.h"

namespace figures {
namespace {

constexpr int kFormat = 1;

std::string PathOf(const std::string& root) { return root + "/" + kSessionFileName; }

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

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

bool WriteSessionFile(const std::string& root, const SessionFile& s, std::string* error) {
  std::string path = PathOf(root), temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = temp + ": " + std::strerror(errno);
    return false;
  }
  int saved = WriteAll(fd, SessionFileText(s)) ? 0 : errno ? errno : EIO;
  if (::close(fd) != 0 && !saved) saved = errno;
  if (!saved && ::rename(temp.c_str(), path.c_str()) != 0) saved = errno;
  if (saved) {
    ::unlink(temp.c_str());
    *error = path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

void RemoveSessionFile(const std::string& root) {
  std::string text;
  SessionFile s;
  if (!ReadText(PathOf(root), &text)) return;
  if (!ParseSessionFile(text, &s) || s.pid == getpid()) ::unlink(PathOf(root).c_str());
}

bool ReadRunningSession(const std::string& root, SessionFile* s) {
  pid_t running = today::RunningTodayPid(root);
  std::string text;
  SessionFile r;
  if (running == 0 || !ReadText(PathOf(root), &text) || !ParseSessionFile(text, &r) || r.pid != running)
    return false;
  *s = r;
  return true;
}

}  // namespace figures
