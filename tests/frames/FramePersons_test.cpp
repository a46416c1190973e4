// The key-holders page without widgets: the save with its trims, dates, history and warnings, a stopped save and
// its retry, delete rules, the final destruction's order, number suggestions, date steps and e-mail addresses.
#include "FramesTestSupport.h"

#include "frames/FramePersonsUnit.h"
#include "shell/MainCommands.h"
#include "shell/ProgramFiles.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/LogFilesLock.h"
#include "store/ReceiptIndex.h"
#include "store/CoreWords.h"
#include "store/KindWords.h"
#include "support/FakeServices.h"
#include "support/LanguageTables.h"
#include "support/FixtureLines.h"
#include "store/MiniDBGuards.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{

// Fixture for the tests that drive the persons page through its click methods and `Values`, then
// check the data file, the recorded boxes and `history`. `page` is a member, so it is constructed
// before `SetUp` runs; the steps that need the database wait for `SetupPage` at the end of
// `SetUp`.
class FramePersonsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the lines below already use its `db`.
        FramesDbTest::SetUp();
        InitCoreWords();
        // The formatters go in before the rebuild, so that the list texts of the records already
        // in the table are built with them.
        InstallKindFormatters(*db);
        db->rebuildListTexts();
        // The hook notes whether the bracket was still open when the line was written. A line
        // logged after its save gains the prefix "outside its save: ", so the exact comparisons
        // with `history` fail for a wrong moment as well as for a wrong text.
        personsHistory().logNew = [this](const TUpdateBracket& change, std::int32_t id, std::string_view name) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "New " + std::to_string(id) +
                              " " + std::string(name));
        };
        // A rename is noted as old and new name with ">" between them, such as "Ren 50 Erika
        // Muster>Erika Beispiel", with the same prefix for a closed bracket.
        personsHistory().logRename = [this](const TUpdateBracket& change, std::int32_t id, std::string_view o,
                                            std::string_view n) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Ren " + std::to_string(id) +
                              " " + std::string(o) + ">" + std::string(n));
        };
        // The mute flag is global and outlives a test. It is cleared here and again in `TearDown`,
        // since a box ticked in one test would silence the number check in the next.
        PersonsNrCheckMuted() = false;
        page.SetupPage();
    }
    void TearDown() override
    {
        // The history hooks hold this fixture's `this`, and tests put lambdas over their own
        // locals into the purge steps. Both must go before the fixture does.
        resetPersonsHistory();
        resetPersonPurgeSteps();
        PersonsNrCheckMuted() = false;
        FramesDbTest::TearDown();
    }
    // Writes a person straight into the store, without the page and its checks, and returns the
    // new id. An empty `nr` leaves the field "Nr" unwritten instead of storing an empty one.
    std::int32_t person(const std::string& name, const std::string& nr = "")
    {
        std::int32_t id = 0;
        // The write access is declared before the bracket. Destructors run in reverse order, so
        // the bracket closes while the access is still held; the other order would end the change
        // without it.
        TWriteAccess access(*db);
        EXPECT_TRUE(access.held());
        TUpdateBracket update(*db);
        id = db->newRecord(kKindPerson);
        db->setField(id, "n", name);
        if (!nr.empty())
            db->setField(id, "Nr", nr);
        // Comes after the fields, because the list text is built from what the record holds by
        // then.
        db->updateListText(id);
        return id;
    }
    // Stores the value as given, which lets a test plant content that the page would not save
    // itself, such as "bald" as a leaving date.
    void setField(std::int32_t id, const char* code, const std::string& value)
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(id, code, value);
    }
    // Leaves the page in its new-record state with only the name typed; no record is stored until
    // the test saves.
    void startNew(const std::string& name)
    {
        page.NewBtnClick();
        page.Values["n"] = name;
    }

    TFramePersons page;
};

} // namespace

// Follows one person through two saves. The first creates the record from untidy input, the second
// renames it, and each must add exactly one history line.
TEST_F(FramePersonsTest, ASaveTrimsStoresDatesAndWritesItsHistoryAndLogLine)
{
    startNew("  Erika Muster  ");
    page.Values["Abt"] = " Technik ";
    page.Values["Out"] = "31.12.2025";
    // Text that is no date does not stop the save: the field is stored empty, while "31.12.2025"
    // above becomes "2025-12-31".
    page.Values["Insp"] = "kein Datum";
    page.Values["ext"] = "1";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(fieldInFile(id, "n"), "Erika Muster");
    EXPECT_EQ(fieldInFile(id, "Abt"), "Technik");
    EXPECT_EQ(fieldInFile(id, "Out"), "2025-12-31");
    EXPECT_EQ(fieldInFile(id, "Insp"), "");
    EXPECT_EQ(fieldInFile(id, "ext"), "1");
    // The click is looked for anywhere in the status log, because other entries may stand before
    // or after it.
    std::vector<std::string> lines;
    (void)statusLog.listToStrings(lines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("User clicked: SAVE Person") != std::string::npos;
    }));

    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "Erika Beispiel";
    // Clearing the tick must reach the file too. The rename line below carries the trimmed old
    // name, as the first save stored it.
    page.Values["ext"] = "";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(id, "ext"), "");
    EXPECT_EQ(history, (std::vector<std::string>{"New " + std::to_string(id) + " Erika Muster",
                                                 "Ren " + std::to_string(id) + " Erika Muster>Erika Beispiel"}));
}

// The unreadable date empties its own field only; the name is still loaded.
TEST_F(FramePersonsTest, AStoredLeavingDateThatIsNoDateShowsEmpty)
{
    const std::int32_t id = person("Otto");
    setField(id, "Out", "bald");
    page.ShowItem(id);
    EXPECT_EQ(page.Values["Out"], "");
    EXPECT_EQ(page.Values["n"], "Otto");
}

// A save can write the person and still fail at the link to the building. The page then has to
// stay on that record, so that the retry completes it and does not create a second person.
TEST_F(FramePersonsTest, ARefusedBuildingLinkKeepsLockAndRecordAndTheRetrySavesIntoIt)
{
    startNew("Neu");
    page.SelectedBuilding = 41;
    // Bert locks the building before the save, so the person's own fields can be written but the
    // link to 41 cannot.
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    ASSERT_TRUE(bert->lock(41));
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = page.CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_NE(page.EditState, esView);
    EXPECT_FALSE(db->hasWriteAccess());
    // A refused lock for bert is the proof that the page still holds the record, although the
    // write access was given back.
    EXPECT_FALSE(bert->lock(id)) << "the page keeps the person's lock";
    EXPECT_EQ(fieldInFile(id, "n"), "Neu") << "no nameless person is left behind";
    // The person the stopped save wrote has its line from that very save.
    EXPECT_EQ(history, std::vector<std::string>{"New " + std::to_string(id) + " Neu"});

    // With building 41 free, the same click goes through. The id is unchanged, the link of kind 2
    // is in the file, and the history does not grow.
    bert->unlock(41);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_TRUE(linkedInFile(id, 2, 41));
    EXPECT_EQ(history, std::vector<std::string>{"New " + std::to_string(id) + " Neu"}) << "once";
}

// " max " meets the stored "Max": the comparison ignores outer blanks and case. Neither box stops
// the save, since the record is active in the file afterwards.
TEST_F(FramePersonsTest, EqualNamesWarnAfterSavingAndUsedNumbersInformUntilMuted)
{
    const std::int32_t other = person("Max", "7");
    startNew(" max ");
    page.Values["Nr"] = "7";
    // One answer for each of the two boxes. The last argument of the second is the box's tick;
    // false keeps the number check on for later saves.
    dialogs.answer(mrOk);
    dialogs.answer(mrOk, {}, false);
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    EXPECT_EQ(boxes(TMsgDlgType::Warning), std::vector<std::string>{FramePersonsText(12)});
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    // `rfind` with position 0 tests for a prefix: the text must begin with the message that names
    // "Max", whatever follows it.
    EXPECT_EQ(boxes(TMsgDlgType::Information)[0].rfind(FramePersonsText1(22, "Max"), 0), 0u);
    EXPECT_TRUE(activeInFile(id));
    (void)other;

    // Unchanged and emptied numbers are never checked.
    ASSERT_TRUE(page.BeginEdit());
    // The number stays "7", which the other person still has, yet only the name changed, so the
    // count of information boxes stays at 1.
    page.Values["n"] = "Moritz";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["Nr"] = "";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);

    // Ticked once, the information stays away.
    ASSERT_TRUE(page.BeginEdit());
    // The number was emptied just before, so "7" is a change again and is checked. This raises the
    // count to 2, and the tick given here sets the mute flag.
    page.Values["Nr"] = "7";
    dialogs.answer(mrOk, {}, true);
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_TRUE(PersonsNrCheckMuted());
    ASSERT_TRUE(page.BeginEdit());
    page.Values["Nr"] = "";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    ASSERT_TRUE(page.BeginEdit());
    // The same change from empty to "7" that caused a box before. With the flag set, the count
    // stays at 2.
    page.Values["Nr"] = "7";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 2u);
}

// Runs the delete twice on one person: refused while a key counts as held, then carried out once
// only the lost key still names them.
TEST_F(FramePersonsTest, DeleteIsRefusedForEveryHeldKeyButNotForLostOnes)
{
    const std::int32_t id = person("Halter");
    // Both keys name the person in "own", one with an "E" entry and one with an "F" entry. Only
    // the "E" entry counts, hence 1 and not 2.
    setField(30, "own", "E" + std::to_string(id) + "=1|2024-01-02");
    setField(31, "own", "F" + std::to_string(id) + "=1|2024-01-02");
    EXPECT_EQ(PersonHoldingsCount(id), 1);
    page.ShowItem(id);
    page.KillBtnClick();
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FramePersonsText(15)});
    EXPECT_TRUE(activeInFile(id));

    // Key 31 keeps its "F" entry, so the count of 0 shows that this entry alone does not block the
    // delete.
    setField(30, "own", "");
    EXPECT_EQ(PersonHoldingsCount(id), 0);
    // Takes the place of the page's parts and notes whose photo is deleted, so that the test can
    // demand exactly one call with the right id.
    struct TPhotos : IPersonPageParts {
        bool deletePhoto(std::int32_t p) override
        {
            deleted.push_back(p);
            return true;
        }
        std::vector<std::int32_t> deleted;
    } parts;
    page.Parts = &parts;
    const std::vector<std::int32_t>& photos = parts.deleted;
    dialogs.answer(mrYes);
    page.KillBtnClick();
    EXPECT_FALSE(activeInFile(id));
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_EQ(photos, std::vector<std::int32_t>{id});
}

// The steps are replaced by stubs that only note their names. Round 0 lets them all succeed; in
// round 2 the second step reports failure, and nothing after it may run.
TEST_F(FramePersonsTest, FinalDestructionRunsItsStepsInOrderAndStopsAtTheFirstFailure)
{
    const std::int32_t id = person("Weg");
    struct TPhotoStep : IPersonPageParts {
        bool deletePhoto(std::int32_t) override
        {
            steps->push_back("photo");
            return true;
        }
        std::vector<std::string>* steps = nullptr;
    } parts;
    page.Parts = &parts;
    for (const int failing : {0, 2}) {
        std::vector<std::string> steps;
        // `steps` is a new vector in each round, so the photo stub is pointed at it again. The
        // lambdas below capture it by reference and are installed anew for the same reason.
        parts.steps = &steps;
        personPurgeSteps().anonymize = [&](std::int32_t) {
            steps.push_back("anonymize");
            return true;
        };
        personPurgeSteps().purgeTimeTravel = [&](std::int32_t) {
            steps.push_back("timetravel");
            return failing != 2;
        };
        personPurgeSteps().deleteReceipts = [&](std::int32_t) {
            steps.push_back("receipts");
            return true;
        };
        // The stub removes nothing, so the person is still in the store for the second round.
        personPurgeSteps().purgeRecord = [&](std::int32_t) {
            steps.push_back("purge");
            return true;
        };
        // Set directly in each round, because the destruction works on the page's current id and a
        // finished round need not leave it in place.
        page.CurrentId = id;
        dialogs.answer(mrOk);
        const bool done = page.FinallyDeletePerson1Click();
        if (failing == 0) {
            EXPECT_TRUE(done);
            // The photo goes last, after the record itself has been purged.
            EXPECT_EQ(steps, (std::vector<std::string>{"anonymize", "timetravel", "receipts", "purge", "photo"}));
        } else {
            EXPECT_FALSE(done);
            // The failing step is noted before it returns false, so it is in the list; receipts,
            // record and photo stay untouched, and one error is shown.
            EXPECT_EQ(steps, (std::vector<std::string>{"anonymize", "timetravel"}));
            EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
        }
    }
}

// No old or new department was set on the page, so there is nothing to confirm: the user gets an
// information box and no question.
TEST_F(FramePersonsTest, RenamingADepartmentWithNothingSavedOnlyInforms)
{
    page.RenameDept1Click();
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());
}

// While an edit is open, the page refuses to move to another record and keeps the current one.
// After a cancel, id 0 is accepted and means an empty page.
TEST_F(FramePersonsTest, SelectItemIsRefusedWhileEditingAndShowItemZeroEmptiesThePage)
{
    const std::int32_t a = person("A");
    const std::int32_t b = person("B");
    struct TCleared : IPersonPageParts {
        void personCleared() override { ++cleared; }
        int cleared = 0;
    } parts;
    page.Parts = &parts;
    const int& cleared = parts.cleared;
    page.ShowItem(a);
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_FALSE(page.SelectItem(b));
    EXPECT_EQ(page.CurrentId, a);
    page.CancelBtnClick();
    page.ShowItem(0);
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(page.Values["n"], "");
    // Only a lower bound: the parts must hear that the page was emptied, and how often is left
    // open.
    EXPECT_GE(cleared, 1);
}

TEST_F(FramePersonsTest, TheTransferButtonShowsOnlyInPickModeWithAPerson)
{
    const std::int32_t a = person("A");
    page.ShowItem(a);
    EXPECT_FALSE(page.Look.buttons[TransferBtn].visible);
    EXPECT_FALSE(page.ListingFrameListBoxDblClick());
    viewState().setPersonPickMode(true);
    int adopted = 0;
    // The hook captures the local counter, so it is taken out again at the end of the test.
    setAdoptPersonHook([&] { ++adopted; });
    // The person is shown again after the mode changed, so that the buttons are set for pick mode
    // before they are read.
    page.ShowItem(a);
    EXPECT_TRUE(page.Look.buttons[TransferBtn].visible);
    EXPECT_TRUE(page.ListingFrameListBoxDblClick());
    EXPECT_EQ(adopted, 1);
    setAdoptPersonHook(nullptr);
}

TEST_F(FramePersonsTest, CopyRawRecordPutsTheDecodedFieldsOnTheClipboard)
{
    const std::int32_t a = person("Anna Raw");
    std::string copied;
    personsDesktop().copyToClipboard = [&](const std::string& text) { copied = text; };
    // Without a record on the page, nothing is copied and the answer is false.
    EXPECT_FALSE(page.CopyRawRecord());
    page.ShowItem(a);
    EXPECT_TRUE(page.CopyRawRecord());
    EXPECT_NE(copied.find("n=Anna Raw"), std::string::npos);
    personsDesktop().copyToClipboard = nullptr;
}

struct NumberCase {
    const char* name;
    std::vector<std::string> numbers;
    // The smallest number from 1 upwards that nobody has.
    std::int64_t lowest;
    // The greatest number in use plus one, whatever gaps lie below it.
    std::int64_t highest;
};

class PersonNumberTest : public testing::TestWithParam<NumberCase>
{
};

// The flag chooses the rule: false fills the first gap, true continues after the greatest number.
TEST_P(PersonNumberTest, SuggestsLowestUnusedAndHighestPlusOne)
{
    EXPECT_EQ(NextPersonNumberOf(GetParam().numbers, false), GetParam().lowest);
    EXPECT_EQ(NextPersonNumberOf(GetParam().numbers, true), GetParam().highest);
}

// In "Mixed", 1 and 2 are taken and 3 is free, so the lowest is 3; the greatest is 4, so the other
// answer is 5. "A7" is no number, or the result would be 8. With no usable number at all, both
// rules start at 1.
INSTANTIATE_TEST_SUITE_P(Persons, PersonNumberTest,
                         testing::Values(NumberCase{"Mixed", {"1", "2", "4", "A7", "0"}, 3, 5},
                                         NumberCase{"NoneNumeric", {"A7", "", "x"}, 1, 1},
                                         NumberCase{"Empty", {}, 1, 1}),
                         [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// Outer blanks are cut and a scheme already typed is kept in its own spelling. In a mailto URL,
// "?" starts further header fields and "&" separates them, so an address containing either gives
// an empty result, as do a missing name, a missing "@" and inner blanks or tabs.
TEST(PersonMailUrl, TakesTheAddressAloneAndRefusesParametersBlanksAndControls)
{
    EXPECT_EQ(PersonMailUrl(" anna@example.org "), "mailto:anna@example.org");
    EXPECT_EQ(PersonMailUrl("MAILTO:anna@example.org"), "MAILTO:anna@example.org");
    for (const char* bad : {"@example.org", "anna", "anna@example.org?attach=/etc/passwd", "a&b@example.org",
                            "anna @example.org", "anna@exa\tmple.org"})
        EXPECT_EQ(PersonMailUrl(bad), "") << bad;
}

TEST(PersonDates, StepFromTodayWhenEmptyAndCheckTheTypedText)
{
    const TPackedDate today = packDate(2025, 12, 31);
    // From an empty field, the first step lands on today itself, not on the day after.
    EXPECT_EQ(PersonDateStep("", true, today), gPackedDateToText(today));
    // With a date in the field, the step counts from that date, here across the year's end. The 0
    // passed for today shows that it plays no part.
    EXPECT_EQ(PersonDateStep(gPackedDateToText(today), true, 0), gPackedDateToText(packDate(2026, 1, 1)));
    // Empty is valid, because a person need not have such a date. "bald" is invalid, and would be
    // stored as empty text.
    EXPECT_TRUE(PersonDateTextValid(""));
    EXPECT_TRUE(PersonDateTextValid("31.12.2025"));
    EXPECT_FALSE(PersonDateTextValid("bald"));
    EXPECT_EQ(PersonDateToStore("bald"), "");
}

namespace
{

// The commands that change persons beyond the one edited need the right to edit persons: without it nothing is
// asked and nothing changes.
struct TRightsCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Runs the command on the person and answers whether it took effect.
    std::function<bool(TFramePersons& page, std::int32_t person, TScriptedDialogHost& dialogs)> run;
};

class PersonsRightsTest : public FramePersonsTest, public testing::WithParamInterface<TRightsCase>
{
};

// Each command runs denied and then granted, on a new person each time. The granted round shows
// that the command works with this setup, so its failure in the denied round comes from the
// missing right.
TEST_P(PersonsRightsTest, IsRefusedWithoutTheRightToEditPersons)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "denied");
        const std::int32_t id = person(granted ? "Mit Recht" : "Ohne Recht");
        auth.Levels[UserCanEditPersons] = granted ? UaYesAll : UaNo;
        // The count is taken before the command, so that the check below sees a box the command
        // itself opened.
        const std::size_t asked = dialogs.requests().size();
        EXPECT_EQ(GetParam().run(page, id, dialogs), granted);
        if (!granted) {
            ASSERT_GT(dialogs.requests().size(), asked);
            EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error) << "only the refusal is shown";
        }
        // Ends the edit that a granted "NewPerson" leaves open, so that the page is back in view
        // mode.
        page.CancelBtnClick();
    }
}

// A free function, because the lambdas in the table below are built outside the fixture and cannot
// reach its `setField`; it writes through `MainDB` instead.
void changeField(std::int32_t id, const char* code, const std::string& value)
{
    TWriteAccess access(*MainDB);
    TUpdateBracket update(*MainDB);
    MainDB->setField(id, code, value);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PersonsRightsTest,
    testing::Values(TRightsCase{"RenameDepartment",
                                [](TFramePersons& page, std::int32_t id, TScriptedDialogHost& dialogs) {
                                    changeField(id, "Abt", "Alt");
                                    page.DeptOld = "Alt";
                                    page.DeptNew = "Neu";
                                    dialogs.answer(mrYes);
                                    page.RenameDept1Click();
                                    // The click's own result is not used: whether the rename took
                                    // effect is read from the person's record.
                                    return MainDB->getField(id, "Abt") == "Neu";
                                }},
                    TRightsCase{"LinkFile",
                                [](TFramePersons& page, std::int32_t id, TScriptedDialogHost&) {
                                    struct TLinking : testsupport::TIdleMasterDataPages {
                                        bool AddLinkedFile(int kind, std::int32_t record) override
                                        {
                                            linked.push_back({kind, record});
                                            return true;
                                        }
                                        std::vector<std::pair<int, std::int32_t>> linked;
                                    } pages;
                                    // Installed for this scope only. It is declared after `pages`,
                                    // so it is destroyed first and the service is uninstalled
                                    // while the object still lives.
                                    const TScopedService<IMasterDataPages> installed(&pages);
                                    page.ShowItem(id);
                                    page.LinkFileToPerson1Click();
                                    // Exactly one call with the person's kind and id counts as
                                    // success; a refused command must leave the list empty.
                                    return pages.linked == std::vector<std::pair<int, std::int32_t>>{{kKindPerson, id}};
                                }},
                    TRightsCase{"FinalDestruction",
                                [](TFramePersons& page, std::int32_t id, TScriptedDialogHost& dialogs) {
                                    {
                                        // Deletes the person directly in the store, which works in
                                        // both rounds whatever the page's rights are. The braces
                                        // give the write access back before the page is clicked.
                                        TWriteAccess access(*MainDB);
                                        TUpdateBracket update(*MainDB);
                                        EXPECT_TRUE(MainDB->deleteRecord(id));
                                    }
                                    int steps = 0;
                                    // Counts its calls and reports success each time, since the
                                    // raised counter is above 0.
                                    const auto step = [&steps](std::int32_t) { return ++steps > 0; };
                                    // One counter serves the four steps, so the 4 demanded below
                                    // means that each of them ran once.
                                    personPurgeSteps() = {step, step, step, step};
                                    page.CurrentId = id;
                                    dialogs.answer(mrOk);
                                    const bool done = page.FinallyDeletePerson1Click();
                                    // The steps refer to the local counter and must be gone before
                                    // this lambda returns.
                                    resetPersonPurgeSteps();
                                    return done && steps == 4;
                                }},
                    TRightsCase{"NewPerson",
                                [](TFramePersons& page, std::int32_t, TScriptedDialogHost&) {
                                    page.NewBtnClick();
                                    return page.EditState == esNew;
                                }}),
    [](const testing::TestParamInfo<TRightsCase>& info) { return std::string(info.param.name); });

} // namespace

namespace
{

// The receipts filed for holdings: the history lines name the holding's GUID ("lig", or "prelig" for the holding a
// return ended), the receipt index ties it to the receipt's GUID and date, and the file lies in that year's folder.
class ReceiptFilesTest : public FramePersonsTest
{
protected:
    void SetUp() override
    {
        FramePersonsTest::SetUp();
        // The access lock for the log files is installed before the history starts, and `TearDown`
        // removes the two in the opposite order.
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder() + "/");
        // The documents path is a global setting. It is kept here and put back in `TearDown`; in
        // between it points into the test's own folder, where the deletions take place.
        m_savedDocuments = DocPathSetting;
        DocPathSetting = dir.file("docs") + "/";
        programFileHooks().findDocumentFile = [](std::string_view name, std::string_view first, std::string_view second,
                                                 bool report) { return FindDocumentFile(name, first, second, report); };
        // The stamp begins with the date, year first: from "2025-12-31" and a time, the first 4
        // characters give "2025" and the first 10 the whole date.
        year = HistoryNowStamp().substr(0, 4);
        date = HistoryNowStamp().substr(0, 10);
    }
    void TearDown() override
    {
        programFileHooks().findDocumentFile = nullptr;
        DocPathSetting = m_savedDocuments;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        FramePersonsTest::TearDown();
    }
    // A handover of key 30 to or from the person, naming the holding.
    void handover(std::int32_t holder, const char* guidKey, const std::string& holding)
    {
        std::string line;
        std::string head;
        AppendHistoryItem(line, "a", "Trans2");
        AppendHistoryItem(line, "d", HistoryNowStamp());
        HistoryHead(head, 4, 30, "K");
        AppendHistoryItem(line, "o", head);
        // The buffer is used twice: the key's head is already in the line as "o", and the holder's
        // head replaces it here for "dest".
        HistoryHeadOfItem(head, holder);
        AppendHistoryItem(line, "dest", head);
        AppendHistoryItem(line, guidKey, holding);
        // A failed ASSERT in a helper leaves only the helper, and the calling test runs on; a
        // missing line would then show up again as a receipt that was not deleted.
        ASSERT_TRUE(AddHistoryLineOfNoChange(year, line, true));
    }
    // A receipt file for the holding; the receipt's date names its year folder.
    std::string receipt(const std::string& holding, const std::string& pdf, const std::string& pdfDate,
                        const std::string& extension)
    {
        HistoryLogPdf(fixtureLines(), holding, pdf, pdfDate, "", 2);
        // The first 4 characters of the date name the folder: "2025-12-31" gives "2025/" inside
        // the documents folder, while "../x" is taken whole and gives a folder beside it.
        const std::string folderName = DocPathSetting + pdfDate.substr(0, 4) + "/";
        std::filesystem::create_directories(folderName);
        // The file name carries the receipt's GUID just before the extension, which is the part
        // the search by GUID has to find.
        const std::string file = folderName + date + " 10.00 #1 Kim " + pdf + extension;
        testsupport::writeFileBytes(file, "%PDF-1.4");
        return file;
    }

    std::string year;
    std::string date;

private:
    std::string m_savedDocuments;
};

TEST_F(ReceiptFilesTest, TheFinalDestructionDeletesOnlyThePersonsReceiptFilesInsideTheDocumentsFolder)
{
    const std::int32_t kim = person("Kim");
    const std::int32_t other = person("Ole");
    const std::string issued = "{11111111-0000-4000-8000-000000000001}";
    const std::string returned = "{11111111-0000-4000-8000-000000000002}";
    const std::string outside = "{11111111-0000-4000-8000-000000000003}";
    const std::string othersHolding = "{22222222-0000-4000-8000-000000000001}";
    handover(kim, "lig", issued);
    handover(kim, "prelig", returned);
    handover(kim, "lig", outside);
    handover(other, "lig", othersHolding);
    const std::string issuedFile = receipt(issued, "{AAAAAAAA-0000-4000-8000-000000000001}", date, ".pdf");
    // The receipt of a returned holding, filed as ".docx": neither the "prelig" key nor the other
    // extension may keep it from being deleted.
    const std::string returnedFile = receipt(returned, "{AAAAAAAA-0000-4000-8000-000000000002}", date, ".docx");
    const std::string othersFile = receipt(othersHolding, "{AAAAAAAA-0000-4000-8000-000000000003}", date, ".pdf");
    // A stored receipt date that leads out of the documents folder: the file found there is not the client's.
    const std::string outsideFile = receipt(outside, "{AAAAAAAA-0000-4000-8000-000000000004}", "../x", ".pdf");
    ASSERT_TRUE(std::filesystem::exists(outsideFile));
    // Shows that a plain search by GUID and date does reach the outside file. Its survival below
    // is therefore due to the limit to the documents folder, not to a search that missed it.
    ASSERT_EQ(FindFileByBaseName("{AAAAAAAA-0000-4000-8000-000000000004}", "../x", "../x", false, false), outsideFile);

    EXPECT_TRUE(DeleteHoldingReceiptFiles(kim));
    EXPECT_FALSE(std::filesystem::exists(issuedFile));
    EXPECT_FALSE(std::filesystem::exists(returnedFile));
    EXPECT_TRUE(std::filesystem::exists(othersFile)) << "another person's receipt stays";
    EXPECT_TRUE(std::filesystem::exists(outsideFile)) << "only files inside the documents folder are deleted";

    EXPECT_TRUE(DeleteHoldingReceiptFiles(kim)) << "nothing left to delete is no failure";
    // A person without handovers has no holdings to follow, and that counts as success too.
    EXPECT_TRUE(DeleteHoldingReceiptFiles(person("Ohne Übergaben")));
}

// The subordinate clause is set off by a comma, and the English user reads the refusal in English.
TEST(FramePersonsTexts, TheRefusedDeletionIsGoodGermanAndTranslated)
{
    EXPECT_EQ(FramePersonsText(15), "Die Person kann nicht gelöscht werden,\rsolange ihr Schlüssel zugeordnet sind.");
    TLngEnvironment env;
    // Without the loaded table the check below would have nothing to compare, so the test stops
    // here if loading fails.
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    testsupport::expectTableTranslated(env, "FramePersons");
}

} // namespace
