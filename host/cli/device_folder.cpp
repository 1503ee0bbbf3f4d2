// Booting the device for the command line.
#include "host/cli/device_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ce/device.h"
#include "core/counters.h"
#include "host/common/item_path.h"

namespace cli {
namespace fs = std::filesystem;

namespace {

bool Resolve(const std::string& root, std::string* resolved, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    *error = "no device folder at " + root + " (norvane-today makes it at its first start)";
    return false;
  }
  *resolved = fs::canonical(root, ec).string();
  if (ec) {
    *error = root + ": " + ec.message();
    return false;
  }
  return true;
}

bool CopyIfPresent(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return true;
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) *error = "cannot copy " + from.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

DeviceFolder::~DeviceFolder() { Close(); }

bool DeviceFolder::OpenCopy(const std::string& root, std::string* error) {
  if (!Resolve(root, &root_, error)) return false;
  std::string pattern = (fs::temp_directory_path() / "norvane-copy-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
    return false;
  }
  copy_ = pattern;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "registry", ec))
    if (entry.path().extension() == ".reg" &&
        !CopyIfPresent(entry.path(), fs::path(copy_) / "registry" / entry.path().filename(), error))
      return false;
  if (!CopyIfPresent(fs::path(root_) / "windows" / "nv.need", fs::path(copy_) / "windows" / "nv.need", error))
    return false;
  ce::device::Options options;
  options.kind = ce::device::Kind::Real;
  options.root = copy_;
  booted_ = ce::device::Boot(options, error);
  if (!booted_) {
    *error = "cannot read the device folder " + root_ + ": " + *error;
    return false;
  }
  return LoadItem(error);
}

bool DeviceFolder::LoadItem(std::string* error) {
  std::string path = today::DefaultItemLibrary();
  if (path.empty()) {
    *error = "no item library is known to this program";
    return false;
  }
  if (!today::LoadItemLibrary(std::u16string(path.begin(), path.end()), &item_, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (item_.api == nullptr) {
    today::UnloadItemLibrary(&item_);
    *error = path + ": the item library has no item API of this version";
    return false;
  }
  return true;
}

bool DeviceFolder::OpenForWriting(const std::string& root, std::string* error) {
  // Settings may come before the meter's first start: make the folder.
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!Resolve(root, &root_, error)) return false;
  ce::device::Options options;
  options.kind = ce::device::Kind::Real;
  options.root = root_;
  booted_ = ce::device::Boot(options, error);
  return booted_;
}

void DeviceFolder::Close() {
  today::UnloadItemLibrary(&item_);
  if (booted_) ce::device::Shutdown();
  booted_ = false;
  if (!copy_.empty()) {
    std::error_code ec;
    fs::remove_all(copy_, ec);
    copy_.clear();
  }
}

bool DeviceFolder::HostPathOf(const std::u16string& phonePath, std::string* path) const {
  std::string mapped;
  if (!ce::device::MapPath(phonePath, &mapped)) return false;
  const std::string& booted = ce::device::Root();
  if (mapped.compare(0, booted.size(), booted) != 0) return false;
  std::string real = root_ + mapped.substr(booted.size());
  // The copy has none of the real folder's symlinks: check the real path.
  std::error_code ec;
  fs::path probe = real;
  while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
  std::string canonical = fs::canonical(probe, ec).string();
  if (ec || (canonical != root_ && canonical.compare(0, root_.size() + 1, root_ + "/") != 0)) return false;
  *path = real;
  return true;
}

}  // namespace cli
