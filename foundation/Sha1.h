#pragma once
// SHA-1 digests (stored password form, the size-and-digest check of an external library).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using TSha1Digest = std::array<std::uint8_t, 20>;

class TSha1Context
{
public:
    TSha1Context();
    ~TSha1Context();
    TSha1Context(const TSha1Context&) = delete;
    TSha1Context& operator=(const TSha1Context&) = delete;

    void init();
    void update(const void* bytes, std::size_t length);
    // The digest of everything given since init; the context must be initialised again before reuse.
    TSha1Digest final();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

TSha1Digest sha1OfStr(std::string_view bytes);
TSha1Digest sha1OfBuffer(const void* bytes, std::size_t length);
// 40 lower-case hex digits.
std::string sha1DigestToHex(const TSha1Digest& digest);
