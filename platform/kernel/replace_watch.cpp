// One file's replacement, watched, and the stamps that tell its versions
// apart: device, inode, size and modification time, which a rename keeps.
#include "kernel/replace_watch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>

#include "ce/device.h"
#include "kernel/device_folder.h"

namespace ce::kernel {
namespace {

// Held while the observer runs, and not recursive, so an observer must neither call
// WatchReplacement nor replace a file itself.
std::mutex g_watchMutex;
std::string g_watchedRel;                                // guarded by g_watchMutex
std::function<void(const std::string&)> g_observer;      // guarded by g_watchMutex
std::string g_stamp;                                     // reused: no allocation a save

// "DEV:INO:SIZE:MTIME_S.MTIME_NS", as "%llu:%llu:%lld:%lld.%09ld" prints it,
// built with to_chars: a stamp is taken at every counter save.
void FormatStamp(const struct stat& st, std::string* out) {
  const long ns = static_cast<long>(st.st_mtim.tv_nsec);
  char text[96];
  if (ns < 0 || ns > 999999999) {  // never from the kernel: the formatter's text
    int n = std::snprintf(text, sizeof text, "%llu:%llu:%lld:%lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                          static_cast<long long>(st.st_mtim.tv_sec), ns);
    out->assign(text, n > 0 ? static_cast<size_t>(n) : 0);
    return;
  }
  out->clear();
  auto number = [out](auto v, char after) {
    char digits[24];
    out->append(digits, size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
    out->push_back(after);
  };
  number(static_cast<unsigned long long>(st.st_dev), ':');
  number(static_cast<unsigned long long>(st.st_ino), ':');
  number(static_cast<long long>(st.st_size), ':');
  number(static_cast<long long>(st.st_mtim.tv_sec), '.');
  for (long digit = 100000000; digit > 0; digit /= 10) out->push_back(char('0' + ns / digit % 10));
}

// Caller holds g_watchMutex.
void StampAndTell(int sourceDir, const char* sourceName) {
  struct stat st{};
  // Not one of the item's file operations: not counted, never faulted.
  if (fstatat(sourceDir, sourceName, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  // The source is stamped while it still has its own name; the observer hears of a replacement
  // whose rename may yet fail.
  FormatStamp(st, &g_stamp);
  g_observer(g_stamp);
}

std::mutex g_saveMutex;
std::string g_saveTargetRel, g_saveTempRel;        // guarded by g_saveMutex
std::function<void(DWORD)> g_saveOutcome;          // guarded by g_saveMutex

}  // namespace

bool IsWatchedSaveTemp(std::string_view rel) {
  std::lock_guard<std::mutex> lock(g_saveMutex);
  return g_saveOutcome && rel == g_saveTempRel;
}

bool IsWatchedSaveTarget(std::string_view rel) {
  std::lock_guard<std::mutex> lock(g_saveMutex);
  return g_saveOutcome && rel == g_saveTargetRel;
}

void ReportSaveStep(DWORD error) {
  std::lock_guard<std::mutex> lock(g_saveMutex);
  if (g_saveOutcome) g_saveOutcome(error);
}

void BeforeReplacement(std::string_view targetRel, int sourceDir, const char* sourceName) {
  std::lock_guard<std::mutex> lock(g_watchMutex);
  if (g_observer && targetRel == g_watchedRel) StampAndTell(sourceDir, sourceName);
}

void BeforeReplacement(std::string_view folder, std::string_view name, int sourceDir, const char* sourceName) {
  std::lock_guard<std::mutex> lock(g_watchMutex);
  std::string_view watched = g_watchedRel;
  // Compares without joining the two parts: "registry" and "a.reg" need 8+1+5 = 14 characters. The
  // length test comes first and keeps the index and substr within range.
  bool same = folder.empty() ? watched == name
                             : watched.size() == folder.size() + 1 + name.size() && watched.substr(0, folder.size()) == folder &&
                                   watched[folder.size()] == '/' && watched.substr(folder.size() + 1) == name;
  if (g_observer && same) StampAndTell(sourceDir, sourceName);
}

}  // namespace ce::kernel

namespace ce::device {

// There is one watch at a time: each call replaces the last, and a target that does not resolve
// ends it.
void WatchReplacement(const std::u16string& target, std::function<void(const std::string& stamp)> observer) {
  std::string rel;
  if (!internal::ResolvePhonePath(target, &rel)) observer = nullptr;
  std::lock_guard<std::mutex> lock(ce::kernel::g_watchMutex);
  ce::kernel::g_watchedRel = rel;
  ce::kernel::g_observer = std::move(observer);
  ce::kernel::g_stamp.reserve(96);
}

void WatchSaveOutcome(const std::u16string& target, const std::u16string& temp, std::function<void(DWORD error)> outcome) {
  std::string targetRel, tempRel;
  if (!internal::ResolvePhonePath(target, &targetRel) || !internal::ResolvePhonePath(temp, &tempRel)) outcome = nullptr;
  std::lock_guard<std::mutex> lock(ce::kernel::g_saveMutex);
  ce::kernel::g_saveTargetRel = targetRel;
  ce::kernel::g_saveTempRel = tempRel;
  ce::kernel::g_saveOutcome = std::move(outcome);
}

std::string FileStamp(const std::u16string& phonePath) {
  std::string host;
  struct stat st{};
  // Like the hook, lstat does not follow a link; whatever is not a regular file has an empty
  // stamp.
  if (!MapPath(phonePath, &host) || lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::string stamp;
  ce::kernel::FormatStamp(st, &stamp);
  return stamp;
}

}  // namespace ce::device
