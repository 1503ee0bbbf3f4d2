// The library's entry points: DllMain, run when the Today screen loads and
// unloads the library, and the item entry, exported by ordinal 240 only.
// Everything else of the item is hidden (exports.map).
#include "ce/module.h"
#include "today/item.h"

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) AttachLibrary(instance);
  else if (reason == DLL_PROCESS_DETACH) DetachLibrary(instance);
  return TRUE;
}

CE_EXPORT_ORDINAL(240, InitializeCustomItem);
