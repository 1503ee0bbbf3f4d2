// Resources of a module: the ids and types, the lookup calls, and the table
// that the resource compiler (norvane-rc) emits into every module that has
// resources. A module's table is found through the one well-known symbol
// `ce_module_resources`; see ce/module.h for how modules are identified.
#pragma once

#include "ce/types.h"

// An integer resource id or type stands in a text pointer: low word the
// number, every higher bit zero.
#define MAKEINTRESOURCEW(i) ((LPCWSTR)(uintptr_t)(WORD)(i))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

// Standard resource types (the documented numbers).
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

// Finds resource `lpName` of type `lpType` in module `hModule` (0: the main
// program). Both may be MAKEINTRESOURCE numbers, texts (matched without
// regard to case) or "#123" texts meaning the number 123. A miss answers 0
// and sets the last error (ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND; ERROR_INVALID_HANDLE for an unknown module).
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// The data of a found resource; 0 for an unknown or stale handle. The data
// lives as long as its module and needs no freeing.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The first byte of the data (4-byte aligned), read-only; null for 0 or an
// unknown handle.
const void* LockResource(HGLOBAL hResData);
// The size of the data in bytes; 0 for an unknown handle.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// ---------------------------------------------------------------------------
// The table a module carries (written by norvane-rc, read by the lookup).

// One resource. A type or name given by text has its text set (upper case)
// and the number 0; one given by number has a null text.
struct CeResourceEntry {
  const WCHAR* typeName;
  uint32_t typeId;
  const WCHAR* name;
  uint32_t nameId;
  const BYTE* data;  // 4-byte aligned
  uint32_t size;
};

#define CE_RESOURCE_TABLE_VERSION 1u

struct CeResourceTable {
  uint32_t version;  // CE_RESOURCE_TABLE_VERSION
  uint32_t count;
  const CeResourceEntry* entries;
};

// The symbol name every module's table is defined under.
#define CE_RESOURCE_TABLE_SYMBOL "ce_module_resources"
