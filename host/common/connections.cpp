// Where connections live and what they are called.
#include "host/common/connections.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/common/device_home.h"

namespace today {
namespace fs = std::filesystem;

bool DataFolder(std::string* folder, std::string* error) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') {
    *folder = std::string(xdg) + "/norvane";
    return true;
  }
  std::string home;
  if (!HomeFolder(&home, error)) return false;
  *folder = home + "/.local/share/norvane";
  return true;
}

bool ValidConnectionName(const std::string& name, std::string* error) {
  auto plain = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  bool ok = !name.empty() && name.size() <= 32 && plain(name[0]) &&
            std::all_of(name.begin(), name.end(), [&](char c) { return plain(c) || c == '-' || c == '_'; });
  if (!ok) {
    *error = "a connection's name is 1 to 32 letters, digits, '-' and '_', beginning with a letter or digit, not \"" +
             name + "\"";
    return false;
  }
  if (name == kDefaultConnectionFolder) {
    *error = std::string("\"") + kDefaultConnectionFolder + "\" is the folder of the connection \"" +
             kDefaultConnection + "\"; choose another name";
    return false;
  }
  return true;
}

std::string ConnectionFolder(const std::string& data, const std::string& name) {
  return data + "/" + (name == kDefaultConnection ? kDefaultConnectionFolder : name);
}

std::string ConnectionNameOf(const std::string& folder) {
  std::string name = fs::path(folder).lexically_normal().filename().string();
  if (name.empty()) name = fs::path(folder).lexically_normal().parent_path().filename().string();
  return name == kDefaultConnectionFolder ? kDefaultConnection : name;
}

std::vector<std::string> ListConnections(const std::string& data) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, ec)) {
    std::string folder = entry.path().filename().string();
    std::string why;
    bool device = entry.is_directory(ec) && !entry.is_symlink(ec) &&
                  (fs::is_directory(entry.path() / "registry", ec) || fs::is_directory(entry.path() / "windows", ec));
    if (!device) continue;
    if (folder == kDefaultConnectionFolder) names.push_back(kDefaultConnection);
    else if (folder != kDefaultConnection && ValidConnectionName(folder, &why)) names.push_back(folder);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if ((a == kDefaultConnection) != (b == kDefaultConnection)) return a == kDefaultConnection;
    return a < b;
  });
  return names;
}

}  // namespace today
