// The locking-system names editor's rules: equal names refused, names still in use kept, the stored comma text,
// pasting lines into the empty fields, and the rights and restrictions that refuse saving.
#include "AdminFixture.h"

#include "admin/KeySystemsFormUnit.h"
#include "foundation/LoopRun.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/MiniDBTexts.h"

namespace
{

using namespace admintest;

// Each test hands a full set of names to SaveKeySystemNamesFrom and then checks its result, the
// boxes shown, the names in memory and the text kept in the file. Slots count from 1 while the
// array of names counts from 0. SetUp first empties and saves the names in the shared CoreWords,
// so a test starts without those of an earlier one. stored() asks a reopened store, so a save that
// changed memory alone would be noticed.
class KeySystemNamesTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        for (int slot = 1; slot <= kKeySystemSlots; ++slot)
            CoreWords[kKeySystemWordBase + slot].clear();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with
        // leftover names.
        ASSERT_TRUE(SaveKeySystemNames());
    }
    std::string stored() { return reopened()->getHeaderValue("KeysystemNames"); }
    // Slots not listed stay empty, which on saving means clearing the name: {{1, "Nord"}, {4,
    // "Ost"}} fills the indexes 0 and 3 and asks to clear all others. The slot must be at least 1,
    // since 0 would wrap to a huge index.
    static TKeySystemNames namesWith(std::initializer_list<std::pair<int, const char*>> slotNames)
    {
        TKeySystemNames names;
        for (const auto& [slot, name] : slotNames)
            names[static_cast<std::size_t>(slot - 1)] = name;
        return names;
    }
};

TEST_F(KeySystemNamesTest, EqualNamesIgnoringCaseAreNamedWithTheirSlotsAndNothingIsStored)
{
    const std::string before = stored();
    TKeySystemNames names = namesWith({{2, "Haupt"}, {7, "HAUPT"}});
    EXPECT_EQ(SaveKeySystemNamesFrom(names), TKeySystemsSave::NotValid);
    const auto warnings = boxes(TMsgDlgType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Ein Name wird doppelt verwendet. Bitte ändern.\rHAUPT\r2 + 7");
    EXPECT_EQ(stored(), before);
    // The names in memory must be untouched too: a refused save that had already filled CoreWords
    // would show names the file does not hold.
    EXPECT_TRUE(CoreWords[kKeySystemWordBase + 2].empty());
}

// The outer blanks are cut first; a name with a blank or quote inside is then put in quotes, and
// its own quotes are doubled. Slot 2 is empty but keeps its comma, which holds slot 3 in third
// place.
TEST_F(KeySystemNamesTest, NamesWithBlanksCommasOrQuotesAreStoredQuoted)
{
    TKeySystemNames names = namesWith({{1, " Anlage 1 "}, {3, "A\"B"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(names));
    EXPECT_EQ(stored(), "\"Anlage 1\",,\"A\"\"B\"");
    EXPECT_EQ(KeySystemName(1), "Anlage 1");
    EXPECT_EQ(KeySystemName(3), "A\"B");
}

TEST_F(KeySystemNamesTest, ABlankedNameStillInUseComesBackWithANotice)
{
    TKeySystemNames first = namesWith({{1, "Nord"}, {2, "Süd"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(first));
    // A record in system 2 is what makes the name of slot 2 count as used.
    inSystem(4, "K", 2);
    db.flushCacheAndSaveDB();
    // A lone blank counts as empty. The names are passed as input and output: a refused clearing
    // is written back into this array.
    TKeySystemNames names = namesWith({{1, "Nord"}, {2, " "}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(names));
    EXPECT_EQ(names[1], "Süd") << "the field shows the name again";
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    EXPECT_EQ(boxes(TMsgDlgType::Information)[0],
              "Schließanlage Süd wird noch verwendet\rund muss einen Namen behalten.");
    EXPECT_EQ(stored(), "Nord,Süd");
}

// Every used name blanked gives its own notice: left on the second (Escape, the close button), no more are shown,
// that is said once, and every name still comes back and is stored.
TEST_F(KeySystemNamesTest, NoticesOfNamesStillInUseCanBeLeftAndTheNamesComeBackAllTheSame)
{
    TKeySystemNames first = namesWith({{1, "Nord"}, {2, "Süd"}, {3, "Ost"}, {4, "West"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(first));
    for (int slot = 1; slot <= 4; ++slot)
        inSystem(4, "K" + std::to_string(slot), slot);
    db.flushCacheAndSaveDB();
    TKeySystemNames names = namesWith({});
    dialogs.answer(mrOk);
    dialogs.answer(mrCancel); // the box's hidden Escape answer
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(names));
    const auto notices = boxes(TMsgDlgType::Information);
    // Two notices and the closing message make three boxes, though four names were blanked.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1], "Schließanlage Süd wird noch verwendet\rund muss einen Namen behalten.");
    EXPECT_EQ(notices[2], "Nach 2 von 4 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    // Index 3 is slot 4, whose notice was not shown.
    EXPECT_EQ(names[3], "West");
    EXPECT_EQ(stored(), "Nord,Süd,Ost,West");
}

// The editor closed by the user while those notices stand (its close button stops the notices' run): the rest are
// not shown and nothing is stored.
TEST_F(KeySystemNamesTest, ClosingTheEditorWhileItsNoticesStandStoresNothing)
{
    TKeySystemNames first = namesWith({{1, "Nord"}, {2, "Süd"}, {3, "Ost"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(first));
    for (int slot = 1; slot <= 3; ++slot)
        inSystem(4, "K" + std::to_string(slot), slot);
    db.flushCacheAndSaveDB();
    const std::string before = stored();
    struct TClosingOnTheSecond : IDialogHost {
        int shown = 0;
        TDialogAnswer execute(const TDialogRequest&) override
        {
            if (++shown == 2)
                (void)stopRunningLoops();
            return {mrOk, {}, false};
        }
    } closing;
    // Declared after the host it points to, so the scope ends before that host is destroyed.
    const TScopedDialogHost scope(&closing);
    // Slots 1 and 2 are blanked while in use, so two notices are due and the stop comes on the
    // last one. The box itself answers mrOk, so the save has to notice the stop by other means
    // than the answer.
    TKeySystemNames names = namesWith({{3, "Ost"}});
    EXPECT_EQ(SaveKeySystemNamesFrom(names), TKeySystemsSave::NotValid);
    EXPECT_EQ(closing.shown, 2);
    EXPECT_EQ(stored(), before);
}

// Commas behind the last name are dropped: without slot 4 the text is "Nord", not "Nord,,,".
TEST_F(KeySystemNamesTest, ClearingTheLastUnusedNameShortensTheStoredValue)
{
    TKeySystemNames first = namesWith({{1, "Nord"}, {4, "Ost"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(first));
    EXPECT_EQ(stored(), "Nord,,,Ost");
    TKeySystemNames names = namesWith({{1, "Nord"}});
    ASSERT_EQ(TKeySystemsSave::Saved, SaveKeySystemNamesFrom(names));
    EXPECT_EQ(stored(), "Nord");
    EXPECT_TRUE(KeySystemName(4).empty());
}

// Opening and saving each ask the right: opening reports the refusal yet returns true, saving
// returns NoRight.
TEST_F(KeySystemNamesTest, WithoutTheLocksystemsRightSavingIsRefused)
{
    gUserAuth->Levels[UserCanEditSystems] = UaNo;
    const std::string before = stored();
    EXPECT_TRUE(KeySystemsFormMayOpen()) << "the window opens to show the names";
    TKeySystemNames names = namesWith({{1, "Nord"}});
    EXPECT_EQ(SaveKeySystemNamesFrom(names), TKeySystemsSave::NoRight);
    EXPECT_EQ(errors().size(), 2u) << "the refusal at opening and at saving";
    EXPECT_EQ(stored(), before);
}

TEST_F(KeySystemNamesTest, AUserWithHiddenLockingSystemsIsRefused)
{
    gUserAuth->HiddenKeySystems.add(3);
    EXPECT_FALSE(KeySystemsFormMayOpen());
    EXPECT_EQ(errors(), std::vector<std::string>{"Sie haben keine Berechtigung für diese Funktion."});
}

TEST_F(KeySystemNamesTest, WriteAccessHeldElsewhereStoresNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    // The other station holds the write access until its quit below, so it covers the whole save.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    const std::string before = testsupport::readFileBytes(dataFile());
    TKeySystemNames names = namesWith({{1, "Nord"}});
    EXPECT_EQ(SaveKeySystemNamesFrom(names), TKeySystemsSave::Failed);
    EXPECT_EQ(errors(), std::vector<std::string>{MiniDBText(15)});
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(KeySystemNamesTest, PastedLinesFillTheEmptyFieldsAndTheRestIsReported)
{
    TKeySystemNames names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = "S" + std::to_string(i);
    names[4].clear();
    names[9] = " ";
    // Lines are trimmed and blank ones skipped. Nord takes index 4, S1 is already there and is
    // passed over, Ost takes index 9, whose blank counts as empty. West finds no field, so the
    // result is 2.
    EXPECT_EQ(PasteKeySystemNames(names, "\r\n Nord \r\nS1\r\n\r\nOst\nWest\nSüd"), 2);
    EXPECT_EQ(names[4], "Nord");
    EXPECT_EQ(names[9], "Ost");
    EXPECT_EQ(errors(), std::vector<std::string>{"Cannot add \"West\" (and the following)"});
}

TEST_F(KeySystemNamesTest, APastedNameInAnotherCaseIsAddedAndCaughtOnSaving)
{
    TKeySystemNames names = namesWith({{1, "Nord"}});
    // Pasting compares exactly, so Nord is skipped and NORD is added; saving ignores case and
    // refuses the pair.
    EXPECT_EQ(PasteKeySystemNames(names, "Nord\nNORD"), 1);
    EXPECT_EQ(names[1], "NORD");
    EXPECT_EQ(SaveKeySystemNamesFrom(names), TKeySystemsSave::NotValid);
    EXPECT_EQ(PasteKeySystemNames(names, "  \r\n"), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"Die Zwischenablage enthält keinen Text"});
}

} // namespace
