// norvane connection add NAME [--interface IF] [--like OTHER] | list |
// remove NAME --yes: the connections, each a device folder of its own in
// the data folder (connections.h); and the choice of folder that -c makes
// for every other command.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/settings.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/setting_store.h"
#include "host/common/connections.h"
#include "host/common/instance_lock.h"
#include "host/common/pid_file.h"

namespace cli {
namespace fs = std::filesystem;
namespace {

struct ConnectionOptions {
  std::string name, interface, like;
  bool yes = false, json = false, namesOnly = false;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

bool Exists(const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec);
}

// A fresh folder beside the connections, to be filled and then renamed into
// place, so a connection appears whole or not at all.
bool MakeScratch(const std::string& data, const std::string& name, std::string* scratch, std::string* error) {
  std::error_code ec;
  fs::create_directories(data, ec);
  std::string pattern = data + "/.add-" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a folder in " + data + ": " + std::strerror(errno);
    return false;
  }
  *scratch = pattern;
  // The device's own folders make it a device folder from the start.
  for (const char* sub : {"registry", "windows"}) fs::create_directory(fs::path(pattern) / sub, ec);
  if (ec) *error = "cannot make a folder in " + pattern + ": " + ec.message();
  return !ec;
}

// OTHER's settings (its registry hives), none of its figures.
bool CopySettings(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(to) / "registry", ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(from) / "registry", ec)) {
    if (entry.path().extension() != ".reg" || !entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), fs::path(to) / "registry" / entry.path().filename(), ec);
    if (ec) break;
  }
  if (ec) *error = "cannot copy the settings of " + from + ": " + ec.message();
  return !ec;
}

// Stores the watched interface in the new folder, checked as config set
// checks it.
bool SetInterface(const std::string& folder, const std::string& interface, std::string* error) {
  const Setting* connect = FindSetting("connect");
  StoredValue v;
  if (!ParseSettingValue(*connect, interface, &v, error)) return false;
  DeviceFolder device;
  if (!device.OpenForWriting(folder, error)) return false;
  LONG rc = WriteValue(HKEY_CURRENT_USER, kSettingsKey, "connect", v);
  if (rc != ERROR_SUCCESS) *error = "cannot write connect: " + WriteError(rc);
  return rc == ERROR_SUCCESS;
}

int RunAdd(const Globals& g, const ConnectionOptions& o) {
  if (g.data.empty()) return UsageError("connection add works in the data folder, not with --root");
  std::string folder = today::ConnectionFolder(g.data, o.name), error;
  if (Exists(folder)) return Fail("the connection " + Quoted(o.name) + " exists (" + folder + ")");
  if (!o.like.empty() && !Exists(today::ConnectionFolder(g.data, o.like)))
    return Fail("no connection " + Quoted(o.like) + " to copy (norvane connection list shows them)");
  if (!o.interface.empty()) {
    StoredValue v;
    if (!ParseSettingValue(*FindSetting("connect"), o.interface, &v, &error)) return UsageError("--interface: " + error);
  }
  std::string scratch;
  bool made = MakeScratch(g.data, o.name, &scratch, &error) &&
              (o.like.empty() || CopySettings(today::ConnectionFolder(g.data, o.like), scratch, &error)) &&
              (o.interface.empty() || SetInterface(scratch, o.interface, &error));
  // Into place only if no connection of that name appeared meanwhile.
  if (made && renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno == EEXIST ? "the connection " + Quoted(o.name) + " exists (" + folder + ")"
                            : "cannot make " + folder + ": " + std::strerror(errno);
    made = false;
  }
  if (!made) {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
    return Fail(error);
  }
  std::printf("added the connection %s in %s\n", o.name.c_str(), folder.c_str());
  if (o.interface.empty() && !o.like.empty())
    std::printf("it watches %s's interface; give it its own with: norvane -c %s config set connect IF\n",
                o.like.c_str(), o.name.c_str());
  std::printf("meter it with: systemctl --user enable --now norvane@%s.service\n", o.name.c_str());
  return 0;
}

// The watched interface of the folder, "" when none is set or unreadable.
std::string InterfaceOf(const std::string& folder) {
  ce::reader::FolderReader reader;
  std::string error;
  StoredValue v;
  if (!OpenSettings(folder, &reader, &error) || !ReadStored(reader, "connect", &v)) return "";
  return FormatSettingValue(*FindSetting("connect"), v);
}

int RunList(const Globals& g, const ConnectionOptions& o) {
  if (g.data.empty()) return UsageError("connection list shows the data folder, not --root");
  if (o.namesOnly) {
    for (const std::string& name : today::ListConnections(g.data)) std::printf("%s\n", name.c_str());
    return 0;
  }
  nlohmann::json all = nlohmann::json::array();
  if (!o.json) std::printf("%-20s %-16s %-10s %s\n", "CONNECTION", "INTERFACE", "METER", "FOLDER");
  for (const std::string& name : today::ListConnections(g.data)) {
    std::string folder = today::ConnectionFolder(g.data, name);
    std::string interface = InterfaceOf(folder);
    pid_t pid = today::RunningTodayPid(folder);
    if (o.json) {
      all.push_back({{"connection", name}, {"interface", interface}, {"folder", folder},
                     {"meter_pid", pid ? nlohmann::json(pid) : nlohmann::json(nullptr)}});
      continue;
    }
    std::string meter = pid ? "pid " + std::to_string(pid) : "stopped";
    std::printf("%-20s %-16s %-10s %s\n", name.c_str(), interface.empty() ? "-" : interface.c_str(), meter.c_str(),
                folder.c_str());
  }
  if (o.json) std::printf("%s\n", all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}

int RunRemove(const Globals& g, const ConnectionOptions& o) {
  if (g.data.empty()) return UsageError("connection remove works in the data folder, not with --root");
  if (o.name == today::kDefaultConnection)
    return UsageError("the connection \"default\" stays (norvane.service meters it); clear its figures in the item");
  std::string folder = today::ConnectionFolder(g.data, o.name), error;
  if (!Exists(folder)) return Fail("no connection " + Quoted(o.name) + " (norvane connection list shows them)");
  // The meter's own lock: while it is held here no meter can start on the
  // folder, and none is running.
  if (!today::LockDeviceFolder(folder, &error))
    return Fail("a meter runs on " + Quoted(o.name) + ": stop it first (systemctl --user stop norvane@" + o.name +
                ".service); " + error);
  if (!o.yes)
    return UsageError("removing " + Quoted(o.name) + " deletes its settings, counters, log and history in " + folder +
                      "; add --yes to remove it");
  // Out of its name in one step, then deleted: a half-deleted folder is
  // never taken for the connection.
  std::string gone = g.data + "/.removed-" + o.name + "-" + std::to_string(getpid());
  if (std::rename(folder.c_str(), gone.c_str()) != 0) return Fail("cannot remove " + folder + ": " + std::strerror(errno));
  std::error_code ec;
  fs::remove_all(gone, ec);
  if (ec) return Fail("the connection is removed, but " + gone + " could not be deleted: " + ec.message());
  std::printf("removed the connection %s\n", o.name.c_str());
  return 0;
}

}  // namespace

void AddConnectionCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<ConnectionOptions>();
  auto name = [](const std::string& v) {
    std::string why;
    return today::ValidConnectionName(v, &why) ? std::string() : why;
  };
  CLI::App* cmd = app.add_subcommand("connection", "the connections, each a device folder of its own: add, list, remove");
  cmd->require_subcommand(1, 1);
  CLI::App* add = cmd->add_subcommand("add", "make a connection's folder");
  add->add_option("NAME", o->name, "its name: letters, digits, '-' and '_'")->required()->check(name);
  add->add_option("--interface", o->interface, "the network interface it watches")->type_name("IF");
  add->add_option("--like", o->like, "copy the settings (tariff, limits, ...) of this connection, not its figures")
      ->type_name("OTHER")
      ->check(name);
  add->callback([=, &globals] { *run = [=, &globals] { return RunAdd(globals, *o); }; });
  CLI::App* list = cmd->add_subcommand("list", "every connection with its interface, meter and folder");
  auto* json = list->add_flag("--json", o->json, "as a JSON array");
  list->add_flag("--names", o->namesOnly, "only the names, one a line")->excludes(json);
  list->callback([=, &globals] { *run = [=, &globals] { return RunList(globals, *o); }; });
  CLI::App* remove = cmd->add_subcommand("remove", "delete a connection and all its figures (not while it is metered)");
  remove->add_option("NAME", o->name, "the connection")->required()->check(name);
  remove->add_flag("--yes", o->yes, "delete its settings, counters, log and history");
  remove->callback([=, &globals] { *run = [=, &globals] { return RunRemove(globals, *o); }; });
}

}  // namespace cli
