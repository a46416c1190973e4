/*
 * Keeps two process-wide values in atomics: setters replace them and getters read them without a
 * lock, starting from compile-time defaults.
 */
#include "foundation/CipherSettings.h"

#include <atomic>

namespace
{

std::atomic<std::uint32_t> gMask{kDefaultProtectedStringMask};

// Both halves in one atomic word, so a reader never sees half of a change.
constexpr std::uint64_t pack(TLogCipherKey key)
{
    // The casts to uint32_t keep a negative half from sign-extending: value2 = -1 widened directly
    // would turn all of value1's bits into ones.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.value1)) << 32) |
           static_cast<std::uint32_t>(key.value2);
}

constexpr TLogCipherKey kDefaultKey{0x5C3A9E17, 0x1D4B7F29};

std::atomic<std::uint64_t> gLogKey{pack(kDefaultKey)};

} // namespace

std::uint32_t protectedStringMask()
{
    return gMask.load(std::memory_order_relaxed);
}

void setProtectedStringMask(std::uint32_t mask)
{
    // Relaxed order is enough, since no other data is published through the mask.
    gMask.store(mask, std::memory_order_relaxed);
}

TLogCipherKey defaultLogCipherKey()
{
    return kDefaultKey;
}

TLogCipherKey logCipherKey()
{
    const std::uint64_t v = gLogKey.load(std::memory_order_relaxed);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(v))};
}

void setLogCipherKey(TLogCipherKey key)
{
    gLogKey.store(pack(key), std::memory_order_relaxed);
}
