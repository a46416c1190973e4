#pragma once
// zlib blocks inside the sections appended to the program file: a block is appended compressed to a byte string,
// and a compressed byte string is expanded without its expanded size being stored anywhere.
#include <cstdint>
#include <string>
#include <string_view>

// The room reserved behind the target for compressing length bytes: length + length / 4 + 32.
constexpr std::int64_t compressRoom(std::int64_t length)
{
    return length + length / 4 + 32;
}

// Appends the zlib stream (level 9) of the data to the target; packedLength receives its size. False, with the
// target's length unchanged and packedLength 0, when the data are missing or empty or compression fails.
[[nodiscard]] bool CompressAppend(const void* data, std::int64_t length, std::string& target,
                                  std::int64_t& packedLength);

// The largest expansion accepted: a block that expands further is refused rather than filling the memory.
constexpr std::int64_t kMaxExpandedSize = std::int64_t{1} << 30;

// Expands a zlib stream. The output is emptied first; length 0 gives true with an empty output; a negative length,
// data that are not a complete zlib stream, or an expansion beyond maxSize give false with an empty output. The
// first room is sizeHint when it exceeds length, else 6 x length; it grows as the stream needs.
[[nodiscard]] bool UncompressGrowing(const void* data, std::int64_t length, std::int64_t sizeHint, std::string& output,
                                     std::int64_t maxSize = kMaxExpandedSize);

// UncompressGrowing over the whole byte string without a size hint.
[[nodiscard]] bool UncompressString(std::string& output, std::string_view packed);
