// Modules: loading shared objects as the phone loads libraries, their entry
// point DllMain, and exports by name and by ordinal.
//
// A library is a shared object. LoadLibraryW opens it (dlopen) and calls its
// `extern "C" BOOL DllMain(HINSTANCE, DWORD, void*)` with DLL_PROCESS_ATTACH;
// FreeLibrary calls it with DLL_PROCESS_DETACH and closes it. Exports by
// name are the object's own dynamic symbols; exports by ordinal are declared
// with CE_EXPORT_ORDINAL and found through the module's ordinal table.
#pragma once

#include "ce/resource.h"
#include "ce/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DLL_INIT_FAILED 1114L
#endif

// Exports come back as this type; cast to the real signature (a cast from
// void (*)() is the one every compiler accepts without a warning).
typedef void (*FARPROC)();
typedef BOOL (*PDLLMAIN)(HINSTANCE, DWORD, void*);

// Loads the shared object at host path `lpLibFileName` (UTF-16). Loading a
// module that is already loaded answers the same handle and counts one more
// reference; DllMain runs at the first load only. A DllMain that answers
// FALSE is called again with DLL_PROCESS_DETACH, the object is closed and
// the call answers 0 (ERROR_DLL_INIT_FAILED). A missing or unloadable
// object answers 0 (ERROR_MOD_NOT_FOUND).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// Drops one reference; at the last one calls DllMain with
// DLL_PROCESS_DETACH and closes the object. FALSE for an unknown handle and
// for the main program, which is never unloaded.
BOOL FreeLibrary(HMODULE hLibModule);
// Null: the main program (always present). Otherwise the loaded module whose
// path or file name is `lpModuleName` (without regard to case); 0 when none
// is loaded (ERROR_MOD_NOT_FOUND). Counts no reference.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// An export of the module: by name, or by ordinal when `lpProcName` is
// MAKEINTRESOURCE(n) (low word the ordinal). Only the module's own exports
// are found, never those of the objects it depends on. 0 when missing
// (ERROR_PROC_NOT_FOUND) or for an unknown module (ERROR_INVALID_HANDLE).
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
inline FARPROC GetProcAddress(HMODULE hModule, LPCWSTR lpProcName) {
  return GetProcAddressW(hModule, lpProcName);
}

// ---------------------------------------------------------------------------
// Export by ordinal, without a name.
//
//   CE_EXPORT_ORDINAL(240, InitializeCustomItem);
//
// at namespace scope in any source of the library, after the function's
// declaration. Each use adds one entry to the module's section
// "ce_ordinals". The linker bounds that section with the symbols
// __start_ce_ordinals and __stop_ce_ordinals, one pair per module, which
// it exports (protected: the module's own references stay its own);
// GetProcAddressW finds them with dlsym and reads the entries between them.

struct CeOrdinalExport {
  uint32_t ordinal;
  FARPROC proc;
};

#define CE_ORDINAL_START_SYMBOL "__start_ce_ordinals"
#define CE_ORDINAL_STOP_SYMBOL "__stop_ce_ordinals"

extern "C" {
extern const CeOrdinalExport __start_ce_ordinals[];
extern const CeOrdinalExport __stop_ce_ordinals[];
}

#define CE_EXPORT_ORDINAL_JOIN2(a, b) a##b
#define CE_EXPORT_ORDINAL_JOIN(a, b) CE_EXPORT_ORDINAL_JOIN2(a, b)
// The entry (kept by a linker that drops unreferenced sections: nothing
// refers to it by name), and a reference to each bound so that the linker
// defines them.
#define CE_EXPORT_ORDINAL(ordinal_, function_)                                                 \
  static_assert((ordinal_) > 0 && (ordinal_) <= 0xFFFF, "an ordinal is 1 to 65535");          \
  extern "C" __attribute__((used, retain, section("ce_ordinals"))) const CeOrdinalExport       \
      CE_EXPORT_ORDINAL_JOIN(ce_ordinal_export_, ordinal_) = {                                 \
          (ordinal_), reinterpret_cast<FARPROC>(&(function_))}; \
  __attribute__((used)) static const void* const CE_EXPORT_ORDINAL_JOIN(ce_ordinal_bounds_,   \
                                                                        ordinal_)[2] = {       \
      __start_ce_ordinals, __stop_ce_ordinals}
