#pragma once
// Blocks of memory the system may back with huge pages. A large table filled at once (a record list's cached sort
// keys of a large client) costs a page fault for every 4 KB of it, on a virtual machine each about as dear as
// filling the page; in a block backed by one huge page it costs one. Where the system gives no huge pages the block
// is ordinary memory, faulted page by page as before.
#include <cstddef>

inline constexpr std::size_t kHugePageBlockSize = std::size_t{2} << 20;

// A block of kHugePageBlockSize bytes aligned to its size, or null when the system has no memory to give.
void* allocateHugePageBlock();
// Gives back a block allocateHugePageBlock made; null is passed over.
void freeHugePageBlock(void* block);
