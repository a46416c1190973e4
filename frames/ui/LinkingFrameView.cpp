/*
 * Draws one TLinkingFrame model as a list of links, or in link edit mode as a check list with
 * search box and building filter. Input goes to the model, and the model's Changed callback runs
 * apply(), which sets the widgets from the model's state. While apply() runs, m_applying and
 * signal blockers keep its own changes from returning as user input. A model has room for one
 * callback, so it can serve one view at a time, and it must outlive the view or be detached with
 * setModel(nullptr). FrameResize() places the child widgets by hand, without a layout.
 */
#include "frames/ui/LinkingFrameView.h"

#include "frames/LinkingFrameUnit.h"
#include "shell/WinHelpers.h"
#include "shell/ui/ComboHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

QString linkingText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Windows keeps red in the lowest byte and blue in the third. 0x00FF8000 therefore gives red 0,
// green 128 and blue 255.
QColor windowsColour(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Lists paint their area with Base, plain frames with Window, so both are set. Without
// autoFillBackground a child frame would not paint its Window colour.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Hands the same pointer back with its type, so an object can be created, named and stored in one
// expression. Works for widgets and actions alike.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TLinkingFrameView::TLinkingFrameView(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("LinkingFrame"));
    resize(278, 179);
    TopPanel = named(new QFrame(this), "TopPanel");
    TopPanel->setFrameShape(QFrame::Box);
    TitleLabel = named(new QLabel(linkingText("passt zu Türen ..."), TopPanel), "TitleLabel");
    TitleLabel2 = named(new QLabel(linkingText("in"), TopPanel), "TitleLabel2");
    TitleLabel2->hide();
    HouseCombo = named(new QComboBox(TopPanel), "HouseCombo");
    HouseCombo->setToolTip(linkingText("nach Gebäude einschränken: Gebäude auswählbar"));
    HouseCombo->hide();
    SeekCombo = named(new QComboBox(TopPanel), "SeekCombo");
    SeekCombo->setEditable(true);
    SeekCombo->setToolTip(linkingText("Suchbegriff eingeben: Name oder Bestandteil suchen"));
    SeekCombo->hide();
    CheckListBox = named(new QListWidget(this), "CheckListBox");
    CheckListBox->hide();
    Listbox = named(new QListWidget(this), "Listbox");
    Listbox->setToolTip(linkingText("Doppelklick zeigt die markierte Tür"));
    EdPanel = named(new QFrame(this), "EdPanel");
    EdPanel->hide();
    EdBtn = named(new QPushButton(linkingText("bearbeiten"), EdPanel), "EdBtn");
    EdBtn->resize(84, 25);
    // Two pixels wider on each side than the 84 by 25 button, which sits at 2, 2; the panel's
    // colour shows as a border around it.
    EdPanel->resize(88, 29);
    EdBtn->move(2, 2);
    SelectAllBtn = named(new QPushButton(linkingText("alle auswählen"), this), "SelectAllBtn");
    SelectNoneBtn = named(new QPushButton(linkingText("keinen auswählen"), this), "SelectNoneBtn");
    SelectAllBtn->setEnabled(false);
    SelectNoneBtn->setEnabled(false);
    setBackground(CheckListBox, windowsColour(kInputColour));
    setBackground(EdPanel, windowsColour(kInputColour));

    Popup = named(new QMenu(this), "Popup");
    Goto1 = named(Popup->addAction(linkingText("zur Tür wechseln")), "Goto1");
    Listbox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Listbox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right press selects the line under the mouse, none below the last line.
        QListWidgetItem* item = Listbox->itemAt(pos);
        Listbox->setCurrentItem(item);
        if (!item)
            Listbox->clearSelection();
        // The menu opens over empty space too, but then with its item disabled.
        Goto1->setEnabled(Listbox->currentItem() != nullptr && Listbox->currentItem()->isSelected());
        Popup->popup(Listbox->viewport()->mapToGlobal(pos));
    });
    connect(Goto1, &QAction::triggered, this, [this] { gotoSelected(Listbox); });
    ChecklistPopup = named(new QMenu(this), "ChecklistPopup");
    SelectByClipboardLockNr1 =
        named(ChecklistPopup->addAction(linkingText("Auswahl nach Schließungsnummern (aus Zwischenablage)")),
              "SelectByClipboardLockNr1");
    // Hidden until an owner of the view makes it visible. The check list's menu has no other item,
    // so the handler below opens no menu while this one is hidden.
    SelectByClipboardLockNr1->setVisible(false);
    CheckListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CheckListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (SelectByClipboardLockNr1->isVisible())
            ChecklistPopup->popup(CheckListBox->viewport()->mapToGlobal(pos));
    });
    connect(SelectByClipboardLockNr1, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->SelectByClipboardLockNumbers();
    });

    connect(Listbox, &QListWidget::itemDoubleClicked, this, [this] { gotoSelected(Listbox); });
    connect(CheckListBox, &QListWidget::itemDoubleClicked, this, [this] { gotoSelected(CheckListBox); });
    connect(CheckListBox, &QListWidget::itemChanged, this, &TLinkingFrameView::checkChanged);
    connect(SeekCombo, &QComboBox::editTextChanged, this, [this](const QString& phrase) {
        // setEditText() in apply() emits this signal as well; the flag keeps the model's own
        // phrase from being sent back to it.
        if (!m_applying && m_model && SeekCombo->isVisible() && SeekCombo->isEnabled())
            m_model->SetSeekPhrase(phrase.toStdString());
    });
    // activated is emitted for a choice by the user, not for a selection made in code, so apply()
    // can select the building without a guard here.
    connect(HouseCombo, &QComboBox::activated, this, [this] {
        if (m_model)
            m_model->SelectHouse(static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0)));
    });
    connect(SelectAllBtn, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->SelectAll(true);
    });
    connect(SelectNoneBtn, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->SelectAll(false);
    });
    // Gives the children their places before the first resize event arrives.
    FrameResize();
}

TLinkingFrameView::~TLinkingFrameView()
{
    // The callback captures this view; left in place, the next change of the model would call into
    // a destroyed object.
    if (m_model)
        m_model->Changed = nullptr;
}

// Lets go of the former model before taking the new one, so that one no longer redraws this view.
// Null is allowed: apply() then returns at once and the widgets keep their last content.
void TLinkingFrameView::setModel(TLinkingFrame* model)
{
    if (m_model)
        m_model->Changed = nullptr;
    m_model = model;
    if (m_model)
        m_model->Changed = [this] { apply(); };
    apply();
}

void TLinkingFrameView::setTab(QTabWidget* tabs, int index)
{
    m_tabs = tabs;
    m_tabIndex = index;
    // The model is told of its tab only here, so setModel() has to come before setTab(); otherwise
    // HasTab is not set by this view and apply() leaves the tab's text alone.
    if (m_model && tabs) {
        m_model->HasTab = true;
        // A caption the model already has wins; the tab's present text is taken only when there is
        // none.
        if (m_model->TabCaption.empty())
            m_model->TabCaption = tabs->tabText(index).toStdString();
    }
    apply();
}

void TLinkingFrameView::setTitle(const QString& title)
{
    TitleLabel->setText(title);
    // The title's width decides where the search box and the building box begin.
    FrameResize();
}

void TLinkingFrameView::setGotoTexts(const QString& hint, const QString& menuCaption)
{
    Listbox->setToolTip(hint);
    Goto1->setText(menuCaption);
}

void TLinkingFrameView::apply()
{
    if (!m_model)
        return;
    m_applying = true;
    const TLinkingFrame& m = *m_model;
    // Both lists occupy the same rectangle, so exactly one of them may be shown.
    Listbox->setVisible(!m.LinkEditMode);
    CheckListBox->setVisible(m.LinkEditMode);
    SeekCombo->setVisible(m.LinkEditMode);
    TitleLabel2->setVisible(m.LinkEditMode && m.ShowHouseFilter);
    HouseCombo->setVisible(m.LinkEditMode && m.ShowHouseFilter);
    SelectAllBtn->setEnabled(m.LinkEditMode);
    SelectNoneBtn->setEnabled(m.LinkEditMode);
    EdPanel->setVisible(!m.LinkEditMode && m.EditableLook);
    // Set on each run, because the model's EditableLook can change; without it the list returns to
    // the frame's own base colour.
    setBackground(Listbox, m.EditableLook ? windowsColour(kInputColour) : palette().color(QPalette::Base));
    // Writing the text moves the cursor to the end. While the user types, the model's phrase
    // usually equals the text already, and the comparison leaves the cursor where it is.
    if (SeekCombo->currentText().toStdString() != m.SeekPhrase)
        SeekCombo->setEditText(QString::fromStdString(m.SeekPhrase));

    {
        const QSignalBlocker block(Listbox);
        Listbox->clear();
        for (const TLinkLine& line : m.ViewLines) {
            auto* item = new QListWidgetItem(QString::fromStdString(line.text), Listbox);
            item->setData(Qt::UserRole, line.id);
        }
    }
    {
        const QSignalBlocker block(CheckListBox);
        // Remembered by position, not by record: after the lines have changed, the same row may
        // show another record. If the list became too short, no row is restored.
        const int row = CheckListBox->currentRow();
        CheckListBox->clear();
        for (const TLinkLine& line : m.CheckLines) {
            auto* item = new QListWidgetItem(QString::fromStdString(line.text), CheckListBox);
            item->setData(Qt::UserRole, line.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
        }
        if (row >= 0 && row < CheckListBox->count())
            CheckListBox->setCurrentRow(row);
    }
    {
        const QSignalBlocker block(HouseCombo);
        if (static_cast<int>(m.HouseEntries.size()) != HouseCombo->count()) {
            HouseCombo->clear();
            for (const auto& [name, id] : m.HouseEntries)
                addComboEntry(HouseCombo, QString::fromStdString(name), id);
        }
        ComboSelectObject(HouseCombo, m.Building, 0);
    }
    if (m_tabs && m_tabIndex >= 0 && m.HasTab)
        m_tabs->setTabText(m_tabIndex, QString::fromStdString(m.TabCaption));
    m_applying = false;
    FrameResize();
}

void TLinkingFrameView::checkChanged(QListWidgetItem* item)
{
    if (m_applying || !m_model || !item)
        return;
    // The model is given the row number, not the id. This works because apply() adds the rows in
    // the order of CheckLines, so the list must not be sorted or filtered on its own.
    m_model->SetChecked(CheckListBox->row(item), item->checkState() == Qt::Checked);
}

void TLinkingFrameView::gotoSelected(const QListWidget* list)
{
    if (!m_model)
        return;
    // apply() stored the record's id under UserRole in both lists, so one method serves both.
    // Without a current line nothing happens.
    if (const QListWidgetItem* item = list->currentItem())
        m_model->GotoRecord(item->data(Qt::UserRole).toInt());
}

void TLinkingFrameView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

// At the starting size of 278 by 179 the list gets 179 - 64 - 28 = 87 pixels from y 64, the two
// buttons are 137 wide at y 153, and the edit panel lands at 170, 118.
void TLinkingFrameView::FrameResize()
{
    const int w = width();
    const int h = height();
    TopPanel->setGeometry(0, 0, w, 61);
    TitleLabel->move(6, 4);
    // Has to come before the next step, which reads the label's width.
    TitleLabel->adjustSize();
    // A title 100 pixels wide puts the box at 112 and leaves it 278 - 112 - 4 = 162. A long title
    // is capped at half the width, so the box keeps its room.
    const int seekLeft = std::min(TitleLabel->width() + 12, w / 2);
    SeekCombo->setGeometry(seekLeft, 1, std::max(40, w - seekLeft - 4), 24);
    TitleLabel2->move(6, 34);
    HouseCombo->setGeometry(seekLeft, 31, std::max(40, w - seekLeft - 4), 24);
    const int buttons = 28;
    const int top = 64;
    // Never below 20 pixels: a frame 100 high would leave 8, and the list then reaches into the
    // button row.
    const int listHeight = std::max(20, h - top - buttons);
    Listbox->setGeometry(0, top, w, listHeight);
    CheckListBox->setGeometry(0, top, w, listHeight);
    SelectAllBtn->setGeometry(0, h - buttons + 2, w / 2 - 2, buttons - 4);
    SelectNoneBtn->setGeometry(w / 2 + 2, h - buttons + 2, w / 2 - 2, buttons - 4);
    EdPanel->move(w - EdPanel->width() - 20, top + listHeight - EdPanel->height() - 4);
    // The panel lies over the list's lower right corner and has to stay above it.
    EdPanel->raise();
}

// Creates a tab page filled by a new linking view and hands the page back through sheet. The tab
// widget owns the page and the page owns the view, so the caller frees neither. The view has no
// model yet and the tab no text; setModel() and then setTab() supply them.
TLinkingFrameView* addLinkSheet(QTabWidget* tabs, QWidget*& sheet, const char* sheetName, const char* frameName)
{
    sheet = new QWidget(tabs);
    sheet->setObjectName(QString::fromLatin1(sheetName));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TLinkingFrameView(sheet);
    frame->setObjectName(QString::fromLatin1(frameName));
    layout->addWidget(frame);
    tabs->addTab(sheet, QString());
    return frame;
}
