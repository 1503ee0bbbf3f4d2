// The SimDevice fixture: a fresh folder under the temporary directory per
// device, booted as the simulated device and removed afterwards; the same
// for a device of either kind in a fixture of its own.
#include "support/device_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Gives each test a booted device on its own mkdtemp folder, plus helpers for the files in it.
// Shutdown takes no handle, so a device is shut down before the next one boots. A failed mkdtemp
// leaves root_ empty, which the destructor reads as nothing to remove.
SimDevice::SimDevice() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/norvane-device-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  root_ = pattern;
  // Faults still armed from an earlier test would otherwise hit this boot.
  ce::sim::ClearFileFaults();
  std::string error;
  if (!Reboot(&error)) ADD_FAILURE() << "boot failed: " << error;
}

SimDevice::~SimDevice() {
  ce::device::Shutdown();
  ce::sim::ClearFileFaults();
  if (!root_.empty()) {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor ends the process.
    std::filesystem::remove_all(root_, ec);
  }
}

bool SimDevice::Reboot(std::string* error) {
  ce::device::Shutdown();
  ce::device::Options options;
  options.kind = ce::device::Kind::Simulated;
  options.root = root_;
  std::string scratch;
  return ce::device::Boot(options, error ? error : &scratch);
}

void BootOnFreshFolder(ce::device::Kind kind, const std::string& tag, std::string* root,
                       const std::string& base) {
  std::string pattern = base + "/norvane-" + tag + "-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary folder under " << base;
  *root = pattern;
  ce::device::Options options;
  options.kind = kind;
  options.root = *root;
  std::string error;
  // *root is already set here, so a caller can still remove the folder after a failed boot.
  ASSERT_TRUE(ce::device::Boot(options, &error)) << error;
}

void ShutDownAndRemove(const std::string& root) {
  ce::device::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

// A file that can't be opened reads as "", just like an empty one; check existence separately
// where that matters.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteHostTree(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteHostFile(path, bytes);
}
