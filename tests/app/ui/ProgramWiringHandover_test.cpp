// The handover in the running program: the handover page, the demo data and demo client, the basket.
#include "tests/app/ui/ProgramWiring.h"

#include "store/AccessProtectUnit.h"
#include "tests/handover/StationTestSupport.h"
#include "tests/handover/StockIssue.h"

#include "handover/TransferExecution.h"
#include "shell/UnitCV100Win.h"
#include "store/HistoryUnit.h"
#include "tables/ViewState.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <algorithm>

#include <QScreen>

namespace
{

namespace fs = std::filesystem;

// The handover page is the real view: its guidance pages come from the shipped help, the return button points to
// the holdings, and an issue without a key asks for one.
TEST_F(ProgramWiringTest, TheHandoverPageShowsItsGuidanceAndStartsHandovers)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgTransfer, true);
        auto* page = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgTransfer), static_cast<IPageView*>(page));
        ASSERT_NE(page->HelpBrowser, nullptr);
        const auto shown = [page] { return page->HelpBrowser->toPlainText().toStdString(); };
        EXPECT_NE(shown().find("wird eine \xC3\x9C"
                               "bergabe vorbereitet"),
                  std::string::npos)
            << shown();

        page->ReturnBtn->click();
        EXPECT_NE(shown().find("Eine R\xC3\xBC"
                               "cknahme beginnt"),
                  std::string::npos)
            << shown();
        ASSERT_FALSE(texts(TMsgDlgType::Information).empty());
        EXPECT_NE(texts(TMsgDlgType::Information).back().find("Besitzer-Liste"), std::string::npos);

        page->IssueBtn->click();
        EXPECT_EQ(texts(TMsgDlgType::Error),
                  std::vector<std::string>{"Bitte w\xC3\xA4hlen Sie erst einen Schl\xC3\xBCssel."});
        EXPECT_EQ(page->panel().Order->Kind, 0);
    });
    for (const char* language : {"de", "en"})
        for (const char* name : {"index", "order", "issue", "return", "defect", "lost", "found"})
            EXPECT_TRUE(fs::is_regular_file(fs::path(CLAVORA_SOURCE_DIR) / "data/System/Languages" / language /
                                            "Help/transfer" / (std::string(name) + ".html")))
                << language << "/" << name;
}

// The run script's demo client: the login fills the new client with demo records that every page lists, and none
// of them reaches the data file.
TEST_F(ProgramWiringTest, TheDemoDataSwitchFillsTheClientAtTheLoginWithoutSavingIt)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        EXPECT_NE(service<IHandoverWindows>(), nullptr);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->loadState(), 5);
        // Fifteen key holders are drawn, but a drawn name that is already taken makes none: the page lists what was
        // made.
        const int persons = MainDB->countActive(5);
        EXPECT_GE(persons, 10);
        for (const auto& [page, records] :
             {std::pair{pgKeys, 15}, std::pair{pgPersons, persons}, std::pair{pgDoors, 3}}) {
            pageCallbacks().showPage(page, true);
            QWidget* shown = form.pageWidget(page);
            ASSERT_NE(shown, nullptr) << page;
            int listed = 0;
            for (TListingFrame* listing : shown->findChildren<TListingFrame*>())
                listed = std::max(listed, listing->ListBox->count());
            EXPECT_EQ(listed, records) << page;
        }
        TMiniDB onDisk;
        ASSERT_TRUE(onDisk.openFile(MainDB->fileName(), "Clavora"));
        EXPECT_EQ(onDisk.countActive(4), 0);
        EXPECT_EQ(onDisk.countActive(5), 0);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The run script's demo client does the program's main job: a key issued on the keys page, returned, issued again,
// lost and found, each through the real handover page from the keys page's buttons, with the receipts made, filed
// and opened and the key's stock, holdings, cabinet counts, holder links and history checked after every step;
// then the demo tour from both menu items, the basket, "merken", the search, bulk renaming and the settings open.
// None of them meets an "unsaved work" refusal: the demo state's history lines are never written, so none of them
// is waiting.
TEST_F(ProgramWiringTest, TheDemoClientIssuesReturnsLosesAndFindsAKeyAndOpensEveryWindow)
{
    SeedDemoRandom(7); // demo data that leave keys in stock
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(MainDB->loadState(), 5);
        const std::string fileBefore = testsupport::readFileBytes(MainDB->fileName());
        std::vector<std::string> opened;
        auto& open = desktopServices().openAddress;
        const auto realOpen = open;
        open = [&opened](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        const std::vector<std::string> receiptsBefore = documentFiles();

        // A key with stock, and a person who holds nothing of it.
        std::int32_t demoKey = 0;
        TItemList keys;
        (void)MainDB->listActiveIdsOfClass(kKindKey, keys);
        int most = 0;
        for (const TItemValue id : keys)
            if (const int count = std::atoi(MainDB->getField(static_cast<std::int32_t>(id), "cnt").c_str());
                count > most) {
                most = count;
                demoKey = static_cast<std::int32_t>(id);
            }
        ASSERT_NE(demoKey, 0);
        const TKeyState start = keyState(demoKey);
        const std::vector<int> historyBefore = handoverHistory(demoKey);

        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        EXPECT_EQ(QString::fromLatin1(keysPage->CabInFrame->metaObject()->className()), QStringLiteral("TCabInFrame"));
        auto* holdersView = keysPage->findChild<TKeyHoldersView*>();
        ASSERT_NE(holdersView, nullptr);
        auto* transfer = static_cast<TFrameTransfer*>(nullptr);
        std::int32_t person = 0;
        int cabinetStep = 0; // 1 when the piece leaves a cabinet that counts its pieces

        // "Ausgeben" on the keys page, the last person of the handover page's list, "Übernehmen" with a receipt.
        const auto issue = [&] {
            pageCallbacks().showPage(pgKeys, true);
            ASSERT_TRUE(keysPage->keys().SelectItem(demoKey));
            keysPage->TransferBtn->click();
            EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
            transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            ASSERT_EQ(transfer->panel().Order->Kind, 2);
            ASSERT_GT(transfer->TransferNewOwnerEd->count(), 1);
            const int index = transfer->TransferNewOwnerEd->count() - 1;
            transfer->TransferNewOwnerEd->setCurrentIndex(index);
            emit transfer->TransferNewOwnerEd->activated(index);
            person = static_cast<std::int32_t>(transfer->panel().TransferNewOwnerEd.selectedId());
            ASSERT_NE(person, 0);
            const TTransferEndpoint& source = transfer->panel().Order->Source;
            cabinetStep =
                source.Id != 0 && !MainDB->getLinkAttr(demoKey, static_cast<std::int32_t>(source.Id), "ct").empty();
            transfer->PrintCheck->setChecked(true);
            // Each change of the demo data ends with the demo state's notice that nothing is saved.
            EXPECT_EQ(applyWithReceipt(form, transfer->TransferApplyBtn),
                      (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
            EXPECT_EQ(transfer->panel().Order->Kind, 0) << "applied";
        };
        // A button of the keys page's holders grid on the row of that holding, then "Übernehmen" on the handover
        // page; the steps met on the way.
        const auto onHolding = [&](QPushButton* button, std::int32_t holderType, int kind, bool receipt) {
            std::vector<std::string> met;
            pageCallbacks().showPage(pgKeys, true);
            EXPECT_TRUE(keysPage->keys().SelectItem(demoKey));
            TKeyPageParts* parts = keyPageParts();
            EXPECT_NE(parts, nullptr);
            if (!parts)
                return met;
            int row = -1;
            for (std::size_t i = 0; i < parts->Holders.Rows.size(); ++i)
                if (const TOwnerInfo* h = parts->Holders.Rows[i].holding;
                    h && h->holderId == person && h->holderType == holderType)
                    row = static_cast<int>(i);
            EXPECT_GE(row, 0) << "a holding of type " << holderType;
            parts->Holders.SelectRow(row);
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
            button->click();
            EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
            EXPECT_EQ(transfer->panel().Order->Kind, kind);
            if (transfer->PrintCheck->isEnabled())
                transfer->PrintCheck->setChecked(receipt);
            met = applyWithReceipt(form, transfer->TransferApplyBtn);
            EXPECT_EQ(transfer->panel().Order->Kind, 0) << "applied";
            return met;
        };
        const auto expectHeld = [&](TKeyState expected, std::int32_t holderType, const char* step) {
            SCOPED_TRACE(step);
            if (holderType != 0)
                expected.holdings[{holderType, person}] += 1;
            const TKeyState now = keyState(demoKey);
            EXPECT_EQ(now.cnt, expected.cnt);
            EXPECT_EQ(now.total, expected.total);
            EXPECT_EQ(now.holdings, expected.holdings);
            EXPECT_EQ(now.cabinetCt, expected.cabinetCt);
            EXPECT_EQ(now.cabinetTl, expected.cabinetTl);
            // An issued holding links key and person both ways; a lost one does not.
            const bool linked = holderType == 4;
            EXPECT_EQ(std::count(now.persons.begin(), now.persons.end(), person), linked ? 1 : 0);
            EXPECT_EQ(MainDB->isLinked(person, kKindKey, demoKey), linked);
            EXPECT_EQ(now.rings, start.rings);
            // The keys page, back in front, lists the key's holdings as the file has them now.
            EXPECT_EQ(viewState().CurrentKeyId(), demoKey);
            const auto holdings = LoadHoldersOf(demoKey, 0, true);
            const QAbstractItemModel* grid = holdersView->OwnersGrid->model();
            ASSERT_EQ(grid->rowCount(), std::max(1, holdings->count()));
            for (int row = 0; row < holdings->count(); ++row)
                EXPECT_EQ(grid->index(row, 0).data().toString().toStdString(),
                          HolderDisplayText(THolderRef{holdings->at(row)->holderType, holdings->at(row)->holderId}));
        };
        issue();
        ASSERT_FALSE(HasFatalFailure());
        // A piece from stock: one less in stock and in the cabinet it came from; the holder lists gain it.
        TKeyState out = start;
        out.cnt -= 1;
        out.cabinetCt -= cabinetStep;
        expectHeld(out, 4, "issued");
        ASSERT_EQ(documentFiles().size(), receiptsBefore.size() + 1) << "the issue's receipt is filed";
        ASSERT_FALSE(opened.empty()) << "the receipt is opened";
        for (const std::string& file : opened)
            EXPECT_EQ(fs::path(file).extension(), ".pdf") << file;

        EXPECT_EQ(onHolding(holdersView->KeyReturnBtn, 4, 3, true),
                  (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
        expectHeld(start, 0, "returned");
        EXPECT_EQ(documentFiles().size(), receiptsBefore.size() + 2) << "the return's receipt is filed";

        issue();
        ASSERT_FALSE(HasFatalFailure());
        expectHeld(out, 4, "issued again");
        // Lost: the holding becomes a lost one of the same holder; nothing comes back into stock.
        EXPECT_EQ(onHolding(holdersView->KeyLostBtn, 4, 5, true),
                  (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
        expectHeld(out, 5, "lost");
        EXPECT_EQ(documentFiles().size(), receiptsBefore.size() + 4) << "the loss receipt is filed";
        // Found: the lost piece is back in stock and in its cabinet.
        (void)onHolding(holdersView->KeyFoundBtn, 5, 6, false);
        expectHeld(start, 0, "found");

        std::vector<int> history = historyBefore;
        for (const int kind : {2, 3, 2, 5, 6})
            history.push_back(kind);
        EXPECT_EQ(handoverHistory(demoKey), history) << "one history line per handover, in order";
        EXPECT_EQ(testsupport::readFileBytes(MainDB->fileName()), fileBefore) << "the demo data are never saved";

        // The windows of the main menu.
        const auto modalShown = [&form](const char* item) {
            std::string shown;
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, &shown] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    shown = modal->metaObject()->className();
                    poll->stop();
                    if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                    else
                        modal->close();
                    return;
                }
                TWindowFrame* top = form.TopModalFrame();
                if (!top || !top->modalLoopRunning())
                    return;
                poll->stop();
                shown = top->metaObject()->className();
                top->CloseWithResult(kModalCancel);
            });
            poll->start(5);
            menu(form, item);
            poll->stop();
            delete poll;
            return shown;
        };
        for (const char* item : {"DemoTour1", "DemoTourStart1"}) {
            menu(form, item);
            ASSERT_NE(demoTour(), nullptr) << item;
            EXPECT_TRUE(demoTour()->textPanel()->isVisible()) << item;
            // Ending the tour tells the demo state once, in its message frame.
            (void)applyWithReceipt(form, demoTour()->endButton());
        }
        menu(form, "ShowMem1");
        ASSERT_NE(BasketForm(), nullptr);
        EXPECT_TRUE(BasketForm()->isVisible());
        ASSERT_TRUE(keysPage->keys().SelectItem(demoKey));
        pageCallbacks().showPage(pgKeys, true);
        ProgramWiringTest::key(form, Qt::Key_M, Qt::ControlModifier);
        ASSERT_NE(BasketTableOfWindow(false), nullptr);
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty()) << "Ctrl+M put the key into the basket";
        HideBasketForm();
        EXPECT_FALSE(modalShown("Seek1").empty()) << "the search window";
        // Bulk renaming opens on the demo client; the settings (rights area 10) are refused there by the rights
        // rule for a database in a load state other than 0, with the state's text on two lines.
        EXPECT_EQ(modalShown("MassRename1"), "TRenameForm");
        const std::size_t shownBefore = dialogs.requests().size();
        EXPECT_EQ(modalShown("Settings1"), "");
        ASSERT_EQ(dialogs.requests().size(), shownBefore + 1);
        EXPECT_EQ(dialogs.last().text, "Die Datenbank enthält Demo-Daten.\rÄnderungen werden nicht gespeichert.");

        for (const std::string& text : texts(TMsgDlgType::Error))
            EXPECT_EQ(text.find(lngNumberedText(183)), std::string::npos) << text;
        open = realOpen;
    });
    releaseFindForm();
    FreeBasketForm();
}

// The doors page as the start page: its keys grid goes to a key and issues it although the keys page was never
// opened before; showing the key makes that page.
TEST_F(ProgramWiringTest, TheDoorsPageAsStartPageGoesToAndIssuesAKeyBeforeTheKeysPageWasOpened)
{
    std::int32_t door = 0;
    std::int32_t key = 0;
    {
        TMiniDB db;
        ASSERT_TRUE(db.openDB(base, "Data", "Clavora"));
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(db);
        key = db.newRecord(kKindKey);
        db.setField(key, "n", "K 7");
        db.setField(key, "cnt", "3");
        db.setField(key, "total", "3");
        door = db.newRecord(kKindDoor);
        db.setField(door, "n", "Lager");
        db.link(door, key, kKindDoor, kKindKey);
        db.updateListText(key);
        db.updateListText(door);
        ASSERT_TRUE(db.setIniValue(0, "stic", "3"));
        update.end();
        access.end();
        db.closeDB();
    }
    for (const bool issue : {false, true}) {
        SCOPED_TRACE(issue ? "Ausgeben" : "go to key");
        runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
            logIn(form, "", "");
            ASSERT_TRUE(shellSession().LoggedIn);
            EXPECT_EQ(pageCallbacks().currentPage(), pgDoors);
            EXPECT_EQ(form.pageWidget(pgKeys), nullptr) << "the keys page was never opened";
            auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->page().showItem(door));
            ASSERT_EQ(page->page().KeyRowIds, std::vector<std::int32_t>{key});
            if (issue) {
                EXPECT_TRUE(page->page().KeysGridIssueKey(0));
                EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
                auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
                ASSERT_NE(transfer, nullptr);
                EXPECT_EQ(transfer->panel().Order->Kind, 2);
                EXPECT_EQ(transfer->TransferKeyNameEd->text().toStdString(), "K 7");
            } else {
                EXPECT_TRUE(page->page().KeysGridGotoKey(0));
                EXPECT_EQ(pageCallbacks().currentPage(), pgKeys);
                EXPECT_EQ(CurrentPageItemId(), key);
            }
            EXPECT_NE(form.pageWidget(pgKeys), nullptr);
            EXPECT_TRUE(texts(TMsgDlgType::Information).empty()) << texts(TMsgDlgType::Information).front();
            EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
        });
    }
}

// The basket: the main window's command shows and hides the window, "merken" puts the current record into it,
// and the logout hides it while the basket keeps its rows.
TEST_F(ProgramWiringTest, TheBasketCommandShowsTheWindowAndTheLogoutHidesIt)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        auto* page = doorsPageWithASavedDoor(form);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(CurrentPageItemId(), 0);

        menu(form, "ShowMem1");
        ASSERT_NE(BasketForm(), nullptr);
        EXPECT_TRUE(BasketForm()->isVisible());
        menu(form, "ShowMem1");
        EXPECT_FALSE(BasketForm()->isVisible());

        menu(form, "Mem1");
        ASSERT_NE(BasketTableOfWindow(false), nullptr);
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty()) << "the door is in the basket";
        ShowBasketForm();
        ASSERT_TRUE(BasketForm()->isVisible());
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(BasketForm()->isVisible());
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
    FreeBasketForm();
}

// A history log that takes no line for a moment: the handover is saved and the clerk told, and the due line waits in
// the journal beside the data file only. Another workstation's handover writes it; this station's later handover,
// its logout and its end are not held up by it, and every line is in the year log once.
TEST_F(ProgramWiringTest, AHistoryLineThatFailedHoldsUpNeitherHandoverNorLogoutNorEnd)
{
    std::string folder, prefix, year;
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto [key, person] = savedKeyAndPerson();
        const auto issue = [&] { return handovertest::issueOnePieceFromStock(key, person); };
        folder = HistoryDataFolder();
        prefix = HistoryLogPrefix();
        year = packedDateToIsoText(todayPacked()).substr(0, 4);
        const std::string log = HistoryFileName(year);
        ASSERT_TRUE(fs::exists(log)) << "the login's line";
        fs::rename(log, log + ".aside");
        fs::create_directory(log); // no line can be appended there
        EXPECT_TRUE(issue());
        EXPECT_EQ(texts(TMsgDlgType::Warning).size(), 1u);
        fs::remove(log);
        fs::rename(log + ".aside", log);

        handovertest::Station bert(MainDB->fileName(), "bert", "pc2");
        ASSERT_EQ(bert.send("open"), "open 1");
        EXPECT_EQ(bert.send("issue " + std::to_string(key) + " " + std::to_string(person)), "issue 1");
        EXPECT_EQ(bert.send("quit"), "bye");

        EXPECT_FALSE(CheckUnsavedChanges()) << "as the handover page's Apply and F5 ask";
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_TRUE(issue());
        menu(form, "FileClosePgm");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    EXPECT_FALSE(running) << "the program ended";
    // The ended run's lock objects outlive it in this process, as a process that ended would not.
    resetAccessProtectionsForTesting();
    TLogFilesList logs;
    logs.setLocation(folder, prefix, ".cvl", false);
    const TStringList* lines = logs.getLines(year);
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> issues;
    for (int i = 0; i < lines->count(); ++i)
        if (lines->strings(i).starts_with("a=Trans2,"))
            issues.push_back(lines->strings(i));
    EXPECT_EQ(issues.size(), 3u);
    EXPECT_EQ(std::set<std::string>(issues.begin(), issues.end()).size(), issues.size()) << "each once";
}

// The wait panel of a handover stands while the receipt's windows come and go; once the wait is over no trace of
// it stays on the window (its teal drawn behind the handover page's boxes or in a dialog's backdrop), in German and
// in English.
class WaitPanelTraceTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(WaitPanelTraceTest, TheWaitPanelLeavesNoTraceAfterTheHandover)
{
    SeedDemoRandom(7);
    runProgram({"datapath=" + base, "DemoData", GetParam() ? "lng=EN" : "lng=DE"}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        auto& open = desktopServices().openAddress;
        const auto realOpen = open;
        open = [](const std::string&) { return true; };
        std::int32_t key = 0;
        TItemList keys;
        (void)MainDB->listActiveIdsOfClass(kKindKey, keys);
        for (const TItemValue id : keys)
            if (std::atoi(MainDB->getField(static_cast<std::int32_t>(id), "cnt").c_str()) > 0)
                key = static_cast<std::int32_t>(id);
        ASSERT_NE(key, 0);
        // The panel's teal (Windows colour 8421376).
        const auto tealPixels = [&form] {
            // What the window shows, as the screen has it: a fresh rendering would draw over what was left.
            const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    count += shot.pixelColor(x, y) == QColor(0, 128, 128);
            return count;
        };
        ASSERT_EQ(tealPixels(), 0);
        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        ASSERT_TRUE(keysPage->keys().SelectItem(key));
        keysPage->TransferBtn->click();
        auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(transfer, nullptr);
        const int index = transfer->TransferNewOwnerEd->count() - 1;
        transfer->TransferNewOwnerEd->setCurrentIndex(index);
        emit transfer->TransferNewOwnerEd->activated(index);
        transfer->PrintCheck->setChecked(true);
        int whileWaiting = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { whileWaiting = std::max(whileWaiting, tealPixels()); });
        probe.start(3);
        const std::vector<std::string> met = applyWithReceipt(form, transfer->TransferApplyBtn);
        probe.stop();
        EXPECT_GT(whileWaiting, 0) << "the panel was seen while it stood";
        EXPECT_FALSE(met.empty());
        EXPECT_EQ(transfer->panel().Order->Kind, 0) << "applied";
        QCoreApplication::processEvents();
        EXPECT_EQ(tealPixels(), 0) << "page " << form.currentPage();
        pageCallbacks().showPage(pgTransfer, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(tealPixels(), 0) << "the handover page";
        open = realOpen;
    });
}

INSTANTIATE_TEST_SUITE_P(GermanAndEnglish, WaitPanelTraceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "English" : "German"; });

} // namespace
