// The watched entry's notices and the facts behind them.
#include "host/common/watch_checks.h"

#include <algorithm>
#include <fstream>

#include "ce/ras.h"
#include "ce/registry.h"
#include "host/common/provision.h"
#include "host/common/text_line.h"

namespace today {
namespace {

constexpr size_t kEntryChars = 20;
constexpr unsigned long kLoopbackFlag = 0x8;  // IFF_LOOPBACK in an interface's sysfs flags  // an entry name's room, without its terminator

std::u16string Cut(const std::u16string& name) { return name.substr(0, kEntryChars); }

std::u16string ReadConnect(HKEY key) {
  WCHAR field[31] = {};
  // The field has 62 bytes and only 60 are offered, so the last character stays zero and ends the
  // string even when the stored value has no terminator. A longer value makes the query fail and
  // counts as no watched entry.
  DWORD size = 60;
  if (RegQueryValueExW(key, u"connect", nullptr, nullptr, reinterpret_cast<BYTE*>(field), &size) != ERROR_SUCCESS)
    return {};
  return std::u16string(field);
}

bool ReadDisconnect(HKEY key) {
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExW(key, u"Disconnect", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return false;
  // The value is read as signed, so 0xFFFFFFFF is -1 and counts as off, as does 0.
  return int32_t(value) > 0;  // as the item reads its flags
}

std::vector<std::u16string> ReadEntries() {
  std::vector<RASENTRYNAME> list(1);
  list[0].dwSize = sizeof(RASENTRYNAME);
  DWORD bytes = sizeof(RASENTRYNAME), count = 0;
  DWORD rc = RasEnumEntries(nullptr, nullptr, list.data(), &bytes, &count);
  // The first call has room for one entry. When that is too little, `bytes` comes back as the size
  // needed, and the list is rebuilt with one spare place. Every element gets its dwSize again,
  // because assign has replaced them all.
  if (rc == ERROR_BUFFER_TOO_SMALL) {
    list.assign(bytes / sizeof(RASENTRYNAME) + 1, RASENTRYNAME{});
    for (RASENTRYNAME& e : list) e.dwSize = sizeof(RASENTRYNAME);
    bytes = DWORD(list.size() * sizeof(RASENTRYNAME));
    rc = RasEnumEntries(nullptr, nullptr, list.data(), &bytes, &count);
  }
  std::vector<std::u16string> names;
  // A failed listing gives no names, so MissingEntryNotice then says that the machine has none.
  if (rc != 0) return names;
  for (DWORD i = 0; i < count && i < list.size(); ++i) names.emplace_back(list[i].szEntryName);
  return names;
}

}  // namespace

std::string MissingEntryNotice(const WatchFacts& facts) {
  if (facts.watched.empty()) return {};
  for (const std::u16string& e : facts.entries)
    if (Cut(e) == Cut(facts.watched)) return {};
  std::string known;
  for (const std::u16string& e : facts.entries) known += (known.empty() ? "" : ", ") + TextLine(e);
  std::string what = facts.watchedIsLoopback
                         ? "is the loopback interface, which is not metered (its traffic never leaves this machine)"
                         : "does not exist";
  return "the watched interface \"" + TextLine(facts.watched) + "\" " + what + "; this machine has " +
         (known.empty() ? std::string("none") : known) + " (choose one in Settings, \"Target\")";
}

std::string CutOffNotice(const WatchFacts& facts) {
  // All three facts are needed: the option on, an entry watched and a default route present.
  if (!facts.disconnectOnExceed || facts.watched.empty() || facts.defaultRoute.empty()) return {};
  std::u16string route(facts.defaultRoute.begin(), facts.defaultRoute.end());
  if (Cut(route) != Cut(facts.watched)) return {};
  return "\"Disconnect on exceed\" is on and the watched interface " + facts.defaultRoute +
         " carries the default route: once a limit is reached it is taken down, and again each time it "
         "comes up, which cuts this machine off the network (each attempt is billed as a session)";
}

std::u16string ReadWatchedEntry() {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::u16string watched = ReadConnect(key);
  RegCloseKey(key);
  return watched;
}

WatchFacts ReadWatchFacts(const std::string& procNetRoute) {
  WatchFacts facts;
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    facts.watched = ReadConnect(key);
    facts.disconnectOnExceed = ReadDisconnect(key);
    RegCloseKey(key);
  }
  facts.entries = ReadEntries();
  facts.defaultRoute = DefaultRouteInterface(procNetRoute);
  facts.watchedIsLoopback = IsLoopbackInterface("/sys/class/net", TextLine(facts.watched));
  return facts;
}

bool IsLoopbackInterface(const std::string& sysfsNet, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  std::ifstream in(sysfsNet + "/" + name + "/flags");
  unsigned long flags = 0;
  return in >> std::hex >> flags && (flags & kLoopbackFlag) != 0;
}

}  // namespace today
