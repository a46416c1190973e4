// The copies window of a key without widgets: rows and summary, the popup's actions by holder, new markings with
// their question, refusals and errors, and what the keys page starts for the chosen action.
#include "handover/StampedKeys.h"

#include "CabinetRowsTestSupport.h"
#include "foundation/ItemListUnit.h"
#include "platform/FileLock.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "store/StockUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A page that records what the copies window's actions ask of it.
class RecordingPage : public IPageView
{
public:
    // The arguments of one startTransfer call. The defaulted comparison lets a test compare whole
    // lists of calls at once; the unnamed text parameter is not recorded.
    struct Start {
        int kind;
        std::int32_t holder;
        std::int32_t cabinet;
        std::string date, documentNumber, copyId;
        std::int32_t quantity;
        std::vector<std::int32_t> keys;
        std::string guid;
        bool operator==(const Start&) const = default;
    };
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string& date,
                       const std::string& documentNumber, const std::string& copyId, std::int32_t quantity,
                       const TItemList* keys, const std::string&, const std::string& guid) override
    {
        // The keys are copied out of the list, so the record does not depend on the caller's list
        // after the call. A null list and an empty one both give an empty vector.
        Start s{kind, holderId, cabinetId, date, documentNumber, copyId, quantity, {}, guid};
        if (keys)
            for (TItemValue k : *keys)
                s.keys.push_back(static_cast<std::int32_t>(k));
        starts.push_back(s);
        return true;
    }
    bool showItem(std::int32_t id) override
    {
        shown.push_back(id);
        return true;
    }
    std::vector<Start> starts;
    std::vector<std::int32_t> shown;
};

class CopiesWindowLogic : public KeyPlaceDbTest
{
protected:
    void SetUp() override
    {
        KeyPlaceDbTest::SetUp();
        resetSession();
        // Every right is granted first, so that a test on rights takes away just the one it is
        // about and a refusal can have no other cause.
        gUserAuth->SetAllLevels(UaYesAll);
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        // The total of five is the limit the tests work against: a save that would bring the key
        // to more copies than this raises the stock question.
        key = withFields(named(kKindKey, "K"), {{"total", "5"}, {"cnt", "1"}});
        person = named(kKindPerson, "Meier", "Paul");
        ring = named(kKindKeyRing, "Ring");
        aula = named(kKindCabinet, "Aula");
        chemie = named(kKindCabinet, "Chemie");
        // Aula with hook "12" is the key's own place, the one shown for copies that name none
        // themselves.
        linkCabinet(key, aula, "1", "5", "12");
    }
    void TearDown() override
    {
        // Frames, callbacks and context are global and hold pointers to this fixture or to pages
        // inside a derived one. They are cleared here, while those objects still exist, so the
        // next test does not meet dangling pointers.
        for (int page : {pgTransfer, pgKeys, pgPersons})
            SetPageFrame(page, nullptr);
        pageCallbacks() = {};
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        resetSession();
        KeyPlaceDbTest::TearDown();
    }

    // Cabinet 0 leaves the link out, which gives a piece without a place of its own. The link is
    // stored beside "prt", since the key's pieces are found through it.
    std::int32_t piece(const std::string& emb, std::int32_t cabinet, const std::string& hook)
    {
        const std::int32_t id =
            withFields(db.newRecord(kKindKeyPiece), {{"emb", emb}, {"prt", std::to_string(key)}, {"po", hook}});
        db.link(key, id, kKindKey, kKindKeyPiece);
        if (cabinet)
            db.link(id, cabinet, kKindKeyPiece, kKindCabinet);
        return id;
    }
    // The scenario copies: a piece in Chemie, a lost copy, one held by a person, a retired one, one on a key ring,
    // and a marking known only from "embs".
    void scenario()
    {
        const std::string p = std::to_string(person);
        // Four entries joined by ";". The letter gives the sort of holder: E for a person, H for a
        // key ring, F for a lost copy, G with id 0 for a retired one. The fifth field is the
        // document number, the sixth the marking, and the ninth the cabinet the copy was issued
        // from, given here for copy "3" alone.
        db.setField(key, "own",
                    "E" + p + "=1|2025-02-10|||0007|3|||" + std::to_string(chemie) + ";H" + std::to_string(ring) +
                        "=1|2025-02-11|||0008|10;F" + p + "=1|2025-01-05|||0003|2;G0=1|2024-12-01|||0002|7");
        // "3" is already known from the person's holding and joins it; only "11" adds a line. With
        // the holdings 3, 10, 2 and 7 and the pieces 1 and 10 this makes six copies.
        db.setField(key, "embs", "11\x0B\t3\x0B\t");
        (void)piece("1", chemie, "C4");
        (void)piece("10", 0, "");
        db.flushCacheAndSaveDB();
        ASSERT_TRUE(copies.Load(key));
        copies.SortByMarking();
    }
    TUniquePieces_LineInfo* line(const std::string& marking) { return copies.FindByMarking(marking); }
    std::vector<std::string> markings() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < copies.count(); ++i)
            out.push_back(copies.Line(i)->Marking);
        return out;
    }
    // Pieces of the key with their cabinet and hook: "marking@cabinet:hook".
    std::vector<std::string> pieces()
    {
        // A piece without cabinet or hook gives "10@:", because the name of link 0 comes out
        // empty. The texts therefore show a missing place as clearly as a set one.
        std::vector<std::string> out;
        const auto list = KeyPieces(key);
        for (TItemValue p : *list) {
            const auto id = static_cast<std::int32_t>(p);
            out.push_back(db.getField(id, "emb") + "@" + db.getName(db.firstLink(id, kKindCabinet)) + ":" +
                          db.getField(id, "po"));
        }
        return out;
    }

    LanguageScope texts{lngGerman, true};
    TScriptedDialogHost dialogs;
    // Declared after dialogs and so destroyed before it; the installed host does not point to a
    // dead object.
    TScopedDialogHost host{&dialogs};
    TUniquePiecesList copies;
    std::int32_t key = 0, person = 0, ring = 0, aula = 0, chemie = 0;
};

TEST_F(CopiesWindowLogic, RowsSortedByMarkingWithPlaceHoldingAndHolder)
{
    scenario();
    ASSERT_EQ(markings(), (std::vector<std::string>{"1", "2", "3", "7", "10", "11"}));
    const std::string date = " " + isoDateToDisplayText("2025-02-10");
    using Row = std::array<std::string, 6>;
    // The type numbers follow the holder: 4 a person, 5 a person who lost the copy, 6 a retired
    // copy, 7 a key ring. A text that is not empty gets a leading blank in its cell, an empty one
    // stays empty.
    const auto holder = [](std::int32_t type, std::int32_t id) { return " " + HolderDisplayText({type, id}); };
    // Piece in Chemie at C4, in stock.
    EXPECT_EQ(CopyRowTexts(*line("1")), (Row{" 1", " Chemie", " C4", "", "", ""}));
    // Lost copy without piece: the key's own place.
    EXPECT_EQ(CopyRowTexts(*line("2")),
              (Row{" 2", " Aula", " 12", " " + isoDateToDisplayText("2025-01-05"), " 0003", holder(5, person)}));
    // Held by the person, issued from Chemie: the holding's cabinet with the key's hook there (none).
    EXPECT_EQ(CopyRowTexts(*line("3")), (Row{" 3", " Chemie", "", date, " 0007", holder(4, person)}));
    // A retired copy has no holder record, so the text has to come from type 6 alone, with id 0.
    EXPECT_EQ(CopyRowTexts(*line("7"))[5], holder(6, 0));
    // On the key ring, with a piece that names no place: the key's.
    EXPECT_EQ(CopyRowTexts(*line("10")),
              (Row{" 10", " Aula", " 12", " " + isoDateToDisplayText("2025-02-11"), " 0008", holder(7, ring)}));
    EXPECT_EQ(CopyRowTexts(*line("11")), (Row{" 11", " Aula", " 12", "", "", ""}));

    const std::string summary = CopiesSummaryText(copies);
    EXPECT_EQ(summary, lngNumberedTextRec2(kCopyTextSummary, "6", "5").Text);
    // The line above compares with a text made by the same function, so it would also pass if the
    // numbers were not filled in. These two searches show that 6 copies and the total of 5 really
    // appear.
    EXPECT_NE(summary.find('6'), std::string::npos) << summary;
    EXPECT_NE(summary.find('5'), std::string::npos) << summary;
}

// Pairs two separate answers for one copy: the flags that enable the popup's items, and the
// actions the items would give if chosen. They differ on purpose, as the cases show.
struct MenuCase {
    const char* marking;
    TCopyMenuState state;
    std::vector<int> actions; // the actions the items give
};

TEST_F(CopiesWindowLogic, PopupOffersActionsByHolder)
{
    scenario();
    TCopyMenuState person, ringCopy, lost, retired, stock, none;
    // The flags start out false except newMarking, so each assignment names just what that copy
    // adds. A copy on a key ring can be returned but gets no showPerson, because its holder is no
    // person.
    person.ret = person.lost = person.showPerson = person.editDepot = true;
    ringCopy.ret = ringCopy.editDepot = true;
    lost.found = lost.showPerson = lost.editDepot = true;
    retired.notDefect = retired.editDepot = true;
    stock.issue = stock.defect = stock.editDepot = true;
    // The actions the items give for a selected copy; the popup disables the items not offered.
    const MenuCase cases[] = {
        {"3", person, {kCopyIssue, kCopyReturn, kCopyLost, kCopyShowHolder}},
        {"10", ringCopy, {kCopyIssue, kCopyReturn, kCopyShowHolder}},
        {"2", lost, {kCopyIssue, kCopyReturn, kCopyFound, kCopyShowHolder}},
        {"7", retired, {kCopyIssue, kCopyReturn, kCopyNotDamaged, kCopyShowHolder}},
        {"1", stock, {kCopyIssue, kCopyDamaged}},
        {"11", stock, {kCopyIssue, kCopyDamaged}},
    };
    // The order matters: given is filled in this order and compared as a vector, so the lists in
    // the cases must follow it.
    const int allItems[] = {kCopyIssue, kCopyReturn,     kCopyDamaged,   kCopyLost,
                            kCopyFound, kCopyNotDamaged, kCopyShowHolder};
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(std::string("copy ") + c.marking);
        EXPECT_EQ(CopyMenuState(line(c.marking)), c.state);
        std::vector<int> given;
        for (int item : allItems)
            if (CopyActionFor(item, line(c.marking)) != kCopyNone)
                given.push_back(item);
        EXPECT_EQ(given, c.actions);
    }
    // Nothing selected equals a default state, in which newMarking is the one offer checked to be
    // set. A new copy can thus be entered for a key that has none yet.
    EXPECT_EQ(CopyMenuState(nullptr), none);
    EXPECT_TRUE(none.newMarking);
    EXPECT_EQ(CopyActionFor(kCopyIssue, nullptr), kCopyNone);

    // A holding without marking: no cabinet or hook to edit.
    TUniquePieces_LineInfo unmarked;
    unmarked.Key = key;
    EXPECT_FALSE(CopyMenuState(&unmarked).editDepot);
}

TEST(CopyMarkings, RangesAndPadding)
{
    struct Case {
        const char* text;
        bool range;
        int first, last, width;
    };
    // A range needs two numbers, the first above zero and less than the second, and not too many
    // of them: 1 to 101 passes, 1 to 200 does not. The width is the digit count of the first
    // number, so "001-012" gives 3 and "1-101" gives 1.
    const Case cases[] = {
        {"001-012", true, 1, 12, 3}, {"1-101", true, 1, 101, 1}, {"5-5", false, 0, 0, 0}, {"9-3", false, 0, 0, 0},
        {"1-200", false, 0, 0, 0},   {"0-5", false, 0, 0, 0},    {"-5", false, 0, 0, 0},  {"A-12", false, 0, 0, 0},
        {"12", false, 0, 0, 0},      {"1-2-3", false, 0, 0, 0},  {"7-", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t first = 0, last = 0, width = 0;
        EXPECT_EQ(MarkingRangeOf(c.text, first, last, width), c.range) << c.text;
        if (c.range) {
            EXPECT_EQ((std::vector<int>{first, last, width}), (std::vector<int>{c.first, c.last, c.width})) << c.text;
        }
    }
    EXPECT_EQ(PadNumber(7, 3), "007");
    // Padding fills up and does not cut: a number longer than the width keeps its digits, and
    // width 0 adds nothing.
    EXPECT_EQ(PadNumber(1234, 3), "1234");
    EXPECT_EQ(PadNumber(5, 0), "5");
}

TEST_F(CopiesWindowLogic, RangeAnsweredYesMakesEveryMarkingWithItsPlaceInOneSave)
{
    db.flushCacheAndSaveDB();
    ASSERT_TRUE(copies.Load(key));
    // Answers are used in the order the boxes appear, so the one for the range question has to
    // come before the one for the stock question.
    dialogs.answer(mrYes);
    dialogs.answer(mrYes); // twelve copies of a key of five: more copies than its total
    const TCopySaveResult result = SaveCopyMarkings(copies, " 001-012 ", chemie, " H7 ");
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(dialogs.requests().size(), 2u);
    // The question repeats the numbers as typed, "001" and "012", with the blanks around the range
    // cut off. The hook " H7 " is trimmed as well before it is stored.
    EXPECT_EQ(dialogs.requests()[0].text, lngNumberedTextRec2(kCopyTextRangeQuestion, "001", "012").Text);
    EXPECT_EQ(dialogs.requests()[1].text, StockBelowZeroQuestion());
    std::vector<std::string> expected;
    // The width of the first number carries over to every marking, so the copies run from "001" to
    // "012" and not from "1".
    for (int n = 1; n <= 12; ++n)
        expected.push_back(PadNumber(n, 3) + "@Chemie:H7");
    EXPECT_EQ(pieces(), expected);
    EXPECT_FALSE(db.hasWriteAccess());
    // Saved: another workstation reads the twelve pieces.
    EXPECT_EQ(reopened()->countActive(kKindKeyPiece), 12);
}

// Before, a new marking raised the copies above the key's total ("5 of 4") without a word. Now the stock question
// comes first: Cancel writes nothing and keeps the panel open, Yes saves. Markings already listed add no copy.
TEST_F(CopiesWindowLogic, NewCopiesBeyondTheKeysTotalAreAskedFirst)
{
    ASSERT_TRUE(copies.Load(key)); // "total" 5
    dialogs.answer(mrYes);
    // Five new copies reach the total of five without passing it, so only the range question takes
    // an answer. Saving "3" again changes its cabinet and leaves the count at five.
    EXPECT_TRUE(SaveCopyMarkings(copies, "1-5", aula, "").written);
    EXPECT_TRUE(SaveCopyMarkings(copies, "3", chemie, "").written) << "an existing copy placed anew";
    ASSERT_EQ(dialogs.requests().size(), 1u) << "five of five: only the range was asked";
    EXPECT_EQ(CopiesSummaryText(copies), lngNumberedTextRec2(kCopyTextSummary, "5", "5").Text);

    // "6" is no range, so the first box is already the stock question: five copies plus one is
    // more than five. After Cancel the same call can be repeated, and Yes then makes the sixth
    // piece.
    dialogs.answer(mrCancel);
    EXPECT_FALSE(SaveCopyMarkings(copies, "6", aula, "").written);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(dialogs.last().text, StockBelowZeroQuestion());
    EXPECT_EQ(pieces().size(), 5u);

    dialogs.answer(mrYes);
    EXPECT_TRUE(SaveCopyMarkings(copies, "6", aula, "").written);
    EXPECT_EQ(pieces().size(), 6u);
    EXPECT_EQ(reopened()->countActive(kKindKeyPiece), 6);
}

TEST_F(CopiesWindowLogic, RangeAnsweredNoMakesOneMarking)
{
    ASSERT_TRUE(copies.Load(key));
    // With No the whole text becomes one marking, hyphen included. One copy stays below the total
    // of five, so no second answer is needed.
    dialogs.answer(mrNo);
    EXPECT_TRUE(SaveCopyMarkings(copies, "001-012", 0, "").written);
    EXPECT_EQ(pieces(), (std::vector<std::string>{"001-012@:"}));
}

TEST_F(CopiesWindowLogic, TextsThatAreNoRangeAskNothing)
{
    ASSERT_TRUE(copies.Load(key));
    // None of these counts as a range, so each text is stored as it stands. Three copies also stay
    // within the total, which is why not a single box appears.
    for (const char* text : {"5-5", "9-3", "1-200"})
        EXPECT_TRUE(SaveCopyMarkings(copies, text, aula, "").written) << text;
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(pieces(), (std::vector<std::string>{"5-5@Aula:", "9-3@Aula:", "1-200@Aula:"}));
}

TEST_F(CopiesWindowLogic, EmptyMarkingIsRefusedWith175)
{
    ASSERT_TRUE(copies.Load(key));
    EXPECT_FALSE(SaveCopyMarkings(copies, "   ", aula, "1").written);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kCopyTextEmptyMarking).Text);
    EXPECT_FALSE(dialogs.last().text.empty());
    EXPECT_TRUE(pieces().empty());
}

TEST_F(CopiesWindowLogic, CopyWithoutPieceRecordReports176AndGetsNone)
{
    scenario();
    // "3" is known from a holding and "11" from "embs". Saving a marking that is already listed
    // makes no piece for it, so there is no record that could take the place. The result still
    // says written, and error names the marking; callers must look at both.
    for (const char* marking : {"3", "11"}) {
        const TCopySaveResult result = SaveCopyMarkings(copies, marking, aula, "9");
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.error, lngNumberedTextRec(kCopyTextNoPiece).Text + " (" + marking + ")");
    }
    EXPECT_EQ(pieces(), (std::vector<std::string>{"1@Chemie:C4", "10@:"}));
}

TEST_F(CopiesWindowLogic, RangeStopsAtTheFirstCopyWithoutPiece)
{
    scenario(); // "3" is known from a holding only
    dialogs.answer(mrYes);
    dialogs.answer(mrYes); // nine copies of a key of five
    // Copy 2 comes first and has no piece, so the loop ends there. Markings 4 and 5, which are
    // new, are not made either, and the error names 2 alone.
    const TCopySaveResult result = SaveCopyMarkings(copies, "2-5", aula, "");
    EXPECT_EQ(result.error, lngNumberedTextRec(kCopyTextNoPiece).Text + " (2)");
    EXPECT_EQ(pieces(), (std::vector<std::string>{"1@Chemie:C4", "10@:"}));
}

TEST_F(CopiesWindowLogic, PlaceRefusedElsewhereShowsTheRefusalAnd177Once)
{
    ASSERT_TRUE(copies.Load(key));
    holdElsewhere({chemie});
    dialogs.answer(mrYes);
    const TCopySaveResult result = SaveCopyMarkings(copies, "1-3", chemie, "4");
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.error, lngNumberedTextRec(kCopyTextPlaceNotStored).Text);
    // The question, then one refusal per piece naming the other workstation.
    ASSERT_EQ(dialogs.requests().size(), 4u);
    EXPECT_NE(dialogs.last().text.find("bert@pc2"), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(pieces(), (std::vector<std::string>{"1@:", "2@:", "3@:"}));
}

TEST_F(CopiesWindowLogic, RefusedWriteAccessWritesNothing)
{
    ASSERT_TRUE(copies.Load(key));
    // Saving first writes out what the fixture still holds in memory. Otherwise the comparison of
    // the file's bytes at the end could differ for a reason that has nothing to do with the
    // refused call.
    db.flushCacheAndSaveDB();
    const std::string before = testsupport::readFileBytes(db.fileName());
    FileLock foreign;
    ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
    EXPECT_FALSE(SaveCopyMarkings(copies, "A1", aula, "").written);
    foreign.release();
    ASSERT_EQ(dialogs.requests().size(), 2u) << "the question, then that nothing was saved";
    EXPECT_EQ(dialogs.last().text, MiniDBText(15));
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
}

TEST_F(CopiesWindowLogic, SavingNeedsTheKeyEditRight)
{
    ASSERT_TRUE(copies.Load(key));
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    EXPECT_FALSE(SaveCopyMarkings(copies, "A1", aula, "").written);
    ASSERT_EQ(dialogs.requests().size(), 1u) << "the refusal";
    EXPECT_TRUE(pieces().empty());
    // pieces() goes by the key's own list and would miss a record without a link; the count over
    // the database finds that too.
    EXPECT_EQ(db.countActive(kKindKeyPiece), 0);
}

// Puts recording pages in place of the real ones, so that an action ends in a list of calls
// instead of a window. The base's TearDown takes the frames out again before these members are
// destroyed.
class CopyActions : public CopiesWindowLogic
{
protected:
    void SetUp() override
    {
        CopiesWindowLogic::SetUp();
        SetPageFrame(pgTransfer, &transfer);
        SetPageFrame(pgKeys, &keysPage);
        SetPageFrame(pgPersons, &persons);
        scenario();
    }
    RecordingPage transfer, keysPage, persons;
};

TEST_F(CopyActions, IssueAndDamagedStartTheHandoverWithCabinetAndMarking)
{
    CarryOutCopyAction(kCopyIssue, line("1"), key);
    CarryOutCopyAction(kCopyDamaged, line("11"), key);
    using S = RecordingPage::Start;
    // An issue leaves quantity and keys open, while damage names one piece of this key at once.
    // Copy "1" brings the cabinet of its piece, Chemie; "11" names no place and gets the key's,
    // Aula.
    EXPECT_EQ(transfer.starts, (std::vector<S>{{kCopyIssue, 0, chemie, "", "", "1", 0, {}, ""},
                                               {kCopyDamaged, 0, aula, "", "", "11", 1, {key}, ""}}));
}

TEST_F(CopyActions, ReturnLostAndFoundStartTheHandoverForTheHolding)
{
    CarryOutCopyAction(kCopyReturn, line("3"), key);
    CarryOutCopyAction(kCopyLost, line("3"), key);
    CarryOutCopyAction(kCopyFound, line("2"), key);
    ASSERT_EQ(transfer.starts.size(), 3u);
    // A return takes holder, document number and guid from the holding, and the cabinet the copy
    // was issued from, so Chemie and not the key's Aula. A loss has no place to go back to and
    // passes cabinet 0.
    const auto& ret = transfer.starts[0];
    EXPECT_EQ((std::vector<int>{ret.kind, ret.holder, ret.cabinet, ret.quantity}),
              (std::vector<int>{kCopyReturn, person, chemie, 1}));
    EXPECT_EQ(ret.copyId, "3");
    EXPECT_EQ(ret.documentNumber, "0007");
    EXPECT_EQ(ret.guid, line("3")->Holding->guid);
    EXPECT_EQ(transfer.starts[1].kind, kCopyLost);
    EXPECT_EQ(transfer.starts[1].cabinet, 0);
    const auto& found = transfer.starts[2];
    EXPECT_EQ((std::vector<int>{found.kind, found.holder}), (std::vector<int>{kCopyFound, person}));
    EXPECT_EQ(found.documentNumber, "0003");
    EXPECT_EQ(found.copyId, "2");
}

TEST_F(CopyActions, ShowHolderShowsThePersonInItsPage)
{
    // Two things must happen: the persons page is told which record to show, and the shell is
    // asked to switch to that page. The start value -1 shows whether the switch was requested at
    // all.
    int switched = -1;
    pageCallbacks().database = [this] { return &db; };
    pageCallbacks().showPage = [&switched](int page, bool) { switched = page; };
    CarryOutCopyAction(kCopyShowHolder, line("3"), key);
    EXPECT_EQ(persons.shown, (std::vector<std::int32_t>{person}));
    EXPECT_EQ(switched, pgPersons);
    EXPECT_TRUE(transfer.starts.empty());
}

TEST_F(CopyActions, DamageRevokedAsksThenRevokesAndShowsTheKey)
{
    // The first round is cancelled and must leave the "G0=" entry in "own" and the keys page
    // untouched. The same call answered with Yes then removes the entry and shows the key.
    dialogs.answer(mrCancel);
    CarryOutCopyAction(kCopyNotDamaged, line("7"), key);
    EXPECT_EQ(dialogs.last().text, CoreText(146));
    EXPECT_NE(db.getField(key, "own").find("G0="), std::string::npos) << "cancelled: kept";
    EXPECT_TRUE(keysPage.shown.empty());

    dialogs.answer(mrYes);
    CarryOutCopyAction(kCopyNotDamaged, line("7"), key);
    EXPECT_EQ(db.getField(key, "own").find("G0="), std::string::npos) << db.getField(key, "own");
    EXPECT_EQ(keysPage.shown, (std::vector<std::int32_t>{key}));
}

TEST_F(CopyActions, DamageRevokedNeedsTheReturnRight)
{
    gUserAuth->Levels[UserCanKeyReturn] = UaNo;
    CarryOutCopyAction(kCopyNotDamaged, line("7"), key);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    // One box appears, and it is not the question: the right is checked first, so a user without
    // it is not asked about something that would be refused afterwards.
    EXPECT_NE(dialogs.last().text, CoreText(146)) << "refused before the question";
    EXPECT_NE(db.getField(key, "own").find("G0="), std::string::npos);
}

TEST_F(CopyActions, NoActionStartsNothing)
{
    // The two ways to have nothing to do: no action for a valid copy, and a valid action without a
    // copy. Both must return without a start and without a box.
    CarryOutCopyAction(kCopyNone, line("1"), key);
    CarryOutCopyAction(kCopyIssue, nullptr, key);
    EXPECT_TRUE(transfer.starts.empty());
    EXPECT_TRUE(dialogs.requests().empty());
}

} // namespace
