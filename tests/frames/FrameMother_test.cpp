// The frame base: edit protocol against another workstation, cancel, delete, reactivate, duplicate, keys and the
// shared save sequence, on the key-groups table (the base alone, no page of its own).
#include "FramesTestSupport.h"

#include "frames/FrameGroupsUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "support/SilentWaitPanel.h"

#include <algorithm>

namespace
{

class FrameMotherTest : public FramesDbTest
{
protected:
    std::string ownLocks() { return db->itemsLock()->readOwnEntry(); }
    TFrameMother page{GroupsPageSpec()};
};

TEST_F(FrameMotherTest, EditingReloadsTestsTheRightAndTakesTheRecordLock)
{
    page.ShowItem(10);
    // Another workstation renamed the record meanwhile: the edit starts from the stored state.
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { other.setField(10, "n", "Alpha 2"); });
    }
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(db->getField(10, "n"), "Alpha 2");
    EXPECT_NE(ownLocks().find("10"), std::string::npos);
    EXPECT_TRUE(page.Look.buttons[SaveBtn].visible);
    EXPECT_FALSE(page.Look.buttons[NewBtn].visible);
    EXPECT_TRUE(page.Look.inputsEditable);
    EXPECT_FALSE(page.Look.listEnabled);

    page.CancelBtnClick();
    auth.Levels[UserCanEditSystems] = UaNo;
    EXPECT_FALSE(page.BeginEdit());
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameMotherTest, ALockHeldElsewhereNamesThatWorkstationAndKeepsViewMode)
{
    TOtherWorkstation bert(folder(), "Kunde");
    ASSERT_TRUE(bert.lock(10));
    page.ShowItem(10);
    EXPECT_FALSE(page.BeginEdit());
    EXPECT_EQ(page.EditState, esView);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_NE(dialogs.last().text.find("bert"), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameMotherTest, ARecordDeletedMeanwhileShowsThePageTextAndReleasesTheLock)
{
    page.ShowItem(10);
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { EXPECT_TRUE(other.deleteRecord(10)); });
    }
    EXPECT_FALSE(page.BeginEdit());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameGroupsText(1)});
    EXPECT_EQ(ownLocks(), "");
    EXPECT_EQ(page.EditState, esView);
}

// The page as a view: its controls' stand-in for the wait panel.
class TWaitOverPage : public IMotherView
{
public:
    QWidget* waitParent() const override { return reinterpret_cast<QWidget*>(const_cast<TWaitOverPage*>(this)); }
};

// Another workstation's write access: bert's, held by a lock object of its own on the same file, while bert also
// holds a record; released after the given number of waits (0: held on).
class KeptOutTest : public FrameMotherTest
{
protected:
    void SetUp() override
    {
        FrameMotherTest::SetUp();
        page.setView(&view);
        setStoreWaitPanel([this](QWidget* control) -> std::unique_ptr<IWaitPanel> {
            panels.push_back(control);
            return std::make_unique<TSilentWaitPanel>();
        });
        setStoreWait([this](int) {
            if (++waits == releaseAfter && other.held())
                other.Finish(otherTicket);
        });
    }
    void TearDown() override
    {
        if (other.held())
            other.Finish(otherTicket);
        bert.reset();
        setStoreWaitPanel({});
        page.setView(nullptr);
        FrameMotherTest::TearDown();
    }
    void keepOut(int waitsBeforeRelease)
    {
        bert.emplace(folder(), "Kunde");
        ASSERT_TRUE(bert->lock(11));
        releaseAfter = waitsBeforeRelease;
        setWorkstationNames("bert", "pc2"); // the name the holder leaves
        const bool taken = other.Start(nullptr, otherTicket);
        setWorkstationNames("anna", "pc1");
        ASSERT_TRUE(taken);
    }
    std::vector<TDialogRequest> questions() const
    {
        std::vector<TDialogRequest> asked;
        for (const auto& r : dialogs.requests())
            if (!r.buttons.empty() && r.buttons.front().modalResult == mrRetry)
                asked.push_back(r);
        return asked;
    }

    TWaitOverPage view;
    std::optional<TOtherWorkstation> bert;
    TAccessProtection other{dataFile() + ".wpf"};
    std::int32_t otherTicket = 0;
    int waits = 0;
    int releaseAfter = 0;
    std::vector<QWidget*> panels;
};

// Before, the reload and the record lock that start an edit waited for the write access without a panel over the
// page: the page sat still for seconds. Now the wait shows over the page, as a save's does.
TEST_F(KeptOutTest, EditingWaitsForTheWriteAccessOverThePage)
{
    keepOut(4);
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(panels, std::vector<QWidget*>{view.waitParent()});
    EXPECT_TRUE(questions().empty());
    EXPECT_NE(ownLocks().find("10"), std::string::npos);
}

// Before, a save kept out by another workstation's save longer than the wait showed "Cannot write file" and the path
// in English with OK only, then "Der Dateizugriff wird ... blockiert."; the user could not wait on. Now the user is
// asked, with the workstation that saves named: Try again waits on, Cancel leaves the record unsaved in edit mode
// and says that nothing was saved; the next save writes it.
TEST_F(KeptOutTest, ASaveKeptOutAsksAndCancelLeavesTheRecordUnsaved)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "Gamma";
    keepOut(0);
    const std::string before = fileBytes();
    dialogs.answer(mrRetry);
    dialogs.answer(mrCancel);

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::WriteRefused);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(page.Values["n"], "Gamma");
    const auto asked = questions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, MiniDBTextParam(13, "bert@pc2") + "\r" + MiniDBText(14));
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{MiniDBText(15)});
    EXPECT_EQ(panels.size(), 2u) << "over the page in both rounds";
    int refusalsLogged = 0;
    for (int i = statusLog.firstIndex(); i < statusLog.count(); ++i)
        refusalsLogged += statusLog.entry(i).code == Status::CannotCreateFile ? 1 : 0;
    EXPECT_EQ(refusalsLogged, 2);

    other.Finish(otherTicket);
    ForgetWriteAccessWaitGivenUp(); // the user's next action
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(10, "n"), "Gamma");
}

// The system ends the program while the save's question stands: the desktop's signal leaves the box as closed and
// nobody answers from then on; the display's death ends it from inside the box, where nothing after it runs (the
// toolkit's exit). What the end tells goes to the error log and is kept for the next start.
class EndedAtTheQuestion : public IDialogHost
{
public:
    struct TExited {
    };
    explicit EndedAtTheQuestion(bool byExit) : m_byExit(byExit) {}
    TDialogAnswer execute(const TDialogRequest&) override
    {
        const auto log = [this](std::string_view text) { logged.push_back(std::string(text)); };
        const auto keep = [this](const TToldText& text) { kept.push_back(text.shown()); };
        if (m_byExit) {
            const TNobodyAnswers end(log, keep);
            tellAccountsCutOff();
            throw TExited();
        }
        ended.emplace(log, keep);
        return {};
    }
    std::optional<TNobodyAnswers> ended;
    std::vector<std::string> logged;
    std::vector<std::string> kept;

private:
    bool m_byExit;
};

// Before, a save whose write-access question the system's end left said "you cancelled waiting" in the error log
// only, and the next start said nothing; at the display's death nothing at all. Now the end keeps one text for the
// next start, saying that the system ended the program and nothing was saved.
TEST_F(KeptOutTest, ASaveCutOffAtTheWriteAccessWaitIsToldAtTheNextStart)
{
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "the display died" : "a terminating signal");
        page.ShowItem(10);
        ASSERT_TRUE(page.BeginEdit());
        page.Values["n"] = "Gamma";
        keepOut(0);
        const std::string before = fileBytes();
        EndedAtTheQuestion end(byExit);
        {
            const TScopedDialogHost host(&end);
            if (byExit)
                EXPECT_THROW((void)page.SaveBtnClick(), EndedAtTheQuestion::TExited);
            else
                EXPECT_EQ(page.SaveBtnClick(), TSaveResult::WriteRefused);
        }
        // The end closes the page: its edit gives the record back, and what waited for that is told.
        page.CancelBtnClick();
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(end.kept, std::vector<std::string>{MiniDBText(18)});
        EXPECT_NE(std::find(end.logged.begin(), end.logged.end(), MiniDBText(18)), end.logged.end());
        EXPECT_EQ(std::find(end.logged.begin(), end.logged.end(), MiniDBText(15)), end.logged.end());
        end.ended.reset();
        other.Finish(otherTicket);
        bert.reset();
        ForgetWriteAccessWaitGivenUp();
    }
}

TEST_F(FrameMotherTest, CancelReleasesTheLockAndShowsTheStoredValues)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "getippt";
    page.CancelBtnClick();
    EXPECT_EQ(page.Values["n"], "Alpha");
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(ownLocks(), "");
    TOtherWorkstation bert(folder(), "Kunde");
    EXPECT_TRUE(bert.lock(10));
}

TEST_F(FrameMotherTest, DeleteWithoutARecordOnlyClears)
{
    page.KillBtnClick();
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(page.CurrentId, 0);
}

TEST_F(FrameMotherTest, DeleteOfARecordDeletedElsewhereInformsAndAsksNothing)
{
    page.ShowItem(10);
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { EXPECT_TRUE(other.deleteRecord(10)); });
    }
    page.KillBtnClick();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Dieser Datensatz war bereits gelöscht.");
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_TRUE(history.empty());
}

// Notes the write-access ticket counter when the question is asked: a write access taken afterwards draws a ticket.
class TicketAtQuestion : public IDialogHost
{
public:
    TicketAtQuestion(TScriptedDialogHost& inner, TAccessProtection& access) : m_inner(inner), m_access(access) {}
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        ticket = m_access.newTicket();
        return m_inner.execute(request);
    }
    std::int32_t ticket = 0;

private:
    TScriptedDialogHost& m_inner;
    TAccessProtection& m_access;
};

TEST_F(FrameMotherTest, AnsweringNoLeavesTheFileAndTakesNoWriteAccess)
{
    page.ShowItem(10);
    const std::string before = fileBytes();
    TicketAtQuestion watch(dialogs, *db->writeAccess());
    TScopedDialogHost scoped(&watch);
    dialogs.answer(mrNo);
    page.KillBtnClick();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "\"Alpha\" wirklich löschen?");
    EXPECT_EQ(db->writeAccess()->newTicket(), watch.ticket + 1) << "no write access after the answer";
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page.CurrentId, 10);
    EXPECT_TRUE(history.empty());
}

TEST_F(FrameMotherTest, YesSoftDeletesRemovesTheLinksOnBothSidesAndLogsOnce)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(10, 30, 7, 4);
    }
    page.ShowItem(10);
    dialogs.answer(mrYes);
    page.KillBtnClick();
    EXPECT_FALSE(activeInFile(10));
    EXPECT_FALSE(linkedInFile(10, 4, 30));
    EXPECT_FALSE(linkedInFile(30, 7, 10));
    EXPECT_EQ(history, std::vector<std::string>{"Del 10 Alpha"});
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(ownLocks(), "");
}

// Before, "v" was removed under the record lock alone, so a stale copy of the record was written back over the
// stored one; now the reload under the write access decides.
TEST_F(FrameMotherTest, ReactivateWritesUnderWriteAccessAfterAReload)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        ASSERT_TRUE(db->deleteRecord(11));
    }
    page.ShowItem(11);
    EXPECT_TRUE(page.ListPopupPopup().reactivateEnabled);
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { other.setField(11, "r", "von bert"); });
    }
    EXPECT_TRUE(page.ReactivateEntry1Click());
    EXPECT_EQ(fieldInFile(11, "v"), "");
    EXPECT_EQ(fieldInFile(11, "r"), "von bert") << "the other workstation's change stays";
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameMotherTest, ReactivateRefusesARecordNoLongerInactiveOrOfAnotherKind)
{
    for (const bool purge : {false, true}) {
        {
            TWriteAccess access(*db);
            (void)db->reloadDB();
            TUpdateBracket update(*db);
            ASSERT_TRUE(db->deleteRecord(11));
        }
        page.ShowItem(11);
        {
            TOtherWorkstation bert(folder(), "Kunde");
            bert.change([purge](TMiniDB& other) {
                if (purge)
                    EXPECT_TRUE(other.purgeRecord(11));
                else
                    other.deleteField(11, "v");
            });
        }
        const std::string stored = fileBytes();
        const std::size_t before = boxes(TMsgDlgType::Information).size();
        EXPECT_FALSE(page.ReactivateEntry1Click()) << purge;
        EXPECT_EQ(fileBytes(), stored) << purge;
        EXPECT_FALSE(db->hasWriteAccess());
        // The user hears why nothing happened.
        ASSERT_EQ(boxes(TMsgDlgType::Information).size(), before + 1) << purge;
        EXPECT_EQ(boxes(TMsgDlgType::Information).back(), FrameMotherText(purge ? 4 : 3));
    }
}

TEST_F(FrameMotherTest, DuplicateOpensTheCopyForEditing)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.DuplicateItem());
    EXPECT_NE(page.CurrentId, 10);
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(db->getField(page.CurrentId, "n").rfind("Alpha", 0), 0u);
    EXPECT_NE(ownLocks().find(std::to_string(page.CurrentId)), std::string::npos);
    EXPECT_FALSE(page.DuplicateItem()) << "only in view mode";
}

TEST_F(FrameMotherTest, ADuplicateThatFailsShowsCoreText113)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(10, 20, 7, 6);
    }
    TOtherWorkstation bert(folder(), "Kunde");
    ASSERT_TRUE(bert.lock(20));
    page.ShowItem(10);
    EXPECT_FALSE(page.DuplicateItem());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{CoreText(113)});
    EXPECT_EQ(page.CurrentId, 10);
    EXPECT_EQ(page.EditState, esView);
}

TEST_F(FrameMotherTest, ShortcutLettersActOnlyThroughVisibleEnabledButtons)
{
    EXPECT_FALSE(page.HandleShortcutKey('S')) << "no save button in view mode";
    EXPECT_FALSE(page.HandleShortcutKey('E')) << "nothing to edit";
    EXPECT_FALSE(page.HandleShortcutKey('X'));
    page.ShowItem(10);
    page.Look.buttons[EdBtn].enabled = false;
    EXPECT_FALSE(page.HandleShortcutKey('E'));
    page.Look.buttons[EdBtn].enabled = true;
    EXPECT_TRUE(page.HandleShortcutKey('E'));
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_FALSE(page.HandleShortcutKey('N')) << "no new button while editing";
    EXPECT_TRUE(page.HandleShortcutKey('D')) << "handled, though it does nothing while editing";
    EXPECT_EQ(page.CurrentId, 10);
    EXPECT_TRUE(page.HandleShortcutKey('S'));
    EXPECT_EQ(page.EditState, esView);
    EXPECT_TRUE(page.HandleShortcutKey('N'));
    EXPECT_EQ(page.EditState, esNew);
}

struct KeyCase {
    char32_t ch;
    bool refused;
};

class TypingInViewMode : public FrameMotherTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(TypingInViewMode, LettersDigitsAndBlanksBeepAndShowTheHint)
{
    page.ShowItem(10);
    EXPECT_EQ(page.EdKeyPress(true, GetParam().ch), GetParam().refused);
    EXPECT_EQ(beeps, GetParam().refused ? 1 : 0);
    EXPECT_EQ(dialogs.requests().size(), GetParam().refused ? 1u : 0u);
    EXPECT_FALSE(page.EdKeyPress(false, GetParam().ch)) << "an editable field takes everything";
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_FALSE(page.EdKeyPress(true, GetParam().ch)) << "edit mode takes everything";
}

// An arrow key types no character (0).
INSTANTIATE_TEST_SUITE_P(Keys, TypingInViewMode,
                         ::testing::Values(KeyCase{U'a', true}, KeyCase{U'Z', true}, KeyCase{U'7', true},
                                           KeyCase{U' ', true}, KeyCase{0, false}, KeyCase{U'-', false},
                                           KeyCase{U'ä', false}));

TEST_F(FrameMotherTest, RefreshLeavesAnEditAloneAndSelectItemIsRefusedWhileEditing)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "getippt";
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { other.setField(11, "r", "x"); });
    }
    (void)db->reloadDB();
    page.Refresh();
    EXPECT_EQ(page.Values["n"], "getippt");
    EXPECT_EQ(page.DbChangeCount, db->changeCounter());
    EXPECT_FALSE(page.SelectItem(11));
    EXPECT_EQ(page.CurrentId, 10);
    page.CancelBtnClick();
    EXPECT_TRUE(page.SelectItem(11));
}

// A record list that keeps its marked line through a refill, as the listing frame does.
class TMarkingList : public IMotherView
{
public:
    void selectListId(std::int32_t id) override { marked = id; }
    std::int32_t selectedListId() const override { return marked; }
    std::int32_t marked = 0;
};

// A bulk delete or an import removes the shown record, then all views are refreshed: the page shows it no more (unless
// deleted entries are listed, where it may be reactivated), and no line stays marked beside the empty form.
TEST_F(FrameMotherTest, ARefreshShowsNoRecordDeletedMeanwhileAndMarksNoLineBesideAnEmptyForm)
{
    TMarkingList list;
    page.setView(&list);
    struct Case {
        const char* what;
        std::int32_t id;
        bool deletedListed;
        bool shownAfter;
    };
    const Case cases[] = {
        {"deleted entries hidden", 10, false, false},
        {"deleted entries listed", 11, true, true},
    };
    for (const Case& c : cases) {
        page.ShowDeletedEntries1Click(c.deletedListed);
        page.ShowItem(c.id);
        const std::string name = page.Values["n"];
        {
            TOtherWorkstation bert(folder(), "Kunde");
            bert.change([&](TMiniDB& other) { EXPECT_TRUE(other.deleteRecord(c.id)); });
        }
        (void)db->reloadDB();
        page.Refresh();
        const std::int32_t expected = c.shownAfter ? c.id : 0;
        EXPECT_EQ(page.CurrentId, expected) << c.what;
        EXPECT_EQ(list.marked, expected) << c.what;
        EXPECT_EQ(page.Values["n"], c.shownAfter ? name : "") << c.what;
        EXPECT_EQ(page.Look.buttons[EdBtn].visible, c.shownAfter) << c.what;
        EXPECT_EQ(page.Look.buttons[KillBtn].visible, c.shownAfter) << c.what;
    }

    // A page cleared while its list kept the line marked: the refreshed list marks nothing.
    page.ShowDeletedEntries1Click(false);
    page.ClearItem();
    list.marked = 10;
    page.Refresh();
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_EQ(list.marked, 0);
    page.setView(nullptr);
}

// A new record whose save stopped at a refused link is saved by that save, with its "New" line: a cancel writes no
// second one, nor does a cancel of an existing record's edit.
TEST_F(FrameMotherTest, AStoppedSaveWritesTheNewLineWithTheRecord)
{
    TPageSpec spec = GroupsPageSpec();
    spec.historyOnSave = true;
    TFrameMother logged{spec};
    TLinkingFrame cylinders;
    cylinders.LinkKind = 6;
    logged.LinkFrames = {&cylinders};
    logged.NewBtnClick();
    logged.Values["n"] = "Gamma";
    logged.Values["ks"] = "1";
    cylinders.SetOwnerRecord(0, 1);
    cylinders.EnterLinkEdit();
    cylinders.StartLinkEdit(0);
    int line = -1;
    for (int i = 0; i < static_cast<int>(cylinders.CheckLines.size()); ++i)
        if (cylinders.CheckLines[static_cast<std::size_t>(i)].id == 20)
            line = i;
    ASSERT_GE(line, 0);
    cylinders.SetChecked(line, true);
    TOtherWorkstation bert(folder(), "Kunde");
    ASSERT_TRUE(bert.lock(20));
    ASSERT_EQ(logged.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = logged.CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(history, std::vector<std::string>{"New " + std::to_string(id) + " Gamma"});

    logged.CancelBtnClick();
    EXPECT_EQ(history, std::vector<std::string>{"New " + std::to_string(id) + " Gamma"});
    EXPECT_EQ(logged.EditState, esView);

    ASSERT_TRUE(logged.BeginEdit());
    logged.CancelBtnClick();
    EXPECT_EQ(history.size(), 1u);
}

// The store refuses a save after the page wrote it when the file that carries its change-log lines cannot be
// written: the file stays as it was, and the page edits the user's input again, so that Save writes it
// once the cause is gone.
struct RefusedSaveCase {
    const char* name;
    bool newRecord;
};

class RefusedSaveTest : public FrameMotherTest, public ::testing::WithParamInterface<RefusedSaveCase>
{
protected:
    bool cylinderChecked(const TLinkingFrame& frame)
    {
        for (const TLinkLine& line : frame.CheckLines)
            if (line.id == 20)
                return line.checked;
        return false;
    }
};

TEST_P(RefusedSaveTest, ThePageEditsTheInputAgainAndTheNextSaveWritesIt)
{
    TLinkingFrame cylinders;
    cylinders.LinkKind = 6;
    page.LinkFrames = {&cylinders};
    if (GetParam().newRecord) {
        page.NewBtnClick();
        page.Values["ks"] = "1";
        cylinders.SetOwnerRecord(0, 1);
    } else {
        page.ShowItem(10);
        ASSERT_TRUE(page.BeginEdit());
        cylinders.SetOwnerRecord(10, 1);
    }
    page.Values["n"] = "Gamma";
    cylinders.EnterLinkEdit();
    cylinders.StartLinkEdit(0);
    for (int i = 0; i < static_cast<int>(cylinders.CheckLines.size()); ++i)
        if (cylinders.CheckLines[static_cast<std::size_t>(i)].id == 20)
            cylinders.SetChecked(i, true);
    ASSERT_TRUE(cylinderChecked(cylinders));
    const int editState = page.EditState;
    TJournaledSaves saves(*db, folder());
    saves.refuse();
    const std::string before = fileBytes();

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::SaveRefused);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 1u) << "the store names the file it could not write";
    EXPECT_EQ(page.EditState, editState);
    EXPECT_TRUE(page.Look.buttons[SaveBtn].visible);
    EXPECT_EQ(page.Values["n"], "Gamma");
    EXPECT_TRUE(cylinders.LinkEditMode);
    EXPECT_TRUE(cylinderChecked(cylinders));
    if (GetParam().newRecord)
        EXPECT_EQ(page.CurrentId, 0) << "the record the refused save made is gone with it";
    else
        EXPECT_NE(ownLocks().find("10"), std::string::npos) << "still edited here";

    saves.allow();
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    EXPECT_EQ(fieldInFile(id, "n"), "Gamma");
    EXPECT_TRUE(linkedInFile(id, 6, 20));
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(ownLocks(), "");
}

INSTANTIATE_TEST_SUITE_P(Records, RefusedSaveTest,
                         ::testing::Values(RefusedSaveCase{"Edited", false}, RefusedSaveCase{"New", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second name made for the data file while it is open: every save the page tries is refused and said so, the page
// stays in edit mode with the input, and nothing is listed as saved. Once the other name is gone, Save writes it.
TEST_F(FrameMotherTest, EveryRefusedSaveIsToldAsRefusedAndNothingIsListedAsSaved)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "Gamma";
    const std::string second = folder() + "/Zweit.cvd";
    std::filesystem::create_hard_link(dataFile(), second);
    const std::string before = fileBytes();
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(page.SaveBtnClick(), TSaveResult::SaveRefused);
        EXPECT_EQ(fileBytes(), before);
        const std::vector<std::string> told = boxes(TMsgDlgType::Error);
        ASSERT_EQ(told.size(), attempt) << "told each time: " << told.front() << " / " << told.back();
        EXPECT_NE(told.back().find(MiniDBTextParam(21, dataFile())), std::string::npos) << told.back();
        EXPECT_EQ(page.EditState, esEditing);
        EXPECT_EQ(page.Values["n"], "Gamma");
        EXPECT_LT(viewState().gSessionItems().indexOf(10), 0) << "not listed as saved";
        EXPECT_NE(ownLocks().find("10"), std::string::npos) << "still edited here";
    }
    EXPECT_EQ(db->getField(10, "n"), "Alpha") << "memory holds the file as it is";

    std::filesystem::remove(second);
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(10, "n"), "Gamma");
    EXPECT_EQ(page.EditState, esView);
    EXPECT_GE(viewState().gSessionItems().indexOf(10), 0);
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 3u);
}

TEST_F(FrameMotherTest, SavingWithoutANameWritesNothing)
{
    page.NewBtnClick();
    page.Values["n"] = "   ";
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::EmptyName);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page.EditState, esNew);
}

} // namespace

namespace
{

TEST(FieldList, IsRegisteredWhileItLivesAndOwnsItsEntries)
{
    struct Counted : TFieldEntry {
        explicit Counted(int& gone) : m_gone(gone) {}
        ~Counted() override { ++m_gone; }
        int& m_gone;
    };
    int gone = 0;
    const std::size_t before = AllFieldLists().size();
    {
        TFieldList list(7, nullptr);
        EXPECT_EQ(list.kind(), 7);
        EXPECT_EQ(list.Reference1, nullptr);
        ASSERT_EQ(AllFieldLists().size(), before + 1);
        EXPECT_EQ(AllFieldLists().back(), &list);
        list.add(std::make_unique<Counted>(gone));
        list.add(std::make_unique<Counted>(gone));
        TFrameMother page{GroupsPageSpec()};
        EXPECT_EQ(page.FieldList->kind(), kKindGroup);
        EXPECT_EQ(AllFieldLists().size(), before + 2);
    }
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(AllFieldLists().size(), before);
}

} // namespace
