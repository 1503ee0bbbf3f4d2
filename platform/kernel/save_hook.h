// The save recipe's whole replacement with a hook before its rename, for the
// replacement watch. Internal to the platform.
#pragma once

#include <string_view>

namespace ce::save::internal {

// Runs just before the temporary `temp` (in `dirfd`) is renamed over the name.
using BeforeRename = void (*)(void* context, int dirfd, const char* temp);

// ReplaceWhole, calling `before` (when given) once the temporary is whole.
int ReplaceWholeThen(int dirfd, const char* name, std::string_view bytes, bool durable, bool* replaced,
                     BeforeRename before, void* context);

}  // namespace ce::save::internal
