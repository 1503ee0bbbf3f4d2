// The loader's view for the rest of the platform: which resource table a
// module handle stands for, and the hook that retires a module's resource
// handles when it is unloaded.
#pragma once

#include "ce/module.h"
#include "ce/resource.h"

namespace ce::kernel {

// The resource table of a module (0: the main program). Null when the
// handle names no module or the module carries no resources. *known tells
// the two apart.
const CeResourceTable* ModuleResources(HMODULE module, bool* known);

// Called by the loader just before a module is closed: every HRSRC and
// HGLOBAL into its table stops answering.
void ForgetModuleResources(HMODULE module);

}  // namespace ce::kernel
