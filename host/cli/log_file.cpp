// The session log's file.
#include "host/cli/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/meter_state.h"
#include "host/cli/device_folder.h"
#include "host/common/text_line.h"

namespace cli {
namespace {

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads the whole regular file at `path`, at most kMaxLogBytes; a missing
// file is an empty log. Anything else (a FIFO, a device, a folder) is
// refused before it is read, and the open never waits.
bool ReadLogBytes(const std::string& path, std::string* bytes, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  auto notRegular = [&] {
    const char* kind = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "a special file";
    *error = path + " is " + kind + ", not a regular file: no session log is read from it";
    return false;
  };
  if (!S_ISREG(st.st_mode)) return notRegular();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // The name may have been replaced between the look and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular();
  }
  auto tooLarge = [&] {
    *error = path + " is larger than " + Megabytes(kMaxLogBytes) +
             ", more than a session log holds: norvane reads none of it";
    return false;
  };
  if (uint64_t(st.st_size) > kMaxLogBytes) {
    ::close(fd);
    return tooLarge();
  }
  char buffer[65536];
  bool ok = true;
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) *error = path + ": " + std::strerror(errno), ok = false;
      break;
    }
    if (bytes->size() + size_t(n) > kMaxLogBytes) {  // it grew while read
      ok = tooLarge();
      break;
    }
    bytes->append(buffer, size_t(n));
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool ReadSessionLog(const std::string& root, LogContents* log, std::string* error, uint64_t* dayLimit) {
  DeviceFolder device;
  if (!device.OpenCopy(root, error)) return false;
  MeterStateRecord settings;  // this command's own, from the folder's files
  device.api().LoadSettings(settings);
  if (dayLimit) *dayLimit = device.api().HeldLimit(settings.DayLimit, settings.DayLimitMB);
  std::u16string phonePath(today::FieldText(settings.logpath, kLogPathChars));
  if (phonePath.empty()) {
    *error = "no session log: logpath is not set (norvane config set logpath '\\My Documents\\gprs.log')";
    return false;
  }
  std::string path;
  if (!device.HostPathOf(phonePath, &path)) {
    *error = "the log path " + today::Utf8Text(phonePath) + " is not a path in the device folder";
    return false;
  }
  std::string bytes;
  if (!ReadLogBytes(path, &bytes, error)) return false;
  *log = ParseLog(bytes);
  return true;
}

}  // namespace cli
