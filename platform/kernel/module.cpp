// The module loader: LoadLibraryW, FreeLibrary, GetModuleHandleW and
// GetProcAddressW over dlopen, with DllMain and the per-module tables of
// resources and ordinal exports.
//
// A module handle is a 32-bit value of our own (the main program's is
// fixed); behind it are the dlopen handle, the object's link map (to tell
// its own symbols from those of the objects it depends on), its tables and
// a reference count.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "kernel/module_table.h"

namespace {

constexpr HMODULE kMainModule = 0x00010000u;
constexpr HMODULE kModuleStep = 0x00010000u;

struct Module {
  std::string path;       // as loaded (host path, UTF-8); empty for the main program
  void* dl = nullptr;     // dlopen handle
  link_map* map = nullptr;
  const CeResourceTable* resources = nullptr;
  const CeOrdinalExport* ordinalsBegin = nullptr;  // the module's "ce_ordinals" section
  const CeOrdinalExport* ordinalsEnd = nullptr;
  PDLLMAIN dllMain = nullptr;
  unsigned refs = 0;
};

struct Loader {
  std::mutex lock;  // never held while DllMain runs
  std::map<HMODULE, Module> modules;
  HMODULE next = kMainModule + kModuleStep;
};

Loader& TheLoader() {
  static Loader* loader = new Loader;  // lives as long as the process
  return *loader;
}

std::string ToUtf8(LPCWSTR text) {
  std::string out;
  for (const WCHAR* p = text; *p != 0; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000u + ((c - 0xD800u) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00u);
      ++p;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbol of the object itself: found through its handle and defined in
// its own link map, so a dependency's symbol of the same name never counts.
void* OwnSymbol(const Module& module, const char* name) {
  void* sym = dlsym(module.dl, name);
  if (sym == nullptr) return nullptr;
  Dl_info info;
  void* extra = nullptr;
  if (dladdr1(sym, &info, &extra, RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<link_map*>(extra) == module.map ? sym : nullptr;
}

// Opens the object's tables and entry point; false when dlinfo fails.
bool Describe(Module* module) {
  if (dlinfo(module->dl, RTLD_DI_LINKMAP, &module->map) != 0) return false;
  auto* resources = static_cast<const CeResourceTable*>(OwnSymbol(*module, CE_RESOURCE_TABLE_SYMBOL));
  if (resources != nullptr && resources->version == CE_RESOURCE_TABLE_VERSION) {
    module->resources = resources;
  }
  auto* begin = static_cast<const CeOrdinalExport*>(OwnSymbol(*module, CE_ORDINAL_START_SYMBOL));
  auto* end = static_cast<const CeOrdinalExport*>(OwnSymbol(*module, CE_ORDINAL_STOP_SYMBOL));
  if (begin != nullptr && end != nullptr && begin <= end) {
    module->ordinalsBegin = begin;
    module->ordinalsEnd = end;
  }
  module->dllMain = reinterpret_cast<PDLLMAIN>(OwnSymbol(*module, "DllMain"));
  return true;
}

// The main program's entry, made at first use. Caller holds the lock.
Module* MainModule(Loader& loader) {
  auto it = loader.modules.find(kMainModule);
  if (it != loader.modules.end()) return &it->second;
  Module main;
  main.dl = dlopen(nullptr, RTLD_NOW);
  main.refs = 1;
  if (main.dl == nullptr || !Describe(&main)) return nullptr;
  return &loader.modules.emplace(kMainModule, main).first->second;
}

// The entry of a handle, 0 meaning the main program. Caller holds the lock.
Module* FindModule(Loader& loader, HMODULE handle) {
  if (handle == 0 || handle == kMainModule) return MainModule(loader);
  auto it = loader.modules.find(handle);
  return it == loader.modules.end() ? nullptr : &it->second;
}

HMODULE NewHandle(Loader& loader) {
  HMODULE handle = loader.next;
  while (handle == 0 || handle == kMainModule || loader.modules.count(handle) != 0) {
    handle += kModuleStep;
  }
  loader.next = handle + kModuleStep;
  return handle;
}

}  // namespace

const CeResourceTable* ce::kernel::ModuleResources(HMODULE module, bool* known) {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> hold(loader.lock);
  Module* found = FindModule(loader, module);
  if (known != nullptr) *known = found != nullptr;
  return found == nullptr ? nullptr : found->resources;
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = ToUtf8(lpLibFileName);
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }

  Loader& loader = TheLoader();
  HMODULE handle = 0;
  PDLLMAIN dllMain = nullptr;
  {
    std::lock_guard<std::mutex> hold(loader.lock);
    for (auto& [h, module] : loader.modules) {
      if (module.dl == dl) {  // already loaded: one more reference, no DllMain
        dlclose(dl);          // dlopen counted one too
        if (h == kMainModule) return h;
        ++module.refs;
        return h;
      }
    }
    Module module;
    module.path = path;
    module.dl = dl;
    module.refs = 1;
    if (!Describe(&module)) {
      dlclose(dl);
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    handle = NewHandle(loader);
    dllMain = module.dllMain;
    loader.modules.emplace(handle, module);
  }

  // DllMain runs with the table unlocked and the module already listed, so
  // it may load its own icons and further modules.
  if (dllMain != nullptr && !dllMain(handle, DLL_PROCESS_ATTACH, nullptr)) {
    dllMain(handle, DLL_PROCESS_DETACH, nullptr);
    ce::kernel::ForgetModuleResources(handle);
    std::lock_guard<std::mutex> hold(loader.lock);
    loader.modules.erase(handle);
    dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return 0;
  }
  return handle;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  Loader& loader = TheLoader();
  PDLLMAIN dllMain = nullptr;
  {
    std::lock_guard<std::mutex> hold(loader.lock);
    auto it = loader.modules.find(hLibModule);
    if (it == loader.modules.end() || hLibModule == kMainModule) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second.refs > 0) return TRUE;
    dllMain = it->second.dllMain;
  }
  if (dllMain != nullptr) dllMain(hLibModule, DLL_PROCESS_DETACH, nullptr);
  ce::kernel::ForgetModuleResources(hLibModule);
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> hold(loader.lock);
    auto it = loader.modules.find(hLibModule);
    if (it != loader.modules.end()) {
      dl = it->second.dl;
      loader.modules.erase(it);
    }
  }
  if (dl != nullptr) dlclose(dl);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> hold(loader.lock);
  if (lpModuleName == nullptr) return MainModule(loader) != nullptr ? kMainModule : 0;
  std::string wanted = Lower(ToUtf8(lpModuleName));
  bool byPath = wanted.find_first_of("/\\") != std::string::npos;
  for (const auto& [handle, module] : loader.modules) {
    if (module.path.empty()) continue;
    std::string have = Lower(byPath ? module.path : FileName(module.path));
    if (have == wanted) return handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> hold(loader.lock);
  Module* module = FindModule(loader, hModule);
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (lpProcName == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (IS_INTRESOURCE(lpProcName)) {
    uint32_t ordinal = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lpProcName));
    if (ordinal != 0) {
      for (const CeOrdinalExport* e = module->ordinalsBegin; e < module->ordinalsEnd; ++e) {
        if (e->ordinal == ordinal) return e->proc;
      }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = OwnSymbol(*module, ToUtf8(lpProcName).c_str());
  if (sym == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}
