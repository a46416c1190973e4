/*
 * Turns the first refused allocation into one exit status and moves the helper's input and output
 * through the raw descriptors. The malloc family, the new handler and the terminate handler all
 * lead to helperOutOfMemory; a termination for any other reason aborts.
 */
#include "HelperSide.h"

#include "foundation/HelperProcess.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <unistd.h>

// _exit runs no exit handlers and flushes no stdio buffers, work that could ask for memory again.
void helperOutOfMemory()
{
    ::_exit(kHelperOutOfMemory);
}

namespace
{

[[noreturn]] void terminated()
{
    // Only a rethrow reveals the pending exception's type; with none pending the pointer is null
    // and the process aborts.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            helperOutOfMemory();
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

void installHelperHandlers()
{
    std::set_new_handler(&helperOutOfMemory);
    std::set_terminate(&terminated);
}

bool readAllInput(std::string& bytes)
{
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(0, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

bool writeAllOutput(const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than offered: with 10 offered and 4 taken, the loop goes on
        // with the remaining 6.
        const ssize_t n = ::write(1, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Every allocation of the helper and its libraries passes here.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    if (!block && size != 0)
        helperOutOfMemory();
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    if (!block && count != 0 && size != 0)
        helperOutOfMemory();
    return block;
}

void* realloc(void* block, std::size_t size)
{
    void* moved = __libc_realloc(block, size);
    // Null for size 0 is no refusal, since the C library may simply have freed the block.
    if (!moved && size != 0)
        helperOutOfMemory();
    return moved;
}
}
