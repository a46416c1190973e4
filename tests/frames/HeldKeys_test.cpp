// The key-holders page's held keys, doors and rooms, photo sizing and list views: the grid's buttons and popup,
// return and loss handed to the handover page (refused while the database changed or the keys page edits the key),
// the GUID repair, linked files of a holding, the grand-master summary lines, the JPEG quality steps and the stored
// list view.
#include "FramesTestSupport.h"

#include "frames/HeldKeysUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/PersonDoorsUnit.h"
#include "frames/PersonListsUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"
#include "support/LanguageTables.h"
#include "store/HolderLists.h"
#include "store/KeySystems.h"
#include "store/RecordNames.h"

namespace
{

// One recorded startTransfer call. The fake page fills it by position in braces, so the member
// order here is part of that code. A quantity of -1 means nothing was recorded and stays apart
// from 0, which a quantity text that is no number gives.
struct TStarted {
    int kind = 0;
    std::int32_t holder = 0, cabinet = 0, quantity = -1;
    std::string date, documentNumber, marking, remark, guid;
    std::vector<std::int64_t> keys;
};

// Takes the handover page's place under pgTransfer and keeps the arguments of each call instead of
// opening a handover. It accepts every call, so a false result from a grid button shows that the
// grid itself refused.
class TFakeTransferPage : public IPageView
{
public:
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string& date,
                       const std::string& documentNumber, const std::string& copyId, std::int32_t quantity,
                       const TItemList* keys, const std::string& remark, const std::string& guid) override
    {
        TStarted t{kind, holderId, cabinetId, quantity, date, documentNumber, copyId, remark, guid, {}};
        if (keys)
            for (TItemValue key : *keys)
                t.keys.push_back(key);
        started.push_back(t);
        return true;
    }
    std::vector<TStarted> started;
};

// The lending overview stand-in: the holdings of keys 30 and 31 held by the person, heading first; the linked files
// and take-backs it was asked for.
class THeldKeysStandIn : public IHeldKeysServices
{
public:
    // Rows and holdings are parallel: index i in one belongs to index i in the other. The heading
    // and the ring contents lines get a null holding, and leaving one out would shift the holdings
    // of the rows below. One holding gives two rows with the heading, or three with ring contents.
    THeldKeysTable fillTable(std::int32_t person, bool ringContents, bool) override
    {
        THeldKeysTable table;
        table.rows.push_back({"Schlüssel", "Kennung", "Schließanlage", "Anzahl", "Rückgabefrist"});
        table.holdings.emplace_back();
        for (std::int32_t key : {30, 31}) {
            const auto list = person ? LoadHoldersOf(key, person, false) : nullptr;
            for (int i = 0; list && i < list->count(); ++i) {
                table.rows.push_back({MainDB->getDisplayName(key), list->at(i)->copyId, "", list->at(i)->quantity, ""});
                table.holdings.push_back(list->at(i)->Clone());
                if (ringContents) {
                    table.rows.push_back({" > inside"});
                    table.holdings.emplace_back();
                }
            }
        }
        return table;
    }
    void showLinkedFiles(std::int32_t person, const std::string& guid) override
    {
        linkedShown.push_back(std::to_string(person) + ":" + guid);
    }
    bool takeBackAll(std::int32_t person) override
    {
        takenBack.push_back(person);
        return true;
    }
    void chooseColumns() override { ++chosen; }

    std::vector<std::string> linkedShown;
    std::vector<std::int32_t> takenBack;
    int chosen = 0;
};

class HeldKeysTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        change([&](TMiniDB& d) {
            kim = d.newRecord(5);
            d.setField(kim, "n", "Kim");
        });
        // Both are registered by address and are members of the fixture, so TearDown has to
        // unregister them before they are destroyed.
        SetPageFrame(pgTransfer, &transfer);
        installService<IHeldKeysServices>(&services);
    }
    void TearDown() override
    {
        SetPageFrame(pgTransfer, nullptr);
        installService<IHeldKeysServices>(nullptr);
        FramesDbTest::TearDown();
    }
    // Runs the work under write access with an update open. On leaving, the update closes first,
    // while the access is still held. A failed ASSERT returns from this helper alone: the calling
    // test goes on without the change.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    // Writes the key's whole "own" field, so a second call for the same key replaces the first
    // holding instead of adding one.
    void hold(std::int32_t key, const std::string& fields)
    {
        change([&](TMiniDB& d) { d.setField(key, "own", HolderKeyOf(kHolderPerson, kim) + "=" + fields); });
    }
    std::string lastMessage() const { return dialogs.requests().empty() ? "" : dialogs.last().text; }

    TFakeTransferPage transfer;
    THeldKeysStandIn services;
    THeldKeys grid;
    std::int32_t kim = 0;
};

TEST_F(HeldKeysTest, APersonWithoutHoldingsShowsTheShortenedHeadingOnly)
{
    grid.FillKeyGrid(kim);
    ASSERT_EQ(grid.Table.rows.size(), 1u);
    EXPECT_EQ(grid.Table.rows[0], (std::vector<std::string>{"Schlüssel", "Kenn", "Anlage", "Anz", "Frist"}));
    grid.SelectRow(0);
    EXPECT_EQ(grid.Foot, THeldKeysFootLook{});
    EXPECT_FALSE(grid.MaMatchingKeysPopupPopup().gotoKey);
    EXPECT_TRUE(grid.MaMatchingKeysPopupPopup().lendControl);
}

TEST_F(HeldKeysTest, TheRingContentsOptionAddsAndRemovesRows)
{
    hold(30, "1|2024-01-02|||D1|K1|{G-1}");
    grid.FillKeyGrid(kim);
    EXPECT_EQ(grid.Table.rows.size(), 2u);
    grid.ListBunchContent1Click(true);
    EXPECT_TRUE(viewState().ListBunchContent);
    EXPECT_EQ(grid.Table.rows.size(), 3u);
    grid.ListBunchContent1Click(false);
    EXPECT_EQ(grid.Table.rows.size(), 2u);
}

struct TQuantityCase {
    const char* text;
    std::int32_t expected;
};

class HeldKeysQuantity : public HeldKeysTest, public testing::WithParamInterface<TQuantityCase>
{
};

// Return and loss hand over the holding's own fields, the key and the GUID; only a return goes to the cabinet.
TEST_P(HeldKeysQuantity, ReturnAndLossHandTheHoldingsFields)
{
    // The fields are split by bars: the quantity under test, the date 2024-03-04, the deadline
    // 2024-05-06, the remark Bem, the document D-7, the marking K1 and, in ninth place, the
    // cabinet 43.
    hold(30, std::string(GetParam().text) + "|2024-03-04|2024-05-06|Bem|D-7|K1|{G-9}||43");
    grid.FillKeyGrid(kim);
    grid.SelectRow(1);
    EXPECT_TRUE(grid.Foot.returnBtn && grid.Foot.lostBtn && grid.Foot.gotoBtn);
    ASSERT_TRUE(grid.ReturnBtnClick());
    ASSERT_TRUE(grid.LostBtnClick());
    ASSERT_EQ(transfer.started.size(), 2u);
    for (const TStarted& t : transfer.started) {
        EXPECT_EQ(t.holder, kim);
        EXPECT_EQ(t.date, "2024-03-04");
        EXPECT_EQ(t.documentNumber, "D-7");
        EXPECT_EQ(t.marking, "K1");
        EXPECT_EQ(t.quantity, GetParam().expected);
        EXPECT_EQ(t.keys, std::vector<std::int64_t>{30});
        // The stored remark Bem is not passed on here, unlike in the keys page's holders grid,
        // which hands it over.
        EXPECT_EQ(t.remark, "");
        EXPECT_EQ(t.guid, LoadHoldersOf(30, kim, true)->at(0)->guid);
    }
    EXPECT_EQ(transfer.started[0].kind, 3);
    EXPECT_EQ(transfer.started[0].cabinet, 43);
    EXPECT_EQ(transfer.started[1].kind, 5);
    EXPECT_EQ(transfer.started[1].cabinet, 0);
}

INSTANTIATE_TEST_SUITE_P(Quantities, HeldKeysQuantity,
                         testing::Values(TQuantityCase{"2", 2}, TQuantityCase{"zwei", 0}, TQuantityCase{"", 0}));

TEST_F(HeldKeysTest, ReturnIsRefusedAfterAChangeSinceTheRefresh)
{
    hold(30, "1|2024-03-04|||D-7|K1|{G-9}");
    grid.FillKeyGrid(kim);
    grid.SelectRow(1);
    // Makes the grid look filled one change ago without touching the database: if the counter
    // stands at 8, the grid remembers 7. The mismatch is enough to refuse the return, since the
    // row may no longer match the stored holding.
    grid.FilledChangeCount = db->reloadCounter() - 1;
    EXPECT_FALSE(grid.ReturnBtnClick());
    EXPECT_TRUE(transfer.started.empty());
}

// Every command that takes the key's record lock or starts a handover waits while the keys page edits that key.
TEST_F(HeldKeysTest, CommandsWaitWhileTheKeysPageEditsTheKey)
{
    // The entry ends after the date, so the holding has no GUID and a repair would have to write
    // to the key's holder list.
    hold(30, "1|2024-03-04");
    grid.FillKeyGrid(kim);
    grid.SelectRow(1);
    struct TEdit : IKeyHoldingServices {
        bool notDamaged(const TOwnerInfo&) override { return false; }
        void printLendControl(std::int64_t) override {}
        bool editDetails(const TOwnerInfo*) override { return ++edited > 0; }
        int edited = 0;
    } services;
    const TScopedService<IKeyHoldingServices> installed(&services);
    const int& edited = services.edited;
    viewState().setCurrentKeyId(30);
    viewState().setKeyEditMode(kKeyEditing);
    const std::string text100 = CoreText(100);
    EXPECT_FALSE(grid.ReturnBtnClick());
    EXPECT_EQ(lastMessage(), text100);
    EXPECT_FALSE(grid.LostBtnClick());
    EXPECT_FALSE(grid.EdKeyDetails1Click());
    EXPECT_EQ(lastMessage(), text100);
    // With true the call may create a GUID and save the holder list, so it must refuse with null
    // rather than hand out the holding.
    EXPECT_EQ(grid.SelectedHolding(true), nullptr) << "no GUID repair under the keys page's lock";
    EXPECT_EQ(lastMessage(), text100);
    EXPECT_TRUE(transfer.started.empty());
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(LoadHoldersOf(30, kim, true)->at(0)->guid.empty());

    viewState().setKeyEditMode(kKeyViewMode);
    EXPECT_TRUE(grid.EdKeyDetails1Click());
    EXPECT_EQ(edited, 1);
    EXPECT_FALSE(LoadHoldersOf(30, kim, true)->at(0)->guid.empty()) << "details give the holding a GUID first";
}

TEST_F(HeldKeysTest, GuidRepairSavesTheHolderListAndFindsTheHoldingAgain)
{
    hold(30, "1|2024-03-04|||D-7|K1");
    grid.FillKeyGrid(kim);
    grid.SelectRow(1);
    // Linked files are found by the holding's GUID, so without one the service is not called and
    // the user gets a message instead.
    EXPECT_FALSE(grid.ShowLinkedFiles1Click());
    EXPECT_TRUE(services.linkedShown.empty());
    EXPECT_NE(lastMessage().find("keine Einträge gefunden"), std::string::npos);

    // Passing true repairs the holding: it gets a GUID, the holder list is saved, and the holding
    // is looked up again. The returned pointer is the one to use from here on, as one taken
    // earlier may belong to the table before the refresh.
    TOwnerInfo* holding = grid.SelectedHolding(true);
    ASSERT_NE(holding, nullptr);
    const std::string guid = LoadHoldersOf(30, kim, true)->at(0)->guid;
    EXPECT_FALSE(guid.empty());
    EXPECT_EQ(holding->guid, guid);
    EXPECT_EQ(grid.SelectedRow, 1);
    EXPECT_TRUE(grid.ShowLinkedFiles1Click());
    EXPECT_EQ(services.linkedShown, std::vector<std::string>{std::to_string(kim) + ":" + guid});
}

TEST_F(HeldKeysTest, TheIssueMenuNamesTheKeysPagesKey)
{
    // The menu follows the key shown on the keys page, not the grid's selection: Kim holds nothing
    // here, and setting the current key id is what changes the look.
    grid.FillKeyGrid(kim);
    EXPECT_FALSE(grid.IssuePopupPopup().enabled);
    viewState().setCurrentKeyId(30);
    const TIssuePopupLook look = grid.IssuePopupPopup();
    EXPECT_TRUE(look.enabled);
    EXPECT_EQ(look.caption, "Ausgeben des Schlüssels: " + db->getDisplayName(30));
}

struct THeadingCase {
    TLngId language;
    std::vector<std::string> heading, shortened;
};
class HeldKeysHeadings : public testing::TestWithParam<THeadingCase>
{
};

// The narrow grid shortens four headings, in the language they are shown in; others stay.
TEST_P(HeldKeysHeadings, FourHeadingsAreShortened)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    // env is local to this test while gLngEnv is global, so the old values are kept and put back
    // before the comparison. The ASSERT above runs before the switch, so leaving early there
    // changes nothing.
    TLngEnvironment* const savedEnv = gLngEnv;
    const TLngId savedLanguage = gUserLangId;
    gLngEnv = &env;
    gUserLangId = GetParam().language;
    std::vector<std::string> heading = GetParam().heading;
    ShortenHeldKeysHeadings(heading);
    gLngEnv = savedEnv;
    gUserLangId = savedLanguage;
    EXPECT_EQ(heading, GetParam().shortened);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HeldKeysHeadings,
    testing::Values(THeadingCase{lngGerman,
                                 {"Schlüssel", "Kennung", "Schließanlage", "Anzahl", "Rückgabefrist"},
                                 {"Schlüssel", "Kenn", "Anlage", "Anz", "Frist"}},
                    THeadingCase{lngEnglish,
                                 {"Key", "Identifier", "Locking system", "Quantity", "Return deadline"},
                                 {"Key", "Id", "System", "Qty", "Deadline"}}));

// A heading click sorts the data rows; the keys listed inside a key ring stay under the ring's row, a second click
// reverses the order, empty cells stay last and the selected holding stays selected.
TEST_F(HeldKeysTest, SortingKeepsRingContentsUnderTheirRingAndTheSelection)
{
    const auto holding = [] { return std::make_unique<TOwnerInfo>(); };
    THeldKeysTable table;
    // Built by hand, with the holdings below in the same order: null for the heading and for " >
    // b1", one holding each for B, A and C. K2 and K10 tell number order from text order, since as
    // plain text K10 would come before K2.
    table.rows = {{"Schlüssel", "Kennung"}, {"B", "K2"}, {" > b1"}, {"A", "K10"}, {"C", ""}};
    table.holdings.emplace_back();
    table.holdings.push_back(holding());
    table.holdings.emplace_back();
    table.holdings.push_back(holding());
    table.holdings.push_back(holding());
    const TOwnerInfo* b = table.holdings[1].get();
    grid.Table = std::move(table);
    grid.SelectRow(1);
    const auto firstCells = [&] {
        std::vector<std::string> cells;
        for (const auto& row : grid.Table.rows)
            cells.push_back(row.empty() ? "" : row[0]);
        return cells;
    };

    // The first click sorts ascending. B moves down from row 1 to row 2 and takes its contents
    // line with it, and the selected row number follows.
    grid.SortByColumn(0);
    EXPECT_EQ(firstCells(), (std::vector<std::string>{"Schlüssel", "A", "B", " > b1", "C"}));
    EXPECT_EQ(grid.SelectedHolding(false), b);
    EXPECT_EQ(grid.SelectedRow, 2);
    // Reversing applies to the holdings, not to the single lines: turning the whole list round
    // would give C, " > b1", B, A and put the contents above their ring.
    grid.SortByColumn(0);
    EXPECT_EQ(firstCells(), (std::vector<std::string>{"Schlüssel", "C", "B", " > b1", "A"}));
    grid.SortByColumn(1);
    EXPECT_EQ(firstCells(), (std::vector<std::string>{"Schlüssel", "B", " > b1", "A", "C"})) << "numbers by value";
    grid.SortByColumn(1);
    EXPECT_EQ(firstCells(), (std::vector<std::string>{"Schlüssel", "A", "B", " > b1", "C"})) << "empty stays last";
    EXPECT_EQ(grid.SelectedHolding(false), b);
    EXPECT_EQ(grid.Table.rows.size(), grid.Table.holdings.size());
}

// Commands whose work lives in a later part of the program say so while that part is not there.
TEST_F(HeldKeysTest, CommandsWithoutTheirServiceSayThatTheyAreNotAvailable)
{
    hold(30, "1|2024-03-04|||D-7|K1|{G-9}");
    grid.FillKeyGrid(kim);
    grid.SelectRow(1);
    // Taken away after the grid is filled, because the lending overview service builds its table.
    installService<IHeldKeysServices>(nullptr);
    const std::vector<std::pair<const char*, std::function<bool()>>> commands = {
        {"take back all", [&] { return grid.TakeBackAllMenu1Click(); }},
        {"details", [&] { return grid.EdKeyDetails1Click(); }},
        {"lending overview", [&] { return grid.LendControl1Click(); }},
        {"columns", [&] { return grid.KeysView1Click(); }},
        {"barcode", [&] { return EditPersonBarcode(kim); }},
    };
    for (const auto& [name, run] : commands) {
        // Counting the dialogs before and after shows that each command raises one message of its
        // own; without that, the text left by the command before could pass the check.
        const std::size_t before = dialogs.requests().size();
        EXPECT_FALSE(run()) << name;
        ASSERT_EQ(dialogs.requests().size(), before + 1) << name;
        EXPECT_EQ(lastMessage(), notAvailableText()) << name;
    }

    installService<IHeldKeysServices>(&services);
    EXPECT_TRUE(grid.TakeBackAllMenu1Click());
    EXPECT_EQ(services.takenBack, std::vector<std::int32_t>{kim});
    EXPECT_TRUE(grid.KeysView1Click());
    EXPECT_EQ(services.chosen, 1);
}

// Key 31 is a grand master key of system 1; key 30 is a normal key of system 1; key 60 is of system 2.
class PersonDoorsTest : public HeldKeysTest
{
protected:
    // The numbers after the two ids in link() are their record types: 4 for a key, 3 for a door, 5
    // for a person. Key 30 opens door 50, the key of system 2 opens door 51 and the new door, and
    // Kim holds all three keys.
    void SetUp() override
    {
        HeldKeysTest::SetUp();
        change([&](TMiniDB& d) {
            other = d.newRecord(4);
            d.setField(other, "n", "Fremd");
            d.setField(other, "ks", "2");
            door3 = d.newRecord(3);
            d.setField(door3, "n", "Tor");
            d.setField(door3, "rom", "Halle");
            d.setField(50, "rom", "Büro");
            d.setField(51, "rom", "Büro");
            d.link(30, 50, 4, 3);
            d.link(other, 51, 4, 3);
            d.link(other, door3, 4, 3);
            d.link(kim, 31, 5, 4);
            d.link(kim, 30, 5, 4);
            d.link(kim, other, 5, 4);
        });
        db->rebuildListTexts();
    }
    std::int32_t other = 0, door3 = 0;
};

TEST_F(PersonDoorsTest, AGrandMasterKeySummarisesItsSystem)
{
    const std::string summary = "alle von " + KeySystemName(1);
    // Key 31 gives the summary line with door 0. Door 50 is left out, as its key 30 belongs to the
    // summarised system 1; the key of system 2 still lists its doors 51 and door3 one by one.
    const TPersonDoorsAndRooms summed = PersonDoorsAndRooms(kim, false);
    EXPECT_TRUE(summed.ghsDetailedVisible);
    ASSERT_EQ(summed.doors.size(), 3u);
    EXPECT_EQ(summed.doors[0], (TPersonDoorLine{summary, 0}));
    EXPECT_EQ(summed.doors[1].door, 51);
    EXPECT_EQ(summed.doors[2].door, door3);
    EXPECT_EQ(summed.rooms, (std::vector<std::string>{summary, "Büro", "Halle"})) << "each room once";

    const TPersonDoorsAndRooms detailed = PersonDoorsAndRooms(kim, true);
    std::vector<std::int32_t> doors;
    for (const auto& line : detailed.doors)
        doors.push_back(line.door);
    EXPECT_EQ(doors, (std::vector<std::int32_t>{50, 51, door3}));

    // Door 0 marks a line that stands for a whole system, so there is no door to show. The second
    // argument is a callback asking whether the doors page is editing; true refuses a real door.
    EXPECT_FALSE(ShowPersonDoor(&summed.doors[0], nullptr)) << "a summary line shows nothing";
    EXPECT_FALSE(ShowPersonDoor(&summed.doors[1], [] { return true; })) << "the doors page is editing";
    EXPECT_TRUE(PersonDoorsAndRooms(0, false).doors.empty());
}

TEST_F(PersonDoorsTest, TwoGrandMasterKeysOfOneSystemGiveTwoLinesAndADoorWithoutRoomItsName)
{
    change([&](TMiniDB& d) {
        // A second grand master key of system 1. Summary lines are made per key and are not
        // merged, so the same text stands twice.
        const std::int32_t second = d.newRecord(4);
        d.setField(second, "ks", "1");
        d.setField(second, "kt", "5");
        d.link(kim, second, 5, 4);
        // With its room emptied, this door appears in the room list under its own display name
        // instead of dropping out of it.
        d.setField(door3, "rom", "");
    });
    const TPersonDoorsAndRooms result = PersonDoorsAndRooms(kim, false);
    ASSERT_GE(result.doors.size(), 2u);
    EXPECT_EQ(result.doors[0].text, result.doors[1].text);
    EXPECT_EQ(result.doors[1].door, 0);
    EXPECT_NE(std::find(result.rooms.begin(), result.rooms.end(), db->getDisplayName(door3)), result.rooms.end());
}

struct TBudgetCase {
    std::int64_t budget;
    int expected;
};
class PhotoQualitySteps : public testing::TestWithParam<TBudgetCase>
{
};

// Sizes shrink with the quality (100 bytes per step): the first quality within the budget, 20 when none fits.
TEST_P(PhotoQualitySteps, TheFirstQualityWithinTheBudget)
{
    std::vector<int> tried;
    // The callback gives the size in bytes for a quality. For a budget of 9499, quality 95 gives
    // 9500 bytes and fails, then 90 gives 9000 and is taken; a budget of 9500 is met by 95, so the
    // limit itself is allowed. For a budget of 10 even 20 gives 2000 bytes, yet 20 is returned.
    const int quality = PhotoJpegQuality(
        [&](int q) {
            tried.push_back(q);
            return static_cast<std::int64_t>(q) * 100;
        },
        GetParam().budget);
    EXPECT_EQ(quality, GetParam().expected);
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.front(), 95);
    for (std::size_t i = 1; i < tried.size(); ++i)
        EXPECT_EQ(tried[i - 1] - tried[i], 5);
}

INSTANTIATE_TEST_SUITE_P(Budgets, PhotoQualitySteps,
                         testing::Values(TBudgetCase{100000, 95}, TBudgetCase{9500, 95}, TBudgetCase{9499, 90},
                                         TBudgetCase{5000, 50}, TBudgetCase{2000, 20}, TBudgetCase{10, 20}));

TEST(PersonPhotoSize, LargePicturesShrinkSmallOnesKeepTheirSize)
{
    EXPECT_EQ(StoredPhotoSize(1200, 1000), QSize(600, 500));
    EXPECT_EQ(StoredPhotoSize(300, 200), QSize(300, 200));
    EXPECT_EQ(StoredPhotoSize(1000, 1000), QSize(500, 500));
    EXPECT_EQ(PhotoJpegBudget(600, 500), 121000);
    const QByteArray jpeg = PreparePhotoJpeg(QImage(1200, 1000, QImage::Format_RGB888));
    QImage back;
    ASSERT_TRUE(back.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(back.size(), QSize(600, 500));
    EXPECT_LE(jpeg.size(), PhotoJpegBudget(600, 500));
    // The length is passed along because JPEG data contains zero bytes, at which a string made
    // from the pointer alone would end.
    EXPECT_TRUE(IsPlainJfif(std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()))));
}

TEST_F(HeldKeysTest, ANewUnsavedPersonGetsNoPhotoDialog)
{
    EXPECT_EQ(StartAddPhoto(0, 2), TAddPhotoStart::SaveFirst);
    EXPECT_NE(lastMessage().find("Bitte speichern Sie den Mitarbeiter"), std::string::npos);
    EXPECT_EQ(StartAddPhoto(0, 0), TAddPhotoStart::NoPerson);
}

TEST_F(HeldKeysTest, TheStoredListViewIsLoadedAndOnlyAChangeIsInstalled)
{
    // The list view is a setting of the logged-in user, so user 2 set here is the record whose
    // "PersonName" value is read and written below.
    storeSession().LoggedInUserId = 2;
    EXPECT_EQ(LoadPersonListView(), kPersonViewDetail) << "no setting";
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewDetail);
    EXPECT_FALSE(SetPersonListView(kPersonViewDetail, true)) << "the installed view refreshes nothing";
    EXPECT_TRUE(SetPersonListView(kPersonViewNumberFirst, true));
    EXPECT_EQ(db->getIniValue(2, "PersonName"), "2");
    EXPECT_EQ(StoredPersonListView(), kPersonViewNumberFirst);
    // Writes 7 over the stored 2 without going through SetPersonListView. Loading and installing
    // it changes nothing, so a value outside the known views does not displace the installed one.
    change([&](TMiniDB& d) { (void)d.setIniValue(2, "PersonName", "7"); });
    EXPECT_FALSE(SetPersonListView(LoadPersonListView(), false));
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewNumberFirst) << "7 keeps the view";
}

TEST(PersonListCaptions, TheDepartmentTermReplacesAbteilungInThreeViews)
{
    const auto captions = PersonViewCaptions("Bereich");
    EXPECT_EQ(captions[0], "Ansicht: Bereich: Name (Nummer)");
    EXPECT_EQ(captions[1], "Ansicht: Nummer: Name (Bereich)");
    EXPECT_EQ(captions[2], "Ansicht: Name (Bereich/Nummer)");
    EXPECT_EQ(captions[3], "Ansicht: Name (Firma)");
    EXPECT_FALSE(PersonPrintBtnVisible(0, 0));
    EXPECT_TRUE(PersonPrintBtnVisible(0, 3));
    EXPECT_TRUE(PersonPrintBtnVisible(5, 0));
}

} // namespace
