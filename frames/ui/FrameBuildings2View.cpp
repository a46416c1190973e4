#include "frames/ui/FrameBuildings2View.h"

#include "foundation/CommaText.h"
#include "foundation/MessagePump.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLayout.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/RecordCombos.h"
#include "store/CoreTexts.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

constexpr int kDesignWidth = 781;
constexpr int kDesignHeight = 502;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 50;
constexpr int kEdPanelHeight = 221;
constexpr int kRowHeight = 25;
constexpr int kLabelWidth = 116;

QLabel* staticText(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string memoToCommaText(const QPlainTextEdit* memo)
{
    std::string out;
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        if (!out.empty())
            out += ',';
        const std::string line = lines[i].toStdString();
        out += line.empty() ? std::string("\"\"") : commaTextQuote(line);
    }
    return out;
}

QString commaTextToMemo(const std::string& text)
{
    QStringList lines;
    for (const std::string& line : splitCommaText(text))
        lines << qs(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TFrameBuildings2View::TFrameBuildings2View(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameBuildings2"));
    resize(kDesignWidth, kDesignHeight);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xE0));
    setPalette(p);

    ListingFrame = new TListingFrame(this);
    ListingFrame->Configure(2, 0, 309, 234);
    buildButtons();
    buildEditPanel();

    DoorsPageControl = new QTabWidget(this);
    DoorsPageControl->setObjectName(QStringLiteral("DoorsPageControl"));
    DoorsSheet = new QWidget;
    DoorsSheet->setObjectName(QStringLiteral("DoorsSheet"));
    DoorsPageControl->addTab(DoorsSheet, QStringLiteral("Türen"));
    DoorsLinkingFrame = new TLinkingFrameView(DoorsSheet);
    DoorsLinkingFrame->setObjectName(QStringLiteral("DoorsLinkingFrame"));
    PersPageControl = new QTabWidget(this);
    PersPageControl->setObjectName(QStringLiteral("PersPageControl"));
    PersonsSheet = new QWidget;
    PersonsSheet->setObjectName(QStringLiteral("PersonsSheet"));
    PersPageControl->addTab(PersonsSheet, QStringLiteral("Personen"));
    PersLinkingFrame = new TLinkingFrameView(PersonsSheet);
    PersLinkingFrame->setObjectName(QStringLiteral("PersLinkingFrame"));
    for (QWidget* sheet : {DoorsSheet, PersonsSheet}) {
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    DoorsSheet->layout()->addWidget(DoorsLinkingFrame);
    PersonsSheet->layout()->addWidget(PersLinkingFrame);
    DoorsLinkingFrame->setModel(&m_page.DoorsLinkingFrame);
    PersLinkingFrame->setModel(&m_page.PersLinkingFrame);

    buildMenu();
    RegisterPageCombo(pgBuildings, TPageCombo::KeySystem, KeysystemCombo);
    connect(ListingFrame, &TListingFrame::listBoxClicked, this, [this] { m_page.ListingFrameListBoxClick(); });
    connect(ListingFrame->ListBox, &QListWidget::itemDoubleClicked, this,
            [this] { m_page.ListingFrameListBoxDblClick(); });
    connect(ListingFrame->ListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ListPopupPopup();
        ListPopup->popup(ListingFrame->ListBox->viewport()->mapToGlobal(pos));
    });

    m_page.setView(this);
    lngRegisterForm(this);
}

TFrameBuildings2View::~TFrameBuildings2View()
{
    // The page's models go before the child widgets that show them.
    m_page.setView(nullptr);
    DoorsLinkingFrame->setModel(nullptr);
    PersLinkingFrame->setModel(nullptr);
}

void TFrameBuildings2View::buildButtons()
{
    BtnPanel = new QFrame(this);
    BtnPanel->setObjectName(QStringLiteral("BtnPanel"));
    BtnPanel->setAutoFillBackground(true);
    QPalette p = BtnPanel->palette();
    p.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    BtnPanel->setPalette(p);
    const auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), BtnPanel);
        b->setObjectName(QString::fromLatin1(name));
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        b->resize(kButtonWidth, kButtonHeight);
        return b;
    };
    NewBtn = button("NewBtn", "Neu", nullptr);
    EdBtn = button("EdBtn", "Ändern", "Datensatz bearbeiten");
    CancelBtn = button("CancelBtn", "Abbruch", nullptr);
    KillBtn = button("KillBtn", "Löschen", nullptr);
    SaveBtn = button("SaveBtn", "Speichern", nullptr);
    JournalBtn = button("JournalBtn", "Protokoll", "Logdatei ansehen");
    TransferBtn = button("TransferBtn", "Übergabe", "zur Schlüsselausgabe übernehmen");
    PrintBtn = button("PrintBtn", "Drucken", nullptr);
    connect(NewBtn, &QPushButton::clicked, this, [this] { m_page.NewBtnClick(); });
    connect(EdBtn, &QPushButton::clicked, this, [this] { m_page.EdBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { m_page.CancelBtnClick(); });
    connect(KillBtn, &QPushButton::clicked, this, [this] { m_page.KillBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { (void)m_page.SaveBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { m_page.PrintBtnClick(); });
}

void TFrameBuildings2View::buildEditPanel()
{
    EdPanel = new QScrollArea(this);
    EdPanel->setObjectName(QStringLiteral("EdPanel"));
    EdPanel->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("EdPanelInner"));
    EdPanel->setWidget(inner);
    EdPanel->setWidgetResizable(true);

    NameLabel = staticText(inner, "NameLabel", " Gebäude(teil):");
    BuildingNameEd = edit(inner, "BuildingNameEd");
    BuildingName2Ed = edit(inner, "BuildingName2Ed");
    BuildingName2Ed->setToolTip(QStringLiteral("[Zusatzbezeichnung]"));
    BuildingName2Ed->resize(97, kRowHeight - 2);
    StaticText1 = staticText(inner, "StaticText1", " ist Teil von:");
    ParentHouseCombo = new QComboBox(inner);
    ParentHouseCombo->setObjectName(QStringLiteral("ParentHouseCombo"));
    StaticText30 = staticText(inner, "StaticText30", " Anschrift:");
    BuildingAdrEd = edit(inner, "BuildingAdrEd");
    KeySystemLabel = staticText(inner, "KeySystemLabel", " Schließanlage:");
    KeySystemLabel->setToolTip(QStringLiteral("Schließsystem"));
    KeysystemCombo = new QComboBox(inner);
    KeysystemCombo->setObjectName(QStringLiteral("KeysystemCombo"));
    StaticText32 = staticText(inner, "StaticText32", " Bemerkung:");
    BuildingRemMemo = new QPlainTextEdit(inner);
    BuildingRemMemo->setObjectName(QStringLiteral("BuildingRemMemo"));
    BuildingRemMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BuildingRemMemo->setReadOnly(true);

    const std::pair<QLabel*, int> rows[] = {
        {NameLabel, 0}, {StaticText1, 1}, {StaticText30, 2}, {KeySystemLabel, 3}, {StaticText32, 4}};
    for (const auto& [label, row] : rows)
        label->setGeometry(4, 8 + row * (kRowHeight + 4), kLabelWidth - 8, kRowHeight - 2);
    for (QLineEdit* e : {BuildingNameEd, BuildingName2Ed, BuildingAdrEd}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { inputChanged(); });
    }
    for (QComboBox* c : {ParentHouseCombo, KeysystemCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { inputChanged(); });
    connect(BuildingRemMemo, &QPlainTextEdit::textChanged, this, [this] { inputChanged(); });
    EdPanel->installEventFilter(this);
}

void TFrameBuildings2View::buildMenu()
{
    ListPopup = new QMenu(this);
    ListPopup->setObjectName(QStringLiteral("ListPopup"));
    const auto item = [this](const char* name, const char* caption) {
        QAction* a = ListPopup->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Ed1 = item("Ed1", "Eintrag ändern ...");
    PrintList1 = item("PrintList1", "Liste drucken ...");
    PrintList1->setVisible(false);
    ShowDeletedEntries1 = item("ShowDeletedEntries1", "gelöschte Einträge anzeigen");
    ShowDeletedEntries1->setCheckable(true);
    ReactivateEntry1 = item("ReactivateEntry1", "gelöschten Eintrag reaktivieren");
    ReactivateEntry1->setEnabled(false);
    ViewOnlyThisHouse1 = item("ViewOnlyThisHouse1", "Ansicht auf dieses Gebäude beschränken ...");
    MarkHouseForExportMenu = item("MarkHouseForExportMenu", "Dieses Gebäude zum Exportieren vormerken");
    MarkHouseForExportMenu->setCheckable(true);
    connect(Ed1, &QAction::triggered, this, [this] { m_page.Ed1Click(); });
    connect(PrintList1, &QAction::triggered, this, [this] { m_page.PrintBtnClick(); });
    connect(ShowDeletedEntries1, &QAction::triggered, this,
            [this](bool checked) { m_page.ShowDeletedEntries1Click(checked); });
    connect(ReactivateEntry1, &QAction::triggered, this, [this] {
        if (m_page.ReactivateEntry1Click())
            m_page.ShowItem(m_page.CurrentId);
    });
    connect(ViewOnlyThisHouse1, &QAction::triggered, this, [this] { m_page.ViewOnlyThisHouse1Click(); });
    connect(MarkHouseForExportMenu, &QAction::triggered, this,
            [this](bool checked) { m_page.MarkHouseForExportMenuClick(checked); });
    connect(ListPopup, &QMenu::aboutToShow, this, [this] { ListPopupPopup(); });
}

void TFrameBuildings2View::ListPopupPopup()
{
    const TBuildingsMenuLook look = m_page.BuildingsPopupLook();
    Ed1->setEnabled(look.base.editEnabled);
    PrintList1->setEnabled(look.base.printListEnabled);
    ReactivateEntry1->setEnabled(look.base.reactivateEnabled);
    MarkHouseForExportMenu->setEnabled(look.exportMarkEnabled);
    MarkHouseForExportMenu->setChecked(look.exportMarkChecked);
}

void TFrameBuildings2View::PrepareFrame()
{
    ListingFrame->SeekCombo->show();
    DoorsPageControl->setCurrentWidget(DoorsSheet);
    lngSetCaption(ListingFrame->CaptionLabel, "Gebäude oder Gebäudeteil", lngGerman);
    lngRegisterForm(this);
    ApplyLanguage();
    BuildKeySystemList();
    m_page.EnterViewMode();
    m_page.Refresh();
}

void TFrameBuildings2View::ApplyLanguage()
{
    NameLabel->setText(qs(" " + ItemKindWord(2, false).Text + ":"));
    KeySystemLabel->setText(qs(" " + TextKeySystemShort()));
    DoorsPageControl->setTabText(0, qs(ItemKindWord(3, true).Text));
    PersPageControl->setTabText(0, qs(ItemKindWord(5, true).Text));
    DoorsLinkingFrame->setTitle(qs(TranslateFromGerman("Türen im gewählten Gebäude(teil)").Text));
    PersLinkingFrame->setTitle(qs(TranslateFromGerman("zugeordnete Personen ...").Text));
    PersLinkingFrame->setGotoTexts(qs(TranslateFromGerman("Doppelklick zeigt die markierte Person").Text),
                                   qs(TranslateFromGerman("zur Person wechseln").Text));
    ListingFrame->SetSeekHintText();
    layoutPage();
}

// ---- IMotherView ----

void TFrameBuildings2View::lookChanged()
{
    const TMotherLook& look = m_page.Look;
    QPushButton* const buttons[kMotherButtonCount] = {NewBtn,  EdBtn,      CancelBtn,   KillBtn,
                                                      SaveBtn, JournalBtn, TransferBtn, PrintBtn};
    for (int i = 0; i < kMotherButtonCount; ++i) {
        buttons[i]->setVisible(look.buttons[static_cast<std::size_t>(i)].visible);
        buttons[i]->setEnabled(look.buttons[static_cast<std::size_t>(i)].enabled);
    }
    ListingFrame->setEnabled(look.listEnabled);
    for (QLineEdit* e : {BuildingNameEd, BuildingName2Ed, BuildingAdrEd}) {
        e->setReadOnly(!look.inputsEditable);
        SetControlEditMode(e, look.inputsEditable);
    }
    for (QComboBox* c : {ParentHouseCombo, KeysystemCombo}) {
        c->setEnabled(look.inputsEditable);
        SetControlEditMode(c, look.inputsEditable);
    }
    BuildingRemMemo->setReadOnly(!look.inputsEditable);
    SetControlEditMode(BuildingRemMemo, look.inputsEditable);
    layoutButtonRow();
}

void TFrameBuildings2View::valuesChanged()
{
    m_applying = true;
    const auto value = [this](const char* code) {
        const auto it = m_page.Values.find(code);
        return it == m_page.Values.end() ? std::string() : it->second;
    };
    BuildingNameEd->setText(qs(value(kBuildingName)));
    BuildingName2Ed->setText(qs(value(kBuildingName2)));
    BuildingAdrEd->setText(qs(value(kBuildingAddress)));
    (void)SetCaptionFitFont(BuildingNameEd, value(kBuildingName));
    BuildingRemMemo->setPlainText(commaTextToMemo(value(kBuildingRemark)));
    ParentHouseCombo->clear();
    for (const auto& [text, id] : m_page.ParentEntries)
        addComboEntry(ParentHouseCombo, qs(text), id);
    ComboSelectObject(ParentHouseCombo, m_page.ParentChoice, 0);
    if (KeysystemCombo->count() == 0)
        BuildKeySystemList();
    ComboSelectId(KeysystemCombo, std::atoi(value(kBuildingKeySystem).c_str()));
    m_applying = false;
}

void TFrameBuildings2View::focusFirstInput()
{
    BuildingNameEd->setFocus();
}

void TFrameBuildings2View::focusList()
{
    ListingFrame->ListBox->setFocus();
}

void TFrameBuildings2View::fillList()
{
    ListingFrame->FillList();
}

void TFrameBuildings2View::selectListId(std::int32_t id)
{
    QListWidget* list = ListingFrame->ListBox;
    if (id == 0 || !ListBoxSelectObject(list, id)) {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

std::int32_t TFrameBuildings2View::selectedListId() const
{
    return ListingFrame->SelectedId();
}

std::vector<std::int32_t> TFrameBuildings2View::listedIds() const
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < ListingFrame->ListBox->count(); ++i)
        ids.push_back(static_cast<std::int32_t>(ListingFrame->ListBox->item(i)->data(Qt::UserRole).toLongLong()));
    return ids;
}

void TFrameBuildings2View::setShowDeleted(bool on)
{
    ListingFrame->ShowDeleted = on;
}

void TFrameBuildings2View::pumpMessages()
{
    ProcessMessagesCounted();
}

QWidget* TFrameBuildings2View::waitParent() const
{
    return const_cast<TFrameBuildings2View*>(this);
}

// ---- input ----

void TFrameBuildings2View::readInputs()
{
    m_page.Values[kBuildingName] = BuildingNameEd->text().toStdString();
    m_page.Values[kBuildingName2] = BuildingName2Ed->text().toStdString();
    m_page.Values[kBuildingAddress] = BuildingAdrEd->text().toStdString();
    m_page.Values[kBuildingRemark] = memoToCommaText(BuildingRemMemo);
    m_page.Values[kBuildingKeySystem] = std::to_string(ComboSelectedId(KeysystemCombo, kOwnKeySystem));
    m_page.ParentChoice = static_cast<std::int32_t>(ComboSelectedObject(ParentHouseCombo, 0));
}

// The page's values follow every input, so that a save by shortcut finds what the user typed.
void TFrameBuildings2View::inputChanged()
{
    if (!m_applying)
        readInputs();
}

bool TFrameBuildings2View::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdPanel && event->type() == QEvent::Resize)
        EdPanelResize();
    if (event->type() == QEvent::KeyPress) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && m_page.EdKeyPress(e->isReadOnly(), text.at(0).unicode()))
                return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- layout ----

void TFrameBuildings2View::layoutButtonRow()
{
    int x = 4;
    for (QPushButton* b : {NewBtn, EdBtn, CancelBtn, KillBtn, SaveBtn, JournalBtn, TransferBtn, PrintBtn}) {
        if (b->isHidden())
            continue;
        b->move(x, 0);
        x += kButtonWidth + 2;
    }
}

// The list and the doors below it take the left half, the buttons, the inputs and the key holders the right half.
void TFrameBuildings2View::layoutPage()
{
    const int half = std::max(200, width() / 2 - 14);
    const int listHeight = std::max(120, height() / 2 - 16);
    ListingFrame->setGeometry(10, 12, half, listHeight);
    DoorsPageControl->setGeometry(10, 12 + listHeight + 8, half, std::max(80, height() - listHeight - 32));
    const int right = 10 + half + 16;
    const int rightWidth = std::max(200, width() - right - 6);
    BtnPanel->setGeometry(right, 12, rightWidth, kButtonHeight);
    EdPanel->setGeometry(right, 72, rightWidth, kEdPanelHeight);
    PersPageControl->setGeometry(right, 72 + kEdPanelHeight + 8, rightWidth,
                                 std::max(80, height() - 72 - kEdPanelHeight - 20));
    layoutButtonRow();
    EdPanelResize();
}

void TFrameBuildings2View::EdPanelResize()
{
    const int w = EdPanel->width() - kLabelWidth - 24;
    const int y = [](int row) { return 8 + row * (kRowHeight + 4); }(0);
    BuildingNameEd->setGeometry(kLabelWidth, y, std::max(40, w - BuildingName2Ed->width() - 4), kRowHeight - 2);
    BuildingName2Ed->move(kLabelWidth + BuildingNameEd->width() + 4, y);
    int row = 1;
    for (QWidget* control : {static_cast<QWidget*>(ParentHouseCombo), static_cast<QWidget*>(BuildingAdrEd),
                             static_cast<QWidget*>(KeysystemCombo)}) {
        control->setGeometry(kLabelWidth, 8 + row * (kRowHeight + 4), std::max(40, w), kRowHeight - 2);
        ++row;
    }
    BuildingRemMemo->setGeometry(kLabelWidth, 8 + row * (kRowHeight + 4), std::max(40, w), 65);
    if (QWidget* inner = EdPanel->widget())
        inner->setMinimumHeight(BuildingRemMemo->y() + BuildingRemMemo->height() + 8);
}

void TFrameBuildings2View::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutPage();
}

QWidget* MakeBuildingsPage(QWidget* owner)
{
    auto* view = new TFrameBuildings2View(owner);
    view->PrepareFrame();
    return view;
}
