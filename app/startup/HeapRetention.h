#pragma once

// The process keeps the memory it frees for its next work instead of giving it back to the
// system at once: a calculation frees and takes again a few megabytes on every page change, and
// memory newly taken from the system costs a page fault per page when first written.
void retainFreedHeap();
