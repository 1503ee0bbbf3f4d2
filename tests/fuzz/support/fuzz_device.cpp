// The fuzzing device: one simulated device per process (see fuzz_device.h).
#include "support/fuzz_device.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "ce/device.h"
#include "core/counter_file_guard.h"
#include "core/meter_state.h"

namespace {

// Boots one device on a unique temporary folder and builds host paths beneath it. g_root doubles
// as the booted flag: BootFuzzDevice returns early once it is set, and RemoveRoot shuts the device
// down before it deletes the folder.
std::string g_root;

void RemoveRoot() {
  ce::device::Shutdown();
  std::error_code ec;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

}  // namespace

void BootFuzzDevice() {
  if (!g_root.empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/norvane-fuzz-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) std::abort();
  g_root = pattern;
  ce::device::Options options;
  options.root = g_root;
  std::string error;
  if (!ce::device::Boot(options, &error)) {
    std::fprintf(stderr, "fuzz device: %s\n", error.c_str());
    std::abort();
  }
  std::atexit(RemoveRoot);
}

std::string FuzzHostPath(const std::string& rel) { return g_root + "/" + rel; }

void ResetFuzzMeterState() {
  rec.~MeterStateRecord();
  new (&rec) MeterStateRecord();
  ReleaseCounterFile();
  ce::sim::ClearMessageBoxes();  // reports would pile up over millions of runs
}

void WriteFuzzFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) std::abort();
}

std::string ReadFuzzFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
