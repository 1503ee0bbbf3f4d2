// Finding the bytes of a module's icon resource for LoadImageW.
#include "gdi/icon_resource.h"

namespace ce::gdi::detail {

namespace {
constexpr DWORD kErrorResourceNameNotFound = 1814;
}

bool FindIconResource(HINSTANCE /*module*/, LPCWSTR /*name*/, const BYTE** data, size_t* size) {
  // The module resource table is not linked into this build: no module has
  // icon resources yet.
  *data = nullptr;
  *size = 0;
  SetLastError(kErrorResourceNameNotFound);
  return false;
}

}  // namespace ce::gdi::detail
