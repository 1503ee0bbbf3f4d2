// A tiny library for the module loader's tests. Its DllMain reports every
// call to the recorder whose address the test puts in
// NORVANE_TEST_MODULE_SINK, checks that its own resources are reachable
// while it attaches, and answers FALSE when NORVANE_TEST_MODULE_FAIL is set.
// With NORVANE_TEST_MODULE_BOX set it shows a message box while it attaches,
// before that answer (for the scenario runner's load).
#include <cstdlib>

#include "ce/module.h"
#include "ce/msgbox.h"
#include "ce/resource.h"

namespace {

using Sink = void (*)(HINSTANCE instance, DWORD reason, BOOL ownResourceFound);

Sink TheSink() {
  const char* text = std::getenv("NORVANE_TEST_MODULE_SINK");
  if (text == nullptr) return nullptr;
  return reinterpret_cast<Sink>(std::strtoull(text, nullptr, 16));
}

}  // namespace

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  BOOL found = FindResourceW(instance, u"TESTDATA", RT_RCDATA) != 0;
  if (Sink sink = TheSink()) sink(instance, reason, found);
  if (reason == DLL_PROCESS_ATTACH && std::getenv("NORVANE_TEST_MODULE_BOX") != nullptr)
    MessageBoxW(0, u"attaching", u"test module", MB_OK);
  if (reason == DLL_PROCESS_ATTACH && std::getenv("NORVANE_TEST_MODULE_FAIL") != nullptr) return FALSE;
  return TRUE;
}

extern "C" int TestModuleAdd(int a, int b) { return a + b; }

static int TestModuleByOrdinal(int a) { return a * 240; }
static int TestModuleOther(int a) { return a + 7; }

CE_EXPORT_ORDINAL(240, TestModuleByOrdinal);
CE_EXPORT_ORDINAL(3, TestModuleOther);
