// Building the setup pair from a build folder: sections and their order, the refusals, and the replacement of an
// existing setup.
#include "foundation/CacheUnit.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/FileSections.h"
#include "shell/InstallSetup.h"
#include "shell/MakeSetup.h"
#include "shell/StartModeEntries.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// Runs RunMakeSetup on a small build folder in a temporary directory and reads back what it leaves
// on the desktop: a copy of the program and a bundle of sections beside it. The builder takes its
// input from gPgmSet and its target from HOME, so the fixture redirects both before a test runs
// and restores them afterwards. Tests add or damage files in the build folder first, then build,
// then open the bundle through TFileSections. Group sections are turned into maps from file name
// to bytes, so their content is compared without regard to the order of entries.
std::map<std::string, std::string> groupEntries(const std::string& group)
{
    std::map<std::string, std::string> entries;
    TCommandStr commands;
    commands.setText(group);
    TCommandRec rec;
    std::string name;
    // The loop stops at the first result other than a record, so a group that breaks off shows up
    // as missing entries in the caller's comparison.
    while (commands.readRecord(rec) == kCommandRecord) {
        // A '3' record carries the entry's name and the '4' record after it the bytes, so the name
        // has to survive from one turn to the next. If a name occurs twice, the later bytes
        // replace the earlier ones.
        if (rec.type == '3')
            name = commandRecDataToStr(&rec);
        else if (rec.type == '4')
            entries[name] = commandRecDataToStr(&rec);
    }
    return entries;
}

class MakeSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = gPgmSet;
        // The old values are copied into strings because a later setenv may invalidate the pointer
        // getenv returned.
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        m_oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("HOME", (m_dir.path() / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir.path() / "home/config").c_str(), 1);
        m_build = m_dir.path().string() + "/build/";
        // Every file has different bytes, so content that ends up in the wrong section or under
        // the wrong name is noticed. Anleitung_CLAVORA.pdf is expected back as UserGuideDE.pdf and
        // UserGuide.pdf as UserGuideEN.pdf.
        m_files = {{"Clavora", "ELF program"},
                   {"ReadMe.txt", "read me"},
                   {"System/Fields.csv", "fields"},
                   {"System/Languages/Clavora.lng", "lng"},
                   {"System/Languages/DemoTour.lng", "tour"},
                   {"System/Languages/de/Help/index.htm", "hilfe"},
                   {"System/Languages/de/Vorlage.htm", "vorlage"},
                   {"System/Languages/en/Help/index.htm", "help"},
                   {"Anleitung_CLAVORA.pdf", "%PDF de"},
                   {"UserGuide.pdf", "%PDF en"}};
        for (const auto& [name, bytes] : m_files)
            put(name, bytes);
        gPgmSet.programFile = m_build + "Clavora";
        gPgmSet.programFileFolder = m_build;
        setDialogHost(&m_host);
        setDebugMessageSink([](const std::string&) {});
    }
    void TearDown() override
    {
        // The dialog host is a member of the fixture, so the global pointer to it is withdrawn
        // before the fixture is destroyed.
        setDialogHost(nullptr);
        setDebugMessageSink(nullptr);
        gPgmSet = m_saved;
        setenv("HOME", m_oldHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }

    // Parent folders are created as needed, so nested names work. A failed ASSERT leaves only this
    // function, not the calling test.
    void put(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(fs::path(m_build + name).parent_path());
        ASSERT_EQ(saveStringToFile(m_build + name, bytes), Status::Ok);
    }
    // The fixture does not create this Desktop folder, so apart from the replacement test the
    // builder has to cope with its absence.
    std::string output() const { return (m_dir.path() / "home/Desktop" / setupProgramName()).string(); }

    // A failed extraction is reported under the section's name and the test carries on with
    // whatever data holds. PgmVersion is read without unpacking, the other sections with it.
    std::string section(TFileSections& sections, const char* name, bool unpack)
    {
        std::string data;
        EXPECT_TRUE(sections.ExtractSection(name, unpack, data)) << name;
        return data;
    }

    testsupport::TempDir m_dir;
    TScriptedDialogHost m_host;
    TPgmSet m_saved;
    std::string m_oldHome, m_oldConfig, m_build;
    std::map<std::string, std::string> m_files;
};

// The running program is packed under the program file's one name, whatever its own file is called ("Clavora"
// here), so that the installation finds the program it starts and its launchers name.
TEST_F(MakeSetup, WritesTheProgramAndItsBundleWithTheSectionsInOrder)
{
    ASSERT_EQ(RunMakeSetup(), kExitOk);
    ASSERT_FALSE(m_host.requests().empty());
    EXPECT_EQ(m_host.last().text, "Setup erzeugt!\r" + output());

    std::string program;
    ASSERT_EQ(loadFileToString(program, output()), Status::Ok);
    EXPECT_EQ(program, "ELF program");
    // The copy has to be startable from the desktop, so the owner's execute bit matters as well as
    // the bytes.
    EXPECT_NE(fs::status(output()).permissions() & fs::perms::owner_exec, fs::perms::none);

    TFileSections sections(bundleFileFor(output()));
    ASSERT_TRUE(sections.HasSections());
    const std::string& area = sections.area();
    // Each position must be greater than the one before, which checks the order. Starting from 0
    // means that even the beginning mark must be found past position 0.
    std::int64_t previous = 0;
    for (const char* name : {"Section:BeginningMark", "PgmVersion", "PgmFiles", "MiscSysFiles", "LngFiles:DE",
                             "LngFiles:EN", "UserGuideDE.pdf", "UserGuideEN.pdf"}) {
        const std::int64_t at = FindSection(name, area, 0);
        EXPECT_GT(at, previous) << name;
        previous = at;
    }
    EXPECT_FALSE(sections.SectionExists(kSectionHtmlToPdf));
    EXPECT_EQ(section(sections, "PgmVersion", false), "2024-04b");
    using Entries = std::map<std::string, std::string>;
    EXPECT_EQ(groupEntries(section(sections, "PgmFiles", true)),
              (Entries{{"ReadMe.txt", "read me"}, {kProgramFileName, "ELF program"}}));
    // Whole maps are compared, so a stray file fails as surely as a missing one. Files directly in
    // System/Languages belong here, while those under de and en go to the language groups.
    EXPECT_EQ(groupEntries(section(sections, "MiscSysFiles", true)),
              (Entries{{"System/Fields.csv", "fields"},
                       {"System/Languages/Clavora.lng", "lng"},
                       {"System/Languages/DemoTour.lng", "tour"}}));
    EXPECT_EQ(
        groupEntries(section(sections, "LngFiles:DE", true)),
        (Entries{{"System/Languages/de/Help/index.htm", "hilfe"}, {"System/Languages/de/Vorlage.htm", "vorlage"}}));
    EXPECT_EQ(groupEntries(section(sections, "LngFiles:EN", true)),
              (Entries{{"System/Languages/en/Help/index.htm", "help"}}));
    EXPECT_EQ(section(sections, "UserGuideDE.pdf", true), "%PDF de");
    EXPECT_EQ(section(sections, "UserGuideEN.pdf", true), "%PDF en");
}

// The helper programs (the HTML converter's, the metafile converter's, the .xls reader's) are packed with the
// program files, where the program looks for them.
TEST_F(MakeSetup, TheHelperProgramsArePackedWithTheProgramFiles)
{
    // The standard build folder has none of these three and still builds, so the helpers are
    // optional.
    put("clavora-wkhtmltox", "helper program");
    put("clavora-metafile", "metafile helper");
    put("clavora-xls", "xls helper");
    ASSERT_EQ(RunMakeSetup(), kExitOk);
    TFileSections sections(bundleFileFor(output()));
    EXPECT_EQ(groupEntries(section(sections, "PgmFiles", true)),
              (std::map<std::string, std::string>{{"ReadMe.txt", "read me"},
                                                  {kProgramFileName, "ELF program"},
                                                  {"clavora-wkhtmltox", "helper program"},
                                                  {"clavora-metafile", "metafile helper"},
                                                  {"clavora-xls", "xls helper"}}));
}

TEST_F(MakeSetup, TheLibraryIsPackedWhenTheBuildFolderHasIt)
{
    put("System/wkHtmlToX64.dll", "library");
    ASSERT_EQ(RunMakeSetup(), kExitOk);
    TFileSections sections(bundleFileFor(output()));
    EXPECT_EQ(section(sections, "wkHtmlToX64.dll", true), "library");
    // The library lies in System like the files of this group, but it has a section of its own and
    // must not be packed twice.
    EXPECT_EQ(groupEntries(section(sections, "MiscSysFiles", true)).count("System/wkHtmlToX64.dll"), 0u);
}

// Each label stands for one defect in an otherwise complete build folder, so a refusal can be
// traced to that defect alone.
class MakeSetupRefusal : public MakeSetup, public ::testing::WithParamInterface<std::string>
{
protected:
    void spoil(const std::string& label)
    {
        // The resized file reports 2147483648 bytes, one more than a signed 32-bit number can
        // hold.
        if (label == "MissingGermanTree")
            fs::remove_all(m_build + "System/Languages/de");
        else if (label == "UnreadableGroupFile")
            fs::resize_file(m_build + "System/Fields.csv", std::uintmax_t{1} << 31); // sparse, beyond what is read
        else if (label == "MissingGuide")
            fs::remove(m_build + "UserGuide.pdf");
        else if (label == "RunFromASetup") {
            // A bundle beside the program that holds just the marker section is enough for the
            // builder to refuse.
            TGrowingMem buffer;
            ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &buffer));
            put("Clavora.bundle", std::string(buffer.content()));
        }
    }
};

TEST_P(MakeSetupRefusal, BuildsNothingAndExitsNonZero)
{
    spoil(GetParam());
    // Capturing starts right before the build, and fetching the text below also ends it.
    testing::internal::CaptureStderr();
    EXPECT_NE(RunMakeSetup(), kExitOk);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MakeSetup failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_FALSE(fs::exists(bundleFileFor(output())));
    // Other dialogs may appear during a refusal; only the success message is ruled out.
    for (const auto& request : m_host.requests())
        EXPECT_EQ(request.text.find("Setup erzeugt!"), std::string::npos);
}

// The labels double as test names, so they may contain only letters and digits. A label that spoil
// does not know would leave the folder intact and the build would succeed.
INSTANTIATE_TEST_SUITE_P(Cases, MakeSetupRefusal,
                         ::testing::Values("MissingGermanTree", "UnreadableGroupFile", "MissingGuide", "RunFromASetup"),
                         [](const auto& info) { return info.param; });

TEST_F(MakeSetup, AnExistingSetupIsReplacedOnlyByACompleteNewOne)
{
    fs::create_directories(fs::path(output()).parent_path());
    ASSERT_EQ(saveStringToFile(output(), "old program"), Status::Ok);
    ASSERT_EQ(saveStringToFile(bundleFileFor(output()), "old bundle"), Status::Ok);
    // Without the English tree the build is refused, and the bundle already on the desktop must
    // keep its old bytes.
    fs::remove_all(m_build + "System/Languages/en");
    EXPECT_NE(RunMakeSetup(), kExitOk);
    std::string bytes;
    ASSERT_EQ(loadFileToString(bytes, bundleFileFor(output())), Status::Ok);
    EXPECT_EQ(bytes, "old bundle");

    // One file is enough to bring the English tree back, after which the same folder builds.
    put("System/Languages/en/a.htm", "a");
    ASSERT_EQ(RunMakeSetup(), kExitOk);
    ASSERT_EQ(loadFileToString(bytes, output()), Status::Ok);
    EXPECT_EQ(bytes, "ELF program");
    // The text "old bundle" contains no sections, so finding some proves that the bundle was
    // replaced along with the program.
    EXPECT_TRUE(TFileSections(bundleFileFor(output())).HasSections());
}

} // namespace
