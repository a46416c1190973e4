/*
 * Tests the checks and notices the shell puts before or around an action: whether a menu command
 * may run, whether changes may be saved, what is still pending at the end, and which message the
 * user then sees. The fixture connects the shell's context hooks to its own members and a
 * temporary database, so a test changes a member and the next check sees it. Dialogs go to a
 * scripted host, which records their kind and text and can supply the answer. Session flags and
 * modes are global, so they are reset before and after a test. Wait panels and the shipped
 * translations are covered at the end.
 */
#include "shell/UnitCV100Win.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProgramModes.h"
#include "foundation/StringList.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/MiniDBUnit.h"
#include "store/UserVisibility.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// German texts from a small language file, a scripted dialog host and a shell context over a test database.
class ShellChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedEnv = gLngEnv;
        // The environment and the language are in place before the file is loaded, and the old
        // values are kept for TearDown.
        gLngEnv = &m_env;
        m_savedLang = gUserLangId;
        gUserLangId = lngGerman;
        ASSERT_NE(m_env.loadFile(testsupport::fixturePath("shell/lng/shell.lng"), false), nullptr);
        TShellContext& c = shellContext();
        c = {};
        // The member is read at the time of the call, so a test can take the database away and
        // give it back midway without touching the context.
        c.database = [this] { return m_withDb ? &m_db : nullptr; };
        // Core texts come back as their number, so an expected "core 75" shows which text was
        // asked for without needing its wording.
        c.coreText = [](int n) { return "core " + std::to_string(n); };
        c.historyBuffered = [this] { return m_historyBuffered; };
        c.terminating = [this] { return m_terminating; };
        c.showPage = [this](int page, bool force) { m_pagesShown.push_back({page, force}); };
        resetSession();
        shellSession().LoggedIn = true;
        SandboxMode = false;
        TimeTravelActive = false;
        ASSERT_TRUE(m_db.openDB(m_dir.path().string(), "Daten", "Clavora"));
    }
    void TearDown() override
    {
        m_db.closeDB();
        // The hooks hold the fixture's address, so the context has to be emptied before the
        // fixture is destroyed.
        shellContext() = {};
        resetSession();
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
    // Declared after the host because members are built in this order and destroyed in reverse:
    // the scope needs a live host at both ends.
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
    // The limit is 100 bytes. 98 letters and the umlaut make 100 and pass; 99 and the umlaut make
    // 101 bytes and are refused, although that is just 100 characters.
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
        // The host keeps its requests across the cases, so a case is judged by the growth of the
        // list: none when accepted, exactly one box when refused.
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

// Asked during a run (the write access held), the box waits until the run gives the access back, and names what is
// pending then: a reason that ended meanwhile is not named, and where all ended no box comes.
TEST_F(ShellChecks, UnsavedWorkNamesEachReasonOnItsOwnLine)
{
    EXPECT_EQ(PendingWorkFlags(), 0);
    EXPECT_FALSE(CheckUnsavedChanges());
    EXPECT_TRUE(m_host.requests().empty());

    // Filled in by beginWriteAccess and handed back to endWriteAccess to end that same access.
    std::int32_t ticket = 0;
    ASSERT_TRUE(m_db.beginWriteAccess(nullptr, ticket));
    m_historyBuffered = true;
    m_db.beginUpdate();
    // The reasons are separate bits that can be set together; here all three are pending at once.
    EXPECT_EQ(PendingWorkFlags(), kPendingWriteAccess | kPendingUpdateBracket | kPendingHistoryLines);
    EXPECT_TRUE(CheckUnsavedChanges());
    EXPECT_TRUE(m_host.requests().empty()) << "the box waits until the write access is given back";
    // The update bracket closes before the write access is given back. When the box finally comes,
    // the history lines are the one reason left, and so the one line below the heading and the
    // request to wait.
    m_db.endUpdate();
    m_db.endWriteAccess(ticket);
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_host.last().text, "Ungespeicherte Arbeit\rBitte warten Sie einen Moment.\rVerlauf ungeschrieben");

    ASSERT_TRUE(m_db.beginWriteAccess(nullptr, ticket));
    // The answer is true for what is pending now, even though the reason has ended by the time the
    // box would be shown.
    EXPECT_TRUE(CheckUnsavedChanges());
    m_historyBuffered = false;
    m_db.endWriteAccess(ticket);
    EXPECT_EQ(m_host.requests().size(), 1u) << "nothing left to name: no box";

    m_historyBuffered = true;
    EXPECT_TRUE(CheckUnsavedChanges());
    ASSERT_EQ(m_host.requests().size(), 2u) << "asked with nothing held, the box comes at once";
    EXPECT_EQ(m_host.last().text, "Ungespeicherte Arbeit\rBitte warten Sie einen Moment.\rVerlauf ungeschrieben");

    m_historyBuffered = false;
    m_db.beginUpdate();
    EXPECT_EQ(PendingWorkFlags(), kPendingUpdateBracket);
    m_db.endUpdate();
    // Without a database neither the write access nor the update bracket can be asked about, but
    // the history hook does not depend on one.
    m_withDb = false;
    m_historyBuffered = true;
    EXPECT_EQ(PendingWorkFlags(), kPendingHistoryLines); // the history log counts without a database
}

// Before, the end (File > Exit, the window's close) while history lines waited that no file takes was refused with an
// OK only, for as long as no file took them. Now it says what is pending and offers to end anyway, the lines going to
// the error log; other work still pending refuses the end as before.
TEST_F(ShellChecks, TheEndWhileHistoryLinesFindNoPlaceMayGoOnWithThemInTheErrorLog)
{
    const std::string savedLog = ErrorLogFile;
    // The log path appears in the question's text, so it is set to a known file in the temporary
    // folder and restored at the end.
    ErrorLogFile = (m_dir.path() / "errors.log").string();
    m_historyBuffered = true;
    // True means the end is held back. Answering no keeps the program running, and answering yes
    // returns false so that the end goes on.
    m_host.answer(mrNo);
    EXPECT_TRUE(CheckUnsavedChangesAtExit());
    m_host.answer(mrYes);
    EXPECT_FALSE(CheckUnsavedChangesAtExit());
    ASSERT_EQ(m_host.requests().size(), 2u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Confirmation);
    EXPECT_EQ(m_host.last().text, "Ungespeicherte Arbeit\r" + ShellTextParam(15, ErrorLogFile));
    EXPECT_NE(m_host.last().text.find("Trotzdem beenden?"), std::string::npos);

    std::int32_t ticket = 0;
    ASSERT_TRUE(m_db.beginWriteAccess(nullptr, ticket));
    m_db.endWriteAccess(ticket);
    m_db.beginUpdate();
    // The open update bracket comes on top of the history lines. This leaves no choice: an error
    // box lists both reasons instead of asking, and the end is refused.
    EXPECT_TRUE(CheckUnsavedChangesAtExit());
    m_db.endUpdate();
    ASSERT_EQ(m_host.requests().size(), 3u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_host.last().text, "Ungespeicherte Arbeit\rBitte warten Sie einen Moment.\rAktualisierung offen\r"
                                  "Verlauf ungeschrieben");
    ErrorLogFile = savedLog;
}

// Starts as true, so a false after the pump has run shows that the gate was really called there
// and refused.
bool gGateInsidePump = true;
void runGateInsidePump()
{
    // The pump function returns nothing, so the gate's answer leaves through the global.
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
    // Taken out again so that the calls below run outside a pump and give their refusals aloud.
    setMessagePump(nullptr);
    EXPECT_FALSE(gGateInsidePump);
    EXPECT_TRUE(m_host.requests().empty());

    EXPECT_FALSE(CheckLoggedInAndSaved()); // unsaved work refuses before the login test
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Error);
    // Has to be cleared first, otherwise the unsaved work would refuse again and the login test
    // would not be reached.
    m_historyBuffered = false;

    shellSession().LoggedIn = false;
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 30");
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Information);
    // A refusal for lack of a login also leads the user to page 0, without forcing the change.
    ASSERT_EQ(m_pagesShown.size(), 1u);
    EXPECT_EQ(m_pagesShown[0], std::make_pair(0, false));

    shellSession().LoggedIn = true;
    // A missing database and one that is present but closed are refused with the same text.
    m_withDb = false;
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 152");
    m_withDb = true;
    m_db.closeDB();
    EXPECT_FALSE(CheckLoggedInAndSaved());
    EXPECT_EQ(m_host.last().text, "core 152");
    // Four boxes in all: unsaved work, no login, and two for the database. The refusal inside the
    // pump added none.
    EXPECT_EQ(m_host.requests().size(), 4u);
}

TEST_F(ShellChecks, SavingIsRefusedInSandboxTimeTravelAndPastStates)
{
    EXPECT_TRUE(CanSaveChanges());
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The past state comes last because the loop does not undo it, while the flags of the other
    // cases are reset after each round.
    const Case cases[] = {
        {"sandbox", [] { SandboxMode = true; }},
        {"time travel", [] { TimeTravelActive = true; }},
        {"no database", [this] { m_withDb = false; }},
        {"past state", [this] { m_db.setPastState(); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Counted after the case is arranged, so the one new box belongs to the check itself.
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
    // With the end under way the three messages that follow are dropped without a box.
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
    // Text 33 is replaced by one with a placeholder to show that the number given to the message
    // takes the place of %1: 7 gives "Fehler #7 melden".
    shellContext().coreText = [](int n) { return n == 33 ? std::string("Fehler #%1 melden") : std::string(); };
    ShowProgramIncompleteMsg(7);
    EXPECT_EQ(m_host.last().text, "Fehler #7 melden");
}

TEST_F(ShellChecks, CaptionAndTitle)
{
    shellContext().timeTravelDateText = [] { return std::string("01.02.2024 10:00"); };
    shellContext().userNice = [] { return std::string("Frau Berg"); };
    const std::string base = ShellText(8);
    // The parts are joined by a hyphen with two blanks on either side, and an empty prefix leaves
    // no separator behind.
    EXPECT_EQ(MainCaption(""), base + "  -  Frau Berg");
    TimeTravelActive = true;
    EXPECT_EQ(MainCaption(""), "core 108 01.02.2024 10:00  -  " + base + "  -  Frau Berg");
    EXPECT_EQ(MainCaption("Demo"), "Demo  -  " + base + "  -  Frau Berg"); // a given prefix wins
    // The title follows the same pattern as the caption: time travel supplies a suffix of its own,
    // and a given text is appended after the program name.
    EXPECT_EQ(ApplicationTitle(""), "Clavora  -  core 107");
    TimeTravelActive = false;
    EXPECT_EQ(ApplicationTitle(""), "Clavora");
    EXPECT_EQ(ApplicationTitle("Kunde A"), "Clavora  -  Kunde A");
    EXPECT_EQ(ShellTextParam(10, "3"), "Der Datensatz wurde auf weitere 3 Datenbanken kopiert.");
}

TEST_F(ShellChecks, KeySystemOfADoorComesFromItsCylinderElseItsKey)
{
    // Kinds are plain numbers here: 6 for the cylinder, 4 for the key, 3 for the doors and 5 for
    // the person.
    const std::int32_t cylinder = m_db.newNamedRecord(6, "Z1", "");
    const std::int32_t key = m_db.newNamedRecord(4, "S1", "");
    m_db.setKeySystem(cylinder, 7);
    m_db.setKeySystem(key, 9);
    const std::int32_t own = m_db.newNamedRecord(3, "T0", "");
    // This door has number 3 of its own and a cylinder with 7. Its own number wins, so the links
    // are a fallback.
    m_db.setKeySystem(own, 3);
    m_db.link(own, cylinder, 3, 6);
    const std::int32_t withCylinder = m_db.newNamedRecord(3, "T1", "");
    m_db.link(withCylinder, cylinder, 3, 6);
    // Linked to both, the door takes 7 from the cylinder and not 9 from the key.
    m_db.link(withCylinder, key, 3, 4);
    const std::int32_t withKey = m_db.newNamedRecord(3, "T2", "");
    m_db.link(withKey, key, 3, 4);
    const std::int32_t bare = m_db.newNamedRecord(3, "T3", "");
    const std::int32_t person = m_db.newNamedRecord(5, "P", "");
    m_db.link(person, key, 5, 4);
    // The person is linked to a key with 9 and still gives 0, so links are not followed from that
    // kind. A record with its own number, such as the key, gives it directly, and id 0 gives 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{own, 3},    {withCylinder, 7}, {withKey, 9}, {bare, 0},
                                                           {person, 0}, {key, 9},          {0, 0}};
    for (const auto& [id, number] : cases)
        EXPECT_EQ(KeySystemOfItem(id), number) << m_db.getName(id);
    m_withDb = false;
    EXPECT_EQ(KeySystemOfItem(own), 0);
}

TEST_F(ShellChecks, MinimumStockWarningNamesTheKeysBelowInListOrder)
{
    const std::int32_t a = m_db.newNamedRecord(4, "S-A", "");
    const std::int32_t b = m_db.newNamedRecord(4, "S-B", "");
    const std::int32_t c = m_db.newNamedRecord(4, "S-C", "");
    // Reports every key but the second as below its minimum, so the message has to skip one in the
    // middle of the list.
    shellContext().belowMinimumStock = [b](std::int32_t id) { return id != b; };
    TItemList ids;
    // Added in reverse order of creation, so the expected text shows that the list's order counts
    // and not that of the records.
    for (const std::int32_t id : {c, b, a})
        ids.add(id);

    // The session switch is tested first: with it off no box comes, although two keys are below
    // their minimum.
    shellSession().MinStockWarning = false;
    WarnBelowMinimumStock(&ids);
    EXPECT_TRUE(m_host.requests().empty());

    shellSession().MinStockWarning = true;
    WarnBelowMinimumStock(&ids);
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().text,
              "Mindestbestand unterschritten:\r\r" + m_db.getDisplayName(c) + "\r" + m_db.getDisplayName(a));
    shellContext().belowMinimumStock = [](std::int32_t) { return false; };
    // No box comes when no key is below its minimum, and a null list is accepted as having nothing
    // to report.
    WarnBelowMinimumStock(&ids);
    WarnBelowMinimumStock(nullptr);
    EXPECT_EQ(m_host.requests().size(), 1u);
    shellSession().MinStockWarning = false;
}

TEST_F(ShellChecks, LinkedRecordsMessageListsEachUserAndTheReason)
{
    const std::int32_t record = m_db.newNamedRecord(6, "Zylinder 4", "");
    const std::int32_t first = m_db.newNamedRecord(16, "Plan A", "");
    const std::int32_t second = m_db.newNamedRecord(16, "Plan B", "");
    m_db.link(record, first, 6, 16);
    m_db.link(record, second, 6, 16);
    ShowLinkedRecordsMsg(record);
    ASSERT_EQ(m_host.requests().size(), 1u);
    // The users are listed in the order in which they were linked, and the record's own name
    // closes the message as the reason.
    EXPECT_EQ(m_host.last().text, "Der Datensatz wird noch verwendet von:\r\r *  " +
                                      m_db.formatItem(first, false, '(') + "\r *  " +
                                      m_db.formatItem(second, false, '(') + "\r\rGrund: Zylinder 4");

    // With neither a name nor links, the list and the line with the reason both fall away and the
    // heading stands alone.
    const std::int32_t unnamed = m_db.newRecord(6);
    ShowLinkedRecordsMsg(unnamed);
    EXPECT_EQ(m_host.last().text, "Der Datensatz wird noch verwendet von:\r\r");
}

TEST_F(ShellChecks, RestrictionNoticeNamesHiddenLockingSystemAndBuilding)
{
    TUserAuth auth;
    TUserAuth* savedAuth = gUserAuth;
    TMiniDB* savedMain = MainDB;
    // The user's rights and the main database are globals the notice reads, so both are pointed at
    // the test's objects and put back at the end.
    gUserAuth = &auth;
    MainDB = &m_db;
    storeSession().HiddenBuildingsOfUser = &auth.HiddenBuildings;

    const std::int32_t building = m_db.newNamedRecord(2, "Halle", "");
    const std::int32_t door = m_db.newNamedRecord(3, "T1", "");
    m_db.setKeySystem(door, 5);
    m_db.link(door, building, 3, 2);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* restriction; // empty: no warning
    };
    // The cases build on one another and must keep this order. The hidden systems grow from 6 to 6
    // and 5, then the building is added, and the last case clears the systems so that the building
    // alone remains.
    const Case cases[] = {
        {"unrestricted", [] {}, ""},
        {"other system hidden", [&] { auth.HiddenKeySystems.add(6); }, ""},
        {"system hidden", [&] { auth.HiddenKeySystems.add(5); }, "core 1"},
        {"both hidden", [&] { auth.HiddenBuildings.add(building); }, "core 1, Geb\xC3\xA4ude"},
        {"building only", [&] { auth.HiddenKeySystems.clear(); }, "Geb\xC3\xA4ude"},
    };
    for (const Case& c : cases) {
        c.arrange();
        const std::size_t before = m_host.requests().size();
        InfoItemRestrictedForUser(door);
        // An empty expectation means the door is open to the user, so no box may appear and there
        // is no text to compare.
        if (*c.restriction == 0) {
            EXPECT_EQ(m_host.requests().size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(m_host.requests().size(), before + 1) << c.what;
        EXPECT_EQ(m_host.last().text, std::string("F\xC3\xBCr Sie gesperrt\r(") + c.restriction + ")") << c.what;
    }
    const std::size_t before = m_host.requests().size();
    // Id 0 stands for no record and is passed over without a box.
    InfoItemRestrictedForUser(0);
    EXPECT_EQ(m_host.requests().size(), before);

    MainDB = savedMain;
    gUserAuth = savedAuth;
}

TEST_F(ShellChecks, AutoImportNoticeOnlyOnceAfterAnOldVersion)
{
    // A copy of the program parameters, because one case replaces the whole set with an automatic
    // import.
    const TPgmParams savedParams = PgmParams();
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case refusals[] = {
        {"no old version", [] { shellSession().PreviousVersionBefore2021 = false; }},
        {"sandbox", [] { SandboxMode = true; }},
        {"time travel", [] { TimeTravelActive = true; }},
        {"no database", [this] { m_withDb = false; }},
        {"automatic import", [] { PgmParams() = TPgmParams({"/autoImport=x.csv"}); }},
    };
    for (const Case& c : refusals) {
        // Set before the case is arranged, so that a single condition stands in the way of the
        // notice each time.
        shellSession().PreviousVersionBefore2021 = true;
        shellSession().AutoImportNoticeShown = false;
        c.arrange();
        ShowAutoImportNotice();
        EXPECT_TRUE(m_host.requests().empty()) << c.what;
        // A refused notice must not be marked as shown, or it would not come later when the
        // obstacle is gone.
        EXPECT_FALSE(shellSession().AutoImportNoticeShown) << c.what;
        SandboxMode = TimeTravelActive = false;
        m_withDb = true;
        PgmParams() = savedParams;
    }
    shellSession().PreviousVersionBefore2021 = true;
    shellSession().AutoImportNoticeShown = false;
    ShowAutoImportNotice();
    // The second call finds the mark left by the first and stays silent, so one box is expected.
    ShowAutoImportNotice();
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().text, "Neu: automatischer Import");
    EXPECT_TRUE(shellSession().AutoImportNoticeShown);
}

TEST_F(ShellChecks, ItemKindWordsJoinAListWithTheirKind)
{
    TStringList list;
    // Kind 0 and a missing list are refused with false. The count of 1 further down shows that the
    // refused kind left no entry in the list.
    EXPECT_FALSE(AddItemKindToList(0, &list));
    EXPECT_FALSE(AddItemKindToList(4, nullptr));
    ASSERT_TRUE(AddItemKindToList(4, &list));
    ASSERT_EQ(list.count(), 1);
    EXPECT_FALSE(list.strings(0).empty());
    // The kind's number is stored beside its word, so a choice from the list can be traced back
    // without reading the text.
    EXPECT_EQ(list.objectInt(0), 4);
}

void recordPump();
int gPumped = 0;
void recordPump()
{
    ++gPumped;
}

// Logs its creation and its destruction, which makes the lifetime of a panel visible in the same
// list as the tab switches. It keeps a reference to that log, so the log must outlive the panel.
class RecordingPanel : public IWaitPanel
{
public:
    RecordingPanel(std::vector<std::string>& log, std::string text) : m_log(log), m_text(std::move(text))
    {
        m_log.push_back("show " + m_text);
    }
    ~RecordingPanel() override { m_log.push_back("free " + m_text); }
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int) override {}
    bool cancelled() const override { return false; }

private:
    std::vector<std::string>& m_log;
    std::string m_text;
};

TEST_F(ShellChecks, OneWaitPanelReplacesTheLastAndLocksTheTabs)
{
    std::vector<std::string> log;
    TShellContext& c = shellContext();
    c.mainWaitPanel = [&log](const std::string& text) { return std::make_unique<RecordingPanel>(log, text); };
    c.enablePageControl = [&log](bool on) { log.push_back(on ? "tabs on" : "tabs off"); };
    const TMessagePumpFn savedPump = messagePump();
    // Counts how often the pump runs; the earlier pump was saved above and is put back at the end.
    setMessagePump(recordPump);
    gPumped = 0;

    const IWaitPanel* shown = ShowPleaseWait();
    // The returned pointer does not own the panel: WaitPanel does, and replacing or hiding it ends
    // the panel's life.
    EXPECT_EQ(shown, WaitPanel.get());
    ShowOutputWait(true);
    ShowOutputWait(false);
    // One pump run for each of the three panels shown.
    EXPECT_EQ(gPumped, 3);
    HidePleaseWait();
    EXPECT_EQ(WaitPanel, nullptr);
    HidePleaseWait(); // nothing left to free
    // In a replacement the tabs are locked again, the old panel is freed and then the new one is
    // shown, so two panels never exist together. The tabs are unlocked on hiding, and the second
    // hide does so again although no panel is left.
    const std::vector<std::string> expected = {"tabs off",      "show core 45", "tabs off",      "free core 45",
                                               "show core 154", "tabs off",     "free core 154", "show core 7",
                                               "free core 7",   "tabs on",      "tabs on"};
    EXPECT_EQ(log, expected);
    setMessagePump(savedPump);
}
} // namespace

namespace
{

TEST(ShellTexts, ShippedLanguageFileTranslatesEveryShellText)
{
    // A separate environment holds the shipped file, so the check does not depend on the small
    // language file used by the fixture above.
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    (void)ShellText(1); // registers the table
    // Works on the table by its registered name, which is why a text had to be fetched first.
    testsupport::expectTableTranslated(env, "UnitCV100Win");
}

} // namespace
