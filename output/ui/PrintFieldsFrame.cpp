/*
 * Shows a check list of printable fields whose order and ticks the user changes, and stores the
 * result for the handover protocols. LoadLines fills the list, the arrows and ticks change it, and
 * Lines reads it back in its current order for FieldsText. The Save button is enabled only by a
 * user action; m_loading keeps changes made by code from counting as one. The base frame stores
 * nothing itself: the derived frame connects the button, saves, refreshes the views and closes the
 * window.
 */
#include "output/ui/PrintFieldsFrame.h"

#include "foundation/LngUnit.h"
#include "foundation/ui/UpDown.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreTexts.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace
{

// The field number travels with the list item, so it stays with its text when the line is moved.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kFieldsWidth = 330;
constexpr int kHeight = 350;
constexpr int kFieldsButtonHeight = 28;

QString translated(std::string_view german)
{
    return QString::fromStdString(TranslateFromGerman(german).Text);
}

// Becomes null by itself when the frame is destroyed, which lets the chooser be opened again.
QPointer<THandoverProtocolFieldsFrame> gOpenProtocolFields;

} // namespace

TPrintFieldsFrame::TPrintFieldsFrame(QWidget* owner) : TContentFrame(owner)
{
    setObjectName(QStringLiteral("PrintFieldsFrame"));
    GroupBox = new QGroupBox(translated(" Zu druckende Felder "), this);
    Box = new QListWidget(GroupBox);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setSelectionMode(QAbstractItemView::SingleSelection);
    // Its two arrows move the selected line.
    UpDown = new TUpDown(GroupBox, Qt::Vertical, QSize(28, 22));
    UpDown->setObjectName(QStringLiteral("UpDown"));
    SavePanel = new QFrame(this);
    SaveBtn = new QPushButton(translated("Speichern"), SavePanel);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setAutoDefault(false);
    SaveBtn->setEnabled(false);

    connect(UpDown, &TUpDown::stepped, this, [this](bool up) { UpDownClick(up); });
    // itemChanged is also sent when code sets an item's data, flags or check state, so
    // BoxClickCheck has to tell loading from a click.
    connect(Box, &QListWidget::itemChanged, this, [this] { BoxClickCheck(); });
    connect(Box, &QListWidget::itemDoubleClicked, this, [this] { BoxDblClick(); });
    SetDesiredSize(kFieldsWidth, kHeight);
    resize(kFieldsWidth, kHeight);
    FrameResize();
}

TPrintFieldsFrame::~TPrintFieldsFrame()
{
    beginDestruction();
}

void TPrintFieldsFrame::resizeEvent(QResizeEvent* event)
{
    TContentFrame::resizeEvent(event);
    FrameResize();
}

void TPrintFieldsFrame::FrameResize()
{
    // At the start size of 330 x 350 the group is 310 x 296 and the list 254 x 262; the button
    // panel is 44 high and begins at 306, just below the group's end at 302. The lower limits keep
    // the sizes positive when the frame gets very small.
    const int groupWidth = std::max(100, width() - 20);
    const int panelHeight = kFieldsButtonHeight + 16;
    const int groupHeight = std::max(80, height() - panelHeight - 10);
    GroupBox->setGeometry(10, 6, groupWidth, groupHeight);
    Box->setGeometry(10, 24, groupWidth - 56, groupHeight - 34);
    // The arrows as large as they ask to be (with the frame they show while they have the focus), beside the list's
    // middle.
    const QSize arrows = UpDown->sizeHint();
    UpDown->setGeometry(groupWidth - 10 - arrows.width(), 24 + (groupHeight - 34 - arrows.height()) / 2, arrows.width(),
                        arrows.height());
    SavePanel->setGeometry(0, height() - panelHeight, width(), panelHeight);
    SaveBtn->setGeometry(width() - 130, 8, 120, kFieldsButtonHeight);
}

void TPrintFieldsFrame::LoadLines(const TPrintFieldLines& lines)
{
    // Without this flag, giving the new items their check states would enable the Save button
    // before the user did anything.
    m_loading = true;
    Box->clear();
    for (const TPrintFieldLine& line : lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.Text), Box);
        item->setData(kNumberRole, line.Number);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(line.Checked ? Qt::Checked : Qt::Unchecked);
    }
    m_loading = false;
    // Freshly loaded lines count as unchanged, even if the user had edited the previous ones.
    SaveBtn->setEnabled(false);
}

void TPrintFieldsFrame::LoadFields(const std::vector<std::int32_t>& fields, const std::string& storedText,
                                   std::string (*fieldText)(std::int32_t field))
{
    LoadLines(LoadFieldLines(fields, storedText, fieldText));
}

TPrintFieldLines TPrintFieldsFrame::Lines() const
{
    TPrintFieldLines lines;
    for (int i = 0; i < Box->count(); ++i) {
        const QListWidgetItem* item = Box->item(i);
        lines.push_back(
            {item->data(kNumberRole).toInt(), item->text().toStdString(), item->checkState() == Qt::Checked});
    }
    return lines;
}

std::string TPrintFieldsFrame::FieldsText(std::vector<std::int32_t>* numbers, bool allLines) const
{
    return FieldLinesText(Lines(), numbers, allLines);
}

void TPrintFieldsFrame::UpDownClick(bool up)
{
    const int from = Box->currentRow();
    const int to = up ? from - 1 : from + 1;
    // With no selection the row is -1, and a step down would give the valid looking target 0, so
    // the source row is tested as well. The first line can't go up, nor the last one down.
    if (from < 0 || to < 0 || to >= Box->count())
        return;
    m_loading = true;
    // takeItem hands the item over to this method, so it must go back into the list. The target
    // needs no correction for the gap: in A, B, C, moving B from 1 to 2 leaves A, C, and inserting
    // at 2 gives A, C, B.
    QListWidgetItem* item = Box->takeItem(from);
    Box->insertItem(to, item);
    m_loading = false;
    Box->setCurrentRow(to);
    SaveBtn->setEnabled(true);
}

void TPrintFieldsFrame::BoxDblClick()
{
    // A double click enables saving without changing a line, so the list can also be stored as it
    // stands.
    SaveBtn->setEnabled(true);
}

void TPrintFieldsFrame::BoxClickCheck()
{
    if (!m_loading)
        SaveBtn->setEnabled(true);
}

THandoverProtocolFieldsFrame::THandoverProtocolFieldsFrame(QWidget* owner) : TPrintFieldsFrame(owner)
{
    setObjectName(QStringLiteral("HandoverProtocolFieldsFrame"));
    // Connected here and not in the base class, because only the derived frame knows where its
    // choice is stored.
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
}

THandoverProtocolFieldsFrame::~THandoverProtocolFieldsFrame()
{
    beginDestruction();
}

void THandoverProtocolFieldsFrame::SaveBtnClick()
{
    // Disabled first, so that a second click can't start another save while the message is open.
    SaveBtn->setEnabled(false);
    if (!SaveHandoverProtocolFields(FieldsText(nullptr, true)))
        ShowFileAccessBlockedMsg();
    // Runs after the attempt to store; a refused save still refreshes the views and closes the
    // window.
    RefreshAllViews(false);
    if (TWindowFrame* host = hostFrame())
        host->CloseWithResult(kModalClose);
}

int ShowHandoverProtocolFields(QWidget* ownerForm)
{
    // Both refusals come before anything is created, so there is nothing to clean up.
    if (gOpenProtocolFields || !TContentForm::formOf(ownerForm))
        return 0;
    auto* frame = new THandoverProtocolFieldsFrame(ownerForm);
    gOpenProtocolFields = frame;
    frame->SetDesiredSize(kFieldsWidth, kHeight);
    frame->resize(kFieldsWidth, kHeight);
    frame->LoadLines(HandoverProtocolFieldLines());
    TWindowFrame* window = ShowInWindowFrame(frame, ownerForm, 2, true);
    // No window took the frame over, so it is freed here, which also clears gOpenProtocolFields.
    if (!window) {
        delete frame;
        return 0;
    }
    const QPointer<TWindowFrame> guard(window);
    window->footPanel()->hide();
    window->SetCaption("Ausleihübersicht");
    window->FitToContent();
    window->Centre();
    const QPointer<THandoverProtocolFieldsFrame> frameGuard(frame);
    const int result = window->ShowModal(frame->Box);
    // The modal loop handles other events, and the window may be gone when it ends. The guards
    // turn null in that case, and also when deleting the window has already destroyed the frame,
    // so neither is deleted twice.
    if (guard)
        delete guard.data();
    if (frameGuard)
        delete frameGuard.data();
    return result;
}
