/*
 * Builds the key-ring list with its popup and the GHS check box, and keeps them in step with a
 * TKeyLinks model. User actions go to the model; the model answers through OnChanged, which runs
 * apply() and rebuilds the widgets. The m_applying flag breaks the loop between the two
 * directions. The view holds the model by reference and clears OnChanged when destroyed, so the
 * model must outlive it.
 */
#include "frames/ui/KeyRingListView.h"

#include "frames/KeyLinksUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

TKeyRingListView::TKeyRingListView(QWidget* owner, TKeyLinks& model) : QWidget(owner), m_model(model)
{
    setObjectName(QStringLiteral("KeyRingListView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    LinkKeysListBox = new QListWidget(this);
    LinkKeysListBox->setObjectName(QStringLiteral("LinkKeysListBox"));
    LinkKeysListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt delivers mouse presses on a list to its viewport, so a filter on the list itself would
    // not see the clicks on lines.
    LinkKeysListBox->viewport()->installEventFilter(this);
    column->addWidget(LinkKeysListBox);
    LinkKeysPopup = new QMenu(this);
    LinkKeysPopup->setObjectName(QStringLiteral("LinkKeysPopup"));
    ShowLinkedKey1 = LinkKeysPopup->addAction(QString::fromUtf8("Schlüssel anzeigen"));
    ShowLinkedKey1->setObjectName(QStringLiteral("ShowLinkedKey1"));
    RemoveKeyFromBunch1 = LinkKeysPopup->addAction(QString::fromUtf8("Schlüssel vom Bund entfernen"));
    RemoveKeyFromBunch1->setObjectName(QStringLiteral("RemoveKeyFromBunch1"));
    GhsDoorsDetailedCheck = new QCheckBox(QStringLiteral("GHS ausführlich"), this);
    GhsDoorsDetailedCheck->setObjectName(QStringLiteral("GhsDoorsDetailedCheck"));
    GhsDoorsDetailedCheck->hide();

    m_model.OnChanged = [this] { apply(); };
    connect(LinkKeysListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_applying)
            m_model.SelectRingKey(row);
    });
    connect(LinkKeysListBox, &QListWidget::itemDoubleClicked, this, [this] { (void)m_model.ShowLinkedKey1Click(); });
    connect(LinkKeysListBox, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const TLinkKeysPopupLook look = m_model.LinkKeysPopupPopup();
        ShowLinkedKey1->setEnabled(look.showLinkedKeyEnabled);
        RemoveKeyFromBunch1->setEnabled(look.removeKeyEnabled);
        LinkKeysPopup->popup(LinkKeysListBox->viewport()->mapToGlobal(pos));
    });
    connect(ShowLinkedKey1, &QAction::triggered, this, [this] { (void)m_model.ShowLinkedKey1Click(); });
    connect(RemoveKeyFromBunch1, &QAction::triggered, this, [this] { (void)m_model.RemoveKeyFromBunch1Click(); });
    // clicked comes from the user alone; the setChecked() in apply() emits toggled instead and so
    // does not call the model back.
    connect(GhsDoorsDetailedCheck, &QCheckBox::clicked, this,
            [this](bool checked) { m_model.GhsDoorsDetailedCheckClick(checked); });
    apply();
}

TKeyRingListView::~TKeyRingListView()
{
    m_model.OnChanged = nullptr;
}

void TKeyRingListView::placeGhsCheck(QWidget* topPanel)
{
    if (!topPanel)
        return;
    // The panel becomes the check box's parent and owner. setParent() also hides a widget, so the
    // visibility is set last.
    GhsDoorsDetailedCheck->setParent(topPanel);
    GhsDoorsDetailedCheck->adjustSize();
    GhsDoorsDetailedCheck->move(std::max(0, topPanel->width() - 140), 0);
    GhsDoorsDetailedCheck->setVisible(m_model.GhsCheckVisible);
}

bool TKeyRingListView::eventFilter(QObject* watched, QEvent* event)
{
    // A right-button press selects the line under the mouse (none when there is none).
    if (watched == LinkKeysListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const int row = LinkKeysListBox->indexAt(mouse->position().toPoint()).row();
            LinkKeysListBox->setCurrentRow(row);
            // setCurrentRow() stays silent when the row is already current, so the model is told
            // directly as well. Below the last line the row is -1.
            m_model.SelectRingKey(row);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TKeyRingListView::apply()
{
    // clear() and setCurrentRow() emit currentRowChanged. Without the flag the model would be told
    // of row -1 during the rebuild, before its SelectedRingKey is read below.
    m_applying = true;
    LinkKeysListBox->clear();
    for (const TLinkLine& line : m_model.RingKeys) {
        auto* item =
            new QListWidgetItem(QString::fromStdString(line.text).replace(QLatin1Char('\t'), QStringLiteral("  ")));
        item->setData(Qt::UserRole, line.id);
        LinkKeysListBox->addItem(item);
    }
    LinkKeysListBox->setCurrentRow(m_model.SelectedRingKey);
    GhsDoorsDetailedCheck->setChecked(m_model.GhsDetailed);
    // Until placeGhsCheck() has moved the check box, its parent is this view and it stays hidden.
    if (QWidget* panel = GhsDoorsDetailedCheck->parentWidget(); panel && panel != this) {
        GhsDoorsDetailedCheck->move(std::max(0, panel->width() - 140), 0);
        GhsDoorsDetailedCheck->setVisible(m_model.GhsCheckVisible);
    }
    m_applying = false;
}
