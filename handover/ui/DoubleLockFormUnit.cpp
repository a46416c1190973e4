/*
 * Lists the partner keys of one key and lets the user add, remove or annotate the pairs behind
 * them. Fill rebuilds the grid from MainDB and leaves each partner's id on its row;
 * selectedPartner reads that id back for the handlers. The handlers pass CurrentKey and the
 * partner to the double-lock functions and run Fill again after a change, so the grid is never
 * patched in place. A single window is held in g_doubleLockForm; DoubleLockFormFor makes it on
 * first need and refills it for every later key.
 */
#include "handover/ui/DoubleLockFormUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "handover/DoubleLockEdit.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "handover/ui/FormWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Asked of a pair's id, this link kind yields the keys that belong to the pair.
constexpr std::uint8_t kLinkMembers = 16;
constexpr int kListChars = 40;
constexpr int kTextConfirmRemoval = 46;
constexpr int kTextExplanation = 48;

// A QPointer, because the main window is the parent: if that deletes the form, the pointer turns
// null and the next request makes a new one.
QPointer<TDoubleLockForm> g_doubleLockForm;

// Cuts to kListChars first and trims afterwards, so a blank left at the cut goes too. It uses
// MainDB unchecked; callers test it first.
QString listText(std::int32_t id)
{
    return formText(MainDB->getListText(id, false)).left(kListChars).trimmed();
}

// Buttons in a QDialog are auto-default unless told otherwise; switching that off keeps Enter from
// pressing one of them.
QPushButton* doubleLockButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TDoubleLockForm::TDoubleLockForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DoubleLockForm"));
    setWindowTitle(QStringLiteral("Doppelverschluss"));
    resize(598, 275);

    auto* layout = new QVBoxLayout(this);
    KeyLabel = new QLabel(this);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    QFont bold = KeyLabel->font();
    bold.setBold(true);
    KeyLabel->setFont(bold);
    layout->addWidget(KeyLabel);
    StaticText = new QLabel(this);
    StaticText->setObjectName(QStringLiteral("StaticText"));
    StaticText->setWordWrap(true);
    layout->addWidget(StaticText);

    Grid = new QTableWidget(1, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setColumnWidth(0, 238);
    Grid->setColumnWidth(1, 275);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false); // one line in the row, cut with an ellipsis
    layout->addWidget(Grid, 1);

    auto* buttons = new QHBoxLayout;
    AddKeyBtn = doubleLockButton(this, "AddKeyBtn", QStringLiteral("aus Merkliste hinzufügen"));
    RemBtn = doubleLockButton(this, "RemBtn", QStringLiteral("Bemerkung"));
    DelKeyBtn = doubleLockButton(this, "DelKeyBtn", QStringLiteral("Schlüssel entfernen"));
    buttons->addWidget(AddKeyBtn);
    buttons->addStretch(1);
    buttons->addWidget(RemBtn);
    buttons->addWidget(DelKeyBtn);
    layout->addLayout(buttons);

    connect(AddKeyBtn, &QPushButton::clicked, this, [this] { AddKeyBtnClick(); });
    connect(RemBtn, &QPushButton::clicked, this, [this] { RemBtnClick(); });
    connect(DelKeyBtn, &QPushButton::clicked, this, [this] { DelKeyBtnClick(); });
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { GridClick(); });

    (void)lngRegisterForm(this);
}

// Walks two levels of links: from the key to its pairs, then from each pair to its member keys.
// With key 0 or no database the window is emptied and only the heading word stays in the label.
void TDoubleLockForm::Fill(std::int32_t key)
{
    CurrentKey = key;
    KeyLabel->setText(formText(ItemKindWord(kKindKey, false).Text + ":  ") +
                      (key && MainDB ? listText(key) : QString()));
    Grid->clearContents();
    Grid->setRowCount(0);
    if (key != 0 && MainDB) {
        TItemList pairs;
        MainDB->getLinks(key, kKindDoubleLock, pairs);
        for (TItemValue pair : pairs) {
            const auto pairId = static_cast<std::int32_t>(pair);
            TItemList members;
            MainDB->getLinks(pairId, kLinkMembers, members);
            for (TItemValue member : members) {
                const auto partner = static_cast<std::int32_t>(member);
                // A pair lists the shown key among its members as well. For key 5, a pair with
                // members 5 and 9 gives one row, for 9.
                if (partner == key)
                    continue;
                const int row = Grid->rowCount();
                Grid->insertRow(row);
                auto* partnerItem = new QTableWidgetItem(listText(partner));
                // The id sits on the item of column 0 only, which is why selectedPartner looks for
                // that column. The remark in column 1 belongs to the pair, not to the partner.
                partnerItem->setData(Qt::UserRole, partner);
                Grid->setItem(row, 0, partnerItem);
                Grid->setItem(row, 1, new QTableWidgetItem(formText(MainDB->getField(pairId, "n"))));
            }
        }
    }
    // The grid keeps at least one row.
    if (Grid->rowCount() == 0)
        Grid->setRowCount(1);
    // The buttons are switched off explicitly, since clearing a selection that is already empty
    // sends no signal and GridClick would not run.
    Grid->clearSelection();
    RemBtn->setEnabled(false);
    DelKeyBtn->setEnabled(false);
}

// selectedItems returns only cells that hold an item, so selecting the blank filler row of an
// empty grid gives 0.
std::int32_t TDoubleLockForm::selectedPartner() const
{
    const QList<QTableWidgetItem*> selected = Grid->selectedItems();
    for (const QTableWidgetItem* item : selected)
        if (item->column() == 0)
            return item->data(Qt::UserRole).toInt();
    return 0;
}

void TDoubleLockForm::GridClick()
{
    const bool partner = selectedPartner() != 0;
    RemBtn->setEnabled(partner);
    DelKeyBtn->setEnabled(partner);
}

// Links every usable basket row with the current key; headings and rows without a record are
// passed over, and the grid is refilled once at the end rather than per row.
void TDoubleLockForm::AddKeyBtnClick()
{
    if (CurrentKey == 0)
        return;
    // A basket never opened has nothing to offer yet: it is opened for the user to fill.
    const TBasketTable* basket = BasketTableOfWindow(false);
    if (!basket) {
        ShowBasketForm();
        return;
    }
    bool made = false;
    // Row 0 is skipped. The link call stands left of the || so that it runs for every row; with
    // made in front, the first success would short-circuit the remaining ones away.
    for (int i = 1; i < basket->count(); ++i)
        if (const TBasketRow* r = basket->basketRow(i); r && r->Kind != kRowHeading && r->Record != 0)
            made = LinkDoubleLock(static_cast<std::int32_t>(r->Record), CurrentKey, "") == dlDone || made;
    if (made)
        Fill(CurrentKey);
    ClearBasket();
}

void TDoubleLockForm::DelKeyBtnClick()
{
    const std::int32_t partner = selectedPartner();
    if (partner == 0 || askYesCancel(lngNumberedText(kTextConfirmRemoval)) != mrYes)
        return;
    // Depends on the order of the result values: only those below dlUnchanged lead to a refill.
    if (UnlinkDoubleLock(CurrentKey, partner) < dlUnchanged)
        Fill(CurrentKey);
}

// The remark is kept in field "n" of the pair's own record, the field Fill shows in column 1, so
// the pair must be found from its two keys first.
void TDoubleLockForm::RemBtnClick()
{
    const std::int32_t pair = FindDoubleLock(CurrentKey, selectedPartner());
    if (pair == 0)
        return;
    std::string remark = MainDB->getField(pair, "n");
    if (!inputDialog(TranslateFromGerman("Bemerkung").Text, remark, true))
        return;
    if (RenameDoubleLock(pair, remark, this))
        Fill(CurrentKey);
}

// Null until DoubleLockFormFor has made the window, and again once it is deleted.
TDoubleLockForm* DoubleLockForm()
{
    return g_doubleLockForm.data();
}

TDoubleLockForm* DoubleLockFormFor(std::int32_t key)
{
    if (!g_doubleLockForm)
        g_doubleLockForm = new TDoubleLockForm(ClavoraMainWindow());
    // Set on each request rather than once. The stored text marks its line breaks as "#13#".
    g_doubleLockForm->StaticText->setText(
        formText(lngNumberedText(kTextExplanation)).replace(QStringLiteral("#13#"), "\n"));
    g_doubleLockForm->Fill(key);
    return g_doubleLockForm.data();
}

void ShowDoubleLockForm(std::int32_t key)
{
    TDoubleLockForm* form = DoubleLockFormFor(key);
    if (const QWidget* main = ClavoraMainWindow()) {
        // Centres on the main window's frame: with a frame of 1000 x 800 at (0, 0) the centre is
        // (499, 399), and a form of 598 x 275 moves to (200, 262).
        const QRect m = main->frameGeometry();
        form->move(m.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    (void)ShowModalTracked(form);
}

void FreeDoubleLockForm()
{
    delete g_doubleLockForm.data();
    g_doubleLockForm = nullptr;
}
