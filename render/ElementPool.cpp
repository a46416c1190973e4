#include "render/ElementPool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define CLAVORA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define CLAVORA_LEAK_CHECKED 1
#endif
#endif
#ifdef CLAVORA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

constexpr std::size_t kSlabBytes = std::size_t(2) << 20; // one huge page
constexpr std::size_t kGranule = 8; // the alignment of every pooled class (pointers and 32-bit numbers)
constexpr std::size_t kClasses = elementpool::kLargestPooled / kGranule;

struct FreeSlot {
    FreeSlot* next;
};

// Lies at the start of its slab; the slots follow.
struct SizeClass;

struct Slab {
    SizeClass* sizeClass = nullptr;
    std::size_t slotSize = 0;
    std::size_t used = 0;      // live objects
    std::size_t bumped = 0;    // bytes handed out from the never used rest
    std::size_t populated = 0; // bytes from the slab's start faulted in ahead of the bump
    FreeSlot* freeSlots = nullptr;
    Slab* previous = nullptr; // in the list of slabs of its size that have room
    Slab* next = nullptr;
    bool listed = false;
};

constexpr std::size_t kHeaderBytes = (sizeof(Slab) + 63) / 64 * 64;

// LeakSanitizer looks for pointers in the heap, the stacks and the globals, not in mapped memory: the objects of a
// slab in use (and the long lists) hold pointers to heap memory that it would otherwise report as leaked while they
// live. Each such region is shown to it from the moment it is used until it is emptied or unmapped.
void showToLeakChecks([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes)
{
#ifdef CLAVORA_LEAK_CHECKED
    __lsan_register_root_region(start, bytes);
#endif
}

void hideFromLeakChecks([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes)
{
#ifdef CLAVORA_LEAK_CHECKED
    __lsan_unregister_root_region(start, bytes);
#endif
}

// Touching a fresh slab traps once per 4 KiB page; the bump faults the next 64 KiB in with one call instead, never
// more than that ahead of use.
constexpr std::size_t kPopulateBytes = std::size_t(64) << 10;

void populateAhead(Slab& slab, std::size_t end)
{
    if (end <= slab.populated)
        return;
    const std::size_t from = slab.populated;
    slab.populated = std::min(kSlabBytes, (end + kPopulateBytes - 1) / kPopulateBytes * kPopulateBytes);
#ifdef MADV_POPULATE_WRITE
    // Older systems refuse the advice; the pages are then faulted in one by one as before.
    (void)::madvise(reinterpret_cast<char*>(&slab) + from, slab.populated - from, MADV_POPULATE_WRITE);
#endif
}

struct SizeClass {
    Slab* withRoom = nullptr;
    std::size_t slabs = 0;
};

// Emptied slabs kept for the next document (of any size), so that a list of some thousand rows does not fault its
// pages in again; what a larger document used beyond them goes back to the system.
constexpr std::size_t kSpareSlabs = 64;

struct Pool {
    std::mutex mutex;
    SizeClass classes[kClasses];
    SizeClass apartClasses[kClasses]; // objects freed earlier than their neighbours of the same size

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

// Whole slabs' worth of memory at a slab boundary; nullptr when the system refuses.
void* mapAligned(std::size_t bytes, bool hugePage)
{
    void* raw = ::mmap(nullptr, bytes + kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawStart + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (start > rawStart)
        ::munmap(raw, start - rawStart);
    const std::uintptr_t rawEnd = rawStart + bytes + kSlabBytes;
    if (rawEnd > start + bytes)
        ::munmap(reinterpret_cast<void*>(start + bytes), rawEnd - (start + bytes));
#ifdef MADV_HUGEPAGE
    if (hugePage)
        (void)::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#else
    (void)hugePage;
#endif
    return reinterpret_cast<void*>(start);
}

std::size_t wholeSlabs(std::size_t bytes)
{
    return (bytes + kSlabBytes - 1) / kSlabBytes * kSlabBytes;
}

Slab* newSlab(SizeClass& sizeClass, std::size_t slotSize, bool hugePage)
{
    void* start = mapAligned(kSlabBytes, hugePage);
    if (!start)
        return nullptr;
    Slab* slab = new (start) Slab;
    slab->sizeClass = &sizeClass;
    slab->slotSize = slotSize;
    showToLeakChecks(start, kSlabBytes);
    return slab;
}

void* allocateFrom(bool apart, std::size_t size)
{
    const std::size_t index = size == 0 ? 0 : (size - 1) / kGranule;
    const std::size_t slotSize = (index + 1) * kGranule;
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    SizeClass& sizeClass = apart ? p.apartClasses[index] : p.classes[index];
    Slab* slab = sizeClass.withRoom;
    if (!slab && p.spareCount > 0) {
        slab = new (p.spare[--p.spareCount]) Slab;
        slab->sizeClass = &sizeClass;
        slab->slotSize = slotSize;
        showToLeakChecks(slab, kSlabBytes);
        ++sizeClass.slabs;
        ++p.slabs;
        link(sizeClass, *slab);
    }
    if (!slab) {
        slab = newSlab(sizeClass, slotSize, p.slabs >= kSlabsBeforeHugePages);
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
        populateAhead(*slab, kHeaderBytes + slab->bumped);
    }
    ++slab->used;
    if (!hasRoom(*slab))
        unlink(sizeClass, *slab);
    return object;
}

} // namespace

namespace elementpool
{

void* allocate(std::size_t size)
{
    if (size > kLargestPooled)
        return ::operator new(size);
    return allocateFrom(false, size);
}

void* allocateApart(std::size_t size)
{
    if (size > kLargestPooled)
        throw std::bad_alloc();
    return allocateFrom(true, size);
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
    SizeClass& sizeClass = *slab->sizeClass;
    auto* slot = static_cast<FreeSlot*>(object);
    slot->next = slab->freeSlots;
    slab->freeSlots = slot;
    if (--slab->used == 0) {
        if (slab->listed)
            unlink(sizeClass, *slab);
        --sizeClass.slabs;
        --p.slabs;
        slab->~Slab();
        hideFromLeakChecks(slab, kSlabBytes);
        if (p.spareCount < kSpareSlabs)
            p.spare[p.spareCount++] = slab;
        else
            ::munmap(slab, kSlabBytes);
        return;
    }
    if (!slab->listed)
        link(sizeClass, *slab);
}

void* allocateLarge(std::size_t bytes)
{
    if (bytes < kSlabBytes)
        return ::operator new(bytes);
    void* storage = mapAligned(wholeSlabs(bytes), true);
    if (!storage)
        throw std::bad_alloc();
    showToLeakChecks(storage, wholeSlabs(bytes));
    return storage;
}

void releaseLarge(void* storage, std::size_t bytes) noexcept
{
    if (!storage)
        return;
    if (bytes < kSlabBytes) {
        ::operator delete(storage);
    } else {
        hideFromLeakChecks(storage, wholeSlabs(bytes));
        ::munmap(storage, wholeSlabs(bytes));
    }
}

void releaseSpareSlabs(std::size_t keep)
{
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    while (p.spareCount > keep)
        ::munmap(p.spare[--p.spareCount], kSlabBytes);
}

std::size_t spareSlabCount()
{
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    return p.spareCount;
}

std::size_t slabCount()
{
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    return p.slabs;
}

} // namespace elementpool
