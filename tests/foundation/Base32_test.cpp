/*
 * Checks the base-32 text form of 32-bit and 64-bit integers and of doubles, in both directions.
 * Fixed strings pin the writers first, then a table pins what the readers accept and refuse. The
 * last two tests feed writer output back to the readers, which catches a change made on one side
 * only.
 */
#include "foundation/Base32.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

TEST(Base32, WritesShortAndFullForms)
{
    EXPECT_EQ(intToBase32(0), "0");
    EXPECT_EQ(intToBase32(31), "V");
    EXPECT_EQ(intToBase32(32), "10");
    EXPECT_EQ(intToBase32(-1, true), "-1");
    // Unsigned output is the bit pattern: six digits of 5 bits carry 30 bits, so the seventh holds
    // only two and is at most 3. With 64 bits the thirteenth digit holds four, hence the F below.
    EXPECT_EQ(intToBase32(-1, false), "3VVVVVV");
    // 1000 is 31 * 32 + 8, so V then 8, with the sign written in front.
    EXPECT_EQ(intToBase32(-1000, true), "-V8");
    // The smallest value has no positive counterpart and is written as its bit pattern even when signed.
    EXPECT_EQ(intToBase32(std::numeric_limits<std::int32_t>::min(), true), "2000000");
    EXPECT_EQ(intToBase32Digits(32), "0000010");
    EXPECT_EQ(intToBase32Digits(-1), "3VVVVVV");

    EXPECT_EQ(int64ToBase32(0), "0");
    EXPECT_EQ(int64ToBase32(-1), "FVVVVVVVVVVVV");
    EXPECT_EQ(int64ToBase32(-33, true), "-11");
    EXPECT_EQ(int64ToBase32(std::numeric_limits<std::int64_t>::min(), true), "8000000000000");
    EXPECT_EQ(int64ToBase32Digits(1), "0000000000001");
}

TEST(Base32, ReadsAndRefuses)
{
    // A refused text reads as 0, the same value a valid "0" gives, so a caller cannot tell them
    // apart by the result.
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", 0},        {"V", 31}, {"10", 32}, {"-1", -1},      {"3VVVVVV", -1},
        {"0000010", 32}, {"v", 0},  {"-", 0},   {"", 0},         {"00000010", 0}, // 8 digits
        {"1 ", 0},       {"W", 0},  {"--1", 0}, {"7VVVVVV", -1},                  // the 35th bit is lost
        {"-V8", -1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base32ToInt(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(base32ToInt64("FVVVVVVVVVVVV"), -1);
    EXPECT_EQ(base32ToInt64("-11"), -33);
    EXPECT_EQ(base32ToInt64("00000000000001"), 0); // 14 digits
    EXPECT_EQ(base32ToInt64("8000000000000"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(base32ToInt64("-8000000000000"), std::numeric_limits<std::int64_t>::min());
}

TEST(Base32, RoundTripsIntegers)
{
    const std::int64_t values[] = {0,
                                   1,
                                   31,
                                   32,
                                   1023,
                                   -1,
                                   -32,
                                   123456789012345LL,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t v : values) {
        for (bool isSigned : {false, true}) {
            EXPECT_EQ(base32ToInt64(int64ToBase32(v, isSigned)), v) << v;
            EXPECT_EQ(base32ToInt64(int64ToBase32Digits(v)), v) << v;
            // The cast keeps the low 32 bits, so the largest 64-bit value becomes -1 here and the
            // smallest becomes 0.
            const auto v32 = static_cast<std::int32_t>(v);
            EXPECT_EQ(base32ToInt(intToBase32(v32, isSigned)), v32) << v32;
            EXPECT_EQ(base32ToInt(intToBase32Digits(v32)), v32) << v32;
        }
    }
}

TEST(Base32, DateTimeComesBackBitForBit)
{
    const double values[] = {0.0,
                             -0.0,
                             45678.123456789,
                             -693593.5,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::nextafter(45678.0, 1e9)};
    for (double d : values) {
        const std::string text = doubleToBase32(d);
        // A negative double must not gain a minus sign. Its sign is the top bit of the 64, which
        // fit in 13 digits.
        EXPECT_NE(text.front(), '-');
        EXPECT_LE(text.size(), 13u);
        // Comparing bits matters because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(base32ToDouble(text)), std::bit_cast<std::uint64_t>(d)) << text;
    }
}
