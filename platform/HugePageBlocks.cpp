#include "platform/HugePageBlocks.h"

#include <sys/mman.h>

#include <cstdint>

void* allocateHugePageBlock()
{
    // Twice the size is mapped so that an aligned block lies inside it; the parts before and after go back.
    const std::size_t mapped = 2 * kHugePageBlockSize;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePageBlockSize - 1) & ~(std::uintptr_t{kHugePageBlockSize} - 1);
    if (aligned > start)
        (void)::munmap(area, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + kHugePageBlockSize)
        (void)::munmap(reinterpret_cast<void*>(aligned + kHugePageBlockSize), end - aligned - kHugePageBlockSize);
    auto* block = reinterpret_cast<void*>(aligned);
    // Only advice: a system without huge pages refuses it, and the block stays ordinary memory.
    (void)::madvise(block, kHugePageBlockSize, MADV_HUGEPAGE);
    return block;
}

void freeHugePageBlock(void* block)
{
    if (block)
        (void)::munmap(block, kHugePageBlockSize);
}
