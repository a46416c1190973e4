/*
 * Tests a byte string of typed records: how it is written, read back and refused when damaged. A
 * record has a four-byte head of type, subtype and 16-bit length, low byte first, followed by its
 * data. Types 252 to 254 are control records that carry the upper length bytes and the current
 * group for the records after them. Writing and reading share one TCommandStr, but once a record
 * has been read, appending is blocked until setText or reset.
 */
#include "foundation/CommandStrUnit.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

// Builds strings from numbers because the heads contain zero bytes, at which a plain literal would
// be cut off.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

struct Expected {
    int type, group, subType;
    std::string_view data;
};

// Takes the records in order, then asks twice for more, since the end has to be reported again on
// each further call.
void expectRecords(TCommandStr& cs, const std::vector<Expected>& expected)
{
    TCommandRec rec;
    for (const auto& e : expected) {
        ASSERT_EQ(cs.readRecord(rec), kCommandRecord);
        EXPECT_EQ(rec.type, e.type);
        EXPECT_EQ(rec.group, e.group);
        EXPECT_EQ(rec.subType, e.subType);
        EXPECT_EQ(rec.length, static_cast<std::int32_t>(e.data.size()));
        // Compared inside EXPECT_TRUE so that a mismatch does not print the data, which can be
        // over 16 MB.
        EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(rec.data), static_cast<std::size_t>(rec.length)) ==
                    e.data);
    }
    EXPECT_EQ(cs.readRecord(rec), kCommandEnd);
    EXPECT_EQ(cs.readRecord(rec), kCommandEnd);
}

} // namespace

TEST(CommandStr, RoundTripWithGroupsAndLongRecords)
{
    const std::string big(65536, 'x');
    std::string huge(0x1010005, '\0'); // needs both high-length records
    // Each 4096-byte block starts with its number modulo 256, so shifted or lost blocks show up.
    for (std::size_t i = 0; i < huge.size(); i += 4096)
        huge[i] = static_cast<char>(i >> 12);

    TCommandStr cs;
    ASSERT_TRUE(cs.addRec(5, 1, 10, "first"));
    // Group 0 means no change: this record is read back with group 5, and the last one below with
    // group 7.
    ASSERT_TRUE(cs.addRec(0, 2, 11, ""));
    ASSERT_TRUE(cs.addRec(5, 3, 12, "third"));
    ASSERT_TRUE(cs.addRec(7, 4, 13, big));
    ASSERT_TRUE(cs.addRec(7, 5, 14, huge));
    // The limits of the plain form: 65535 is the longest data without a length record, and 251
    // lies just below the control types.
    ASSERT_TRUE(cs.addRec(0, 251, 255, std::string(65535, 'y')));

    // One group record for 5, 0, 5; then one for 7.
    EXPECT_EQ(cs.text().substr(0, 13), bytes({254, 5, 0, 0, 1, 10, 5, 0}) + "first");
    const std::string& text = cs.text();
    const auto bigHead = text.find(bytes({254, 7, 0, 0}));
    ASSERT_NE(bigHead, std::string::npos);
    // 65536 is 0x10000, so the 253 record carries the 1 and the head's own length is 0.
    EXPECT_EQ(text.substr(bigHead + 4, 8), bytes({253, 1, 0, 0, 4, 13, 0, 0}));
    const auto hugeHead = bigHead + 4 + 8 + big.size();
    // 0x1010005 splits into 1 for the 252 record, 1 for the 253 record and 5 in the head.
    EXPECT_EQ(text.substr(hugeHead, 12), bytes({252, 1, 0, 0, 253, 1, 0, 0, 5, 14, 5, 0}));

    TCommandStr reader;
    reader.setText(text);
    const std::string tail(65535, 'y');
    expectRecords(reader, {{1, 5, 10, "first"},
                           {2, 5, 11, ""},
                           {3, 5, 12, "third"},
                           {4, 7, 13, big},
                           {5, 7, 14, huge},
                           {251, 7, 255, tail}});
    EXPECT_FALSE(reader.damaged());
}

TEST(CommandStr, ResetWritesTheGroupAndLeftoverBytesEnd)
{
    TCommandStr cs;
    // The group record is written at once, so the following addRec with the same group adds none.
    cs.reset(3);
    ASSERT_TRUE(cs.addRec(3, 9, 1, "a"));
    EXPECT_EQ(cs.text(), bytes({254, 3, 0, 0, 9, 1, 1, 0}) + "a");
    // One to three bytes are too few for a head and count as a normal end, not as damage.
    for (const std::string& leftover : {bytes({1}), bytes({1, 2}), bytes({1, 2, 3})}) {
        TCommandStr reader;
        reader.setText(cs.text() + leftover);
        expectRecords(reader, {{9, 3, 1, "a"}});
        EXPECT_FALSE(reader.damaged());
    }
    TCommandRec rec;
    EXPECT_EQ(readCommandRecord(nullptr, rec), kCommandNoString);
    TCommandStr empty;
    EXPECT_EQ(readCommandRecord(&empty, rec), kCommandEnd);
}

TEST(CommandStr, LyingOrTruncatedLengthsAreRefused)
{
    TCommandStr source;
    ASSERT_TRUE(source.addRec(0, 1, 0, "ok"));
    ASSERT_TRUE(source.addRec(0, 2, 0, std::string(65536, 'z')));
    const std::string good = source.text();

    // The first six bytes are the whole record "ok", four for the head and two of data. It must
    // still be readable before each kind of damage.
    const std::string cases[] = {
        good.substr(0, good.size() - 1),                         // payload cut short
        good.substr(0, 6) + bytes({1, 0, 200, 0}) + "abc",       // head claims 200 bytes
        good.substr(0, 6) + bytes({252, 255, 0, 0, 1, 0, 0, 0}), // high bits make it negative
        good.substr(0, 6) + bytes({254, 1, 9, 0}),               // a control record with missing data
    };
    for (const auto& damaged : cases) {
        TCommandStr reader;
        reader.setText(damaged);
        TCommandRec rec;
        ASSERT_EQ(reader.readRecord(rec), kCommandRecord);
        EXPECT_EQ(commandRecDataToStr(&rec), "ok");
        EXPECT_EQ(reader.readRecord(rec), kCommandEnd);
        EXPECT_TRUE(reader.damaged());
        EXPECT_EQ(reader.readRecord(rec), kCommandEnd); // the bad head is not handed out again

        TCommandStr again;
        again.setText(damaged);
        TCommandList list;
        // The failed reading keeps what came before the damage, so the list holds one record.
        EXPECT_FALSE(list.readAll(&again));
        EXPECT_EQ(list.count(), 1);
    }
}

TEST(CommandStr, AppendingIsRefusedOnceDataWereHandedOut)
{
    TCommandStr cs;
    ASSERT_TRUE(cs.addRec(0, 1, 0, "data"));
    TCommandRec rec;
    ASSERT_EQ(cs.readRecord(rec), kCommandRecord);
    // A record that was read holds a pointer to its data, and appending could move the string it
    // points into.
    EXPECT_FALSE(cs.addRec(0, 2, 0, "more"));
    EXPECT_FALSE(cs.setGroup(4));
    // A copy rather than a reference, because setText replaces the content of the same object.
    const std::string text = cs.text();
    cs.setText(text);
    EXPECT_TRUE(cs.addRec(0, 2, 0, "more"));
    cs.reset();
    EXPECT_TRUE(cs.addRec(0, 2, 0, "more"));

    TCommandRec bad;
    bad.length = -1;
    EXPECT_FALSE(cs.addRecord(bad));
    bad.length = 3; // no data
    EXPECT_FALSE(cs.addRecord(bad));
}

TEST(CommandList, ReadAllAndFind)
{
    TCommandStr cs;
    for (int type : {1, 2, 1, 3, 1})
        ASSERT_TRUE(cs.addRec(0, static_cast<std::uint8_t>(type), 0, std::string(1, static_cast<char>('a' + type))));
    TCommandList list;
    EXPECT_FALSE(list.readAll(nullptr));
    ASSERT_TRUE(list.readAll(&cs));
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.findFirst(3), list.item(3));
    EXPECT_EQ(list.findFirst(9), nullptr);
    // A negative position starts at the beginning. Each hit leaves the index after it, so hits at
    // 0, 2 and 4 give 1, 3 and 5.
    int position = -4;
    std::vector<int> found;
    while (TCommandRecAsObject* o = list.findNext(1, position)) {
        found.push_back(position);
        EXPECT_EQ(commandRecDataToStr(&o->rec), "b");
    }
    EXPECT_EQ(found, (std::vector<int>{1, 3, 5}));
}

TEST(CommandStr, SizedStructsAndTabFields)
{
    // The first two bytes hold the size of the struct, themselves included: 2 + 8 = 10. What
    // follows is the rest.
    std::string data = bytes({10, 0}) + "12345678" + "rest";
    TCommandRec rec;
    rec.data = reinterpret_cast<const std::uint8_t*>(data.data());
    rec.length = static_cast<std::int32_t>(data.size());
    std::array<char, 16> buffer{};
    std::string rest;
    ASSERT_TRUE(readSizedStruct(rec, buffer.data(), 16, rest));
    EXPECT_EQ(std::string(buffer.data(), 10), data.substr(0, 10));
    EXPECT_EQ(rest, "rest");
    std::array<char, 4> small{};
    // A smaller buffer gets just the first four bytes, yet the rest still starts after the stored
    // size of 10.
    ASSERT_TRUE(readSizedStruct(rec, small.data(), 4, rest));
    EXPECT_EQ(std::string(small.data(), 4), data.substr(0, 4));
    EXPECT_EQ(rest, "rest");
    EXPECT_FALSE(readSizedStruct(rec, nullptr, 16, rest));
    EXPECT_FALSE(readSizedStruct(rec, buffer.data(), 1, rest));
    // 0 and 1 are smaller than the size field itself, and 15 is more than the 14 bytes there are.
    for (int size : {0, 1, 15}) {
        data[0] = static_cast<char>(size);
        EXPECT_FALSE(readSizedStruct(rec, buffer.data(), 16, rest)) << size;
    }
    data[0] = 14;
    ASSERT_TRUE(readSizedStruct(rec, buffer.data(), 16, rest));
    EXPECT_EQ(rest, "");

    std::string field, text = "a\tb\t";
    nextTabField(field, text);
    EXPECT_EQ(field, "a");
    EXPECT_EQ(text, "b\t");
    // The closing tab is consumed with "b", so no empty last field can be told from the end of the
    // text.
    nextTabField(field, text);
    EXPECT_EQ(field, "b");
    EXPECT_EQ(text, "");
    text = "last";
    nextTabField(field, text);
    EXPECT_EQ(field, "last");
    EXPECT_EQ(text, "");
}
