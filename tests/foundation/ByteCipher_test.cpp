/*
 * Checks a byte cipher driven by a 256 by 256 substitution table, and the variant of it that is
 * keyed by two integers. A slow, bounded rebuild of the table serves as the yardstick: wherever it
 * finishes, the cipher's cells must equal it, and where it gives up, the table must still be a
 * Latin square that decrypts. The remaining tests cover how keys are stretched or derived, what an
 * unkeyed object does, and that encryption is repeatable and reversible. Buffers are changed in
 * place, so the tests keep copies to compare with.
 */
#include "foundation/ByteCipher.h"
#include "foundation/CipherSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>

namespace
{

// The table build exactly as designed, step by step, giving up after a number of attempts. Where it ends, the
// cipher's tables must be the same.
std::optional<std::vector<std::uint8_t>> referenceTable(const std::vector<std::uint8_t>& k, std::uint8_t keySum)
{
    const int n = static_cast<int>(k.size());
    constexpr long kCap = 5'000'000;
    // 1024 marks a free cell; it lies outside the byte range, so no real value can be mistaken for
    // it.
    std::vector<int> w(65536, 1024);
    unsigned s = 0, e = 11;
    int d = 0;
    std::array<bool, 256> placed{};
    // Fills column 0 with each byte value once. The sum s, the offset e and the start index d
    // carry over from row to row, so every row depends on all earlier ones. For sixteen key bytes
    // of 1 the first pass gives 16 * (1 + 11) = 192 for row 0; the second starts at d = 1 and adds
    // 15 * 12, which gives 372, or 116 after the mask.
    for (int r = 0; r < 256; ++r) {
        long attempts = 0;
        for (;;) {
            for (int j = n - 1; j >= d; --j)
                s = (s + k[static_cast<std::size_t>(j)] + e) & 255u;
            d = (d + 1) % n;
            if (!placed[s])
                break;
            // A taken value shifts the offset before the next pass, while s and d keep their new
            // state. Resetting any of them would produce another table.
            e = (e + 1) & 255u;
            if (++attempts > kCap)
                return std::nullopt;
        }
        placed[s] = true;
        w[static_cast<std::size_t>(r) << 8] = static_cast<int>(s);
    }
    long counter = 0;
    // Each shift t copies column 0, rotated by t, into a free column. A row therefore meets every
    // entry of column 0 once, which makes the rows permutations as well as the columns.
    for (int t = 1; t <= 255; ++t) {
        int c;
        long attempts = 0;
        do {
            ++counter;
            // The remainder plus one lies in 1 to 255, so column 0, the source of all copies, is
            // never chosen. The counter is not reset between columns, so earlier collisions
            // influence later choices.
            c = static_cast<int>((counter + k[static_cast<std::size_t>((t + 37 + counter) % n)] + keySum) % 255) + 1;
            if (++attempts > kCap)
                return std::nullopt;
        } while (w[static_cast<std::size_t>(c)] != 1024);
        // Columns are written whole, which is why looking at row 0 alone is enough to tell whether
        // one is free. After 255 distinct choices no 1024 is left, and the narrowing below loses
        // nothing.
        for (int x = 0; x < 256; ++x)
            w[(static_cast<std::size_t>(x) << 8) | static_cast<std::size_t>(c)] =
                w[static_cast<std::size_t>((x + t) & 255) << 8];
    }
    std::vector<std::uint8_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(w[i]);
    return table;
}

// Requires each row and column to hold all 256 values, and cellD to undo cellE for the same y.
// Without distinct values in a column, two plain bytes would share one enciphered byte and could
// not be told apart again. An ASSERT here leaves only this helper; the calling test goes on.
void expectLatinSquare(const TCrypt& c)
{
    for (int x = 0; x < 256; ++x) {
        std::array<bool, 256> row{}, column{};
        for (int y = 0; y < 256; ++y) {
            row[c.cellE(x, y)] = true;
            column[c.cellE(y, x)] = true;
            ASSERT_EQ(c.cellD(c.cellE(x, y), y), x);
        }
        for (int v = 0; v < 256; ++v) {
            ASSERT_TRUE(row[static_cast<std::size_t>(v)]) << "row " << x << " lacks " << v;
            ASSERT_TRUE(column[static_cast<std::size_t>(v)]) << "column " << x << " lacks " << v;
        }
    }
}

// Works on its own copy, so the caller's text stays as it was. EXPECT is used because ASSERT
// cannot stand in a function that returns a value.
std::string roundTrip(const TCrypt& c, std::string bytes)
{
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    EXPECT_TRUE(c.encryptBytes(p, static_cast<std::int64_t>(bytes.size())));
    EXPECT_TRUE(c.decryptBytes(p, static_cast<std::int64_t>(bytes.size())));
    return bytes;
}

} // namespace

TEST(ByteCipher, KeysThatNeverEndedGiveValidTables)
{
    const std::vector<std::string> keys = {std::string(16, '\x01'), std::string(16, '\0'), std::string(32, '\x80'),
                                           std::string(1, '\x01')};
    // The first key never finishes when its search runs unbounded.
    const std::vector<std::uint8_t> ones(16, 1);
    EXPECT_FALSE(referenceTable(ones, 16).has_value());

    for (const auto& key : keys) {
        // A new object for each key matters for the one-byte key, since stretching a short key
        // reads the tables already present.
        auto c = std::make_unique<TCrypt>();
        ASSERT_TRUE(c->init(key));
        EXPECT_TRUE(c->ready());
        expectLatinSquare(*c);
        EXPECT_EQ(roundTrip(*c, "enciphered line"), "enciphered line");
    }
}

TEST(ByteCipher, TablesMatchTheStepByStepBuildWhereItEnds)
{
    // The fixed seed yields the same keys on each run, so the number of comparable keys does not
    // vary.
    std::mt19937 rng(1234);
    int compared = 0;
    for (int length : {1, 5, 15, 16, 17, 64, 89, 255, 599}) {
        for (int round = 0; round < 3; ++round) {
            std::string key(static_cast<std::size_t>(length), '\0');
            for (char& ch : key)
                ch = static_cast<char>(rng());
            auto c = std::make_unique<TCrypt>();
            ASSERT_TRUE(c->init(key));
            // The reference gets the key as the cipher holds it, because short keys are stretched
            // inside init; the raw bytes would give other tables.
            const auto expected = referenceTable(c->key(), c->keySum());
            if (!expected)
                continue;
            ++compared;
            for (int x = 0; x < 256; ++x)
                for (int y = 0; y < 256; ++y)
                    ASSERT_EQ(c->cellE(x, y), (*expected)[(static_cast<std::size_t>(x) << 8) | y]) << length;
        }
    }
    // Nine lengths with three rounds make 27 keys, so at most six may be skipped. This keeps the
    // test from passing with hardly anything compared.
    EXPECT_GT(compared, 20);

    // Keys where a row's search runs past one full period of its sums before it finds a free value.
    const std::vector<std::vector<std::uint8_t>> longSearches = {
        {101, 52, 161, 174, 75, 24, 254, 48, 186, 122, 253, 143, 109, 235, 207, 79},
        {3, 1, 3, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1},
        {160, 32, 224, 128, 128, 128, 64, 192, 128, 192, 32, 224, 96, 0, 0, 32},
    };
    for (const auto& key : longSearches) {
        auto c = std::make_unique<TCrypt>();
        ASSERT_TRUE(c->init(key.data(), static_cast<int>(key.size())));
        // Here the raw key goes to the reference, which works because 16 bytes are used
        // unstretched. These searches must end within the cap, so a missing table fails the test
        // instead of being skipped.
        const auto expected = referenceTable(key, c->keySum());
        ASSERT_TRUE(expected.has_value());
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y)
                ASSERT_EQ(c->cellE(x, y), (*expected)[(static_cast<std::size_t>(x) << 8) | y]) << int(key[0]);
    }
}

TEST(ByteCipher, ShortKeysAreStretchedWithTheTablesAsTheyStand)
{
    auto fresh = std::make_unique<TCrypt>();
    ASSERT_TRUE(fresh->init("abc"));
    // For "abc" n is 3, and 31 mod 3 is 1, so the fixed factor is 'b'. Byte 0 is 98 * 97 = 9506,
    // kept as 34; byte 4 uses 'b' again and is 98 * 98 + 4 = 9608, kept as 136.
    EXPECT_EQ(fresh->key().size(), 16u);
    // With all-zero tables byte i is k[31 mod n] * k[i mod n] + i.
    EXPECT_EQ(fresh->key()[0], static_cast<std::uint8_t>('b' * 'a'));
    EXPECT_EQ(fresh->key()[4], static_cast<std::uint8_t>('b' * 'b' + 4));

    // The same short key after other tables stretches differently.
    auto used = std::make_unique<TCrypt>();
    // This key is long enough to be taken as it is; its only purpose is to leave filled tables
    // behind for the next init.
    ASSERT_TRUE(used->init(std::string(20, 'q')));
    ASSERT_TRUE(used->init("abc"));
    EXPECT_NE(used->key(), fresh->key());

    auto none = std::make_unique<TCrypt>();
    // An empty key is refused, and the object then declines to encrypt and leaves the byte
    // untouched.
    EXPECT_FALSE(none->init(""));
    std::uint8_t b = 7;
    EXPECT_FALSE(none->encryptBytes(&b, 1));
    EXPECT_EQ(b, 7);
}

TEST(ByteCipher, RoundTripsAndDiffusion)
{
    auto c = std::make_unique<TCrypt>();
    ASSERT_TRUE(c->init(std::string("a sixteen byte key at least")));
    std::mt19937 rng(99);
    for (std::size_t length : {0u, 1u, 2u, 3u, 17u}) {
        std::string plain(length, '\0');
        for (char& ch : plain)
            ch = static_cast<char>(rng());
        std::string enciphered = plain;
        ASSERT_TRUE(
            c->encryptBytes(reinterpret_cast<std::uint8_t*>(enciphered.data()), static_cast<std::int64_t>(length)));
        std::string again = plain;
        ASSERT_TRUE(c->encryptBytes(reinterpret_cast<std::uint8_t*>(again.data()), static_cast<std::int64_t>(length)));
        EXPECT_EQ(again, enciphered) << length; // no random element
        EXPECT_EQ(roundTrip(*c, plain), plain) << length;

        // Changing any one input byte changes the last output byte, which the check byte sits in.
        for (std::size_t i = 0; i < length; ++i) {
            for (int delta : {1, 128}) {
                std::string changed = plain;
                changed[i] = static_cast<char>(changed[i] + delta);
                ASSERT_TRUE(c->encryptBytes(reinterpret_cast<std::uint8_t*>(changed.data()),
                                            static_cast<std::int64_t>(length)));
                EXPECT_NE(changed.back(), enciphered.back()) << "length " << length << " byte " << i;
            }
        }
    }
}

TEST(CustomerCry, KeyedByTwoValues)
{
    auto cry = std::make_unique<TCustomerCry>();
    std::string bytes = "line";
    // Before setKey both directions report failure and leave the text alone, so a caller that
    // ignores the result still holds the unenciphered line.
    EXPECT_FALSE(cry->encryptStr(bytes));
    EXPECT_FALSE(cry->decryptStr(bytes));
    EXPECT_EQ(bytes, "line");

    const TLogCipherKey key = logCipherKey();
    EXPECT_EQ(key.value1, defaultLogCipherKey().value1);
    ASSERT_TRUE(cry->setKey(key.value1, key.value2));
    EXPECT_TRUE(cry->keyed());
    std::string empty;
    // An empty string counts as success once a key is set, unlike the refusal above.
    EXPECT_TRUE(cry->encryptStr(empty));
    ASSERT_TRUE(cry->encryptStr(bytes));
    EXPECT_NE(bytes, "line");
    const std::string enciphered = bytes;
    ASSERT_TRUE(cry->decryptStr(bytes));
    EXPECT_EQ(bytes, "line");

    // Other values, other tables; the first values again give the first result.
    auto other = std::make_unique<TCustomerCry>();
    ASSERT_TRUE(other->setKey(key.value1 + 1, key.value2));
    bytes = "line";
    ASSERT_TRUE(other->encryptStr(bytes));
    EXPECT_NE(bytes, enciphered);
    // Going back to the first values on a used object restores the first result. Derived keys are
    // long, so they are not stretched from the tables the previous key left.
    ASSERT_TRUE(other->setKey(key.value1, key.value2));
    bytes = "line";
    ASSERT_TRUE(other->encryptStr(bytes));
    EXPECT_EQ(bytes, enciphered);
}

TEST(CustomerCry, KeyLengthAndZeroValues)
{
    for (auto [v1, v2] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{-1, -1}, std::pair{0x000000FF, 0x00FF0000},
                          std::pair{0x12345600, 0x00000007}}) {
        const std::string key = TCustomerCry::deriveKey(v1, v2);
        EXPECT_GE(key.size(), 89u);
        EXPECT_LE(key.size(), 599u);
        EXPECT_EQ(TCustomerCry::deriveKey(v1, v2), key); // deterministic
        auto cry = std::make_unique<TCustomerCry>();
        ASSERT_TRUE(cry->setKey(v1, v2));
        EXPECT_EQ(roundTrip(*cry, "x"), "x");
    }
    // These pairs reach both ends of the length range. The low byte of the first value and the
    // third byte of the second are both 255 here and both 0 in the next line, and the lengths
    // differ by 599 - 89 = 510.
    EXPECT_EQ(TCustomerCry::deriveKey(0x000000FF, 0x00FF0000).size(), 599u);
    EXPECT_EQ(TCustomerCry::deriveKey(0x12345600, 0x00000007).size(), 89u + 0);
    // A second value equal to the first is replaced, so it does not give the key of the plain pair.
    EXPECT_EQ(TCustomerCry::deriveKey(5, 5), TCustomerCry::deriveKey(5, 0));
}
