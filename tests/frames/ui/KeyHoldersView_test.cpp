// The keys page's holders grid and ring list as widgets: the grid shows the model's rows with the seek box in use,
// the footer buttons follow the selected holding, and the ring list with its popup.
#include "frames/ui/KeyHoldersView.h"

#include "frames/FramesTestSupport.h"

#include "frames/KeyHoldersUnit.h"
#include "frames/KeyLinksUnit.h"
#include "frames/ui/KeyRingListView.h"
#include "tables/ui/StringGrid.h"
#include "foundation/DateUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/HolderLists.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

namespace
{

class KeyHoldersViewTest : public FramesDbTest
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
            db->link(ring, 30, 14, 4);
            db->setField(30, "own",
                         HolderKeyOf(7, ring) + "=1|2024-01-02|||D1|M1;" + HolderKeyOf(6, 0) +
                             "=1|2024-01-03;E2=1|2024-01-04|||D3|K9");
        }
        db->rebuildListTexts();
        links.Holders = &holders;
        linksPage.show = [this](std::int32_t id) { return page.showKey(id); };
        links.Page = &linksPage;
    }

    TLinkingFrame doors, cylinders, groups;
    TKeyLinksPageStandIn linksPage;
    TKeyLinks links{doors, cylinders, groups};
    TKeyHolders holders;
    TKeyHoldersPageStandIn page{holders, [this] { links.ShowLinksOfCurrent(); }};
    std::int32_t ring = 0;
};

TEST_F(KeyHoldersViewTest, TheGridShowsTheRowsAndTheButtonsFollowTheSelection)
{
    TKeyHoldersView view(nullptr, holders);
    page.showKey(30);
    ASSERT_EQ(view.OwnersGrid->model()->rowCount(), 3);
    EXPECT_EQ(view.OwnersGrid->model()->columnCount(), 6);
    EXPECT_FALSE(view.KeyReturnBtn->isEnabled());

    const int ringRow = holders.Rows[0].holding->holderType == 7 ? 0 : holders.Rows[1].holding->holderType == 7 ? 1 : 2;
    view.OwnersGrid->setCurrentIndex(view.OwnersGrid->model()->index(ringRow, 0));
    EXPECT_TRUE(view.KeyReturnBtn->isEnabled());
    EXPECT_TRUE(view.KeyLostBtn->isEnabled());
    EXPECT_FALSE(view.KeyGotoMaBtn->isEnabled()) << "a key ring is no person";
    EXPECT_FALSE(view.KeyFoundBtn->isEnabled());

    view.OwnerSeekEd->setText(QStringLiteral("k9"));
    EXPECT_EQ(holders.SeekText, "k9");
    EXPECT_EQ(view.OwnersGrid->model()->rowCount(), 1);
    EXPECT_EQ(view.OwnersGrid->model()->index(0, 2).data().toString(), QStringLiteral("K9"));

    view.ShowDefectAndLostKeys->trigger();
    EXPECT_FALSE(holders.ShowDefectAndLost);
    view.ShowAllEntries->trigger();
    EXPECT_TRUE(view.ShowDefectAndLostKeys->isChecked());
    EXPECT_TRUE(view.OwnerSeekEd->text().isEmpty());
    EXPECT_EQ(view.OwnersGrid->model()->rowCount(), 3);
}

// The pieces a holder holds grow with the client: a cabinet's 100,000 pieces stand whole in the quantity column sized
// for its heading, and the quantity of the holding added later too.
TEST_F(KeyHoldersViewTest, LargeQuantitiesStandWhole)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(30, "own", HolderKeyOf(7, ring) + "=100000|2024-01-02;E2=1|2024-01-04");
    }
    TKeyHoldersView view(nullptr, holders);
    view.resize(600, 300);
    view.show();
    page.showKey(30);
    QApplication::processEvents();
    // The view draws a cell's text inside the margins its style keeps on both sides, and elides what is wider.
    const auto whole = [&view](const char* quantity) {
        const QTableView& grid = *view.OwnersGrid;
        const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        return grid.visualRect(grid.model()->index(0, 1)).width() - margins >=
               grid.fontMetrics().horizontalAdvance(QString::fromLatin1(quantity));
    };
    EXPECT_TRUE(whole("100000"));
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(30, "own", HolderKeyOf(7, ring) + "=100000|2024-01-02;E2=24000000|2024-01-04");
    }
    page.showKey(30);
    QApplication::processEvents();
    EXPECT_TRUE(whole("24000000"));
}

// Short markings stand whole in the marking column, in German ("Kenn") as in English, whose heading "Id" alone made
// the column so narrow that "H-1" and "Z7A" showed "...".
TEST_F(KeyHoldersViewTest, ShortMarkingsStandWhole)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(30, "own",
                     HolderKeyOf(7, ring) +
                         "=1|2024-01-02|||D1|H-1;E2=1|2024-01-04|||D3|Z7A;E3=1|2024-01-05|||D4|A-12");
    }
    for (const TLngId language : {lngGerman, lngEnglish}) {
        SCOPED_TRACE(language == lngGerman ? "de" : "en");
        const LanguageScope texts{language, true};
        TKeyHoldersView view(nullptr, holders);
        view.resize(600, 300);
        view.show();
        page.showKey(30);
        QApplication::processEvents();
        const QTableView& grid = *view.OwnersGrid;
        ASSERT_EQ(grid.model()->rowCount(), 3);
        // The view draws a cell's text inside the margins its style keeps on both sides, and elides what is wider.
        const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        for (int row = 0; row < 3; ++row) {
            const QString marking = grid.model()->index(row, 2).data().toString();
            EXPECT_GE(grid.visualRect(grid.model()->index(row, 2)).width() - margins,
                      grid.fontMetrics().horizontalAdvance(marking))
                << marking.toStdString();
        }
    }
}

// A key held by hundreds: the grid lists every holding in the list's order, with the texts the holders unit gives,
// sorted by a heading click as before; the texts of a row are made when the row is shown, not all at the fill. A
// handover's result (one holder more) shows when the key is shown again.
TEST_F(KeyHoldersViewTest, AKeyHeldByManyListsEveryHoldingAndMakesTheRowsItShows)
{
    constexpr int kHolders = 400;
    std::vector<std::int32_t> persons;
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        std::string own;
        for (int i = 0; i < kHolders; ++i) {
            persons.push_back(db->newRecord(5));
            db->setField(persons.back(), "n", "Person " + std::to_string(1000 + i));
            own +=
                (own.empty() ? "" : ";") + HolderKeyOf(4, persons.back()) + "=1|2024-02-0" + std::to_string(1 + i % 9);
        }
        db->setField(30, "own", own);
    }
    db->rebuildListTexts();
    TKeyHoldersView view(nullptr, holders);
    view.resize(600, 300);
    view.show();
    page.showKey(30);
    const QAbstractItemModel* rows = view.OwnersGrid->model();
    ASSERT_EQ(rows->rowCount(), kHolders);
    const auto made = [this] {
        return std::count_if(holders.Rows.begin(), holders.Rows.end(),
                             [](const auto& row) { return row.cells.has_value(); });
    };
    QApplication::processEvents();
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), 50) << "only the rows shown";
    std::vector<std::string> shown;
    for (int row = 0; row < kHolders; ++row) {
        const TOwnerInfo* holding = holders.Holders->at(row);
        shown.push_back(rows->index(row, 0).data().toString().toStdString());
        EXPECT_EQ(shown.back(), HolderDisplayText(THolderRef{holding->holderType, holding->holderId}));
        EXPECT_EQ(rows->index(row, 3).data().toString().toStdString(), isoDateToDisplayText(holding->date));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown.front(), "Person 1000");
    EXPECT_EQ(std::unique(shown.begin(), shown.end()) - shown.begin(), kHolders);
    // A click on a row far down selects it where it stands: the rows are not shown anew for it.
    QScrollBar* scroll = view.OwnersGrid->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);
    const int clicked = view.OwnersGrid->rowAt(2) + 1;
    view.OwnersGrid->setCurrentIndex(rows->index(clicked, 0));
    EXPECT_EQ(holders.SelectedRow, clicked);
    EXPECT_TRUE(view.KeyReturnBtn->isEnabled());
    EXPECT_EQ(scroll->value(), scrolled);
    view.OwnersGrid->horizontalHeader()->sectionClicked(3);
    for (int row = 1; row < kHolders; ++row)
        EXPECT_LE(rows->index(row - 1, 3).data().toString(), rows->index(row, 3).data().toString());

    std::string guid;
    ASSERT_TRUE(ChangeHolding(guid, 30, false, THolderRef{4, persons.front()}, 1, 0, 0, "", "", "", "", "", 0, ""));
    page.showKey(30);
    EXPECT_EQ(rows->rowCount(), kHolders + 1);
}

// The seek box in the first heading leaves the heading's caption readable.
TEST_F(KeyHoldersViewTest, TheSeekBoxLeavesTheFirstHeadingReadable)
{
    TKeyHoldersView view(nullptr, holders);
    view.resize(600, 300);
    view.show();
    page.showKey(30);
    const QAbstractItemModel* rows = view.OwnersGrid->model();
    const QString heading = rows->headerData(0, Qt::Horizontal).toString();
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_TRUE(rows->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    const QHeaderView* header = view.OwnersGrid->horizontalHeader();
    EXPECT_LT(header->sectionViewportPosition(0) + header->fontMetrics().horizontalAdvance(heading) + 4,
              view.OwnerSeekEd->x());
}

TEST_F(KeyHoldersViewTest, TheRingListShowsTheKeysWithTheirMarkings)
{
    TKeyRingListView view(nullptr, links);
    page.showKey(ring);
    ASSERT_EQ(view.LinkKeysListBox->count(), 1);
    EXPECT_TRUE(view.LinkKeysListBox->item(0)->text().contains(QStringLiteral("(M1)")));
    view.LinkKeysListBox->setCurrentRow(0);
    EXPECT_EQ(links.SelectedRingKey, 0);
    view.ShowLinkedKey1->trigger();
    EXPECT_EQ(viewState().CurrentKeyId(), 30);
    ASSERT_NE(holders.SelectedHolding(false), nullptr);
    EXPECT_EQ(holders.SelectedHolding(false)->holderId, ring);
}

} // namespace

// A holder's name wider than its cell stands on one line of the 22-pixel row, cut with an ellipsis as every other
// grid's texts: wrapped, "Schmidt-Schwarzenberg, Eva-Maria Annelore" showed only "Schmidt-". The string grids the
// other views are made of keep their rows to one line the same way.
TEST_F(KeyHoldersViewTest, ALongNameStaysOnOneLineOfItsRow)
{
    TKeyHoldersView view(nullptr, holders);
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(ring, "n", "Schmidt-Schwarzenberg, Eva-Maria Annelore");
    }
    db->rebuildListTexts();
    page.showKey(30);
    view.OwnersGrid->setColumnWidth(0, 90);
    EXPECT_EQ(view.OwnersGrid->rowHeight(0), 22);
    EXPECT_FALSE(view.OwnersGrid->wordWrap());
    EXPECT_FALSE(TStringGrid(nullptr, 2, 2).wordWrap());
}
