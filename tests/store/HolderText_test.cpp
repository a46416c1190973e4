// The text of holdings: entries read and written back byte for byte, bad entries, filters, sorting.
#include "CoreModelTestSupport.h"

#include "foundation/GuidText.h"
#include "foundation/MsgDlgUnit.h"
#include "store/HolderLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Pins down the stored form of holdings, first one entry at a time with TOwnerInfo, then as the
// whole list of a record with TOwnersInfoList. The entry tests need no database; the list tests
// take one from CoreModelTest because loading and saving go through the key's "own" field. Both
// draw on kRoundTrips: the parametrised test runs through all of it, while others pick entries by
// position, so a new entry belongs at its end. Reading sorts a list by handover date, which the
// expected orders below rely on.
const std::string kHolderTextGuid = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
const std::string kGuid2 = "{11111111-2222-4333-8444-555555555555}";

// Entries that must come back exactly as they were read.
const std::vector<std::string> kRoundTrips = {
    "E57=1|2024-03-01|2025-03-02|with badge||A-12||09:41:10|0|" + kHolderTextGuid,
    "E57=1|2024-03-01|||R-2024-17|A-12|P-3|09:41:10|12|" + kHolderTextGuid + "|2024-03-02|" + kGuid2,
    "H12=2|2024-01-01|||||||5|" + kHolderTextGuid,
    "F9=1|2023-12-24|||||||0|" + kHolderTextGuid,
    "G0=-1|2023-12-24|||||||0|" + kHolderTextGuid,
    "E0=1|2024-01-05|||||||0|" + kHolderTextGuid,
    "E057=1|2024-01-05|||||||0|" + kHolderTextGuid, // the head is kept as written
    "E5=1|2024-01-05|||||||0|" + kHolderTextGuid + "|2024-01-06|" + kGuid2 + "|later field",
    "E5=1|2024-01-05|||||||0|" + kHolderTextGuid + "|2024-01-06|" + kGuid2 + "|later|||fields",
    "E5=1|2024-01-05|||||||0|" + kHolderTextGuid + "|||later field",
};

class HolderEntryRoundTrip : public ::testing::TestWithParam<std::string>
{
};

TEST_P(HolderEntryRoundTrip, ReadsAndWritesBackUnchanged)
{
    TOwnerInfo holding;
    ASSERT_EQ(holding.parse(GetParam(), 3, 0, true), Status::Ok);
    // With true as the first argument a missing GUID would be created. These entries all have one,
    // so nothing may change. The copy must write the same text too, including fields beyond the
    // known ones.
    EXPECT_EQ(holding.toText(true, false), GetParam());
    EXPECT_EQ(holding.Clone()->toText(false, false), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Entries, HolderEntryRoundTrip, ::testing::ValuesIn(kRoundTrips));

TEST(HolderEntry, ExampleFieldsLandWhereTheyBelong)
{
    TOwnerInfo h;
    // The head "E57" gives type and id, and twelve pieces follow the "=": quantity, date,
    // deadline, remark, document number, copy id, protocol id, time, cabinet, GUID, receipt date
    // and receipt GUID. The deadline and the remark are empty here, which shows that empty pieces
    // keep their place.
    ASSERT_EQ(h.parse(kRoundTrips[1], 3, 0, true), Status::Ok);
    EXPECT_EQ(h.item, 3);
    EXPECT_EQ(h.holderKey, "E57");
    EXPECT_EQ(h.holderType, kHolderPerson);
    EXPECT_EQ(h.holderId, 57);
    EXPECT_EQ(h.quantity, "1");
    EXPECT_EQ(h.date, "2024-03-01");
    EXPECT_EQ(h.deadline, "");
    EXPECT_EQ(h.documentNumber, "R-2024-17");
    EXPECT_EQ(h.copyId, "A-12");
    EXPECT_EQ(h.protocolId, "P-3");
    EXPECT_EQ(h.time, "09:41:10");
    EXPECT_EQ(h.cabinetId, 12);
    EXPECT_EQ(h.guid, kHolderTextGuid);
    EXPECT_EQ(h.receiptDate, "2024-03-02");
    EXPECT_EQ(h.receiptGuid, kGuid2);
    EXPECT_EQ(h.effectiveAction(), 2);
}

// The receipt GUID ends at the next "|": a look-up by it finds the holding, and what follows is kept apart.
TEST(HolderEntry, PiecesAfterTheTwelveStayApartFromTheReceiptGuid)
{
    TOwnerInfo h;
    ASSERT_EQ(h.parse(kRoundTrips[8], 3, 0, true), Status::Ok);
    EXPECT_EQ(h.receiptDate, "2024-01-06");
    EXPECT_EQ(h.receiptGuid, kGuid2);
    EXPECT_EQ(h.laterFields, "later|||fields");
    // Receipt date and receipt GUID are both empty in this entry, so the text after them must not
    // slip forward into the GUID. The same object is read into three times to show that parse
    // clears what the last entry left.
    ASSERT_EQ(h.parse(kRoundTrips[9], 3, 0, true), Status::Ok);
    EXPECT_EQ(h.receiptGuid, "");
    EXPECT_EQ(h.laterFields, "later field");
    ASSERT_EQ(h.parse(kRoundTrips[1], 3, 0, true), Status::Ok);
    EXPECT_EQ(h.laterFields, "") << "nothing left from the entry read before";
}

TEST(HolderEntry, BuiltHoldingWritesTheExampleText)
{
    TOwnerInfo h;
    h.holderType = kHolderPerson;
    h.holderId = 57;
    h.quantity = "1";
    h.date = "2024-03-01";
    h.time = "09:41:10";
    h.deadline = "2025-03-02";
    h.remark = "with badge";
    h.copyId = "A-12";
    h.guid = kHolderTextGuid;
    // holderKey is never set, so the head "E57" has to come from type and id. Fields not set are
    // written as empty pieces, the cabinet as 0, and the two receipt pieces are left off the end.
    // Afterwards h.text holds the same text.
    EXPECT_EQ(h.toText(false, true), kRoundTrips[0]);
    EXPECT_EQ(h.text, kRoundTrips[0]);
}

TEST(HolderEntry, ShortEntryGetsGuidAndAlwaysACabinet)
{
    TOwnerInfo h;
    ASSERT_EQ(h.parse("E12=1|2024-01-05", 1, 0, true), Status::Ok);
    // Writing without a new GUID ends at the cabinet, with no "|" after it.
    EXPECT_EQ(h.toText(false, false), "E12=1|2024-01-05|||||||0");
    const std::string text = h.toText(true, false);
    ASSERT_EQ(text.rfind("E12=1|2024-01-05|||||||0|{", 0), 0u) << text;
    // A GUID in braces is 38 characters long: 32 digits, 4 hyphens and 2 braces.
    EXPECT_EQ(text.substr(text.size() - 38), h.guid);
    EXPECT_FALSE(strToGuid(h.guid).isNull());
}

TEST(HolderEntry, HeadsAndFilters)
{
    struct Case {
        std::string entry;
        std::int64_t filter;
        bool includeAll;
        Status result;
        std::int64_t id;
    };
    // A head without a letter, an id or a "=" is an error. An id that is no usable number, such as
    // "x" or "-4", is accepted as 0. NoError is not the same as Ok: it marks a sound entry that
    // the filter leaves out, and holderId then stays 0. Filter 0 lets every holder through, while
    // includeAll false drops lost and retired holdings but keeps those of key rings.
    const std::vector<Case> cases = {
        {"=1|2024-01-01", 0, true, Status::DataError, 0},
        {"E=1|2024-01-01", 0, true, Status::DataError, 0},
        {"E57", 0, true, Status::DataError, 0},
        {"", 0, true, Status::DataError, 0},
        {"E0=1", 0, true, Status::Ok, 0},
        {"Ex=1", 0, true, Status::Ok, 0},
        {"E-4=1", 0, true, Status::Ok, 0},
        {"F57=1", 0, false, Status::NoError, 0},
        {"G57=1", 0, false, Status::NoError, 0},
        {"H57=1", 0, false, Status::Ok, 57},
        {"E57=1", 58, true, Status::NoError, 0},
        {"E57=1", 57, false, Status::Ok, 57},
    };
    for (const Case& c : cases) {
        TOwnerInfo h;
        EXPECT_EQ(h.parse(c.entry, 1, c.filter, c.includeAll), c.result) << c.entry;
        EXPECT_EQ(h.holderId, c.id) << c.entry;
    }
}

TEST(HolderEntry, TimeIsCutFromStampsAndDroppedWithoutColon)
{
    // Date and time may be parted by a plain space or by a no-break space, which is C2 A0 in
    // UTF-8. The literal is split after it because the digits of "10" would otherwise be read as
    // part of the hex escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"09:41:10", "09:41:10"},
        {"9:41:10", "9:41:10"},
        {"2024-03-01 10:15:00", "10:15:00"},
        {"2024-03-01\xC2\xA0"
         "10:15:00",
         "10:15:00"},
        {"0941", ""},
        {"", ""},
    };
    for (const auto& [stored, expected] : cases) {
        TOwnerInfo h;
        // The time is the eighth piece, hence the six bars after the date.
        ASSERT_EQ(h.parse("E1=1|2024-01-01||||||" + stored + "|0", 1, 0, true), Status::Ok);
        EXPECT_EQ(h.time, expected) << stored;
    }
}

class HolderListText : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        key = named(4, "Haupteingang");
    }
    void setOwn(std::int32_t id, const std::string& text)
    {
        db.setField(id, "own", text);
        db.flushCacheAndSaveDB();
    }
    std::int32_t key = 0;
};

TEST_F(HolderListText, RecordListWritesBackByteForByte)
{
    // Loading sorts by date, so only a text already in that order can come back byte for byte.
    const std::string own = kRoundTrips[3] + ";" + kRoundTrips[2] + ";" + kRoundTrips[0]; // in date order
    setOwn(key, own);
    const std::string fileBefore = testsupport::readFileBytes(db.fileName());

    TOwnersInfoList list;
    ASSERT_TRUE(list.loadOf(key));
    EXPECT_EQ(list.status, Status::Ok);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.toText(), own);
    ASSERT_TRUE(list.save());
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), fileBefore) << "an unchanged list writes nothing";

    // A real change is needed here, since saving the untouched list above wrote nothing.
    list.at(0)->remark = "neu";
    ASSERT_TRUE(list.save());
    TOwnersInfoList again;
    ASSERT_TRUE(again.loadOf(key));
    EXPECT_EQ(again.toText(), list.toText());
}

TEST_F(HolderListText, SortKeepsEqualDatesInOrder)
{
    TOwnersInfoList list;
    // Sorted by handover date this gives 1 and 4 for January, then 3 and 2 for February, each pair
    // in the order of the text.
    ASSERT_TRUE(list.parse("E3=1|2024-02-01|2024-09-01;E1=1|2024-01-01|2024-12-01;E2=1|2024-02-01|2024-03-01;"
                           "E4=1|2024-01-01|2024-03-01",
                           key, 0, true));
    std::vector<std::int64_t> order;
    for (const auto& h : list)
        order.push_back(h->holderId);
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 4, 3, 2}));
    // Equal deadlines keep the order the list has at this moment, not that of the text. Holders 4
    // and 2 are both due on 2024-03-01, and 4 goes first because the date sort put it there,
    // although E2 stands before E4 in the text.
    list.sortByDeadline();
    order.clear();
    for (const auto& h : list)
        order.push_back(h->holderId);
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 2, 3, 1}));
}

TEST_F(HolderListText, IncompleteListIsNeverSaved)
{
    const std::string own = "E5=1|2024-01-01|||||||0|" + kHolderTextGuid + ";F5=1|2024-01-02|||||||0|" + kGuid2;
    setOwn(key, own);
    // Two ways to get only part of a list: the first leaves out the lost piece, the second asks
    // for a holder that has none.
    for (auto [filter, all] : {std::pair<std::int64_t, bool>{0, false}, {6, true}}) {
        auto list = LoadHoldersOf(key, filter, all);
        EXPECT_EQ(list->status, Status::IncompleteData);
        // Clearing must not lift the incomplete mark. If it did, the save would wipe out the two
        // holdings still in the record.
        list->clear();
        EXPECT_FALSE(list->save());
    }
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>(2, "Cannot save incomplete Owner List."));
    EXPECT_EQ(db.getField(key, "own"), own);
}

TEST_F(HolderListText, BadEntriesAreReportedAndDroppedOnSave)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped(&dialogs);
    // The broken entry stands in the middle, so the one after it shows that reading goes on past
    // an error.
    setOwn(key, "E5=1|2024-01-01|||||||0|" + kHolderTextGuid + ";X=broken;E6=2|2024-01-02|||||||0|" + kGuid2);

    TOwnersInfoList list;
    // Loading succeeds in spite of the error, and the status alone tells of it. The dropped line
    // goes to a text file and to the dialog, so its content is not lost when the list is saved.
    ASSERT_TRUE(list.loadOf(key));
    EXPECT_EQ(list.status, Status::DataError);
    EXPECT_EQ(list.count(), 2);
    const std::string errorFile = db.folder() + "Error OwnerList.txt";
    EXPECT_EQ(testsupport::readFileBytes(errorFile), "X=broken\r\n");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text.rfind("Error in data line.\r" + errorFile, 0), 0u) << dialogs.last().text;
    EXPECT_EQ(dialogs.last().editValue, "X=broken\r");

    // Unlike an incomplete list, one with a data error may be saved. The remark is changed because
    // an unchanged list would not be written and the broken entry would stay.
    list.at(0)->remark = "x";
    ASSERT_TRUE(list.save());
    EXPECT_EQ(db.getField(key, "own").find("X=broken"), std::string::npos);
}

TEST_F(HolderListText, LookupsByTextGuidAndBestMatch)
{
    TOwnersInfoList list;
    // K1 has a GUID but no document number, K2 and K4 share number R7 at different holders, and K3
    // has the latest date.
    ASSERT_TRUE(list.parse("E5=1|2024-01-01||||K1||||" + kHolderTextGuid +
                               ";E5=1|2024-01-01|||R7|K2;E5=1|2024-02-01|||R8|K3;"
                               "E6=1|2024-01-01|||R7|K4",
                           key, 0, true));
    EXPECT_EQ(list.findByGuid(kHolderTextGuid)->copyId, "K1");
    EXPECT_EQ(list.findByGuid(kGuid2), nullptr);
    EXPECT_EQ(list.findByText("E5=1|2024-02-01|||R8|K3")->copyId, "K3");
    EXPECT_EQ(list.findByText("e5=1|2024-02-01|||R8|K3"), nullptr);
    EXPECT_TRUE(list.containsHolder("E6"));
    EXPECT_FALSE(list.containsHolder("E7"));

    struct Case {
        std::string date, document, copyId;
    };
    // A matching document number beats the date: R7 finds K2 although K3 has the date asked for.
    // With no such number the date decides, and of K1 and K2, which share it, the later entry
    // wins. If neither fits, the last holding of the holder is taken. K4 never turns up because it
    // belongs to E6.
    for (const Case& c : std::vector<Case>{{"2024-02-01", "R7", "K2"},
                                           {"2024-01-01", "", "K2"},
                                           {"2024-01-01", "R9", "K2"},
                                           {"", "", "K3"},
                                           {"2023-01-01", "R0", "K3"}}) {
        TOwnerInfo* found = list.findBestMatch("E5", c.date, c.document);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->copyId, c.copyId) << c.date << " " << c.document;
    }
    EXPECT_EQ(list.findBestMatch("E9", "2024-01-01", "R7"), nullptr);

    EXPECT_TRUE(list.hasHoldingWithoutGuid());
    // The result tells whether a GUID was given out, so the second call answers false.
    EXPECT_TRUE(list.assignMissingGuids());
    EXPECT_FALSE(list.hasHoldingWithoutGuid());
    EXPECT_FALSE(list.assignMissingGuids());
    EXPECT_EQ(list.findByGuid(kHolderTextGuid)->copyId, "K1") << "a GUID present stays";
}

// Holdings taken out one by one, along the list either way, from both ends or at random, leave the others in their
// order, each found where it stands.
TEST_F(HolderListText, HoldingsTakenOutInAnyOrderLeaveTheRestInOrder)
{
    constexpr int kHoldings = 40;
    std::string text;
    // All holdings share one date, so sorting leaves them in the order of their ids.
    for (int i = 1; i <= kHoldings; ++i)
        text += (i > 1 ? ";E" : "E") + std::to_string(i) + "=1|2024-01-01";
    struct Order {
        const char* name;
        std::vector<int> positions; // the holder ids in the order they go
    };
    std::vector<Order> orders = {{"forwards", {}}, {"backwards", {}}, {"both ends", {}}, {"scattered", {}}};
    for (int i = 1; i <= kHoldings; ++i) {
        orders[0].positions.push_back(i);
        orders[1].positions.push_back(kHoldings + 1 - i);
        // Odd steps count up from the front and even ones down from the back: 1, 40, 2, 39 and so
        // on.
        orders[2].positions.push_back(i % 2 ? (i + 1) / 2 : kHoldings + 1 - i / 2);
        // 17 and 40 have no common factor, so the steps 18, 35, 12 and so on reach each id exactly
        // once.
        orders[3].positions.push_back((i * 17) % kHoldings + 1);
    }
    for (const Order& order : orders) {
        TOwnersInfoList list;
        ASSERT_TRUE(list.parse(text, key, 0, true));
        // A plain vector goes through the same removals and shows what must be left.
        std::vector<int> left;
        for (int i = 1; i <= kHoldings; ++i)
            left.push_back(i);
        for (const int holder : order.positions) {
            const std::vector<TOwnerInfo*> held = list.holdingsOfHolder(holder);
            ASSERT_EQ(held.size(), 1u) << order.name << " " << holder;
            ASSERT_NE(list.extract(held[0]), nullptr) << order.name << " " << holder;
            EXPECT_EQ(list.extract(held[0]), nullptr) << "taken out once";
            left.erase(std::find(left.begin(), left.end(), holder));
            ASSERT_EQ(list.count(), static_cast<int>(left.size()));
            // Every remaining holding is checked after each removal, so a position that was not
            // moved up shows at the step that caused it.
            for (int at = 0; at < list.count(); ++at) {
                EXPECT_EQ(list.at(at)->holderId, left[static_cast<std::size_t>(at)]) << order.name;
                EXPECT_EQ(list.indexOf(list.at(at)), at) << order.name;
            }
        }
    }
}

TEST_F(HolderListText, NoListWithoutItemOrDatabase)
{
    TOwnersInfoList list;
    EXPECT_FALSE(list.load(0, 0, true));
    // The list was never loaded from an item, so there is no record it could be saved to.
    EXPECT_FALSE(list.save());
    MainDB = nullptr;
    EXPECT_FALSE(list.loadOf(key));
    EXPECT_EQ(LoadHoldersOf(key, 0, true)->count(), 0);
}

} // namespace
