// Writing a file of the user's choosing (the chart) whole: the new bytes go
// into a temporary made beside it, which is made durable and renamed over
// it, so the file is the old version or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Replaces `path` with `bytes` (a missing file is made; an existing one
// keeps its permission bits), through the platform's save recipe, durably.
// The temporary is this process's own (".NAME.PID.tmp"), made exclusively
// (O_CREAT | O_EXCL | O_NOFOLLOW), never through an existing name. False
// with the reason in words (a folder, no permission, no space left, ...);
// `path` is then as it was and no temporary stays.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace cli
