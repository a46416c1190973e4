// Marked copies of a key: piece records, their places, and the list that joins holdings, pieces and "embs".
#include "handover/MarkedCopyRecords.h"

#include "CabinetRowsTestSupport.h"
#include "platform/FileLock.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds one key per test, gives it copies through up to three sources, and checks what the list,
// piece and place functions make of them. The piece() helper writes linked records directly,
// holding() gives one entry for the "own" field, and describe() turns a loaded list into short
// strings that can be compared in order. What must have reached the data file is read through
// reopened(), a second database object, because the fixture's own db would also show unsaved
// changes. The same second object plays the other workstation.
class StampedCopies : public KeyPlaceDbTest
{
protected:
    void SetUp() override
    {
        KeyPlaceDbTest::SetUp();
        key = named(kKindKey, "K");
        person = named(kKindPerson, "Meier", "Paul");
    }
    // Makes the piece without EnsureKeyPiece: "emb" is stored exactly as given, and neither "prc"
    // nor "prt" is filled. The merge and search tests therefore do not depend on the function that
    // other tests check.
    std::int32_t piece(std::int32_t ofKey, const std::string& emb)
    {
        const std::int32_t id = withFields(db.newRecord(kKindKeyPiece), {{"emb", emb}});
        db.link(ofKey, id, kKindKey, kKindKeyPiece);
        return id;
    }
    // One line per copy: marking, "H" when it has a holding, "P" when it has a piece.
    static std::vector<std::string> describe(const TUniquePiecesList& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.count(); ++i) {
            const TUniquePieces_LineInfo* line = list.Line(i);
            // The colon stays even when nothing follows or precedes it: a copy "7" with both parts
            // gives "7:HP", a marking known from "embs" alone gives "4:", a holding without
            // marking ":H".
            lines.push_back(line->Marking + ":" + (line->Holding ? "H" : "") + (line->Piece ? "P" : ""));
        }
        return lines;
    }
    std::string holding(const std::string& copyId)
    {
        // The marking is the sixth field after the equals sign. For person 12 and copy "7" the
        // entry reads "E12=1|2025-02-10||||7"; several entries are joined with ";".
        return "E" + std::to_string(person) + "=1|2025-02-10||||" + copyId;
    }

    std::int32_t key = 0;
    std::int32_t person = 0;
};

struct FindCase {
    const char* marking;
    bool found;
};

TEST_F(StampedCopies, FindKeyPieceIgnoresCaseAndBlanks)
{
    // Stored in lower case, so that "A-12" can match only if case is ignored. The piece "B-1"
    // belongs to another key and must stay out of this key's results.
    const std::int32_t small = piece(key, "a-12");
    (void)piece(named(kKindKey, "other"), "B-1");
    // "A-1" is the beginning of a stored marking and still no match: the whole text counts. Empty
    // and blank markings give 0 like an unknown one.
    const FindCase cases[] = {
        {"A-12", true}, {"  A-12 ", true}, {"a-12", true}, {"A-1", false}, {"B-1", false}, {"", false}, {"   ", false},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string("marking '") + c.marking + "'");
        EXPECT_EQ(FindKeyPiece(key, c.marking), c.found ? small : 0);
    }
    EXPECT_EQ(FindKeyPiece(0, "A-12"), 0);
}

TEST_F(StampedCopies, EnsureKeyPieceMakesOnePieceLinkedWithItsKey)
{
    const std::int32_t ring = named(kKindKeyRing, "R");
    db.flushCacheAndSaveDB();
    // The blanks are cut before storing. That is why the next call with "007" returns the same id,
    // and why the file holds two pieces at the end, one of the key and one of the ring.
    const std::int32_t first = EnsureKeyPiece(key, " 007 ");
    ASSERT_NE(first, 0);
    EXPECT_EQ(EnsureKeyPiece(key, "007"), first);
    const std::int32_t ofRing = EnsureKeyPiece(ring, "x1");
    EXPECT_EQ(EnsureKeyPiece(key, ""), 0);
    EXPECT_EQ(EnsureKeyPiece(0, "007"), 0);
    // EnsureKeyPiece takes the write access itself and has given it back by now; a caller without
    // access of its own is left without it.
    EXPECT_FALSE(db.hasWriteAccess());

    auto other = reopened();
    EXPECT_EQ(other->countActive(kKindKeyPiece), 2);
    EXPECT_EQ(other->getField(first, "emb"), "007");
    // "prc" depends on the owner, "4" for a piece of a key and "14" for one of a key ring, while
    // "prt" holds the owner's id as text.
    EXPECT_EQ(other->getField(first, "prc"), "4");
    EXPECT_EQ(other->getField(first, "prt"), std::to_string(key));
    EXPECT_TRUE(other->isLinked(key, kKindKeyPiece, first));
    EXPECT_TRUE(other->isLinked(first, kKindKey, key));
    EXPECT_EQ(other->getField(ofRing, "prc"), "14");
    EXPECT_TRUE(other->isLinked(first, kKindKey, key));
    EXPECT_TRUE(other->isLinked(ofRing, kKindKeyRing, ring));
}

TEST_F(StampedCopies, EnsureKeyPieceTakesThePieceAnotherWorkstationMadeMeanwhile)
{
    db.flushCacheAndSaveDB();
    std::int32_t theirs = 0;
    {
        auto other = reopened();
        theirs = other->newRecord(kKindKeyPiece);
        other->setField(theirs, "emb", "007");
        other->link(key, theirs, kKindKey, kKindKeyPiece);
        other->flushCacheAndSaveDB();
    }
    // db was last saved before the other object added its piece, so a search in the old state
    // would find nothing and make a second "007". Getting their id back shows that the newer file
    // is taken in before the decision.
    EXPECT_EQ(EnsureKeyPiece(key, "007"), theirs);
    EXPECT_EQ(reopened()->countActive(kKindKeyPiece), 1);
}

TEST_F(StampedCopies, EnsureKeyPieceRefusedWriteAccessMakesNothing)
{
    db.flushCacheAndSaveDB();
    const std::string before = testsupport::readFileBytes(db.fileName());
    FileLock foreign;
    // Write access needs the lock on the ".wpf" file beside the data file. Holding it here makes
    // EnsureKeyPiece fail with one error box.
    ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
    EXPECT_EQ(EnsureKeyPiece(key, "007"), 0);
    foreign.release();
    EXPECT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_EQ(db.countActive(kKindKeyPiece), 0);
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);

    // The list line of that marking then has no piece.
    ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
    TUniquePiecesList list;
    list.Key = key;
    // The second argument asks for a piece record too. With the lock held again none can be made,
    // yet the line is added, so callers must expect Piece to be 0; null comes back for an empty
    // marking.
    const TUniquePieces_LineInfo* line = list.AddMarking("007", true);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Piece, 0);
    EXPECT_EQ(list.AddMarking("", true), nullptr);
}

struct MergeCase {
    // Becomes the suffix of the test's name, so it must be unique and consist of letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> copyIdsOfHoldings; // one holding each, in this order
    std::vector<std::string> pieces;
    // Raw field text: marking, \x0B, a text that may be empty, then a tab to end the entry.
    std::string embs;
    std::vector<std::string> lines;
};

class StampedCopiesMerge : public StampedCopies, public ::testing::WithParamInterface<MergeCase>
{
};

TEST_P(StampedCopiesMerge, OneLinePerCopy)
{
    const MergeCase& c = GetParam();
    std::string own;
    for (const std::string& copyId : c.copyIdsOfHoldings)
        own += (own.empty() ? "" : ";") + holding(copyId);
    db.setField(key, "own", own);
    db.setField(key, "embs", c.embs);
    for (const std::string& emb : c.pieces)
        (void)piece(key, emb);
    db.flushCacheAndSaveDB();

    TUniquePiecesList list;
    ASSERT_TRUE(list.Load(key));
    EXPECT_EQ(list.Key, key);
    EXPECT_EQ(describe(list), c.lines);
    // The same list object is loaded twice. Without clearing the old lines, "7:HP" would appear
    // two times.
    ASSERT_TRUE(list.Load(key));
    EXPECT_EQ(describe(list), c.lines) << "a second load starts afresh";
    EXPECT_EQ(db.countActive(kKindKeyPiece), static_cast<int>(c.pieces.size())) << "loading creates no piece";
}

// Holdings are not merged with each other: two of "5" stay two lines, and the "5" in "embs" adds
// no third. Where the case differs, the holding's spelling wins, "a1" over "A1". Pieces come
// before markings known from "embs" alone.
INSTANTIATE_TEST_SUITE_P(Sources, StampedCopiesMerge,
                         ::testing::ValuesIn(std::vector<MergeCase>{
                             {"AllThreeJoin", {"7"}, {"7"}, "7\x0B\t", {"7:HP"}},
                             {"TwoHoldingsOfOneMarking", {"5", "5"}, {}, "5\x0B\t", {"5:H", "5:H"}},
                             {"HoldingsWithoutMarking", {"", ""}, {}, "", {":H", ":H"}},
                             {"OtherLetterCaseJoins", {"a1"}, {"A1"}, "A1\x0B\t", {"a1:HP"}},
                             {"PieceAndMarkingOnly", {}, {"3"}, "3\x0B\t4\x0BText\t", {"3:P", "4:"}},
                             {"NothingKnown", {}, {}, "", {}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StampedCopies, SortingComparesDigitRunsAsNumbersAndIgnoresCase)
{
    TUniquePiecesList list;
    list.Key = key;
    for (const char* marking : {"10", "nr 10", "2", "Nr 9", "b", "A"})
        ASSERT_NE(list.AddMarking(marking, false), nullptr);
    list.SortByMarking();
    // A plain text comparison would put "10" before "2" and "Nr 9" before "b". Here "nr 10"
    // follows "Nr 9" because 9 is less than 10 and the case of the letters does not count.
    EXPECT_EQ(describe(list), (std::vector<std::string>{"2:", "10:", "A:", "b:", "Nr 9:", "nr 10:"}));
}

TEST_F(StampedCopies, LineKeepsItsHoldingAfterTheListIsGone)
{
    db.setField(key, "own", holding("9"));
    std::unique_ptr<TUniquePieces_LineInfo> kept;
    {
        TUniquePiecesList list;
        ASSERT_TRUE(list.Load(key));
        ASSERT_EQ(list.count(), 1);
        list.Line(0)->OwnHolding();
        EXPECT_TRUE(list.Line(0)->OwnsHolding);
        // The line changes its owner: kept takes the pointer, then deleteAt takes it out of the
        // list, so that the list's end leaves it alone. OwnHolding must come earlier, while the
        // list's holding still exists.
        kept.reset(list.Line(0));
        list.deleteAt(0);
    }
    ASSERT_NE(kept->Holding, nullptr);
    EXPECT_EQ(kept->Holding->copyId, "9");
    EXPECT_EQ(kept->Holding->holderId, person);
}

TEST_F(StampedCopies, KeyPlaceWithTwoCabinets)
{
    const std::int32_t c1 = named(kKindCabinet, "C1");
    const std::int32_t c2 = named(kKindCabinet, "C2");
    linkCabinet(key, c1, "1", "2", "h1");
    linkCabinet(key, c2, "1", "2", "h2");
    // The cabinet goes in and out. Zero asks for the key's single cabinet; with two of them the
    // answer is false and the old hook text is cleared. A given cabinet chooses between them.
    std::int32_t cabinet = 0;
    std::string hook = "old";
    EXPECT_FALSE(GetKeyPlace(key, cabinet, hook));
    EXPECT_EQ(hook, "");
    cabinet = c2;
    EXPECT_TRUE(GetKeyPlace(key, cabinet, hook));
    EXPECT_EQ(cabinet, c2);
    EXPECT_EQ(hook, "h2");
    EXPECT_FALSE(GetKeyPlace(0, cabinet, hook));

    // In one cabinet the older "cabpos" names the hook.
    const std::int32_t single = withFields(named(kKindKey, "K2"), {{"cabpos", "7"}});
    linkCabinet(single, c1, "", "", "");
    cabinet = 0;
    EXPECT_TRUE(GetKeyPlace(single, cabinet, hook));
    EXPECT_EQ(cabinet, c1);
    EXPECT_EQ(hook, "7");
}

TEST_F(StampedCopies, PiecePlaceIsSetReadAndFallsBackOnTheKey)
{
    const std::int32_t c1 = named(kKindCabinet, "C1");
    const std::int32_t c2 = named(kKindCabinet, "C2");
    linkCabinet(key, c1, "", "", "k1");
    const std::int32_t p = EnsureKeyPiece(key, "11");

    std::int32_t cabinet = 0;
    std::string hook;
    // True although the piece has no cabinet yet: the result does not tell whether a place is set,
    // so the cabinet has to be checked as well.
    EXPECT_TRUE(GetPiecePlace(p, cabinet, hook));
    EXPECT_EQ(cabinet, 0);
    GetPiecePlaceOrKey(p, cabinet, hook);
    EXPECT_EQ(cabinet, c1);
    EXPECT_EQ(hook, "k1") << "no hook on the piece: the key's";

    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        EXPECT_TRUE(SetPiecePlace(p, c2, "22"));
    }
    EXPECT_TRUE(GetPiecePlace(p, cabinet, hook));
    EXPECT_EQ(cabinet, c2);
    EXPECT_EQ(hook, "22");

    {
        TWriteAccess access(db);
        // Cabinet 0 removes the link on both sides but still stores the hook. Leaving the block
        // ends the access and saves, which is why the reopened file already shows "23".
        EXPECT_TRUE(SetPiecePlace(p, 0, "23"));
    }
    auto other = reopened();
    EXPECT_FALSE(other->hasLinks(p, kKindCabinet));
    EXPECT_FALSE(other->isLinked(c2, kKindKeyPiece, p));
    EXPECT_EQ(other->getField(p, "po"), "23");
    EXPECT_FALSE(SetPiecePlace(0, c1, "1"));

    TUniquePiecesList list;
    ASSERT_TRUE(list.Load(key));
    ASSERT_EQ(list.count(), 1);
    cabinet = 0;
    EXPECT_TRUE(TUniquePieces_LineInfo::GetPlace(list.Line(0), false, cabinet, hook));
    EXPECT_EQ(hook, "23");
    EXPECT_FALSE(TUniquePieces_LineInfo::GetPlace(nullptr, true, cabinet, hook));
}

TEST_F(StampedCopies, SetPiecePlaceRefusedWhileACabinetIsEditedElsewhere)
{
    const std::int32_t c1 = named(kKindCabinet, "C1");
    const std::int32_t p = EnsureKeyPiece(key, "11");
    db.setField(p, "po", "5");
    holdElsewhere({c1});
    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        // The refusal must come before the first change: the hook stays "5" and no link is left,
        // so a piece does not end up with a new hook and its old cabinet.
        EXPECT_FALSE(SetPiecePlace(p, c1, "6"));
        EXPECT_TRUE(db.hasWriteAccess()) << "the caller's access stays";
    }
    EXPECT_EQ(db.getField(p, "po"), "5");
    EXPECT_FALSE(db.hasLinks(p, kKindCabinet));
    const auto boxes = ui.errorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("bert@pc2"), std::string::npos) << boxes[0];
}

} // namespace
