// The table of held items of a handover protocol: the holder's holdings in the stored columns with key rings
// opened up, lost holdings and hidden locking systems left out, the user's cabinet restriction, the return overview
// from carried-out handovers, and the table a protocol order asks for.
#include "tables/FieldTestDatabase.h"

#include "foundation/Base32.h"
#include "foundation/DateUnit.h"
#include "foundation/PgmSet.h"
#include "shell/DoneTransfers.h"
#include "output/ItemTableOfAPerson.h"
#include "output/PrintSettingsUnit.h"
#include "store/HolderLists.h"
#include "store/StoreSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Collects each text that goes to the debug message sink installed in SetUp. SetUp empties it, so
// the order test at the end can compare the whole list after its first call and the last entry
// after a later one.
std::vector<std::string> gPlain;

// Builds a stored column text: base-32 field numbers joined by semicolons, the shown ones with the
// kProtocolFieldShown bit set, the hidden ones without it. Hidden fields come after all shown
// ones, so this helper cannot mix the two.
std::string columnText(const std::vector<std::int32_t>& shown, const std::vector<std::int32_t>& hidden = {})
{
    std::string text;
    for (std::int32_t f : shown)
        text += (text.empty() ? "" : ";") + intToBase32(f | kProtocolFieldShown);
    for (std::int32_t f : hidden)
        text += (text.empty() ? "" : ";") + intToBase32(f);
    return text;
}

// A date as the user's display setting writes it.
std::string shown(const char* iso)
{
    return isoDateToDisplayText(iso);
}

// A null row gives an empty list. Tests that index the result directly therefore assert the row
// count or the cell count first.
std::vector<std::string> cells(const TTable& table, int row)
{
    std::vector<std::string> texts;
    const TTableRow* r = table.row(row);
    for (int c = 0; r && c < r->count(); ++c)
        texts.push_back(r->cell(c)->Text);
    return texts;
}

// Adds to the base database a ring with two keys of the same locking system and lets the person
// hold both the ring and the single key. With heading and opened ring that makes five rows:
// heading, key, ring and two ring keys. Tests that need other holdings overwrite the "own" field
// before they fill a table.
class ItemTableOfAPerson : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the calls below use its database, person, key and
        // locking system.
        FieldTestDatabase::SetUp();
        gPlain.clear();
        setDebugMessageSink([](const std::string& text) { gPlain.push_back(text); });
        // The numbers in these calls are item kinds: 14 a ring, 4 a key, 5 a person. A link takes
        // the kinds in the order of its two items.
        ring = named(14, "Bund R");
        ringKeyA = inSystem(4, "RA", system);
        ringKeyB = inSystem(4, "RB", system);
        db.link(ring, ringKeyA, 14, 4);
        db.link(ring, ringKeyB, 14, 4);
        db.link(person, ring, 5, 14);
        // The key: one held piece and one lost one; the ring is held by the person once.
        db.setField(key, "own",
                    "E" + std::to_string(person) + "=1|2025-01-10|2025-06-30|Ersatz|0042|S1-07;F" +
                        std::to_string(person) + "=1|2025-01-11||verloren");
        // After the equals sign come quantity, issue date, deadline, remark, document number and
        // marking, separated by bars. An entry may stop early, as here after the date, and the
        // cells for the rest stay empty. A semicolon separates entries; E marks a held piece, F a
        // lost one.
        db.setField(ring, "own", "E" + std::to_string(person) + "=1|2025-01-12");
    }
    void TearDown() override
    {
        setDebugMessageSink(nullptr);
        // Some tests put a user id or the address of a local list into the session. It is reset
        // here so that neither reaches the next test.
        resetStoreSession();
        FieldTestDatabase::TearDown();
    }

    std::int32_t ring = 0, ringKeyA = 0, ringKeyB = 0;
};

TEST_F(ItemTableOfAPerson, RingRowsFollowTheRingWithTheMarkAndOneCellMore)
{
    TItemTableOfAPerson table;
    // The four flags ask for a heading, for rings opened into their keys, for lost pieces, and for
    // holdings of all cabinets regardless of the user's restriction. An empty column text gives
    // the six default columns.
    FillFromPerson(table, person, "", true, true, false, true);
    EXPECT_EQ(table.Person, person);
    EXPECT_EQ(table.HeadingRows, 1);
    ASSERT_EQ(table.count(), 5) << "heading, key, ring and its two keys; the lost piece is left out";
    EXPECT_EQ(cells(table, 0), (std::vector<std::string>{"Schlüssel", "Kennung", "Schließanlage", "Anzahl", "Ausgabe",
                                                         "Rückgabefrist"}));
    EXPECT_EQ(table.row(0)->Kind, kRowHeading);
    EXPECT_EQ(cells(table, 1), (std::vector<std::string>{db.getDisplayName(key), "S1-07", "Hauptanlage", "1",
                                                         shown("2025-01-10"), shown("2025-06-30")}));
    EXPECT_EQ(cells(table, 2)[0], db.getDisplayName(ring));
    EXPECT_EQ(cells(table, 2).size(), 6U);
    const std::vector<std::string> ringKeyRow = cells(table, 3);
    // The mark takes a cell of its own in front, so six columns become seven cells and every value
    // moves one place to the right: the locking system is at index 3 here, at index 2 in the key's
    // row.
    ASSERT_EQ(ringKeyRow.size(), 7U);
    EXPECT_EQ(ringKeyRow[0], " > ");
    EXPECT_EQ(ringKeyRow[1], db.getDisplayName(ringKeyA));
    EXPECT_EQ(ringKeyRow[3], "Hauptanlage");
    EXPECT_EQ(cells(table, 4)[1], db.getDisplayName(ringKeyB));

    // The first row of a holding owns it; ring-key rows show it but do not own it.
    ASSERT_NE(table.HoldingOfRow(2), nullptr);
    EXPECT_EQ(table.HoldingOfRow(2)->item, ring);
    EXPECT_EQ(table.HoldingOfRow(3), nullptr);
    EXPECT_EQ(table.HoldingOfRow(0), nullptr);

    // Without ring expansion only the ring's row.
    FillFromPerson(table, person, "", false, false, false, true);
    // A second fill replaces the first one completely: the heading count falls from 1 to 0 and
    // five rows become two.
    EXPECT_EQ(table.HeadingRows, 0);
    EXPECT_EQ(table.count(), 2);
}

TEST_F(ItemTableOfAPerson, ARingHeldTwiceGivesItsRowsTwice)
{
    const std::string p = "E" + std::to_string(person);
    // Two entries for the same person are two separate holdings and are not added up to a quantity
    // of 2.
    db.setField(ring, "own", p + "=1|2025-01-12;" + p + "=1|2025-02-01");
    TItemTableOfAPerson table;
    FillFromPerson(table, person, columnText({pfKey, pfIssuedOn}), false, true, false, true);
    // There is no heading, so row 0 is the single key. Rows 1 to 3 are the first ring holding and
    // rows 4 to 6 the second, each ring key showing the issue date of the holding it stands under.
    ASSERT_EQ(table.count(), 7);
    EXPECT_EQ(cells(table, 1), (std::vector<std::string>{db.getDisplayName(ring), shown("2025-01-12")}));
    EXPECT_EQ(cells(table, 2), (std::vector<std::string>{" > ", db.getDisplayName(ringKeyA), shown("2025-01-12")}));
    EXPECT_EQ(cells(table, 4), (std::vector<std::string>{db.getDisplayName(ring), shown("2025-02-01")}));
    EXPECT_EQ(cells(table, 6), (std::vector<std::string>{" > ", db.getDisplayName(ringKeyB), shown("2025-02-01")}));
}

TEST_F(ItemTableOfAPerson, StoredColumnsInTheirOrderHiddenOnesLeftOutAndLostOnlyWhenAsked)
{
    TItemTableOfAPerson table;
    const std::string text = columnText({pfCabinet, pfDocument, pfRemark, pfLocking, pfArea}, {pfKey});
    FillFromPerson(table, person, text, true, false, true, true);
    // The lost piece follows the held piece of the same key, before the ring, so rows are grouped
    // by item.
    ASSERT_EQ(table.count(), 4) << "heading, held key, lost piece, ring";
    EXPECT_EQ(cells(table, 0), (std::vector<std::string>{"Schrank", "Beleg", "Bemerkung", "Schließung", "Bereich"}));
    // A holding without cabinet gets the key's only cabinet.
    EXPECT_EQ(cells(table, 1), (std::vector<std::string>{"Schrank 1", "0042", "Ersatz", "K17", "Nord"}));
    EXPECT_EQ(cells(table, 2)[2], "verloren");
    // With false the hidden key column counts too: five shown and one hidden make six.
    EXPECT_EQ(ProtocolColumnsOfText(text, false).size(), 6U);
    // Only the first number is both known and flagged as shown; its leading digit is the flag,
    // which is removed from the result. The 7 has no flag and would be left out for that alone.
    EXPECT_EQ(ProtocolColumnsOfText("1000001;ZZ;1000013;7", true), (std::vector<std::int32_t>{1}))
        << "unknown numbers are skipped";
}

TEST_F(ItemTableOfAPerson, AUserRestrictedToHisCabinetsSeesOnlyTheirHoldings)
{
    const std::int32_t user = named(1, "Pförtner");
    // This field turns the cabinet restriction on for the user. It takes effect only once he is
    // the logged-in user and the last flag of the fill is false.
    db.setField(user, "saco", "1");
    storeSession().LoggedInUserId = user;
    TItemTableOfAPerson table;
    FillFromPerson(table, person, "", false, false, false, false);
    EXPECT_EQ(table.count(), 0) << "the key's cabinet is not his, the ring has none";

    // The key now lies in one of his cabinets and appears. The ring has no cabinet and stays out,
    // which leaves one row.
    db.link(user, cabinet, 1, 8);
    FillFromPerson(table, person, "", false, false, false, false);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.HoldingOfRow(0)->item, key);

    // Switched off, every holding is listed.
    FillFromPerson(table, person, "", false, false, false, true);
    EXPECT_EQ(table.count(), 2);
}

TEST_F(ItemTableOfAPerson, KeysOfLockingSystemsHiddenFromTheUserAreLeftOut)
{
    TItemList hidden;
    hidden.add(system);
    // The session keeps only the address, so the list must outlive the fill below.
    storeSession().HiddenKeySystemsOfUser = &hidden;
    TItemTableOfAPerson table;
    FillFromPerson(table, person, "", false, true, false, true);
    // The hidden system removes the directly held key, but not the ring's keys, although they
    // belong to the same system: the filter works on holdings, not on the rows a ring is opened
    // into.
    ASSERT_EQ(table.count(), 3) << "the ring (no locking system) and its keys";
    EXPECT_EQ(table.HoldingOfRow(0)->item, ring);
}

TEST_F(ItemTableOfAPerson, AReturnOverviewFromDoneTransfers)
{
    TDoneTransfersList done;
    done.Holder = person;
    done.Kind = tmReturnOverview;
    auto keyReturn = std::make_unique<TDoneTransfer>();
    keyReturn->Key = key;
    keyReturn->Marking = "S1-07";
    keyReturn->Quantity = 2;
    keyReturn->Date = packDate(2025, 1, 10);
    keyReturn->ReturnDate = packDate(2025, 2, 18);
    // The list takes over the entry, so keyReturn is empty from here on.
    done.addEntry(std::move(keyReturn));
    auto ringReturn = std::make_unique<TDoneTransfer>();
    ringReturn->Key = ring;
    ringReturn->Marking = "B-1";
    ringReturn->Quantity = 1;
    ringReturn->Date = packDate(2025, 1, 12);
    ringReturn->ReturnDate = packDate(2025, 2, 19);
    done.addEntry(std::move(ringReturn));

    TItemTableOfAPerson table;
    FillFromDoneTransfers(table, done, true, true);
    // The flags here ask for the heading and for opened rings: heading, key, ring and two ring
    // keys make five.
    ASSERT_EQ(table.count(), 5);
    EXPECT_EQ(cells(table, 0),
              (std::vector<std::string>{"Schlüssel", "Kennung", "Schließanlage", "Anzahl", "Ausgabe", "Rückgabe"}));
    EXPECT_EQ(cells(table, 1), (std::vector<std::string>{db.getDisplayName(key), "S1-07", "Hauptanlage", "2",
                                                         shown("2025-01-10"), shown("2025-02-18")}));
    EXPECT_EQ(cells(table, 2)[1], "B-1");
    // A ring key takes both dates from the ring's transfer, while its marking and quantity stay
    // empty. The ring's own marking B-1 is not repeated.
    EXPECT_EQ(cells(table, 3), (std::vector<std::string>{" > ", db.getDisplayName(ringKeyA), "", "Hauptanlage", "",
                                                         shown("2025-01-12"), shown("2025-02-19")}));
    EXPECT_EQ(table.HoldingOfRow(1), nullptr) << "the rows own no holdings";

    // Without holder and heading nothing at all.
    TDoneTransfersList anonymous;
    FillFromDoneTransfers(table, anonymous, false, true);
    // The fill also clears the five rows left from before.
    EXPECT_EQ(table.count(), 0);
}

// "Ausleihübersicht erstellen ..." of the holders grids lists the holder's open holdings: each printed with its
// quantity, issue date and deadline as the record holds them, as the overview of everything held shows them (it
// printed "0" and no date before).
TEST_F(ItemTableOfAPerson, TheOverviewOfTheOpenHoldingsShowsThemAsRecorded)
{
    db.setField(key, "own", "E" + std::to_string(person) + "=3|2026-12-16|2027-01-31|Ersatz|0042|S1-07");
    // The quantity is left out on purpose. The table of holdings shows it as an empty cell, the
    // overview of transfers as 1.
    db.setField(ring, "own", "E" + std::to_string(person) + "=|2025-01-12");
    TItemTableOfAPerson held;
    FillFromPerson(held, person, "", true, true, false, true);

    const std::unique_ptr<TDoneTransfersList> open = CollectTransfersOfHolder(person, true);
    ASSERT_NE(open, nullptr);
    TItemTableOfAPerson overview;
    FillFromDoneTransfers(overview, *open, true, true);
    ASSERT_EQ(overview.count(), held.count());
    // One entry with a deadline is enough to add the deadline column for the whole table, in front
    // of the return column.
    EXPECT_EQ(cells(overview, 0), (std::vector<std::string>{"Schlüssel", "Kennung", "Schließanlage", "Anzahl",
                                                            "Ausgabe", "Rückgabefrist", "Rückgabe"}));
    EXPECT_EQ(cells(overview, 1), (std::vector<std::string>{db.getDisplayName(key), "S1-07", "Hauptanlage", "3",
                                                            shown("2026-12-16"), shown("2027-01-31"), ""}));
    // Key, marking, locking system, quantity, issue date and deadline as the overview of all held items has them
    // (a quantity the record leaves out is one piece, as the receipt says).
    for (int row = 2; row < held.count(); ++row) {
        std::vector<std::string> expected = cells(held, row);
        // Only rows without the mark are adjusted, because in a ring key's row index 3 holds the
        // locking system and not the quantity.
        if (expected[0] != " > " && expected[3].empty())
            expected[3] = "1";
        std::vector<std::string> printed = cells(overview, row);
        // The overview ends with a return column that the table of holdings lacks, so it is
        // dropped before comparing.
        printed.pop_back();
        EXPECT_EQ(printed, expected) << row;
    }

    // Without a deadline among them, no deadline column.
    db.setField(key, "own", "");
    const std::unique_ptr<TDoneTransfersList> ringOnly = CollectTransfersOfHolder(person, true);
    FillFromDoneTransfers(overview, *ringOnly, true, false);
    EXPECT_EQ(cells(overview, 0),
              (std::vector<std::string>{"Schlüssel", "Kennung", "Schließanlage", "Anzahl", "Ausgabe", "Rückgabe"}));
    EXPECT_EQ(cells(overview, 1),
              (std::vector<std::string>{db.getDisplayName(ring), "", "", "1", shown("2025-01-12"), ""}));
}

TEST_F(ItemTableOfAPerson, TheProtocolTableOfAnOrder)
{
    TPrintOrder order;
    order.TransferMode = tmReturnOverview;
    // A return overview needs a list of transfers. Without one there is no table, only a message.
    EXPECT_EQ(ProtocolTableOfOrder(person, order, true), nullptr);
    EXPECT_EQ(gPlain, (std::vector<std::string>{"Err #45a"}));

    // A preview lists the holder's holdings instead.
    order.RunMode = kRunEditorPreview;
    auto table = ProtocolTableOfOrder(person, order, true);
    ASSERT_NE(table, nullptr);
    // The last argument opens the rings: five rows with it, three in the call with false further
    // down. The heading is there both times.
    EXPECT_EQ(table->count(), 5);

    TObject notAList;
    // False leaves ownership with the test, as the object lives on the stack. An object of the
    // wrong type is refused even though the order is still a preview.
    order.SetDoneTransfers(&notAList, false);
    EXPECT_EQ(ProtocolTableOfOrder(person, order, true), nullptr);
    EXPECT_EQ(gPlain.back(), "Err #45b");

    // An issue overview whose handovers belong to another holder lists this holder's own holdings.
    auto done = std::make_unique<TDoneTransfersList>();
    done->Holder = named(5, "Schmidt, Ben");
    auto entry = std::make_unique<TDoneTransfer>();
    entry->Key = ringKeyB;
    entry->Quantity = 1;
    done->addEntry(std::move(entry));
    order.RunMode = kRunNormal;
    order.TransferMode = tmIssueOverview;
    // Here true hands the released list over to the order, which is then responsible for deleting
    // it.
    order.SetDoneTransfers(done.release(), true);
    table = ProtocolTableOfOrder(person, order, false);
    ASSERT_NE(table, nullptr);
    // Heading, key and ring. The transfer of ringKeyB adds no row, since its list names another
    // holder.
    ASSERT_EQ(table->count(), 3);
    EXPECT_EQ(table->HoldingOfRow(1)->item, key);
    EXPECT_EQ(table->HoldingOfRow(2)->item, ring);
}

} // namespace
