// norvane config list | get NAME | set NAME VALUE | unset NAME: the
// settings key, read through the platform's read-only folder reader and
// written through its registry (atomic, hand-edit safe); a running
// norvane-today is asked to reload after a change.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "ce/registry.h"
#include "core/settings.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/setting_store.h"
#include "host/cli/setting_values.h"
#include "host/common/pid_file.h"

namespace cli {
namespace {

struct ConfigOptions {
  std::string name, value;
  bool namesOnly = false;
  std::string choicesOf;  // --choices NAME
};

// Tells a running norvane-today to reload its settings.
void AskReload(const std::string& root) {
  // Pid 0 means there is nobody to tell. A failed signal is only a warning, because the registry
  // change is already done and the command still exits with 0.
  pid_t pid = today::RunningTodayPid(root);
  if (pid != 0 && kill(pid, SIGHUP) != 0)
    std::fprintf(stderr, "norvane: norvane-today (pid %d) could not be told to reload\n", int(pid));
}

// Reports an unknown name itself, so on null the callers only return kExitUsage and print nothing
// more.
const Setting* Lookup(const std::string& name) {
  const Setting* s = FindSetting(name);
  if (!s) UsageError("no setting \"" + name + "\" (norvane config list shows them)");
  return s;
}

// The large limit beside a limit ("MonthLimit" -> "MonthLimitMB").
std::string LargeName(const Setting& s) { return std::string(s.name) + "MB"; }

uint32_t DwordOf(const StoredValue& v) {
  return v.bytes.size() != 4 ? 0
                             : uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 |
                                   uint32_t(v.bytes[3]) << 24;
}

// A stored value as `set` takes it back; a limit with the large limit that
// its marker stands for.
std::string Shown(const ce::reader::FolderReader& folder, const Setting& s, const StoredValue& v) {
  if (s.kind != SettingKind::Limit || v.bytes.size() != 4) return FormatSettingValue(s, v);
  LimitValue limit{DwordOf(v), 0};
  StoredValue large;
  if (ReadStored(folder, LargeName(s).c_str(), &large)) limit.largeMB = DwordOf(large);
  return FormatLimitValue(limit);
}

// Writes a limit: a large one as its MiB first and then the marker, so that
// the marker never stands for a stale figure; one the phone's value holds
// first, then its large value is removed (one left behind counts for nothing
// once the marker is gone).
LONG WriteLimit(const Setting& s, const std::string& text, const StoredValue& v) {
  LimitValue limit;
  ParseLimitValue(text, &limit);
  std::string large = LargeName(s);
  if (limit.largeMB != 0) {
    StoredValue mb = v;
    mb.bytes = {uint8_t(limit.largeMB), uint8_t(limit.largeMB >> 8), uint8_t(limit.largeMB >> 16),
                uint8_t(limit.largeMB >> 24)};
    LONG rc = WriteValue(HKEY_CURRENT_USER, kSettingsKey, large.c_str(), mb);
    return rc != ERROR_SUCCESS ? rc : WriteValue(HKEY_CURRENT_USER, kSettingsKey, s.name, v);
  }
  LONG rc = WriteValue(HKEY_CURRENT_USER, kSettingsKey, s.name, v);
  if (rc != ERROR_SUCCESS) return rc;
  rc = DeleteStored(large.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// The values a setting takes from a fixed list, one a line (for completion).
int PrintChoices(const std::string& name) {
  const Setting* s = Lookup(name);
  if (!s) return kExitUsage;
  int count = s->choices ? int(s->max - s->min + 1) : 0;
  for (int i = 0; i < count; ++i) std::printf("%s\n", s->choices[i]);
  if (s->kind == SettingKind::Limit) std::printf("off\n");
  return 0;
}

int RunList(const Globals& g, const ConfigOptions& o) {
  if (!o.choicesOf.empty()) return PrintChoices(o.choicesOf);
  if (o.namesOnly) {
    for (const Setting& s : AllSettings()) std::printf("%s\n", s.name);
    return 0;
  }
  ce::reader::FolderReader folder;
  std::string error;
  if (!OpenSettings(g.root, &folder, &error)) return Fail(error);
  std::printf("%-14s %-22s %s\n", "NAME", "VALUE", "MEANING (ALLOWED)");
  for (const Setting& s : AllSettings()) {
    StoredValue v;
    std::string shown = std::string("(") + InitialValue(s) + ")";
    if (ReadStored(folder, s.name, &v))
      shown = s.kind == SettingKind::Text ? "\"" + Shown(folder, s, v) + "\"" : Shown(folder, s, v);
    std::printf("%-14s %-22s %s (%s)\n", s.name, shown.c_str(), s.meaning, AllowedValues(s).c_str());
  }
  std::printf("(A value in parentheses is not set: the meter uses that one.)\n");
  return 0;
}

int RunGet(const Globals& g, const ConfigOptions& o) {
  const Setting* s = Lookup(o.name);
  if (!s) return kExitUsage;
  ce::reader::FolderReader folder;
  std::string error;
  if (!OpenSettings(g.root, &folder, &error)) return Fail(error);
  StoredValue v;
  if (ReadStored(folder, s->name, &v)) {
    std::printf("%s\n", Shown(folder, *s, v).c_str());
    return 0;
  }
  // Not stored: the value the meter uses, which config set takes back.
  std::printf("%s\n", s->kind == SettingKind::Text ? "" : InitialValue(*s));
  std::fprintf(stderr, "norvane: %s is not set; the meter uses its default\n", s->name);
  return 0;
}

int RunSet(const Globals& g, const ConfigOptions& o) {
  const Setting* s = Lookup(o.name);
  if (!s) return kExitUsage;
  // The Settings dialog stores an empty currency as "USD"; so does this.
  std::string value = std::string(s->name) == "currency" && o.value.empty() ? "USD" : o.value;
  StoredValue v;
  std::string error;
  if (!ParseSettingValue(*s, value, &v, &error)) return UsageError(error + "; nothing was written");
  DeviceFolder device;
  if (!device.OpenForWriting(g.root, &error)) return Fail(error);
  LONG rc = s->kind == SettingKind::Limit ? WriteLimit(*s, value, v)
                                          : WriteValue(HKEY_CURRENT_USER, kSettingsKey, s->name, v);
  if (rc != ERROR_SUCCESS)
    return Fail("cannot write " + std::string(s->name) + ": " + WriteError(rc) + "; the setting is as it was");
  StoredValue back;
  if (!ReadStored(s->name, &back) || back.bytes != v.bytes) return Fail(std::string(s->name) + " did not read back as written");
  // The Settings dialog writes the item's selectability with the action key.
  if (std::string(s->name) == "action") {
    StoredValue selectability = v;
    selectability.bytes = {uint8_t(v.bytes[0] || v.bytes[1] || v.bytes[2] || v.bytes[3] ? 2 : 0), 0, 0, 0};
    rc = WriteValue(HKEY_LOCAL_MACHINE, kTodayItemKey, "Selectability", selectability);
    if (rc != ERROR_SUCCESS) return Fail("cannot write Selectability under the Today item key: " + WriteError(rc));
  }
  AskReload(device.root());
  return 0;
}

int RunUnset(const Globals& g, const ConfigOptions& o) {
  const Setting* s = Lookup(o.name);
  if (!s) return kExitUsage;
  DeviceFolder device;
  std::string error;
  if (!device.OpenForWriting(g.root, &error)) return Fail(error);
  LONG rc = DeleteStored(s->name);
  if (s->kind == SettingKind::Limit && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND)) {
    LONG large = DeleteStored(LargeName(*s).c_str());
    if (large != ERROR_FILE_NOT_FOUND) rc = large;
  }
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    return Fail("cannot remove " + std::string(s->name) + ": " + WriteError(rc) + "; the setting is as it was");
  if (rc == ERROR_SUCCESS) AskReload(device.root());
  return 0;
}

}  // namespace

void AddConfigCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<ConfigOptions>();
  CLI::App* cmd = app.add_subcommand("config", "the settings: list, get, set, unset");
  cmd->require_subcommand(1, 1);
  CLI::App* list = cmd->add_subcommand("list", "every setting with its value, meaning and allowed values");
  auto* names = list->add_flag("--names", o->namesOnly, "only the names (needs no device folder)");
  list->add_option("--choices", o->choicesOf, "the values NAME takes from a fixed list, one a line (needs no device folder)")
      ->type_name("NAME")
      ->excludes(names);
  list->callback([=, &globals] { *run = [=, &globals] { return RunList(globals, *o); }; });
  CLI::App* get = cmd->add_subcommand("get", "the value of one setting");
  get->add_option("NAME", o->name, "the setting's registry name")->required();
  get->callback([=, &globals] { *run = [=, &globals] { return RunGet(globals, *o); }; });
  CLI::App* set = cmd->add_subcommand("set", "check and store a value; a running norvane-today reloads");
  set->add_option("NAME", o->name, "the setting's registry name")->required();
  set->add_option("VALUE", o->value, "the value, as config list shows it")->required();
  set->callback([=, &globals] { *run = [=, &globals] { return RunSet(globals, *o); }; });
  CLI::App* unset = cmd->add_subcommand("unset", "remove a setting (the item then uses its initial value)");
  unset->add_option("NAME", o->name, "the setting's registry name")->required();
  unset->callback([=, &globals] { *run = [=, &globals] { return RunUnset(globals, *o); }; });
}

}  // namespace cli
