#include "app/startup/HeapRetention.h"

#include <malloc.h>

void retainFreedHeap()
{
    // Up to 64 MiB free at the top of the heap stays with the process; a larger free block,
    // as after closing a large project, still goes back.
    constexpr int RetainedBytes = 64 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, RetainedBytes);
}
