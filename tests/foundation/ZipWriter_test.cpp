#include "foundation/ZipWriter.h"

#include "foundation/FileCtrl2.h"
#include "foundation/StatusMsgList.h"
#include "foundation/ZipReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using testsupport::readFileBytes;
using testsupport::TempDir;

TEST(ZipWriter, MembersReadBackInOrderStoredOrDeflated)
{
    TempDir dir;
    const std::string big(5000, 'x');
    const std::string binary("\x00\xff\x10 Müller", 10);
    TZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    zip.add("content.xml", big);
    zip.add("Ordner/Bild ä.bin", binary);
    zip.add("empty", "");
    ASSERT_EQ(zip.save(dir.file("a.zip")), Status::Ok);

    // OpenDocument readers look for the uncompressed mimetype right after the first local header.
    const std::string bytes = readFileBytes(dir.file("a.zip"));
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(bytes.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
    EXPECT_LT(bytes.size(), big.size());

    TZipReader reader;
    ASSERT_TRUE(reader.open(dir.file("a.zip")));
    EXPECT_EQ(reader.names(), (std::vector<std::string>{"mimetype", "content.xml", "Ordner/Bild ä.bin", "empty"}));
    std::string got;
    ASSERT_TRUE(reader.read("content.xml", got));
    EXPECT_EQ(got, big);
    ASSERT_TRUE(reader.read("Ordner/Bild ä.bin", got));
    EXPECT_EQ(got, binary);
    ASSERT_TRUE(reader.read("empty", got));
    EXPECT_EQ(got, "");
}

TEST(ZipWriter, ContainerPassesUnzipTest)
{
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip not installed";
    TempDir dir;
    TZipWriter zip;
    zip.add("[Content_Types].xml", "<Types/>");
    zip.add("word/document.xml", std::string(3000, 'w'));
    ASSERT_EQ(zip.save(dir.file("b.docx")), Status::Ok);
    EXPECT_EQ(std::system(("unzip -tq '" + dir.file("b.docx") + "' >/dev/null 2>&1").c_str()), 0);
}

// Compressing takes a while for a large member: the report follows the members' bytes as they are packed, in small
// steps to the whole, and the container is the same as one made without a report.
TEST(ZipWriter, CompressionReportsItsBytesAndKeepsTheContainer)
{
    std::string sheet;
    for (int i = 0; i < 150000; ++i)
        sheet += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 100003) + "</v></c>";
    const std::string stored(300000, 's');
    TZipWriter zip;
    zip.add("mimetype", stored, true);
    zip.add("small.xml", "<a/>");
    zip.add("sheet.xml", sheet);
    const auto total = static_cast<std::int64_t>(stored.size() + 4 + sheet.size());

    std::vector<std::int64_t> done;
    const std::string withReports = zip.bytes([&](std::int64_t d, std::int64_t t) {
        EXPECT_EQ(t, total);
        done.push_back(d);
    });
    EXPECT_EQ(withReports, zip.bytes());
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), total);
    std::int64_t last = 0;
    for (const std::int64_t d : done) {
        EXPECT_GE(d, last);
        EXPECT_LE(d - last, total / 20) << "a stretch of more than 5 % without a report";
        last = d;
    }

    TempDir dir;
    ASSERT_EQ(saveStringToFile(dir.file("c.zip"), withReports), Status::Ok);
    TZipReader reader;
    ASSERT_TRUE(reader.open(dir.file("c.zip")));
    std::string got;
    ASSERT_TRUE(reader.read("sheet.xml", got));
    EXPECT_EQ(got, sheet);
}

// More members than a 16-bit count holds: the container takes its zip64 end record and reads back whole.
TEST(ZipWriter, ManyMembersReadBack)
{
    TempDir dir;
    TZipWriter zip;
    constexpr int kMembers = 70000;
    for (int i = 0; i < kMembers; ++i)
        zip.add("m/" + std::to_string(i), std::to_string(i));
    ASSERT_EQ(zip.save(dir.file("many.zip")), Status::Ok);
    TZipReader reader;
    ASSERT_TRUE(reader.open(dir.file("many.zip")));
    const std::vector<std::string> names = reader.names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kMembers));
    EXPECT_EQ(names.back(), "m/69999");
    std::string got;
    ASSERT_TRUE(reader.read("m/69999", got));
    EXPECT_EQ(got, "69999");
}

// A member that unpacks to more than the reader allows (a zip bomb packs gigabytes into kilobytes) is refused with
// a log line naming it; a damaged member is no member.
TEST(ZipReader, OversizedAndDamagedMembersAreRefused)
{
    TempDir dir;
    TZipWriter zip;
    zip.add("bomb.xml", std::string(4u << 20, ' '));
    zip.add("small.xml", "<a/>");
    ASSERT_EQ(zip.save(dir.file("bomb.zip")), Status::Ok);
    EXPECT_LT(readFileBytes(dir.file("bomb.zip")).size(), 64u << 10);

    TZipReader reader;
    ASSERT_TRUE(reader.open(dir.file("bomb.zip")));
    const int before = gStatusLog->count();
    std::string got = "x";
    EXPECT_FALSE(reader.read("bomb.xml", got, 1u << 20));
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(gStatusLog->count(), before + 1);
    EXPECT_NE(gStatusLog->last()->info.find("bomb.xml"), std::string::npos);
    EXPECT_TRUE(reader.read("small.xml", got, 1u << 20));
    EXPECT_EQ(got, "<a/>");
    EXPECT_FALSE(reader.read("missing.xml", got));

    // The stored bytes of a member altered: its check fails.
    TZipWriter plain;
    plain.add("text.txt", "unchanged text", true);
    std::string stored = plain.bytes();
    const std::size_t at = stored.find("unchanged");
    ASSERT_NE(at, std::string::npos);
    stored[at] = 'X';
    testsupport::writeFileBytes(dir.file("damaged.zip"), stored);
    TZipReader damaged;
    ASSERT_TRUE(damaged.open(dir.file("damaged.zip")));
    EXPECT_FALSE(damaged.read("text.txt", got));
    EXPECT_FALSE(TZipReader().open(dir.file("missing.zip")));
}
