// The keys page's list prints: the record choices of the key list and the holder list, the ring's keys, the holder
// list as the grid shows it, the export preset, and a failed output that counts as failed.
#include "FramesTestSupport.h"

#include "frames/KeyHoldersUnit.h"
#include "frames/KeyPrintUnit.h"
#include "store/HolderLists.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"

namespace
{

// Checks what TKeyPrint offers and hands to the print service, and how it treats the service's
// result. A test sets pick and outcome, shows a key where needed and starts a print. PrintList
// then records the job's choices and fields and asks the job for the content belonging to that
// pick, without producing output. The print page supplies the listed keys, the ring's keys and the
// key name, while the holder rows come from the same TKeyHolders that page.showKey works on. The
// service is registered globally, so SetUp installs it and TearDown removes it.
class TKeyPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        ++runs;
        choices = job.choices;
        tableFields = job.tableFields;
        preselectSpreadsheet = job.preselectSpreadsheet;
        // The pick has to be set before the run, since the job chooses its records or rows by it.
        // A job without a content function yields none.
        content = job.content ? job.content(pick) : std::nullopt;
        // Missing content counts as Failed whatever outcome says. The pick goes back too, which
        // lets the caller remember template and ticks.
        return {content ? outcome : TPrintOutcome::Failed, pick};
    }

    TPrintPick pick;
    TPrintOutcome outcome = TPrintOutcome::Done;
    std::vector<TPrintChoice> choices;
    std::vector<TPrintField> tableFields;
    bool preselectSpreadsheet = false;
    std::optional<TPrintContent> content;
    // Staying at 0 proves that a print was refused before the service was reached.
    int runs = 0;
};

class KeyPrintTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        {
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            ring = db->newRecord(14);
            db->setField(ring, "n", "Bund Nord");
            // Two holdings of E2 that differ in their last field, M1 and K7, so a seek can
            // separate them. Key 31 gets none.
            db->setField(30, "own", "E2=1|2024-01-02|||D1|M1;E2=1|2024-01-03|||D2|K7");
        }
        db->rebuildListTexts();
        installService<IReceiptPrinting>(&service);
        // The two lists differ on purpose: the printed records show which of them was used.
        printPage.listed = {30, 31};
        printPage.ring = {31};
        printPage.keyName = [this] { return keyName; };
        // Fetched when the content is built, so a seek text set before the print takes effect.
        printPage.holders = [this] { return holders.TableRows(); };
        print.Page = &printPage;
    }
    void TearDown() override
    {
        installService<IReceiptPrinting>(nullptr);
        FramesDbTest::TearDown();
    }
    // Keeps the order of the choices, so the comparisons check their sequence as well.
    static std::vector<std::pair<int, bool>> enabled(const std::vector<TPrintChoice>& choices)
    {
        std::vector<std::pair<int, bool>> out;
        for (const TPrintChoice& c : choices)
            out.emplace_back(c.tag, c.enabled);
        return out;
    }

    TKeyPrintService service;
    TKeyHolders holders;
    TKeyHoldersPageStandIn page{holders};
    TKeyPrintPageStandIn printPage;
    TKeyPrint print;
    std::int32_t ring = 0;
    std::string keyName;
};

TEST_F(KeyPrintTest, WithoutACurrentKeyOnlyTheListedKeysCanBeChosen)
{
    service.pick.choiceTag = kPrintListedKeys;
    EXPECT_TRUE(print.PrintKeyList(false));
    EXPECT_EQ(enabled(service.choices),
              (std::vector<std::pair<int, bool>>{
                  {kPrintShownKey, false}, {kPrintListedKeys, true}, {kPrintRingKeys, false}}));
    // Index 1 is the listed keys, the one enabled choice, and it is ticked in advance.
    EXPECT_TRUE(service.choices[1].checked);
    ASSERT_TRUE(service.content);
    EXPECT_EQ(service.content->records, (std::vector<std::int32_t>{30, 31}));
    EXPECT_FALSE(service.preselectSpreadsheet);
}

TEST_F(KeyPrintTest, AKeyRingPrintsTheKeysOnIt)
{
    page.showKey(ring);
    service.pick.choiceTag = kPrintRingKeys;
    service.pick.templateName = "Liste A";
    EXPECT_TRUE(print.PrintKeyList(false));
    EXPECT_EQ(enabled(service.choices), (std::vector<std::pair<int, bool>>{
                                            {kPrintShownKey, true}, {kPrintListedKeys, true}, {kPrintRingKeys, true}}));
    ASSERT_TRUE(service.content);
    // Comes from printPage.ring. The listed keys would have given 30 and 31.
    EXPECT_EQ(service.content->records, (std::vector<std::int32_t>{31}));
    EXPECT_NE(service.content->placeholderTitle.find("Bund Nord"), std::string::npos);
    EXPECT_EQ(print.KeyPrintTemplate, "Liste A") << "offered again next time";
}

TEST_F(KeyPrintTest, TheExportCommandPresetsTheSpreadsheet)
{
    service.pick.choiceTag = kPrintListedKeys;
    EXPECT_TRUE(print.PrintKeyList(true));
    EXPECT_TRUE(service.preselectSpreadsheet);
}

// The return values are ignored here, because only the offered choice matters: it stays visible
// but disabled.
TEST_F(KeyPrintTest, TheHolderListOfAKeyWithoutHoldingsOffersItsChoiceDisabled)
{
    page.showKey(31);
    service.pick.choiceTag = kPrintHolders;
    (void)print.PrintHolderList();
    ASSERT_EQ(service.choices.size(), 1u);
    EXPECT_FALSE(service.choices[0].enabled);
    EXPECT_EQ(service.choices[0].caption, KeyPrintText(13));

    page.showKey(30);
    keyName = "Schlüssel A";
    (void)print.PrintHolderList();
    EXPECT_TRUE(service.choices[0].enabled);
    EXPECT_EQ(service.choices[0].caption, KeyPrintText(14) + " Schlüssel A");
}

TEST_F(KeyPrintTest, TheHolderListHoldsOnlyTheRowsTheSeekLetsThrough)
{
    page.showKey(30);
    // Lower case "m1" finds "M1". Two table rows remain, the heading row and that holding, and the
    // K7 row drops out.
    holders.SetSeekText("m1");
    service.pick.choiceTag = kPrintHolders;
    EXPECT_TRUE(print.PrintHolderList());
    ASSERT_TRUE(service.content);
    const auto& rows = service.content->tableRows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], TextHolder().Text);
    EXPECT_EQ(rows[1][2], "M1");
}

// The holder list offers the grid's columns as its fields (what the printed table holds), and a run's ticks are
// offered again in the next.
TEST_F(KeyPrintTest, TheHolderListOffersTheGridsColumnsAndKeepsTheTicks)
{
    page.showKey(30);
    service.pick.choiceTag = kPrintHolders;
    // One tick per column, so six values have to match the number of headings for the final
    // comparison to hold.
    service.pick.fieldsTicked = {true, false, true, true, true, false};
    EXPECT_TRUE(print.PrintHolderList());
    const auto headings = TKeyHolders::Headings();
    ASSERT_EQ(service.tableFields.size(), headings.size());
    for (std::size_t c = 0; c < headings.size(); ++c) {
        EXPECT_EQ(service.tableFields[c].caption, headings[c]);
        EXPECT_TRUE(service.tableFields[c].ticked) << "first run: every column";
    }
    (void)print.PrintHolderList();
    std::vector<bool> ticked;
    for (const TPrintField& field : service.tableFields)
        ticked.push_back(field.ticked);
    // The second run starts from the ticks the first run returned, with columns 2 and 6 off.
    EXPECT_EQ(ticked, service.pick.fieldsTicked);
}

// The output's own result counts: a failed holder table is reported and the print is not done.
TEST_F(KeyPrintTest, AFailedHolderTableOutputIsAFailure)
{
    page.showKey(30);
    service.pick.choiceTag = kPrintHolders;
    // Content is still built here, so the failure stems from the output alone.
    service.outcome = TPrintOutcome::Failed;
    EXPECT_FALSE(print.PrintHolderList());
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{CoreText(29), "Err #54v2"}));
    EXPECT_EQ(print.RunKeyPrint(print.HolderListJob()), kPrintFailed);
}

TEST_F(KeyPrintTest, NeedsThePrintRightAndAnOpenDatabase)
{
    auth.Levels[UserCanPrint] = UaNo;
    EXPECT_FALSE(print.PrintKeyList(false));
    EXPECT_EQ(service.runs, 0);
    // The right is given back so that the second refusal can only come from the closed database.
    auth.Levels[UserCanPrint] = UaYesAll;
    db->closeDB();
    EXPECT_FALSE(print.PrintKeyList(false));
    EXPECT_EQ(service.runs, 0);
    EXPECT_EQ(boxes(TMsgDlgType::Error).back(), CoreText(152));
}

} // namespace
