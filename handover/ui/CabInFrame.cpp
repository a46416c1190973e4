/*
 * Shows one line of controls per key cabinet and keeps them in a row list whose first entry is
 * built with the frame and reused, while later entries are made and deleted as needed. Loading
 * clears the rows, remembers the key and fills a row for each stored cabinet; saving reads the
 * controls back and hands them with the key to the cabinet-row functions. Each control carries its
 * row number in a property, so one event filter can follow the current row and answer typing in
 * view mode. Text changes in the figures and size changes both end in the same layout step. A
 * callback tells the owner when the rows change.
 */
#include "handover/ui/CabInFrame.h"

#include "foundation/ItemListUnit.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/MouseOverUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ControlLooks.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <initializer_list>

namespace
{

constexpr int kCabInRowHeight = 24;
constexpr int kCabInDesignWidth = 329;
constexpr int kCabInDesignHeight = 26;
// The design's width of a row's count and total; wider for a figure that needs it.
constexpr int kCabInFigureWidth = 34;
// Strips the kind of control from a tag and leaves the row index: 0x2000003, the count box of row
// 3, gives 3.
constexpr int kTagRowMask = 0x0FFFFFF;
const char* const kTagProperty = "tag";

QLineEdit* placedEdit(QWidget* parent, int left, int width, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, kCabInRowHeight);
    SetEditReadOnly(edit);
    return edit;
}

// A row's count and total are figures, below 0 too: what is typed is one, or the keystroke is refused with the word
// that says what the field takes.
void takeSignedFigures(QLineEdit* count, QLineEdit* total)
{
    for (QLineEdit* figure : {count, total})
        setFigureLimit(figure, {-kLargestFigure, kLargestFigure, {}});
}

QComboBox* makeCombo(QWidget* parent, int width, int top)
{
    auto* combo = new QComboBox(parent);
    combo->setGeometry(0, top, width, kCabInRowHeight);
    combo->setEnabled(false);
    return combo;
}

// True for a single plain letter, digit or space. Tab carries a control character and the arrow
// keys carry no text, so moving about in a read-only field is not taken for typing.
bool typedCharacter(const QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() != 1)
        return false;
    const QChar c = typed[0];
    const bool letter =
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    return c == QLatin1Char(' ') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || letter;
}

} // namespace

TCabInFrame::TCabInFrame(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("CabInFrame"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    resize(kCabInDesignWidth, kCabInDesignHeight);

    CabinetCombo = makeCombo(this, 181, 0);
    CabinetCombo->setObjectName(QStringLiteral("CabinetCombo"));
    PosEd = placedEdit(this, 186, 71, 0);
    PosEd->setObjectName(QStringLiteral("PosEd"));
    CntEd = placedEdit(this, 262, kCabInFigureWidth, 0);
    CntEd->setObjectName(QStringLiteral("CntEd"));
    TotalEd = placedEdit(this, 294, kCabInFigureWidth, 0);
    TotalEd->setObjectName(QStringLiteral("TotalEd"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MoreLines1 = PopupMenu1->addAction(QString::fromStdString(CabInFrameText(kCabTextMoreLines)));
    MoreLines1->setObjectName(QStringLiteral("MoreLines1"));
    connect(MoreLines1, &QAction::triggered, this, [this] { MoreLines1Click(); });

    // Row 0 shares its controls with the public members. It has to be in the list before
    // ClearRows, which trims the list to this one entry, and before any text change reaches
    // fitFigures.
    m_rows.push_back({CabinetCombo, CntEd, TotalEd, PosEd});
    takeSignedFigures(CntEd, TotalEd);
    for (QLineEdit* figure : {CntEd, TotalEd})
        connect(figure, &QLineEdit::textChanged, this, [this] { fitFigures(); });
    wireControl(CabinetCombo, kComboTag);
    wireControl(CntEd, kCountTag);
    wireControl(TotalEd, kTotalTag);
    wireControl(PosEd, kHookTag);
    ClearRows(false);
}

// The callback is dropped first, so nothing that happens while the rows go can call the owner. Row
// 0 stays for Qt to delete as a child of the frame.
TCabInFrame::~TCabInFrame()
{
    OnRowsChanged = nullptr;
    ClearRows(false);
}

// Gives a control its tag, the event filter and the shared popup menu. The tag must hold the row's
// index in m_rows, as the current row is read from it.
void TCabInFrame::wireControl(QWidget* control, int tag)
{
    control->setProperty(kTagProperty, tag);
    control->installEventFilter(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& pos) {
        // Sets the menu entry's state before the menu appears, as nothing else here does so on
        // opening.
        PopupMenu1Popup();
        PopupMenu1->popup(control->mapToGlobal(pos));
    });
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // filling a combo leaves the current row alone.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo](int) { EdEnter(combo); });
    }
}

// Deletes the rows from index 1 up and empties row 0, whose combo is then without items and counts
// as cabinet 0. The key is reset as well, so a caller that goes on with a key has to set it
// afterwards.
void TCabInFrame::ClearRows(bool notify)
{
    m_key = 0;
    m_currentRow = -1;
    for (std::size_t i = 1; i < m_rows.size(); ++i) {
        delete m_rows[i].combo;
        delete m_rows[i].count;
        delete m_rows[i].total;
        delete m_rows[i].hook;
    }
    // The deleted rows must leave the list before the fields below are cleared: clearing a figure
    // that had text runs fitFigures, which walks every row in the list.
    m_rows.resize(1);
    CntEd->clear();
    TotalEd->clear();
    PosEd->clear();
    CabinetCombo->clear();
    // Puts the standard hints back, since setValue may have replaced one with a value too long for
    // its field.
    ApplyHints();
    resize(width(), kCabInDesignHeight);
    m_rowPitch = CabinetCombo->height() + 4;
    if (notify)
        notifyRowsChanged();
}

// The old height is taken before clearing, so the answer covers the whole change: going from one
// row to three takes the frame from 26 to 82 pixels and returns 56. The owner is called only when
// the height differs.
int TCabInFrame::LoadRows(std::int32_t key)
{
    const int oldHeight = height();
    ClearRows(false);
    // Set after ClearRows, which zeroes it, and before AddRow, which reads the link values of this
    // key.
    m_key = key;
    const std::vector<TCabinetRow> rows = LoadCabinetRows(key);
    if (rows.empty())
        AddRow(0, 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        AddRow(static_cast<int>(i), rows[i].cabinet);
    if (height() != oldHeight)
        notifyRowsChanged();
    return height() - oldHeight;
}

// An index equal to the row count appends a row, a smaller one refills the existing row, and a
// negative or larger one is ignored. Without a cabinet or an open database the three fields stay
// empty.
void TCabInFrame::AddRow(int index, std::int32_t cabinet)
{
    if (index < 0 || index > RowCount())
        return;
    if (index == RowCount()) {
        // With a combo height of 24 the pitch is 28, so row 2 starts at 56.
        const int top = index * m_rowPitch;
        Row row;
        row.combo = makeCombo(this, CabinetCombo->width(), top);
        // The new fields copy row 0's current widths, which fitFigures may have changed from the
        // design's.
        row.hook = placedEdit(this, PosEd->x(), PosEd->width(), top);
        row.count = placedEdit(this, CntEd->x(), CntEd->width(), top);
        row.total = placedEdit(this, TotalEd->x(), TotalEd->width(), top);
        takeSignedFigures(row.count, row.total);
        // Tab goes on from the row above, left to right as the row stands, before what follows the rows.
        QWidget* previous = m_rows.back().total;
        for (QWidget* control : std::initializer_list<QWidget*>{row.combo, row.hook, row.count, row.total}) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
        wireControl(row.combo, kComboTag + index);
        wireControl(row.count, kCountTag + index);
        wireControl(row.total, kTotalTag + index);
        wireControl(row.hook, kHookTag + index);
        m_rows.push_back(row);
        for (QLineEdit* figure : {row.count, row.total})
            connect(figure, &QLineEdit::textChanged, this, [this] { fitFigures(); });
        resize(width(), height() + m_rowPitch);
        // Widgets added to a parent that is already visible stay hidden until they are shown
        // explicitly.
        for (QWidget* control : {static_cast<QWidget*>(row.combo), static_cast<QWidget*>(row.count),
                                 static_cast<QWidget*>(row.total), static_cast<QWidget*>(row.hook)})
            control->show();
    }
    const Row& row = m_rows[static_cast<std::size_t>(index)];
    row.count->clear();
    row.total->clear();
    row.hook->clear();
    fillCombo(row.combo, cabinet);
    if (cabinet == 0)
        return;
    TMiniDB* db = MainDB;
    if (!db || !db->isOpen())
        return;
    setValue(row.count, db->getLinkAttr(m_key, cabinet, "ct"), kCabTextCountHint);
    setValue(row.total, db->getLinkAttr(m_key, cabinet, "tl"), kCabTextTotalHint);
    setValue(row.hook, CabinetPosition(m_key, cabinet), kCabTextHookHint);
}

// Rebuilds the choices with "-" (cabinet 0) on top. An id that is not among them makes findData
// answer -1, which the max turns into the "-" entry.
void TCabInFrame::fillCombo(QComboBox* combo, std::int32_t selected)
{
    combo->clear();
    combo->addItem(QStringLiteral("-"), 0);
    for (const auto& [name, id] : CabinetChoices(selected))
        combo->addItem(QString::fromStdString(name), id);
    combo->setCurrentIndex(std::max(0, combo->findData(selected)));
}

void TCabInFrame::setValue(QLineEdit* edit, const std::string& text, int hintText)
{
    edit->setText(QString::fromStdString(text));
    ShrinkFontToFit(edit);
    // Measured after the font was shrunk. If the text is still wider than the field less 6 pixels,
    // the hint shows the full value instead of the field's description.
    const bool fits = QFontMetrics(edit->font()).horizontalAdvance(edit->text()) <= edit->width() - 6;
    mouseEvents().setHintText(edit, fits ? CabInFrameText(hintText) : text);
}

std::int32_t TCabInFrame::comboCabinet(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

bool TCabInFrame::GetRowControls(int index, QComboBox*& combo, QLineEdit*& count, QLineEdit*& total,
                                 QLineEdit*& hook) const
{
    // Cleared up front, so a caller with an index out of range gets null pointers and not its old
    // ones.
    combo = nullptr;
    count = total = hook = nullptr;
    if (index < 0 || index >= RowCount())
        return false;
    const Row& row = m_rows[static_cast<std::size_t>(index)];
    combo = row.combo;
    count = row.count;
    total = row.total;
    hook = row.hook;
    return combo && count && total && hook;
}

// Rows left on "-" are included with cabinet 0, so positions in the result match the row indexes,
// as CurrentCabinet needs for m_currentRow.
std::vector<TCabinetRow> TCabInFrame::Rows() const
{
    std::vector<TCabinetRow> rows;
    for (const Row& row : m_rows)
        rows.push_back({comboCabinet(row.combo), row.count->text().toStdString(), row.total->text().toStdString(),
                        row.hook->text().toStdString()});
    return rows;
}

std::unique_ptr<TItemList> TCabInFrame::SelectedCabinets() const
{
    auto cabinets = std::make_unique<TItemList>();
    for (const Row& row : m_rows)
        if (const std::int32_t cabinet = comboCabinet(row.combo))
            (void)cabinets->add(cabinet);
    return cabinets;
}

void TCabInFrame::PresetCabinet(std::int32_t cabinet)
{
    if (cabinet == 0 || SelectedCabinets()->count() > 0)
        return;
    fillCombo(CabinetCombo, cabinet);
}

bool TCabInFrame::SaveRows(std::string& errorText, bool checkOnly)
{
    return SaveCabinetRows(m_key, Rows(), errorText, checkOnly);
}

std::int32_t TCabInFrame::CurrentCabinet() const
{
    return CurrentCabinetOfRows(m_key, Rows(), m_currentRow);
}

// Sees to it that at least one row is free for another cabinet: when each row has one, an empty
// row is appended; when one stands on "-", nothing is added. Calling it again in edit mode is
// therefore harmless to the row count.
void TCabInFrame::EnterEditMode()
{
    m_editMode = true;
    bool everyRowHasCabinet = true;
    for (const Row& row : m_rows)
        everyRowHasCabinet = everyRowHasCabinet && comboCabinet(row.combo) != 0;
    if (everyRowHasCabinet) {
        AddRow(RowCount(), 0);
        notifyRowsChanged();
    }
    RefillCabinetCombos();
    for (const Row& row : m_rows) {
        SetComboEditable(row.combo);
        SetEditEditable(row.count);
        SetEditEditable(row.total);
        SetEditEditable(row.hook);
    }
    // A count of 1 means that the combo holds only "-", so there is no cabinet to choose and the
    // hint says so.
    mouseEvents().setHintText(CabinetCombo, CabinetCombo->count() <= 1 ? CabInFrameText(kCabTextMakeCabinets) : "");
}

void TCabInFrame::EnterViewMode()
{
    m_editMode = false;
    for (const Row& row : m_rows) {
        SetComboReadOnly(row.combo);
        SetEditReadOnly(row.count);
        SetEditReadOnly(row.total);
        SetEditReadOnly(row.hook);
    }
    mouseEvents().setHintText(CabinetCombo, "");
}

void TCabInFrame::ApplyHints()
{
    mouseEvents().setHintText(CntEd, CabInFrameText(kCabTextCountHint));
    mouseEvents().setHintText(TotalEd, CabInFrameText(kCabTextTotalHint));
    mouseEvents().setHintText(PosEd, CabInFrameText(kCabTextHookHint));
    MoreLines1->setText(QString::fromStdString(CabInFrameText(kCabTextMoreLines)));
}

void TCabInFrame::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ApplyHints();
}

// The selected id is read before fillCombo clears the items, so the choice survives if the cabinet
// is still offered.
void TCabInFrame::RefillCabinetCombos()
{
    for (const Row& row : m_rows)
        fillCombo(row.combo, comboCabinet(row.combo));
}

int TCabInFrame::rowOfControl(const QObject* control) const
{
    const QVariant tag = control ? control->property(kTagProperty) : QVariant();
    return tag.isValid() ? (tag.toInt() & kTagRowMask) : -1;
}

// The row stays current after the focus leaves it, so CurrentCabinet still answers for it when a
// command elsewhere has the focus.
void TCabInFrame::EdEnter(QWidget* control)
{
    const int row = rowOfControl(control);
    if (row >= 0)
        m_currentRow = row;
}

void TCabInFrame::EdExit(QWidget*)
{
    mouseEvents().hideHoverPanel();
}

// Answers typing into a read-only field in view mode with a message. Combos, other keys and
// everything in edit mode go on to the control.
bool TCabInFrame::EdKeyPress(QWidget* control, QKeyEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (m_editMode || !edit || !edit->isReadOnly() || !typedCharacter(event))
        return false;
    ShowNotInEditModeMsg();
    return true;
}

// Row 0 stands for the common widths: if the widest figures need no other width, nothing moves.
// Widths also shrink again, down to the design's, when a long figure goes.
void TCabInFrame::fitFigures()
{
    int count = kCabInFigureWidth;
    int total = kCabInFigureWidth;
    for (const Row& row : m_rows) {
        count = std::max(count, figureFieldWidth(row.count, 0));
        total = std::max(total, figureFieldWidth(row.total, 0));
    }
    if (count == CntEd->width() && total == TotalEd->width())
        return;
    for (const Row& row : m_rows) {
        row.count->resize(count, row.count->height());
        row.total->resize(total, row.total->height());
    }
    // Called directly because the frame's own size has not changed, so no resize event would come.
    FrameResize();
}

// Places the figures from the right edge and divides the rest between combo and hook at 181 to 71.
// At a width of 329 with figures of 34, total starts at 295 and count at 261; the scale 251/252
// gives a combo of 180 and a hook of 70 starting at 186.
void TCabInFrame::FrameResize()
{
    const int a = width() - TotalEd->width();
    const int b = a - CntEd->width();
    const float scale = static_cast<float>(b - 10) / 252.0F;
    const int comboWidth = static_cast<int>(scale * 181.0F);
    const int hookWidth = static_cast<int>(scale * 71.0F);
    const int hookLeft = b - 5 - hookWidth;
    for (const Row& row : m_rows) {
        row.total->move(a, row.total->y());
        row.count->move(b, row.count->y());
        row.hook->setGeometry(hookLeft, row.hook->y(), hookWidth, row.hook->height());
        row.combo->resize(comboWidth, row.combo->height());
    }
}

// A new row starts read-only and disabled, so the current mode is entered again to give its
// controls the right state. The row just added is empty, so EnterEditMode adds no second one.
void TCabInFrame::MoreLines1Click()
{
    AddRow(RowCount(), 0);
    notifyRowsChanged();
    if (m_editMode)
        EnterEditMode();
    else
        EnterViewMode();
}

void TCabInFrame::PopupMenu1Popup()
{
    MoreLines1->setEnabled(m_editMode);
    mouseEvents().hideHoverPanel();
}

void TCabInFrame::notifyRowsChanged()
{
    if (OnRowsChanged)
        OnRowsChanged();
}

// Runs for the tagged controls of the rows. Only a key press answered by EdKeyPress is swallowed;
// focus events are noted and still reach the control.
bool TCabInFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && rowOfControl(control) >= 0) {
        switch (event->type()) {
        case QEvent::FocusIn:
            EdEnter(control);
            break;
        case QEvent::FocusOut:
            EdExit(control);
            break;
        case QEvent::KeyPress:
            if (EdKeyPress(control, static_cast<QKeyEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TCabInFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}
