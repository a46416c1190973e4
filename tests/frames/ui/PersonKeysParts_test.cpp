// The held-keys grid, the list views and the list print on the key-holders page, driven through its widgets: showing
// a person fills the grid, the foot buttons and the popups reach the handover page, the keys page and the basket,
// the list's views are switched and stored, and the page's print reaches the print service.
#include "frames/ui/FramePersonsView.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/LngEnvironment.h"
#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/HeldKeysUnit.h"
#include "frames/PersonListsUnit.h"
#include "frames/PersonsViewAccess.h"
#include "frames/PrintService.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/PersonHeldKeysGrid.h"
#include "shell/MainCommands.h"
#include "store/CoreWords.h"
#include "store/StoreSession.h"
#include "store/HolderLists.h"
#include "store/KindWords.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"
#include "support/FakeServices.h"
#include "support/LanguageTables.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace
{

struct TStarted {
    int kind = 0;
    std::int32_t holder = 0, cabinet = 0;
    std::string guid;
};

class TPersonTransferPage : public IPageView
{
public:
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string&, const std::string&,
                       const std::string&, std::int32_t, const TItemList*, const std::string&,
                       const std::string& guid) override
    {
        started.push_back({kind, holderId, cabinetId, guid});
        return true;
    }
    std::vector<TStarted> started;
};

class TFakeKeysPage : public IPageView
{
public:
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int) override
    {
        shown.push_back(std::to_string(key) + ":" + guid);
        return true;
    }
    std::vector<std::string> shown;
};

class TPersonKeysPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        jobs.push_back(job);
        if (!pick)
            return {TPrintOutcome::Cancelled, {}};
        contents.push_back(job.content(*pick));
        return {outcome, *pick};
    }
    std::optional<TPrintPick> pick;
    TPrintOutcome outcome = TPrintOutcome::Done;
    std::vector<TPrintJob> jobs;
    std::vector<std::optional<TPrintContent>> contents;
};

// The lending overview stand-in: a heading and one row per holding of keys 30 and 31; nothing else is asked for.
class THeldKeysStandIn : public IHeldKeysServices
{
public:
    THeldKeysTable fillTable(std::int32_t person, bool, bool) override
    {
        THeldKeysTable table;
        table.rows.push_back({"Schlüssel", "Kennung", "Anzahl", "Rückgabefrist"});
        table.holdings.emplace_back();
        for (std::int32_t key : {30, 31}) {
            const auto list = person ? LoadHoldersOf(key, person, false) : nullptr;
            for (int i = 0; list && i < list->count(); ++i) {
                table.rows.push_back({MainDB->getDisplayName(key), list->at(i)->copyId, list->at(i)->quantity, ""});
                table.holdings.push_back(list->at(i)->Clone());
            }
        }
        return table;
    }
    void showLinkedFiles(std::int32_t, const std::string&) override {}
    bool takeBackAll(std::int32_t) override { return false; }
    void chooseColumns() override {}
};

class PersonKeysPartsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        InitCoreWords();
        InstallKindFormatters(*db);
        change([&](TMiniDB& d) {
            kim = d.newRecord(kKindPerson);
            d.setField(kim, "n", "Kim");
            d.setField(kim, "Abt", "Labor");
            d.setField(kim, "Nr", "7");
            lou = d.newRecord(kKindPerson);
            d.setField(lou, "n", "Lou");
            d.setField(30, "own", HolderKeyOf(kHolderPerson, kim) + "=2|2024-03-04|||D-7|K1|||43|{G-30}");
            d.setField(31, "own", HolderKeyOf(kHolderPerson, kim) + "=1|2024-01-02|||D-8|K2||||{G-31}");
        });
        db->rebuildListTexts();
        installService<IHeldKeysServices>(&heldKeys);
        SetPageFrame(pgTransfer, &transfer);
        SetPageFrame(pgKeys, &keysPage);
        installService<IReceiptPrinting>(&printing);
        page = std::make_unique<TFramePersonsView>(nullptr);
        SetPageFrame(pgPersons, page.get());
        page->SetupPage();
        page->refresh();
        grid = page->findChild<TPersonHeldKeysGrid*>();
    }
    void TearDown() override
    {
        SetPageFrame(pgPersons, nullptr);
        page.reset();
        setPersonsListedIdsReader(nullptr);
        SetPageFrame(pgTransfer, nullptr);
        SetPageFrame(pgKeys, nullptr);
        installService<IReceiptPrinting>(nullptr);
        installService<IHeldKeysServices>(nullptr);
        pageCallbacks().showPage = nullptr;
        PersonTerm = {};
        DepartmentTerm = {};
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    std::vector<std::string> headings() const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < grid->KeyGridTable->columnCount(); ++c)
            texts.push_back(grid->KeyGridTable->horizontalHeaderItem(c)->text().toStdString());
        return texts;
    }
    std::vector<bool> footEnabled() const
    {
        return {grid->GotoKeyBtn->isEnabled(), grid->ReturnBtn->isEnabled(), grid->LostBtn->isEnabled()};
    }
    std::string lastMessage() const { return dialogs.requests().empty() ? "" : dialogs.last().text; }

    TPersonTransferPage transfer;
    THeldKeysStandIn heldKeys;
    TFakeKeysPage keysPage;
    TPersonKeysPrintService printing;
    std::unique_ptr<TFramePersonsView> page;
    TPersonHeldKeysGrid* grid = nullptr;
    std::int32_t kim = 0, lou = 0;
};

TEST_F(PersonKeysPartsTest, ThePartsSitInThePagesPlaces)
{
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(page->KeysTitelPanel->isAncestorOf(grid->Label23));
    EXPECT_TRUE(page->KeyGrid->isAncestorOf(grid->KeyGridTable));
    for (QPushButton* button : {grid->GotoKeyBtn, grid->ReturnBtn, grid->LostBtn})
        EXPECT_TRUE(page->KeysFootPanel->isAncestorOf(button)) << button->objectName().toStdString();
    EXPECT_FALSE(grid->ListLostKeys1->isVisible());
    EXPECT_FALSE(grid->ListLostKeys1->isChecked());
    EXPECT_EQ(page->HouseLabel->text().toStdString(), ItemKindWord(2, false).Text + ":") << "the word for building";
}

// A person with holdings fills the grid under the shortened headings; the foot buttons follow the selected row; a
// person without holdings and the emptied page show the heading only.
TEST_F(PersonKeysPartsTest, ShowingAPersonFillsTheGridAndTheButtonsFollowTheRow)
{
    page->persons().ShowItem(kim);
    EXPECT_EQ(headings(), (std::vector<std::string>{"Schlüssel", "Kenn", "Anz", "Frist"}));
    ASSERT_EQ(grid->KeyGridTable->rowCount(), 2);
    EXPECT_EQ(grid->KeyGridTable->item(0, 1)->text().toStdString(), "K1");
    EXPECT_EQ(grid->KeyGridTable->item(1, 1)->text().toStdString(), "K2");
    EXPECT_EQ(footEnabled(), (std::vector<bool>{false, false, false}));
    grid->KeyGridTable->setCurrentCell(1, 0);
    EXPECT_EQ(footEnabled(), (std::vector<bool>{true, true, true}));
    ASSERT_NE(page->selectedHolding(), nullptr);
    EXPECT_EQ(page->selectedHolding()->guid, "{G-31}");

    for (std::int32_t shown : {lou, 0}) {
        page->persons().ShowItem(shown);
        EXPECT_EQ(grid->KeyGridTable->rowCount(), 0) << shown;
        EXPECT_EQ(headings().size(), 4u) << shown;
        EXPECT_EQ(footEnabled(), (std::vector<bool>{false, false, false})) << shown;
        EXPECT_EQ(page->selectedHolding(), nullptr);
    }
}

// Return and loss start the handover of the selected holding, "Schlüssel zeigen" shows it on the keys page.
TEST_F(PersonKeysPartsTest, TheFootButtonsReachTheHandoverAndTheKeysPage)
{
    page->persons().ShowItem(kim);
    grid->KeyGridTable->setCurrentCell(0, 0);
    grid->ReturnBtn->click();
    grid->LostBtn->click();
    ASSERT_EQ(transfer.started.size(), 2u);
    EXPECT_EQ(transfer.started[0].kind, 3);
    EXPECT_EQ(transfer.started[0].cabinet, 43);
    EXPECT_EQ(transfer.started[1].kind, 5);
    EXPECT_EQ(transfer.started[1].cabinet, 0);
    for (const TStarted& started : transfer.started) {
        EXPECT_EQ(started.holder, kim);
        EXPECT_EQ(started.guid, "{G-30}");
    }
    grid->GotoKeyBtn->click();
    grid->MaGotoKey1->trigger();
    EXPECT_EQ(keysPage.shown, (std::vector<std::string>{"30:{G-30}", "30:{G-30}"}));
}

// The grid's popup: its items follow the selected row; the take-back goes to the basket, or says that the basket
// is not there; the ring-contents option is the program-wide switch.
TEST_F(PersonKeysPartsTest, ThePopupFollowsTheRowAndTakesEverythingBack)
{
    page->persons().ShowItem(kim);
    grid->prepareGridPopup();
    EXPECT_FALSE(grid->MaGotoKey1->isEnabled());
    EXPECT_FALSE(grid->EdKeyDetails1->isEnabled());
    EXPECT_TRUE(grid->LendControl1->isEnabled());
    grid->KeyGridTable->setCurrentCell(0, 0);
    grid->prepareGridPopup();
    for (QAction* item : {grid->MaGotoKey1, grid->EdKeyDetails1, grid->TakeBackAllMenu1, grid->AddLinkedFile1,
                          grid->ShowLinkedFiles1, grid->PrintReceipt1})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_FALSE(grid->ShowReceipt1->isEnabled()) << "no receipt filed";

    // Without the take-back service the holdings go into the basket one by one, when the basket is there.
    {
        TScopedService<IHeldKeysServices> withoutTakeBack(nullptr);
        grid->TakeBackAllMenu1->trigger();
        EXPECT_EQ(lastMessage(), notAvailableText());
        struct TBasket : testsupport::TIdleBasketWindows {
            bool AddHoldingToBasket(const TOwnerInfo& holding, bool) override
            {
                guids.push_back(holding.guid);
                return true;
            }
            std::vector<std::string> guids;
        } basket;
        const TScopedService<IBasketWindows> withBasket(&basket);
        grid->TakeBackAllMenu1->trigger();
        EXPECT_EQ(basket.guids, (std::vector<std::string>{"{G-30}", "{G-31}"}));
    }

    grid->ListBunchContent1->trigger();
    EXPECT_TRUE(viewState().ListBunchContent);
    EXPECT_TRUE(PersonsListRingContents());
    grid->ListBunchContent1->trigger();
    EXPECT_FALSE(viewState().ListBunchContent);
}

// "Ausgeben": the item names the keys page's key and runs that page's issue; without a key it is disabled;
// "anderen Schlüssel auswählen" shows the keys page.
TEST_F(PersonKeysPartsTest, TheIssuePopupNamesTheKeysPagesKey)
{
    page->persons().ShowItem(kim);
    EXPECT_FALSE(page->IssueBtn->isHidden());
    grid->prepareIssuePopup();
    EXPECT_FALSE(grid->IssueKey1->isEnabled());

    testsupport::TCountingKeysPage keysPage;
    const TScopedService<IKeysPageActions> installed(&keysPage);
    std::vector<int> pagesShown;
    pageCallbacks().showPage = [&](int shown, bool) { pagesShown.push_back(shown); };
    viewState().setCurrentKeyId(30);
    grid->prepareIssuePopup();
    EXPECT_TRUE(grid->IssueKey1->isEnabled());
    EXPECT_EQ(grid->IssueKey1->text().toStdString(), "Ausgeben des Schlüssels: " + db->getDisplayName(30));
    grid->IssueKey1->trigger();
    EXPECT_EQ(keysPage.issued, 1);
    grid->SelectOtherKey1->trigger();
    EXPECT_EQ(pagesShown, std::vector<int>{pgKeys});
}

// A heading click sorts the rows; a second click reverses them.
TEST_F(PersonKeysPartsTest, AHeadingClickSortsTheRows)
{
    page->persons().ShowItem(kim);
    grid->KeyGridTable->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(grid->KeyGridTable->item(0, 1)->text().toStdString(), "K1");
    grid->KeyGridTable->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(grid->KeyGridTable->item(0, 1)->text().toStdString(), "K2");
    grid->KeyGridTable->setCurrentCell(0, 0);
    EXPECT_EQ(page->selectedHolding()->guid, "{G-31}");
}

// The four list views: choosing one installs its list texts and stores it for the user; the popup counts the lines
// and offers the barcode only for a selected line; a department term goes into the three department views.
TEST_F(PersonKeysPartsTest, ListViewsSwitchAndAreStored)
{
    storeSession().LoggedInUserId = 2;
    EXPECT_TRUE(page->MaView_NameAbtNr->isChecked()) << "no stored view";
    page->MaView_NrNameAbt->trigger();
    EXPECT_TRUE(page->MaView_NrNameAbt->isChecked());
    EXPECT_EQ(db->getIniValue(2, "PersonName"), "2");
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewNumberFirst);
    QStringList lines;
    for (int i = 0; i < page->ListingFrame->ListBox->count(); ++i)
        lines << page->ListingFrame->ListBox->item(i)->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("7: Kim (Labor)"))) << lines.join('|').toStdString();

    page->persons().ShowItem(0);
    emit page->ListPopup->aboutToShow();
    EXPECT_EQ(page->Count1->text().toStdString(), "Info: In dieser Liste werden 2 Einträge angezeigt");
    EXPECT_FALSE(page->EditBarcode1->isEnabled());
    page->persons().ShowItem(kim);
    emit page->ListPopup->aboutToShow();
    EXPECT_TRUE(page->EditBarcode1->isEnabled());
    struct TBarcodes : testsupport::TIdleHandoverWindows {
        std::int32_t ShowBarcodeForm(std::int32_t record) override
        {
            shown.push_back(record);
            return record;
        }
        std::vector<std::int32_t> shown;
    } barcodes;
    const TScopedService<IHandoverWindows> installed(&barcodes);
    page->EditBarcode1->trigger();
    EXPECT_EQ(barcodes.shown, std::vector<std::int32_t>{kim});

    DepartmentTerm.Text = "Bereich";
    PersonTerm.Text = "Mitarbeiter";
    page->applyPersonTerms();
    EXPECT_EQ(page->MaView_AbtNameNr->text().toStdString(), "Ansicht: Bereich: Name (Nummer)");
    EXPECT_EQ(page->MaView_NameAbtNr->text().toStdString(), "Ansicht: Name (Bereich/Nummer)");
    EXPECT_EQ(page->MaView_NameFirma->text().toStdString(), "Ansicht: Name (Firma)");
    EXPECT_EQ(page->DeptLabel->text().toStdString(), "Bereich:");
    EXPECT_EQ(page->ListingFrame->CaptionLabel->text().toStdString(), "Mitarbeiter");
}

// A page made for a user with a stored view shows that view checked.
TEST_F(PersonKeysPartsTest, ANewPageLoadsTheStoredView)
{
    storeSession().LoggedInUserId = 2;
    change([&](TMiniDB& d) { (void)d.setIniValue(2, "PersonName", "4"); });
    SetPageFrame(pgPersons, nullptr);
    page.reset();
    page = std::make_unique<TFramePersonsView>(nullptr);
    SetPageFrame(pgPersons, page.get());
    page->SetupPage();
    EXPECT_TRUE(page->MaView_NameFirma->isChecked());
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewWithFirm);
}

// The page's print: the shown person or the listed ones, through the print service; the export presets the
// spreadsheet; a failed output says "Err #58b" and counts as not printed. The batch protocols read the listed ids.
TEST_F(PersonKeysPartsTest, ThePrintReachesThePrintService)
{
    EXPECT_EQ(PersonsListedIds(), (std::vector<std::int32_t>{kim, lou}));
    EXPECT_FALSE(page->persons().Print(true)) << "cancelled";
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_EQ(printing.jobs[0].recordKind, kKindPerson);
    EXPECT_TRUE(printing.jobs[0].preselectSpreadsheet);
    ASSERT_EQ(printing.jobs[0].choices.size(), 2u);
    EXPECT_FALSE(printing.jobs[0].choices[0].enabled) << "no person shown";
    EXPECT_TRUE(printing.jobs[0].choices[1].checked);

    page->persons().ShowItem(kim);
    printing.pick = TPrintPick{0, "Vorlage", false};
    EXPECT_TRUE(page->persons().Print(false));
    ASSERT_EQ(printing.jobs.size(), 2u);
    EXPECT_TRUE(printing.jobs[1].choices[0].enabled);
    ASSERT_TRUE(printing.contents.back().has_value());
    EXPECT_EQ(printing.contents.back()->records, std::vector<std::int32_t>{kim});

    printing.pick = TPrintPick{1, "", false};
    printing.outcome = TPrintOutcome::Failed;
    page->PrintBtn->click();
    ASSERT_EQ(printing.jobs.size(), 3u);
    EXPECT_EQ(printing.jobs[2].lastTemplate, "Vorlage") << "the last template is offered again";
    EXPECT_EQ(printing.contents.back()->records, (std::vector<std::int32_t>{kim, lou}));
    EXPECT_EQ(lastMessage(), "Err #58b");
}

// Every caption the parts show has its English text in the shipped language file.
TEST_F(PersonKeysPartsTest, TheShippedLanguageFileTranslatesTheCaptions)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    std::vector<QString> captions{grid->Label23->text(), grid->GotoKeyBtn->text(), grid->ReturnBtn->text(),
                                  grid->LostBtn->text()};
    for (QMenu* menu : {grid->MaMatchingKeysPopup, grid->IssuePopup, page->ListPopup})
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && !item->text().isEmpty())
                captions.push_back(item->text());
    // The texts the grid and the list show in messages and captions of their own.
    for (const char* text : {"Ausgeben des Schlüssels: %1", "Bitte markieren Sie zuerst einen Schlüssel in der Liste.",
                             "keine Einträge gefunden", "Möchten Sie eine neue Quittung erzeugen?",
                             "Info: In dieser Liste werden %1 Einträge angezeigt", "nur die angezeigte Person",
                             "die in der Liste angezeigten Personen"})
        captions.push_back(QString::fromUtf8(text));
    for (const QString& caption : captions) {
        const TLngStrRec english = env.translateTo(caption.toStdString(), lngGerman, lngEnglish, lngEnglish);
        EXPECT_EQ(english.Lng, lngEnglish) << caption.toStdString();
    }
}

} // namespace
