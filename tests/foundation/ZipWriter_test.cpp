#include "foundation/ZipWriter.h"

#include "foundation/ZipReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
