// History lines of every kind in the running program: a line its year log does not take is told at once, kept beside
// the data file and written from there once, by whichever workstation gets to it; it holds up no later change, no
// logout and no end of the program, and a kill does not lose it.
#include "tests/app/ui/ProgramWiring.h"

#include "store/AccessProtectUnit.h"
#include "tests/handover/StationTestSupport.h"
#include "tests/handover/StockIssue.h"

#include "shell/UnitCV100Win.h"
#include "store/HistoryUnit.h"

#include <set>

namespace
{

namespace fs = std::filesystem;

// The year log takes no line while closed: in its place a link into a folder that does not exist, so that every
// append fails as on a file made immutable, or a folder, which cannot be read either; the file itself waits aside
// until opened again.
class TClosedLog
{
public:
    explicit TClosedLog(std::string log, bool unreadable = false) : m_log(std::move(log))
    {
        fs::rename(m_log, m_log + ".aside");
        if (unreadable)
            fs::create_directory(m_log);
        else
            fs::create_symlink(fs::path(m_log).parent_path() / "gone" / "log", m_log);
    }
    ~TClosedLog() { open(); }
    TClosedLog(const TClosedLog&) = delete;
    TClosedLog& operator=(const TClosedLog&) = delete;
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        fs::remove(m_log);
        fs::rename(m_log + ".aside", m_log);
    }

private:
    std::string m_log;
    bool m_open = false;
};

class HistoryLinesWiringTest : public ProgramWiringTest
{
protected:
    // Remembers where the year log of the client logged in to is.
    void noteLog()
    {
        m_folder = HistoryDataFolder();
        m_prefix = HistoryLogPrefix();
        m_year = packedDateToIsoText(todayPacked()).substr(0, 4);
    }
    std::string log() const { return m_folder + m_prefix + m_year + ".cvl"; }
    static std::string journal() { return MainDB->fileName() + ".wph"; }

    // The lines of the year log once the program has ended; a line found twice fails.
    std::vector<std::string> yearLines()
    {
        // The ended run's lock objects outlive it in this process, as a process that ended would not.
        resetAccessProtectionsForTesting();
        TLogFilesList logs;
        logs.setLocation(m_folder, m_prefix, ".cvl", false);
        std::vector<std::string> out;
        if (const TStringList* lines = logs.getLines(m_year))
            for (int i = 0; i < lines->count(); ++i)
                out.push_back(lines->strings(i));
        EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), out.size()) << "each line once";
        return out;
    }
    // The lines of that action, and of that record name when one is given.
    static int count(const std::vector<std::string>& lines, std::string_view action, std::string_view name = {})
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            THistoryLineInfoRec info;
            return ParseHistoryLine(line, info) && info.action == action && (name.empty() || info.item.name == name);
        }));
    }

    // A new key saved on the keys page, as a clerk does.
    static void newKeyOnThePage(TClavoraForm& form, const char* name)
    {
        pageCallbacks().showPage(pgKeys, true);
        auto* page = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->KeyNameEd->setText(QString::fromUtf8(name));
        page->SaveBtn->click();
        EXPECT_EQ(page->editMode(), esView) << "saved";
    }
    // F5, "Ändern" on the keys page (left again) and a check as every change's Apply makes it: none is refused.
    void laterWorkGoesOn(TClavoraForm& form)
    {
        EXPECT_FALSE(CheckUnsavedChanges()) << "as the handover page's Apply asks";
        menu(form, "Refresh1");
        pageCallbacks().showPage(pgKeys, true);
        auto* page = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(page, nullptr);
        if (page->currentKey() == 0)
            newKeyOnThePage(form, "KA");
        menu(form, "Ed1");
        EXPECT_EQ(page->editMode(), esEditing) << "Ändern";
        page->CancelBtn->click();
        EXPECT_TRUE(errors().empty()) << errors().front();
    }

    std::string m_folder, m_prefix, m_year;
};

struct TFailedLineCase {
    const char* name;
    bool atLogin;    // else a new key on the keys page
    bool unreadable; // the log cannot be read either
};

class HistoryLineFailsTest : public HistoryLinesWiringTest, public ::testing::WithParamInterface<TFailedLineCase>
{
};

// The year log closed during a login or a key's creation: the clerk is told, the line waits beside the data file,
// and F5, "Ändern", Apply, logout and the end of the program go on, with the log still closed and after; the next
// opening writes the line, once.
TEST_P(HistoryLineFailsTest, IsToldKeptOnDiskAndWrittenOnceWhileTheStationWorksOn)
{
    const TFailedLineCase& c = GetParam();
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        noteLog();
        ASSERT_TRUE(fs::exists(log())) << "the first login's line";
        std::optional<TClosedLog> closed;
        if (c.atLogin) {
            menu(form, "Logout1");
            ASSERT_FALSE(shellSession().LoggedIn);
            closed.emplace(log(), c.unreadable);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
        } else {
            closed.emplace(log(), c.unreadable);
            newKeyOnThePage(form, "KN");
        }
        const std::vector<std::string> told = texts(TMsgDlgType::Warning);
        ASSERT_EQ(told.size(), 1u) << "told when the line failed";
        EXPECT_TRUE(errors().empty()) << "told once: " << errors().front();
        EXPECT_NE(told[0].find(log()), std::string::npos) << told[0];
        EXPECT_TRUE(fs::exists(journal())) << "kept where a kill leaves it";
        laterWorkGoesOn(form);

        closed->open();
        laterWorkGoesOn(form);
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_FALSE(fs::exists(journal())) << "the opening wrote the kept line";
        menu(form, "FileClosePgm");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    EXPECT_FALSE(running) << "the program ended";
    const std::vector<std::string> lines = yearLines();
    EXPECT_EQ(count(lines, "Login"), c.atLogin ? 3 : 2);
    EXPECT_EQ(count(lines, "New", "KN"), c.atLogin ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, HistoryLineFailsTest,
                         ::testing::Values(TFailedLineCase{"AtALogin", true, false},
                                           TFailedLineCase{"ForANewKey", false, false},
                                           TFailedLineCase{"AtALoginUnreadable", true, true},
                                           TFailedLineCase{"ForANewKeyUnreadable", false, true}),
                         [](const ::testing::TestParamInfo<TFailedLineCase>& info) { return info.param.name; });

// A station killed while its login line waits, and this station's own waiting line: the other station's next
// handover writes both, once, and this station's logout and end write neither again.
TEST_F(HistoryLinesWiringTest, AKilledStationsWaitingLineAndOursAreWrittenOnceByAnotherStation)
{
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        noteLog();
        const auto [key, person] = savedKeyAndPerson();
        TClosedLog closed(log());
        {
            handovertest::Station bert(MainDB->fileName(), "bert", "pc2");
            ASSERT_EQ(bert.send("open"), "open 1");
            EXPECT_EQ(bert.send("login"), "login");
            EXPECT_EQ(bert.messages.size(), 1u) << "told when the line failed";
            bert.kill();
        }
        newKeyOnThePage(form, "KN");
        EXPECT_EQ(texts(TMsgDlgType::Warning).size(), 1u);
        closed.open();

        handovertest::Station anna(MainDB->fileName(), "anna", "pc3");
        ASSERT_EQ(anna.send("open"), "open 1");
        EXPECT_EQ(anna.send("issue " + std::to_string(key) + " " + std::to_string(person)), "issue 1");
        EXPECT_EQ(anna.send("quit"), "bye");
        EXPECT_FALSE(fs::exists(journal())) << "the handover wrote the kept lines";

        laterWorkGoesOn(form);
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        menu(form, "FileClosePgm");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    EXPECT_FALSE(running) << "the program ended";
    const std::vector<std::string> lines = yearLines();
    EXPECT_EQ(count(lines, "Login", "bert"), 1) << "the killed station's line";
    EXPECT_EQ(count(lines, "New", "KN"), 1);
    EXPECT_EQ(count(lines, "Trans2"), 1);
}

// Two handover lines fail, then a logout and a login with the log still closed: the login's line waits with them,
// nothing is refused, and once the log takes lines again the next opening writes all three, each once.
TEST_F(HistoryLinesWiringTest, ALoginAfterFailedHandoverLinesWithTheLogStillClosedHoldsUpNothing)
{
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        noteLog();
        const auto [key, person] = savedKeyAndPerson();
        TClosedLog closed(log());
        EXPECT_TRUE(handovertest::issueOnePieceFromStock(key, person));
        EXPECT_TRUE(handovertest::issueOnePieceFromStock(key, person));
        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        laterWorkGoesOn(form);

        closed.open();
        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_FALSE(fs::exists(journal())) << "the opening wrote every waiting line";
        menu(form, "FileClosePgm");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    EXPECT_FALSE(running) << "the program ended";
    const std::vector<std::string> lines = yearLines();
    EXPECT_EQ(count(lines, "Trans2"), 2);
    EXPECT_EQ(count(lines, "Login"), 3);
}

// A suspend logs out by force while work of the log may still be open on the stack (a bracket whose lines wait for its
// end, which never comes before the year files go): its line is kept beside the data file first, not dropped, and
// the next login writes it, once.
TEST_F(HistoryLinesWiringTest, TheSuspendsForcedLogoutKeepsTheLinesOfAnOpenBracket)
{
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        noteLog();
        const std::string kept = journal();
        TClosedLog closed(log());
        gHistoryLog->beginUpdate();
        HistoryLogLogin(1, 0, "held");
        ASSERT_TRUE(HistoryLinesBuffered());
        EXPECT_TRUE(form.PowerSuspend());
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_TRUE(fs::exists(kept)) << "kept before the year files went";
        EXPECT_FALSE(HistoryLinesBuffered());
        gHistoryLog->endUpdate();
        closed.open();
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_FALSE(fs::exists(kept)) << "the login wrote the kept line";
        menu(form, "FileClosePgm");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    EXPECT_FALSE(running) << "the program ended";
    const std::vector<std::string> lines = yearLines();
    EXPECT_EQ(count(lines, "Login", "held"), 1);
}

} // namespace
