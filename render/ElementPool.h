#pragma once
// Memory for the many small objects of a laid-out document (a 10 MB paragraph makes millions of words and blanks).
// Objects of one size share slabs of 2 MiB: no allocator header per object, and once the pool is large the system
// may back a slab with one huge page instead of 512 small ones, each of which costs a page fault on first touch. A slab
// whose objects are all freed goes back to the system; a few are kept for the next document. Safe to use from several
// threads.
#include <cstddef>

namespace elementpool
{

// Placement tag of the pooled objects that are to come from slabs of their own (see allocateApart).
struct TApart {
};
inline constexpr TApart apart{};

// Sizes up to this many bytes come from the slabs; larger ones from the global operator new.
inline constexpr std::size_t kLargestPooled = 512;

void* allocate(std::size_t size);
// From slabs of their own: objects that are all freed long before the others of their size then give whole slabs
// back. At most kLargestPooled bytes.
void* allocateApart(std::size_t size);
// size is the size given to allocate.
void release(void* object, std::size_t size) noexcept;

// Gives the emptied slabs kept for the next document back to the system, all but keep of them.
void releaseSpareSlabs(std::size_t keep = 0);

// Slabs in use at the moment, for tests.
std::size_t slabCount();
// Emptied slabs kept for the next document at the moment.
std::size_t spareSlabCount();

// Storage of the long lists a long document makes (its drawing order, the tops of its elements): from 2 MiB on it
// is mapped on its own with huge pages allowed, so that filling it costs a page fault per 2 MiB, not per 4 KiB.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* storage, std::size_t bytes) noexcept;

} // namespace elementpool

template <class T> struct TLargeListAllocator {
    using value_type = T;

    TLargeListAllocator() = default;
    template <class U> TLargeListAllocator(const TLargeListAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(elementpool::allocateLarge(count * sizeof(T))); }
    void deallocate(T* storage, std::size_t count) noexcept { elementpool::releaseLarge(storage, count * sizeof(T)); }
    template <class U> bool operator==(const TLargeListAllocator<U>&) const noexcept { return true; }
};

// A class whose objects come from the pool (aligned to 8 bytes, enough for classes of pointers and numbers);
// objects of a derived class are freed by their own size as long as the base has a virtual destructor.
class TPooledObject
{
public:
    static void* operator new(std::size_t size) { return elementpool::allocate(size); }
    static void operator delete(void* object, std::size_t size) noexcept { elementpool::release(object, size); }
    static void* operator new(std::size_t size, elementpool::TApart) { return elementpool::allocateApart(size); }
    // Only when a constructor throws; a pooled slot finds its slab and size by its address.
    static void operator delete(void* object, elementpool::TApart) noexcept
    {
        elementpool::release(object, elementpool::kLargestPooled);
    }
};
