// SQLite's memory in a process that writes the history: blocks of a few
// sizes cut from one region reserved at start and reused once freed, so a
// writer that has made its first save takes nothing more from the C heap
// (the meter makes no heap allocation a tick). Memory statistics are off:
// nothing counts SQLite's use under a lock of its own.
#pragma once

#include <cstddef>

namespace history {

// Gives SQLite this memory, process-wide. Only before SQLite's first use in
// the process (else false, and SQLite keeps the C library's heap); once.
bool UseOwnMemory();
// The blocks given from the C heap instead, since UseOwnMemory: a block
// larger than the largest size, or the region used up.
size_t HeapBlocks();

}  // namespace history
