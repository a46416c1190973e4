/*
 * Edits two id lists of one user record by moving rows between a visible and a hidden list box.
 * EditUserRestrictions sets the user id, fills both halves from MainDB and shows the one window
 * kept in g_hiddenListsForm. Until "Übernehmen" the list boxes themselves hold the pending state:
 * saving reads the ids back out of the hidden boxes, undo fills all boxes from the record again.
 * When the edited user is the logged-in one, saving also updates gUserAuth and calls the installed
 * hooks.
 */
#include "shell/ui/HiddenLists.h"

#include "foundation/LngUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "store/TextHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Upper end, inclusive, of the numbers FillKeySystems asks names for; a number above it appears in
// neither list.
constexpr int kNamedKeySystems = 500;

// The window is made once and reused. The QPointer turns null by itself should the form be
// destroyed, and the next EditUserRestrictions then makes a new one.
QPointer<TDisallowForm> g_hiddenListsForm;

// The id travels with the item in its UserRole data, so a move between lists keeps it and two
// entries of the same name stay distinct.
void addEntry(QListWidget* list, const std::string& name, std::int32_t id)
{
    auto* item = new QListWidgetItem(QString::fromStdString(name), list);
    item->setData(Qt::UserRole, id);
}

// Returns the ids in row order; an empty list gives an empty vector.
std::vector<std::int32_t> idsOf(const QListWidget* list)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < list->count(); ++i)
        ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

bool containsId(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// Made on first use, so hooks can be installed before a window exists. A hook left empty is
// skipped by SaveBtnClick.
TRestrictionHooks& restrictionHooks()
{
    static TRestrictionHooks hooks;
    return hooks;
}

// Builds the widgets in code. The object names are set along with them, and the connections come
// after both halves, because they need the pointers makeHalf fills in.
TDisallowForm::TDisallowForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DisallowForm");
    setWindowTitle(QStringLiteral("Restriktionen"));
    resize(874, 564);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    auto* halves = new QHBoxLayout;
    layout->addLayout(halves);
    // Builds one half and hands its widgets back through the reference parameters; n goes into the
    // object names, so half 2 gets "AllBox2" and "DisBox2".
    auto makeHalf = [&](int n, QLabel*& heading, QListWidget*& all, QPushButton*& disallow, QPushButton*& allow,
                        QListWidget*& hidden) {
        auto* grid = new QVBoxLayout;
        heading = new QLabel(this);
        heading->setObjectName(QStringLiteral("AllLabel%1").arg(n));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        all = new QListWidget(this);
        all->setObjectName(QStringLiteral("AllBox%1").arg(n));
        auto* row = new QHBoxLayout;
        disallow = new QPushButton(QStringLiteral("Sperren"), this);
        disallow->setObjectName(QStringLiteral("DisallowBtn%1").arg(n));
        allow = new QPushButton(QStringLiteral("Erlauben"), this);
        allow->setObjectName(QStringLiteral("AllowBtn%1").arg(n));
        row->addWidget(disallow);
        row->addWidget(allow);
        auto* label = new QLabel(QStringLiteral("Für den Benutzer nicht sichtbar:"), this);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        hidden = new QListWidget(this);
        hidden->setObjectName(QStringLiteral("DisBox%1").arg(n));
        grid->addWidget(heading);
        grid->addWidget(all);
        grid->addLayout(row);
        grid->addWidget(label);
        grid->addWidget(hidden);
        halves->addLayout(grid);
        // Focus changes of the lists reach eventFilter only through this installation.
        for (QListWidget* list : {all, hidden})
            list->installEventFilter(this);
    };
    makeHalf(1, AllLabel1, AllBox1, DisallowBtn1, AllowBtn1, DisBox1);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::VLine);
    // Index 1 puts the line right of the first half; the second half is appended after it.
    halves->insertWidget(1, bevel);
    makeHalf(2, AllLabel2, AllBox2, DisallowBtn2, AllowBtn2, DisBox2);

    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Übernehmen"), this);
    SaveBtn->setObjectName("SaveBtn");
    UndoBtn = new QPushButton(QStringLiteral("Rückgängig"), this);
    UndoBtn->setObjectName("UndoBtn");
    CloseBtn = new QPushButton(QStringLiteral("Fenster schließen"), this);
    CloseBtn->setObjectName("CloseBtn");
    buttons->addWidget(SaveBtn);
    buttons->addWidget(UndoBtn);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    connect(DisallowBtn1, &QPushButton::clicked, this, [this] { DisallowBtn1Click(); });
    connect(AllowBtn1, &QPushButton::clicked, this, [this] { AllowBtn1Click(); });
    connect(DisallowBtn2, &QPushButton::clicked, this, [this] { DisallowBtn2Click(); });
    connect(AllowBtn2, &QPushButton::clicked, this, [this] { AllowBtn2Click(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(UndoBtn, &QPushButton::clicked, this, [this] { UndoBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    const std::pair<QListWidget*, QPushButton*> clicks[] = {
        {AllBox1, DisallowBtn1}, {DisBox1, AllowBtn1}, {AllBox2, DisallowBtn2}, {DisBox2, AllowBtn2}};
    // A selection in a list governs the button that moves entries out of that list.
    for (const auto& [list, button] : clicks)
        connect(list, &QListWidget::itemSelectionChanged, this, [list, button] { updateButton(list, button); });

    // Comes last, when the whole widget tree with its German texts exists.
    lngRegisterForm(this, lngGerman);
}

// Only watches: the event goes on to the base class in every case, so the lists still handle their
// own focus.
bool TDisallowForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* list = qobject_cast<QListWidget*>(watched))
            enterList(list);
    return QDialog::eventFilter(watched, event);
}

// Keeps the selection in one list of a half at a time. Entering AllBox1, for example, clears
// DisBox1, disables AllowBtn1 and makes DisallowBtn1 the default; the other half is left alone.
void TDisallowForm::enterList(QListWidget* list)
{
    struct Half {
        QListWidget* list;
        QListWidget* opposite;
        QPushButton* oppositeButton;
        QPushButton* sperren;
    };
    const Half halves[] = {{AllBox1, DisBox1, AllowBtn1, DisallowBtn1},
                           {DisBox1, AllBox1, DisallowBtn1, DisallowBtn1},
                           {AllBox2, DisBox2, AllowBtn2, DisallowBtn2},
                           {DisBox2, AllBox2, DisallowBtn2, DisallowBtn2}};
    for (const Half& h : halves) {
        if (h.list != list)
            continue;
        h.opposite->clearSelection();
        h.oppositeButton->setEnabled(false);
        // A visible list makes "Sperren" the default button, a hidden list takes the default from it.
        h.sperren->setDefault(list == AllBox1 || list == AllBox2);
    }
}

// The selection is tested as well as the current row, because clearSelection leaves the current
// row in place.
void TDisallowForm::updateButton(QListWidget* source, QPushButton* button)
{
    button->setEnabled(source->count() > 0 && source->currentRow() >= 0 && !source->selectedItems().isEmpty());
}

// Moves the first selected entry and marks the window as changed. "Fenster schließen" is then
// disabled until the change is taken over or undone. With nothing selected only the button state
// is refreshed.
void TDisallowForm::move(QListWidget* source, QListWidget* target, QPushButton* button)
{
    const QList<QListWidgetItem*> selected = source->selectedItems();
    if (!selected.isEmpty()) {
        // takeItem gives up the list's ownership of the item and addItem passes it to the target,
        // so the item must not be dropped in between.
        QListWidgetItem* item = source->takeItem(source->row(selected.first()));
        target->addItem(item);
        target->clearSelection();
        SaveBtn->setEnabled(true);
        UndoBtn->setEnabled(true);
        CloseBtn->setEnabled(false);
    }
    updateButton(source, button);
}

// Puts each named number into one of the two lists by the user's "cnvks". With "3;7" stored, 3 and
// 7 land in DisBox1 if they have names. Without a database nothing counts as hidden.
void TDisallowForm::FillKeySystems()
{
    AllBox1->clear();
    DisBox1->clear();
    AllLabel1->setText(QString::fromStdString(lngNumberedText(50)));
    const std::vector<std::int32_t> hidden =
        MainDB ? ParseIds(MainDB->getField(m_userId, "cnvks")) : std::vector<std::int32_t>{};
    for (std::int32_t n = 1; n <= kNamedKeySystems; ++n) {
        const std::string name = KeySystemName(n);
        if (!name.empty())
            addEntry(containsId(hidden, n) ? DisBox1 : AllBox1, name, n);
    }
    DisallowBtn1->setEnabled(false);
    AllowBtn1->setEnabled(false);
}

// Works like FillKeySystems with "cnvb", but the entries come from the database, so both lists
// stay empty without one.
void TDisallowForm::FillBuildings()
{
    AllBox2->clear();
    DisBox2->clear();
    AllLabel2->setText(QString::fromStdString(TextBuildings().Text));
    if (MainDB) {
        const std::vector<std::int32_t> hidden = ParseIds(MainDB->getField(m_userId, "cnvb"));
        TStringList buildings;
        MainDB->fillStrings(buildings, kKindBuilding);
        for (int i = 0; i < buildings.count(); ++i) {
            const auto id = static_cast<std::int32_t>(buildings.objectInt(i));
            addEntry(containsId(hidden, id) ? DisBox2 : AllBox2, buildings[i], id);
        }
    }
    DisallowBtn2->setEnabled(false);
    AllowBtn2->setEnabled(false);
}

void TDisallowForm::SetUnchanged()
{
    SaveBtn->setEnabled(false);
    UndoBtn->setEnabled(false);
    CloseBtn->setEnabled(true);
}

// Writes both fields in one call. If the write fails, the window stays in its changed state, so
// the user can try again or undo.
void TDisallowForm::SaveBtnClick()
{
    if (!MainDB)
        return;
    const std::string systems = JoinIdList(idsOf(DisBox1));
    const std::string buildings = JoinIdList(idsOf(DisBox2));
    // Written at once under the write protocol: a value only set in memory would be lost by the next reload.
    if (!WriteUserFieldsNow(*MainDB, m_userId, {{"cnvks", systems}, {"cnvb", buildings}}, this))
        return;
    // The running session holds its own copy of the lists. It is updated only after a successful
    // write, and each list before its hook, so that a hook finds the new ids there. The test for 0
    // keeps an unset user id from matching an unset login.
    if (m_userId != 0 && m_userId == storeSession().LoggedInUserId && gUserAuth) {
        ParseIdList(systems, gUserAuth->HiddenKeySystems);
        if (restrictionHooks().buildKeySystemList)
            restrictionHooks().buildKeySystemList();
        ParseIdList(buildings, gUserAuth->HiddenBuildings);
        if (restrictionHooks().refreshBuildingCombos)
            restrictionHooks().refreshBuildingCombos();
    }
    SetUnchanged();
}

// Reads the record again instead of keeping a copy of the old lists, so it returns to the state
// last stored.
void TDisallowForm::UndoBtnClick()
{
    FillBuildings();
    FillKeySystems();
    SetUnchanged();
}

// Null until EditUserRestrictions has made the window.
TDisallowForm* disallowForm()
{
    return g_hiddenListsForm.data();
}

// The id must be set before the fills, which read the record of m_userId. SetUnchanged follows
// them and clears button states left from the previous use of the same window.
void EditUserRestrictions(std::int32_t userId)
{
    if (!g_hiddenListsForm)
        g_hiddenListsForm = new TDisallowForm(nullptr);
    TDisallowForm* form = g_hiddenListsForm.data();
    form->setUserId(userId);
    form->FillKeySystems();
    form->FillBuildings();
    form->SetUnchanged();
    (void)ShowModalTracked(form);
}
