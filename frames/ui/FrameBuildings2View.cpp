/*
 * Builds the widgets of the buildings page and moves values between them and the logic object
 * behind m_page, which decides what is shown. The constructor makes the controls, binds most
 * inputs to value keys and wires the list menu; PrepareFrame must follow once to fill texts and
 * lists and to enter view mode. The mother building is not bound to a key, so collectPageValues
 * and applyPageValues carry it by hand through ParentChoice. Menu actions and double clicks go
 * straight to the logic.
 */
#include "frames/ui/FrameBuildings2View.h"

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

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// The text is read as UTF-8 because the captions contain umlauts; the object name is plain ASCII,
// so Latin-1 is enough for it.
QLabel* staticText(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The field starts read-only, which fits the view mode that PrepareFrame enters first.
QLineEdit* buildingsEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// The logic object is made here, before the second constructor runs, so that one pointer can serve
// both as the base's property and as the typed reference m_page.
TFrameBuildings2View::TFrameBuildings2View(QWidget* owner) : TFrameBuildings2View(owner, new TFrameBuildings2) {}

// The base takes ownership through the unique_ptr and m_page only refers to the same object. This
// works because a base is initialised before the members of the derived class; m_page must never
// be used to delete the object.
TFrameBuildings2View::TFrameBuildings2View(QWidget* owner, TFrameBuildings2* logic)
    : TFrameMotherView(owner, std::unique_ptr<TFrameMother>(logic)), m_page(*logic)
{
    setObjectName(QStringLiteral("FrameBuildings2"));
    // The 2 is the item kind of this list, the same number applyLanguage passes to ItemKindWord
    // for the name label.
    ListingFrame->Configure(2, 0, 309, 234);

    auto* grid = new QGridLayout(EdPanel);
    NameLabel = staticText(EdPanel, "NameLabel", " Gebäude(teil):");
    BuildingNameEd = buildingsEdit(EdPanel, "BuildingNameEd");
    BuildingName2Ed = buildingsEdit(EdPanel, "BuildingName2Ed");
    BuildingName2Ed->setToolTip(QStringLiteral("[Zusatzbezeichnung]"));
    BuildingName2Ed->setFixedWidth(97);
    StaticText1 = staticText(EdPanel, "StaticText1", " ist Teil von:");
    ParentHouseCombo = new QComboBox(EdPanel);
    ParentHouseCombo->setObjectName(QStringLiteral("ParentHouseCombo"));
    StaticText30 = staticText(EdPanel, "StaticText30", " Anschrift:");
    BuildingAdrEd = buildingsEdit(EdPanel, "BuildingAdrEd");
    KeySystemLabel = staticText(EdPanel, "KeySystemLabel", " Schließanlage:");
    KeySystemLabel->setToolTip(QStringLiteral("Schließsystem"));
    KeysystemCombo = new QComboBox(EdPanel);
    KeysystemCombo->setObjectName(QStringLiteral("KeysystemCombo"));
    StaticText32 = staticText(EdPanel, "StaticText32", " Bemerkung:");
    BuildingRemMemo = new QPlainTextEdit(EdPanel);
    BuildingRemMemo->setObjectName(QStringLiteral("BuildingRemMemo"));
    BuildingRemMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BuildingRemMemo->setReadOnly(true);
    BuildingRemMemo->setFixedHeight(65);
    auto* names = new QHBoxLayout;
    names->addWidget(BuildingNameEd, 1);
    names->addWidget(BuildingName2Ed);
    grid->addWidget(NameLabel, 0, 0);
    grid->addLayout(names, 0, 1);
    grid->addWidget(StaticText1, 1, 0);
    grid->addWidget(ParentHouseCombo, 1, 1);
    grid->addWidget(StaticText30, 2, 0);
    grid->addWidget(BuildingAdrEd, 2, 1);
    grid->addWidget(KeySystemLabel, 3, 0);
    grid->addWidget(KeysystemCombo, 3, 1);
    grid->addWidget(StaticText32, 4, 0, Qt::AlignTop);
    grid->addWidget(BuildingRemMemo, 4, 1);
    grid->setColumnStretch(1, 1);
    // The constants are also the indexes into m_page.Values, as applyPageValues shows for the name
    // and the locking system. ParentHouseCombo is left out here because its choice is an id from a
    // list that is rebuilt with the values.
    bindInput(kBuildingName, BuildingNameEd);
    bindInput(kBuildingName2, BuildingName2Ed);
    bindInput(kBuildingKeySystem, KeysystemCombo);
    bindInput(kBuildingAddress, BuildingAdrEd);
    bindInput(kBuildingRemark, BuildingRemMemo);

    DoorsPageControl = new QTabWidget(this);
    DoorsPageControl->setObjectName(QStringLiteral("DoorsPageControl"));
    DoorsLinkingFrame = addLinkSheet(DoorsPageControl, DoorsSheet, "DoorsSheet", "DoorsLinkingFrame");
    leftColumn()->addWidget(DoorsPageControl, 1);
    PersPageControl = new QTabWidget(this);
    PersPageControl->setObjectName(QStringLiteral("PersPageControl"));
    PersLinkingFrame = addLinkSheet(PersPageControl, PersonsSheet, "PersonsSheet", "PersLinkingFrame");
    rightColumn()->addWidget(PersPageControl, 1);
    // The frames get pointers to members of the logic object, not copies, so what the logic
    // changes there is what a later apply() has to work on.
    DoorsLinkingFrame->setModel(&m_page.DoorsLinkingFrame);
    PersLinkingFrame->setModel(&m_page.PersLinkingFrame);

    ViewOnlyThisHouse1 = ListPopup->addAction(QString::fromUtf8("Ansicht auf dieses Gebäude beschränken ..."));
    ViewOnlyThisHouse1->setObjectName(QStringLiteral("ViewOnlyThisHouse1"));
    MarkHouseForExportMenu = ListPopup->addAction(QString::fromUtf8("Dieses Gebäude zum Exportieren vormerken"));
    MarkHouseForExportMenu->setObjectName(QStringLiteral("MarkHouseForExportMenu"));
    // Qt switches a checkable action before it emits triggered, so the handler below receives the
    // new state: a click on an unmarked building passes true.
    MarkHouseForExportMenu->setCheckable(true);
    connect(ViewOnlyThisHouse1, &QAction::triggered, this, [this] { m_page.ViewOnlyThisHouse1Click(); });
    connect(MarkHouseForExportMenu, &QAction::triggered, this,
            [this](bool checked) { m_page.MarkHouseForExportMenuClick(checked); });
    // After the base's items got their state.
    connect(ListPopup, &QMenu::aboutToShow, this, [this] {
        // Asked anew at each opening, so the item follows the logic's state of that moment.
        // setChecked does not emit triggered, so showing the mark here does not call
        // MarkHouseForExportMenuClick.
        const TBuildingsMenuLook look = m_page.BuildingsPopupLook();
        MarkHouseForExportMenu->setEnabled(look.exportMarkEnabled);
        MarkHouseForExportMenu->setChecked(look.exportMarkChecked);
    });
    connect(ListingFrame->ListBox, &QListWidget::itemDoubleClicked, this,
            [this] { m_page.ListingFrameListBoxDblClick(); });
    // The registration has to come before BuildKeySystemList in PrepareFrame, which fills the
    // combos registered for the locking systems.
    RegisterPageCombo(pgBuildings, TPageCombo::KeySystem, KeysystemCombo);
    lngRegisterForm(this);
}

TFrameBuildings2View::~TFrameBuildings2View() = default;

// The order counts: texts come first, then the locking-system list, then view mode, and Refresh
// last, so that the values meet controls that are already filled and in the right mode.
void TFrameBuildings2View::PrepareFrame()
{
    ListingFrame->SeekCombo->show();
    DoorsPageControl->setCurrentWidget(DoorsSheet);
    lngSetCaption(ListingFrame->CaptionLabel, "Gebäude oder Gebäudeteil", lngGerman);
    lngRegisterForm(this);
    applyLanguage();
    // Filled before Refresh, so that the building's locking system has an entry that can be
    // selected.
    BuildKeySystemList();
    m_page.EnterViewMode();
    m_page.Refresh();
}

// The logic changes its own texts first, then the captions follow from the text tables and replace
// those the constructor set. Labels in the left column get a leading blank as a margin; a kind
// word "X" becomes " X:" on the name label.
void TFrameBuildings2View::applyLanguage()
{
    m_page.ApplyLanguage();
    NameLabel->setText(QString::fromStdString(" " + ItemKindWord(2, false).Text + ":"));
    KeySystemLabel->setText(QString::fromStdString(" " + TextKeySystemShort()));
    DoorsPageControl->setTabText(0, QString::fromStdString(ItemKindWord(3, true).Text));
    PersPageControl->setTabText(0, QString::fromStdString(ItemKindWord(5, true).Text));
    DoorsLinkingFrame->setTitle(QString::fromStdString(TranslateFromGerman("Türen im gewählten Gebäude(teil)").Text));
    PersLinkingFrame->setTitle(QString::fromStdString(TranslateFromGerman("zugeordnete Personen ...").Text));
    PersLinkingFrame->setGotoTexts(
        QString::fromStdString(TranslateFromGerman("Doppelklick zeigt die markierte Person").Text),
        QString::fromStdString(TranslateFromGerman("zur Person wechseln").Text));
    // Called after the titles and hint texts were set, so that the frames show the new ones.
    DoorsLinkingFrame->apply();
    PersLinkingFrame->apply();
    ListingFrame->SetSeekHintText();
    ListingFrame->LayoutSeekRow();
}

// The mother building and the locking system can be chosen only while editing.
void TFrameBuildings2View::applyPageLook()
{
    // The member is null until the constructor has made the combo, so a call that arrives earlier
    // ends here.
    if (!ParentHouseCombo)
        return;
    SetControlEditMode(ParentHouseCombo, m_page.Look.inputsEditable);
}

// Takes over the id behind the selected entry, not its text or position. The ids must fit 32 bits,
// and the last argument 0 has to stay the same as in applyPageValues, which selects by the same
// id.
void TFrameBuildings2View::collectPageValues()
{
    m_page.ParentChoice = static_cast<std::int32_t>(ComboSelectedObject(ParentHouseCombo, 0));
}

void TFrameBuildings2View::applyPageValues()
{
    if (!ParentHouseCombo)
        return;
    (void)SetCaptionFitFont(BuildingNameEd, m_page.Values[kBuildingName]);
    // Clearing and refilling would otherwise emit index changes as if the user had chosen another
    // mother building. The block lasts to the end of the method but covers this combo alone.
    const QSignalBlocker block(ParentHouseCombo);
    ParentHouseCombo->clear();
    // Each entry keeps its building id beside the text, so two buildings of the same name remain
    // distinct.
    for (const auto& [text, id] : m_page.ParentEntries)
        addComboEntry(ParentHouseCombo, QString::fromStdString(text), id);
    // Selection must follow the filling, since clear() has dropped the former one.
    ComboSelectObject(ParentHouseCombo, m_page.ParentChoice, 0);
    // An empty combo means the shared list has not reached it yet, so the list is built now and
    // the value selected afterwards. With entries present this step is skipped.
    if (KeysystemCombo->count() == 0) {
        BuildKeySystemList();
        // The value is kept as text and the combo selects by number: "12" selects id 12, while an
        // empty or non-numeric text gives 0.
        ComboSelectId(KeysystemCombo, std::atoi(m_page.Values[kBuildingKeySystem].c_str()));
    }
}

// Preparation is a separate step after construction, so the caller gets a page that already has
// its texts, lists and first values.
QWidget* MakeBuildingsPage(QWidget* owner)
{
    auto* view = new TFrameBuildings2View(owner);
    view->PrepareFrame();
    return view;
}
