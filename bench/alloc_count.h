// Counts heap allocations of the whole process (malloc, calloc, realloc and
// operator new all end in malloc), so a benchmark can report how many one
// iteration makes.
#pragma once

#include <cstdint>

uint64_t HeapAllocations();
