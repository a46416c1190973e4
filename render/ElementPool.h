#pragma once
// Memory for the many small objects of a laid-out document (a 10 MB paragraph makes millions of words and blanks).
// Objects of one size share slabs of 2 MiB: no allocator header per object, and once the pool is large the system
// may back a slab with one huge page instead of 512 small ones, each of which costs a page fault on first touch. A slab
// whose objects are all freed goes back to the system; a few are kept for the next document. Safe to use from several
// threads.
#include <cstddef>

namespace elementpool
{

// Sizes up to this many bytes come from the slabs; larger ones from the global operator new.
inline constexpr std::size_t kLargestPooled = 512;

void* allocate(std::size_t size);
// size is the size given to allocate.
void release(void* object, std::size_t size) noexcept;

// Slabs in use at the moment, for tests.
std::size_t slabCount();

} // namespace elementpool

// A class whose objects come from the pool (aligned to 8 bytes, enough for classes of pointers and numbers);
// objects of a derived class are freed by their own size as long as the base has a virtual destructor.
class TPooledObject
{
public:
    static void* operator new(std::size_t size) { return elementpool::allocate(size); }
    static void operator delete(void* object, std::size_t size) noexcept { elementpool::release(object, size); }
};
