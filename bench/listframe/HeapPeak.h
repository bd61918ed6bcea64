#pragma once
// The heap a piece of work takes at its peak, every allocation counted: the program's
// malloc, calloc, realloc and free go through counters here (glibc's own allocator does the
// work), so that a peak between two samples is not missed. Only for a benchmark program.

#include <cstddef>

namespace bench {

// Starts a new peak from what is in use now.
void resetHeapPeak();
// The most in use since resetHeapPeak(), above what was in use then.
std::size_t heapPeakGrowth();
// False where the counters are not built in (not glibc).
bool heapCounted();

} // namespace bench
