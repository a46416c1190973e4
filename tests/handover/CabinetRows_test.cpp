// The cabinet rows of a key: loading, checking, saving as cabinet links with attributes, and the current cabinet.
#include "handover/CabinetRows.h"

#include "CabinetRowsTestSupport.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Covers cabinet rows at two levels. The parameterized check works on plain rows and compares the
// message and the chosen ids, while the fixture tests run loading, saving, the current cabinet and
// the choices against a private database. The save tests that succeed read the result back through
// a second database object on the same file, so they prove what reached the disk; the refused ones
// compare file bytes and memory with the state before. The expected messages are spelled out here
// as UTF-8 bytes, so a changed wording fails these tests. A last test outside the fixture compares
// the German and English texts.
const std::string kNoCabinet =
    "In einer Zeile ist kein Schrank gew\xC3\xA4hlt, obwohl daf\xC3\xBCr Inhalte eingegeben wurden.";
// The literal is split after \xBC because a hex escape takes every hex digit that follows it:
// unsplit, the "c" of "ckzahl" would become part of the escape.
const std::string kNotANumber = "Bei einem Schrank ist die eingegebene St\xC3\xBC"
                                "ckzahl kein g\xC3\xBCltiger Zahlenwert.";
const std::string kTwice = "Ein Schrank ist mehrfach ausgew\xC3\xA4hlt worden.";

// Cabinets 1 and 2 stand for two different cabinets; the check reads no database.
struct CheckCase {
    const char* name;
    // Each row is the cabinet id followed by the link attributes ct, tl and po; id 0 means that no
    // cabinet is chosen.
    std::vector<TCabinetRow> rows;
    std::string error;
    // Compared only when error is empty, so the fault cases leave it empty without claiming
    // anything about the output.
    std::vector<std::int32_t> chosen;
};

class CabinetRowCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(CabinetRowCheck, AnswersTheFirstFault)
{
    const CheckCase& c = GetParam();
    // The 99 is a leftover that must disappear: NoRows expects an empty list, so the check has to
    // replace the content and not append to it.
    std::vector<std::int32_t> chosen{99};
    EXPECT_EQ(CheckCabinetRows(c.rows, &chosen), c.error);
    if (c.error.empty()) {
        EXPECT_EQ(chosen, c.chosen);
    }
}

// The two rows with id 0 in EmptyRowsSkipped do not count as a cabinet chosen twice. Negative and
// signed counts pass, but 99999999999 lies beyond the 32-bit range and gets the same answer as a
// letter. In FirstFaultWins both rows are faulty, and the message belongs to row 0, the hook
// without a cabinet.
INSTANTIATE_TEST_SUITE_P(Rows, CabinetRowCheck,
                         ::testing::ValuesIn(std::vector<CheckCase>{
                             {"Counts", {{1, "12", "-3", "4, 5"}}, "", {1}},
                             {"SignedAndBlanks", {{1, " +2 ", "  ", ""}}, "", {1}},
                             {"EmptyTextsWithCabinet", {{1, "", "", ""}, {2, "", "", ""}}, "", {1, 2}},
                             {"EmptyRowsSkipped", {{0, "", " ", ""}, {2, "1", "1", ""}, {0, "", "", ""}}, "", {2}},
                             {"NoRows", {}, "", {}},
                             {"LetterAfterDigits", {{1, "12a", "", ""}}, kNotANumber, {}},
                             {"Fraction", {{1, "", "1.5", ""}}, kNotANumber, {}},
                             {"TooLarge", {{1, "99999999999", "", ""}}, kNotANumber, {}},
                             {"CabinetTwiceWithOtherHooks", {{1, "1", "", "A"}, {1, "1", "", "B"}}, kTwice, {}},
                             {"CountWithoutCabinet", {{1, "", "", ""}, {0, "3", "", ""}}, kNoCabinet, {}},
                             {"HookWithoutCabinet", {{0, "", "", "H7"}}, kNoCabinet, {}},
                             {"FirstFaultWins", {{0, "", "", "x"}, {1, "x", "", ""}}, kNoCabinet, {}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

class CabinetRows : public KeyPlaceDbTest
{
protected:
    // The base set-up has to run first, since the records below are created in its database.
    void SetUp() override
    {
        KeyPlaceDbTest::SetUp();
        ca = named(kKindCabinet, "Aula");
        cb = named(kKindCabinet, "Buero");
        cc = named(kKindCabinet, "Chemie");
        key = withFields(named(kKindKey, "K"), {{"cnt", "3"}, {"total", "5"}});
    }
    // Takes the database as a parameter so that the same lookup serves the one in memory and a
    // reopened one; record ids are the same in both because they come from the same file.
    std::string attr(TMiniDB& from, std::int32_t cabinet, const char* name)
    {
        return from.getLinkAttr(key, cabinet, name);
    }

    std::int32_t ca = 0, cb = 0, cc = 0, key = 0;
};

TEST_F(CabinetRows, LoadedSortedByCabinetName)
{
    // Linked in the order Chemie, Aula, Buero, so a result in link order would fail the
    // comparison.
    linkCabinet(key, cc, "1", "1", "c");
    linkCabinet(key, ca, "2", "3", "a");
    linkCabinet(key, cb, "", "", "");
    EXPECT_EQ(LoadCabinetRows(key),
              (std::vector<TCabinetRow>{{ca, "2", "3", "a"}, {cb, "", "", ""}, {cc, "1", "1", "c"}}));
    EXPECT_TRUE(LoadCabinetRows(named(kKindKey, "K2")).empty());
    // Key id 0 stands for no key and gives an empty list, just like a key without cabinets.
    EXPECT_TRUE(LoadCabinetRows(0).empty());
}

TEST_F(CabinetRows, SaveReplacesLinksWritesAttributesAndDropsCabpos)
{
    linkCabinet(key, ca, "3", "5", "12");
    linkCabinet(key, cb, "1", "1", "x");
    db.flushCacheAndSaveDB();
    // A stale text, to prove that a successful save empties the error.
    std::string error = "old";
    // Cabinet cb is missing from the rows and must lose its link, cc is new, and ca stays linked
    // but has its values 3, 5 and 12 emptied. The blank row with id 0 creates no link.
    ASSERT_TRUE(SaveCabinetRows(key, {{cc, " 2 ", "4", "H1, H2"}, {0, "", "", ""}, {ca, "", "", ""}}, error, false));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(db.hasWriteAccess());

    // The test does not flush after the save, so finding the rows in the file shows that the save
    // wrote them itself.
    auto other = reopened();
    TItemList linked;
    other->getLinks(key, kKindCabinet, linked);
    EXPECT_EQ(ids(linked), (std::vector<std::int32_t>{ca, cc}));
    EXPECT_FALSE(other->isLinked(cb, kKindKey, key)) << "the dropped link is gone on both records";
    EXPECT_TRUE(other->isLinked(cc, kKindKey, key));
    // Entered as " 2 " and stored without the blanks.
    EXPECT_EQ(attr(*other, cc, "ct"), "2");
    EXPECT_EQ(attr(*other, cc, "tl"), "4");
    EXPECT_EQ(attr(*other, cc, "po"), "H1, H2");
    EXPECT_EQ(attr(*other, ca, "ct"), "");
    EXPECT_EQ(attr(*other, ca, "tl"), "");
    EXPECT_EQ(attr(*other, ca, "po"), "");
    EXPECT_EQ(attr(*other, cb, "ct"), "");
}

TEST_F(CabinetRows, OldCabposShownAsHookAndStoredAsPoOnSave)
{
    // The value sits on the key record, while the link below has an empty po. Loading fills the
    // row's hook from the key, so the row reads 3, 5, 7.
    db.setField(key, "cabpos", "7");
    linkCabinet(key, ca, "3", "5", "");
    const std::vector<TCabinetRow> rows = LoadCabinetRows(key);
    ASSERT_EQ(rows, (std::vector<TCabinetRow>{{ca, "3", "5", "7"}}));
    std::string error;
    // Saving the loaded rows unchanged moves the 7 to the link's po and empties the field on the
    // key, so the value is not kept in two places.
    ASSERT_TRUE(SaveCabinetRows(key, rows, error, false));
    auto other = reopened();
    EXPECT_EQ(attr(*other, ca, "po"), "7");
    EXPECT_EQ(other->getField(key, "cabpos"), "");
}

TEST_F(CabinetRows, FaultsAndCheckOnlyWriteNothing)
{
    db.setField(key, "cabpos", "7");
    linkCabinet(key, ca, "3", "5", "");
    // Flushed before the snapshot, so that the bytes compared later already contain the set-up and
    // no pending change can alter them.
    db.flushCacheAndSaveDB();
    const std::string before = testsupport::readFileBytes(db.fileName());
    std::string error;
    EXPECT_FALSE(SaveCabinetRows(key, {{cb, "12a", "", ""}}, error, false));
    EXPECT_EQ(error, kNotANumber);
    // With true as the last argument the rows are only checked: valid rows answer true and clear
    // the earlier error, but cb is not linked.
    EXPECT_TRUE(SaveCabinetRows(key, {{cb, "12", "", ""}}, error, true));
    EXPECT_EQ(error, "");
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
    // Memory is checked as well as the file, since a change left in the cache would be written by
    // the next flush.
    EXPECT_EQ(db.getField(key, "cabpos"), "7");
    EXPECT_TRUE(db.isLinked(key, kKindCabinet, ca));
}

TEST_F(CabinetRows, LockHeldElsewhereAnswersTheWorkstationAndKeepsEverything)
{
    db.setField(key, "cabpos", "7");
    linkCabinet(key, ca, "3", "5", "");
    // Only cb is locked elsewhere, while the rows also change ca. The helper flushes the database
    // itself, so the snapshot has to be taken after it.
    holdElsewhere({cb});
    const std::string before = testsupport::readFileBytes(db.fileName());
    std::string error;
    EXPECT_FALSE(SaveCabinetRows(key, {{ca, "1", "1", "9"}, {cb, "2", "2", ""}}, error, false));
    // The error carries the entry of the workstation that holds the lock, not one of the row
    // messages.
    EXPECT_EQ(error, "bert@pc2");
    EXPECT_FALSE(db.hasWriteAccess());
    // The refused save must leave no lock entry of its own behind, or ca and the key would stay
    // blocked for others.
    EXPECT_EQ(db.itemsLock()->readOwnEntry(), "");
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
    EXPECT_EQ(db.getField(key, "cabpos"), "7");
    // The free cabinet keeps its old count of 3 although its row asked for 1: the save is refused
    // whole, not row by row.
    EXPECT_EQ(attr(db, ca, "ct"), "3");
    EXPECT_EQ(attr(db, ca, "po"), "");
    EXPECT_FALSE(db.isLinked(key, kKindCabinet, cb));
}

TEST_F(CabinetRows, CurrentCabinet)
{
    const std::vector<TCabinetRow> none{{0, "", "", ""}};
    EXPECT_EQ(CurrentCabinetOfRows(key, none, -1), 0) << "no cabinet at all";
    linkCabinet(key, cb, "", "", "");
    EXPECT_EQ(CurrentCabinetOfRows(key, none, -1), cb) << "the only cabinet";
    EXPECT_EQ(CurrentCabinetOfRows(key, none, 0), cb) << "the current row has none";
    linkCabinet(key, ca, "", "", "");
    // Sorted by name, Aula is row 0 and Buero row 1, which is why index 1 below answers cb.
    const std::vector<TCabinetRow> rows = LoadCabinetRows(key);
    EXPECT_EQ(CurrentCabinetOfRows(key, rows, -1), 0) << "several cabinets, no current row";
    EXPECT_EQ(CurrentCabinetOfRows(key, rows, 1), cb);
    // An index past the last row answers 0 and must not read outside the list.
    EXPECT_EQ(CurrentCabinetOfRows(key, rows, 5), 0);
}

TEST_F(CabinetRows, ChoicesListActiveCabinetsAndTheSelectedDeletedOne)
{
    ASSERT_TRUE(db.deleteRecord(cb));
    using Choices = std::vector<std::pair<std::string, std::int32_t>>;
    EXPECT_EQ(CabinetChoices(0), (Choices{{"Aula", ca}, {"Chemie", cc}}));
    // The deleted cabinet appears only while it is the selected one, and it takes its place in the
    // name order instead of going to the end.
    EXPECT_EQ(CabinetChoices(cb), (Choices{{"Aula", ca}, {"Buero", cb}, {"Chemie", cc}}));
    // Selecting an active cabinet must not list it a second time.
    EXPECT_EQ(CabinetChoices(cc), (Choices{{"Aula", ca}, {"Chemie", cc}}));
}

} // namespace

TEST(CabInFrameTexts, ShippedLanguageFileTranslatesEveryText)
{
    std::vector<std::string> german;
    {
        // This scope ends with the inner block, before the English one starts, so the two
        // languages do not overlap.
        LanguageScope scope(lngGerman);
        for (int n = kCabTextNoCabinet; n <= kCabTextMakeCabinets; ++n)
            german.push_back(CabInFrameText(n));
    }
    LanguageScope english(lngEnglish, true);
    // Both loops rely on the text numbers being consecutive; the German text of number n sits at
    // index n - kCabTextNoCabinet.
    for (int n = kCabTextNoCabinet; n <= kCabTextMakeCabinets; ++n) {
        const std::string text = CabInFrameText(n);
        EXPECT_FALSE(text.empty()) << n;
        // A text missing from the language file would show up here as equal to the German one.
        EXPECT_NE(text, german[static_cast<std::size_t>(n - kCabTextNoCabinet)]) << n;
    }
    EXPECT_EQ(CabInFrameText(kCabTextMakeCabinets),
              "If needed, you can create key cabinets\rby clicking the caption \"Cabinet\".");
}
