// The handover page's widgets: built once, filled from the panel after every step.
#include "handover/ui/FrameTransferUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "foundation/ui/UpDown.h"
#include "shell/ProgramFiles.h"
#include "shell/ui/HelpViewer.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <filesystem>
#include <type_traits>

// The guidance viewer's page buffer as the shell's guidance routines see it.
class TTransferHelpBuffer : public IUrlBuffer
{
public:
    // Null until ShowHelpBrowser has created the viewer and stored it here. Until then loadFile
    // still accepts a path and remembers it, but displays nothing.
    TAWebBrowser* browser = nullptr;

    // False means the path was refused, either because it was empty or because mustExist was set
    // and no regular file lies there; the page in the viewer and the remembered name then stay as
    // they were. Without mustExist a path to a missing file is accepted too.
    bool loadFile(const std::string& path, bool mustExist) override
    {
        if (path.empty() || (mustExist && !std::filesystem::is_regular_file(path)))
            return false;
        if (browser)
            (void)browser->OpenFile(path);
        // Remembered even when no viewer exists or OpenFile failed, since its result is dropped:
        // the name tells which page was last accepted, not which one is visible.
        m_file = path;
        return true;
    }
    std::string fileName() const override { return m_file; }

private:
    std::string m_file;
};

namespace
{

// The panel's texts are UTF-8 in std::string and the widgets hold UTF-16, so text crosses between
// them through q8 and s8.
QString q8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The result is UTF-8, so its size counts bytes: one "ü" in a field becomes two bytes here, while
// the length limit of a QLineEdit counts UTF-16 units.
std::string s8(const QString& text)
{
    return text.toStdString();
}

// Cleared leaves the switch and shares the grey after it with any value outside the enumeration.
// There is no default label, so a compiler can warn when a new look is added without a colour.
QColor lookColour(TInputLook look)
{
    switch (look) {
    case TInputLook::Editable:
        return QColor(0xFF, 0xFF, 0xD0);
    case TInputLook::ReadOnly:
        return Qt::white;
    case TInputLook::Greyed:
        return QColor(0xD0, 0xD0, 0xD0);
    case TInputLook::Invalid:
        return QColor(0xFF, 0xA0, 0xA0);
    case TInputLook::Cleared:
        break;
    }
    return QColor(0xC0, 0xC0, 0xC0);
}

// Starts from the widget's own palette, so its other colour roles are kept. Base is the background
// role of line edits, while styles may paint a combo that cannot be edited with Button, so both
// get the colour.
void setBase(QWidget* widget, TInputLook look)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, lookColour(look));
    palette.setColor(QPalette::Button, lookColour(look));
    widget->setPalette(palette);
}

void showInput(QLineEdit* edit, const TPanelInput& input)
{
    // setText puts the cursor at the end and drops selection and undo history. showPanel runs
    // after a typed character in the date, deadline and quantity fields, so an unconditional write
    // would throw the cursor out of the middle of a text being corrected.
    if (edit->text() != q8(input.Text))
        edit->setText(q8(input.Text));
    edit->setEnabled(input.Enabled);
    edit->setReadOnly(input.ReadOnly);
    // Tab passes a field that takes no typing: keys typed after it go to the next field that does. A click still
    // focuses it, to copy its text.
    edit->setFocusPolicy(input.ReadOnly ? Qt::ClickFocus : Qt::StrongFocus);
    setBase(edit, input.Look);
}

// The entries of an owner combo as the panel has them (text, and the id as the item's data): all persons of a client
// of thousands are handed over at once, and only when they changed.
class TChoiceModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // A reset makes the combo drop its current entry, so the caller has to select again
    // afterwards, as showCombo does. Equal entries return early, which keeps the many redraws from
    // rebuilding a list of thousands.
    void show(const std::vector<TPanelChoice>& entries)
    {
        if (entries == m_entries)
            return;
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The list is flat: a valid parent is an entry, and entries have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index or a row past the end gives an empty value; the check must stay ahead
        // of the unchecked vector access below.
        if (!index.isValid() || index.row() >= static_cast<int>(m_entries.size()))
            return {};
        const TPanelChoice& entry = m_entries[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return q8(entry.Text);
        // Qt::UserRole is the role QComboBox::itemData reads by default, so the id of an entry can
        // be had from the combo without naming a role.
        if (role == Qt::UserRole)
            return QVariant::fromValue<qlonglong>(entry.Id);
        return {};
    }

private:
    std::vector<TPanelChoice> m_entries;
};

QComboBox* newOwnerCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMaxVisibleItems(12);
    // The combo is the model's parent and deletes it. showCombo casts the model to TChoiceModel
    // without a check, so it may only be given combos made here.
    combo->setModel(new TChoiceModel(combo));
    // Its width comes from the layout: thousands of names are not measured for it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    return combo;
}

void showCombo(QComboBox* combo, const TPanelCombo& input)
{
    // Silences the combo's own signals only. The reset signals come from the model, which is
    // another object, and still reach the combo, so its list is brought up to date.
    const QSignalBlocker block(combo);
    static_cast<TChoiceModel*>(combo->model())->show(input.Entries);
    // Has to follow the filling of the model, because a reset loses the selection. An index of -1
    // leaves the combo without a chosen entry.
    combo->setCurrentIndex(input.Selected);
    // A QComboBox has no read-only state as a QLineEdit has, so a read-only input is shown as a
    // disabled combo.
    combo->setEnabled(input.Enabled && !input.ReadOnly);
    setBase(combo, input.Look);
}

void showCheck(QCheckBox* box, const TPanelCheck& check)
{
    // setChecked emits toggled when the state changes, and the toggled handlers of the page write
    // into the panel without asking m_syncing. Blocking the box keeps a redraw from writing back
    // into the panel it is reading.
    const QSignalBlocker block(box);
    box->setChecked(check.Checked);
    box->setEnabled(check.Enabled);
    box->setVisible(check.Visible);
}

QLineEdit* newEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 leaves the default limit of QLineEdit in place; passing the 0 on would
    // allow no text at all.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLabel* newLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    return label;
}

TUpDown* newUpDown(QWidget* parent, const char* name, QLineEdit* field)
{
    auto* upDown = new TUpDown(parent);
    upDown->setObjectName(QString::fromLatin1(name));
    upDown->setBuddy(field);
    return upDown;
}

} // namespace

// The order matters: connectInputs needs the widgets that build creates, and showPanel writes into
// them. Panel is a member and already constructed when the body runs, so build can read its group
// caption.
TFrameTransfer::TFrameTransfer(QWidget* owner) : QFrame(owner), m_helpBuffer(std::make_unique<TTransferHelpBuffer>())
{
    setObjectName(QStringLiteral("FrameTransfer"));
    build();
    connectInputs();
    lngRegisterForm(this, lngGerman);
    showKeyWord();
    // There is one shared pointer for the guidance routines, so the page built last takes it over.
    // The page keeps ownership of the buffer.
    TransferHelpBuffer = m_helpBuffer.get();
    Panel.Shown = [this] { showPanel(); };
    showPanel();
}

// Clears the shared pointer only while it still names this page's buffer: if page B was built
// after page A, deleting A leaves B's buffer in use. The destructor also has to be defined in this
// file, because unique_ptr can delete TTransferHelpBuffer only where its definition is known.
TFrameTransfer::~TFrameTransfer()
{
    if (TransferHelpBuffer == m_helpBuffer.get())
        TransferHelpBuffer = nullptr;
}

void TFrameTransfer::build()
{
    // A child widget does not paint its Window colour by itself; without this the palette set
    // below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xDF, 0xE0, 0xE0));
    setPalette(palette);

    // This becomes the page's layout. ShowHelpBrowser looks it up again as a QHBoxLayout to put
    // the viewer to the right of the left column; with another layout type its cast would give
    // null and the viewer would get no place.
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    outer->addLayout(left);

    TransferSelectPanel = new QFrame(this);
    TransferSelectPanel->setObjectName(QStringLiteral("TransferSelectPanel"));
    auto* select = new QGridLayout(TransferSelectPanel);
    struct KindDef {
        // Also the index into KindPanels, KindCaptions and KindButtons, which have seven slots for
        // the kinds 1 to 6. The position on the page comes from row and column alone.
        int kind;
        const char* panel;
        const char* button;
        int row;
        int column;
    };
    // In the order of the select panel: issue, return, damaged / order, lost, found.
    const KindDef defs[] = {{tmIssue, "TransferReleasePanel", "IssueBtn", 0, 0},
                            {tmReturn, "TransferRetractionPanel", "ReturnBtn", 0, 1},
                            {tmDamaged, "TransferDamagedPanel", "DamagedBtn", 0, 2},
                            {tmOrder, "TransferOrderPanel", "OrderBtn", 1, 0},
                            {tmLost, "TransferLostPanel", "LostBtn", 1, 1},
                            {tmFound, "TransferFoundPanel", "FoundBtn", 1, 2}};
    for (const KindDef& def : defs) {
        auto* panel = new QFrame(TransferSelectPanel);
        panel->setObjectName(QString::fromLatin1(def.panel));
        panel->setAutoFillBackground(true);
        panel->setMinimumSize(120, 34);
        auto* box = new QHBoxLayout(panel);
        box->setContentsMargins(2, 2, 2, 2);
        // Caption and button share one box, and showKinds shows one of the two at a time. The
        // caption starts hidden and without text.
        auto* caption = new QLabel(panel);
        caption->setAlignment(Qt::AlignCenter);
        caption->setVisible(false);
        auto* button = new QPushButton(q8(TransferKindCaption(def.kind)), panel);
        button->setObjectName(QString::fromLatin1(def.button));
        box->addWidget(caption);
        box->addWidget(button);
        select->addWidget(panel, def.row, def.column);
        KindPanels[static_cast<std::size_t>(def.kind)] = panel;
        KindCaptions[static_cast<std::size_t>(def.kind)] = caption;
        KindButtons[static_cast<std::size_t>(def.kind)] = button;
        // Copied so that the handler holds the number itself; def refers to an entry of a local
        // array that is gone once build returns.
        const int kind = def.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] {
            Panel.KindButtonClick(kind);
            showPanel();
        });
    }
    // Second names for the pointers in KindButtons, not further buttons.
    IssueBtn = KindButtons[tmIssue];
    ReturnBtn = KindButtons[tmReturn];
    DamagedBtn = KindButtons[tmDamaged];
    OrderBtn = KindButtons[tmOrder];
    OrderBtn->setToolTip(QString::fromUtf8("beim Liefereingang einer Bestellung"));
    LostBtn = KindButtons[tmLost];
    FoundBtn = KindButtons[tmFound];
    left->addWidget(TransferSelectPanel);

    TransferGroupBox = new QGroupBox(q8(Panel.GroupCaption), this);
    TransferGroupBox->setObjectName(QStringLiteral("TransferGroupBox"));
    auto* grid = new QGridLayout(TransferGroupBox);
    KeyLabel = newLabel(TransferGroupBox, "Schl\xC3\xBCssel");
    TransferKeyNameEd = newEdit(TransferGroupBox, "TransferKeyNameEd", 0);
    TransferKeyEmbossCombo = newEdit(TransferGroupBox, "TransferKeyEmbossCombo", 100);
    TransferKeyEmbossCombo->setToolTip(QString::fromUtf8("Einzelkennung, z.B. Laufnummer"));
    TransferOldOwnerEd = newOwnerCombo(TransferGroupBox, "TransferOldOwnerEd");
    TransferNewOwnerEd = newOwnerCombo(TransferGroupBox, "TransferNewOwnerEd");
    TransferGoOldOwnerBtn = new QPushButton(QStringLiteral("..."), TransferGroupBox);
    TransferGoOldOwnerBtn->setObjectName(QStringLiteral("TransferGoOldOwnerBtn"));
    TransferGoNewOwnerBtn = new QPushButton(QStringLiteral("..."), TransferGroupBox);
    TransferGoNewOwnerBtn->setObjectName(QStringLiteral("TransferGoNewOwnerBtn"));
    TransferGoNewOwnerBtn->setToolTip(QString::fromUtf8("Person w\xC3\xA4hlen"));
    TransferGoUserBtn = new QPushButton(QStringLiteral("..."), TransferGroupBox);
    TransferGoUserBtn->setVisible(false);
    for (QPushButton* b : {TransferGoOldOwnerBtn, TransferGoNewOwnerBtn, TransferGoUserBtn})
        b->setFixedWidth(28);
    TransferDateEd = newEdit(TransferGroupBox, "TransferDateEd", 17);
    TransferDateUpDown = newUpDown(TransferGroupBox, "TransferDateUpDown", TransferDateEd);
    TransferLimitEd = newEdit(TransferGroupBox, "TransferLimitEd", 11);
    // The text is split after \xBC because a hex escape takes in all hex digits that follow: the
    // "c" of "ckgabefrist" would become part of it. "Ausf\xC3\xBChren" needs no split, since "h"
    // is no hex digit.
    TransferLimitEd->setToolTip(QString::fromUtf8("R\xC3\xBC"
                                                  "ckgabefrist / Erinnerungstermin"));
    TransferLimitUpDown = newUpDown(TransferGroupBox, "TransferLimitUpDown", TransferLimitEd);
    TransferUserEd = newEdit(TransferGroupBox, "TransferUserEd", 0);
    TransferRemEd = newEdit(TransferGroupBox, "TransferRemEd", 127);
    TransferOldQuantityEd = newEdit(TransferGroupBox, "TransferOldQuantityEd", 0);
    TransferQuantitySignLabel = new QLabel(TransferGroupBox);
    TransferAdjustQuantityEd = newEdit(TransferGroupBox, "TransferAdjustQuantityEd", 3);
    TransferQuantityUpDown = newUpDown(TransferGroupBox, "TransferQuantityUpDown", TransferAdjustQuantityEd);
    TransferNewQuantityEd = newEdit(TransferGroupBox, "TransferNewQuantityEd", 0);
    // A stock or a quantity of the order, however many digits: a return of 1500 pieces is never one of 150.
    makeFigureField(TransferOldQuantityEd, 0);
    // Three digits reach at most 999. The bounds that apply to the handover in hand, from 1 to
    // quantityMost(), are set by showPanel.
    makeFigureField(TransferAdjustQuantityEd, 3);
    makeFigureField(TransferNewQuantityEd, 0);
    PrintCheck = new QCheckBox(QString::fromUtf8("Quittung"), TransferGroupBox);
    PrintCheck->setObjectName(QStringLiteral("PrintCheck"));
    PrintCheck->setToolTip(QString::fromUtf8("Einzelquittung"));
    BestandCheck = new QCheckBox(QString::fromUtf8("\xC3\x9C"
                                                   "bersicht"),
                                 TransferGroupBox);
    BestandCheck->setObjectName(QStringLiteral("BestandCheck"));
    BestandCheck->setToolTip(QString::fromUtf8("Ausleih\xC3\xBC"
                                               "bersicht"));
    getSignatureCheck = new QCheckBox(QString::fromUtf8("Unterschriften-Pad"), TransferGroupBox);
    getSignatureCheck->setObjectName(QStringLiteral("getSignatureCheck"));
    getSignatureCheck->setToolTip(QString::fromUtf8("Unterschrift per Signatur-Pad anfordern"));
    TransferApplyBtn = new QPushButton(QString::fromUtf8("Ausf\xC3\xBChren"), TransferGroupBox);
    TransferApplyBtn->setObjectName(QStringLiteral("TransferApplyBtn"));
    TransferCancelBtn = new QPushButton(QString::fromUtf8("Abbruch"), TransferGroupBox);
    TransferCancelBtn->setObjectName(QStringLiteral("TransferCancelBtn"));

    // Counts the grid rows; the last widget placed in a row raises it. The old owner's label and
    // combo both use row 2 and its button uses row++, so the new owner starts in row 3. A widget
    // added after the raising one would land a row too low.
    int row = 0;
    grid->addWidget(KeyLabel, row, 0);
    grid->addWidget(TransferKeyNameEd, row++, 1, 1, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Kennung"), row, 0);
    grid->addWidget(TransferKeyEmbossCombo, row++, 1, 1, 4);
    grid->addWidget(newLabel(TransferGroupBox, "bisher Besitzer"), row, 0);
    grid->addWidget(TransferOldOwnerEd, row, 1, 1, 3);
    grid->addWidget(TransferGoOldOwnerBtn, row++, 4);
    grid->addWidget(newLabel(TransferGroupBox, "neuer Besitzer"), row, 0);
    grid->addWidget(TransferNewOwnerEd, row, 1, 1, 3);
    grid->addWidget(TransferGoNewOwnerBtn, row++, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Datum"), row, 0);
    auto* dateRow = new QHBoxLayout();
    dateRow->addWidget(TransferDateEd);
    dateRow->addWidget(TransferDateUpDown);
    grid->addLayout(dateRow, row++, 1, 1, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Frist"), row, 0);
    auto* limitRow = new QHBoxLayout();
    limitRow->addWidget(TransferLimitEd);
    limitRow->addWidget(TransferLimitUpDown);
    grid->addLayout(limitRow, row++, 1, 1, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Sachbearbeiter"), row, 0);
    grid->addWidget(TransferUserEd, row, 1, 1, 3);
    grid->addWidget(TransferGoUserBtn, row++, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Bemerkung"), row, 0);
    grid->addWidget(TransferRemEd, row++, 1, 1, 4);
    grid->addWidget(newLabel(TransferGroupBox, "Anzahl"), row, 0);
    auto* quantityRow = new QHBoxLayout();
    // The stock before is named, so that "1 - 1 neu 1" does not read like a sum.
    QLabel* stockLabel = newLabel(TransferGroupBox, "Bestand");
    stockLabel->setBuddy(TransferOldQuantityEd);
    quantityRow->addWidget(stockLabel);
    quantityRow->addWidget(TransferOldQuantityEd);
    quantityRow->addWidget(TransferQuantitySignLabel);
    quantityRow->addWidget(TransferAdjustQuantityEd);
    quantityRow->addWidget(TransferQuantityUpDown);
    quantityRow->addWidget(newLabel(TransferGroupBox, "neu"));
    quantityRow->addWidget(TransferNewQuantityEd);
    grid->addLayout(quantityRow, row++, 1, 1, 4);
    auto* checkRow = new QHBoxLayout();
    checkRow->addWidget(PrintCheck);
    checkRow->addWidget(BestandCheck);
    checkRow->addWidget(getSignatureCheck);
    grid->addLayout(checkRow, row++, 1, 1, 4);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    buttonRow->addWidget(TransferCancelBtn);
    buttonRow->addWidget(TransferApplyBtn);
    grid->addLayout(buttonRow, row++, 0, 1, 5);
    left->addWidget(TransferGroupBox);
    left->addStretch();

    // Tab goes in reading order: each owner with its "..." button, and the buttons as they stand.
    QWidget* const tabOrder[] = {
        TransferKeyNameEd,        TransferKeyEmbossCombo, TransferOldOwnerEd, TransferGoOldOwnerBtn,
        TransferNewOwnerEd,       TransferGoNewOwnerBtn,  TransferGoUserBtn,  TransferDateEd,
        TransferLimitEd,          TransferUserEd,         TransferRemEd,      TransferOldQuantityEd,
        TransferAdjustQuantityEd, TransferNewQuantityEd,  PrintCheck,         BestandCheck,
        getSignatureCheck,        TransferCancelBtn,      TransferApplyBtn};
    // setTabOrder links one pair at a time, so the pairs must run from front to back, each
    // starting with the widget the pair before ended on. The 19 widgets give 18 calls, hence the
    // start at 1.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Handlers wrapped in after hand the input to the panel and redraw the page. The marking, the
// remark and the check boxes are only stored in the panel, and the apply and cancel buttons call
// methods that redraw by themselves.
void TFrameTransfer::connectInputs()
{
    // Wraps a step of the panel into a slot that runs it and then shows the result. The step is
    // copied into the slot, because the slot outlives this method.
    auto after = [this](auto&& step) {
        return [this, step](auto&&... args) {
            // Signals raised by showPanel's own writes must not reach the panel as input.
            // Disabling the field that has the focus, for example, takes the focus away and can
            // emit editingFinished in the middle of a redraw.
            if (m_syncing)
                return;
            // Passes the signal's arguments only to a step that takes them: textEdited hands its
            // text to the date step, while the bool of clicked is dropped for the step of
            // TransferGoNewOwnerBtn, which has no parameter.
            if constexpr (std::is_invocable_v<decltype(step), decltype(args)...>)
                step(args...);
            else
                step();
            showPanel();
        };
    };
    // textEdited comes from the user's editing and not from setText, so the texts showPanel writes
    // do not come back as changes. The same holds for the other textEdited connections here.
    connect(TransferDateEd, &QLineEdit::textEdited, this,
            after([this](const QString& t) { Panel.TransferDateEdChange(s8(t)); }));
    // Emitted on Return and when the field loses the focus, so the panel gets the typed text
    // character by character first and the end of the input afterwards.
    connect(TransferDateEd, &QLineEdit::editingFinished, this, after([this] { Panel.TransferDateEdExit(); }));
    connect(TransferDateUpDown, &TUpDown::stepped, this, after([this](bool up) { Panel.TransferDateUpDownClick(up); }));
    connect(TransferLimitEd, &QLineEdit::textEdited, this,
            after([this](const QString& t) { Panel.TransferLimitEdChange(s8(t)); }));
    connect(TransferLimitEd, &QLineEdit::editingFinished, this, after([this] { Panel.TransferLimitEdExit(); }));
    connect(TransferLimitUpDown, &TUpDown::stepped, this,
            after([this](bool up) { Panel.TransferLimitUpDownClick(up); }));
    connect(TransferAdjustQuantityEd, &QLineEdit::textEdited, this,
            after([this](const QString& t) { Panel.TransferAdjustQuantityEdChange(s8(t)); }));
    connect(TransferAdjustQuantityEd, &QLineEdit::editingFinished, this,
            after([this] { Panel.TransferAdjustQuantityEdExit(); }));
    connect(TransferQuantityUpDown, &TUpDown::stepped, this,
            after([this](bool up) { Panel.TransferQuantityUpDownClick(up); }));
    connect(TransferKeyEmbossCombo, &QLineEdit::textEdited, this,
            [this](const QString& t) { Panel.setMarkingText(s8(t)); });
    // No redraw follows, as with the marking above. The panel must still have the text by the next
    // showPanel, which would otherwise write its older text over what was typed.
    connect(TransferRemEd, &QLineEdit::textEdited, this, [this](const QString& t) { Panel.setRemarkText(s8(t)); });
    // activated is emitted for a choice by the user, also when the same entry is chosen again, and
    // not for setCurrentIndex. A redraw therefore never counts as a choice.
    connect(TransferNewOwnerEd, &QComboBox::activated, this,
            after([this](int index) { Panel.TransferNewOwnerEdSelect(index); }));
    connect(TransferOldOwnerEd, &QComboBox::activated, this,
            after([this](int index) { Panel.TransferOldOwnerEdSelect(index); }));
    connect(PrintCheck, &QCheckBox::toggled, this, [this](bool on) { Panel.PrintCheck.Checked = on; });
    connect(BestandCheck, &QCheckBox::toggled, this, [this](bool on) { Panel.BestandCheck.Checked = on; });
    connect(getSignatureCheck, &QCheckBox::toggled, this, [this](bool on) { Panel.getSignatureCheck.Checked = on; });
    connect(TransferGoNewOwnerBtn, &QPushButton::clicked, this, after([this] { Panel.TransferGoNewOwnerBtnClick(); }));
    connect(TransferApplyBtn, &QPushButton::clicked, this, [this] { (void)TransferApplyBtnClick(); });
    connect(TransferCancelBtn, &QPushButton::clicked, this, [this] { TransferCancelBtnClick(); });
}

void TFrameTransfer::showKinds()
{
    const TTransferPanel& p = Panel;
    TransferGroupBox->setTitle(q8(p.GroupCaption));
    // Relies on the kinds being consecutive numbers with tmOrder lowest and tmFound highest; a
    // kind outside that range would be left undrawn. Slot 0 of the arrays holds null and must not
    // be reached.
    for (int kind = tmOrder; kind <= tmFound; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        // A MarkedKind of 0 stands for no started handover. With tmReturn marked, the return panel
        // turns yellow with a bold caption, the other five stay grey with plain captions, and all
        // six buttons are hidden.
        const bool marked = p.MarkedKind == kind;
        QPalette palette = KindPanels[k]->palette();
        palette.setColor(QPalette::Window, marked ? QColor(0xFF, 0xFF, 0x00) : QColor(0xC0, 0xC0, 0xC0));
        KindPanels[k]->setPalette(palette);
        QFont font = KindCaptions[k]->font();
        font.setBold(marked);
        KindCaptions[k]->setFont(font);
        // A started handover shows every kind's name in its panel instead of the buttons.
        KindCaptions[k]->setText(p.MarkedKind != 0 ? KindButtons[k]->text() : QString());
        KindCaptions[k]->setVisible(p.MarkedKind != 0);
        KindButtons[k]->setVisible(p.MarkedKind == 0);
    }
}

void TFrameTransfer::showPanel()
{
    // Stays set from the first write to the last, so that the slots made by after ignore what the
    // writes set off.
    m_syncing = true;
    const TTransferPanel& p = Panel;
    showKinds();
    showInput(TransferKeyNameEd, p.TransferKeyNameEd);
    showInput(TransferKeyEmbossCombo, p.TransferKeyEmbossCombo);
    showCombo(TransferOldOwnerEd, p.TransferOldOwnerEd);
    showCombo(TransferNewOwnerEd, p.TransferNewOwnerEd);
    showInput(TransferDateEd, p.TransferDateEd);
    showInput(TransferLimitEd, p.TransferLimitEd);
    showInput(TransferUserEd, p.TransferUserEd);
    showInput(TransferRemEd, p.TransferRemEd);
    showInput(TransferOldQuantityEd, p.TransferOldQuantityEd);
    showInput(TransferAdjustQuantityEd, p.TransferAdjustQuantityEd);
    // Set anew on each redraw, because the largest quantity and the reason given for it come from
    // the panel's present state.
    setFigureLimit(TransferAdjustQuantityEd, {1, p.quantityMost(), p.quantityLimitReason()});
    showInput(TransferNewQuantityEd, p.TransferNewQuantityEd);
    TransferQuantitySignLabel->setText(q8(p.TransferQuantitySignLabel));
    TransferDateUpDown->setVisible(p.DateUpDownVisible);
    TransferDateUpDown->setEnabled(p.DateUpDownEnabled);
    TransferLimitUpDown->setEnabled(p.LimitUpDownEnabled);
    TransferQuantityUpDown->setEnabled(p.QuantityUpDownEnabled);
    TransferGoOldOwnerBtn->setEnabled(p.GoOldOwnerEnabled);
    TransferGoNewOwnerBtn->setEnabled(p.GoNewOwnerEnabled);
    TransferGoUserBtn->setEnabled(false);
    TransferCancelBtn->setEnabled(p.CancelEnabled);
    TransferApplyBtn->setEnabled(p.ApplyEnabled);
    showCheck(PrintCheck, p.PrintCheck);
    showCheck(BestandCheck, p.BestandCheck);
    showCheck(getSignatureCheck, p.getSignatureCheck);
    // Disabling the group box disables the widgets in it whatever their own setting, which Qt
    // keeps. An apply button enabled above still cannot be pressed while GroupEnabled is false.
    TransferGroupBox->setEnabled(p.GroupEnabled);
    m_syncing = false;
}

bool TFrameTransfer::StartTransfer(int kind, std::int64_t holder, std::int64_t counterpart,
                                   const std::string& prevDateText, const std::string& prevDocNo,
                                   const std::string& marking, std::int32_t quantity,
                                   const std::vector<std::int64_t>* keys, const std::string& remark,
                                   const std::string& prevHoldingGuid)
{
    const bool started = Panel.StartTransfer(kind, holder, counterpart, prevDateText, prevDocNo, marking, quantity,
                                             keys, remark, prevHoldingGuid);
    // Redrawn for a refused start too, and before the focus is placed: the test below asks the
    // widgets for their state, and a disabled field would not take the focus.
    showPanel();
    // The focus goes to the marking if it can be typed, otherwise to the date. It stays where it
    // is when the start was refused or the order has no kind.
    if (started && Panel.Order->Kind != tmNone) {
        if (TransferKeyEmbossCombo->isEnabled() && !TransferKeyEmbossCombo->isReadOnly())
            TransferKeyEmbossCombo->setFocus();
        else
            TransferDateEd->setFocus();
    }
    return started;
}

bool TFrameTransfer::IsTransferPending(bool show)
{
    return Panel.IsTransferPending(show);
}

void TFrameTransfer::ResetPanel()
{
    Panel.ResetPanel();
    showPanel();
}

void TFrameTransfer::AdoptCurrentPersonAndUser()
{
    Panel.AdoptCurrentPersonAndUser();
    showPanel();
}

void TFrameTransfer::RefreshNewOwnerCombo()
{
    Panel.RefreshNewOwnerCombo();
    showPanel();
}

void TFrameTransfer::ShowHelpBrowser()
{
    // The viewer is created once; later calls reuse it and only return to the start page.
    if (!HelpBrowser) {
        HelpBrowser = CreateBrowser(this);
        HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
        HelpBrowser->setMaximumWidth(650);
        // The stretch of 1 against 0 for the left column gives the viewer the spare width, up to
        // its maximum of 650.
        if (auto* outer = qobject_cast<QHBoxLayout*>(layout()))
            outer->addWidget(HelpBrowser, 1);
        // Must be set before the guidance is shown below, since a buffer without a viewer only
        // remembers the path.
        m_helpBuffer->browser = HelpBrowser;
    }
    Panel.HelpPage = TransferHelpPage(0);
    ShowTransferHelp(Panel.HelpPage);
}

THandoverApplyResult TFrameTransfer::TransferApplyBtnClick()
{
    // What is still being typed counts as typed.
    Panel.setMarkingText(s8(TransferKeyEmbossCombo->text()));
    Panel.setRemarkText(s8(TransferRemEd->text()));
    const THandoverApplyResult result = Panel.TransferApplyBtnClick();
    // Redraws whatever the result was, so the widgets match the panel after a refused handover as
    // well.
    showPanel();
    return result;
}

void TFrameTransfer::TransferCancelBtnClick()
{
    Panel.TransferCancelBtnClick();
    showPanel();
}

// The main window's entry, which differs from StartTransfer only in the case of its first letter.
// It widens the 32-bit ids to 64 bits and passes cabinetId as the counterpart and copyId as the
// marking.
bool TFrameTransfer::startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string& date,
                                   const std::string& documentNumber, const std::string& copyId, std::int32_t quantity,
                                   const TItemList* keys, const std::string& remark, const std::string& guid)
{
    std::vector<std::int64_t> ids;
    if (keys)
        for (int i = 0; i < keys->count(); ++i)
            ids.push_back(static_cast<std::int64_t>(keys->get(i)));
    // A null keys stays null instead of becoming an empty list, so the panel can tell the two
    // apart. The ids are a local copy, and the pointer to them is valid only during this call.
    return StartTransfer(kind, holderId, cabinetId, date, documentNumber, copyId, quantity, keys ? &ids : nullptr,
                         remark, guid);
}

void TFrameTransfer::showKeyWord()
{
    // A final text: the translator would take the German "Schlüssel" for the plural and show "Keys" for one key.
    lngSetCaption(KeyLabel, ItemKindWord(kKindKey, false).Text, lngFinal);
}

// The texts made in the former language are renewed in the panel first and only then drawn; the
// other way round the widgets would keep the old words until the next step. The key label is set
// separately, because its text is marked final for the translator.
void TFrameTransfer::applyLanguage()
{
    showKeyWord();
    // The group's title, the kinds' names in their panels and the words put into the fields were made in the
    // language shown before.
    Panel.RetranslateTexts();
    showPanel();
    RefreshTransferHelp();
}

void TFrameTransfer::showEvent(QShowEvent* event)
{
    // Runs each time the page is shown, also when a minimised window is restored, so the panel
    // takes over the person and user current at that moment.
    QFrame::showEvent(event);
    AdoptCurrentPersonAndUser();
}

// The constructor does not create the guidance viewer; a page made without this function has a
// null HelpBrowser until ShowHelpBrowser is called. The page belongs to owner as its Qt parent.
QWidget* MakeTransferPage(QWidget* owner)
{
    auto* page = new TFrameTransfer(owner);
    page->ShowHelpBrowser();
    return page;
}
