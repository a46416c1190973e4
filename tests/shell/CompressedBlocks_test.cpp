// zlib blocks: appending compressed data and expanding it again.
#include "shell/CompressedBlocks.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <string>

namespace
{

// The fixed seed makes the bytes the same in each run, so a failure can be repeated.
std::string randomBytes(std::size_t n)
{
    std::mt19937 generator(7);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The target starts empty, so the result is the bare compressed stream. A failed check in here
// marks the test as failed but does not stop it.
std::string packed(const std::string& data)
{
    std::string target;
    std::int64_t length = 0;
    EXPECT_TRUE(CompressAppend(data.data(), static_cast<std::int64_t>(data.size()), target, length));
    return target;
}

TEST(CompressedBlocks, RoundTripsWhateverTheRatio)
{
    struct Case {
        const char* name;
        std::string data;
    };
    // Sizes and contents are chosen to span the compression ratios, from random bytes that hardly
    // shrink to zeros.
    const std::vector<Case> cases = {
        {"one byte", "x"},
        {"text", "Schl\xC3\xBC"
                 "ssel und T\xC3\xBCren\r\n"},
        {"random, barely compressible", randomBytes(100000)},
        // Beyond 66:1 the old fixed number of buffer enlargements gave up.
        {"zeros, about 1000:1", std::string(4 << 20, '\0')},
        {"repeated text",
         [] {
             std::string s;
             for (int i = 0; i < 20000; ++i)
                 s += "Schlüssel 4711;";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        const std::string block = packed(c.data);
        // Starting with other contents shows that expanding replaces the string and does not
        // append to it.
        std::string expanded = "old contents";
        ASSERT_TRUE(UncompressString(expanded, block)) << c.name;
        EXPECT_EQ(expanded, c.data) << c.name;
    }
    // Makes sure that the case with zeros really lies beyond the ratio of 66.
    EXPECT_GT(std::string(4 << 20, '\0').size() / packed(std::string(4 << 20, '\0')).size(), 66u);
}

TEST(CompressedBlocks, AppendsBehindExistingBytesAndReservesItsRoom)
{
    EXPECT_EQ(compressRoom(100), 157);
    std::string target = "HEAD";
    // The start value of -1 cannot be a real length, so the checks below notice a length that was
    // never set.
    std::int64_t length = -1;
    const std::string data(1000, 'a');
    ASSERT_TRUE(CompressAppend(data.data(), 1000, target, length));
    EXPECT_EQ(target.substr(0, 4), "HEAD");
    // The length counts the appended bytes alone, without the four of "HEAD".
    EXPECT_EQ(static_cast<std::int64_t>(target.size()), 4 + length);
    std::string expanded;
    ASSERT_TRUE(UncompressString(expanded, std::string_view(target).substr(4)));
    EXPECT_EQ(expanded, data);

    // Nothing to compress: the target stays as it was.
    const std::string before = target;
    // A refused call sets the length to 0, so no old value can be taken for a block's length.
    EXPECT_FALSE(CompressAppend(data.data(), 0, target, length));
    EXPECT_FALSE(CompressAppend(nullptr, 10, target, length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(target, before);
}

TEST(CompressedBlocks, RefusesWhatIsNotACompleteStreamWithEmptyOutput)
{
    const std::string block = packed(std::string(5000, 'k'));
    struct Case {
        const char* name;
        std::string data;
    };
    // A zlib stream ends with a checksum of four bytes, so cutting six also removes compressed
    // data. Two bytes are just its header. The XOR with a value other than zero guarantees that
    // the byte really changes.
    const std::vector<Case> cases = {
        {"not zlib", "this is not zlib data"},
        {"cut short", block.substr(0, block.size() - 6)},
        {"header only", block.substr(0, 2)},
        {"damaged",
         [&] {
             std::string d = block;
             d[d.size() / 2] = static_cast<char>(d[d.size() / 2] ^ 0x5A);
             return d;
         }()},
    };
    for (const Case& c : cases) {
        std::string expanded = "old";
        EXPECT_FALSE(UncompressString(expanded, c.data)) << c.name;
        EXPECT_TRUE(expanded.empty()) << c.name;
    }
    std::string expanded = "old";
    // Empty input counts as success with empty output, unlike a stream that is cut off. A negative
    // length is refused.
    EXPECT_TRUE(UncompressString(expanded, ""));
    EXPECT_TRUE(expanded.empty());
    EXPECT_FALSE(UncompressGrowing(block.data(), -1, 0, expanded));
}

TEST(CompressedBlocks, CapsTheExpandedSize)
{
    const std::string data(100000, 'z');
    const std::string block = packed(data);
    std::string expanded;
    EXPECT_TRUE(UncompressGrowing(block.data(), static_cast<std::int64_t>(block.size()), 0, expanded, 100000));
    EXPECT_EQ(expanded, data);
    // The cap is inclusive: 100000 bytes pass a cap of 100000 and fail at 99999. The refusal also
    // clears the result of the call before.
    EXPECT_FALSE(UncompressGrowing(block.data(), static_cast<std::int64_t>(block.size()), 0, expanded, 99999));
    EXPECT_TRUE(expanded.empty());
    // A size hint only sets the first room.
    EXPECT_TRUE(UncompressGrowing(block.data(), static_cast<std::int64_t>(block.size()), 10, expanded));
    EXPECT_EQ(expanded.size(), data.size());
}

} // namespace
