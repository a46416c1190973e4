/*
 * Tests how the shell turns names, dates and addresses into things the desktop can open or store:
 * web links, help pages, receipt documents, export names and launcher files. Real files are laid
 * out in temporary folders, while the desktop's opener is swapped for a recorder, so a test reads
 * back what would have been opened. The code under test works on globals such as the program
 * folder, the language environment and the documents folder. A test therefore saves those it
 * changes, points them at its own objects and puts them back at its end.
 */
#include "shell/ProgramFiles.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/DesktopServices.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// Stands in for the desktop's opener while it lives and keeps the addresses in call order. The
// installed function holds this object's address, so the recorder must stay in place until its
// destructor has put the old opener back.
class LinkRecorder
{
public:
    LinkRecorder() : m_saved(desktopServices().openAddress)
    {
        desktopServices().openAddress = [this](const std::string& a) {
            opened.push_back(a);
            // Reporting success makes the calling code take its normal path, as if the desktop had
            // opened the address.
            return true;
        };
    }
    ~LinkRecorder()
    {
        desktopServices().openAddress = m_saved;
        // The permission is set to true outright, not to a saved value, so a test may switch it
        // off and leave the reset to the recorder.
        WebLinksAllowed = true;
    }
    std::vector<std::string> opened;

private:
    std::function<bool(const std::string&)> m_saved;
};

TEST(ProgramLinks, WebAddressesAreToldApartFromLocalPages)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a", true},
        {"HTTP://x", true},
        {"mailto:info@example.org", true},
        {"ftp://host/f", true},
        {"www.example.org", true},
        {"file:///tmp/a.htm", false},
        {"transfer/issue.htm", false},
        {"../index.htm#top", false},
        {"C:\\Help\\a.htm", false},
        {"#anchor", false},
        {"", false},
    };
    for (const auto& [url, web] : cases)
        EXPECT_EQ(IsWebAddress(url), web) << url;
}

TEST(ProgramLinks, ForbiddenWebLinksOpenNothingAndNameTheLink)
{
    LinkRecorder recorder;
    TScriptedDialogHost host;
    // The scope is declared after the host it points to, so it is destroyed first and no dialog
    // can reach a host that is gone.
    TScopedDialogHost scope(&host);

    EXPECT_TRUE(OpenWebLink("https://example.org"));
    EXPECT_TRUE(OpenHelpLink("https://example.org/help"));
    EXPECT_FALSE(OpenHelpLink("transfer/issue.htm")); // a local page stays with the viewer
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://example.org", "https://example.org/help"}));

    WebLinksAllowed = false;
    // The two calls answer a refusal differently: this one returns false because nothing was
    // opened, while the help variant below returns true to tell its caller that the link needs no
    // further handling.
    EXPECT_FALSE(OpenWebLink("https://example.org"));
    EXPECT_TRUE(OpenHelpLink("https://example.org/help")); // handled: refused like every other link
    EXPECT_EQ(recorder.opened.size(), 2u);
    // One box for each of the two refused links, while the opener still has the two addresses from
    // before the ban.
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_EQ(host.last().kind, TMsgDlgType::Information);
    EXPECT_EQ(host.last().text, ShellText(7) + "\r\rhttps://example.org/help");
}

TEST(ProgramFolders, SystemAndHelpFiles)
{
    testsupport::TempDir dir;
    const std::string saved = gPgmSet.programFolder;
    TLngEnvironment env;
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    // The trailing slash is part of the setting's form: the expected paths below are built by
    // appending "System/..." directly to it.
    gPgmSet.programFolder = dir.path().string() + "/";
    std::filesystem::create_directories(dir.path() / "System/Languages/de/Help");
    std::ofstream(dir.path() / "System/Felder.txt") << "x";
    std::ofstream(dir.path() / "System/Languages/de/Help/index.htm") << "x";

    // The second argument demands that the file exists. With it a missing file gives an empty
    // path; without it the path is built and returned unchecked, as the next two lines show.
    EXPECT_EQ(SystemFilePath("Felder.txt", true, false), gPgmSet.programFolder + "System/Felder.txt");
    EXPECT_EQ(SystemFilePath("Fehlt.txt", false, false), gPgmSet.programFolder + "System/Fehlt.txt");
    EXPECT_EQ(SystemFilePath("Fehlt.txt", true, false), "");

    env.setUserLanguage(lngGerman);
    EXPECT_EQ(HelpFolder(), gPgmSet.programFolder + "System/Languages/de/Help/");
    EXPECT_EQ(HelpFilePath("index.htm", true), HelpFolder() + "index.htm");
    // An empty name gives an empty path even when existence is not demanded, so a caller never
    // gets the bare folder back as if it were a page.
    EXPECT_EQ(HelpFilePath("", false), "");
    env.setUserLanguage(12); // French reads the English pages
    // The English folder was not created here, yet it is named: the folder is derived from the
    // language alone. The lack of the page shows up in the next call, which demands that the file
    // exists.
    EXPECT_EQ(HelpFolder(), gPgmSet.programFolder + "System/Languages/en/Help/");
    EXPECT_EQ(HelpFilePath("index.htm", true), "");

    // The extra pattern ";*.webp" joins the combined first entry and gets no entry of its own. The
    // last argument is appended unchanged and so has to bring its own leading '|'.
    EXPECT_EQ(PictureFileFilter("Bilder", ";*.webp", "|Alle|*.*"),
              "Bilder|*.jp*;*.bmp;*.gif;*.png;*.tif*;*.webp|JPEG|*.jp*|BMP|*.bmp|GIF|*.gif|PNG|*.png|TIFF|*.tif*"
              "|Alle|*.*");
    gPgmSet.programFolder = saved;
    gLngEnv = savedEnv;
}

// A guidance viewer that records what it was asked to show.
class RecordingBuffer : public IUrlBuffer
{
public:
    bool loadFile(const std::string& path, bool mustExist) override
    {
        // Recorded before the test below, so refused loads are counted too and a test can see
        // which path was asked for.
        loads.push_back(path);
        if (mustExist && (path.empty() || !std::filesystem::exists(path)))
            return false;
        // The name changes after a successful load, so a refused one leaves the earlier page as
        // the current file.
        m_file = path;
        return true;
    }
    std::string fileName() const override { return m_file; }
    std::vector<std::string> loads;

private:
    std::string m_file;
};

TEST(ProgramFolders, TransferHelpFollowsTheLanguage)
{
    testsupport::TempDir dir;
    const std::string saved = gPgmSet.programFolder;
    TLngEnvironment env;
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    gPgmSet.programFolder = dir.path().string() + "/";
    // Both languages get a page of the same name, so the folder is the one thing that differs
    // between the two paths.
    for (const char* language : {"de", "en"}) {
        const auto folder = dir.path() / "System/Languages" / language / "Help/transfer";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "issue.htm") << language;
    }
    env.setUserLanguage(lngGerman);

    ShowTransferHelp("issue.htm"); // no guidance viewer: nothing happens
    RefreshTransferHelp();
    RecordingBuffer buffer;
    TransferHelpBuffer = &buffer;
    // With a viewer present an empty page name is dropped before it reaches the viewer, hence the
    // empty load list.
    ShowTransferHelp("");
    EXPECT_TRUE(buffer.loads.empty());

    const std::string german = gPgmSet.programFolder + "System/Languages/de/Help/transfer/issue.htm";
    const std::string english = gPgmSet.programFolder + "System/Languages/en/Help/transfer/issue.htm";
    ShowTransferHelp("issue.htm");
    EXPECT_EQ(buffer.fileName(), german);
    EXPECT_EQ(buffer.pageName, "issue.htm");
    RefreshTransferHelp(); // same file: not loaded again
    EXPECT_EQ(buffer.loads.size(), 1u);
    env.setUserLanguage(lngEnglish);
    // The refresh builds the path again from the remembered page name. The new language yields
    // another file than the one shown, so this time it does load.
    RefreshTransferHelp();
    EXPECT_EQ(buffer.fileName(), english);

    ShowTransferHelp("missing.htm"); // refused by the viewer, the page stays, the name is remembered
    // The path is already empty when it reaches the viewer: the missing file was noticed while the
    // path was looked up.
    EXPECT_EQ(buffer.loads.back(), "");
    EXPECT_EQ(buffer.fileName(), english);
    EXPECT_EQ(buffer.pageName, "missing.htm");

    // The viewer is a local object, so the global pointer has to be cleared before the test
    // returns.
    TransferHelpBuffer = nullptr;
    gPgmSet.programFolder = saved;
    gLngEnv = savedEnv;
}

// Carries the three fields the item functions read. They accept a type declared in this file, so
// they work on whatever type has fields of these names.
struct Holding {
    std::string receiptGuid;
    std::string receiptDate;
    std::string date;
};

TEST(ProgramFiles, ReceiptSearchUsesTheYearsOfBothDatesUnderTheWaitPanel)
{
    std::vector<std::string> log;
    testsupport::TempDir dir;
    const std::string docs = dir.file("docs");
    std::filesystem::create_directories(docs + "/2024");
    std::ofstream(docs + "/2024/x {G1}.pdf") << "%PDF";
    const std::string savedDocPath = DocPathSetting;
    DocPathSetting = docs;
    // The opener is given the resolved path, which can differ from the one built here when the
    // temporary folder is itself reached through a symbolic link.
    const std::string receipt = std::filesystem::canonical(docs + "/2024/x {G1}.pdf").string();
    TShellContext& c = shellContext();
    c = {};
    c.enablePageControl = [&log](bool on) { log.push_back(on ? "tabs on" : "tabs off"); };
    // Writes its arguments into the same log as the tab switch, so the order of search and locking
    // can be compared in one list. It finds a file for {G1} and nothing for any other name.
    programFileHooks().findDocumentFile = [&log, &docs](std::string_view name, std::string_view first,
                                                        std::string_view second, bool report) {
        log.push_back(std::string(name) + "|" + std::string(first) + "|" + std::string(second) +
                      (report ? "|report" : ""));
        return name == "{G1}" ? docs + "/2024/x {G1}.pdf" : std::string();
    };
    LinkRecorder links;

    // An empty name returns before the tabs are locked or the search runs, although both the wait
    // panel and the report are asked for.
    EXPECT_EQ(FindFileByBaseName("", "2024-01-02", "2023-12-31", true, true), "");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(FindFileByBaseName("{G1}", "2024-01-02", "2023-12-31", false, true), docs + "/2024/x {G1}.pdf");
    // The dates are cut to their years, 2024 and 2023. The wait argument was false, so no tab
    // entries surround the search.
    EXPECT_EQ(log, (std::vector<std::string>{"{G1}|2024|2023|report"}));

    log.clear();
    const Holding found{"{G1}", "2024-03-01", "2024-02-28"};
    // An empty receipt date is passed on as an empty first year, and the holding's own date still
    // supplies 2022 as the second.
    const Holding missing{"{G2}", "", "2022-05-05"};
    EXPECT_TRUE(OpenItemFile(&found, false));
    EXPECT_FALSE(OpenItemFile(&missing, true));
    EXPECT_FALSE(OpenItemFile(static_cast<const Holding*>(nullptr), true));
    EXPECT_EQ(links.opened, (std::vector<std::string>{receipt}));
    // Two searches, each between a lock and an unlock of the tabs, also when nothing is found. The
    // null item adds no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"tabs off", "{G1}|2024|2024", "tabs on", "tabs off", "{G2}||2022|report",
                                             "tabs on"}));
    EXPECT_EQ(FindItemFile(&found, false, false), docs + "/2024/x {G1}.pdf");

    // The hooks refer to the log and the folder name on this stack, so they must go before those
    // locals do.
    programFileHooks() = {};
    c = {};
    DocPathSetting = savedDocPath;
}

// A holding's stored fields name the receipt; whatever they name, only a receipt document inside the client's
// documents folder reaches the desktop's document handler.
TEST(ProgramFiles, OnlyAReceiptDocumentInsideTheDocumentsFolderIsOpened)
{
    testsupport::TempDir dir;
    const std::string docs = dir.file("data/Documents");
    std::filesystem::create_directories(docs + "/2024");
    for (const char* name : {"/2024/a.pdf", "/2024/b.docx", "/2024/c.sh", "/2024/d.desktop", "/2024/e.pdf"})
        std::ofstream(docs + name) << "x";
    // A document marked executable is a program to the desktop's handler.
    std::filesystem::permissions(docs + "/2024/e.pdf", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::ofstream(dir.file("outside.pdf")) << "x";
    // The link's own path lies inside the documents folder while its target lies outside, so the
    // file has to be judged by where the link leads.
    std::filesystem::create_symlink(dir.file("outside.pdf"), docs + "/2024/link.pdf");
    const std::string savedDocPath = DocPathSetting;
    DocPathSetting = docs;
    LinkRecorder links;
    // The refusals have different grounds: the type of file, the execute bit, a place outside the
    // folder, a file that is missing, a folder in place of a file, and a web address that names no
    // file at all.
    const std::pair<std::string, bool> cases[] = {
        {docs + "/2024/a.pdf", true},     {docs + "/2024/b.docx", true},
        {docs + "/2024/c.sh", false},     {docs + "/2024/d.desktop", false},
        {docs + "/2024/e.pdf", false},    {docs + "/2024/../../outside.pdf", false},
        {docs + "/2024/link.pdf", false}, {docs + "/2024/missing.pdf", false},
        {docs + "/2024", false},          {"https://example.org/a.pdf", false},
    };
    for (const auto& [file, opens] : cases) {
        links.opened.clear();
        EXPECT_EQ(OpenFoundItemFile(file), opens) << file;
        EXPECT_EQ(links.opened.size(), opens ? 1u : 0u) << file;
    }
    // Even a.pdf, which was opened above, is refused once no documents folder is set, since there
    // is nothing it could lie inside.
    DocPathSetting.clear();
    EXPECT_FALSE(OpenFoundItemFile(docs + "/2024/a.pdf")) << "no documents folder";
    DocPathSetting = savedDocPath;
}

TEST(ProgramFiles, ExportNameIsOneFileNameWhateverTheDateFormat)
{
    // Day 5 and month 3 differ, so an exchange of the two would show in the expected names.
    const TFixedDateClock clock(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{12});
    setDateClock(&clock);
    const char savedSep = gDateSep;
    const PackedDateFormatter savedFormatter = gPackedDateToText;
    struct Case {
        PackedDateFormatter formatter;
        char separator;
        const char* name;
    };
    // With the separator '/' the date would read 03/05/2024 and split the name into folders. The
    // slashes become hyphens, giving 03-05-2024, while dots and hyphens are kept.
    const Case cases[] = {
        {packedDateToTextDMY, '.', "Tabelle 05.03.2024.xlsx"},
        {packedDateToTextMDY, '/', "Tabelle 03-05-2024.xlsx"},
        {packedDateToIsoText, '-', "Tabelle 2024-03-05.xlsx"},
    };
    for (const Case& c : cases) {
        gPackedDateToText = c.formatter;
        gDateSep = c.separator;
        EXPECT_EQ(DefaultExcelFileName(), c.name);
    }
    gDateSep = savedSep;
    gPackedDateToText = savedFormatter;
    // The clock is a local object and must be taken out of use before it goes out of scope.
    setDateClock(nullptr);
}

TEST(ProgramFiles, ShortcutsAreLauncherFilesWithQuotedCommand)
{
    testsupport::TempDir dir;
    // Neither "autostart" nor "deep" exists yet, so creating the first shortcut has to create the
    // folders as well.
    const std::string folder = dir.path().string() + "/autostart/deep/";
    struct Case {
        const char* name;
        const char* file;
        const char* title;
    };
    // An ending .desktop is kept as written in any case, and .LNK is replaced. Slashes,
    // backslashes and line breaks are exchanged for harmless characters in both the file name and
    // the title.
    const Case cases[] = {
        {"Fristen", "Fristen.desktop", "Fristen"},
        {"Fristen.DESKTOP", "Fristen.DESKTOP", "Fristen"},
        {"Fristen.LNK", "Fristen.desktop", "Fristen"},
        {"Zwei\nZeilen", "Zwei Zeilen.desktop", "Zwei Zeilen"}, // a line break would start a key of its own
        {"../../x", ".._.._x.desktop", ".._.._x"},              // one name inside the folder, never a path
        {"a\\b", "a_b.desktop", "a_b"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(
            CreateShortcut("/opt/Clavora Programm/clavora", "/deadlinecheck \"/data/a b\" 100% $HOME", folder, c.name))
            << c.name;
        const std::string path = folder + c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        // Arguments are split at blanks outside quotes and then quoted one by one, so "/data/a b"
        // stays a single argument. A percent sign is doubled because it starts a field code in
        // Exec. The dollar sign needs a backslash inside quotes, and that backslash is doubled
        // once more because the value is itself an escaped string.
        EXPECT_EQ(testsupport::readFileBytes(path),
                  std::string("[Desktop Entry]\nType=Application\nName=") + c.title +
                      "\nExec=\"/opt/Clavora Programm/clavora\" \"/deadlinecheck\" \"/data/a b\" \"100%%\" "
                      "\"\\\\$HOME\"\nTerminal=false\n")
            << c.name;
        EXPECT_NE(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "Fristen.LNK.desktop"));
    // Taken as a path, "../../x" would climb out of autostart/deep and land exactly here.
    EXPECT_FALSE(std::filesystem::exists(dir.path().string() + "/x.desktop"));
    // These names leave nothing usable: " . " is a dot once trimmed, and "..desktop" is a dot once
    // its ending .desktop is cut off.
    for (const char* bad : {"", "..", ".", " . ", "..desktop"})
        EXPECT_FALSE(CreateShortcut("/opt/clavora", "", folder, bad)) << bad;
}

} // namespace
