/*
 * Builds the shared frame of a master-data page and carries traffic between its widgets and the
 * page logic. Clicks, menu actions and filtered key presses go to the logic, which answers through
 * the view interface with a new look, new values or a list selection. Field values travel as
 * strings in the logic's value map: typing writes them one by one, a save collects them all, and
 * showing a record writes them back into the widgets. A flag marks the write-back so that it isn't
 * taken for typing. A page must bind its inputs before values or looks can reach them.
 */
#include "frames/ui/FrameMotherView.h"

#include "shell/ui/MemoCommaText.h"
#include "foundation/MessagePump.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/KeySystemList.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLayout.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/PageCombos.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/RecordCombos.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The literals hold umlauts, so they are decoded as UTF-8: "Ä" is two bytes there, and a Latin-1
// decode would show two characters.
QString motherViewText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Captions and hints of the button row, in the order of TMotherButton.
struct ButtonText {
    const char* caption;
    const char* hint;
};
// Read with the same index as kMotherButtonNames and Buttons, so a reordered entry puts a caption
// on the wrong button. An entry too few still compiles and leaves a button without text.
constexpr std::array<ButtonText, kMotherButtonCount> kButtonTexts = {{
    {"Neu", ""},
    {"Ändern", "Datensatz bearbeiten"},
    {"Abbruch", ""},
    {"Löschen", ""},
    {"Speichern", ""},
    {"Protokoll", "Logdatei ansehen"},
    {"Übergabe", "zur Schlüsselausgabe übernehmen"},
    {"Drucken", ""},
}};

} // namespace

// The logic must not be null: m_logic is bound to *m_owned at once. This relies on m_owned being
// declared before m_logic in the class, since members are initialised in declaration order.
TFrameMotherView::TFrameMotherView(QWidget* owner, std::unique_ptr<TFrameMother> logic)
    : QFrame(owner), m_owned(std::move(logic)), m_logic(*m_owned)
{
    resize(781, 502);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xE0));
    setPalette(background);
    setAutoFillBackground(true);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(10, 12, 4, 8);
    columns->setSpacing(12);
    m_left = new QVBoxLayout;
    m_right = new QVBoxLayout;
    columns->addLayout(m_left, 1);
    columns->addLayout(m_right, 1);

    ListingFrame = new TListingFrame(this);
    ListingFrame->setObjectName(QStringLiteral("ListingFrame"));
    m_left->addWidget(ListingFrame, 1);

    BtnPanel = new QFrame(this);
    BtnPanel->setObjectName(QStringLiteral("BtnPanel"));
    QPalette grey = BtnPanel->palette();
    grey.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    BtnPanel->setPalette(grey);
    BtnPanel->setAutoFillBackground(true);
    BtnPanel->setFixedHeight(50);
    // The row takes the width its column gives it, whichever buttons are shown: the page never moves when the
    // mode changes. The buttons are placed from the left by ArrangeButtonRow.
    BtnPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    BtnPanel->installEventFilter(this);
    // The panel itself is the first entry of the row and the buttons follow, so addRowButton can
    // start its search at the second entry. The row has to exist before the first addRowButton
    // call.
    m_buttonRow = std::make_unique<TControlRow>();
    m_buttonRow->push_back(BtnPanel);
    for (int i = 0; i < kMotherButtonCount; ++i) {
        auto* button = new QToolButton(BtnPanel);
        button->setObjectName(QString::fromLatin1(kMotherButtonNames[static_cast<std::size_t>(i)]));
        button->setText(motherViewText(kButtonTexts[static_cast<std::size_t>(i)].caption));
        button->setToolTip(motherViewText(kButtonTexts[static_cast<std::size_t>(i)].hint));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        addRowButton(button, nullptr);
        Buttons[static_cast<std::size_t>(i)] = button;
    }
    // Inside the class the plain names mean the member pointers; the leading :: reaches the global
    // constants of the same name, which serve as indexes into Buttons.
    NewBtn = Buttons[::NewBtn];
    EdBtn = Buttons[::EdBtn];
    CancelBtn = Buttons[::CancelBtn];
    KillBtn = Buttons[::KillBtn];
    SaveBtn = Buttons[::SaveBtn];
    JournalBtn = Buttons[::JournalBtn];
    TransferBtn = Buttons[::TransferBtn];
    PrintBtn = Buttons[::PrintBtn];
    m_right->addWidget(BtnPanel);

    EdPanel = new QFrame(this);
    EdPanel->setObjectName(QStringLiteral("EdPanel"));
    EdPanel->setFrameShape(QFrame::StyledPanel);
    m_right->addWidget(EdPanel);
    // Needs EdPanel, so it can't move up to the other setup of the logic.
    m_logic.FieldList = std::make_unique<TFieldList>(m_logic.ItemKind, EdPanel);

    connect(NewBtn, &QToolButton::clicked, this, [this] { m_logic.NewBtnClick(); });
    connect(EdBtn, &QToolButton::clicked, this, [this] { m_logic.EdBtnClick(); });
    connect(CancelBtn, &QToolButton::clicked, this, [this] { m_logic.CancelBtnClick(); });
    connect(KillBtn, &QToolButton::clicked, this, [this] { m_logic.KillBtnClick(); });
    // The inputs are copied into the logic before it saves, which also covers page inputs that
    // don't report typing. The batch object lives until the handler ends and so spans the whole
    // save.
    connect(SaveBtn, &QToolButton::clicked, this, [this] {
        collectValues();
        const TViewRefreshBatch oneRefresh;
        (void)m_logic.SaveBtnClick();
    });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { m_logic.PrintBtnClick(); });

    ListPopup = new QMenu(this);
    ListPopup->setObjectName(QStringLiteral("ListPopup"));
    Ed1 = ListPopup->addAction(motherViewText("Eintrag ändern ..."));
    Ed1->setObjectName(QStringLiteral("Ed1"));
    PrintList1 = ListPopup->addAction(motherViewText("Liste drucken ..."));
    PrintList1->setObjectName(QStringLiteral("PrintList1"));
    PrintList1->setVisible(false);
    ShowDeletedEntries1 = ListPopup->addAction(motherViewText("gelöschte Einträge anzeigen"));
    ShowDeletedEntries1->setObjectName(QStringLiteral("ShowDeletedEntries1"));
    ShowDeletedEntries1->setCheckable(true);
    ReactivateEntry1 = ListPopup->addAction(motherViewText("gelöschten Eintrag reaktivieren"));
    ReactivateEntry1->setObjectName(QStringLiteral("ReactivateEntry1"));
    ReactivateEntry1->setEnabled(false);
    FramePopup = new QMenu(this);
    FramePopup->setObjectName(QStringLiteral("FramePopup"));
    // Asked each time the menu opens, because what is allowed depends on the current record and
    // state. The answer is applied before the menu becomes visible.
    connect(ListPopup, &QMenu::aboutToShow, this, [this] {
        const TListMenuLook look = m_logic.ListPopupPopup();
        Ed1->setEnabled(look.editEnabled);
        PrintList1->setEnabled(look.printListEnabled);
        ReactivateEntry1->setEnabled(look.reactivateEnabled);
    });
    connect(Ed1, &QAction::triggered, this, [this] { m_logic.Ed1Click(); });
    connect(PrintList1, &QAction::triggered, this, [this] { (void)m_logic.Print(false); });
    connect(ShowDeletedEntries1, &QAction::triggered, this,
            [this](bool checked) { m_logic.ShowDeletedEntries1Click(checked); });
    // The record is shown again only when the reactivation succeeded; otherwise the page stays as
    // it is.
    connect(ReactivateEntry1, &QAction::triggered, this, [this] {
        if (m_logic.ReactivateEntry1Click())
            m_logic.ShowItem(m_logic.CurrentId);
    });
    ListingFrame->ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list handles the press first, so the menu's aboutToShow handler runs after it. The
    // position is relative to the viewport, not to the list widget, hence the viewport's
    // mapToGlobal.
    connect(ListingFrame->ListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ListingFrame->ListBoxRightPress(pos);
        ListPopup->popup(ListingFrame->ListBox->viewport()->mapToGlobal(pos));
    });
    connect(ListingFrame, &TListingFrame::listBoxClicked, this, [this] { m_logic.ListingFrameListBoxClick(); });

    // Comes last: from here on the logic can call back into the view, and those calls use the
    // list, buttons and panels made above.
    m_logic.setView(this);
}

void registerMotherPageMaker(int page, std::function<TFrameMotherView*(QWidget* owner)> makeAndSetUp)
{
    // The page's own setup has already run inside makeAndSetUp when refresh is called, so its
    // inputs are bound by then. Without an open database the page is returned unfilled.
    registerPageFrameMaker(page, [makeAndSetUp = std::move(makeAndSetUp)](QWidget* owner) -> QWidget* {
        TFrameMotherView* view = makeAndSetUp(owner);
        if (MainDB && MainDB->isOpen())
            view->refresh();
        return view;
    });
}

TFrameMotherView::~TFrameMotherView()
{
    // Detached first, so that the logic doesn't call into a view whose widgets are being deleted.
    // The explicit deletion below is needed because Qt's base destructor would delete the children
    // only after the members, and with them the logic, are gone.
    m_logic.setView(nullptr);
    // The child widgets observe the logic's linking frames: they go before the logic does. Deleting a child takes it
    // out of children() (and may take siblings it owns with it), so the loop walks a guarded copy.
    QList<QPointer<QObject>> widgets;
    // Only widgets are taken; layouts and other child objects are left to the base destructor. A
    // guarded pointer turns null when its widget went with an earlier one, and deleting null does
    // nothing.
    for (QObject* child : children())
        if (child->isWidgetType())
            widgets.append(child);
    for (const QPointer<QObject>& child : widgets)
        delete child.data();
}

void TFrameMotherView::addRowButton(QToolButton* button, QToolButton* before)
{
    button->setParent(BtnPanel);
    button->resize(80, 50);
    // The search skips the panel in front. With a null or unlisted button it ends at end(), so the
    // new button is appended; with the row panel, New, Edit and before = Edit, it lands between
    // New and Edit.
    const auto at = std::find(m_buttonRow->begin() + 1, m_buttonRow->end(), before);
    m_buttonRow->insert(at, button);
    arrangeButtons();
}

void TFrameMotherView::arrangeButtons()
{
    ArrangeButtonRow(m_buttonRow.get());
}

// Binding a code again replaces the widget in the map. Only line edits get the event filter, so
// the logic's key check in eventFilter applies to them and not to memos or combos.
void TFrameMotherView::bindInput(const std::string& code, QWidget* input)
{
    m_inputs[code] = input;
    // What the user types is the input's value at once: a command of the page that shows values again while the
    // record is edited (a cylinder typed on the doors page, a number inserted) then keeps the other inputs as typed.
    const auto typed = [this, code, input] {
        // A memo's textChanged also fires when the program sets its text, so the flag keeps
        // valuesChanged from reading back what it is just writing. The signals used for line edits
        // and combos come from the user alone.
        if (!m_showingValues && m_logic.editing())
            readInput(code, input);
    };
    if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        input->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, typed);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(input)) {
        connect(memo, &QPlainTextEdit::textChanged, this, typed);
    } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
        connect(combo, &QComboBox::activated, this, typed);
    }
}

QWidget* TFrameMotherView::input(const std::string& code) const
{
    const auto found = m_inputs.find(code);
    return found == m_inputs.end() ? nullptr : found->second;
}

// Combo choices are stored as decimal text: a chosen record 12 becomes "12". Locking-system inputs
// pass kOwnKeySystem as the fallback and the others pass 0, so the two kinds must not be mixed up.
// Memos are stored as comma text, the form valuesChanged decodes again.
void TFrameMotherView::readInput(const std::string& code, const QWidget* widget)
{
    std::string& value = m_logic.Values[code];
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        value = edit->text().toStdString();
    else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
        value = memoToCommaText(memo);
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        value = std::to_string(isKeySystemInput(code) ? ComboSelectedId(combo, kOwnKeySystem)
                                                      : ComboSelectedObject(combo, 0));
}

void TFrameMotherView::collectValues()
{
    for (const auto& [code, widget] : m_inputs)
        readInput(code, widget);
    // Runs after the bound inputs, so a page may overwrite a value that was just read from one of
    // them.
    collectPageValues();
}

// The first field with this code decides; a code missing from the page's field table counts as an
// ordinary input.
bool TFrameMotherView::isKeySystemInput(const std::string& code) const
{
    for (const TInputField& field : m_logic.Spec().fields)
        if (field.code == code)
            return field.role == TInputRole::KeySystem;
    return false;
}

void TFrameMotherView::valuesChanged()
{
    // The rollback restores the earlier flag value instead of plain false, so a nested call
    // doesn't end the protection of the outer one.
    const QScopedValueRollback showing(m_showingValues, true);
    for (const auto& [code, widget] : m_inputs) {
        // A code without a value gets an empty entry here, which clears a text input and reads as
        // id 0 for a combo.
        const std::string& value = m_logic.Values[code];
        // An unchanged text is left alone: the caret stays where the user types.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (const QString text = QString::fromStdString(value); edit->text() != text)
                edit->setText(text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            if (const QString text = commaTextToMemo(value); memo->toPlainText() != text)
                memo->setPlainText(text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (isKeySystemInput(code))
                ComboSelectId(combo, std::atoll(value.c_str()));
            else
                ComboSelectObject(combo, std::atoll(value.c_str()), 0);
        }
    }
    applyPageValues();
}

void TFrameMotherView::lookChanged()
{
    const TMotherLook& look = m_logic.Look;
    for (int i = 0; i < kMotherButtonCount; ++i) {
        QToolButton* button = Buttons[static_cast<std::size_t>(i)];
        button->setVisible(look.buttons[static_cast<std::size_t>(i)].visible);
        button->setEnabled(look.buttons[static_cast<std::size_t>(i)].enabled);
    }
    ListingFrame->setEnabled(look.listEnabled);
    for (const auto& [code, widget] : m_inputs)
        SetControlEditMode(widget, look.inputsEditable);
    // The page's look comes before the arranging, so that buttons the page shows or hides itself
    // are counted when the row is placed.
    applyPageLook();
    arrangeButtons();
    // The choices of other records (buildings, departments, ...) were filled when the record was shown, perhaps
    // long before: an edit offers what was saved meanwhile.
    const bool editBegins = look.inputsEditable && !m_inputsEditable;
    // Stored before applyPageValues, so a look change set off from there isn't taken for another
    // start of editing.
    m_inputsEditable = look.inputsEditable;
    if (editBegins) {
        const QScopedValueRollback showing(m_showingValues, true);
        applyPageValues();
    }
}

// Follows the order of the field table, not the layout. Nothing happens when the table is empty or
// its first field has no bound input.
void TFrameMotherView::focusFirstInput()
{
    if (!m_logic.Spec().fields.empty())
        if (QWidget* first = input(m_logic.Spec().fields.front().code))
            first->setFocus();
}

void TFrameMotherView::focusList()
{
    ListingFrame->ListBox->setFocus();
}

void TFrameMotherView::fillList()
{
    ListingFrame->FillList();
}

void TFrameMotherView::selectListId(std::int32_t id)
{
    QListWidget* list = ListingFrame->ListBox;
    // The selection is set by the program, so the list's own signals are held back and don't act
    // like a choice by the user.
    const QSignalBlocker block(list);
    // With rows holding the ids 7 and 9, id 9 selects row 1. Id 0 stands for no record and matches
    // no row, so it ends in the clearing below, as does an id that isn't listed.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == id && id != 0) {
            list->setCurrentRow(i);
            return;
        }
    list->setCurrentRow(-1);
    list->clearSelection();
}

std::int32_t TFrameMotherView::selectedListId() const
{
    return ListingFrame->SelectedId();
}

// Gives an empty vector when the list frame returns no list.
std::vector<std::int32_t> TFrameMotherView::listedIds() const
{
    std::vector<std::int32_t> ids;
    if (const std::unique_ptr<TItemList> listed = ListingFrame->ListedIds())
        for (TItemValue id : *listed)
            ids.push_back(static_cast<std::int32_t>(id));
    return ids;
}

int TFrameMotherView::listedCount() const
{
    return ListingFrame->ListBox->count();
}

// Sets the flag alone; the rows stay as they are until the list is filled again.
void TFrameMotherView::setShowDeleted(bool on)
{
    ListingFrame->ShowDeleted = on;
}

void TFrameMotherView::pumpMessages()
{
    ProcessMessagesCounted();
}

QWidget* TFrameMotherView::waitParent() const
{
    return const_cast<TFrameMotherView*>(this);
}

bool TFrameMotherView::handleShortcutKey(char key)
{
    // A save clicked by its letter takes the inputs as typed.
    if (std::toupper(static_cast<unsigned char>(key)) == 'S')
        collectValues();
    return m_logic.HandleShortcutKey(key);
}

bool TFrameMotherView::eventFilter(QObject* watched, QEvent* event)
{
    // Handles a changed panel width as well as buttons that change their size or visibility. The
    // event isn't consumed and still goes on to the panel.
    if (watched == BtnPanel && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        arrangeButtons();
    if (event->type() == QEvent::KeyPress)
        if (const auto* edit = qobject_cast<QLineEdit*>(watched)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            // Takes the first full code point, so a character outside the 16-bit range arrives as
            // one value and not as half a pair; "ä" gives 0xE4. Keys without text, such as the
            // arrows, give 0.
            const char32_t ch = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
            // Returning true swallows the key, so the refused character never reaches the line
            // edit.
            if (m_logic.EdKeyPress(edit->isReadOnly(), ch))
                return true;
        }
    return QFrame::eventFilter(watched, event);
}

QLabel* TFrameMotherView::greyLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QPalette grey = label->palette();
    grey.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    label->setPalette(grey);
    // A label doesn't paint its background by default; without this the grey would not be seen.
    label->setAutoFillBackground(true);
    return label;
}

QLineEdit* TFrameMotherView::namedLineEdit(QWidget* parent, const char* name, int fixedWidth)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (fixedWidth > 0)
        edit->setFixedWidth(fixedWidth);
    return edit;
}

void TFrameMotherView::setUpKeySystemCombo(int page, QComboBox* combo)
{
    // Registered before the lists are built, so that the build can already fill this combo. The
    // rest is a fallback for a combo that is still empty afterwards.
    RegisterPageCombo(page, TPageCombo::KeySystem, combo);
    BuildKeySystemList();
    if (combo->count() != 0)
        return;
    const std::int64_t selected = ComboSelectedObject(combo, 0);
    combo->clear();
    if (const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true))
        for (const TStringList::Item& item : systems->items())
            addComboEntry(combo, QString::fromStdString(item.text), reinterpret_cast<std::intptr_t>(item.object));
    ComboSelectObject(combo, selected, 0);
}
