/*
 * Builds the cylinders page on a TFrameCyls object and passes values and clicks between the two.
 * The constructor makes and wires the controls, SetupFrame fills them once afterwards, and from
 * then on applyPageLook, applyPageValues and collectPageValues carry state to and from the logic.
 * Some state runs both ways, such as the selected owner row and the active link tab, so signals
 * are blocked or values compared where a rebuild could overwrite it. The pinning display comes
 * from an optional service and is replaced by a plain label without it.
 */
#include "frames/ui/FrameCylsView.h"

#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/KeySystemList.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "tables/ui/FigureColumns.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace
{

// A label that opens something: navy, blue and underlined while the mouse is over it.
QLabel* cylsLinkLabel(QWidget* parent, const char* name)
{
    // The style only gives the look of a link. QLabel has no clicked signal, so the clicks are
    // picked up in eventFilter, for which the constructor registers these labels.
    auto* label = TFrameMotherView::greyLabel(parent, name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("QLabel { color: #000080; } QLabel:hover { color: #0000FF; "
                                        "text-decoration: underline; }"));
    return label;
}

} // namespace

// Hands over SetupFrame as a member pointer, so it can be run on the frame once that has been
// made.
void InstallCylindersPage()
{
    registerMotherPage(pgCylinders, &TFrameCylsView::SetupFrame);
}

// The base owns the logic object and is initialised before Cyls, which refers to the same object
// in its own type.
TFrameCylsView::TFrameCylsView(QWidget* owner)
    : TFrameMotherView(owner, std::make_unique<TFrameCyls>()), Cyls(ownLogic<TFrameCyls>())
{
    setObjectName(QStringLiteral("FrameCyls"));
    ListingFrame->Configure(kKindCylinder, 0, 0, 0);

    auto* grid = new QGridLayout(EdPanel);
    Label1 = greyLabel(EdPanel, "Label1");
    NameEd = namedLineEdit(EdPanel, "NameEd");
    Name2Ed = namedLineEdit(EdPanel, "Name2Ed");
    KeySystemLabel = greyLabel(EdPanel, "KeySystemLabel");
    KeysystemCombo = new QComboBox(EdPanel);
    KeysystemCombo->setObjectName(QStringLiteral("KeysystemCombo"));
    // This label and the others held only in local variables are found again by object name in
    // applyLanguage. Renaming one here without changing the table there would leave it without
    // text.
    auto* posLabel = greyLabel(EdPanel, "PosLabel");
    PosEd = namedLineEdit(EdPanel, "PosEd");
    LenLabel = cylsLinkLabel(EdPanel, "LenLabel");
    CylLenEd = namedLineEdit(EdPanel, "CylLenEd");
    auto* typeLabel = greyLabel(EdPanel, "TypeLabel");
    CylTypeEd = namedLineEdit(EdPanel, "CylTypeEd");
    auto* oflLabel = greyLabel(EdPanel, "OFlLabel");
    OFlEd = namedLineEdit(EdPanel, "OFlEd");
    LockLabel = cylsLinkLabel(EdPanel, "LockLabel");
    LockNrEd = namedLineEdit(EdPanel, "LockNrEd");
    auto* lockTypLabel = greyLabel(EdPanel, "LockTypLabel");
    LockTypCombo = new QComboBox(EdPanel);
    LockTypCombo->setObjectName(QStringLiteral("LockTypCombo"));
    PinsLabel = cylsLinkLabel(EdPanel, "PinsLabel");
    auto* countLabel = greyLabel(EdPanel, "CountLabel");
    CountEd = namedLineEdit(EdPanel, "CountEd");
    // The number of available pieces is computed by the logic and only shown; the total beside it
    // is the input and is bound to a key below.
    CountEd->setReadOnly(true);
    makeFigureField(CountEd, 0);
    TotalEd = namedLineEdit(EdPanel, "TotalEd");
    makeFigureField(TotalEd, 5);
    auto* remLabel = greyLabel(EdPanel, "RemLabel");
    RemMemo = new QPlainTextEdit(EdPanel);
    RemMemo->setObjectName(QStringLiteral("RemMemo"));
    RemMemo->setFixedHeight(69);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(NameEd, 2);
    nameRow->addWidget(Name2Ed, 1);
    auto* countRow = new QHBoxLayout;
    auto* availableLabel = new QLabel(EdPanel);
    availableLabel->setObjectName(QStringLiteral("AvailableLabel"));
    auto* ofTotalLabel = new QLabel(EdPanel);
    ofTotalLabel->setObjectName(QStringLiteral("OfTotalLabel"));
    auto* piecesLabel = new QLabel(EdPanel);
    piecesLabel->setObjectName(QStringLiteral("PiecesLabel"));
    countRow->addWidget(CountEd);
    countRow->addWidget(availableLabel);
    countRow->addWidget(ofTotalLabel);
    countRow->addWidget(TotalEd);
    countRow->addWidget(piecesLabel);
    countRow->addStretch(1);

    int row = 0;
    // Puts a label and its field in the same grid row and then moves on. The first call finds row
    // at 1, because the name row took 0, fills row 1 and leaves 2. Rows whose right side is a
    // layout are added by hand, since this helper takes widgets only.
    const auto addRow = [&](QWidget* label, QWidget* field) {
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(field, row++, 1);
    };
    grid->addWidget(Label1, row, 0);
    grid->addLayout(nameRow, row++, 1);
    addRow(KeySystemLabel, KeysystemCombo);
    addRow(posLabel, PosEd);
    addRow(LenLabel, CylLenEd);
    addRow(typeLabel, CylTypeEd);
    addRow(oflLabel, OFlEd);
    addRow(LockLabel, LockNrEd);
    addRow(lockTypLabel, LockTypCombo);
    // The pinning display sits at "Bestiftung:"; the rows below follow its height through the layout.
    if (IPinningDisplayMaker* maker = service<IPinningDisplayMaker>()) {
        // The maker returns a widget for the grid and an object that is later told which pins to
        // show. The callback lets the panel's layout be worked out again when the display changes
        // its height.
        TPinningDisplay display = maker->make(EdPanel, [this] { EdPanel->updateGeometry(); });
        PinsFrame = display.widget;
        m_pins = std::move(display.pins);
    }
    // Covers both a missing service and a display without a widget, so that PinsFrame is never
    // null when it is added to the grid. m_pins can be empty in this case, which is why
    // applyPageValues tests it.
    if (!PinsFrame) {
        PinsFrame = new QLabel(QStringLiteral("-"), EdPanel);
        PinsFrame->setObjectName(QStringLiteral("PinsFrame"));
    }
    addRow(PinsLabel, PinsFrame);
    grid->addWidget(countLabel, row, 0);
    grid->addLayout(countRow, row++, 1);
    addRow(remLabel, RemMemo);
    grid->setColumnStretch(1, 1);

    // LockTypCombo is absent here because its entries come with the values; collectPageValues and
    // applyPageValues exchange it under "k605". CountEd is absent because nothing is read back
    // from it.
    bindInput("n", NameEd);
    bindInput("n2", Name2Ed);
    bindInput("ks", KeysystemCombo);
    bindInput("pos", PosEd);
    bindInput("len", CylLenEd);
    bindInput("ctyp", CylTypeEd);
    bindInput("ofl", OFlEd);
    bindInput("k603", LockNrEd);
    bindInput("ccnt", TotalEd);
    bindInput("r", RemMemo);

    // The four columns must agree with the headings in applyLanguage and the cells in
    // fillOwnersGrid.
    OwnersGrid = new QTableWidget(1, 4, this);
    OwnersGrid->setObjectName(QStringLiteral("OwnersGrid"));
    OwnersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OwnersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    OwnersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OwnersGrid->verticalHeader()->setVisible(false);
    OwnersGrid->verticalHeader()->setDefaultSectionSize(22);
    OwnersGrid->setWordWrap(false); // one line in the row, cut with an ellipsis
    // Without this policy the grid would not emit customContextMenuRequested, and the menu below
    // would not open.
    OwnersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    keepFiguresWhole(OwnersGrid, {1}); // the pieces held
    rightColumn()->addWidget(OwnersGrid, 1);
    OwnersPopup = new QMenu(this);
    OwnersPopup->setObjectName(QStringLiteral("OwnersPopup"));
    defectCyls1 = OwnersPopup->addAction(QString());
    defectCyls1->setObjectName(QStringLiteral("defectCyls1"));
    OwnersPopup->addSeparator();
    PrintReceipt1 = OwnersPopup->addAction(QString());
    PrintReceipt1->setObjectName(QStringLiteral("PrintReceipt1"));
    NotDamaged1 = OwnersPopup->addAction(QString());
    NotDamaged1->setObjectName(QStringLiteral("NotDamaged1"));
    connect(OwnersGrid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The popup acts on the row under the mouse.
        if (const QModelIndex index = OwnersGrid->indexAt(pos); index.isValid())
            OwnersGrid->selectRow(index.row());
        // Asked after the row under the mouse was selected: that moves the current cell, whose
        // handler stores the row in SelectedOwnerRow, so the logic judges the right holding. A
        // click below the last row keeps the former selection.
        const TOwnersMenuLook look = Cyls.OwnersPopupPopup();
        defectCyls1->setEnabled(look.retireEnabled);
        PrintReceipt1->setEnabled(look.receiptEnabled);
        NotDamaged1->setEnabled(look.notDamagedEnabled);
        // The position arrives in the coordinates of the viewport, not of the whole table, so it
        // is the viewport that has to map it. popup() returns at once, and the actions run later
        // through their own connections.
        OwnersPopup->popup(OwnersGrid->viewport()->mapToGlobal(pos));
    });
    // Keeps the logic's row in step with the grid; it is -1 when no cell is current.
    // fillOwnersGrid blocks this signal while it rebuilds the rows.
    connect(OwnersGrid, &QTableWidget::currentCellChanged, this,
            [this](int current, int, int, int) { Cyls.SelectedOwnerRow = current; });
    connect(defectCyls1, &QAction::triggered, this, [this] { Cyls.defectCyls1Click(); });
    connect(PrintReceipt1, &QAction::triggered, this, [this] { Cyls.PrintReceipt1Click(); });
    connect(NotDamaged1, &QAction::triggered, this, [this] { (void)Cyls.NotDamaged1Click(); });

    LinkPageControl = new QTabWidget(this);
    LinkPageControl->setObjectName(QStringLiteral("LinkPageControl"));
    // The order of these calls makes the tab numbers: doors 0, groups 1, keys 2. The setTab calls
    // below and Cyls.ActiveSheet count the same way.
    LinkDoorsFrame = addLinkSheet(LinkPageControl, LinkDoorsSheet, "LinkDoorsSheet", "LinkDoorsFrame");
    LinkGroupsFrame = addLinkSheet(LinkPageControl, LinkGroupsSheet, "LinkGroupsSheet", "LinkGroupsFrame");
    LinkKeysFrame = addLinkSheet(LinkPageControl, LinkKeysSheet, "LinkKeysSheet", "LinkKeysFrame");
    leftColumn()->addWidget(LinkPageControl, 1);
    LinkDoorsFrame->setModel(&Cyls.LinkDoorsFrame);
    LinkDoorsFrame->setTab(LinkPageControl, 0);
    LinkGroupsFrame->setModel(&Cyls.LinkGroupsFrame);
    LinkGroupsFrame->setTab(LinkPageControl, 1);
    LinkKeysFrame->setModel(&Cyls.LinkKeysFrame);
    LinkKeysFrame->setTab(LinkPageControl, 2);
    // Each edit button goes through linkEdit with its own frame's model, so the inputs are
    // collected before the logic acts.
    connect(LinkDoorsFrame->EdBtn, &QPushButton::clicked, this, [this] { linkEdit(Cyls.LinkDoorsFrame); });
    connect(LinkGroupsFrame->EdBtn, &QPushButton::clicked, this, [this] { linkEdit(Cyls.LinkGroupsFrame); });
    connect(LinkKeysFrame->EdBtn, &QPushButton::clicked, this, [this] { linkEdit(Cyls.LinkKeysFrame); });
    // The way from the view to the logic; applyPageLook goes the other way and sets the tab from
    // ActiveSheet.
    connect(LinkPageControl, &QTabWidget::currentChanged, this, [this](int index) { Cyls.ActiveSheet = index; });

    ListPopup->addSeparator();
    ViewOnlyCylsWithoutKeys1 = ListPopup->addAction(QString());
    ViewOnlyCylsWithoutKeys1->setObjectName(QStringLiteral("ViewOnlyCylsWithoutKeys1"));
    ViewOnlyCylsWithoutKeys1->setCheckable(true);
    auto* views = new QActionGroup(this);
    ViewCylKS1 = ListPopup->addAction(QString());
    ViewCylKS1->setObjectName(QStringLiteral("ViewCylKS1"));
    ViewCylLock1 = ListPopup->addAction(QString());
    ViewCylLock1->setObjectName(QStringLiteral("ViewCylLock1"));
    // An action group is exclusive by default, so checking one of the two views unchecks the
    // other. Both have to be checkable for that.
    for (QAction* action : {ViewCylKS1, ViewCylLock1}) {
        action->setCheckable(true);
        views->addAction(action);
    }
    CylCannotKeys1 = ListPopup->addAction(QString());
    CylCannotKeys1->setObjectName(QStringLiteral("CylCannotKeys1"));
    CylCannotKeys1->setCheckable(true);
    Count1 = ListPopup->addAction(QString());
    Count1->setObjectName(QStringLiteral("Count1"));
    // Captions, marks and enabled states are brought up to date at each opening instead of after
    // each change.
    connect(ListPopup, &QMenu::aboutToShow, this, [this] { listPopupShown(); });
    connect(ViewOnlyCylsWithoutKeys1, &QAction::triggered, this,
            [this](bool checked) { Cyls.ViewOnlyCylsWithoutKeys1Click(checked); });
    connect(ViewCylKS1, &QAction::triggered, this, [this] { Cyls.ViewCylKS1Click(); });
    connect(ViewCylLock1, &QAction::triggered, this, [this] { Cyls.ViewCylLock1Click(); });
    connect(CylCannotKeys1, &QAction::triggered, this, [this] { Cyls.CylCannotKeys1Click(); });

    // Sends the mouse events of the three link labels through eventFilter first.
    for (QLabel* label : {LockLabel, LenLabel, PinsLabel})
        label->installEventFilter(this);
}

TFrameCylsView::~TFrameCylsView() = default;

// Fills the lists before the logic's setup, and sets the texts after it. FrameResize comes last,
// when it is settled which controls of the list are visible and what they say.
void TFrameCylsView::SetupFrame()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(true);
    ListingFrame->HouseCombo->setVisible(true);
    ListingFrame->InHouseLabel->setVisible(true);
    // The combo must be registered before RefreshBuildingFilters, or it would miss this first
    // filling.
    RegisterPageCombo(pgCylinders, TPageCombo::BuildingFilter, ListingFrame->HouseCombo);
    RefreshBuildingFilters();
    setUpKeySystemCombo(pgCylinders, KeysystemCombo);
    PrintList1->setVisible(true);
    LinkPageControl->setCurrentIndex(0);
    Cyls.SetupFrame();
    applyLanguage();
    ListingFrame->FrameResize();
}

// The logic changes its texts first, then the captions, hints, headings and menu items follow by
// text number. It can run again at a change of language, because it sets each text anew and adds
// nothing.
void TFrameCylsView::applyLanguage()
{
    Cyls.ApplyLanguage();
    ListingFrame->CaptionLabel->setText(QString::fromStdString(FrameCylsText(10)));
    ListingFrame->SetSeekHintText();
    Label1->setText(QString::fromStdString(" " + ItemKindWord(kKindCylinder, false).Text + ":"));
    KeySystemLabel->setText(QString::fromStdString(" " + FrameCylsText(28)));
    LockLabel->setText(QString::fromStdString(" " + FrameCylsText(45) + ":"));
    LenLabel->setText(QString::fromStdString(" " + FrameCylsText(18)));
    PinsLabel->setText(QString::fromStdString(" " + FrameCylsText(22)));
    PinsLabel->setToolTip(QString::fromStdString(FrameCylsText(39)));
    // Pairs the object names given in the constructor with text numbers, for the labels that have
    // no member of their own.
    const std::pair<const char*, int> labels[] = {{"PosLabel", 17},     {"TypeLabel", 19},   {"OFlLabel", 20},
                                                  {"LockTypLabel", 21}, {"CountLabel", 23},  {"AvailableLabel", 24},
                                                  {"OfTotalLabel", 25}, {"PiecesLabel", 26}, {"RemLabel", 27}};
    // Texts 24 to 26 stand between the figures of the count row and get no leading blank; the
    // others are labels of the left column and do, so 23 gets one and 24 does not. A name that is
    // not found is skipped.
    for (const auto& [name, n] : labels)
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(QString::fromStdString((n == 24 || n == 25 || n == 26 ? "" : " ") + FrameCylsText(n)));
    NameEd->setToolTip(QString::fromStdString(FrameCylsText(46)));
    Name2Ed->setToolTip(QString::fromStdString(FrameCylsText(47)));
    CylLenEd->setToolTip(QString::fromStdString(FrameCylsText(41)));
    CylTypeEd->setToolTip(QString::fromStdString(FrameCylsText(42)));
    OFlEd->setToolTip(QString::fromStdString(FrameCylsText(43)));
    LockNrEd->setToolTip(QString::fromStdString(FrameCylsText(44)));
    CountEd->setToolTip(QString::fromStdString(FrameCylsText(40)));
    OwnersGrid->setHorizontalHeaderLabels({QString::fromStdString(FrameCylsText(16)),
                                           QString::fromStdString(CoreText(6)), QString::fromStdString(CoreText(48)),
                                           QString::fromStdString(CoreText(10))});
    OwnersGrid->setColumnWidth(0, 170);
    // Widths are measured in the grid's own font, so they follow its size. The added "X" leaves
    // one character of room beside the heading.
    OwnersGrid->setColumnWidth(1,
                               OwnersGrid->fontMetrics().horizontalAdvance(QString::fromStdString(CoreText(6) + "X")));
    // Stands for the widest date: ten characters of a date with wide digits, and one more as a
    // margin.
    OwnersGrid->setColumnWidth(2, OwnersGrid->fontMetrics().horizontalAdvance(QStringLiteral("2003-99-99X")));
    OwnersGrid->setColumnWidth(3, 200);
    defectCyls1->setText(QString::fromStdString(FrameCylsText(29)));
    PrintReceipt1->setText(QString::fromStdString(FrameCylsText(30)));
    NotDamaged1->setText(QString::fromStdString(FrameCylsText(31)));
    ViewOnlyCylsWithoutKeys1->setText(QString::fromStdString(FrameCylsText(33)));
    ViewCylKS1->setText(QString::fromStdString(FrameCylsText(34)));
    ViewCylLock1->setText(QString::fromStdString(FrameCylsText(35)));
    CylCannotKeys1->setText(QString::fromStdString(FrameCylsText(36)));
    LinkDoorsFrame->setTitle(QString::fromStdString(FrameCylsText(11)));
    LinkGroupsFrame->setTitle(QString::fromStdString(FrameCylsText(12)));
    LinkGroupsFrame->setGotoTexts(QString::fromStdString(FrameCylsText(37)), QString::fromStdString(FrameCylsText(38)));
    LinkKeysFrame->setTitle(QString::fromStdString(FrameCylsText(13)));
    // The frames are refreshed after their titles and hint texts were set, so that they show the
    // new language.
    LinkDoorsFrame->apply();
    LinkGroupsFrame->apply();
    LinkKeysFrame->apply();
    ListingFrame->LayoutSeekRow();
}

// Brings the controls in line with the edit state and the chosen list view. The guard is for calls
// that come before the constructor has made the combos.
void TFrameCylsView::applyPageLook()
{
    if (!KeysystemCombo)
        return;
    // The locking system needs two conditions, edit mode and the logic's consent, while the lock
    // type below depends on the edit mode alone.
    KeysystemCombo->setEnabled(Cyls.EditState != esView && Cyls.KeySystemEnabled);
    LockTypCombo->setEnabled(Cyls.EditState != esView);
    // Comes before the palette is changed, so that the grey set below is not painted over again.
    // In view mode this plain look stays.
    SetControlEditMode(CountEd, false);
    if (Cyls.EditState != esView) {
        // The available pieces are computed: grey while the other inputs are editable.
        QPalette grey = CountEd->palette();
        grey.setColor(QPalette::Base, QColor(0xD0, 0xD0, 0xD0));
        CountEd->setPalette(grey);
    }
    // The comparison avoids a needless switch. When the tab does change, currentChanged writes the
    // same number back to ActiveSheet, so the two cannot chase each other.
    if (LinkPageControl->currentIndex() != Cyls.ActiveSheet)
        LinkPageControl->setCurrentIndex(Cyls.ActiveSheet);
    // View 1 is the one by lock and makes the list search the whole text; view 0 is the one by
    // locking system. With CylinderView at 1, ViewCylLock1 is checked and ViewCylKS1 is not.
    ListingFrame->SearchWholeText = Cyls.CylinderView == 1;
    // The filter is taken over on each look update, so the list frame works with the logic's
    // present setting.
    ListingFrame->FilterA = Cyls.ListFilter();
    ViewCylKS1->setChecked(Cyls.CylinderView == 0);
    ViewCylLock1->setChecked(Cyls.CylinderView == 1);
}

// Stores the visible text of the entry, not its position, so the value still fits when the list of
// lock types is built in another order.
void TFrameCylsView::collectPageValues()
{
    Cyls.Values["k605"] = LockTypCombo->currentText().toStdString();
}

// Shows what the base's bound inputs do not cover: lock type, available pieces, pinning and
// owners.
void TFrameCylsView::applyPageValues()
{
    if (!LockTypCombo)
        return;
    {
        // The inner scope ends the block right after the selection, so the combo reports the
        // user's own choices again.
        const QSignalBlocker block(LockTypCombo);
        LockTypCombo->clear();
        for (const std::string& entry : Cyls.LockTypes)
            LockTypCombo->addItem(QString::fromStdString(entry));
        // The text must match an entry exactly, including case. Without a match findText gives -1,
        // and the combo shows no selection.
        LockTypCombo->setCurrentIndex(LockTypCombo->findText(QString::fromStdString(Cyls.Values["k605"])));
    }
    CountEd->setText(QString::fromStdString(Cyls.CountText));
    // The pins object exists only when the service supplied one; the replacement label keeps its
    // dash.
    if (m_pins)
        m_pins->show(Cyls.PinText);
    fillOwnersGrid();
}

// Rebuilds the owner rows from Cyls.OwnerRows and restores the selected row at the end.
void TFrameCylsView::fillOwnersGrid()
{
    // Needed for more than calm: changing the row count can move the current cell, and the handler
    // would then overwrite SelectedOwnerRow before the last line here has used it.
    const QSignalBlocker block(OwnersGrid);
    // Deletes the items but keeps the headings, which applyLanguage has set.
    OwnersGrid->clearContents();
    OwnersGrid->setRowCount(static_cast<int>(Cyls.OwnerRows.size()));
    int row = 0;
    for (const THoldingRow& holding : Cyls.OwnerRows) {
        // The order has to follow the headings: holder, pieces, date, remark.
        const std::string cells[] = {holding.holder, holding.quantity, holding.date, holding.remark};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
            // Without any holding the one data row stays plain white.
            if (!holding.holding)
                item->setFlags(Qt::ItemIsEnabled);
            // The table takes ownership of the item and deletes it at the next clearContents.
            OwnersGrid->setItem(row, column, item);
        }
        ++row;
    }
    // Signals are still blocked here, so SelectedOwnerRow is read but not written back.
    OwnersGrid->setCurrentCell(Cyls.SelectedOwnerRow, 0);
}

// Takes one snapshot of the logic's menu state. setChecked does not emit triggered, so none of the
// click handlers runs from here.
void TFrameCylsView::listPopupShown()
{
    const TCylsMenuLook look = Cyls.CylsPopupLook();
    CylCannotKeys1->setEnabled(look.cannotKeysEnabled);
    CylCannotKeys1->setChecked(look.cannotKeysChecked);
    Count1->setText(QString::fromStdString(look.countCaption));
    ViewOnlyCylsWithoutKeys1->setChecked(Cyls.OnlyWithoutKeys);
}

// The inputs are collected first, so that the logic works with what stands in the fields now and
// not with the values of the last collection.
void TFrameCylsView::linkEdit(TLinkingFrame& frame)
{
    collectValues();
    (void)Cyls.LinkEdBtnClick(frame);
}

// Turns a left-button release on one of the three link labels into a click. A handled event
// returns true and goes no further; other events and other objects are left to the base.
bool TFrameCylsView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LockLabel || watched == LenLabel) {
            collectValues();
            // Both labels share one handler, and the flag tells them apart: true for the length
            // label, false for the lock label.
            Cyls.LockLabelClick(watched == LenLabel);
            return true;
        }
        if (watched == PinsLabel) {
            // In view mode there is nothing typed to take over, so the values are collected only
            // while editing; the click itself is passed on in both cases.
            if (Cyls.EditState != esView)
                collectValues();
            Cyls.PinsLabelClick();
            return true;
        }
    }
    return TFrameMotherView::eventFilter(watched, event);
}
