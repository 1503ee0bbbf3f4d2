// A simulated device on a fresh temporary folder, for tests.
//
//   TEST(Thing, Works) {
//     SimDevice device;                 // boots; ASSERT-fails on error
//     ... RegCreateKeyExW(...), CreateFileW(u"\\windows\\x", ...) ...
//     device.Reboot();                  // Shutdown + Boot on the same folder
//   }                                   // shuts down and removes the folder
//
// Or derive a fixture: class MyTest : public SimDeviceTest {}; which holds
// a SimDevice named `device`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ce/device.h"

class SimDevice {
 public:
  SimDevice();
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // The device folder on the host and a host path beneath it
  // (Host("windows/nv.need")).
  const std::string& root() const { return root_; }
  std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
  // Shuts down and boots again on the same folder; false (with *error)
  // when the boot fails, which leaves the device down.
  bool Reboot(std::string* error = nullptr);

 private:
  std::string root_;
};

class SimDeviceTest : public ::testing::Test {
 protected:
  SimDevice device;
};

// A device of `kind` booted on a fresh folder <base>/norvane-<tag>-XXXXXX,
// for fixtures of their own; *root is the folder. Fails the test fatally
// when the folder or the boot fails (wrap it in ASSERT_NO_FATAL_FAILURE
// where more set-up follows).
void BootOnFreshFolder(ce::device::Kind kind, const std::string& tag, std::string* root,
                       const std::string& base = testing::TempDir());
// Shuts the device down and removes its folder.
void ShutDownAndRemove(const std::string& root);

// Whole-file helpers on host paths, for setting up and checking files.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);
// WriteHostFile, making the missing folders on the way first.
void WriteHostTree(const std::string& path, const std::string& bytes);
