// File groups of the setup bundle: writing a group into a target, reading one entry, and reading system files out
// of the program's bundle.
#include "foundation/CacheUnit.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "shell/FileSections.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Builds file groups in memory as command strings, in which a record of type '3' gives a name and
// the following '4' its data, and checks both ways of using them. WriteFileGroup unpacks a group
// into a temporary folder and notes files and folders in a TInstall; ReadPackedSysFile fetches one
// entry. The last test puts a group into a bundle file and reads it through the program's file
// sections. That bundle choice is process-wide state, so the fixture resets it after each test.
struct TEntry {
    std::uint8_t type;
    std::string data;
};

std::string groupOf(const std::vector<TEntry>& entries)
{
    TCommandStr commands;
    commands.reset(1);
    for (const TEntry& e : entries)
        EXPECT_TRUE(commands.addRec(1, e.type, 0, e.data));
    return commands.text();
}

std::string readBack(const std::string& path)
{
    std::string bytes;
    EXPECT_EQ(loadFileToString(bytes, path), Status::Ok) << path;
    return bytes;
}

class FileGroups : public ::testing::Test
{
protected:
    void TearDown() override { resetProgramFileSections(); }

    testsupport::TempDir m_dir;
    TInstallOptions m_options;
    TInstallOrderRec m_order;
};

TEST_F(FileGroups, AGroupIsWrittenBelowTheTargetAndRecorded)
{
    const std::string target = m_dir.path().string() + "/t/";
    TInstall install(&m_options, &m_order);
    ASSERT_TRUE(WriteFileGroup(
        groupOf({{'3', "ReadMe.txt"}, {'4', "read me"}, {'3', "System\\Languages\\de\\x.htm"}, {'4', ""}}), target,
        install));
    EXPECT_EQ(readBack(target + "ReadMe.txt"), "read me");
    EXPECT_EQ(readBack(target + "System/Languages/de/x.htm"), "");
    EXPECT_EQ(install.writtenFiles(),
              (std::vector<std::string>{target + "ReadMe.txt", target + "System/Languages/de/x.htm"}));
    // A parent folder has to exist before its child, so the deepest one is recorded last.
    EXPECT_EQ(install.createdFolders().back(), target + "System/Languages/de");
}

struct MalformedCase {
    const char* label;
    std::vector<TEntry> entries;
};

class MalformedGroup : public FileGroups, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedGroup, IsRefusedByWriterAndReader)
{
    const std::string group = groupOf(GetParam().entries);
    TInstall install(&m_options, &m_order);
    EXPECT_FALSE(WriteFileGroup(group, m_dir.path().string() + "/", install));
    std::string bytes;
    // The escaping name stands in a well-formed pair, so only the writer has to refuse it. In the
    // other cases "zzz" matches no entry, yet a name that is merely missing returns true with
    // empty bytes; false therefore reports the broken order of records.
    if (std::string(GetParam().label) != "NameLeavesTheTarget") {
        EXPECT_FALSE(ReadPackedSysFile(group, "zzz", bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedGroup,
                         ::testing::Values(MalformedCase{"DataFirst", {{'4', "x"}, {'3', "a"}, {'4', "y"}}},
                                           MalformedCase{"NameAfterName", {{'3', "a"}, {'3', "b"}, {'4', "y"}}},
                                           MalformedCase{"NameLeavesTheTarget", {{'3', "../escape"}, {'4', "y"}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileGroups, AnEntryIsFoundWithoutRegardToCaseOrSeparator)
{
    const std::string group =
        groupOf({{'3', "System/Fields.csv"}, {'4', "fields"}, {'3', "System\\Languages\\Clavora.lng"}, {'4', "lng"}});
    std::string bytes;
    EXPECT_TRUE(ReadPackedSysFile(group, "SYSTEM/fields.CSV", bytes));
    EXPECT_EQ(bytes, "fields");
    EXPECT_TRUE(ReadPackedSysFile(group, "System/Languages/Clavora.lng", bytes));
    EXPECT_EQ(bytes, "lng");
    // Filled beforehand, so that the empty result proves the reader cleared it.
    bytes = "x";
    EXPECT_TRUE(ReadPackedSysFile(group, "System/Missing.txt", bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileGroups, SystemFilesAreReadFromTheProgramsBundleByThePathBelowSystem)
{
    const std::string group =
        groupOf({{'3', "System/Languages/Clavora.lng"}, {'4', "lng"}, {'3', "Other/a.txt"}, {'4', "other"}});
    TGrowingMem buffer;
    ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &buffer));
    ASSERT_TRUE(AddSection(kSectionMiscSysFiles, group, true, &buffer));
    const std::string bundle = m_dir.file("prog.bundle");
    ASSERT_EQ(saveStringToFile(bundle, buffer.content()), Status::Ok);
    resetProgramFileSections(bundle);

    std::string bytes;
    // What stands before "System" is cut off, with either separator: both this path and the one
    // with a drive letter lead to the entry "System/Languages/Clavora.lng".
    ReadSysFileFromSections(bytes, kSectionMiscSysFiles, "/opt/x/System/Languages/Clavora.lng");
    EXPECT_EQ(bytes, "lng");
    ReadSysFileFromSections(bytes, kSectionMiscSysFiles, "C:\\Prog\\System\\Languages\\Clavora.lng");
    EXPECT_EQ(bytes, "lng");
    // Without a "System" part the path is looked up as it stands, so the bare name is found and
    // the same name below /opt/x is not.
    ReadSysFileFromSections(bytes, kSectionMiscSysFiles, "Other/a.txt");
    EXPECT_EQ(bytes, "other");
    ReadSysFileFromSections(bytes, kSectionMiscSysFiles, "/opt/x/Other/a.txt");
    EXPECT_EQ(bytes, "");
    // This section was not put into the bundle, and the outcome is empty bytes.
    ReadSysFileFromSections(bytes, kSectionPgmFiles, "System/Languages/Clavora.lng");
    EXPECT_EQ(bytes, "");
}

} // namespace
