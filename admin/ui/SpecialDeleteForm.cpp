/*
 * Builds two dialogs, a chooser and the window of maintenance tools, and shows both modally. Each
 * dialog is made once and kept, so every opening has to refill or reset what the last one left
 * behind. A click on a tool button runs through the wrapper set up in button(), which locks the
 * window, runs the handler and unlocks it again. The handlers hand the work to command functions;
 * some pass the window itself, through which a command can ask for a locking system or building.
 * In the chooser 0 means that nothing was chosen, so no entry with that id can be accepted.
 */
#include "admin/ui/SpecialDeleteForm.h"

#include "admin/ui/OkCancelRow.h"
#include "store/ItemKinds.h"

#include "admin/BulkChange.h"
#include "admin/Conversions.h"
#include "admin/LinkRepairs.h"
#include "admin/MergeDuplicates.h"
#include "admin/ui/KsToolForm.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/ShellWaitPanels.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace
{

// The dialogs are made without a parent, so no other widget deletes them. QPointer turns null if
// one is destroyed anyway, and the accessor then makes a new one instead of returning a dangling
// pointer.
QPointer<TKsSelForm> g_ksSel;
QPointer<TSpecialDeleteForm> g_specialDeleteForm;

// Each entry carries its list object as an integer, which runChoice later reads back as the id.
// The first entry is preselected; an empty list leaves the combo without a selection.
void fillDeleteCombo(QComboBox* combo, const TStringList& list)
{
    combo->clear();
    for (int i = 0; i < list.count(); ++i)
        addComboEntry(combo, QString::fromStdString(list.strings(i)), list.objectInt(i));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

// Both choices share one dialog, so title, labels and entries are all set anew before it is shown.
// With an entry of id 42 selected, OK closes with 1 and 42 is returned; the cancel button closes
// with 2 and Qt's own reject with 0, and both of these return 0.
std::int32_t runChoice(const std::string& caption, const std::string& label1, const std::string& label2,
                       const TStringList& entries)
{
    TKsSelForm* form = ksSelForm();
    form->setWindowTitle(QString::fromStdString(caption));
    form->Label1->setText(QString::fromStdString(label1));
    form->Label2->setText(QString::fromStdString(label2));
    fillDeleteCombo(form->Combo, entries);
    if (ShowModalTracked(form) != 1)
        return 0;
    return static_cast<std::int32_t>(ComboSelectedObject(form->Combo, 0));
}

} // namespace

TKsSelForm::TKsSelForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("KsSelForm");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    layout->addWidget(Label1);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    layout->addWidget(Label2);
    Combo = new QComboBox(this);
    Combo->setObjectName("Combo");
    Combo->setMinimumWidth(260);
    layout->addWidget(Combo);
    // Both button pointers are still null here and are set by this call, so the connections below
    // must come after it.
    addOkCancelRow(this, layout, OkBtn, EscBtn);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Any result other than 1 counts as cancelled in runChoice.
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

void TKsSelForm::OkBtnClick()
{
    // With object 0 the dialog stays open after the message, so the user can choose again or
    // cancel.
    if (ComboSelectedObject(Combo, 0) != 0)
        done(1);
    else
        (void)showInfo(TranslateFromGerman("Bitte wählen Sie eine Schließanlage.").Text);
}

TKsSelForm* ksSelForm()
{
    if (!g_ksSel)
        g_ksSel = new TKsSelForm(nullptr);
    return g_ksSel.data();
}

std::int32_t SelectKeySystem(const std::string& caption)
{
    // The list is owned here and outlives the modal dialog that is filled from it.
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true);
    // The caller's caption goes into the upper label, not into the window title, which is fixed
    // for this choice.
    return runChoice(lngGermanOrEnglish("Schließanlage wählen", "Choose locking system").Text, caption,
                     TextKeySystemShort(), *systems);
}

std::int32_t SelectBuilding(const std::string& caption)
{
    TStringList buildings;
    // Without a database the list stays empty and the dialog still opens. The id is stored as a
    // number in the list's pointer slot; it is no address and must never be dereferenced.
    if (TMiniDB* db = BulkDatabase())
        for (const std::int32_t id : activeIdsOf(*db, kKindBuilding))
            (void)buildings.addObject(db->getField(id, "n"), reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    return runChoice(lngGermanOrEnglish("Gebäude wählen", "Choose building").Text, caption, TextBuilding().Text,
                     buildings);
}

TSpecialDeleteForm::TSpecialDeleteForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SpecialDeleteForm");
    setWindowTitle(QStringLiteral("Spezialfunktionen"));
    auto* layout = new QVBoxLayout(this);
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setWordWrap(true);
    layout->addWidget(StaticText1);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    DelSheet = new QWidget(PageControl);
    DelSheet->setObjectName("DelSheet");
    AutoSheet = new QWidget(PageControl);
    AutoSheet->setObjectName("AutoSheet");
    OldSheet = new QWidget(PageControl);
    OldSheet->setObjectName("OldSheet");
    PageControl->addTab(DelSheet, QStringLiteral("Massenlöschung"));
    PageControl->addTab(AutoSheet, QStringLiteral("Automatisierung"));
    PageControl->addTab(OldSheet, QStringLiteral("Kompatibilität"));
    // The layouts must exist before the first call of button(), which adds to page->layout()
    // without checking it for null. Top alignment keeps the buttons together instead of spreading
    // them over the page.
    for (QWidget* sheet : {DelSheet, AutoSheet, OldSheet}) {
        auto* column = new QVBoxLayout(sheet);
        column->setAlignment(Qt::AlignTop);
    }
    layout->addWidget(PageControl, 1);

    using F = TSpecialDeleteForm;
    // The order of these calls is the order of the buttons on their page.
    DeletePersonsWithoutKeysBtn = button(DelSheet, "DeletePersonsWithoutKeysBtn", "Personen ohne Schlüssel löschen",
                                         &F::DeletePersonsWithoutKeysBtnClick);
    DeleteAllPersonsBtn =
        button(DelSheet, "DeleteAllPersonsBtn", "alle Personen löschen", &F::DeleteAllPersonsBtnClick);
    DeleteAllKeysBtn = button(DelSheet, "DeleteAllKeysBtn", "alle Schlüssel löschen", &F::DeleteAllKeysBtnClick);
    DeleteAllKeyIssuancesBtn = button(DelSheet, "DeleteAllKeyIssuancesBtn", "alle Schlüsselübergaben löschen",
                                      &F::DeleteAllKeyIssuancesBtnClick);
    DeleteAllDoorsBtn = button(DelSheet, "DeleteAllDoorsBtn", "alle Türen löschen", &F::DeleteAllDoorsBtnClick);
    DeleteAllCylsBtn = button(DelSheet, "DeleteAllCylsBtn", "alle Zylinder löschen", &F::DeleteAllCylsBtnClick);
    ChangeKsBtn = button(AutoSheet, "ChangeKsBtn", "Schließanlagen-Zuordnungen ändern", &F::ChangeKsBtnClick);
    ChangeCabBtn = button(AutoSheet, "ChangeCabBtn", "Schlüsselschränke zuordnen", &F::ChangeCabBtnClick);
    AssignDoorsBtn = button(AutoSheet, "AssignDoorsBtn", "Türen zuordnen", &F::AssignDoorsBtnClick);
    NewKeysBtn = button(AutoSheet, "NewKeysBtn", "Schlüssel erzeugen (wie vorhandene Zylinder)", &F::NewKeysBtnClick);
    NewCylsBtn = button(AutoSheet, "NewCylsBtn", "Zylinder erzeugen (wie vorhandene Schlüssel)", &F::NewCylsBtnClick);
    ESCylBtn = button(AutoSheet, "ESCylBtn", "Einzelschlüssel schließen Zylinder", &F::ESCylBtnClick);
    ESCylBtn->setToolTip(QStringLiteral("gleichnamige Schlüssel und Zylinder verknüpfen"));
    GSBtn = button(AutoSheet, "GSBtn", "Verknüpfungen reparieren", &F::GSBtnClick);
    MeldKeysBtn = button(AutoSheet, "MeldKeysBtn", "Schlüssel gleicher Schließung vereinen", &F::MeldKeysBtnClick);
    MeldCylsBtn = button(AutoSheet, "MeldCylsBtn", "Zylinder gleicher Schließung vereinen", &F::MeldCylsBtnClick);
    MeldKeysBtn2 = button(AutoSheet, "MeldKeysBtn2", "Schlüssel mit ähnlichem Namen vereinen", &F::MeldKeysBtn2Click);
    auto* label3 = new QLabel(QStringLiteral("Zylinder erstellen ..."), OldSheet);
    label3->setObjectName("Label3");
    // Added before the next two buttons, because their captions starting with "..." continue this
    // label's text.
    OldSheet->layout()->addWidget(label3);
    DoorsToCylsBtn = button(OldSheet, "DoorsToCylsBtn", "... für Türen ohne Zyl.-Angaben", &F::DoorsToCylsBtnClick);
    ConvertCylsBtn = button(OldSheet, "ConvertCylsBtn", "... für Türen mit Zylinder-Angaben", &F::ConvertCylsBtnClick);
    ConvertKeysBtn = button(OldSheet, "ConvertKeysBtn", "Schlüssel schließen Zylinder", &F::ConvertKeysBtnClick);
    ConvertKeysBtn->setToolTip(QStringLiteral("Schlüssel:Türen wandeln zu Schlüssel:Zylinder Schließungen"));
    DelRedundantLinksBtn =
        button(OldSheet, "DelRedundantLinksBtn", "Redundante Schließungen entfernen", &F::DelRedundantLinksBtnClick);

    auto* bottom = new QHBoxLayout;
    CloseBtn = new QPushButton(QStringLiteral("Schließen"), this);
    CloseBtn->setObjectName("CloseBtn");
    bottom->addStretch(1);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(2); });
    resize(430, 480);
    (void)lngRegisterForm(this);
}

// Makes a tool button and ties it to a member function. All tools have to be created through here,
// since the locking and the wait window exist only in this click handler, not in the individual
// tools.
QPushButton* TSpecialDeleteForm::button(QWidget* page, const char* name, const char* caption,
                                        void (TSpecialDeleteForm::*handler)())
{
    auto* btn = new QPushButton(QString::fromUtf8(caption), page);
    btn->setObjectName(name);
    page->layout()->addWidget(btn);
    connect(btn, &QPushButton::clicked, this, [this, handler] {
        // The tool's wait panel covers this window against the mouse and its controls are off against the keyboard
        // (Enter or Space on the focused tool's button), so that no second tool starts meanwhile. The panel, made
        // later, keeps its Cancel.
        std::unique_ptr<TControlList> off;
        disableControlsRecursive(this, off);
        {
            // The inner block ends the wait window's scope before the controls are switched on
            // again. The panel itself is made through the callback, on top of this window.
            const TBulkWaitWindow over([this] { return ShowPleaseWaitOn(this); });
            (this->*handler)();
        }
        // Also reached after a handler that closed the window: the dialog object is kept, and its
        // controls must be usable at the next opening.
        reEnableControls(this, off, true);
    });
    return btn;
}

// Reads the text the button shows at the moment of the call, so a command receives the same
// wording the user clicked.
std::string TSpecialDeleteForm::captionOf(const QPushButton* btn) const
{
    return btn->text().toStdString();
}

void TSpecialDeleteForm::DeletePersonsWithoutKeysBtnClick()
{
    (void)DeletePersonsWithoutKeys();
}

void TSpecialDeleteForm::DeleteAllPersonsBtnClick()
{
    DeleteAllPersonsCommand();
}

void TSpecialDeleteForm::DeleteAllKeysBtnClick()
{
    // The window is passed as IToolChoices, whose two overrides lead to the shared choice dialog.
    DeleteAllKeysCommand(*this, captionOf(DeleteAllKeysBtn));
}

void TSpecialDeleteForm::DeleteAllKeyIssuancesBtnClick()
{
    DeleteAllHandoversCommand(*this, captionOf(DeleteAllKeyIssuancesBtn));
}

void TSpecialDeleteForm::DeleteAllDoorsBtnClick()
{
    DeleteAllDoorsCommand(*this, captionOf(DeleteAllDoorsBtn));
}

void TSpecialDeleteForm::DeleteAllCylsBtnClick()
{
    DeleteAllCylindersCommand(*this, captionOf(DeleteAllCylsBtn));
}

void TSpecialDeleteForm::ChangeKsBtnClick()
{
    // This window makes way for the tool's own one. Afterwards it closes with 2 whether or not the
    // tool reported a change; only the refresh of the views depends on that.
    hide();
    if (ShowKsTool())
        RefreshAllViews(false);
    done(2);
}

void TSpecialDeleteForm::ChangeCabBtnClick()
{
    hide();
    if (ShowCabinetTool())
        RefreshAllViews(false);
    done(2);
}

void TSpecialDeleteForm::AssignDoorsBtnClick()
{
    AssignDoorsBtn->setEnabled(false);
    // Handles pending messages first, so that the disabled button can be drawn before the command
    // keeps the thread busy.
    ProcessMessagesCounted();
    const bool moved = AssignDoorsCommand();
    AssignDoorsBtn->setEnabled(true);
    // Cancelled on the way, the window stays for another tool.
    if (moved)
        done(2);
}

void TSpecialDeleteForm::NewKeysBtnClick()
{
    NewKeysCommand(*this, captionOf(NewKeysBtn));
}

void TSpecialDeleteForm::NewCylsBtnClick()
{
    NewCylsCommand(*this, captionOf(NewCylsBtn));
}

void TSpecialDeleteForm::ESCylBtnClick()
{
    SingleKeysCommand();
}

void TSpecialDeleteForm::GSBtnClick()
{
    RepairLinksCommand();
}

// Common path of the three merge buttons. Rights are checked before the question, so a user
// lacking one of them is never asked for a locking system. The merge function receives only an id
// other than 0.
void TSpecialDeleteForm::runMerge(int (*merge)(std::int32_t), std::initializer_list<TUserAuthIndex> rights)
{
    if (AnyRightDenied(rights))
        return;
    // The empty caption leaves the dialog's upper label blank. The leading :: calls the free
    // function directly instead of the member of the same name, which would only forward to it.
    const std::int32_t keySystem = ::SelectKeySystem({});
    if (keySystem == 0)
        return;
    // Lets the closed choice dialog disappear from the screen before the merge starts.
    ProcessMessagesCounted();
    (void)merge(keySystem);
}

void TSpecialDeleteForm::MeldKeysBtnClick()
{
    runMerge(&MeldKeys, {UserCanEditKeys, UserCanEditSystems});
}

void TSpecialDeleteForm::MeldCylsBtnClick()
{
    // The merged cylinders' doors move to the survivor.
    runMerge(&MergeCylindersOfSameLocking, {UserCanEditKeys, UserCanEditDoors, UserCanEditSystems});
}

void TSpecialDeleteForm::MeldKeysBtn2Click()
{
    runMerge(&MeldKeysBySimilarName, {UserCanEditKeys, UserCanEditSystems});
}

void TSpecialDeleteForm::DoorsToCylsBtnClick()
{
    DoorsToCylsCommand();
}

void TSpecialDeleteForm::ConvertCylsBtnClick()
{
    ConvertCylsCommand();
}

void TSpecialDeleteForm::ConvertKeysBtnClick()
{
    ConvertKeysCommand();
}

void TSpecialDeleteForm::DelRedundantLinksBtnClick()
{
    // Here the whole window is disabled, not just the button, and the messages are handled so that
    // this shows before the work begins.
    setEnabled(false);
    ProcessMessagesCounted();
    RemoveRedundantLinksCommand();
    setEnabled(true);
}

TSpecialDeleteForm* specialDeleteForm()
{
    if (!g_specialDeleteForm)
        g_specialDeleteForm = new TSpecialDeleteForm(nullptr);
    return g_specialDeleteForm.data();
}

void ShowSpecialFunctions()
{
    // Every tool here changes the whole database.
    if (AnyRightDenied({UserCanEditSystems}))
        return;
    // Reloaded before the window appears, so the tools start from freshly read data.
    ReloadDatabase();
    TSpecialDeleteForm* form = specialDeleteForm();
    // The kept window remembers its last page. A first opening, or one after the deletion page was
    // left in front, switches to the automation page; if the compatibility page was last, it
    // stays.
    if (form->PageControl->currentWidget() == form->DelSheet)
        form->PageControl->setCurrentWidget(form->AutoSheet);
    form->StaticText1->setText(QString::fromStdString(SpecialDeleteText(12)));
    (void)ShowModalTracked(form);
}
