#pragma once
// Every heap block of the thread counted: the global allocation functions replaced for the program that includes this
// header, in one of its sources only, so that a test or a benchmark sees how many blocks and bytes a piece of work
// takes. Per thread and without atomics, so that counting costs next to nothing.
#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace countedheap
{

inline thread_local std::int64_t now = 0; // bytes in use
inline thread_local std::int64_t peak = 0;
inline thread_local std::int64_t allocations = 0;

inline void* allocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    now += static_cast<std::int64_t>(malloc_usable_size(p));
    if (now > peak)
        peak = now;
    ++allocations;
    return p;
}

inline void release(void* p)
{
    if (!p)
        return;
    now -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace countedheap

void* operator new(std::size_t size)
{
    return countedheap::allocate(size);
}
void* operator new[](std::size_t size)
{
    return countedheap::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedheap::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    countedheap::release(p);
}
void operator delete[](void* p) noexcept
{
    countedheap::release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    countedheap::release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    countedheap::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    countedheap::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    countedheap::release(p);
}
