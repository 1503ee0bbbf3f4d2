// Whole-file replacement that a crash cannot tear: the new text goes to a
// temporary file beside the target, is made durable, and is renamed over
// the target; the folder is then made durable too.
#pragma once

#include <string>

namespace ce::kernel {

// Replaces `folder`/`name` (a relative path beneath the device folder) with
// `bytes`. Answers 0, or the errno of the failed step. *replaced tells
// whether the target already holds the new bytes (only the final folder
// sync failed); when it is false the target is untouched.
int ReplaceFileAtomically(const std::string& folder, const std::string& name, const std::string& bytes,
                          bool* replaced);

// Removes the temporary file that a replacement of `folder`/`name` left
// behind when the process died before its rename; called at boot, before
// anything is replaced. A missing temporary is not an error.
void RemoveStaleTemporary(const std::string& folder, const std::string& name);

// Reads a whole regular file beneath the device folder. Answers 0 or an
// errno (ENOENT for a missing file, EINVAL for one that is not regular).
int ReadWholeFile(const std::string& rel, std::string* bytes);

}  // namespace ce::kernel
