// The keys page's holders grid: the seek box and the lost/retired switch, the actions by holder type, what the
// handover page is handed for return, lost and found (with a GUID given first), the selection from other views and
// the question before issuing a key that is out of stock.
#include "FramesTestSupport.h"

#include "frames/KeyHoldersUnit.h"
#include "shell/Services.h"
#include "store/HolderLists.h"
#include "store/RecordNames.h"

#include <algorithm>

namespace
{

// One recorded call, with the quantity after the texts: the braces in startTransfer fill it by
// position, so the two orders must stay the same.
struct TStartedTransfer {
    int kind = 0;
    std::int32_t holder = 0;
    std::int32_t cabinet = 0;
    std::string date, documentNumber, marking;
    std::int32_t quantity = -1;
    std::vector<std::int64_t> keys;
    std::string remark, guid;
};

class THolderTransferPage : public IPageView
{
public:
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string& date,
                       const std::string& documentNumber, const std::string& copyId, std::int32_t quantity,
                       const TItemList* keys, const std::string& remark, const std::string& guid) override
    {
        TStartedTransfer t{kind, holderId, cabinetId, date, documentNumber, copyId, quantity, {}, remark, guid};
        if (keys)
            for (TItemValue key : *keys)
                t.keys.push_back(key);
        started.push_back(t);
        return true;
    }
    std::vector<TStartedTransfer> started;
};

class KeyHoldersTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        change([&](TMiniDB& d) {
            kim = person(d, "Kim1");
            berta = person(d, "Berta");
            carl = person(d, "Carl");
            ring = d.newRecord(14);
            d.setField(ring, "n", "Bund Nord");
        });
        db->rebuildListTexts();
        SetPageFrame(pgTransfer, &transfer);
        page.refreshShowsKey = true;
    }
    void TearDown() override
    {
        SetPageFrame(pgTransfer, nullptr);
        FramesDbTest::TearDown();
    }

    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    static std::int32_t person(TMiniDB& d, const std::string& name)
    {
        const std::int32_t id = d.newRecord(5);
        d.setField(id, "n", name);
        return id;
    }
    // The key's holder list as stored: entries "E<holder>=quantity|date|deadline|remark|document|marking|...".
    void setHoldings(std::int32_t key, const std::string& own)
    {
        // Replaces the key's whole list, so several holdings have to be passed in one string,
        // joined by semicolons.
        change([&](TMiniDB& d) { d.setField(key, "own", own); });
    }
    static std::string entry(int type, std::int32_t holder, const std::string& fields)
    {
        return HolderKeyOf(type, holder) + "=" + fields;
    }
    void show(std::int32_t key) { page.showKey(key); }
    std::vector<std::string> shownHolders() const
    {
        // Rows without a holding are skipped, so the single empty row that stays when nothing
        // matches is not counted as a holder.
        std::vector<std::string> names;
        for (int row = 0; row < static_cast<int>(holders.Rows.size()); ++row)
            if (holders.Rows[static_cast<std::size_t>(row)].holding)
                names.push_back(holders.Cells(row)[0]);
        return names;
    }
    // Gives the holder's first row, or -1 when the holder is not shown. Going by holder keeps a
    // test free of the order of the rows.
    int rowOf(std::int32_t holder) const
    {
        for (std::size_t i = 0; i < holders.Rows.size(); ++i)
            if (holders.Rows[i].holding && holders.Rows[i].holding->holderId == holder)
                return static_cast<int>(i);
        return -1;
    }
    std::string name(int type, std::int32_t id) const { return HolderDisplayText(THolderRef{type, id}); }

    THolderTransferPage transfer;
    TKeyHolders holders;
    TKeyHoldersPageStandIn page{holders};
    std::int32_t kim = 0, berta = 0, carl = 0, ring = 0;
};

TEST_F(KeyHoldersTest, TheSeekTextFindsHolderOrMarkingInAnyCase)
{
    setHoldings(30, entry(4, kim, "1|2024-01-02") + ";" + entry(4, berta, "1|2024-01-03|||D1|xM1y") + ";" +
                        entry(4, carl, "1|2024-01-04|||D2|K2"));
    show(30);
    EXPECT_EQ(shownHolders().size(), 3u);

    // The text is trimmed and compared without regard to case: "m1" is found in the name Kim1 and
    // in Berta's marking xM1y, while neither Carl nor his marking K2 contains it.
    holders.SetSeekText(" M1 ");
    EXPECT_TRUE(holders.SeekHighlighted());
    EXPECT_EQ(shownHolders(), (std::vector<std::string>{name(4, kim), name(4, berta)}));
    EXPECT_EQ(holders.TableRows().size(), 3u) << "the holder list prints the heading and the rows shown";

    holders.SetSeekText("zz");
    ASSERT_EQ(holders.Rows.size(), 1u) << "one empty row remains";
    EXPECT_EQ(holders.Rows[0].holding, nullptr);
}

namespace
{

// The display texts of persons made so far (through the program's own formatter).
int gPersonTexts = 0;

std::string countedPersonText(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    ++gPersonTexts;
    return PersonDetailName(db, id, fields, mode);
}

} // namespace

// Each key typed into the seek box narrowed the grid by loading the key's holdings and making every holder's text
// anew, which froze the keys page at each key of a key held by everyone. The texts are made once for the word typed
// and taken out again, and what changed in the client meanwhile (a holder renamed, a holding added, the page's
// switch) is seen at the next key.
TEST_F(KeyHoldersTest, AWordTypedIntoTheSeekBoxMakesTheHolderTextsOnceAndSeesChanges)
{
    // Every third holder a Neumann, the others Webers; the eighth holding's marking holds the word too.
    constexpr int kHolders = 120;
    std::vector<std::int32_t> persons;
    std::string own;
    change([&](TMiniDB& d) {
        for (int i = 0; i < kHolders; ++i) {
            // Every third name contains "Neu" and Weber contains no n, so 40 of the 120 holders
            // match by name. Holder 7 is a Weber and matches through the marking NEU-7, which
            // makes 41.
            persons.push_back(person(d, (i % 3 == 0 ? "Neumann " : "Weber ") + std::to_string(i)));
            own += (own.empty() ? "" : ";") +
                   entry(4, persons.back(), "1|2024-01-02|||D" + std::to_string(i) + (i == 7 ? "|NEU-7" : ""));
        }
    });
    setHoldings(30, own);
    show(30);
    // Put in after show(30), so the texts made for the first display are not counted.
    const TListFormatter previous = db->setFormatter(5, &countedPersonText);
    const auto seek = [this](const std::string& text) {
        const int before = gPersonTexts;
        holders.SetSeekText(text);
        return gPersonTexts - before;
    };
    const auto shown = [this] {
        std::vector<std::int32_t> ids;
        for (const TKeyHolderRow& row : holders.Rows)
            if (row.holding)
                ids.push_back(row.holding->holderId);
        return ids;
    };
    std::vector<std::int32_t> expected;
    for (int i = 0; i < kHolders; ++i)
        if (i % 3 == 0 || i == 7)
            expected.push_back(persons[static_cast<std::size_t>(i)]);

    int made = 0;
    // Typing, a capital spelling with a space at the end and deleting again: each of these texts
    // matches the same 41 holdings.
    for (const char* typed : {"N", "Ne", "Neu", "NEU ", "Ne", "N"}) {
        made += seek(typed);
        EXPECT_EQ(shown(), expected) << typed;
    }
    // An empty text shows all 120 holdings again. Over the seven calls 120 texts are made, where
    // making them anew at each call would take 840.
    made += seek("");
    EXPECT_EQ(shown().size(), static_cast<std::size_t>(kHolders));
    EXPECT_EQ(made, kHolders) << "each holder's text is made once for the word";

    // A holder renamed meanwhile: the next key finds the new name.
    change([&](TMiniDB& d) { d.setField(persons[1], "n", "Neuer Weber"); });
    // The change to the database puts the kept texts out of date, so all 120 are made again. The
    // renamed holder 1 stands between holders 0 and 3, hence the insertion at index 1.
    EXPECT_EQ(seek("neu"), kHolders);
    expected.insert(expected.begin() + 1, persons[1]);
    EXPECT_EQ(shown(), expected);
    // A holding added meanwhile, its marking holding the word: found at the next key.
    setHoldings(30, own + ";" + entry(4, persons[2], "1|2024-02-02|||D-late|neu-2"));
    // Person 2 now has two holdings, and a text is made for each holding, not for each person:
    // 121. Of the two, just the new one has the marking neu-2, so the person appears once, at the
    // end.
    EXPECT_EQ(seek("ne"), kHolders + 1);
    expected.push_back(persons[2]);
    EXPECT_EQ(shown(), expected);
    // Lost and retired holdings hidden: loaded again.
    holders.ShowDefectAndLost = false;
    // Nothing here is lost or retired, so the rows stay the same; the count of 121 shows that the
    // switch alone causes a fresh load.
    EXPECT_EQ(seek("neu"), kHolders + 1);
    EXPECT_EQ(shown(), expected);
    db->setFormatter(5, previous);
}

TEST_F(KeyHoldersTest, HidingLostAndRetiredEnablesShowAll)
{
    // Type 4 is a normal holding, 5 a lost one and 6 a retired one, which has no holder and is
    // stored with id 0.
    setHoldings(30, entry(4, kim, "1|2024-01-02") + ";" + entry(5, berta, "1|2024-01-03") + ";" +
                        entry(6, 0, "1|2024-01-04"));
    show(30);
    EXPECT_EQ(shownHolders().size(), 3u);
    TKeyOwnersPopupLook look = holders.KeyOwnersPopupPopup();
    EXPECT_TRUE(look.showAllChecked);
    EXPECT_FALSE(look.showAllEnabled);

    holders.ShowDefectAndLostKeysClick(false);
    EXPECT_EQ(shownHolders(), (std::vector<std::string>{name(4, kim)}));
    look = holders.KeyOwnersPopupPopup();
    EXPECT_FALSE(look.showAllChecked);
    EXPECT_TRUE(look.showAllEnabled);

    // Set directly, without SetSeekText, so the grid is not narrowed by it yet.
    // ShowAllOwners1Click has to clear the text as well as turn the switch back on, or the filter
    // would still hide rows.
    holders.SeekText = "Kim";
    holders.ShowAllOwners1Click();
    EXPECT_TRUE(holders.ShowDefectAndLost);
    EXPECT_EQ(holders.SeekText, "");
    EXPECT_EQ(shownHolders().size(), 3u);
}

struct TActionsCase {
    int holderType;
    THoldingActionsLook look;
};

class KeyHolderActionsTest : public KeyHoldersTest, public testing::WithParamInterface<TActionsCase>
{
};

TEST_P(KeyHolderActionsTest, FollowTheHolderTypeAndAreOffWhileThePageEdits)
{
    const TActionsCase& c = GetParam();
    // A key ring for type 7, nobody for type 6 and a person for the others, so the stored entry
    // fits its type.
    const std::int32_t holder = c.holderType == 7 ? ring : c.holderType == 6 ? 0 : kim;
    setHoldings(30, entry(c.holderType, holder, "1|2024-01-02"));
    show(30);
    // Rows has no heading here, unlike the held keys table, so row 0 is the first holding.
    holders.SelectRow(0);
    EXPECT_EQ(holders.Actions, c.look);

    viewState().setKeyEditMode(kKeyEditing);
    holders.UpdateHoldingActions();
    EXPECT_EQ(holders.Actions, THoldingActionsLook{});
}

// Switches on the named members of a default look through pointers to members. The tests compare
// whole looks, so an action left out of a list below is also checked to keep its default.
THoldingActionsLook look(std::initializer_list<bool THoldingActionsLook::*> on)
{
    THoldingActionsLook l;
    for (auto member : on)
        l.*member = true;
    return l;
}

using L = THoldingActionsLook;
// A person can be gone to, a ring cannot; a lost holding offers found instead of return and loss;
// a retired one offers none of these, nor the lending control.
INSTANTIATE_TEST_SUITE_P(
    HolderTypes, KeyHolderActionsTest,
    testing::Values(TActionsCase{4,
                                 look({&L::gotoBtn, &L::gotoMenu, &L::returnBtn, &L::returnMenu, &L::lostBtn,
                                       &L::lostMenu, &L::printReceipt, &L::lendControl, &L::details, &L::printOwners})},
                    TActionsCase{7, look({&L::returnBtn, &L::returnMenu, &L::lostBtn, &L::lostMenu, &L::printReceipt,
                                          &L::lendControl, &L::details, &L::printOwners})},
                    TActionsCase{5, look({&L::gotoBtn, &L::gotoMenu, &L::foundBtn, &L::foundMenu, &L::printReceipt,
                                          &L::lendControl, &L::details, &L::printOwners})},
                    TActionsCase{6, look({&L::printReceipt, &L::details, &L::printOwners})}),
    [](const testing::TestParamInfo<TActionsCase>& info) { return "Type" + std::to_string(info.param.holderType); });

struct THandoverCase {
    int holderType;
    int kind;
    bool cabinetPassed;
};

class KeyHolderHandoverTest : public KeyHoldersTest, public testing::WithParamInterface<THandoverCase>
{
};

// The holding has no GUID: it gets one, the holder list is saved, and the handover page receives the holding's
// fields exactly (a quantity that is no number counts 0; only a return goes back to the cabinet).
TEST_P(KeyHolderHandoverTest, HandsTheHoldingsFieldsWithANewGuid)
{
    const THandoverCase& c = GetParam();
    // Carl's holding comes first, so the action must work on the selected row, not on the first
    // entry. In Kim's, the quantity is x, the seventh field is empty, a time follows and the
    // cabinet 43 is ninth; the entry ends before the tenth field, where other tests in this file
    // have the GUID.
    setHoldings(30, entry(4, carl, "2|2024-01-01") + ";" +
                        entry(c.holderType, kim, "x|2024-03-04|2024-05-06|Bem|D-7|K1||10:11:12|43"));
    show(30);
    holders.SelectRow(rowOf(kim));
    const bool started = c.kind == 3   ? holders.TakeBackSelectedHolding()
                         : c.kind == 5 ? holders.LoseSelectedHolding()
                                       : holders.FindSelectedHolding();
    ASSERT_TRUE(started);
    ASSERT_EQ(transfer.started.size(), 1u);
    const TStartedTransfer& t = transfer.started[0];
    // Read after the handover has started and filtered by holder, so the count is 1 although Carl
    // holds the key too.
    const auto stored = LoadHoldersOf(30, kim, true);
    ASSERT_EQ(stored->count(), 1);
    EXPECT_FALSE(stored->at(0)->guid.empty()) << "the GUID is saved with the holder list";
    EXPECT_EQ(t.guid, stored->at(0)->guid);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.holder, kim);
    EXPECT_EQ(t.cabinet, c.cabinetPassed ? 43 : 0);
    EXPECT_EQ(t.date, "2024-03-04");
    EXPECT_EQ(t.documentNumber, "D-7");
    EXPECT_EQ(t.marking, "K1");
    EXPECT_EQ(t.quantity, 0);
    EXPECT_EQ(t.remark, "Bem");
    EXPECT_TRUE(t.keys.empty()) << "the handover page takes the current key";
    EXPECT_EQ(holders.SelectedHolding(false)->holderId, kim) << "the holding stays selected after the refresh";
}

INSTANTIATE_TEST_SUITE_P(Actions, KeyHolderHandoverTest,
                         testing::Values(THandoverCase{4, 3, true}, THandoverCase{4, 5, false},
                                         THandoverCase{5, 6, false}),
                         [](const testing::TestParamInfo<THandoverCase>& info) {
                             // Named by kind because holder type 4 occurs twice, and test names
                             // must be unique.
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST_F(KeyHoldersTest, SelectKeyHoldingCountsTheHoldersRows)
{
    setHoldings(30, entry(4, kim, "1|2024-01-02|||D1|||||{G-K}") + ";" + entry(7, ring, "1|2024-01-03|||D2") + ";" +
                        entry(7, ring, "1|2024-01-04|||D3") + ";" + entry(4, carl, "1|2024-01-05"));
    // Berta holds nothing, so no row is found, yet key 30 becomes the current key.
    EXPECT_EQ(holders.SelectKeyHolding(30, berta, {}, {}, 0), 0);
    EXPECT_EQ(viewState().CurrentKeyId(), 30);

    EXPECT_EQ(holders.SelectKeyHolding(30, kim, {}, {}, 0), 1);
    EXPECT_EQ(holders.SelectedHolding(false)->holderId, kim);
    EXPECT_TRUE(holders.SeekText.empty());

    // The document or the date narrows the ring's two holdings to one: D3 picks the second,
    // 2024-01-03 the first with D2.
    EXPECT_EQ(holders.SelectKeyHolding(30, ring, {}, "D3", 0), 1);
    EXPECT_EQ(holders.SelectedHolding(false)->documentNumber, "D3");
    EXPECT_EQ(holders.SelectKeyHolding(30, ring, "2024-01-03", {}, 0), 1);
    EXPECT_EQ(holders.SelectedHolding(false)->documentNumber, "D2");

    // Twice held: the grid narrows to the ring, and mode 3 takes nothing back.
    EXPECT_EQ(holders.SelectKeyHolding(30, ring, {}, {}, 3), 2);
    EXPECT_EQ(holders.SeekText, name(7, ring));
    EXPECT_EQ(shownHolders(), (std::vector<std::string>{name(7, ring), name(7, ring)}));
    EXPECT_TRUE(transfer.started.empty());

    EXPECT_EQ(holders.SelectKeyHolding(30, 0, {}, {}, 0), 2);

    EXPECT_EQ(holders.SelectKeyHolding(30, kim, {}, {}, 3), 1);
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(transfer.started[0].kind, 3);
    EXPECT_EQ(transfer.started[0].guid, "{G-K}");

    viewState().setKeyEditMode(kKeyEditing);
    // The request for key 31 must not replace key 30, whose input is still open in the editor.
    EXPECT_EQ(holders.SelectKeyHolding(31, kim, {}, {}, 0), 0) << "refused while the page edits";
    EXPECT_EQ(viewState().CurrentKeyId(), 30);
}

TEST_F(KeyHoldersTest, SelectHoldingByGuidWithAVanishedGuidOnlyShowsThePage)
{
    setHoldings(30, entry(4, kim, "1|2024-01-02|||D1|||||{G-K}"));
    // No holding has this GUID, so mode 3 must not start a return for another one; the keys page
    // is still shown, with nothing selected.
    EXPECT_FALSE(holders.SelectHoldingByGuid(30, "{G-GONE}", 3));
    EXPECT_TRUE(transfer.started.empty());
    EXPECT_EQ(page.pageShown, 1);
    EXPECT_EQ(holders.SelectedHolding(false), nullptr);

    EXPECT_TRUE(holders.SelectHoldingByGuid(30, "{G-K}", 3));
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(transfer.started[0].holder, kim);
}

struct TIssueCase {
    const char* available;
    bool asks;
};

class KeyIssueTest : public KeyHoldersTest, public testing::WithParamInterface<TIssueCase>
{
};

TEST_P(KeyIssueTest, AsksBeforeStockGoesNegative)
{
    const TIssueCase& c = GetParam();
    std::int32_t cabinet = 0;
    change([&](TMiniDB& d) {
        cabinet = d.newRecord(8);
        d.link(30, cabinet, 4, 8);
    });
    show(30);
    page.available = c.available;
    // Prepared for every case; where the stock suffices no question comes and the answer stays
    // unused.
    dialogs.answer(mrCancel);
    const bool started = holders.KeyTransferBtnClick();
    EXPECT_EQ(boxes(TMsgDlgType::Error), c.asks ? std::vector<std::string>{CoreText(111)} : std::vector<std::string>{});
    EXPECT_EQ(started, !c.asks);
    if (!c.asks) {
        ASSERT_EQ(transfer.started.size(), 1u);
        const TStartedTransfer& t = transfer.started[0];
        EXPECT_EQ(t.kind, 2);
        // No holder or quantity is chosen yet, so both go over as 0; the key itself is passed,
        // unlike with a return from this grid.
        EXPECT_EQ(t.holder, 0);
        EXPECT_EQ(t.cabinet, cabinet) << "the key's only cabinet";
        EXPECT_EQ(t.quantity, 0);
        EXPECT_EQ(t.keys, (std::vector<std::int64_t>{30}));
    }
}

// No stock, a negative stock and a text that is no number all ask first; an empty text does not,
// and neither does a stock of 1.
INSTANTIATE_TEST_SUITE_P(Available, KeyIssueTest,
                         testing::Values(TIssueCase{"0", true}, TIssueCase{"-2", true}, TIssueCase{"abc", true},
                                         TIssueCase{"", false}, TIssueCase{"1", false}));

TEST_F(KeyHoldersTest, RevokingADamageAsksAndRunsTheRevocation)
{
    setHoldings(30, entry(6, 0, "1|2024-01-02||||||||{G-D}"));
    show(30);
    holders.SelectRow(0);
    struct TRevoke : IKeyHoldingServices {
        bool notDamaged(const TOwnerInfo& holding) override
        {
            revoked.push_back(holding.guid);
            return true;
        }
        void printLendControl(std::int64_t) override {}
        bool editDetails(const TOwnerInfo*) override { return false; }
        std::vector<std::string> revoked;
    } services;
    const TScopedService<IKeyHoldingServices> installed(&services);
    const std::vector<std::string>& revoked = services.revoked;
    // The question is cancelled first and then answered with Yes; the single GUID recorded shows
    // that the cancelled run did not reach the service.
    dialogs.answer(mrCancel);
    EXPECT_FALSE(holders.NotDamaged1Click());
    dialogs.answer(mrYes);
    EXPECT_TRUE(holders.NotDamaged1Click());
    EXPECT_EQ(revoked, (std::vector<std::string>{"{G-D}"}));
    EXPECT_EQ(boxes(TMsgDlgType::Confirmation).size(), 2u);
}

// While the keys page edits, revoking is refused before anything is asked: showing the key again afterwards
// would throw away the editor's input.
TEST_F(KeyHoldersTest, RevokingADamageIsRefusedWhileThePageEdits)
{
    setHoldings(30, entry(6, 0, "1|2024-01-02||||||||{G-D}"));
    show(30);
    holders.SelectRow(0);
    struct TCountRevokes : IKeyHoldingServices {
        bool notDamaged(const TOwnerInfo&) override { return ++revoked > 0; }
        void printLendControl(std::int64_t) override {}
        bool editDetails(const TOwnerInfo*) override { return false; }
        int revoked = 0;
    } services;
    const TScopedService<IKeyHoldingServices> installed(&services);
    const int& revoked = services.revoked;
    viewState().setKeyEditMode(kKeyEditing);
    const int shownBefore = page.shownKeys;
    // A Yes stands ready, so if the question were asked, the revocation would run and revoked
    // would show it.
    dialogs.answer(mrYes);
    EXPECT_FALSE(holders.NotDamaged1Click());
    EXPECT_EQ(revoked, 0);
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{CoreText(32)});
    EXPECT_EQ(page.shownKeys, shownBefore) << "the key is not shown again";
    EXPECT_EQ(viewState().KeyEditMode(), kKeyEditing);
}

} // namespace
