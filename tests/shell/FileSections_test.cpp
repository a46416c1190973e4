// Sections of the setup bundle: the byte layout, reading them back as a table of cases, and the file object.
#include "foundation/CacheUnit.h"
#include "foundation/FileCtrl2.h"
#include "shell/CompressedBlocks.h"
#include "shell/FileSections.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The tests build section bytes in memory through this helper, which writes one section into a
// fresh buffer and returns a copy of the result. Joined strings of such sections serve as areas
// for ReadSection, or are written to a file for TFileSections to load.
std::string sectionBytes(std::string_view name, std::string_view data, bool pack)
{
    TGrowingMem buffer;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(AddSection(name, data, pack, &buffer));
    return std::string(buffer.content());
}

std::string marker()
{
    return sectionBytes(kSectionMarkerName, "", false);
}

// Gives the bare compressed stream, without name or length, to compare with a packed section read
// without unpacking.
std::string packedOf(std::string_view data)
{
    std::string packed;
    std::int64_t length = 0;
    EXPECT_TRUE(CompressAppend(data.data(), static_cast<std::int64_t>(data.size()), packed, length));
    return packed;
}

TEST(SectionLayout, APlainSectionIsFramedMaskedNameLengthAndData)
{
    // The name takes three bytes, 'A' standing as 2C between two F7 bytes; the length 2 follows in
    // four bytes, lowest first, then the data: 3 + 4 + 2 = 9. The explicit 9 is needed because the
    // zero bytes would otherwise end the string early.
    EXPECT_EQ(sectionBytes("A", "xy", false), std::string("\xF7\x2C\xF7\x02\x00\x00\x00xy", 9));
    const std::string m = marker();
    // Two framing bytes around the name and four length bytes; the marker carries no data, so its
    // length field is zero.
    ASSERT_EQ(m.size(), kSectionMarkerName.size() + 2 + 4);
    EXPECT_EQ(m.substr(m.size() - 4), std::string(4, '\0'));
}

TEST(SectionLayout, AddingNeedsABufferAndAName)
{
    TGrowingMem buffer;
    EXPECT_FALSE(AddSection("", "x", false, &buffer));
    EXPECT_FALSE(AddSection("A", "x", false, nullptr));
    EXPECT_FALSE(AddSectionFromFile("A", "/nonexistent/file", false, &buffer));
    // None of the refused calls may leave a partial section behind.
    EXPECT_EQ(buffer.used(), 0);
}

// One call of ReadSection and its expected outcome. The rows in readCases() fill the fields by
// position, so their order here must match.
struct ReadCase {
    const char* label;
    std::string area;
    const char* name;
    bool unpack;
    bool expected;
    std::string data;
};

std::vector<ReadCase> readCases()
{
    const std::string m = marker();
    const std::string lng = sectionBytes("LngFiles:EN", "hello", true);
    // Four FF bytes read as a signed 32-bit length give -1, which must be refused although data
    // bytes follow.
    std::string negative = m + EncodeSectionName("A") + std::string("\xFF\xFF\xFF\xFF", 4) + "zz";
    // The name of "B" inside the data of "A": a plain search would take the bytes there for section "B".
    const std::string hidden = EncodeSectionName("B") + std::string("\x01\x00\x00\x00Q", 5);
    // The data of "A" is 3 + 4 + 1 = 8 bytes. Stepping over them by the length field leads to
    // "real"; searching through them would give "Q".
    const std::string withHidden = m + sectionBytes("A", hidden, false) + sectionBytes("B", "real", false);
    std::string corrupted = m + sectionBytes("P", "packed text", true);
    // Changes a byte near the end, within the packed stream, so name and length still read
    // correctly and only unpacking can fail.
    corrupted[corrupted.size() - 3] ^= 0x55;
    return {
        {"EmptyPackedExists", m + sectionBytes("E", "", true), "E", false, true, ""},
        {"EmptyPackedExistsUnpacked", m + sectionBytes("E", "", true), "E", true, true, ""},
        {"PgmVersionRaw", m + sectionBytes("PgmVersion", "2024-04b", false), "PgmVersion", false, true, "2024-04b"},
        {"PackedRoundTrip", m + lng, "LngFiles:EN", true, true, "hello"},
        {"PackedWithoutUnpackGivesTheStream", m + lng, "LngFiles:EN", false, true, packedOf("hello")},
        {"Missing", m + lng, "LngFiles:DE", true, false, ""},
        {"EndsInsideLengthField", m + lng.substr(0, EncodeSectionName("LngFiles:EN").size() + 2), "LngFiles:EN", true,
         false, ""},
        {"NegativeLength", negative, "A", false, false, ""},
        {"TooFewDataBytes", (m + sectionBytes("A", "abcdef", false)).substr(0, m.size() + 9 + 3), "A", false, false,
         ""},
        {"CorruptedPacked", corrupted, "P", true, false, ""},
        {"FirstOfTwoWins", m + sectionBytes("D", "first", false) + sectionBytes("D", "second", false), "D", false, true,
         "first"},
        {"NameInsideEarlierDataIsNotASection", withHidden, "B", false, true, "real"},
        {"EmptyArea", "", "A", false, false, ""},
    };
}

class SectionRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SectionRead, AnswersAndData)
{
    const ReadCase& c = GetParam();
    // Filled beforehand to prove that ReadSection replaces old content, and empties it when it
    // fails.
    std::string data = "left over";
    EXPECT_EQ(ReadSection(c.name, c.area, c.unpack, data), c.expected);
    EXPECT_EQ(data, c.data);
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SectionRead, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.label); });

class SectionFile : public ::testing::Test
{
protected:
    // The search start is shared by the whole process; without the reset, a test that moves it
    // would affect later ones.
    void TearDown() override { SectionSearchStart = 0; }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.file(name);
        EXPECT_EQ(saveStringToFile(path, bytes), Status::Ok);
        return path;
    }

    testsupport::TempDir m_dir;
};

TEST_F(SectionFile, TheAreaStartsAtTheMarkerAndSectionsAreExtracted)
{
    const std::string area = marker() + sectionBytes("MiscSysFiles", "group", true);
    TFileSections sections(write("prog", "program bytes" + area));
    EXPECT_TRUE(sections.HasSections());
    EXPECT_EQ(sections.area(), area);
    EXPECT_TRUE(sections.SectionExists("MiscSysFiles"));
    EXPECT_FALSE(sections.SectionExists("PgmFiles"));
    std::string data;
    EXPECT_TRUE(sections.ExtractSection("MiscSysFiles", true, data));
    EXPECT_EQ(data, "group");

    std::string bare;
    // A second object on the same file shows that SplitProgramFile loads the area by itself, with
    // no earlier HasSections call.
    TFileSections split(sections.fileName());
    split.SplitProgramFile(bare);
    EXPECT_EQ(bare, "program bytes");
    EXPECT_EQ(split.area(), area);
}

TEST_F(SectionFile, AMarkerOnlyBeforeTheSearchStartMeansNoSections)
{
    const std::string path = write("prog", marker() + sectionBytes("A", "x", false) + std::string(64, 'p'));
    SectionSearchStart = 10;
    TFileSections sections(path);
    EXPECT_FALSE(sections.HasSections());
    // Finding no marker is not a read error: the state is Read, unlike for a missing file.
    EXPECT_EQ(sections.state(), TFileSections::Read);
    std::string data = "x";
    EXPECT_FALSE(sections.ExtractSection("A", false, data));
    EXPECT_TRUE(data.empty());
}

TEST_F(SectionFile, AMissingFileHasNoSectionsAndIsTriedAgain)
{
    TFileSections sections(m_dir.file("missing.bundle"));
    EXPECT_FALSE(sections.HasSections());
    EXPECT_EQ(sections.state(), TFileSections::ReadFailed);
    write("missing.bundle", marker());
    EXPECT_FALSE(sections.HasSections()); // a failed read stays failed for HasSections
    EXPECT_TRUE(sections.LoadArea());     // but LoadArea tries again
    // The file holds just the marker, which is enough to count as having sections.
    EXPECT_TRUE(sections.HasSections());
}

} // namespace
