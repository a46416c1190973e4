/*
 * Shows a searchable record list and announces the line the user picks. Typing in the seek box or
 * changing a filter box leads to FillList, which collects the ids from MainDB and hands them to
 * RefillItemListBox. FillList runs pending messages midway and can be entered again, so each run
 * takes a ticket from m_fills and gives up once a newer one has begun. Moves of the highlight are
 * announced through listBoxClicked while m_quietSelection is 0. A filter box counts only while it
 * is not hidden: a hidden one takes no row and is left out of the fill settings, so FrameResize
 * must follow when one is shown or hidden.
 */
#include "frames/ui/ListingFrameUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ItemListBoxes.h"
#include "shell/ui/PaintHelpers.h"
#include "shell/ui/RecordCombos.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace
{

constexpr int kSeekHintText = 124;  // core text "Suchbegriff"
constexpr int kPleaseWaitText = 45; // core text "Bitte warten"
constexpr int kBoxHeight = 23;
constexpr int kBoxGap = 1;

// The box starts hidden, so a row appears only when a page shows it and calls FrameResize. A null
// hint sets no tooltip.
QComboBox* makeCombo(QWidget* parent, const char* name, const char* hint, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    // By default Enter would add the typed phrase to the entries.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    if (hint)
        combo->setToolTip(QString::fromUtf8(hint));
    combo->hide();
    return combo;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Hands the new action back through item, as the caller connects it. The connection ends with
// either box or menu, so the captured pointers are not used after one of them is gone.
QMenu* makeAllMenu(QWidget* owner, QComboBox* box, const char* menuName, const char* itemName, const char* text,
                   QAction*& item)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(menuName));
    item = menu->addAction(QString::fromUtf8(text));
    item->setObjectName(QString::fromLatin1(itemName));
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, menu,
                     [menu, box](const QPoint& pos) { menu->popup(box->mapToGlobal(pos)); });
    return menu;
}

// Reads the widget's own hidden flag. isVisible() would also be false while a parent is hidden,
// such as a page on a tab that is not in front, and a fill or layout made there would then ignore
// its filter boxes.
bool shown(const QWidget* w)
{
    return !w->isHidden();
}

} // namespace

TListingFrame::TListingFrame(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("ListingFrame"));
    resize(kDesignWidth, kDesignHeight);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    TopPanel->setGeometry(0, 0, 261, 128);
    CaptionLabel = makeLabel(TopPanel, "CaptionLabel", "Name");
    CaptionLabel->move(8, 3);
    SeekCombo = makeCombo(TopPanel, "SeekCombo", "Suchbegriff eingeben: Name oder Bestandteil suchen", true);
    SeekCombo->setGeometry(80, 1, 169, kBoxHeight);
    SeekCombo->show();
    SeekHint = makeLabel(SeekCombo, "SeekHint", "");
    // The hint lies on the field's own background, so a disabled field (a page in edit mode) shows it greyed on grey
    // like its other texts, not as a white box.
    SeekHint->setAutoFillBackground(false);
    QPalette hintPalette = SeekHint->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        hintPalette.setColor(group, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    hintPalette.setColor(QPalette::Disabled, QPalette::WindowText,
                         SeekCombo->palette().color(QPalette::Disabled, QPalette::Text));
    SeekHint->setPalette(hintPalette);
    // The label lies over the edit field, so a click meant for the field lands on it; eventFilter
    // turns that into focus for SeekCombo.
    SeekHint->installEventFilter(this);

    HouseCombo = makeCombo(TopPanel, "HouseCombo", "nach Gebäude einschränken: Gebäude auswählbar", false);
    InHouseLabel = makeLabel(TopPanel, "InHouseLabel", "in");
    SysCombo = makeCombo(TopPanel, "SysCombo", "nach Schließanlage einschränken: Schließanlage auswählbar", false);
    InSysLabel = makeLabel(TopPanel, "InSysLabel", "von");
    DeptCombo = makeCombo(TopPanel, "DeptCombo", nullptr, true);
    InDeptLabel = makeLabel(TopPanel, "InDeptLabel", "in");
    CompanyCombo = makeCombo(TopPanel, "CompanyCombo", nullptr, false);
    InCompanyLabel = makeLabel(TopPanel, "InCompanyLabel", "in");
    InCompanyLabel->hide();
    ExternCombo = makeCombo(TopPanel, "ExternCombo", nullptr, false);
    for (QLabel* label : {InHouseLabel, InSysLabel, InDeptLabel})
        label->hide();

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setItemDelegate(new TCheckListDelegate(ListBox));
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses of an item view arrive at its viewport, not at the list widget itself.
    ListBox->viewport()->installEventFilter(this);
    ListBox->move(0, 176);

    ListingPopup = new QMenu(this);
    ListingPopup->setObjectName(QStringLiteral("ListingPopup"));
    SeekBuildings1 = ListingPopup->addAction(QStringLiteral("nach Gebäude einschränken"));
    SeekBuildings1->setObjectName(QStringLiteral("SeekBuildings1"));
    SeekBuildings1->setVisible(false);
    TopPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TopPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ListingPopup->popup(TopPanel->mapToGlobal(pos)); });
    HousePopup = makeAllMenu(this, HouseCombo, "HousePopup", "allHouses1", "alle Gebäude", allHouses1);
    SysPopup = makeAllMenu(this, SysCombo, "SysPopup", "allSystems1", "alle Schließanlagen", allSystems1);
    DeptPopup = makeAllMenu(this, DeptCombo, "DeptPopup", "allDepartments1", "alle Abteilungen", allDepartments1);
    connect(allHouses1, &QAction::triggered, this, [this] { SelectAllEntry(HouseCombo); });
    connect(allSystems1, &QAction::triggered, this, [this] { SelectAllEntry(SysCombo); });
    connect(allDepartments1, &QAction::triggered, this, [this] { SelectAllEntry(DeptCombo); });

    connect(SeekCombo, &QComboBox::editTextChanged, this, [this] { SeekComboChange(); });
    // currentIndexChanged also comes when the program refills the box; FilterBoxChange sorts those
    // calls out.
    connect(HouseCombo, &QComboBox::currentIndexChanged, this, [this] { FilterBoxChange(HouseCombo); });
    connect(SysCombo, &QComboBox::currentIndexChanged, this, [this] { FilterBoxChange(SysCombo); });
    // activated comes for a choice of the user and not for setCurrentIndex, so SelectAllEntry has
    // to start the fill itself for this box.
    connect(DeptCombo, &QComboBox::activated, this, [this] { FilterBoxChange(DeptCombo); });
    connect(CompanyCombo, &QComboBox::activated, this, [this] { FilterBoxChange(CompanyCombo); });
    connect(ExternCombo, &QComboBox::activated, this, [this] { FilterBoxChange(ExternCombo); });
    // The highlighted line is the record shown, however it moved there (mouse, arrow and page keys, Home, End):
    // a change of the selection by the user shows its record. A click on the line already highlighted shows it
    // again, as before.
    connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] { ListBoxSelectionChange(); });
    connect(ListBox, &QListWidget::itemClicked, this, [this] {
        if (!m_pressMovedSelection)
            emit listBoxClicked();
    });

    lngRegisterForm(this);
    SetSeekHintText();
    // Before the first showing no resize event has come, so the rows are placed here once. With
    // all filter boxes hidden the panel becomes 1 + 23 + 1 + 2 = 27 high and the list gets the
    // remaining 208 of 235.
    FrameResize();
}

TListingFrame::~TListingFrame() = default;

// Only stores the kinds; the lines change with the next FillList. A size of 0 or less keeps the
// present one: 300 and 0 make the frame 300 wide at its current height.
void TListingFrame::Configure(std::uint8_t kind, std::uint8_t secondKind, int width, int height)
{
    ItemKind = kind;
    SecondKind = secondKind;
    if (width > 0 || height > 0)
        resize(width > 0 ? width : this->width(), height > 0 ? height : this->height());
}

// A hidden box leaves its field at the default. The building goes in as the id attached to the
// entry, department and company as text, the extern box as its index. The locking system is not
// among them: FillList gives it to RefillItemListBox directly.
TListFilterSettings TListingFrame::currentSettings() const
{
    TListFilterSettings s;
    s.itemKind = ItemKind;
    s.secondKind = SecondKind;
    s.showDeleted = ShowDeleted;
    if (shown(HouseCombo) && HouseCombo->currentIndex() >= 0)
        s.building = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    if (shown(DeptCombo))
        s.department = DeptCombo->currentText().toStdString();
    if (shown(CompanyCombo))
        s.company = CompanyCombo->currentText().toStdString();
    if (shown(ExternCombo))
        s.externEntry = ExternCombo->currentIndex();
    s.filterA = FilterA;
    s.filterB = FilterB;
    return s;
}

// Covers just the two boxes that the program refills on its own; FilterBoxChange compares the
// result with m_filledWith to tell a real change from such a refill.
TListingFrame::TBoxFilters TListingFrame::boxFilters() const
{
    TBoxFilters filters;
    if (shown(HouseCombo) && HouseCombo->currentIndex() >= 0)
        filters.building = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    if (shown(SysCombo) && SysCombo->currentIndex() >= 0)
        filters.keySystem = static_cast<std::int32_t>(ComboSelectedId(SysCombo, kAllEntry));
    return filters;
}

void TListingFrame::FillList()
{
    // Comes before everything else, also before the MainDB test: an older fill still waiting for
    // its messages must find itself superseded, and SelectAllEntry reads the fill count to learn
    // whether a fill has begun.
    const std::int32_t ticket = m_fills.begin();
    m_filledWith = boxFilters();
    if (!MainDB)
        return;
    std::unique_ptr<TItemList> ids = CollectListIds(*MainDB, currentSettings());
    // A list of many records takes a moment: the wait panel shows until it is filled (the messages below paint it),
    // its bar following the search and the measuring of the lines.
    const std::unique_ptr<IWaitPanel> wait =
        ids->count() >= WaitPanelRecords ? openWaitPanel(CoreText(kPleaseWaitText)) : nullptr;
    // Read before messages run, like the ids, so that both come from the same state of the boxes.
    const auto keySystem =
        static_cast<std::int32_t>(shown(SysCombo) ? ComboSelectedId(SysCombo, kAllEntry) : kAllEntry);

    // Messages run here: a keystroke or another filter change may start a newer fill, which then fills the list.
    const QPointer<TListingFrame> self(this);
    ProcessMessagesCounted();
    // self is tested first, because a message may have destroyed the frame and m_fills with it.
    if (!self || m_fills.superseded(ticket))
        return;
    QComboBox* seek = shown(SeekCombo) ? SeekCombo : nullptr;
    // The refill empties the list and selects the remembered line again: that is no move of the user's, and a page
    // in edit mode must keep what was typed.
    ++m_quietSelection;
    RefillItemListBox(ListBox, ItemKind, ids.get(), seek, SearchWholeText, false, keySystem, m_fills.counter(),
                      panelProgress(wait.get()));
    // The quiet depth lives in the frame and must not be touched once the frame is gone. A
    // TQuietSelection would lower it on this early return too, so the depth is counted by hand
    // here.
    if (!self)
        return;
    // Lowered for a superseded fill as well, since each run takes back its own step: a fill nested
    // in another goes 1, 2, 1, 0.
    --m_quietSelection;
    if (!m_fills.superseded(ticket))
        ++m_listWrites;
}

void TListingFrame::SetSeekHintText()
{
    SeekHint->setText(QString::fromStdString(CoreText(kSeekHintText)));
    // The row's captions take the size of their text in the language shown, as at their first showing; the longer
    // German ones were cut after a switch.
    for (QLabel* label : {CaptionLabel, InHouseLabel, InSysLabel, InDeptLabel, InCompanyLabel})
        label->adjustSize();
    LayoutSeekRow();
}

// Sets left edges and widths; the filter rows get their heights on the panel from FrameResize.
// With a caption at 8 that is 30 wide, start is 30 + 8 + 12 = 50; a panel of 265 then gives right
// = 261 and a seek box 211 wide. The floor of 40 keeps the width positive in a narrow frame.
void TListingFrame::LayoutSeekRow()
{
    if (!parentWidget())
        return;
    const int start = CaptionLabel->fontMetrics().horizontalAdvance(CaptionLabel->text()) + CaptionLabel->x() + 12;
    const int right = TopPanel->width() - 4;
    SeekCombo->setGeometry(start, SeekCombo->y(), std::max(40, right - start), kBoxHeight);
    SeekHint->setGeometry(8, 4, SeekCombo->width() / 2, kBoxHeight - 6);
    SeekHint->setVisible(shown(SeekCombo) && SeekCombo->currentText().isEmpty());
    for (QComboBox* box : {HouseCombo, SysCombo, DeptCombo})
        box->setGeometry(start, box->y(), SeekCombo->width(), kBoxHeight);
    const int externWidth = ExternCombo->width();
    // Company and extern box share the width of the seek box with 10 between them. With start 50,
    // width 211 and an extern box of 60, the company box runs 141 wide to 191 and the extern box
    // begins at 50 + 211 - 60 = 201.
    CompanyCombo->setGeometry(start, CompanyCombo->y(), std::max(20, SeekCombo->width() - externWidth - 10),
                              kBoxHeight);
    ExternCombo->setGeometry(start + SeekCombo->width() - externWidth, ExternCombo->y(), externWidth, kBoxHeight);
}

// Stacks the shown filter boxes without leaving holes for hidden ones. With building and
// department shown, y starts at 1 + 23 + 1 = 25, the boxes sit at 25 and 49, and the panel ends at
// 73 + 2 = 75. LayoutSeekRow comes last because it reads the panel's new width.
void TListingFrame::FrameResize()
{
    int y = SeekCombo->y() + kBoxHeight + kBoxGap;
    const std::pair<QComboBox*, QLabel*> rows[] = {
        {HouseCombo, InHouseLabel}, {SysCombo, InSysLabel}, {DeptCombo, InDeptLabel}};
    for (const auto& [box, label] : rows) {
        label->setVisible(shown(box));
        if (!shown(box))
            continue;
        box->move(box->x(), y);
        label->move(8, y + 2);
        y += kBoxHeight + kBoxGap;
    }
    // One row for both boxes, taken as soon as either is shown. InCompanyLabel is only moved here;
    // its visibility is not set as for the labels above.
    if (shown(CompanyCombo) || shown(ExternCombo)) {
        CompanyCombo->move(CompanyCombo->x(), y);
        ExternCombo->move(ExternCombo->x(), y);
        InCompanyLabel->move(8, y + 2);
        y += kBoxHeight + kBoxGap;
    }
    TopPanel->setGeometry(0, 0, width(), y + 2);
    ListBox->setGeometry(0, TopPanel->height(), width(), std::max(0, height() - TopPanel->height()));
    LayoutSeekRow();
}

void TListingFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

// The hint follows the text in every case, but a disabled box or a Tag of 1 keeps the change from
// starting a fill.
void TListingFrame::SeekComboChange()
{
    SeekHint->setVisible(shown(SeekCombo) && SeekCombo->currentText().isEmpty());
    if (SeekCombo->isEnabled() && SeekCombo->property("Tag").toInt() != 1)
        FillList();
}

// Example: the list was filled for building 7. A refresh empties HouseCombo (index -1, no fill)
// and selects 7 again (same as m_filledWith, no fill); choosing 9 differs and fills. The other
// boxes are not compared and fill at each choice.
void TListingFrame::FilterBoxChange(QComboBox* box)
{
    if (!box->isEnabled())
        return;
    // The program refills the building and locking-system boxes at every login, logout and refresh, emptying them
    // first: the list follows only when the entry it was filled with changed, so that a page fills once a refresh.
    if ((box == HouseCombo || box == SysCombo) && (box->currentIndex() < 0 || boxFilters() == m_filledWith))
        return;
    FillList();
}

// Takes entry 0 as the one for all. From entry 3, setCurrentIndex(0) runs FilterBoxChange, which
// fills and moves the fill count, so nothing is left to do. If entry 0 was selected already, or
// the box reports only the user's choices, the count stands still and the fill starts here.
void TListingFrame::SelectAllEntry(QComboBox* box)
{
    if (box->count() == 0)
        return;
    // The box's change handler runs once: through the change of the entry, or here when there was none.
    const std::int32_t fillsBefore = m_fills.fillCount();
    box->setCurrentIndex(0);
    if (m_fills.fillCount() == fillsBefore && box->isEnabled())
        FillList();
}

void TListingFrame::ListBoxRightPress(const QPoint& pos)
{
    QListWidgetItem* item = ListBox->itemAt(pos);
    {
        // Silences the move so that the press is announced once, by the emit below, also when the
        // line was highlighted already or no line was hit. The block ends before the emit, so the
        // depth is back down when the page's handler runs.
        const TQuietSelection quiet(m_quietSelection);
        if (item) {
            ListBox->setCurrentItem(item);
        } else {
            ListBox->setCurrentRow(-1);
            ListBox->clearSelection();
        }
    }
    emit listBoxClicked();
}

// Catches every move of the highlight, by mouse or keys. A selection that became empty gives
// SelectedId() 0 and is not announced.
void TListingFrame::ListBoxSelectionChange()
{
    m_pressMovedSelection = true;
    // A disabled list (a page in edit mode, a refill running) moves only by the program.
    if (m_quietSelection == 0 && ListBox->isEnabled() && SelectedId() != 0)
        emit listBoxClicked();
}

bool TListingFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SeekHint && event->type() == QEvent::MouseButtonPress) {
        SeekCombo->setFocus();
        return true;
    }
    if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Cleared before the list handles the press. A press on another line then sets it through
        // ListBoxSelectionChange and the click that follows stays silent; a press on the
        // highlighted line leaves it false and the click announces the line again.
        m_pressMovedSelection = false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is used up here, so the list does not select a second time. The request for
        // the context menu is an event of its own and still arrives.
        if (mouse->button() == Qt::RightButton) {
            ListBoxRightPress(mouse->position().toPoint());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Does nothing when a line is current or the list is empty. Otherwise the move is made quietly and
// announced once by the emit, even if the list is disabled, where ListBoxSelectionChange would
// stay silent.
void TListingFrame::SelectFirstIfNone()
{
    if (ListBox->currentRow() >= 0 || ListBox->count() == 0)
        return;
    {
        const TQuietSelection quiet(m_quietSelection);
        ListBox->setCurrentRow(0);
    }
    emit listBoxClicked();
}

std::unique_ptr<TItemList> TListingFrame::ListedIds() const
{
    auto ids = std::make_unique<TItemList>();
    for (int i = 0; i < ListBox->count(); ++i)
        (void)ids->add(static_cast<TItemValue>(ListBox->item(i)->data(Qt::UserRole).toLongLong()));
    return ids;
}

// The current item alone is not enough: Qt keeps it as the keyboard position after the highlight
// has been taken away, and its record would then pass for selected.
std::int32_t TListingFrame::SelectedId() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    return item && item->isSelected() ? static_cast<std::int32_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}
