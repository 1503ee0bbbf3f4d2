// What keeps the session log from damaging the device's own files and from
// holding torn records: the paths it may not take, and an append that either
// lands whole or leaves the file as it was.
#pragma once

#include "ce/types.h"

inline constexpr const WCHAR* kLogWriteFailedText = u"Can't write the log file; the session is not logged.";

// False for a path to the registry's files, the counter file, or their
// temporaries and copies, however the path is spelt ("/" or "\", doubled
// separators, "." components, any case).
bool IsLogPathAllowed(LPCWSTR path);

// Writes `size` bytes at the end of `file`. When the write fails (a full
// disk may take part of it), the file is cut back to its previous length,
// so it holds whole records only. False when the record did not land.
bool AppendWhole(HANDLE file, const char* bytes, DWORD size);
