// The library's entry points: DllMain, run when the Today screen loads and
// unloads the library, and the item entry, exported by ordinal 240 only.
#include "ce/module.h"
#include "today/item.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) AttachLibrary(instance);
  else if (reason == DLL_PROCESS_DETACH) DetachLibrary(instance);
  return TRUE;
}

CE_EXPORT_ORDINAL(240, InitializeCustomItem);
