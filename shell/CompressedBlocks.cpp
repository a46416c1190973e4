/*
 * Packs data into one zlib stream at the end of a string, and expands such a stream without
 * knowing its full size beforehand. Expansion feeds input and enlarges the output in a loop until
 * the stream ends, the data run out, an error comes up or the cap is passed. On failure the
 * packing target returns to its old length and the expanded string is left empty.
 */
#include "shell/CompressedBlocks.h"

#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace
{

constexpr std::int64_t kInflateStep = 1 << 20; // the room grows by at least this much

} // namespace

bool CompressAppend(const void* data, std::int64_t length, std::string& target, std::int64_t& packedLength)
{
    packedLength = 0;
    if (!data || length <= 0)
        return false;
    const std::size_t oldLength = target.size();
    const std::int64_t room = compressRoom(length);
    // As room exceeds length, this test also covers the cast of length below. uLong has only 32
    // bits on some platforms.
    if (static_cast<std::uint64_t>(room) > std::numeric_limits<uLong>::max()) {
        logStatus(4, Status::InvalidLength, "ZipUnit.CompressAppend()", "block too large for one zlib call");
        return false;
    }
    try {
        // The resize may move the buffer, so data must not point into target. A length of 1000
        // reserves 1282 bytes, more than zlib can need.
        target.resize(oldLength + static_cast<std::size_t>(room));
    } catch (const std::bad_alloc&) {
        gPgmSet.exceptionSeen = true;
        target.resize(oldLength);
        return false;
    }
    uLongf written = static_cast<uLongf>(room);
    const int result = compress2(reinterpret_cast<Bytef*>(target.data() + oldLength), &written,
                                 static_cast<const Bytef*>(data), static_cast<uLong>(length), Z_BEST_COMPRESSION);
    if (result != Z_OK) {
        target.resize(oldLength);
        logStatus(3, Status::Error, "ZipUnit.CompressAppend()", "zlib answered " + std::to_string(result));
        return false;
    }
    target.resize(oldLength + written);
    packedLength = static_cast<std::int64_t>(written);
    return true;
}

bool UncompressGrowing(const void* data, std::int64_t length, std::int64_t sizeHint, std::string& output,
                       std::int64_t maxSize)
{
    output.clear();
    if (length == 0)
        return true;
    if (length < 0 || !data)
        return false;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // The stream is inflated step by step, so any ratio of expansion works; only the total is capped.
    std::int64_t room = sizeHint > length ? sizeHint : 6 * length;
    // One byte beyond the cap tells a stream that ends exactly at the cap from one that goes on.
    const std::int64_t limit = std::max<std::int64_t>(maxSize, 0) + 1;
    // Without a hint, 100 bytes of input start with room for 600.
    room = std::clamp<std::int64_t>(room, 1, limit);
    auto remainingIn = static_cast<std::uint64_t>(length);
    stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
    std::size_t produced = 0;
    int result = Z_OK;
    bool tooLarge = false;
    try {
        output.resize(static_cast<std::size_t>(room));
        while (result != Z_STREAM_END) {
            if (produced == output.size()) {
                if (static_cast<std::int64_t>(produced) >= limit) {
                    tooLarge = true;
                    break;
                }
                // With 100 bytes of input, a full output of 600 grows to 1049176; above 512 KiB of
                // input the step is twice the input.
                const std::int64_t grown = std::min<std::int64_t>(
                    limit, static_cast<std::int64_t>(produced) + std::max<std::int64_t>(2 * length, kInflateStep));
                output.resize(static_cast<std::size_t>(grown));
            }
            if (stream.avail_in == 0 && remainingIn > 0) {
                // avail_in is a uInt, so long input goes in by portions of at most 1 GiB; inflate
                // itself moves next_in on.
                stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(remainingIn, 1u << 30));
                remainingIn -= stream.avail_in;
            }
            const std::size_t space = std::min<std::size_t>(output.size() - produced, 1u << 30);
            // Set anew each round because the resize may have moved the buffer.
            stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
            stream.avail_out = static_cast<uInt>(space);
            result = inflate(&stream, Z_NO_FLUSH);
            produced += space - stream.avail_out;
            // Z_BUF_ERROR by itself only means that no progress was possible; while input is left,
            // the loop goes on with more room or the next portion.
            if (result == Z_BUF_ERROR && stream.avail_in == 0 && remainingIn == 0)
                break; // the data end before the stream does
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                break;
        }
    } catch (const std::bad_alloc&) {
        gPgmSet.exceptionSeen = true;
        result = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    // A stream of exactly maxSize + 1 bytes ends in the spare byte and leaves the loop with
    // Z_STREAM_END, before the test for a full output.
    if (static_cast<std::int64_t>(produced) > maxSize)
        tooLarge = true;
    if (result != Z_STREAM_END || tooLarge) {
        output.clear();
        output.shrink_to_fit();
        if (tooLarge)
            logStatus(4, Status::InvalidLength, "ZipUnit.UncompressGrowing()",
                      "expanded block exceeds " + std::to_string(maxSize) + " bytes");
        return false;
    }
    output.resize(produced);
    return true;
}

bool UncompressString(std::string& output, std::string_view packed)
{
    // packed must not view output, which is emptied before the input is read.
    return UncompressGrowing(packed.data(), static_cast<std::int64_t>(packed.size()), 0, output);
}
