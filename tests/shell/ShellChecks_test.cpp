#include "shell/UnitCV100Win.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ProgramModes.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// German texts from a small language file, a scripted dialog host and a shell context over a test database.
class ShellChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedEnv = gLngEnv;
        gLngEnv = &m_env;
        m_savedLang = gUserLangId;
        gUserLangId = lngGerman;
        ASSERT_NE(m_env.loadFile(testsupport::fixturePath("shell/lng/shell.lng"), false), nullptr);
        TShellContext& c = shellContext();
        c = {};
        c.database = [this] { return m_withDb ? &m_db : nullptr; };
        c.coreText = [](int n) { return "core " + std::to_string(n); };
        c.historyBuffered = [this] { return m_historyBuffered; };
        c.terminating = [this] { return m_terminating; };
        c.showPage = [this](int page, bool force) { m_pagesShown.push_back({page, force}); };
        LoggedIn = true;
        SandboxMode = false;
        TimeTravelActive = false;
        ASSERT_TRUE(m_db.openDB(m_dir.path().string(), "Daten", "Clavora"));
    }
    void TearDown() override
    {
        m_db.closeDB();
        shellContext() = {};
        LoggedIn = false;
        SandboxMode = false;
        TimeTravelActive = false;
        gLngEnv = m_savedEnv;
        gUserLangId = m_savedLang;
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : m_host.requests())
            texts.push_back(r.text);
        return texts;
    }

    testsupport::TempDir m_dir;
    TMiniDB m_db;
    bool m_withDb = true;
    bool m_historyBuffered = false;
    bool m_terminating = false;
    std::vector<std::pair<int, bool>> m_pagesShown;
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
    TLngEnvironment m_env;
    TLngEnvironment* m_savedEnv = nullptr;
    TLngId m_savedLang = 0;
};

TEST_F(ShellChecks, NameCharsAreCountedInUtf8Bytes)
{
    const std::string umlaut = "\xC3\xA4"; // two bytes
    struct Case {
        std::string text;
        bool accepted;
        const char* message; // the warning, empty when none
    };
    const Case cases[] = {
        {std::string(100, 'a'), true, ""},
        {std::string(101, 'a'), false, "Der Text im Feld Bezeichnung ist zu lang."},
        {std::string(98, 'a') + umlaut, true, ""},
        {std::string(99, 'a') + umlaut, false, "Der Text im Feld Bezeichnung ist zu lang."},
        {std::string(100, '|'), false, "Das Feld Bezeichnung darf weder | noch ; enthalten."},
        {std::string(100, 'a') + "|", false, "Der Text im Feld Bezeichnung ist zu lang."}, // length first
        {"T\xC3\xBCr;2", false, "Das Feld Bezeichnung darf weder | noch ; enthalten."},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const std::size_t before = m_host.requests().size();
        EXPECT_EQ(CheckNameChars(c.text, "Bezeichnung"), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(m_host.requests().size(), before) << c.text;
        } else {
            ASSERT_EQ(m_host.requests().size(), before + 1) << c.text;
            EXPECT_EQ(m_host.last().kind, TMsgDlgType::Warning);
            EXPECT_EQ(m_host.last().text, c.message);
        }
    }
}

TEST_F(ShellChecks, UnsavedWorkNamesEachReasonOnItsOwnLine)
{
    EXPECT_EQ(PendingWorkFlags(), 0);
    EXPECT_FALSE(CheckUnsavedChanges());
    EXPECT_TRUE(m_host.requests().empty());

    std::int32_t ticket = 0;
    ASSERT_TRUE(m_db.beginWriteAccess(nullptr, ticket));
    m_historyBuffered = true;
    EXPECT_EQ(PendingWorkFlags(), kPendingWriteAccess | kPendingHistoryLines);
    EXPECT_TRUE(CheckUnsavedChanges());
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_host.last().text,
              "Ungespeicherte Arbeit\rBitte warten Sie einen Moment.\rSchreibzugriff aktiv\rVerlauf ungeschrieben");
    m_db.endWriteAccess(ticket);

    m_historyBuffered = false;
    m_db.beginUpdate();
    EXPECT_EQ(PendingWorkFlags(), kPendingUpdateBracket);
    m_db.endUpdate();
    m_withDb = false;
    m_historyBuffered = true;
    EXPECT_EQ(PendingWorkFlags(), kPendingHistoryLines); // the history log counts without a database
}

bool gGateInsidePump = true;
void runGateInsidePump()
{
    gGateInsidePump = CheckLoggedInAndSaved();
}

TEST_F(ShellChecks, MenuGateTestsInOrderAndStopsAtTheFirstRefusal)
{
    EXPECT_TRUE(CheckLoggedInAndSaved());
    EXPECT_TRUE(m_host.requests().empty());

    // Inside a message pump: silently ignored, even with unsaved work pending.
    m_historyBuffered = true;
    setMessagePump(&runGateInsidePump);
    ProcessMessagesCounted();
    setMessagePump(nullptr);
    EXPECT_FALSE(gGateInsidePump);
    EXPECT_TRUE(m_host.requests().empty());

    EXPECT_FALSE(CheckLoggedInAndSaved()); // unsaved work refuses before the login test
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Error);
    m_historyBuffered = false;

    LoggedIn = false;
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 30");
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Information);
    ASSERT_EQ(m_pagesShown.size(), 1u);
    EXPECT_EQ(m_pagesShown[0], std::make_pair(0, false));

    LoggedIn = true;
    m_withDb = false;
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 152");
    m_withDb = true;
    m_db.closeDB();
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 152");
    EXPECT_EQ(m_host.requests().size(), 4u);
}

TEST_F(ShellChecks, SavingIsRefusedInSandboxTimeTravelAndPastStates)
{
    EXPECT_TRUE(CanSaveChanges());
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"sandbox", [] { SandboxMode = true; }},
        {"time travel", [] { TimeTravelActive = true; }},
        {"no database", [this] { m_withDb = false; }},
        {"past state", [this] { m_db.setPastState(); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        const std::size_t before = m_host.requests().size();
        EXPECT_FALSE(CanSaveChanges()) << c.what;
        ASSERT_EQ(m_host.requests().size(), before + 1) << c.what;
        EXPECT_EQ(m_host.last().text, "core 75");
        SandboxMode = false;
        TimeTravelActive = false;
        m_withDb = true;
    }
}

TEST_F(ShellChecks, MessagesStayQuietWhileTheProgramEnds)
{
    m_terminating = true;
    ShowFileAccessBlockedMsg();
    ShowPrintErrorMsg();
    ShowProgramIncompleteMsg(7);
    EXPECT_TRUE(m_host.requests().empty());
    ShowNotInEditModeMsg(); // the one message shown regardless
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().text, ShellText(1));
    EXPECT_NE(ShellText(1).find('\r'), std::string::npos);

    m_terminating = false;
    shellContext().coreText = [](int n) { return n == 33 ? std::string("Fehler #%1 melden") : std::string(); };
    ShowProgramIncompleteMsg(7);
    EXPECT_EQ(m_host.last().text, "Fehler #7 melden");
}

TEST_F(ShellChecks, CaptionAndTitle)
{
    shellContext().timeTravelDateText = [] { return std::string("01.02.2024 10:00"); };
    shellContext().userNice = [] { return std::string("Frau Berg"); };
    const std::string base = ShellText(8);
    EXPECT_EQ(MainCaption(""), base + "  -  Frau Berg");
    TimeTravelActive = true;
    EXPECT_EQ(MainCaption(""), "core 108 01.02.2024 10:00  -  " + base + "  -  Frau Berg");
    EXPECT_EQ(MainCaption("Demo"), "Demo  -  " + base + "  -  Frau Berg"); // a given prefix wins
    EXPECT_EQ(ApplicationTitle(""), "Clavora  -  core 107");
    TimeTravelActive = false;
    EXPECT_EQ(ApplicationTitle(""), "Clavora");
    EXPECT_EQ(ApplicationTitle("Kunde A"), "Clavora  -  Kunde A");
    EXPECT_EQ(ShellTextParam(10, "3"), "Der Datensatz wurde auf weitere 3 Datenbanken kopiert.");
}

} // namespace

namespace {

TEST(ShellTexts, ShippedLanguageFileTranslatesEveryShellText)
{
    TLngEnvironment env;
    ASSERT_NE(env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    (void)ShellText(1); // registers the table
    ASSERT_NE(gTextTables, nullptr);
    bool found = false;
    for (const auto& table : *gTextTables) {
        if (table->text(0) != "UnitCV100Win")
            continue;
        found = true;
        for (int i = 1; i < table->count(); ++i) {
            const TLngStrRec english = env.translateTo(table->text(i), lngGerman, lngEnglish, lngEnglish);
            EXPECT_EQ(english.Lng, lngEnglish) << table->number(i) << ": " << table->text(i);
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
