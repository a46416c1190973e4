/*
 * Checks how a list gathers file entries: by mask from one folder, recursively, or one at a time,
 * and how it finds, refreshes and removes them. SetUp builds the same small tree for each test,
 * and the expected counts and sizes follow from it. Folder searches return the number of newly
 * added entries, not of matches. Some tests compare addresses, because entries of one folder are
 * meant to share a single folder string.
 */
#include "foundation/FileListUnit.h"

#include "foundation/PgmSet.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <sys/stat.h>

namespace
{

std::u16string u16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

class FileListTest : public ::testing::Test
{
protected:
    // b.txt is written before a.txt, so results in the order a, b don't just repeat the order of
    // creation. The folders must exist before files are written into them.
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.path() / "sub" / "deeper");
        write("b.txt", "bb");
        write("a.txt", "a");
        write("empty.txt", "");
        write("notes.md", "md");
        write("sub/c.txt", "ccc");
        write("sub/deeper/d.txt", "dddd");
        // The root ends with a delimiter because the tests append file names to it directly.
        m_root = u16(m_dir.path().string()) + u"/";
    }
    void write(const std::string& name, const std::string& bytes)
    {
        testsupport::writeFileBytes((m_dir.path() / name).string(), bytes);
    }
    std::vector<std::u16string> fullNames(const TFileList_MultiFolders& list)
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < list.count(); ++i)
            names.push_back(list.fileItem(i)->fullName());
        return names;
    }

    testsupport::TempDir m_dir;
    std::u16string m_root;
};

TEST_F(FileListTest, FolderFilesSkipEmptyOnesAndAreNotListedTwice)
{
    TFileList_MultiFolders list;
    // empty.txt matches the mask but has no bytes, and sub/c.txt lies in a subfolder, so two files
    // remain.
    EXPECT_EQ(list.addFolderFiles(m_root, u"*.txt"), 2);
    EXPECT_EQ(fullNames(list), (std::vector<std::u16string>{m_root + u"a.txt", m_root + u"b.txt"}));
    TFileItem* b = list.fileItem(1);
    EXPECT_TRUE(b->found);
    EXPECT_EQ(b->size, 2);
    EXPECT_EQ(b->attributes, kFileAttributeNormal);
    // The number is 1970-01-01 in units of 100 ns since 1601, so a write time of today must be
    // greater.
    EXPECT_GT(b->lastWriteTime, 116444736000000000LL);
    // Entries of one folder share one folder string.
    EXPECT_EQ(&list.fileItem(0)->folder(), &b->folder());

    write("b.txt", "bigger");
    // Nothing is new, hence 0, but the known entry is refreshed in place: the pointer b stays
    // valid and its size goes from 2 to 6.
    EXPECT_EQ(list.addFolderFiles(m_root, u"*.txt"), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(b->size, 6);

    EXPECT_EQ(list.addFolderFiles(m_root, u"*.*"), 1); // notes.md
    EXPECT_EQ(list.count(), 3);
}

TEST_F(FileListTest, RecursiveSearchCoversSubfolders)
{
    TFileList_MultiFolders list;
    std::u16string noDelimiter = m_root.substr(0, m_root.size() - 1);
    // The missing delimiter is supplied. "?" stands for one character, so a, b, c and d match on
    // all three levels while empty.txt does not.
    EXPECT_EQ(list.addFolderFilesRecursive(noDelimiter, u"?.txt"), 4);
    EXPECT_EQ(fullNames(list), (std::vector<std::u16string>{m_root + u"a.txt", m_root + u"b.txt", m_root + u"sub/c.txt",
                                                            m_root + u"sub/deeper/d.txt"}));
    EXPECT_EQ(list.addFolderFilesRecursive(m_root, u"*"), 1); // notes.md; empty.txt stays out
}

TEST_F(FileListTest, FoldersThatCannotBeSearched)
{
    TFileList_MultiFolders list;
    EXPECT_EQ(list.addFolderFiles(u"relative/", u"*"), 0);
    EXPECT_EQ(list.addFolderFiles(m_root + u"missing/", u"*"), 0);
    // A folder name of 256 characters is one more than the usual limit of 255.
    EXPECT_EQ(list.addFolderFiles(u"/" + std::u16string(256, u'x'), u"*"), 0);
    // Static, so the lambda can reach it without a capture.
    static std::string shown;
    setDebugMessageSink([](const std::string& text) { shown = text; });
    EXPECT_EQ(list.addFile(u"relative/", u"a.txt"), nullptr);
    // Detaches the sink, so later messages no longer end up in this test's string.
    setDebugMessageSink(nullptr);
    EXPECT_EQ(shown, "Invalid file path\rrelative/");
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListTest, AddFileListsWithoutReadingAndFindsAgain)
{
    TFileList_MultiFolders list;
    // Unlike a folder search, addFile accepts an empty file, and found stays false because the
    // disk is not asked.
    TFileItem* empty = list.addFile(m_root, u"empty.txt");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->found);
    // Adding the same name again returns the existing entry, so the count stays 1.
    EXPECT_EQ(list.addFile(m_root, u"empty.txt"), empty);
    EXPECT_EQ(list.find(m_root, u"empty.txt"), empty);
    // find respects case, in contrast to indexOfNoCase and removeFile.
    EXPECT_EQ(list.find(m_root, u"EMPTY.txt"), nullptr);
    EXPECT_EQ(list.count(), 1);
}

TEST_F(FileListTest, RemoveIgnoresCase)
{
    TFileList_MultiFolders list;
    list.addFile(m_root, u"Report.TXT");
    list.addFile(m_root, u"report.txt");
    list.addFile(m_root, u"other.txt");
    // Both spellings match; the first index is returned.
    EXPECT_EQ(list.indexOfNoCase(m_root, u"REPORT.txt"), 0);
    // One call removes both spellings, so of three entries one is left and the next removal finds
    // nothing.
    EXPECT_TRUE(list.removeFile(m_root, u"REPORT.txt"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(list.removeFile(m_root, u"report.txt"));
    // The folder has to match too, not just the name.
    EXPECT_EQ(list.indexOfNoCase(u"/elsewhere/", u"other.txt"), -1);
}

TEST_F(FileListTest, ReadInfo)
{
    TFileItem item;
    // The folder comes without its delimiter here; fullName shows that one was added.
    EXPECT_TRUE(item.readInfo(m_root + u"sub", u"c.txt"));
    EXPECT_EQ(item.fullName(), m_root + u"sub/c.txt");
    EXPECT_EQ(item.size, 3);
    EXPECT_TRUE(item.found);

    TFileItem byMask;
    EXPECT_TRUE(byMask.readInfo(m_root, u"*.md"));
    // The mask is replaced by the name of the file found.
    EXPECT_EQ(byMask.name, u"notes.md");

    chmod((m_dir.path() / "a.txt").c_str(), 0444);
    TFileItem readOnly;
    EXPECT_TRUE(readOnly.readInfo(m_root, u"a.txt"));
    // Mode 0444 has no write bit, which is reported as the read-only attribute.
    EXPECT_EQ(readOnly.attributes, kFileAttributeReadOnly);

    TFileItem missing;
    EXPECT_FALSE(missing.readInfo(m_root, u"nope.txt"));
    EXPECT_FALSE(missing.readInfo(m_root, u"sub")); // folders are no files
    EXPECT_FALSE(missing.readInfo(u"", u"a.txt"));
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.fullName(), u"");
}

TEST_F(FileListTest, SetupSharesTheListsFolderAndReadsOnRequest)
{
    TFileList_MultiFolders list;
    TFileItem* first = list.addFile(m_root, u"a.txt");
    auto* item = new TFileItem;
    // Passing the list lets the item use the list's folder string although it is not yet an entry;
    // the last argument asks for the file to be read at once.
    item->setup(m_root, u"b.txt", &list, true);
    EXPECT_EQ(&item->folder(), &first->folder());
    EXPECT_TRUE(item->found);
    EXPECT_EQ(item->size, 2);
    // The item goes to the list here, and the test has no delete of its own.
    list.add(item);
}

// A descendant list makes its own kind of entry.
TEST_F(FileListTest, ItemFactoryMakesTheEntries)
{
    struct TaggedItem : TFileItem {
        bool tagged = true;
    };
    // The list calls this function whenever it needs a new entry, so a search by mask yields
    // TaggedItem objects too.
    TFileList_MultiFolders list([] { return new TaggedItem; });
    list.addFolderFiles(m_root, u"a.txt");
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(dynamic_cast<TaggedItem*>(list.fileItem(0)));
}

} // namespace
