/*
 * Builds the keys page from an editor, a list popup, linking sheets and places for the holders,
 * and ties them to a TFrameKeys object, Keys, that decides what they show. User actions run
 * through lambdas and the event filter, which collect the typed values where the action needs them
 * and then call Keys; its state returns through applyPageLook and applyPageValues. Two pieces are
 * optional: the cabinet rows come from a service or are replaced by an empty implementation, and
 * without Keys.Parts the holding queries give plain fallback answers. SetupFrame must follow the
 * constructor. The free functions at the end act on the keys or doors page from outside and return
 * quietly when it does not exist.
 */
#include "frames/ui/FrameKeysView.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/KeyPageParts.h"
#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/KeySystemList.h"
#include "shell/LoginLogic.h"
#include "foundation/LngUnit.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/RecordCombos.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "tables/ViewState.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QLabel* keysLabel(QWidget* parent, const char* name, const char* text = "")
{
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// A label that opens something: navy, blue and underlined while the mouse is over it.
QLabel* keysLinkLabel(QWidget* parent, const char* name, const char* text)
{
    QLabel* made = keysLabel(parent, name, text);
    made->setCursor(Qt::PointingHandCursor);
    made->setStyleSheet(QStringLiteral("QLabel { color: #000080; } QLabel:hover { color: #0000FF; "
                                       "text-decoration: underline; }"));
    return made;
}

QLineEdit* keysLineEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // With 0 the field keeps Qt's own default limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QAction* keysAction(QMenu* menu, const char* name, const char* text, bool checkable = false)
{
    QAction* made = menu->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromLatin1(name));
    made->setCheckable(checkable);
    return made;
}

// Changes only the Base colour, the background of an input field, in a copy of the control's
// palette; the other colours stay as they are.
void setGrey(QWidget* control)
{
    QPalette grey = control->palette();
    grey.setColor(QPalette::Base, QColor(0xD0, 0xD0, 0xD0));
    control->setPalette(grey);
}

// Null while the page does not exist or if the frame has another type, so callers must check the
// result.
TFrameKeysView* keysView()
{
    return dynamic_cast<TFrameKeysView*>(PageFrame(pgKeys));
}

// A page frame that shows nothing when the handover folder gave no cabinet rows.
class TNoCabinetRows : public IKeyCabinetRows
{
public:
    void load(std::int32_t) override {}
    void clear() override {}
    void preset(std::int32_t) override {}
    // Reports success, because with no rows there is nothing that could fail to be saved; false
    // would look like an error to the caller.
    bool save(std::int32_t, std::string&, bool) override { return true; }
    std::vector<std::int32_t> selectedCabinets() const override { return {}; }
    std::int32_t currentCabinet() const override { return 0; }
    void setEditMode(bool) override {}
    void refillChoices() override {}
};

} // namespace

void InstallKeysPage()
{
    registerMotherPage(pgKeys, &TFrameKeysView::SetupFrame);
}

namespace
{

// What the settings change on the keys page.
class TKeysPageSettingsViews : public ISettingsViews
{
public:
    void KeysPageLanguage() override
    {
        // A page that does not exist yet needs no update, since SetupFrame applies the language
        // itself.
        if (TFrameKeysView* page = keysView())
            page->applyLanguage();
    }
    void NameDisplays() override
    {
        if (TFrameKeysView* page = keysView())
            page->keys().LoadKeyListView();
    }
};

} // namespace

ISettingsViews& keysPageSettingsViews()
{
    // Static, because callers receive a reference that must outlive this call.
    static TKeysPageSettingsViews views;
    return views;
}

// Delegates so that the new object has a name in the second constructor, which needs it twice: for
// the base and for the reference Keys.
TFrameKeysView::TFrameKeysView(QWidget* owner) : TFrameKeysView(owner, new TFrameKeys) {}

// Takes ownership of logic: the base holds it in a unique_ptr, and Keys refers to the same object
// for as long as the base lives.
TFrameKeysView::TFrameKeysView(QWidget* owner, TFrameKeys* logic)
    : TFrameMotherView(owner, std::unique_ptr<TFrameMother>(logic)), Keys(*logic)
{
    setObjectName(QStringLiteral("FrameKeys"));
    ListingFrame->Configure(kKindKey, kKindKeyRing, 301, 230);

    // The button row: "Kennungen" before "Ausgeben".
    KeyStampBtn = new QToolButton(BtnPanel);
    KeyStampBtn->setObjectName(QStringLiteral("KeyStampBtn"));
    KeyStampBtn->setText(QString::fromUtf8("Kennungen"));
    KeyStampBtn->setToolTip(QString::fromUtf8("Schlüssel-Exemplare mit laufender Nummer"));
    KeyStampBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addRowButton(KeyStampBtn, TransferBtn);
    TransferBtn->setText(QString::fromUtf8("Ausgeben"));
    TransferBtn->setToolTip(QString::fromUtf8("Schlüssel ausgeben"));
    NewBtn->setToolTip(QString::fromUtf8("Neuen Schlüssel anlegen"));
    EdBtn->setToolTip(QString::fromUtf8("Bearbeiten"));
    PrintBtn->setToolTip(QString::fromUtf8("Liste drucken ..."));
    // Removes every handler of these two clicks, those of the base included; otherwise one click
    // would run the base's action and the page's. Cancel gets its new handler right below, Print
    // further down.
    disconnect(PrintBtn, &QToolButton::clicked, nullptr, nullptr);
    disconnect(CancelBtn, &QToolButton::clicked, nullptr, nullptr);
    connect(CancelBtn, &QToolButton::clicked, this, [this] { Keys.KeyCancelBtnClick(); });

    // The editor.
    auto* grid = new QGridLayout(EdPanel);
    NameLabel = keysLabel(EdPanel, "NameLabel", "Schlüssel:");
    KeyNameEd = keysLineEdit(EdPanel, "KeyNameEd");
    KeyName2Ed = keysLineEdit(EdPanel, "KeyName2Ed");
    KeyName2Ed->setToolTip(QString::fromUtf8("[Zusatzbezeichnung]"));
    AreaLabel = keysLabel(EdPanel, "AreaLabel", "Bereich:");
    AreaCombo = new QComboBox(EdPanel);
    AreaCombo->setObjectName(QStringLiteral("AreaCombo"));
    // Editable, so an area that is not in the drop-down can be typed as well.
    AreaCombo->setEditable(true);
    KeySystemLabel = keysLabel(EdPanel, "KeySystemLabel", "Schließanlage:");
    KeyKeysystemCombo = new QComboBox(EdPanel);
    KeyKeysystemCombo->setObjectName(QStringLiteral("KeyKeysystemCombo"));
    KeyCutEd = keysLineEdit(EdPanel, "KeyCutEd");
    KeyCutEd->setToolTip(QString::fromUtf8("Einschnitte"));
    LockLabel = keysLinkLabel(EdPanel, "LockLabel", "Schließung:");
    LockNrEd = keysLineEdit(EdPanel, "LockNrEd");
    LockNrEd->setToolTip(QString::fromUtf8("Schließungsnummer"));
    Label2 = keysLabel(EdPanel, "Label2", "Typ:");
    KeyTypeCombo = new QComboBox(EdPanel);
    KeyTypeCombo->setObjectName(QStringLiteral("KeyTypeCombo"));
    Label4 = keysLabel(EdPanel, "Label4", "Anzahl:");
    KeyInventoryEd = keysLineEdit(EdPanel, "KeyInventoryEd", 5);
    KeyInventoryEd->setToolTip(QString::fromUtf8("Bestand / Gesamtmenge"));
    // Replaces the line edit's standard context menu with a signal, which opens the inventory menu
    // below.
    KeyInventoryEd->setContextMenuPolicy(Qt::CustomContextMenu);
    Label3 = keysLabel(EdPanel, "Label3", "verfügbar");
    MinStockLabel = keysLabel(EdPanel, "MinStockLabel", "min.");
    MinStockEd = keysLineEdit(EdPanel, "MinStockEd", 5);
    OfTotalLabel = keysLabel(EdPanel, "OfTotalLabel", "von insgesamt");
    KeyTotalEd = keysLineEdit(EdPanel, "KeyTotalEd", 5);
    PcsLabel = keysLabel(EdPanel, "PcsLabel", "Stück");
    CabLabel = keysLinkLabel(EdPanel, "CabLabel", "Schrank:");
    CabLabel->setToolTip(QString::fromUtf8("Schlüsselschrank"));
    // The maker is optional; without it the two fallbacks below fill in for the widget and the
    // rows.
    if (IKeyCabinetRowsMaker* maker = service<IKeyCabinetRowsMaker>()) {
        // The rows size themselves; the editor's layout follows their height.
        TKeyCabinetRowsWidget rows = maker->make(EdPanel, [this] {
            // The callback may already run inside make, before CabInFrame has been assigned.
            if (CabInFrame)
                CabInFrame->setMinimumHeight(CabInFrame->height());
            EdPanel->updateGeometry();
        });
        CabInFrame = rows.widget;
        // Takes over the height the rows start with; the callback above only covers later changes.
        if (CabInFrame)
            CabInFrame->setMinimumHeight(CabInFrame->height());
        m_cabRows = std::move(rows.rows);
    }
    // The grid row needs a widget in any case, so a dash stands there when no rows widget was
    // delivered.
    if (!CabInFrame) {
        CabInFrame = new QLabel(QStringLiteral("-"), EdPanel);
        CabInFrame->setObjectName(QStringLiteral("CabInFrame"));
    }
    // From here on m_cabRows is never null, which is why applyPageLook can call Keys.CabRows
    // without a check.
    if (!m_cabRows)
        m_cabRows = std::make_unique<TNoCabinetRows>();
    // Only a borrowed pointer: m_cabRows stays the owner, and the destructor clears the pointer
    // again.
    Keys.CabRows = m_cabRows.get();
    // The remark is made after the cabinet rows, which stand above it: Tab goes through them first.
    Label5 = keysLabel(EdPanel, "Label5", "Bemerkung:");
    KeyRemMemo = new QPlainTextEdit(EdPanel);
    KeyRemMemo->setObjectName(QStringLiteral("KeyRemMemo"));
    KeyRemMemo->setFixedHeight(65);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(KeyNameEd, 2);
    nameRow->addWidget(KeyName2Ed, 1);
    auto* systemRow = new QHBoxLayout;
    systemRow->addWidget(KeyKeysystemCombo, 1);
    systemRow->addWidget(KeyCutEd, 1);
    auto* lockRow = new QHBoxLayout;
    lockRow->addWidget(LockNrEd, 1);
    lockRow->addWidget(Label2);
    lockRow->addWidget(KeyTypeCombo);
    auto* countRow = new QHBoxLayout;
    for (QWidget* part : std::initializer_list<QWidget*>{KeyInventoryEd, Label3, MinStockLabel, MinStockEd})
        countRow->addWidget(part);
    countRow->addStretch(1);
    for (QWidget* part : std::initializer_list<QWidget*>{OfTotalLabel, KeyTotalEd, PcsLabel})
        countRow->addWidget(part);
    // Room for five digits, and for every longer figure shown.
    for (QLineEdit* count : {KeyInventoryEd, MinStockEd, KeyTotalEd}) {
        // The width is measured in the field's own font. If a 9 is 7 pixels wide, the field
        // becomes 5 * 7 + 12 = 47 pixels.
        count->setFixedWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 12);
        makeFigureField(count, 5);
    }
    int row = 0;
    // Puts the caption in column 0 and either the layout or the single field in column 1. The row
    // number rises only with the second part, so both land in the same row: NameLabel is in row 0,
    // Label5 in row 6.
    const auto addRow = [&](QWidget* caption, QLayout* layout, QWidget* field) {
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        if (layout)
            grid->addLayout(layout, row++, 1);
        else
            grid->addWidget(field, row++, 1);
    };
    addRow(NameLabel, nameRow, nullptr);
    addRow(AreaLabel, nullptr, AreaCombo);
    addRow(KeySystemLabel, systemRow, nullptr);
    addRow(LockLabel, lockRow, nullptr);
    addRow(Label4, countRow, nullptr);
    addRow(CabLabel, nullptr, CabInFrame);
    addRow(Label5, nullptr, KeyRemMemo);
    grid->setColumnStretch(1, 1);

    // Area, key type, cuts and minimum stock are not bound here; collectPageValues and
    // applyPageValues carry them. A new input needs one way or the other, or its content never
    // reaches the logic.
    bindInput("n", KeyNameEd);
    bindInput("n2", KeyName2Ed);
    bindInput("ks", KeyKeysystemCombo);
    bindInput("k603", LockNrEd);
    bindInput("cnt", KeyInventoryEd);
    bindInput("total", KeyTotalEd);
    bindInput("r", KeyRemMemo);
    // For these two fields the event filter passes each key press to Keys.EdKeyPress; for the name
    // field it watches for the loss of focus.
    for (QLineEdit* edit : {KeyCutEd, MinStockEd})
        edit->installEventFilter(this);
    KeyNameEd->installEventFilter(this);

    InventurPopupMenu = new QMenu(this);
    InventurPopupMenu->setObjectName(QStringLiteral("InventurPopupMenu"));
    Inventur1 = keysAction(InventurPopupMenu, "Inventur1", "Inventur (verfügbare Anzahl) ...");
    connect(KeyInventoryEd, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Decided at the moment of opening, because the current entry may have changed since the
        // last time. An inventory needs a selected key and is not offered for a key ring.
        Inventur1->setEnabled(Keys.CurrentId != 0 && !Keys.CurrentIsRing());
        InventurPopupMenu->popup(KeyInventoryEd->mapToGlobal(pos));
    });
    connect(Inventur1, &QAction::triggered, this, [this] { Keys.Inventur1Click(); });

    // The holders place and its footer below the editor.
    HoldersPanel = new QWidget(this);
    HoldersPanel->setObjectName(QStringLiteral("HoldersPanel"));
    auto* holders = new QVBoxLayout(HoldersPanel);
    holders->setContentsMargins(0, 0, 0, 0);
    rightColumn()->addWidget(HoldersPanel, 1);
    FootPanel = new QWidget(this);
    FootPanel->setObjectName(QStringLiteral("FootPanel"));
    auto* foot = new QHBoxLayout(FootPanel);
    foot->setContentsMargins(0, 0, 0, 0);
    rightColumn()->addWidget(FootPanel);

    // The sheets under the list.
    LinkPageControl = new QTabWidget(this);
    LinkPageControl->setObjectName(QStringLiteral("LinkPageControl"));
    // The sheets must be added in the order of the constants kDoorsSheet, kGroupsSheet, kCylsSheet
    // and kRingKeysSheet, since these serve as tab numbers from here on.
    LinkDoorsFrame = addLinkSheet(LinkPageControl, LinkDoorsSheet, "LinkDoorsSheet", "LinkDoorsFrame");
    LinkGroupsFrame = addLinkSheet(LinkPageControl, LinkGroupsSheet, "LinkGroupsSheet", "LinkGroupsFrame");
    LinkCylsFrame = addLinkSheet(LinkPageControl, LinkCylsSheet, "LinkCylsSheet", "LinkCylsFrame");
    // The ring sheet is built by hand, because it holds a bare layout and no linking frame. Its
    // tab is visible only while a key ring is shown.
    LinkKeysSheet = new QWidget(LinkPageControl);
    LinkKeysSheet->setObjectName(QStringLiteral("LinkKeysSheet"));
    auto* ringKeys = new QVBoxLayout(LinkKeysSheet);
    ringKeys->setContentsMargins(0, 0, 0, 0);
    LinkPageControl->addTab(LinkKeysSheet, QString::fromUtf8("Schlüssel am Bund"));
    leftColumn()->addWidget(LinkPageControl, 1);
    LinkDoorsFrame->setModel(&Keys.LinkDoorsFrame);
    LinkDoorsFrame->setTab(LinkPageControl, kDoorsSheet);
    LinkGroupsFrame->setModel(&Keys.LinkGroupsFrame);
    LinkGroupsFrame->setTab(LinkPageControl, kGroupsSheet);
    LinkCylsFrame->setModel(&Keys.LinkCylsFrame);
    LinkCylsFrame->setTab(LinkPageControl, kCylsSheet);
    // Collects the inputs first, so that the logic starts link editing with what is on the screen.
    const auto linkEdit = [this](TLinkingFrame& frame) {
        collectValues();
        (void)Keys.LinkEdBtnClick(frame);
    };
    // The capture by value copies linkEdit into each connection; a reference would dangle once the
    // constructor has returned.
    connect(LinkDoorsFrame->EdBtn, &QPushButton::clicked, this, [=, this] { linkEdit(Keys.LinkDoorsFrame); });
    connect(LinkGroupsFrame->EdBtn, &QPushButton::clicked, this, [=, this] { linkEdit(Keys.LinkGroupsFrame); });
    connect(LinkCylsFrame->EdBtn, &QPushButton::clicked, this, [=, this] { linkEdit(Keys.LinkCylsFrame); });
    // Qt reports -1 when no tab is current; that is not stored, so ActiveSheet keeps a usable
    // number.
    connect(LinkPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            Keys.ActiveSheet = index;
    });

    // The list popup (KeysPopup): the base's items, then the page's own.
    Ed1->setText(QString::fromUtf8("Eintrag ändern"));
    Ed1->setObjectName(QStringLiteral("KeyEd1"));
    createAsDoor1 = new QAction(QString::fromUtf8("gleichnamige Tür erstellen ..."), this);
    createAsDoor1->setObjectName(QStringLiteral("createAsDoor1"));
    DoubleLock1 = new QAction(QString::fromUtf8("Doppelverschluss ..."), this);
    DoubleLock1->setObjectName(QStringLiteral("DoubleLock1"));
    // Inserted before the base's entry for deleted items; everything added from here on goes to
    // the end of the menu.
    ListPopup->insertActions(ShowDeletedEntries1, {createAsDoor1, DoubleLock1});
    ListPopup->addSeparator();
    NNewBunch1 = keysAction(ListPopup, "NNewBunch1", "neues Schlüsselbund ...");
    ShowOnlyBunches1 = keysAction(ListPopup, "ShowOnlyBunches1", "nur Schlüsselbunde anzeigen", true);
    ListPopup->addSeparator();
    KeysPrint1 = keysAction(ListPopup, "KeysPrint1", "Liste drucken");
    ListPopup->addSeparator();
    // The group is exclusive by default, so checking one view unchecks the other two.
    auto* views = new QActionGroup(this);
    ViewKeyKS1 = keysAction(ListPopup, "ViewKeyKS1", "Ansicht: Schlüssel und Schließanlage", true);
    ViewKeyLock1 = keysAction(ListPopup, "ViewKeyLock1", "Ansicht: Schlüssel und Schließung", true);
    ViewKeyArea1 = keysAction(ListPopup, "ViewKeyArea1", "Ansicht: Schlüssel und Bereich", true);
    for (QAction* view : {ViewKeyKS1, ViewKeyLock1, ViewKeyArea1})
        views->addAction(view);
    ListPopup->addSeparator();
    EditBarcode1 = keysAction(ListPopup, "EditBarcode1", "Barcode bearbeiten ...");
    ListPopup->addSeparator();
    CopyLinksMenu = keysAction(ListPopup, "CopyLinksMenu", "Schließ-Verknüpfungen kopieren");
    PasteLinksMenu = keysAction(ListPopup, "PasteLinksMenu", "Schließ-Verknüpfungen einfügen");
    ListPopup->addSeparator();
    Count1 = keysAction(ListPopup, "Count1", "Zählung");
    // The entries' states are worked out each time the menu opens, not whenever the selection
    // changes.
    connect(ListPopup, &QMenu::aboutToShow, this, [this] { listPopupShown(); });
    // Reactivation reads the key's own kinds (key and key ring).
    disconnect(ReactivateEntry1, &QAction::triggered, nullptr, nullptr);
    connect(ReactivateEntry1, &QAction::triggered, this, [this] {
        // The entry is shown again only after a successful reactivation.
        if (Keys.ReactivateKey())
            Keys.ShowItem(Keys.CurrentId);
    });
    connect(createAsDoor1, &QAction::triggered, this, [this] {
        // The new door is made from the key, so input not yet collected has to reach the logic
        // first.
        collectValues();
        (void)Keys.createAsDoor1Click();
    });
    connect(DoubleLock1, &QAction::triggered, this, [this] { Keys.DoubleLock1Click(); });
    connect(NNewBunch1, &QAction::triggered, this, [this] {
        // A true result means that the action must not go on, so the new key ring is started only
        // on false.
        if (!CheckUnsavedChanges())
            Keys.NNewBunch1Click();
    });
    connect(ShowOnlyBunches1, &QAction::triggered, this, [this](bool checked) { Keys.ShowOnlyBunches1Click(checked); });
    connect(KeysPrint1, &QAction::triggered, this, [this] { (void)Keys.Print(false); });
    connect(ViewKeyKS1, &QAction::triggered, this, [this] { Keys.SetKeyListView(0, true, true); });
    connect(ViewKeyLock1, &QAction::triggered, this, [this] { Keys.SetKeyListView(1, true, true); });
    connect(ViewKeyArea1, &QAction::triggered, this, [this] { Keys.SetKeyListView(2, true, true); });
    connect(EditBarcode1, &QAction::triggered, this, [this] { Keys.EditBarcode1Click(); });

    // The buttons beyond the base's.
    connect(PrintBtn, &QToolButton::clicked, this, [this] {
        // Unsaved changes are dealt with before printing; true ends the click here.
        if (CheckUnsavedChanges())
            return;
        // Parts may be missing; printing then goes straight to the logic, as the menu entry does.
        if (Keys.Parts)
            Keys.Parts->printButton();
        else
            (void)Keys.Print(false);
    });
    connect(JournalBtn, &QToolButton::clicked, this, [this] { Keys.KeyHistoryBtnClick(); });
    connect(KeyStampBtn, &QToolButton::clicked, this, [this] { Keys.KeyStampBtnClick(); });
    connect(TransferBtn, &QToolButton::clicked, this, [this] { (void)Keys.KeyTransferBtnClick(); });
    // The signal activated comes only from a choice by the user. Setting the index in code, as
    // when values are shown, does not run this handler.
    connect(KeyKeysystemCombo, &QComboBox::activated, this, [this] {
        collectValues();
        Keys.KeyKeysystemComboChange();
    });
    // A QLabel has no click signal, so the event filter turns a mouse release on these two into
    // the action.
    for (QLabel* link : {LockLabel, CabLabel})
        link->installEventFilter(this);

    // Lets the logic empty the seek box without knowing the widget. The result tells whether there
    // was a text to remove; false means nothing was changed.
    Keys.clearListSeek = [this] {
        QComboBox* seek = ListingFrame->SeekCombo;
        if (!seek || seek->currentText().isEmpty())
            return false;
        seek->setEditText(QString());
        // Called directly, so that the list follows the emptied text.
        ListingFrame->SeekComboChange();
        return true;
    };

    // Comes last, because the parts receive the page itself and must find its panels, menus and
    // connections complete.
    InstallKeyPageParts(*this);
}

TFrameKeysView::~TFrameKeysView()
{
    // Keys belongs to the base and outlives this class's own members. Both links back into the
    // page are cut here, before m_cabRows is destroyed, so that the logic cannot follow them
    // during the rest of the destruction.
    Keys.CabRows = nullptr;
    Keys.clearListSeek = nullptr;
}

bool TFrameKeysView::readOnly() const
{
    return DataReadOnly;
}

bool TFrameKeysView::timeTravel() const
{
    // A date of 0 stands for the present state of the data.
    return storeSession().TimeTravelDate != 0;
}

// With Parts the answer comes from there. Otherwise only the key is used, the other arguments have
// no effect and the result is 0.
std::uint8_t TFrameKeysView::selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                                              const std::string& documentNumber, int mode)
{
    if (Keys.Parts)
        return Keys.Parts->selectKeyHolding(key, holder, date, documentNumber, mode);
    // Without the holders grid the key is shown at least.
    (void)Keys.SelectKey(key);
    return 0;
}

// Without Parts the key is still selected, but the result is false because no holding could be
// chosen.
bool TFrameKeysView::selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode)
{
    if (Keys.Parts)
        return Keys.Parts->selectHoldingByGuid(key, guid, mode);
    (void)Keys.SelectKey(key);
    return false;
}

bool TFrameKeysView::holdingsGridFocused() const
{
    return Keys.Parts && Keys.Parts->holdingsGridFocused();
}

// Null without Parts, so callers must check before they read the holding.
TOwnerInfo* TFrameKeysView::selectedHolding() const
{
    return Keys.Parts ? Keys.Parts->selectedHolding() : nullptr;
}

void TFrameKeysView::SetupFrame()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(true);
    ListingFrame->SysCombo->setVisible(true);
    ListingFrame->HouseCombo->setVisible(true);
    ListingFrame->InHouseLabel->setVisible(true);
    RegisterPageCombo(pgKeys, TPageCombo::KeySystemFilter, ListingFrame->SysCombo);
    // The list filters by building only while its building box is shown; the one-building view sets it.
    RegisterPageCombo(pgKeys, TPageCombo::BuildingFilter, ListingFrame->HouseCombo);
    RefreshBuildingFilters();
    setUpKeySystemCombo(pgKeys, KeyKeysystemCombo);
    LinkPageControl->setCurrentIndex(kDoorsSheet);
    // The button is 4 pixels narrower than its panel, 200 against 204, and the same on all three
    // sheets.
    for (TLinkingFrameView* frame : {LinkDoorsFrame, LinkCylsFrame, LinkGroupsFrame}) {
        frame->EdPanel->setFixedWidth(204);
        frame->EdBtn->setFixedWidth(200);
    }
    // Must run before applyLanguage, which calls Keys.ApplyLanguage and reads Keys.KeysLook for
    // the stock row.
    Keys.SetupFrame();
    applyLanguage();
    ListingFrame->FrameResize();
}

void TFrameKeysView::applyLanguage()
{
    ListingFrame->CaptionLabel->setText(QString::fromStdString(FrameKeysText(101)));
    ListingFrame->InHouseLabel->setText(QString::fromStdString(FrameKeysText(102)));
    KeySystemLabel->setText(QString::fromStdString(TextKeySystemShort()));
    // Text 45 takes precedence for the lock word; if it is empty, the page's own text 113 is used.
    // The colon is added in both cases.
    const std::string lockWord = lngNumberedText(45);
    LockLabel->setText(QString::fromStdString((lockWord.empty() ? FrameKeysText(113) : lockWord) + ":"));
    {
        // Clearing and refilling moves the current index several times; the blocker keeps these
        // steps from being reported as changes.
        const QSignalBlocker block(KeyTypeCombo);
        const int index = KeyTypeCombo->currentIndex();
        KeyTypeCombo->clear();
        // The empty entry at position 0 stands for no type. The position of each later entry
        // therefore equals its type number: type 3 shows the word at kKeyTypeWordBase + 3 and is
        // stored as 3.
        KeyTypeCombo->addItem(QString());
        for (int type = 1; type < kKeyTypeEntries; ++type)
            KeyTypeCombo->addItem(QString::fromStdString(CoreWords[static_cast<std::size_t>(kKeyTypeWordBase + type)]));
        // The selection survives the change of language. Before the first fill the index is -1,
        // which becomes 0, the empty entry.
        KeyTypeCombo->setCurrentIndex(index < 0 ? 0 : index);
    }
    LinkDoorsFrame->setTitle(QString::fromStdString(FrameKeysText(103)));
    LinkCylsFrame->setTitle(QString::fromStdString(FrameKeysText(104)));
    LinkGroupsFrame->setTitle(QString::fromStdString(FrameKeysText(105)));
    LinkDoorsFrame->EdBtn->setText(QString::fromStdString(FrameKeysText(106)));
    LinkCylsFrame->EdBtn->setText(QString::fromStdString(FrameKeysText(107)));
    LinkGroupsFrame->EdBtn->setText(QString::fromStdString(FrameKeysText(108)));
    LinkPageControl->setTabText(kRingKeysSheet, QString::fromStdString(FrameKeysText(111)));
    // The linking frames are applied only after the logic has changed its own texts.
    Keys.ApplyLanguage();
    LinkDoorsFrame->apply();
    LinkGroupsFrame->apply();
    LinkCylsFrame->apply();
    ListingFrame->SetSeekHintText();
    layoutStockRow();
}

// The piece label and the minimum stock share the row and exclude each other. With a visible
// minimum the caption before the total is text 110, otherwise 109. Both a new language and a new
// look need this, so applyLanguage and applyPageLook call it.
void TFrameKeysView::layoutStockRow()
{
    const bool minimum = Keys.KeysLook.minStockVisible;
    PcsLabel->setVisible(!minimum);
    MinStockLabel->setVisible(minimum);
    MinStockEd->setVisible(minimum);
    OfTotalLabel->setText(QString::fromStdString(FrameKeysText(minimum ? 110 : 109)));
}

void TFrameKeysView::applyPageLook()
{
    // The look may be asked for before the constructor has made the controls; KeyTypeCombo serves
    // as the sign that they exist.
    if (!KeyTypeCombo)
        return;
    const TKeysLook& look = Keys.KeysLook;
    const bool editing = Keys.EditState != esView;
    NameLabel->setText(QString::fromStdString(look.isRing ? CoreText(86) + ":" : TextKey().Text + ":"));
    // Fills the drop-down once per edit: the first call in edit mode fills it and sets
    // m_areasFilled, further calls skip it, and the first call in view mode resets the flag. The
    // next edit thus sees areas added in the meantime.
    if (editing && !m_areasFilled) {
        // The drop-down offers the areas in use; the typed text stays.
        const QString typed = AreaCombo->currentText();
        FillAreaCombo(AreaCombo);
        AreaCombo->setEditText(typed);
    }
    m_areasFilled = editing;
    SetControlEditMode(AreaCombo, editing);
    AreaCombo->setEnabled(editing);
    KeyCutEd->setVisible(look.cutsVisible);
    // Locking system, type and lock number belong to keys: greyed for a key ring.
    for (QWidget* control : std::initializer_list<QWidget*>{KeyKeysystemCombo, KeyTypeCombo, LockNrEd, KeyCutEd}) {
        if (editing)
            SetEditableOrGreyed(control, !look.isRing);
        else
            SetReadOnlyOrGreyed(control, !look.isRing);
    }
    // Narrows what the loop above allowed, so it has to come after it. For a key with
    // systemEnabled false, the loop treats the combo as editable and this line disables it.
    KeyKeysystemCombo->setEnabled(editing && !look.isRing && look.systemEnabled);
    KeyTypeCombo->setEnabled(editing && !look.isRing);
    // The available count changes only through handovers and the inventory.
    SetControlEditMode(KeyInventoryEd, false);
    KeyInventoryEd->setReadOnly(true);
    SetControlEditMode(MinStockEd, editing);
    if (editing) {
        // Has to follow SetControlEditMode, which sets the field's general look.
        setGrey(KeyInventoryEd);
        // Without focus, neither Tab nor a click stops at a figure that cannot be typed over.
        KeyInventoryEd->setFocusPolicy(Qt::NoFocus);
        for (QLineEdit* count : {MinStockEd, KeyTotalEd}) {
            // With greyed counts the two fields are treated like the available count: read-only,
            // skipped by Tab and grey.
            count->setReadOnly(look.countsGreyed);
            count->setFocusPolicy(look.countsGreyed ? Qt::NoFocus : Qt::StrongFocus);
            if (look.countsGreyed)
                setGrey(count);
        }
    } else {
        // Undoes the focus settings of edit mode; without this the figures could no longer be
        // reached after the edit.
        KeyInventoryEd->setFocusPolicy(Qt::StrongFocus);
        for (QLineEdit* count : {MinStockEd, KeyTotalEd})
            count->setFocusPolicy(Qt::StrongFocus);
    }
    KeyInventoryEd->setToolTip(look.inventoryHint ? QString::fromStdString(FrameKeysText(19) + "\n" + FrameKeysText(20))
                                                  : QString::fromStdString(FrameKeysText(112)));
    // While editing, the button keeps the visibility it had before, so the row does not change
    // under the user.
    if (!editing)
        KeyStampBtn->setVisible(look.stampVisible);
    Keys.CabRows->setEditMode(editing);
    const bool ringSheet = look.isRing;
    // Must come before the sheet is chosen below, which depends on whether the tab is visible.
    LinkPageControl->setTabVisible(kRingKeysSheet, ringSheet);
    // If ActiveSheet names the ring sheet while a plain key is shown, the tab is hidden and the
    // current sheet stays.
    if (LinkPageControl->currentIndex() != Keys.ActiveSheet && LinkPageControl->isTabVisible(Keys.ActiveSheet))
        LinkPageControl->setCurrentIndex(Keys.ActiveSheet);
    // Views 1 and 2 search the whole text of an entry, view 0 does not.
    ListingFrame->SearchWholeText = Keys.KeyListView != 0;
    ListingFrame->FilterA = Keys.ListFilterA();
    ListingFrame->FilterB = Keys.ListFilterB();
    // Setting the check marks in code does not emit triggered, so SetKeyListView is not called
    // again from here.
    ViewKeyKS1->setChecked(Keys.KeyListView == 0);
    ViewKeyLock1->setChecked(Keys.KeyListView == 1);
    ViewKeyArea1->setChecked(Keys.KeyListView == 2);
    ShowOnlyBunches1->setChecked(Keys.OnlyBunches);
    layoutStockRow();
}

// Counterpart of applyPageValues for the four inputs without a binding; both must use the same
// keys in Values.
void TFrameKeysView::collectPageValues()
{
    Keys.Values["area"] = AreaCombo->currentText().toStdString();
    // The position in the combo is the type number and is stored as text, so the third entry gives
    // "2". No selection, -1, is stored as "0".
    Keys.Values["kt"] = std::to_string(KeyTypeCombo->currentIndex() < 0 ? 0 : KeyTypeCombo->currentIndex());
    Keys.Values["kc"] = KeyCutEd->text().toStdString();
    Keys.Values["min"] = MinStockEd->text().toStdString();
}

void TFrameKeysView::applyPageValues()
{
    if (!KeyTypeCombo)
        return;
    // A missing entry is created empty by the index operator, so the field is cleared and does not
    // keep the previous key's text.
    AreaCombo->setEditText(QString::fromStdString(Keys.Values["area"]));
    // An empty or non-numeric text gives 0 and so selects the empty entry.
    const int type = std::atoi(Keys.Values["kt"].c_str());
    // Numbers outside the list also fall back to the empty entry: with 5 entries, 4 is accepted
    // and 5 becomes 0.
    KeyTypeCombo->setCurrentIndex(type > 0 && type < KeyTypeCombo->count() ? type : 0);
    KeyCutEd->setText(QString::fromStdString(Keys.Values["kc"]));
    MinStockEd->setText(QString::fromStdString(Keys.Values["min"]));
}

void TFrameKeysView::listPopupShown()
{
    const TKeysMenuLook look = Keys.KeysPopupPopup();
    // Changing an entry and creating a door from it need a current entry as well as the permission
    // from the logic.
    Ed1->setEnabled(look.editEnabled && Keys.CurrentId != 0);
    createAsDoor1->setEnabled(look.editEnabled && Keys.CurrentId != 0);
    EditBarcode1->setEnabled(look.editEnabled);
    PasteLinksMenu->setEnabled(look.pasteEnabled);
    ReactivateEntry1->setEnabled(look.reactivateEnabled);
    KeysPrint1->setEnabled(look.printEnabled);
    Count1->setText(QString::fromStdString(look.countCaption));
    ShowOnlyBunches1->setChecked(Keys.OnlyBunches);
}

bool TFrameKeysView::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release of the left button, as a click does; other buttons go on to the base.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LockLabel) {
            // The lock action may use what is in the editor, so that is collected first; the
            // cabinet action is called without it.
            collectValues();
            Keys.LockLabelClick();
            return true;
        }
        if (watched == CabLabel) {
            Keys.CabLabelClick();
            return true;
        }
    }
    // Only leaving the name field during an edit counts. The event is not consumed and goes on to
    // the base.
    if (event->type() == QEvent::FocusOut && watched == KeyNameEd && Keys.EditState != esView) {
        collectValues();
        Keys.KeyNameEdExit();
    }
    if (event->type() == QEvent::KeyPress && (watched == KeyCutEd || watched == MinStockEd)) {
        const auto* edit = static_cast<QLineEdit*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys without a character, such as the arrows, give 0. The conversion to UCS-4 keeps a
        // character that takes two QChar units whole.
        const char32_t ch = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
        // True from the logic swallows the key press, so the character never reaches the field;
        // otherwise the field handles it as usual.
        if (Keys.EdKeyPress(edit->isReadOnly(), ch))
            return true;
    }
    return TFrameMotherView::eventFilter(watched, event);
}

bool KeysPageNewKeyRing()
{
    TFrameKeysView* page = keysView();
    // False when the page does not exist as well as when the logic starts no new key ring.
    return page && page->keys().NewKey(kKindKeyRing);
}

bool KeysPageCanDuplicate()
{
    TFrameKeysView* page = keysView();
    TFrameKeys* keys = page ? &page->keys() : nullptr;
    // Duplicating needs all three: no edit in progress, a current entry and the logic's consent.
    return keys && keys->EditState == esView && keys->CurrentId != 0 && keys->MayDuplicate();
}

// Ignores other pages. For the keys page it switches to view 1 in the same way as the menu entry
// ViewKeyLock1.
void KeysPageNameDisplay(int page)
{
    if (page == pgKeys)
        if (TFrameKeysView* view = keysView())
            view->keys().SetKeyListView(1, true, true);
}

bool TKeysPageActions::IssueCurrentKey()
{
    TFrameKeysView* page = keysView();
    // Same route as the button in the row; false if there is no page or the logic reports failure.
    return page && page->keys().KeyTransferBtnClick();
}

bool TKeysPageActions::NewKeyForDoor(std::int32_t door, std::int32_t keySystem)
{
    TMiniDB* base = MainDB;
    // Checked before the page is switched, so a call without a database or a door leaves the
    // display as it was.
    if (!base || door == 0)
        return false;
    pageCallbacks().showPage(pgKeys, true);
    // Looked up only after showPage, and checked even then, because the page may still be
    // unavailable.
    TFrameKeysView* page = keysView();
    if (!page)
        return false;
    // The key is made for the door's cylinder.
    const std::string name = base->getField(door, "n");
    const std::int32_t cylinder = base->firstLink(door, 6);
    return page->keys().NewKey(kKindKey, name, keySystem, cylinder);
}

// Counterpart of NewKeyForDoor for the opposite direction: switches to the doors page and starts a
// door with the given name, locking system and key. The result is false if that page is missing or
// StartNewDoor declines; the page has been switched by then.
bool DoorsPageStartNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key)
{
    pageCallbacks().showPage(pgDoors, true);
    auto* doors = dynamic_cast<TFrameDoors2View*>(PageFrame(pgDoors));
    return doors && doors->page().StartNewDoor(name, keySystem, key);
}
