// The allocation routines behind every global operator new and delete of the
// program. Running out of memory is never reported to a caller: the process
// says so on standard error and exits with status 1.
#pragma once

#include <cstddef>

// Never returns null.
void* __donew__(std::size_t size);
// A null pointer is ignored.
void __dodelete__(void* pointer);

// The bytes of freed small blocks the calling thread holds for its next
// allocations; 0 where blocks are never kept (an AddressSanitizer build).
std::size_t keptFreedBytes();
