/*
 * Puts a seek box, two filter boxes and a grid around a TListingGrid that belongs to the caller. A
 * change in one of the boxes leads to Refill, which copies their state into m_listing through
 * takeFilters, has it refill the cells and puts the seek items it returns into the seek box. A
 * page can take over that work by setting OnRefill. m_listing holds a raw pointer to the grid's
 * cells from constructor to destructor, so it must outlive the frame. FrameResize has to run after
 * a filter box is shown or hidden, as hidden boxes take no row.
 */
#include "frames/ui/ListingGridFrameUnit.h"

#include "foundation/MessagePump.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/FramesSizingUnit.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace
{

constexpr int kGridSeekHintText = 124; // core text "Suchbegriff"
constexpr int kGridBoxHeight = 23;

QComboBox* gridCombo(QWidget* parent, const char* name, const char* hint, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setToolTip(QString::fromUtf8(hint));
    // FrameResize adds up the heights of the boxes, and a fixed height is right even before the
    // first showing.
    combo->setFixedHeight(kGridBoxHeight);
    return combo;
}

QLabel* gridLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// Paints the body cells itself: odd rows white, even rows pale green, the selected one blue with
// white text. A cell that SplitTabbedCell cuts in two shows the first part at the left and the
// second flush right.
void TListingGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = index.model();
    // The heading row is drawn as the grid draws it.
    if (index.row() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background =
        selected ? QColor(0x31, 0x6A, 0xC5) : (index.row() % 2 == 1 ? QColor(Qt::white) : QColor(0xE8, 0xFF, 0xF0));
    // The painter goes on to the next cells, so pen and font are put back at the end.
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    QRect r = option.rect.adjusted(2, 2, 0, 0);
    const std::string text = model->data(index, Qt::DisplayRole).toString().toStdString();
    const auto [left, right] = SplitTabbedCell(text);
    const QString leftText = QString::fromStdString(left);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, leftText);
    if (!right.empty()) {
        const int leftWidth = painter->fontMetrics().horizontalAdvance(leftText);
        // The right part begins 8 pixels after the left one, so the two cannot overlap. For a cell
        // from 100 to 299 with a left text 50 wide, r starts at 102 and the right part gets 160 to
        // 297.
        const QRect rightRect(QPoint(r.left() + leftWidth + 8, r.top()), QPoint(r.right() - 2, r.bottom()));
        painter->drawText(rightRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(right));
    }
    painter->restore();
}

TListingGridFrame::TListingGridFrame(QWidget* owner, TListingGrid& listing) : QFrame(owner), m_listing(listing)
{
    setObjectName(QStringLiteral("ListingGridFrame"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    TopPanel->setGeometry(0, 0, 300, 81);
    CaptionLabel = gridLabel(TopPanel, "CaptionLabel", "Name");
    CaptionLabel->move(8, 4);
    InHouseLabel = gridLabel(TopPanel, "InHouseLabel", "in");
    InSysLabel = gridLabel(TopPanel, "InSysLabel", "von");
    SeekCombo = gridCombo(TopPanel, "SeekCombo", "Suchbegriff eingeben: Name oder Bestandteil suchen", true);
    SeekCombo->move(60, 1);
    HouseCombo = gridCombo(TopPanel, "HouseCombo", "nach Gebäude einschränken: Gebäude auswählbar", false);
    HouseCombo->hide();
    InHouseLabel->hide();
    SysCombo = gridCombo(TopPanel, "SysCombo", "nach Schließanlage einschränken: Schließanlage auswählbar", false);
    SysCombo->hide();
    InSysLabel->hide();

    Placeholder = new QLabel(SeekCombo);
    Placeholder->setObjectName(QStringLiteral("Placeholder"));
    Placeholder->setAutoFillBackground(true);
    QPalette grey = Placeholder->palette();
    grey.setColor(QPalette::Window, SeekCombo->palette().color(QPalette::Base));
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Placeholder->setPalette(grey);
    Placeholder->move(4, 3);
    Placeholder->setFixedHeight(kGridBoxHeight - 6);
    Placeholder->installEventFilter(this);

    Grid = new TStringGrid(this, 3, 2);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->cells().setFixedCols(0);
    // The one fixed row is the heading, row 0, which TListingGridDelegate leaves to the base
    // class.
    Grid->cells().setFixedRows(1);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->setItemDelegate(new TListingGridDelegate(Grid));
    // Wheel events reach the viewport first; eventFilter catches them there.
    Grid->viewport()->installEventFilter(this);
    // From here on m_listing works directly on the cells of this frame's grid, so it can serve
    // only one frame at a time.
    m_listing.Grid = &Grid->cells();
    Grid->onMouseDown = [this](Qt::MouseButton button, int x, int y) { GridMouseDownSortOrSelect(Grid, button, x, y); };
    // The handler is looked up at each double click, so a page may set or change it after
    // construction.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnGridDblClick)
            OnGridDblClick();
    });

    ListingPopup = new QMenu(this);
    ListingPopup->setObjectName(QStringLiteral("ListingPopup"));
    SeekBuildings1 = ListingPopup->addAction(QString::fromUtf8("nach Gebäude einschränken"));
    SeekBuildings1->setObjectName(QStringLiteral("SeekBuildings1"));
    SeekBuildings1->setCheckable(true);
    SeekBuildings1->setVisible(false);
    TopPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TopPanel, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ListingPopupPopup();
        ListingPopup->popup(TopPanel->mapToGlobal(pos));
    });
    connect(SeekBuildings1, &QAction::triggered, this, [this] { SeekBuildings1Click(); });
    connect(SeekCombo, &QComboBox::currentTextChanged, this, [this] { SeekComboChange(); });
    connect(HouseCombo, &QComboBox::currentIndexChanged, this, [this] { HouseComboChange(); });
    connect(SysCombo, &QComboBox::currentIndexChanged, this, [this] { SysComboChange(); });

    // When m_listing calls this, pending messages run, and a keystroke among them can start
    // another Refill inside the running one.
    m_listing.Pump = [] { ProcessMessagesCounted(); };
    ApplyLanguage();
}

// The grid is a child widget and is deleted after this body, while m_listing lives on; without the
// reset it would keep a pointer to cells that are gone.
TListingGridFrame::~TListingGridFrame()
{
    m_listing.Pump = nullptr;
    m_listing.Grid = nullptr;
}

void TListingGridFrame::ApplyLanguage()
{
    Placeholder->setText(QString::fromStdString(CoreText(kGridSeekHintText)));
    ArrangeTopControls();
}

// Takes the caption's sizeHint, which follows the text even if the label itself was not resized. A
// caption at 8 with a hint of 40 puts the boxes at 60; in a frame 300 wide they become 300 - 60 -
// 4 = 236 wide and the placeholder 118.
void TListingGridFrame::ArrangeTopControls()
{
    const int x = CaptionLabel->x() + CaptionLabel->sizeHint().width();
    const int w = std::max(40, width() - (x + 12) - 4);
    for (QComboBox* combo : {SeekCombo, HouseCombo, SysCombo}) {
        combo->move(x + 12, combo->y());
        combo->setFixedWidth(w);
    }
    Placeholder->move(8, Placeholder->y());
    Placeholder->setFixedWidth(w / 2);
    Placeholder->setVisible(!SeekCombo->isHidden() && SeekCombo->currentText().isEmpty());
}

// With the seek box at 1 and both filter boxes shown, these sit at 24 and 47, the panel ends at 70
// + 2 = 72 and the grid takes the rest, never less than 0.
void TListingGridFrame::FrameResize()
{
    TopPanel->setFixedWidth(width());
    int y = SeekCombo->y() + SeekCombo->height();
    if (!HouseCombo->isHidden()) {
        HouseCombo->move(HouseCombo->x(), y);
        InHouseLabel->move(8, y + 2);
        y += HouseCombo->height();
    }
    if (!SysCombo->isHidden()) {
        SysCombo->move(SysCombo->x(), y);
        InSysLabel->move(8, y + 2);
        y += SysCombo->height();
    }
    TopPanel->setFixedHeight(y + 2);
    Grid->setGeometry(0, y + 2, width(), std::max(0, height() - y - 2));
    ArrangeTopControls();
}

void TListingGridFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
    // Called after the layout, so the page finds the new sizes in place.
    if (OnResize)
        OnResize();
}

bool TListingGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Placeholder && event->type() == QEvent::MouseButtonPress) {
        SeekCombo->setFocus();
        return true;
    }
    if (watched == Grid->viewport() && event->type() == QEvent::Wheel) {
        bool handled = false;
        // If handled stays false, the event goes on to the grid, which scrolls in its usual way.
        GridWheelHandled(Grid, handled);
        return handled;
    }
    return QFrame::eventFilter(watched, event);
}

// Keeps a hidden box apart from an empty one: a hidden seek box gives nullopt, a shown one without
// text gives an empty string. Building is nullopt also when nothing is selected. KeySystem is read
// even from a hidden box, so KeySystemShown tells whether it counts.
void TListingGridFrame::takeFilters()
{
    m_listing.SeekText =
        SeekCombo->isHidden() ? std::nullopt : std::optional<std::string>(SeekCombo->currentText().toStdString());
    m_listing.Building = std::nullopt;
    if (!HouseCombo->isHidden() && HouseCombo->currentIndex() >= 0)
        m_listing.Building = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    m_listing.KeySystemShown = !SysCombo->isHidden();
    m_listing.KeySystem = static_cast<std::int32_t>(ComboSelectedObject(SysCombo, kAllEntries));
}

// With OnRefill set, the page does the whole job, column widths included. Otherwise the filters
// must be taken before m_listing refills; if that returns nothing, the seek items stay as they
// are.
void TListingGridFrame::Refill()
{
    if (OnRefill) {
        OnRefill();
        return;
    }
    takeFilters();
    if (const auto items = m_listing.Refill())
        SetSeekItems(*items);
    AutoSizeGridColumns(Grid, true, 300);
}

void TListingGridFrame::ClearContents()
{
    m_listing.ClearContents();
}

// Replaces the entries while the user may be typing. The filters are taken here too, because a
// refill through OnRefill does not pass takeFilters in Refill.
void TListingGridFrame::SetSeekItems(const std::vector<std::string>& items)
{
    takeFilters();
    SeekCombo->setProperty("Tag", 1);
    {
        // clear() and setEditText() change the text, and each change would call SeekComboChange
        // and so start a new Refill from within this one. The Tag of 1 holds off the same call.
        const QSignalBlocker block(SeekCombo);
        // clear() empties the edit field as well. With "mei" typed and the caret at 2, both are
        // put back so that the user can type on at that place.
        const QString typed = SeekCombo->currentText();
        const int caret = SeekCombo->lineEdit() ? SeekCombo->lineEdit()->cursorPosition() : 0;
        SeekCombo->clear();
        for (const std::string& item : items)
            SeekCombo->addItem(QString::fromStdString(item));
        // A phrase that is no entry gives index -1, which empties the field again; the text
        // therefore has to be set after the index.
        SeekCombo->setCurrentIndex(SeekCombo->findText(typed, Qt::MatchExactly));
        SeekCombo->setEditText(typed);
        if (SeekCombo->lineEdit())
            SeekCombo->lineEdit()->setCursorPosition(caret);
    }
    SeekCombo->setProperty("Tag", 0);
}

void TListingGridFrame::SeekComboChange()
{
    Placeholder->setVisible(!SeekCombo->isHidden() && SeekCombo->currentText().isEmpty());
    if (SeekCombo->isEnabled() && SeekCombo->property("Tag").toInt() == 0)
        Refill();
}

// Comes for changes by the program too; while the box is disabled they start no Refill.
void TListingGridFrame::HouseComboChange()
{
    if (HouseCombo->isEnabled())
        Refill();
}

void TListingGridFrame::SysComboChange()
{
    if (SysCombo->isEnabled())
        Refill();
}

void TListingGridFrame::SeekBuildings1Click()
{
    const bool on = SeekBuildings1->isChecked();
    if (on) {
        HouseCombo->show();
        InHouseLabel->show();
    } else {
        // Going back to the first entry while the box is still shown sends currentIndexChanged,
        // which refills the grid without the old choice. Hiding alone sends no such signal, and
        // the grid would stay filtered by a box no longer seen.
        HouseCombo->setCurrentIndex(HouseCombo->count() > 0 ? 0 : -1);
        HouseCombo->hide();
        InHouseLabel->hide();
    }
    FrameResize();
}

// Runs just before the menu opens, so a change of BuildingFilterAllowed shows at the next right
// click.
void TListingGridFrame::ListingPopupPopup()
{
    SeekBuildings1->setVisible(m_listing.BuildingFilterAllowed);
}
