// The advanced search on a client in a temporary folder: case-blind substring hits with the text around them,
// the options for blanks and separators, holdings (one row per key, document numbers), and hits the user's lists
// leave out.
#include "frames/FindFormUnit.h"

#include "FramesTestSupport.h"
#include "foundation/LngUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class FindFormTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        TUpdateBracket update(*db);
        // The database hands out the ids, so the tests build their holding texts from these two
        // members and not from fixed numbers.
        meier = db->newRecord(5);
        db->setField(meier, "n", "Meier");
        schulz = db->newRecord(5);
        db->setField(schulz, "n", "Schulz");
    }
    void TearDown() override
    {
        // The session holds a pointer to a list local to one test. It is cleared here so that this
        // also happens when an ASSERT ends the test early.
        storeSession().HiddenBuildingsOfUser = nullptr;
        FramesDbTest::TearDown();
    }
    // The bracket closes on return, so the change is complete before the next search.
    void set(std::int32_t id, const char* code, const std::string& value)
    {
        TUpdateBracket update(*db);
        db->setField(id, code, value);
    }
    // The same options go to the term and to the search, since both sides must be treated alike
    // for a match.
    std::vector<TFindHit> search(const std::string& term, TFindOptions options = {})
    {
        return SearchDatabase(*db, PrepareFindTerm(term, options), options);
    }

    std::int32_t meier = 0, schulz = 0;
};

TEST_F(FindFormTest, LowerCaseTermFindsUpperCaseTextAndShowsItsSurroundings)
{
    set(50, "rom", "Lager KELLERRAUM Ost");
    auto hits = search("kellerraum");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].type, " " + CoreText(3));
    EXPECT_EQ(hits[0].name, " Tür 1");
    // The 13 characters in front of the hit stay below the limit of 15, so the name ahead of the
    // room text is shown as well.
    EXPECT_EQ(hits[0].place, " Tür 1  Lager KELLERRAUM Ost") << "the field separators show as blanks";
    EXPECT_EQ(hits[0].result.recordId, 50);

    // At most 15 characters before the hit.
    set(50, "rom", "ABCDEFGHIJKLMNOPQRSTUVWXYZ ziel xyz");
    hits = search("ZIEL");
    ASSERT_EQ(hits.size(), 1u);
    // Of the 27 characters before the hit the last 15 remain: the 14 letters M to Z and the blank.
    // The first blank belongs to the column.
    EXPECT_EQ(hits[0].place, " MNOPQRSTUVWXYZ ziel xyz");
}

TEST_F(FindFormTest, TermOfBlanksSearchesNothing)
{
    // The blanks are cut down to an empty term, which must find nothing, although an empty text is
    // a substring of everything.
    EXPECT_EQ(PrepareFindTerm("   ", {}), "");
    EXPECT_TRUE(search("   ").empty());
}

TEST_F(FindFormTest, IgnoringSeparatorsFindsALockingNumberWrittenOtherwise)
{
    set(20, "k603", "12.34");
    // By default separators count, so "12-34" does not match "12.34".
    EXPECT_TRUE(search("12-34").empty());
    TFindOptions options;
    // Both sides lose their separators and meet as "1234".
    options.ignoreSeparators = true;
    const auto hits = search("12-34", options);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].type, " " + TextCylinder().Text);
    EXPECT_EQ(hits[0].result.recordId, 20);
    EXPECT_EQ(hits[0].place, " Zyl 12  1234") << "taken from the text without separators";
}

TEST_F(FindFormTest, HoldingsGiveOneRowPerKeyAndDocumentNumbersTheHolder)
{
    // Two holdings of key 30, parted by ";". Within a holding "|" parts the fields: the remark is
    // the fourth and the document number the fifth.
    const std::string m = std::to_string(meier), s = std::to_string(schulz);
    set(30, "own", "E" + m + "=1|2024-01-01||Ersatz rot|A-100|R1;E" + s + "=1|2024-02-01||Ersatz blau|B-200|R2");
    auto hits = search("ersatz");
    // Both remarks match, yet the key gives a single row, with the first holding's holder and
    // number.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].type, " " + lngNumberedText(6));
    EXPECT_EQ(hits[0].result.recordId, 30);
    EXPECT_EQ(hits[0].result.holderId, meier);
    EXPECT_EQ(hits[0].result.documentNumber, "A-100");
    EXPECT_TRUE(hits[0].result.inHolding);
    EXPECT_EQ(hits[0].name, " " + db->formatItem(30, true, '('));

    hits = search("b-200");
    ASSERT_EQ(hits.size(), 1u);
    // The number stands in the second holding, so its own holder must come out, not the first one
    // named in the field.
    EXPECT_EQ(hits[0].result.recordId, schulz);
    EXPECT_EQ(hits[0].result.documentNumber, "");
    EXPECT_FALSE(hits[0].result.inHolding) << "a document number shows the holder";
    EXPECT_EQ(hits[0].name, " Schulz");
    EXPECT_EQ(hits[0].place, " B-200");
}

// A holding without document number is still a holding hit: the caller shows the key with the holder's row.
TEST_F(FindFormTest, AHoldingWithoutDocumentNumberIsAHoldingHit)
{
    set(30, "own", "E" + std::to_string(meier) + "=1|2024-01-01||Ersatz rot||R1");
    const auto hits = search("ersatz");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].result.recordId, 30);
    EXPECT_EQ(hits[0].result.holderId, meier);
    // The number is empty here too, so a caller has to go by inHolding and not by the number.
    EXPECT_EQ(hits[0].result.documentNumber, "");
    EXPECT_TRUE(hits[0].result.inHolding);
}

TEST_F(FindFormTest, HolderFieldsAreSearched)
{
    set(meier, "Abt", "Einkauf");
    const auto hits = search("EINK");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].type, " " + TextHolders().Text);
    EXPECT_EQ(hits[0].result.recordId, meier);
}

// A door of a building hidden from the user is left out as in the lists, unless the user saved it in this session.
TEST_F(FindFormTest, HitsHiddenFromTheUserAreLeftOut)
{
    {
        TUpdateBracket update(*db);
        db->setField(51, "rom", "Archiv");
        db->link(51, 43, 3, 2);
    }
    // The session gets the address of this list, so it has to live as long as the searches below.
    TItemList hidden;
    (void)hidden.add(43);
    storeSession().HiddenBuildingsOfUser = &hidden;
    EXPECT_TRUE(search("archiv").empty());
    // The building stays hidden; remembering the door is the one thing that changes the result
    // from 0 to 1.
    viewState().rememberSessionItem(51);
    EXPECT_EQ(search("archiv").size(), 1u);
}

TEST_F(FindFormTest, CabinetRestrictionHidesKeysOfOtherCabinets)
{
    // The lambda ends the update bracket before the search and hands out the new cabinet's id.
    const std::int32_t cabinet = [&] {
        TUpdateBracket update(*db);
        const std::int32_t id = db->newRecord(8);
        db->setField(2, "saco", "y");
        db->setField(30, "r", "Tresor");
        return id;
    }();
    storeSession().LoggedInUserId = 2;
    EXPECT_TRUE(search("tresor").empty());
    {
        TUpdateBracket update(*db);
        // The key is put into the cabinet and user 2 made one of its users, after which the same
        // search finds it.
        db->link(30, cabinet, 4, 8);
        db->link(cabinet, 2, 8, 1);
    }
    EXPECT_EQ(search("tresor").size(), 1u);
}

} // namespace
