#include "render/ElementPool.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace
{

constexpr std::size_t kSlabBytes = std::size_t(2) << 20; // one huge page
constexpr std::size_t kGranule = 8; // the alignment of every pooled class (pointers and 32-bit numbers)
constexpr std::size_t kClasses = elementpool::kLargestPooled / kGranule;

struct FreeSlot {
    FreeSlot* next;
};

// Lies at the start of its slab; the slots follow.
struct Slab {
    std::size_t slotSize = 0;
    std::size_t used = 0;   // live objects
    std::size_t bumped = 0; // bytes handed out from the never used rest
    FreeSlot* freeSlots = nullptr;
    Slab* previous = nullptr; // in the list of slabs of its size that have room
    Slab* next = nullptr;
    bool listed = false;
};

constexpr std::size_t kHeaderBytes = (sizeof(Slab) + 63) / 64 * 64;

struct SizeClass {
    Slab* withRoom = nullptr;
    std::size_t slabs = 0;
};

// Emptied slabs kept for the next document (of any size), so that it does not fault its pages in again.
constexpr std::size_t kSpareSlabs = 8;

struct Pool {
    std::mutex mutex;
    SizeClass classes[kClasses];
    std::size_t slabs = 0;
    Slab* spare[kSpareSlabs] = {};
    std::size_t spareCount = 0;
};

// Never destroyed: an element may be freed while static objects are destroyed.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

bool hasRoom(const Slab& slab)
{
    return slab.freeSlots || kHeaderBytes + slab.bumped + slab.slotSize <= kSlabBytes;
}

void link(SizeClass& sizeClass, Slab& slab)
{
    slab.previous = nullptr;
    slab.next = sizeClass.withRoom;
    if (slab.next)
        slab.next->previous = &slab;
    sizeClass.withRoom = &slab;
    slab.listed = true;
}

void unlink(SizeClass& sizeClass, Slab& slab)
{
    if (slab.previous)
        slab.previous->next = slab.next;
    else
        sizeClass.withRoom = slab.next;
    if (slab.next)
        slab.next->previous = slab.previous;
    slab.previous = slab.next = nullptr;
    slab.listed = false;
}

// A slab aligned to its size, so that a slot finds its slab by masking its address. Huge pages only once the pool
// is large: a huge page is resident whole, and a document of ordinary size keeps only the small pages it touches.
constexpr std::size_t kSlabsBeforeHugePages = 32;

Slab* newSlab(std::size_t slotSize, bool hugePage)
{
    void* raw = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawStart + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (start > rawStart)
        ::munmap(raw, start - rawStart);
    const std::uintptr_t rawEnd = rawStart + 2 * kSlabBytes;
    if (rawEnd > start + kSlabBytes)
        ::munmap(reinterpret_cast<void*>(start + kSlabBytes), rawEnd - (start + kSlabBytes));
#ifdef MADV_HUGEPAGE
    if (hugePage)
        (void)::madvise(reinterpret_cast<void*>(start), kSlabBytes, MADV_HUGEPAGE);
#else
    (void)hugePage;
#endif
    Slab* slab = new (reinterpret_cast<void*>(start)) Slab;
    slab->slotSize = slotSize;
    return slab;
}

} // namespace

namespace elementpool
{

void* allocate(std::size_t size)
{
    if (size > kLargestPooled)
        return ::operator new(size);
    const std::size_t index = size == 0 ? 0 : (size - 1) / kGranule;
    const std::size_t slotSize = (index + 1) * kGranule;
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    SizeClass& sizeClass = p.classes[index];
    Slab* slab = sizeClass.withRoom;
    if (!slab && p.spareCount > 0) {
        slab = new (p.spare[--p.spareCount]) Slab;
        slab->slotSize = slotSize;
        ++sizeClass.slabs;
        ++p.slabs;
        link(sizeClass, *slab);
    }
    if (!slab) {
        slab = newSlab(slotSize, p.slabs >= kSlabsBeforeHugePages);
        if (!slab)
            throw std::bad_alloc();
        ++sizeClass.slabs;
        ++p.slabs;
        link(sizeClass, *slab);
    }
    void* object = nullptr;
    if (slab->freeSlots) {
        object = slab->freeSlots;
        slab->freeSlots = slab->freeSlots->next;
    } else {
        object = reinterpret_cast<char*>(slab) + kHeaderBytes + slab->bumped;
        slab->bumped += slotSize;
    }
    ++slab->used;
    if (!hasRoom(*slab))
        unlink(sizeClass, *slab);
    return object;
}

void release(void* object, std::size_t size) noexcept
{
    if (!object)
        return;
    if (size > kLargestPooled) {
        ::operator delete(object);
        return;
    }
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(object) & ~(kSlabBytes - 1));
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    SizeClass& sizeClass = p.classes[(slab->slotSize / kGranule) - 1];
    auto* slot = static_cast<FreeSlot*>(object);
    slot->next = slab->freeSlots;
    slab->freeSlots = slot;
    if (--slab->used == 0) {
        if (slab->listed)
            unlink(sizeClass, *slab);
        --sizeClass.slabs;
        --p.slabs;
        slab->~Slab();
        if (p.spareCount < kSpareSlabs)
            p.spare[p.spareCount++] = slab;
        else
            ::munmap(slab, kSlabBytes);
        return;
    }
    if (!slab->listed)
        link(sizeClass, *slab);
}

std::size_t slabCount()
{
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    return p.slabs;
}

} // namespace elementpool
