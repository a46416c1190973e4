/*
 * Checks the plain string functions for paths: trailing delimiters, stored Windows paths,
 * splitting, joining and comparing. Native functions treat only the slash as a delimiter, whereas
 * nativePath and isStoredPathDelimiter accept a backslash too.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace
{

TEST(Paths, TrailingDelimiter)
{
    EXPECT_EQ(includeTrailingPathDelimiter("/a/b"), "/a/b/");
    EXPECT_EQ(includeTrailingPathDelimiter("/a/b/"), "/a/b/");
    EXPECT_EQ(includeTrailingPathDelimiter(""), ""); // never the root by accident
    EXPECT_EQ(excludeTrailingPathDelimiter("/a/b//"), "/a/b");
    // The root is the exception to stripping, since removing its slash would leave an empty path.
    EXPECT_EQ(excludeTrailingPathDelimiter("/"), "/");
    EXPECT_TRUE(hasTrailingPathDelimiter("/x/"));
    EXPECT_FALSE(hasTrailingPathDelimiter("/x\\"));
}

TEST(Paths, StoredWindowsPathsAcceptEitherSeparator)
{
    EXPECT_EQ(nativePath("Docs\\Receipts\\r1.pdf"), "Docs/Receipts/r1.pdf");
    EXPECT_EQ(nativePath("Docs/Receipts\\r1.pdf"), "Docs/Receipts/r1.pdf");
    EXPECT_EQ(nativePath("/home/u/x"), "/home/u/x");
    EXPECT_TRUE(isStoredPathDelimiter('\\'));
    EXPECT_TRUE(isStoredPathDelimiter('/'));
}

TEST(Paths, PartsOfAPath)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
    };
    // The folder keeps its slash, so folder plus name gives the path again. The extension starts
    // at the last dot of the name alone: archive.tar.gz gives .gz, and the dot in /data.d counts
    // for nothing.
    const Case cases[] = {
        {"/data/Data.cvd", "Data.cvd", "/data/", ".cvd"},
        {"/data/archive.tar.gz", "archive.tar.gz", "/data/", ".gz"},
        {"/data.d/README", "README", "/data.d/", ""},
        {"plain", "plain", "", ""},
        {"/data/", "", "/data/", ""},
        {"back\\slash.txt", "back\\slash.txt", "", ".txt"}, // a backslash is part of a native name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(extractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(extractFileExt(c.path), c.ext) << c.path;
    }
}

TEST(Paths, JoinAndCompare)
{
    EXPECT_EQ(joinPath("/a", "b.txt"), "/a/b.txt");
    // However many of the two sides bring a slash, one remains.
    EXPECT_EQ(joinPath("/a/", "/b.txt"), "/a/b.txt");
    EXPECT_EQ(joinPath("", "b.txt"), "b.txt");
    // A trailing slash makes no difference, but upper and lower case do.
    EXPECT_TRUE(samePath("/a/B/", "/a/B"));
    EXPECT_FALSE(samePath("/a/b", "/a/B"));
}

} // namespace
