#include "store/AccessProtectUnit.h"

#include "StoreTestUi.h"
#include "support/TestSupport.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreModelTestSupport.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"
#include "foundation/FileFaultText.h"
#include "foundation/LngUnit.h"
#include "foundation/ToldText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

class AccessProtectTest : public ::testing::Test
{
protected:
    void SetUp() override { resetAccessProtectionsForTesting(); }
    void TearDown() override { resetAccessProtectionsForTesting(); }

    // A second, unshared lock object on the same file stands in for another workstation.
    bool otherCanLock(const std::string& path)
    {
        TAccessProtection other(path);
        std::int32_t t = 0;
        bool got = other.Start(nullptr, t);
        other.Finish(t);
        return got;
    }

    testsupport::TempDir dir;
    RecordingStoreUi ui;
};

TEST_F(AccessProtectTest, SharedObjectHandsOutTicketsAndClosesAfterTheLast)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection* a = nullptr;
    TAccessProtection* b = nullptr;
    GetAccessProtection(path, a);
    GetAccessProtection(path, b);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->referenceCount(), 3); // two users, plus the global lock it became

    std::int32_t t1 = 0, t2 = 0;
    ASSERT_TRUE(a->Start(nullptr, t1));
    ASSERT_TRUE(b->Start(nullptr, t2));
    EXPECT_NE(t1, t2);
    EXPECT_FALSE(otherCanLock(path));
    a->Finish(t1);
    EXPECT_TRUE(a->held());
    EXPECT_FALSE(otherCanLock(path));
    b->Finish(t2);
    EXPECT_FALSE(a->held());
    EXPECT_TRUE(otherCanLock(path));
    EXPECT_TRUE(std::filesystem::exists(path)); // never deleted to release
}

TEST_F(AccessProtectTest, RefusedAfterTenAttemptsWithWaitPanelLogAndQuestion)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection holder(path);
    std::int32_t held = 0;
    ASSERT_TRUE(holder.Start(nullptr, held));

    TAccessProtection* lock = nullptr;
    GetAccessProtection(path + "-other-object", lock); // keep the registry busy with an unrelated object
    TAccessProtection mine(path);
    int logBefore = gStatusLog->count();
    std::int32_t ticket = 77;
    auto* parent = reinterpret_cast<QWidget*>(&ticket); // any non-null parent: the seam only passes it on
    EXPECT_FALSE(mine.Start(parent, ticket));           // the question closed without a button: cancelled
    EXPECT_EQ(ticket, 0);
    EXPECT_EQ(ui.waits, std::vector<int>(9, 300));
    EXPECT_EQ(ui.panelsShown, 1);
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"Bitte warten"});
    EXPECT_EQ(ui.panelsHidden, 1);
    EXPECT_EQ(ui.pumps, 9);
    EXPECT_TRUE(ui.plainMessages.empty());
    ASSERT_EQ(ui.dialogs().requests().size(), 1u);
    EXPECT_EQ(ui.dialogs().last().kind, TMsgDlgType::Warning);
    ASSERT_GT(gStatusLog->count(), logBefore);
    const TStatusEntry* last = gStatusLog->last();
    EXPECT_EQ(last->code, Status::CannotCreateFile);
    EXPECT_EQ(last->level, 4);
    EXPECT_EQ(last->functionName, "TAccessProtection.Start()");
    EXPECT_EQ(last->info, path);

    // Without a parent no panel; released by the other holder during a wait: granted.
    ForgetWriteAccessWaitGivenUp();
    ui.panelsShown = 0;
    ui.waits.clear();
    ui.onWait = [&] {
        if (ui.waits.size() == 3)
            holder.Finish(held);
    };
    EXPECT_TRUE(mine.Start(nullptr, ticket));
    EXPECT_EQ(ui.waits.size(), 3u);
    EXPECT_EQ(ui.panelsShown, 0);
    mine.Finish(ticket);
}

// Before, a station kept out by another one's long save showed "Cannot write file" with the path, in English and
// with OK only, and the next attempt of the same action brought the same box back. Now the user is asked in the
// user's language, with the workstation that holds the access named: "Try again" waits ten attempts more, Cancel
// refuses, and the rest of that action refuses without asking again.
struct RefusalLanguageCase {
    const char* name;
    TLngId language;
    const char* saving;
    const char* tryAgain;
    const char* cancel;
};

class AccessRefusalQuestionTest : public AccessProtectTest, public ::testing::WithParamInterface<RefusalLanguageCase>
{
};

TEST_P(AccessRefusalQuestionTest, TheUserIsToldWhoSavesAndMayTryAgainOrCancel)
{
    const RefusalLanguageCase& c = GetParam();
    const LanguageScope language(c.language, true);
    setWorkstationNames("anna", "pc1");
    const std::string data = dir.file("Kunde.cvd");
    // The other workstation: running, holding a record it saves, and the write access.
    testsupport::writeFileBytes(data + ".wpi", "bert@pc2=12\r\n");
    const TPresenceMark bertRunning(data + ".wpi", "bert@pc2");
    TAccessProtection bert(data + ".wpf");
    std::int32_t bertTicket = 0;
    setWorkstationNames("bert", "pc2");
    ASSERT_TRUE(bert.Start(nullptr, bertTicket));
    setWorkstationNames("anna", "pc1");

    TAccessProtection* mine = nullptr;
    GetAccessProtection(data + ".wpf", mine);
    const int logBefore = gStatusLog->count();
    ui.dialogs().answer(mrRetry);
    ui.dialogs().answer(mrCancel);
    std::int32_t ticket = 0;
    auto* page = reinterpret_cast<QWidget*>(&ticket);
    EXPECT_FALSE(mine->Start(page, ticket));

    EXPECT_EQ(ui.waits.size(), 18u) << "ten attempts, and ten more after Try again";
    EXPECT_EQ(ui.panelsShown, 2) << "over the page from the second attempt of each round";
    EXPECT_EQ(ui.panelsHidden, 2) << "gone before each question";
    EXPECT_EQ(gStatusLog->count() - logBefore, 2);
    EXPECT_TRUE(ui.plainMessages.empty());
    const auto& asked = ui.dialogs().requests();
    ASSERT_EQ(asked.size(), 2u);
    for (const TDialogRequest& question : asked) {
        EXPECT_EQ(question.text, std::string(c.saving) + "\r" + MiniDBText(14));
        ASSERT_EQ(question.buttons.size(), 2u);
        EXPECT_EQ(question.buttons[0].modalResult, mrRetry);
        EXPECT_EQ(question.buttons[0].caption, c.tryAgain);
        EXPECT_EQ(question.buttons[1].modalResult, mrCancel);
        EXPECT_EQ(question.buttons[1].caption, c.cancel);
    }
    EXPECT_TRUE(WriteAccessWaitGivenUp());

    // The rest of the action makes its ten attempts and refuses without a question.
    EXPECT_FALSE(mine->Start(page, ticket));
    EXPECT_EQ(ui.dialogs().requests().size(), 2u);
    EXPECT_EQ(ui.waits.size(), 27u);
    EXPECT_EQ(gStatusLog->count() - logBefore, 3);

    // The next action asks again; the other workstation ends its save while this one waits on.
    ForgetWriteAccessWaitGivenUp();
    ui.dialogs().answer(mrRetry);
    ui.onWait = [&] {
        if (ui.waits.size() == 27 + 9 + 4)
            bert.Finish(bertTicket);
    };
    EXPECT_TRUE(mine->Start(page, ticket));
    EXPECT_EQ(ui.dialogs().requests().size(), 3u);
    EXPECT_FALSE(WriteAccessWaitGivenUp());
    EXPECT_TRUE(mine->held());
    mine->Finish(ticket);
    EXPECT_FALSE(mine->held());
}

const RefusalLanguageCase kRefusalLanguages[] = {
    {"German", lngGerman, "Der Mandant wird gerade am Arbeitsplatz bert@pc2 gespeichert.", "Erneut versuchen",
     "Abbrechen"},
    {"English", lngEnglish, "The client is being saved at workstation bert@pc2 right now.", "Try again", "Cancel"},
};

INSTANTIATE_TEST_SUITE_P(Languages, AccessRefusalQuestionTest, ::testing::ValuesIn(kRefusalLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

// The holder of the write access leaves its name in the lock file while it holds it and takes it away when it gives
// the access back; a refused workstation names it only from a whole line of a running workstation.
TEST_F(AccessProtectTest, TheHolderLeavesItsNameInTheLockFileWhileItHoldsTheAccess)
{
    const std::string data = dir.file("named.cvd");
    const std::string wpf = data + ".wpf";
    const std::string wpi = data + ".wpi";
    setWorkstationNames("anna", "pc1");
    const std::string savedTag = instanceTag();
    setInstanceTag("1A2");
    SetLockIdentity(true);
    TAccessProtection mine(wpf);
    std::int32_t ticket = 0, nested = 0;
    ASSERT_TRUE(mine.Start(nullptr, ticket));
    EXPECT_EQ(testsupport::readFileBytes(wpf), "anna@pc1@@1A2\r\n");
    ASSERT_TRUE(mine.Start(nullptr, nested));
    mine.Finish(nested);
    EXPECT_EQ(testsupport::readFileBytes(wpf), "anna@pc1@@1A2\r\n");
    mine.Finish(ticket);
    EXPECT_EQ(testsupport::readFileBytes(wpf), "");
    SetLockIdentity(false);
    setInstanceTag(savedTag);

    struct Case {
        const char* content;
        const char* running;
        const char* named;
    };
    const Case cases[] = {
        {"bert@pc2\r\n", "bert@pc2", "bert@pc2"},
        {"bert@pc2@@1A2\r\n", "bert@pc2@@1A2", "bert@pc2"},
        {"bert@pc2\r\n", "", ""},                     // died while it held the access
        {"bert@pc2\r\n", "carl@pc3", ""},             // another one runs
        {"", "bert@pc2", ""},                         // a holder of an earlier build
        {"bert@p", "bert@pc2", ""},                   // read while it was written
        {"bert@pc2\r\ncarl@pc3\r\n", "bert@pc2", ""}, // not a line of this program
        {"bert\x01@pc2\r\n", "bert\x01@pc2", ""},
    };
    for (const Case& c : cases) {
        testsupport::writeFileBytes(wpf, c.content);
        testsupport::writeFileBytes(wpi, "");
        std::optional<TPresenceMark> running;
        if (*c.running)
            running.emplace(wpi, c.running);
        EXPECT_EQ(WriteAccessHolder(wpf, wpi), c.named) << c.content << " / " << c.running;
    }
    EXPECT_EQ(WriteAccessHolder(dir.file("missing.wpf"), wpi), "");
}

// The widget layer lays the wait panel over the control the caller named.
TEST_F(AccessProtectTest, WaitPanelGoesOverTheGivenControl)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection holder(path);
    std::int32_t held = 0;
    ASSERT_TRUE(holder.Start(nullptr, held));
    std::vector<QWidget*> controls;
    setStoreWaitPanel([&](QWidget* control) {
        controls.push_back(control);
        return openWaitPanel("on control");
    });
    ui.onWait = [&] {
        if (ui.waits.size() == 2)
            holder.Finish(held);
    };
    TAccessProtection mine(path);
    std::int32_t ticket = 0;
    auto* control = reinterpret_cast<QWidget*>(&held);
    EXPECT_TRUE(mine.Start(control, ticket));
    setStoreWaitPanel({});
    EXPECT_EQ(controls, std::vector<QWidget*>{control});
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"on control"});
    EXPECT_EQ(ui.panelsHidden, 1);
    mine.Finish(ticket);
}

TEST_F(AccessProtectTest, PathlessGlobalGrantsAtOnceUntilTheFirstDatabaseLock)
{
    TAccessProtection* before = GlobalAccessProtection;
    std::int32_t ticket = 5;
    EXPECT_TRUE(StartAccess(GlobalAccessProtection, nullptr, ticket));
    EXPECT_EQ(ticket, 0);
    GlobalAccessProtection->Finish(ticket);

    TAccessProtection* lock = nullptr;
    GetAccessProtection(dir.file("a.cvd.wpf"), lock);
    EXPECT_EQ(GlobalAccessProtection, lock);
    EXPECT_EQ(lock->referenceCount(), 2);
    EXPECT_EQ(before->lockFilePath(), ""); // the former global stays valid for whoever kept it

    // The global lock outlives its last user.
    ReleaseAccessProtection(lock);
    EXPECT_EQ(lock, GlobalAccessProtection);
    ReleaseAccessProtection(lock);
    EXPECT_EQ(lock, GlobalAccessProtection);

    TAccessProtection* second = nullptr;
    GetAccessProtection(dir.file("b.cvd.wpf"), second);
    EXPECT_NE(second, GlobalAccessProtection);
    EXPECT_EQ(second->referenceCount(), 1);
    ReleaseAccessProtection(second);
    EXPECT_EQ(second, nullptr);
}

TEST_F(AccessProtectTest, GetSwitchesPathsAndKeepsCaseDistinctPathsApart)
{
    TAccessProtection* first = nullptr;
    GetAccessProtection(dir.file("a.cvd.wpf"), first); // becomes the global lock
    TAccessProtection* lock = nullptr;
    GetAccessProtection(dir.file("b.cvd.wpf"), lock);
    TAccessProtection* upper = nullptr;
    GetAccessProtection(dir.file("B.cvd.wpf"), upper);
    EXPECT_NE(lock, upper);
    TAccessProtection* same = lock;
    GetAccessProtection(dir.file("b.cvd.wpf"), same); // already refers to it: unchanged count
    EXPECT_EQ(lock->referenceCount(), 1);
    // Switching a variable to another path releases the old object.
    GetAccessProtection(dir.file("a.cvd.wpf"), same);
    EXPECT_EQ(same, first);
    EXPECT_EQ(first->referenceCount(), 3);
}

TEST_F(AccessProtectTest, NilObjectAndHarmlessTickets)
{
    std::int32_t ticket = 3;
    EXPECT_FALSE(StartAccess(nullptr, nullptr, ticket));
    ASSERT_EQ(ui.plainMessages.size(), 1u);
    EXPECT_EQ(ui.plainMessages[0], "TAccessProtection=nil");

    TAccessProtection lock(dir.file("x.wpf"));
    std::int32_t t = 0;
    ASSERT_TRUE(lock.Start(nullptr, t));
    lock.Finish(-1);
    lock.Finish(t + 1000);
    EXPECT_TRUE(lock.held());
    lock.Finish(t);
    EXPECT_FALSE(lock.held());
    lock.Finish(t); // returned twice: no harm
    EXPECT_FALSE(lock.held());
}

TEST_F(AccessProtectTest, TicketCounterWrapsToOne)
{
    TAccessProtection lock(dir.file("x.wpf"));
    setTicketCounterForTesting(INT32_MAX - 1);
    EXPECT_EQ(lock.newTicket(), INT32_MAX);
    EXPECT_EQ(lock.newTicket(), 1);
    EXPECT_EQ(lock.newTicket(), 2);
}

// Nobody holds the file, but this user may not make or open its lock file (a read-only stick, a folder of another
// user). Before, ten attempts and the question that another workstation saves, then "you cancelled waiting". Now the
// question says at once that rights are missing, and so does the refusal after it; a file another workstation holds
// is still waited for as before.
TEST_F(AccessProtectTest, ALockFileTheUserMayNotWriteIsToldAsMissingRightsNotAsAnotherStation)
{
    struct Case {
        int error;
        int text;
    };
    const std::string path = dir.file("Data.cvd.wpf");
    for (const Case c : {Case{EACCES, 22}, Case{EROFS, 23}}) {
        SCOPED_TRACE(c.error);
        setFileLockOpenFaultForTesting([&](const std::string& p) { return p == path ? c.error : 0; });
        TAccessProtection* lock = nullptr;
        GetAccessProtection(path, lock);
        const std::size_t waits = ui.waits.size();
        const std::size_t asked = ui.dialogs().requests().size();
        ui.dialogs().answer(mrCancel);
        std::int32_t ticket = 0;
        EXPECT_FALSE(lock->Start(nullptr, ticket));
        EXPECT_EQ(ui.waits.size(), waits) << "nothing to wait for";
        ASSERT_EQ(ui.dialogs().requests().size(), asked + 1);
        EXPECT_EQ(ui.dialogs().requests().back().text, MiniDBTextParam(c.text, path) + "\r" + MiniDBText(24));
        EXPECT_TRUE(WriteAccessRightsMissing());
        EXPECT_EQ(WriteAccessRefusedText(), MiniDBText(25));
        // The rest of the action is refused without asking again, and told the same.
        EXPECT_FALSE(lock->Start(nullptr, ticket));
        EXPECT_EQ(ui.dialogs().requests().size(), asked + 1);
        EXPECT_EQ(WriteAccessRefusedText(), MiniDBText(25));
        ForgetWriteAccessWaitGivenUp();
        EXPECT_FALSE(WriteAccessRightsMissing());
        ReleaseAccessProtection(lock);
    }
    setFileLockOpenFaultForTesting({});

    // Held by another workstation: waited for and asked as ever, and not told as missing rights, also where the file
    // system refuses the lock with EACCES (as some network shares do) rather than EAGAIN.
    for (const int conflictError : {0, EACCES}) {
        SCOPED_TRACE(conflictError);
        setLockConflictErrorForTesting(conflictError);
        TAccessProtection other(path);
        std::int32_t otherTicket = 0;
        ASSERT_TRUE(other.Start(nullptr, otherTicket));
        TAccessProtection mine(path);
        ui.dialogs().answer(mrCancel);
        std::int32_t ticket = 0;
        const std::size_t waits = ui.waits.size();
        EXPECT_FALSE(mine.Start(nullptr, ticket));
        EXPECT_EQ(ui.waits.size(), waits + 9);
        EXPECT_EQ(ui.dialogs().requests().back().text, MiniDBText(12) + "\r" + MiniDBText(14));
        EXPECT_FALSE(WriteAccessRightsMissing());
        other.Finish(otherTicket);
        ForgetWriteAccessWaitGivenUp();
    }
    setLockConflictErrorForTesting(0);
}

// A lock file that cannot be made or opened for any other cause - its folder gone (a stick pulled out, a share not
// mounted behind a link), no room or quota left, an input/output error - is no other station's save either. Before,
// ten attempts, "The client is being saved at another workstation right now", then "you cancelled waiting". Now the
// question says at once what it is, naming the file, and so does the refusal after it.
// Answers as the user does, while the program waits for its user as it does at a question: that forgets the state of
// the action under way (ForgetWriteAccessWaitGivenUp runs whenever the event loop is about to wait).
class WaitingForTheUser : public TScriptedDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        ForgetWriteAccessWaitGivenUp();
        return TScriptedDialogHost::execute(request);
    }
};

TEST_F(AccessProtectTest, ALockFileThatCannotBeMadeIsToldAtOnceWithItsCause)
{
    WaitingForTheUser user;
    const TScopedDialogHost host(&user);
    const std::string gone = dir.file("gone") + "/Data.cvd.wpf";
    const std::string path = dir.file("Data.cvd.wpf");
    struct Case {
        std::string file;
        int error; // injected; 0: as the system answers
        int cause;
    };
    const Case cases[] = {
        {gone, 0, ENOENT},      {path, ENOENT, ENOENT}, {path, ENOSPC, ENOSPC},
        {path, EDQUOT, EDQUOT}, {path, EIO, EIO},       {path, ELOOP, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        setFileLockOpenFaultForTesting([&](const std::string& p) { return p == c.file ? c.error : 0; });
        TAccessProtection* lock = nullptr;
        GetAccessProtection(c.file, lock);
        const std::size_t waits = ui.waits.size();
        const std::size_t asked = user.requests().size();
        user.answer(mrCancel);
        std::int32_t ticket = 0;
        EXPECT_FALSE(lock->Start(nullptr, ticket));
        EXPECT_EQ(ui.waits.size(), waits) << "nothing to wait for";
        ASSERT_EQ(user.requests().size(), asked + 1);
        const std::string told = LockFileFaultText(c.cause, c.file);
        EXPECT_EQ(told, withValues(MiniDBText(27), {c.file, FileFaultText(c.cause)}));
        EXPECT_EQ(user.requests().back().text, told + "\r" + MiniDBText(28));
        EXPECT_EQ(WriteAccessLockFault(), (TLockFileFault{c.file, c.cause}));
        EXPECT_FALSE(WriteAccessRightsMissing());
        EXPECT_EQ(WriteAccessRefusedText(), withValues(MiniDBText(29), {told}));
        ForgetWriteAccessWaitGivenUp();
        ReleaseAccessProtection(lock);
    }
    setFileLockOpenFaultForTesting({});
    // The causes each in their own words.
    EXPECT_NE(FileFaultText(ENOENT), FileFaultText(ENOSPC));
    EXPECT_NE(FileFaultText(EIO), FileFaultText(EDQUOT));
    EXPECT_NE(FileFaultText(EIO).find(lngTranslated("Ein-/Ausgabefehler des Datentr\xC3\xA4gers")), std::string::npos);
}

// The client's folder is open to the user; only the lock file is another user's, who kept it to himself. Before, "You
// may not write in the client's folder"; now the message names that file and its owner.
TEST_F(AccessProtectTest, ALockFileOfAnotherUserInAWritableFolderIsToldAsThatFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs a second user";
    if (!testsupport::othersCanReach(dir.path()))
        GTEST_SKIP() << "the temporary folder " << dir.path() << " lies in a folder closed to other users";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("shared");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/Data.cvd.wpf";
    testsupport::writeFileBytes(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string expected = withValues(MiniDBText(30), {path, "root"});
    ui.dialogs().answer(mrCancel);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            TAccessProtection lock(path);
            std::int32_t ticket = 0;
            const bool refused = !lock.Start(nullptr, ticket) && WriteAccessRightsMissing();
            std::_Exit(refused && LockFileFaultText(WriteAccessLockFault()) == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Where the folder itself is closed to the user, the folder is named as before.
    EXPECT_EQ(LockFileFaultText(EACCES, dir.file("closed/Data.cvd.wpf")),
              MiniDBTextParam(22, dir.file("closed/Data.cvd.wpf")));
}

} // namespace
