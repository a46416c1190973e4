// The key-cabinets page and its listing grid: names unique among active cabinets, delete refused while keys lie in
// the cabinet, the users box guarded by the user-administration right in the save itself, the "saco" restriction,
// the keys grid's columns, and the newest refill of a listing grid winning.
#include "FramesTestSupport.h"

#include "frames/FrameCabinetUnit.h"
#include "frames/ListingGridUnit.h"
#include "tables/GridHelpers.h"
#include "tables/GridHelpers.h"
#include "store/ItemKinds.h"
#include "store/StoreSession.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"

#include <algorithm>

namespace
{

class FrameCabinetTest : public FramesDbTest
{
protected:
    // Cabinets 61 "Schrank A" (user 62 "bert"), 63 "Alt" (deleted), 64 "Schrank B"; key ring 65 "Bund" in 61.
    // Key 30 lies in 61 with hook "H1" and "ct" 3; key 31 lies only in 61, without attributes, "cnt" 2, "total" 5,
    // old hook "K7"; key 66 lies in 61 and 64 without attributes; key 67 (deleted) lies in 64.
    void SetUp() override
    {
        FramesDbTest::SetUp();
        for (const auto& [id, kind] : std::vector<std::pair<std::int32_t, std::uint8_t>>{
                 {61, kKindCabinet}, {62, 1}, {63, kKindCabinet}, {64, kKindCabinet}, {65, 14}, {66, 4}, {67, 4}})
            ASSERT_TRUE(db->ensureRecord(id, kind));
        const std::vector<std::tuple<std::int32_t, const char*, const char*>> fields = {
            {61, "n", "Schrank A"}, {62, "n", "bert"},     {63, "n", "Alt"},     {64, "n", "Schrank B"},
            {65, "n", "Bund"},      {66, "n", "Zweifach"}, {66, "ks", "1"},      {67, "n", "Weg"},
            {31, "cnt", "2"},       {31, "total", "5"},    {31, "cabpos", "K7"}, {66, "cabpos", "Z9"}};
        for (const auto& [id, code, value] : fields)
            db->setField(id, code, value);
        db->link(61, 62, kKindCabinet, 1);
        db->link(61, 30, kKindCabinet, 4);
        db->link(61, 31, kKindCabinet, 4);
        db->link(61, 66, kKindCabinet, 4);
        db->link(64, 66, kKindCabinet, 4);
        db->link(64, 67, kKindCabinet, 4);
        db->link(61, 65, kKindCabinet, 14);
        ASSERT_TRUE(db->setLinkAttr(30, 61, "po", "H1"));
        ASSERT_TRUE(db->setLinkAttr(30, 61, "ct", "3"));
        ASSERT_TRUE(db->deleteRecord(63));
        ASSERT_TRUE(db->deleteRecord(67));
        db->rebuildListTexts();
        db->flushCacheAndSaveDB();
        page.SetupCabinetFrame();
    }
    void TearDown() override
    {
        storeSession().LoggedInUserId = 0;
        FramesDbTest::TearDown();
    }

    const TGridCells& grid() const { return *page.KeysGrid.Grid; }
    int rowOf(std::int32_t id) const { return GridRowOfObject(grid(), id); }
    bool userChecked(std::int32_t user) const
    {
        const auto found = std::find_if(page.Users.begin(), page.Users.end(),
                                        [user](const TCheckLine& line) { return line.id == user; });
        return found != page.Users.end() && found->checked;
    }
    void setUserCheck(std::int32_t user, bool checked)
    {
        for (TCheckLine& line : page.Users)
            if (line.id == user)
                line.checked = checked;
    }

    TFrameCabinet page;
};

TEST_F(FrameCabinetTest, ANameIsRefusedWhenAnActiveCabinetHasItUpToCaseAndBlanks)
{
    page.NewBtnClick();
    page.Values["n"] = "  schrank a ";
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameCabinetText(2) + "\r" + FrameCabinetText(3)});
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page.EditState, esNew);

    // The deleted cabinet's name is free again.
    page.Values["n"] = " ALT ";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(page.CurrentId, "n"), "ALT");

    // Keeping its own name is no conflict.
    page.ShowItem(64);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["pan"] = " 12 ";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(64, "pan"), "12");
}

TEST_F(FrameCabinetTest, DeleteIsRefusedWhileAnActiveKeyOrKeyRingLiesInTheCabinet)
{
    page.ShowItem(61);
    page.KillBtnClick();
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameCabinetText(4)});
    EXPECT_TRUE(activeInFile(61));

    // Only the key ring left: still refused.
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) {
            for (std::int32_t key : {30, 31, 66})
                other.unlink(61, key, kKindCabinet, 4);
        });
    }
    page.ShowItem(61);
    page.KillBtnClick();
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 2U);
    EXPECT_TRUE(activeInFile(61));

    // A cabinet whose only key is deleted may go (after unlinking 66, which is active).
    {
        TOtherWorkstation bert(folder(), "Kunde");
        bert.change([](TMiniDB& other) { other.unlink(64, 66, kKindCabinet, 4); });
    }
    page.ShowItem(64);
    dialogs.answer(mrYes);
    page.KillBtnClick();
    EXPECT_FALSE(activeInFile(64));
}

TEST_F(FrameCabinetTest, OnlyAUserAdministratorChangesWhoUsesTheCabinetAndTheSaveChecksItItself)
{
    struct Case {
        TUserAuthorisation level;
        bool mayChange;
    };
    for (const Case c : {Case{UaNo, false}, Case{UaAssignedCabinet, false}, Case{UaYesAll, true}}) {
        SCOPED_TRACE(static_cast<int>(c.level));
        auth.Levels[UserCanEditUsers] = c.level;
        page.ShowItem(61);
        EXPECT_TRUE(userChecked(62));
        EXPECT_FALSE(page.UsersEnabled);
        ASSERT_TRUE(page.BeginEdit());
        EXPECT_EQ(page.UsersEnabled, c.mayChange);
        // Even a check mark changed past the disabled box is not written without the right.
        setUserCheck(62, false);
        setUserCheck(2, true);
        ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
        EXPECT_EQ(linkedInFile(61, 1, 62), !c.mayChange);
        EXPECT_EQ(linkedInFile(61, 1, 2), c.mayChange);
        EXPECT_EQ(linkedInFile(62, kKindCabinet, 61), !c.mayChange);
        if (c.mayChange) { // back as it was for the next case
            page.ShowItem(61);
            ASSERT_TRUE(page.BeginEdit());
            setUserCheck(62, true);
            setUserCheck(2, false);
            ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
        }
    }

    // A new cabinet offers every user, none checked.
    auth.Levels[UserCanEditUsers] = UaYesAll;
    page.NewBtnClick();
    EXPECT_TRUE(page.UsersEnabled);
    EXPECT_GE(page.Users.size(), 2U);
    EXPECT_TRUE(std::none_of(page.Users.begin(), page.Users.end(), [](const TCheckLine& l) { return l.checked; }));
}

TEST_F(FrameCabinetTest, AUserRestrictedToHisCabinetsSeesTheFieldsButNoKeysOfAnother)
{
    db->setField(2, "saco", "1");
    storeSession().LoggedInUserId = 2;
    page.ShowItem(61);
    EXPECT_EQ(page.Values["n"], "Schrank A");
    EXPECT_TRUE(userChecked(62));
    EXPECT_EQ(page.KeysGrid.Record, 0);
    EXPECT_EQ(rowOf(30), -1);

    // As one of the cabinet's users he sees them.
    db->link(61, 2, kKindCabinet, 1);
    page.ShowItem(61);
    EXPECT_EQ(page.KeysGrid.Record, 61);
    EXPECT_GT(rowOf(30), 0);

    // Without "saco" every cabinet's keys are shown.
    db->unlink(61, 2, kKindCabinet, 1);
    db->setField(2, "saco", "");
    page.ShowItem(61);
    EXPECT_GT(rowOf(30), 0);
}

TEST_F(FrameCabinetTest, TheKeysGridShowsHookListTextAndCountsOfEachKeyAndKeyRing)
{
    page.ShowItem(61);
    ASSERT_EQ(grid().rowCount(), 5);
    ASSERT_EQ(grid().colCount(), 4);
    const int placed = rowOf(30);
    ASSERT_GT(placed, 0);
    EXPECT_EQ(grid().cell(0, placed), " H1");
    std::string listText = " " + db->getListText(30, false);
    while (!listText.empty() && listText.back() == ' ')
        listText.pop_back();
    EXPECT_EQ(grid().cell(1, placed), listText);
    EXPECT_EQ(grid().cell(2, placed), "\t3 /   ? ");
    // Only in this cabinet, no attributes: the key's old hook and own counts.
    const int alone = rowOf(31);
    EXPECT_EQ(grid().cell(0, alone), " K7");
    EXPECT_EQ(grid().cell(2, alone), "\t2 /   5 ");
    // Two cabinets without attributes: neither hook nor counts.
    const int twice = rowOf(66);
    EXPECT_EQ(grid().cell(0, twice), "");
    EXPECT_EQ(grid().cell(2, twice), "");
    EXPECT_GT(rowOf(65), 0);
    // Sorted by hook, the empty ones last.
    EXPECT_LT(placed, alone);
    EXPECT_GT(twice, alone);

    // The seek box narrows the rows and offers the found texts.
    page.KeysGrid.SeekText = "Bund";
    std::vector<std::string> offered;
    page.OnKeysFilled = [&](const std::vector<std::string>& items) { offered = items; };
    page.RefillKeys();
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_GT(rowOf(65), 0);
    EXPECT_EQ(offered.size(), 1U);

    // No cabinet: the grid is emptied.
    page.ClearItem();
    EXPECT_EQ(page.KeysGrid.Record, 0);
    EXPECT_EQ(rowOf(65), -1);
}

// A fake print service: records the job and answers with the scripted pick and outcome, asking the page for the
// content on OK as the document output does.
class TFakePrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        jobs.push_back(job);
        if (outcome == TPrintOutcome::Cancelled)
            return {outcome, {}};
        content = job.content ? job.content(pick) : std::nullopt;
        return {content ? outcome : TPrintOutcome::Failed, pick};
    }

    TPrintPick pick{0, "Schrankliste", false};
    TPrintOutcome outcome = TPrintOutcome::Done;
    std::vector<TPrintJob> jobs;
    std::optional<TPrintContent> content;
};

TEST_F(FrameCabinetTest, ThePrintHandsTheKeysGridOfTheShownCabinetToThePrintService)
{
    TFakePrintService service;
    installService<IReceiptPrinting>(&service);

    // The print right comes first; then a cabinet must be shown.
    auth.Levels[UserCanPrint] = UaNo;
    page.ShowItem(61);
    EXPECT_FALSE(page.Print(false));
    EXPECT_TRUE(service.jobs.empty());
    auth.Levels[UserCanPrint] = UaYesAll;
    page.ClearItem();
    EXPECT_FALSE(page.Look.buttons[PrintBtn].visible);
    EXPECT_FALSE(page.Print(false));
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameCabinetText(34)});
    EXPECT_TRUE(service.jobs.empty());

    page.ShowItem(61);
    EXPECT_TRUE(page.Look.buttons[PrintBtn].visible);
    EXPECT_TRUE(page.Print(true));
    ASSERT_EQ(service.jobs.size(), 1U);
    const TPrintJob& job = service.jobs.front();
    ASSERT_EQ(job.choices.size(), 1U);
    EXPECT_EQ(job.choices.front().caption, CoreText(60));
    EXPECT_TRUE(job.choices.front().checked);
    EXPECT_FALSE(job.showFields);
    EXPECT_TRUE(job.preselectSpreadsheet);
    ASSERT_TRUE(service.content.has_value());
    EXPECT_EQ(service.content->title.rfind(CoreText(60) + " ", 0), 0U);
    EXPECT_EQ(service.content->placeholderTitle, "Schrank A");
    EXPECT_EQ(service.content->record, 61);
    ASSERT_EQ(service.content->tableRows.size(), static_cast<std::size_t>(grid().rowCount()));
    EXPECT_EQ(service.content->tableRows[static_cast<std::size_t>(rowOf(30))][0], "H1");

    // The next dialog offers the template chosen last; a failed output is no success.
    service.outcome = TPrintOutcome::Failed;
    EXPECT_FALSE(page.Print(false));
    EXPECT_EQ(service.jobs.back().lastTemplate, "Schrankliste");
    EXPECT_FALSE(service.jobs.back().preselectSpreadsheet);
    installService<IReceiptPrinting>(nullptr);
}

TEST(CabinetCountCell, MissingValuesShowAQuestionMarkAndAShortTotalTwoBlanks)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", ""},
        {"3", "", "\t3 /   ? "},
        {"", "7", "\t? /   7 "},
        {"2", "12", "\t2 / 12 "},
        {"10", "5", "\t10 /   5 "},
    };
    for (const auto& [ct, tl, cell] : cases)
        EXPECT_EQ(CabinetCountCell(ct, tl), cell) << ct << "/" << tl;
}

TEST(ListingGrid, ACellSplitsAtItsFirstTabIntoLeftAndFlushRightParts)
{
    using Parts = std::pair<std::string, std::string>;
    EXPECT_EQ(SplitTabbedCell("A\tB"), (Parts{"A", "B"}));
    EXPECT_EQ(SplitTabbedCell("A\t"), (Parts{"A", ""}));
    EXPECT_EQ(SplitTabbedCell("A&B"), (Parts{"A&B", ""}));
    EXPECT_EQ(SplitTabbedCell("\tx\ty"), (Parts{"", "x\ty"}));
    EXPECT_EQ(SplitTabbedCell("L\t" + std::string(200, 'r')).second.size(), 126U);
}

TEST(ListingGrid, ANewerRefillStopsAnOlderOne)
{
    TListingGrid listing;
    listing.SeekText = "erst";
    std::vector<std::string> filledWith;
    int collected = 0;
    listing.CollectIds = [&](TItemList&) { ++collected; };
    listing.FillGrid = [&](TListingGridFill& fill) {
        filledWith.push_back(*fill.seekText);
        fill.seekItems = {*fill.seekText + "!"};
    };
    // While the first refill lets messages run, the user types on and a second refill starts.
    bool typed = false;
    std::optional<std::vector<std::string>> inner;
    listing.Pump = [&] {
        if (typed)
            return;
        typed = true;
        listing.SeekText = "zweit";
        inner = listing.Refill();
    };
    const std::optional<std::vector<std::string>> outer = listing.Refill();
    EXPECT_EQ(collected, 2);
    EXPECT_EQ(filledWith, std::vector<std::string>{"zweit"});
    EXPECT_FALSE(outer.has_value());
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(*inner, std::vector<std::string>{"zweit!"});

    // The hidden seek box hands no text; the locking system counts only while its combo is shown.
    listing.SeekText.reset();
    listing.KeySystem = 3;
    std::int32_t system = 0;
    listing.FillGrid = [&](TListingGridFill& fill) {
        EXPECT_EQ(fill.seekText, nullptr);
        system = fill.keySystem;
    };
    EXPECT_FALSE(listing.Refill().has_value());
    EXPECT_EQ(system, kAllEntries);
    listing.KeySystemShown = true;
    (void)listing.Refill();
    EXPECT_EQ(system, 3);
}

} // namespace
