// Finding the bytes of a module's icon resource for LoadImageW.
#include "ce/resource.h"
#include "gdi/icon_resource.h"

namespace ce::gdi::detail {

bool FindIconResource(HINSTANCE module, LPCWSTR name, const BYTE** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  HRSRC found = FindResourceW(module, name, RT_GROUP_ICON);
  if (found == 0) return false;  // FindResourceW set the last error
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == 0) return false;
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) return false;
  *data = static_cast<const BYTE*>(bytes);
  *size = SizeofResource(module, found);
  return true;
}

}  // namespace ce::gdi::detail
