/*
 * Builds the key-cabinets page around a TFrameCabinet object that holds the data and decides what
 * is shown. Text inputs are bound to value keys, while the checkable user list is copied by hand
 * in both directions, by showUsers and collectPageValues. The keys grid writes its filters into
 * its listing and then asks the logic for a refill, which answers through a callback. The
 * constructor comes first, then SetupCabinetFrame once the frame has its parent.
 */
#include "frames/ui/FrameCabinetView.h"

#include "foundation/ui/FormTranslator.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/ListingGridFrameUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/PageFrames.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

constexpr int kHookHeading = 99; // core text "Haken"

} // namespace

// Passes the setup method as a member pointer, so the page registration can make the frame and run
// its setup without knowing more of the class.
void InstallCabinetsPage()
{
    registerMotherPage(pgCabinets, &TFrameCabinetView::SetupCabinetFrame);
}

// The base is initialised first and owns the logic object; ownLogic then hands it back in its own
// type, so Cabinets is a reference to that same object and not a second one.
TFrameCabinetView::TFrameCabinetView(QWidget* owner)
    : TFrameMotherView(owner, std::make_unique<TFrameCabinet>()), Cabinets(ownLogic<TFrameCabinet>())
{
    setObjectName(QStringLiteral("FrameCabinet"));
    ListingFrame->Configure(kKindCabinet, 0, 309, 234);

    auto* grid = new QGridLayout(EdPanel);
    NameLabel = greyLabel(EdPanel, "NameLabel");
    NameEd = namedLineEdit(EdPanel, "NameEd", 297);
    PanelLabel = greyLabel(EdPanel, "PanelLabel");
    PanelEd = namedLineEdit(EdPanel, "PanelEd", 46);
    ColLabel = greyLabel(EdPanel, "ColLabel");
    ColEd = namedLineEdit(EdPanel, "ColEd", 46);
    RowLabel = greyLabel(EdPanel, "RowLabel");
    RowEd = namedLineEdit(EdPanel, "RowEd", 46);
    RemLabel = greyLabel(EdPanel, "RemLabel");
    RemMemo = new QPlainTextEdit(EdPanel);
    RemMemo->setObjectName(QStringLiteral("RemMemo"));
    RemMemo->setFixedSize(297, 89);
    RemMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* sizes = new QHBoxLayout;
    // PanelLabel is missing here on purpose of the layout: it stands in the label column of the
    // grid, while its field shares one row with the columns and rows inputs.
    for (QWidget* w : std::initializer_list<QWidget*>{PanelEd, ColLabel, ColEd, RowLabel, RowEd})
        sizes->addWidget(w);
    sizes->addStretch(1);
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(NameEd, 0, 1);
    grid->addWidget(PanelLabel, 1, 0);
    grid->addLayout(sizes, 1, 1);
    grid->addWidget(RemLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(RemMemo, 2, 1);
    grid->setColumnStretch(1, 1);
    // These keys name the values the base exchanges with the inputs. UsersBox has no key, since it
    // holds a list of check marks and not one text.
    bindInput("n", NameEd);
    bindInput("pan", PanelEd);
    bindInput("col", ColEd);
    bindInput("row", RowEd);
    bindInput("r", RemMemo);

    UsersPanel = new QFrame(this);
    UsersPanel->setObjectName(QStringLiteral("UsersPanel"));
    auto* usersColumn = new QVBoxLayout(UsersPanel);
    usersColumn->setContentsMargins(0, 0, 0, 0);
    UsersLabel = greyLabel(UsersPanel, "UsersLabel");
    UsersBox = new QListWidget(UsersPanel);
    UsersBox->setObjectName(QStringLiteral("UsersBox"));
    usersColumn->addWidget(UsersLabel);
    usersColumn->addWidget(UsersBox, 1);
    leftColumn()->addWidget(UsersPanel, 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    KeysSheet = new QWidget;
    KeysSheet->setObjectName(QStringLiteral("KeysSheet"));
    auto* sheetLayout = new QVBoxLayout(KeysSheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    // The frame is built on the logic's own KeysGrid, so the view and the page logic work with one
    // listing.
    KeysListingGridFrame = new TListingGridFrame(KeysSheet, Cabinets.KeysGrid);
    KeysListingGridFrame->setObjectName(QStringLiteral("KeysListingGridFrame"));
    sheetLayout->addWidget(KeysListingGridFrame);
    // The tab gets its title in applyLanguage.
    PageControl1->addTab(KeysSheet, QString());
    rightColumn()->addWidget(PageControl1, 1);

    // The keys grid: four columns, seek box and locking-system combo, no building filter.
    KeysListingGridFrame->Grid->cells().setColCount(4);
    KeysListingGridFrame->SysCombo->show();
    KeysListingGridFrame->InSysLabel->show();
    Cabinets.KeysGrid.BuildingFilterAllowed = false;
    // Runs when the grid frame wants new rows. The filters must be written before RefillKeys, or
    // the refill would still use the previous search text and locking system.
    KeysListingGridFrame->OnRefill = [this] {
        // The frame's filters first, then the page's refill, which reports the seek items.
        KeysListingGridFrame->listing().SeekText = KeysListingGridFrame->SeekCombo->currentText().toStdString();
        KeysListingGridFrame->listing().KeySystemShown = true;
        // Without a selected entry the combo's data is invalid and would convert to 0, so that
        // case is mapped to kAllEntries explicitly. An entry with id 7 gives 7.
        KeysListingGridFrame->listing().KeySystem =
            static_cast<std::int32_t>(KeysListingGridFrame->SysCombo->currentData().isValid()
                                          ? KeysListingGridFrame->SysCombo->currentData().toLongLong()
                                          : kAllEntries);
        Cabinets.RefillKeys();
    };
    // Uses the same arguments as keysFilled, so the columns come out alike after a resize and
    // after a refill.
    KeysListingGridFrame->OnResize = [this] { AutoSizeGridColumns(KeysListingGridFrame->Grid, true, 300); };
    KeysListingGridFrame->OnGridDblClick = [this] { (void)Cabinets.KeysGridDblClick(); };
    // Both callbacks capture this frame, so they are set after the controls they use exist, and
    // the destructor takes them back.
    Cabinets.OnUsersChanged = [this] { showUsers(); };
    Cabinets.OnKeysFilled = [this](const std::vector<std::string>& items) { keysFilled(items); };
    NameEd->setToolTip(QString::fromUtf8("Bezeichnung"));
}

// The logic object belongs to the base and outlives this part of the frame. Its callbacks are
// cleared here, so that a late report during the base's destruction cannot reach members that are
// already gone.
TFrameCabinetView::~TFrameCabinetView()
{
    Cabinets.OnUsersChanged = nullptr;
    Cabinets.OnKeysFilled = nullptr;
}

// Registration and filling of the filter come before the logic's setup, and the two resize calls
// come last, when texts and visible controls are settled.
void TFrameCabinetView::SetupCabinetFrame()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(false);
    ListingFrame->HouseCombo->setVisible(false);
    // The shared locking-system list fills the keys grid's filter, and again whenever locking systems change.
    RegisterPageCombo(pgCabinets, TPageCombo::KeySystemFilter, KeysListingGridFrame->SysCombo);
    // Must follow the registration above, or the filter combo would miss this first filling.
    BuildKeySystemList();
    Cabinets.SetupCabinetFrame();
    applyLanguage();
    ListingFrame->FrameResize();
    KeysListingGridFrame->FrameResize();
}

// The blank in front of some texts is a margin for labels in the left column; the columns and rows
// labels stand inside the row of sizes and go without it.
void TFrameCabinetView::applyLanguage()
{
    Cabinets.ApplyLanguage();
    KeysListingGridFrame->ApplyLanguage();
    ListingFrame->CaptionLabel->setText(QString::fromStdString(FrameCabinetText(6)));
    NameLabel->setText(QString::fromStdString(" " + FrameCabinetText(9)));
    PanelLabel->setText(QString::fromStdString(" " + FrameCabinetText(10)));
    ColLabel->setText(QString::fromStdString(FrameCabinetText(11)));
    RowLabel->setText(QString::fromStdString(FrameCabinetText(12)));
    RemLabel->setText(QString::fromStdString(" " + FrameCabinetText(13)));
    NameEd->setToolTip(QString::fromStdString(FrameCabinetText(14)));
    PanelEd->setToolTip(QString::fromStdString(FrameCabinetText(15)));
    UsersLabel->setText(QString::fromStdString(FrameCabinetText(8)));
    PageControl1->setTabText(0, QString::fromStdString(FrameCabinetText(7)));
    // The first index is the column and the second the row, so these calls write the heading row
    // 0. The four columns must agree with setColCount(4) in the constructor; the last heading
    // stays empty.
    TGridCells& cells = KeysListingGridFrame->Grid->cells();
    cells.setCell(0, 0, " " + CoreText(kHookHeading));
    cells.setCell(1, 0, " " + ItemKindWord(4, false).Text);
    cells.setCell(2, 0, " " + FrameCabinetText(5));
    cells.setCell(3, 0, std::string());
    ListingFrame->SetSeekHintText();
}

// Rebuilds the whole list from Cabinets.Users. The row order must stay that of Users, because
// collectPageValues pairs the two by position.
void TFrameCabinetView::showUsers()
{
    if (!UsersBox)
        return;
    // Setting check marks would otherwise send itemChanged for every line, as if the user had
    // ticked it.
    const QSignalBlocker block(UsersBox);
    UsersBox->clear();
    for (const TCheckLine& line : Cabinets.Users) {
        // Giving the box as parent appends the item and makes the box its owner, so clear()
        // deletes it at the next rebuild.
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), UsersBox);
        // The id travels with the line and lets collectPageValues confirm that row and user still
        // belong together.
        item->setData(Qt::UserRole, static_cast<qlonglong>(line.id));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
    }
    UsersBox->setEnabled(Cabinets.UsersEnabled);
    UsersBox->clearSelection();
    SetControlEditMode(UsersBox, Cabinets.UsersEnabled);
}

// Reads the check marks back into Cabinets.Users. The loop stops at the shorter of the two lists:
// with 5 rows and 3 users it reads rows 0 to 2.
void TFrameCabinetView::collectPageValues()
{
    for (int i = 0; i < UsersBox->count() && i < static_cast<int>(Cabinets.Users.size()); ++i) {
        const QListWidgetItem* item = UsersBox->item(i);
        TCheckLine& line = Cabinets.Users[static_cast<std::size_t>(i)];
        // A row whose id differs from the user at that position is skipped, so a mark cannot land
        // on another user when box and list are out of step.
        if (item->data(Qt::UserRole).toLongLong() == line.id)
            line.checked = item->checkState() == Qt::Checked;
    }
}

// Called by the logic after a refill. The widths are fitted now because the new rows may hold
// longer texts.
void TFrameCabinetView::keysFilled(const std::vector<std::string>& seekItems)
{
    KeysListingGridFrame->SetSeekItems(seekItems);
    AutoSizeGridColumns(KeysListingGridFrame->Grid, true, 300);
}
