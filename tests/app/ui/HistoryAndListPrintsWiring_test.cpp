// The history page's take-back and the names a list's document proposes, in the running program: reached through
// the main window's pages and windows, only the message boxes scripted.
#include "tests/app/ui/ProgramWiring.h"

#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "handover/FrameHistoryUnit.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "handover/ui/BasketGridUnit.h"
#include "shell/ui/ComboHelpers.h"
#include "output/AfterPDFUnit.h"
#include "tests/handover/StockIssue.h"
#include "frames/ui/PersonHeldKeysGrid.h"

#include <cstdio>
#include <sstream>
#include <tuple>

namespace
{

// An issue of pieces of the key from stock to the person, dated today; the new holding's GUID.
std::string issuePieces(std::int32_t key, std::int32_t person, std::int32_t pieces)
{
    TTransferOrder order;
    order.Kind = tmIssue;
    order.Key = key;
    order.Source = {kEndpointStock, 0};
    order.Dest = {kEndpointPerson, person};
    order.Quantity = pieces;
    order.Sign = SignOfTransferKind(tmIssue);
    order.Date = todayPacked();
    EXPECT_TRUE(ExecuteTransferOrder(&order));
    return order.NewHoldingGuid;
}

// "Rückgabe" on the history line of an issue of two, one of them returned, while its holder holds the key a second
// time: the handover page takes back that line's holding, and nobody is asked which of the two rows is meant.
TEST_F(ProgramWiringTest, TheHistoryPagesReturnTakesBackTheLinesOwnHolding)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto [key, person] = savedKeyAndPerson("207", "Meier");
        const std::string guid = issuePieces(key, person, 2);
        ASSERT_FALSE(guid.empty());
        TTransferOrder back;
        back.Kind = tmReturn;
        back.Key = key;
        back.Source = {kEndpointPerson, person};
        back.Dest = {kEndpointStock, 0};
        back.Quantity = 1;
        back.Sign = SignOfTransferKind(tmReturn);
        back.Date = todayPacked();
        back.PrevHoldingGuid = guid;
        ASSERT_TRUE(ExecuteTransferOrder(&back));
        ASSERT_TRUE(handovertest::issueOnePieceFromStock(key, person));
        ASSERT_EQ(holdingsOf(key).size(), 2u);

        ShowHistoryOf(kKindKey, key, "207");
        auto* page = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(page, nullptr);
        TGridCells& cells = page->HistoryGrid->cells();
        int row = -1;
        for (int r = 1; r < cells.rowCount() && row < 0; ++r) {
            history::THistoryLine line;
            if (history::ReadHistoryLine(static_cast<std::int32_t>(cells.object(0, r)), line) &&
                line.item("lig") == guid)
                row = r;
        }
        ASSERT_GT(row, 0) << "the issue's line";
        cells.setRow(row);
        cells.setSelection({0, row, history::kHistoryColumnCount - 1, row});
        page->HistoryGridClick();
        ASSERT_TRUE(page->ReturnBtn->isEnabled());
        const std::size_t infosBefore = texts(TMsgDlgType::Information).size();
        page->ReturnBtn->click();

        EXPECT_EQ(texts(TMsgDlgType::Information).size(), infosBefore) << texts(TMsgDlgType::Information).back();
        EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
        auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(transfer, nullptr);
        EXPECT_EQ(transfer->panel().Order->Kind, tmReturn);
        EXPECT_EQ(transfer->panel().Order->PrevHoldingGuid, guid);
    });
}

// "Speichern unter ..." after a list printed from a view proposes the view's name and today's date, not the number
// of the temporary file.
TEST_F(ProgramWiringTest, AViewsPrintedListProposesTheViewsNameAndTheDate)
{
    std::vector<std::string> proposed;
    runProgram({"datapath=" + base, "DemoData"}, [this, &proposed](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        // The save dialog, installed by the start-up, answers Cancel here.
        setPdfSaveChooser([&proposed](const std::string& suggested) {
            proposed.push_back(suggested);
            return std::string();
        });
        // The print window is confirmed; in the window after the PDF "Speichern unter ..." is asked for, then the
        // document kept.
        auto* printed = new QTimer(&form);
        QObject::connect(printed, &QTimer::timeout, &form, [&form] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            if (qobject_cast<TPrintSelectFrame*>(top->content())) {
                top->CloseWithResult(kModalOk);
            } else if (auto* after = qobject_cast<TAfterPDFFrame*>(top->content())) {
                after->CopyToBtn->click();
                after->KeepBtn->click();
                if (top->modalLoopRunning())
                    top->CloseWithResult(kModalCancel);
            }
        });
        auto* view = new QTimer(&form);
        QObject::connect(view, &QTimer::timeout, &form, [&form, view, printed] {
            TWindowFrame* top = form.TopModalFrame();
            auto* frame =
                top && top->modalLoopRunning() ? qobject_cast<TKeysAndHoldersFrame*>(top->content()) : nullptr;
            if (!frame)
                return;
            view->stop();
            printed->start(5);
            frame->PrintBtn->click();
            printed->stop();
            frame->EscBtn->click();
        });
        view->start(5);
        menu(form, "ExportKeysAndHoldersExcel2");
        delete view;

        ShowHistoryOf(0, 0, {});
        auto* history = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(history, nullptr);
        printed->start(5);
        history->HistoryPrintBtn->click();
        printed->stop();
        delete printed;
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    setPdfSaveChooser(nullptr);
    const std::string today = isoDateToDisplayText(packedDateToIsoText(todayPacked()));
    std::vector<std::string> expected;
    for (const char* view : {"Schlüssel und Besitzer ", "Protokoll "}) {
        std::string name;
        textToFileName(name, view + today, 200);
        expected.push_back(name + ".pdf");
    }
    EXPECT_EQ(proposed, expected);
}

// The history grid's columns share its width while it is empty, fit the lines it shows, and stay so when the
// keys-and-holders window hides the pages (the page is laid out afresh meanwhile) and when the language changes: both
// spread the columns evenly, wider than their texts.
TEST_F(ProgramWiringTest, TheHistoryGridsColumnsKeepFittingItsLines)
{
    runProgram({"datapath=" + base, "DemoData"}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        // Without lines the columns share the grid's width, none pushed out of view.
        pageCallbacks().showPage(pgHistory, true);
        QApplication::processEvents();
        auto* history = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(history, nullptr);
        int spread = 0;
        for (int col = 0; col < history::kHistoryColumnCount; ++col)
            spread += history->HistoryGrid->columnWidth(col);
        EXPECT_LE(spread, history->HistoryGrid->viewport()->width());

        ShowHistoryOf(0, 0, {});
        QApplication::processEvents();
        ASSERT_FALSE(history->HistoryGrid->cells().cell(0, 1).empty()) << "the demo's lines";
        const auto widths = [history] {
            std::vector<int> all;
            for (int col = 0; col < history::kHistoryColumnCount; ++col)
                all.push_back(history->HistoryGrid->columnWidth(col));
            return all;
        };
        const std::vector<int> fitted = widths();

        setKeysAndHoldersRunner([](TWindowFrame&, TKeysAndHoldersFrame&) {
            QApplication::processEvents();
            return kModalClose;
        });
        menu(form, "ExportKeysAndHoldersExcel2");
        setKeysAndHoldersRunner({});
        QApplication::processEvents();
        EXPECT_EQ(widths(), fitted) << "after the keys-and-holders window";

        ASSERT_TRUE(form.SwitchProgramLanguage(lngEnglish));
        ASSERT_TRUE(form.SwitchProgramLanguage(lngGerman));
        QApplication::processEvents();
        EXPECT_EQ(widths(), fitted) << "after a language switch";
    });
}

// The text of a PDF, its words one a line.
std::vector<std::string> pdfWordsOf(const std::string& file)
{
    std::vector<std::string> words;
    if (FILE* pipe = ::popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
        std::string text;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    return words;
}

// The keys page showing the key, its holders grid's row of the holder current; null when it is not there.
TKeyHoldersView* holdersGridAt(TClavoraForm& form, std::int32_t key, std::int32_t holder)
{
    auto* holders = ShowItemInItsPage(key, true) ? form.pageWidget(pgKeys)->findChild<TKeyHoldersView*>() : nullptr;
    const TKeyPageParts* parts = keyPageParts();
    if (!holders || !parts)
        return nullptr;
    for (std::size_t i = 0; i < parts->Holders.Rows.size(); ++i)
        if (const TOwnerInfo* h = parts->Holders.Rows[i].holding; h && h->holderId == holder) {
            holders->OwnersGrid->setCurrentIndex(holders->OwnersGrid->model()->index(static_cast<int>(i), 0));
            return holders;
        }
    return nullptr;
}

// "Ausleihübersicht erstellen ..." from the keys page's holders grid and from the person page printed every key of
// the person with "Anzahl 0" and no issue date, while the key page and the receipt said otherwise: the overview names
// each holding's quantity, issue date and deadline as the record holds them.
TEST_F(ProgramWiringTest, TheLoanOverviewsOfTheHoldersGridsNameEachHoldingAsRecorded)
{
    std::vector<std::vector<std::string>> printed;
    runProgram({"datapath=" + base}, [this, &printed](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        // Two persons holding the same: a filed overview records itself with the holdings it lists, so that the
        // next one lists only those still open; each page prints the overview of one of them.
        const auto [general, meier] = savedKeyAndPerson("Generalschlüssel", "Meier");
        const auto [cellar, schulz] = savedKeyAndPerson("Kellerschlüssel", "Schulz");
        for (const std::int32_t person : {meier, schulz})
            for (const auto& [key, pieces, date, deadline] :
                 {std::tuple{general, 3, packDate(2026, 12, 16), packDate(2027, 1, 31)},
                  std::tuple{cellar, 1, packDate(2026, 11, 2), TPackedDate(0)}}) {
                TTransferOrder order;
                order.Kind = tmIssue;
                order.Key = key;
                order.Source = {kEndpointStock, 0};
                order.Dest = {kEndpointPerson, person};
                order.Quantity = pieces;
                order.Sign = SignOfTransferKind(tmIssue);
                order.Date = date;
                order.Deadline = deadline;
                ASSERT_TRUE(ExecuteTransferOrder(&order));
            }
        RefreshAllViews(false);

        // The print window is confirmed; in the window after the PDF the document is kept.
        const auto printedBy = [&](QAction* command) {
            EXPECT_TRUE(command->isEnabled());
            const std::vector<std::string> kept = keptBy(form, [command] { command->trigger(); });
            EXPECT_EQ(kept.size(), 1u) << "the overview is filed";
            for (const std::string& file : kept)
                printed.push_back(pdfWordsOf(file));
        };

        // The keys page: the holders grid's row of the one person.
        TKeyHoldersView* holders = holdersGridAt(form, general, meier);
        ASSERT_NE(holders, nullptr);
        printedBy(holders->PrintLendControl1);

        // The other person's page: its held keys.
        ASSERT_TRUE(ShowItemInItsPage(schulz, true));
        auto* held = form.pageWidget(pgPersons)->findChild<TPersonHeldKeysGrid*>();
        ASSERT_NE(held, nullptr);
        printedBy(held->LendControl1);
    });
    ASSERT_EQ(printed.size(), 2u);
    const auto shown = [](int y, int m, int d) { return isoDateToDisplayText(packedDateToIsoText(packDate(y, m, d))); };
    for (const std::vector<std::string>& words : printed) {
        const auto has = [&words](const std::string& word) {
            return std::find(words.begin(), words.end(), word) != words.end();
        };
        EXPECT_TRUE(has("3")) << "the pieces of the first holding";
        EXPECT_TRUE(has(shown(2026, 12, 16))) << "its issue date";
        EXPECT_TRUE(has(shown(2027, 1, 31))) << "its deadline";
        EXPECT_TRUE(has(shown(2026, 11, 2))) << "the second holding's issue date";
        EXPECT_FALSE(has("0")) << "no quantity 0";
    }
}

// After the basket issued a key with its overview of every key held ticked (as it is at first) and kept, the lending
// overview printed an empty receipt on the person page and one of the key held before on the keys page: the kept
// overview counts for every key it lists, and where no key is left to list the user is told so and may have all
// of them listed again; nothing is numbered for signature unasked.
TEST_F(ProgramWiringTest, TheLoanOverviewNeverHandsOutAnEmptyReceipt)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto [general, meier] = savedKeyAndPerson("Generalschlüssel", "Meier");
        const auto [cellar, schulz] = savedKeyAndPerson("Kellerschlüssel", "Schulz");
        ASSERT_FALSE(issuePieces(general, meier, 1).empty()) << "held before, on no receipt";
        // Held since before holdings had GUIDs: the filing gives it one.
        const std::int32_t vault = MainDB->newRecord(kKindKey);
        MainDB->setField(vault, "n", "Tresorschlüssel");
        MainDB->setField(vault, "own", "E" + std::to_string(meier) + "=1|2024-01-05");
        MainDB->link(vault, meier, kKindKey, kKindPerson);
        MainDB->flushCacheAndSaveDB();
        RefreshAllViews(false);
        const auto receiptsOf = [meier](std::int32_t key) {
            std::vector<std::string> receipts;
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, meier, true);
            for (const auto& holding : *holdings)
                receipts.push_back(holding->receiptGuid);
            return receipts;
        };
        const auto lists = [](const std::string& file, const std::string& word) {
            const std::vector<std::string> words = pdfWordsOf(file);
            return std::find(words.begin(), words.end(), word) != words.end();
        };

        ASSERT_NE(AddRecordToBasket(cellar, "", 0, true), nullptr);
        TBasketForm* basket = BasketForm();
        ASSERT_NE(basket, nullptr);
        QTest::keyClick(basket->Grid, Qt::Key_A, Qt::ControlModifier);
        basket->SetMode(bmToPerson);
        ASSERT_TRUE(ComboSelectObjectOrIndex(basket->NewOwnerCombo, meier, false));
        ASSERT_TRUE(basket->PrintOverviewCheck->isChecked());
        ASSERT_TRUE(basket->OverviewForAllCheck->isChecked());
        std::vector<std::string> kept = keptBy(form, [basket] { basket->ApplyBtn->click(); });
        HideBasketForm();
        ASSERT_EQ(kept.size(), 1u) << "the basket's overview";
        for (const char* key : {"Generalschlüssel", "Kellerschlüssel", "Tresorschlüssel"})
            EXPECT_TRUE(lists(kept[0], key)) << key;
        std::vector<std::string> filed;
        for (const std::int32_t key : {general, cellar, vault}) {
            const std::vector<std::string> receipts = receiptsOf(key);
            ASSERT_EQ(receipts.size(), 1u);
            EXPECT_FALSE(receipts[0].empty()) << "every key the kept overview lists is on it: " << key;
            filed.push_back(receipts[0]);
        }

        const auto printedBy = [&](QAction* command) {
            EXPECT_TRUE(command->isEnabled());
            return keptBy(form, [command] { command->trigger(); });
        };
        const auto asked = [this] { return texts(TMsgDlgType::Confirmation); };

        // The keys page: the holders grid's row of Meier; the question is answered No.
        TKeyHoldersView* holders = holdersGridAt(form, general, meier);
        ASSERT_NE(holders, nullptr);
        std::size_t questions = asked().size();
        dialogs.answer(mrNo);
        EXPECT_TRUE(printedBy(holders->PrintLendControl1).empty()) << "nothing left to list, nothing printed";
        ASSERT_EQ(asked().size(), questions + 1);
        EXPECT_NE(asked().back().find("Meier"), std::string::npos) << asked().back();

        // The person page: answered Yes, the overview lists both keys again.
        ASSERT_TRUE(ShowItemInItsPage(meier, true));
        auto* held = form.pageWidget(pgPersons)->findChild<TPersonHeldKeysGrid*>();
        ASSERT_NE(held, nullptr);
        questions = asked().size();
        dialogs.answer(mrYes);
        kept = printedBy(held->LendControl1);
        ASSERT_EQ(asked().size(), questions + 1);
        ASSERT_EQ(kept.size(), 1u) << "every held key, asked for";
        for (const char* key : {"Generalschlüssel", "Kellerschlüssel", "Tresorschlüssel"})
            EXPECT_TRUE(lists(kept[0], key)) << key;
        for (std::size_t i = 0; i < filed.size(); ++i)
            EXPECT_EQ(receiptsOf(std::vector<std::int32_t>{general, cellar, vault}[i]), std::vector{filed[i]})
                << "a holding on a receipt keeps it";

        // A person holding nothing is told so.
        ASSERT_TRUE(ShowItemInItsPage(schulz, true));
        const std::size_t infos = texts(TMsgDlgType::Information).size();
        questions = asked().size();
        EXPECT_TRUE(printedBy(held->LendControl1).empty());
        EXPECT_EQ(asked().size(), questions);
        ASSERT_EQ(texts(TMsgDlgType::Information).size(), infos + 1);
        EXPECT_NE(texts(TMsgDlgType::Information).back().find("Schulz"), std::string::npos);
    });
    FreeBasketForm();
}

} // namespace
