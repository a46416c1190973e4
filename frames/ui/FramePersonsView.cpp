/*
 * Builds the key-holders page from Qt widgets and wires it to a TFramePersons object, which holds
 * the values and the edit state and decides what may be done. Text fields are tied to named values
 * by bindInput, while the combos, the extern box and the building go through collectPageValues and
 * applyPageValues. Handlers whose logic depends on the fields call collectValues before they call
 * into Persons. The constructor makes widgets, menus and empty places first and only then lets the
 * page's parts fill them; SetupPage follows once the frame has its parent. Hooks and print
 * callbacks registered outside the page find it through personsView at call time.
 */
#include "frames/ui/FramePersonsView.h"

#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "shell/PagePrints.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/MsgDlgFrameUnit.h"
#include "frames/ui/PersonPageParts.h"
#include "frames/ui/PersonSideParts.h"
#include "shell/LoginLogic.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLayout.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/RecordCombos.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "tables/ViewState.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QLabel* personsLabel(QWidget* parent, const char* name, const char* text = "")
{
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QLineEdit* personsLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// NoInsert keeps free text out of the drop-down: pressing Enter on a new word leaves it in the
// edit field without adding it as an entry.
QComboBox* textCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QAction* personsAction(QMenu* menu, const char* name, const char* text, bool checkable = false)
{
    QAction* made = menu->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromLatin1(name));
    made->setCheckable(checkable);
    return made;
}

TUpDown* upDown(QWidget* parent, const char* name, QLineEdit* field)
{
    auto* made = new TUpDown(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setBuddy(field);
    return made;
}

// The layout gets the new widget as its parent and so becomes that widget's layout, which lets a
// part add its controls through layout(). The cast gives both branches of the conditional a common
// pointer type.
QWidget* place(QWidget* parent, const char* name, bool horizontal)
{
    auto* made = new QWidget(parent);
    made->setObjectName(QString::fromLatin1(name));
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(made)) : new QVBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    return made;
}

// Null when PageFrame gives no frame or one of another type, so code that calls into the page has
// to test the result first.
TFramePersonsView* personsView()
{
    return dynamic_cast<TFramePersonsView*>(PageFrame(pgPersons));
}

// Changes only the Base role, the field's background, on a copy of the palette: light yellow for a
// valid date, light red for an invalid one.
void setDateColour(QLineEdit* edit, bool valid)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, valid ? QColor(0xFF, 0xFF, 0xD0) : QColor(0xFF, 0xA0, 0xA0));
    edit->setPalette(palette);
}

} // namespace

// Registers the page's set-up method and gives the persons logic its desktop functions, so that
// the logic itself needs no widgets for messages or the clipboard. The lambdas capture nothing and
// look the page up when they run, so they hold no pointer to a frame that may since have been
// destroyed.
void InstallPersonsPage()
{
    registerMotherPage(pgPersons, &TFramePersonsView::SetupPage);
    personsDesktop().copyToClipboard = [](const std::string& text) {
        if (QClipboard* clipboard = QApplication::clipboard())
            clipboard->setText(QString::fromStdString(text));
    };
    personsDesktop().infoWindow = [](const std::string& text) { ShowMsgDlgInfo(personsView(), text); };
    // Only a result of 1 counts as consent; any other answer from the dialog is a no.
    personsDesktop().confirmWindow = [](const std::string& text) {
        return ShowMsgDlgConfirm(personsView(), text) == 1;
    };
    // Runs pending events in the middle of the caller's work, so handlers of this page can be
    // entered before the calling logic has returned.
    personsDesktop().pumpMessages = [] { QApplication::processEvents(); };
}

// Creates the logic here and passes it on as a plain pointer, because the private constructor
// needs it twice: for the base's unique_ptr and for the typed reference Persons.
TFramePersonsView::TFramePersonsView(QWidget* owner) : TFramePersonsView(owner, new TFramePersons) {}

// The base is initialised first and takes ownership; Persons then refers to the same object. Since
// the base is destroyed after this class, the reference is still valid throughout the destructor.
TFramePersonsView::TFramePersonsView(QWidget* owner, TFramePersons* logic)
    : TFrameMotherView(owner, std::unique_ptr<TFrameMother>(logic)), Persons(*logic)
{
    setObjectName(QStringLiteral("FramePersons"));
    ListingFrame->Configure(kKindPerson, 0, 309, 234);

    IssueBtn = new QToolButton(BtnPanel);
    IssueBtn->setObjectName(QStringLiteral("IssueBtn"));
    IssueBtn->setText(QString::fromUtf8("Ausgeben"));
    IssueBtn->setToolTip(QString::fromUtf8("Schlüssel ausgeben"));
    IssueBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addRowButton(IssueBtn, PrintBtn);
    TransferBtn->setText(QString::fromUtf8("Übernehmen"));
    NewBtn->setToolTip(QString::fromUtf8("Neue Person anlegen"));
    PrintBtn->setToolTip(QString::fromUtf8("Liste drucken ..."));
    // Drops the connections made so far to the button's click signal. The page's own handler is
    // connected further down; without this line an earlier handler would run on the same click.
    disconnect(PrintBtn, &QToolButton::clicked, nullptr, nullptr);

    // The editor.
    auto* grid = new QGridLayout(EdPanel);
    NameLabel = personsLabel(EdPanel, "NameLabel", "Name:");
    MaNameEd = personsLineEdit(EdPanel, "MaNameEd");
    DeptLabel = personsLabel(EdPanel, "DeptLabel", "Abteilung:");
    // Without this policy the label would not emit customContextMenuRequested, and the popup
    // connected below would never open. The same holds for the number, room and e-mail labels.
    DeptLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    MaAbtEd = textCombo(EdPanel, "MaAbtEd");
    NrLabel = personsLabel(EdPanel, "NrLabel", "Nr.");
    NrLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    MaNrEd = personsLineEdit(EdPanel, "MaNrEd");
    DeptLabel1 = personsLabel(EdPanel, "DeptLabel1", "Firma:");
    FirmaEd = textCombo(EdPanel, "FirmaEd");
    ExternCheck = new QCheckBox(QString::fromUtf8("extern"), EdPanel);
    ExternCheck->setObjectName(QStringLiteral("ExternCheck"));
    HouseLabel = personsLabel(EdPanel, "HouseLabel", "Gebäude:");
    HouseCombo = new QComboBox(EdPanel);
    HouseCombo->setObjectName(QStringLiteral("HouseCombo"));
    RoomLabel = personsLabel(EdPanel, "RoomLabel", "Zimmer:");
    RoomLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    RoomEd = personsLineEdit(EdPanel, "RoomEd");
    Label3 = personsLabel(EdPanel, "Label3", "Anschrift:");
    AdrEd = personsLineEdit(EdPanel, "AdrEd");
    Label7 = personsLabel(EdPanel, "Label7", "Telefon:");
    TelEd = personsLineEdit(EdPanel, "TelEd");
    DateLabel = personsLabel(EdPanel, "DateLabel", "Austritt:");
    DateEd = personsLineEdit(EdPanel, "DateEd");
    DateEd->setToolTip(QString::fromUtf8("späteste Rückgabefrist für alle Schlüssel dieser Person"));
    DateUpDown = upDown(EdPanel, "DateUpDown", DateEd);
    Label8 = personsLabel(EdPanel, "Label8", "E-Mail:");
    Label8->setContextMenuPolicy(Qt::CustomContextMenu);
    EMailEd = personsLineEdit(EdPanel, "EMailEd");
    InspectionLabel = personsLabel(EdPanel, "InspectionLabel", "Kontrolle:");
    InspectionEd = personsLineEdit(EdPanel, "InspectionEd");
    InspectionEd->setToolTip(QString::fromUtf8("Datum der letzten Schlüssel-Inspektion"));
    InspectionUpDown = upDown(EdPanel, "InspectionUpDown", InspectionEd);
    Label4 = personsLabel(EdPanel, "Label4", "Datei:");
    FileEd = personsLineEdit(EdPanel, "FileEd");
    FileEd->setReadOnly(true);
    FileBtn = new QToolButton(EdPanel);
    FileBtn->setObjectName(QStringLiteral("FileBtn"));
    FileBtn->setText(QStringLiteral("..."));
    FileBtn->setFixedWidth(39);
    Label6 = personsLabel(EdPanel, "Label6", "Bemerkung:");
    MaRemMemo = new QPlainTextEdit(EdPanel);
    MaRemMemo->setObjectName(QStringLiteral("MaRemMemo"));
    MaRemMemo->setFixedHeight(68);
    PhotoThumb = personsLabel(EdPanel, "PhotoThumb");
    PhotoThumb->setFixedSize(32, 32);

    // Puts widgets side by side and gives the stretch factor to the first alone. In {MaAbtEd,
    // NrLabel, MaNrEd} with 1, the department combo takes the spare width while the number's label
    // and field get 0.
    const auto row2 = [](std::initializer_list<QWidget*> parts, int stretchFirst) {
        auto* row = new QHBoxLayout;
        bool first = true;
        for (QWidget* part : parts) {
            row->addWidget(part, first ? stretchFirst : 0);
            first = false;
        }
        return row;
    };
    int row = 0;
    // Captures row by reference and raises it only in the second statement, so the caption in
    // column 0 and its fields in column 1 share a row.
    const auto addRow = [&](QWidget* caption, QLayout* layout) {
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        grid->addLayout(layout, row++, 1);
    };
    addRow(NameLabel, row2({MaNameEd}, 1));
    addRow(DeptLabel, row2({MaAbtEd, NrLabel, MaNrEd}, 1));
    addRow(DeptLabel1, row2({FirmaEd, ExternCheck}, 1));
    addRow(HouseLabel, row2({HouseCombo, RoomLabel, RoomEd}, 1));
    addRow(Label3, row2({AdrEd}, 1));
    addRow(Label7, row2({TelEd, DateLabel, DateEd, DateUpDown}, 1));
    addRow(Label8, row2({EMailEd, InspectionLabel, InspectionEd, InspectionUpDown}, 1));
    addRow(Label4, row2({FileEd, FileBtn}, 1));
    // The caption and the thumbnail are stacked beside the memo; the stretch at the end keeps both
    // at the top.
    auto* memoColumn = new QVBoxLayout;
    memoColumn->addWidget(Label6);
    memoColumn->addWidget(PhotoThumb);
    memoColumn->addStretch(1);
    // The eight addRow calls used rows 0 to 7, so this column and the memo share row 8. The
    // increment with the memo then leaves row at 9, an empty row that receives the stretch.
    grid->addLayout(memoColumn, row, 0);
    grid->addWidget(MaRemMemo, row++, 1);
    grid->setRowStretch(row, 1); // height beyond the rows' own goes below them
    grid->setColumnStretch(1, 1);

    // The keys name the entries under which the logic knows these fields. Department, company,
    // extern and building are not bound here; a new control of that sort needs its line in both
    // collectPageValues and applyPageValues.
    bindInput("n", MaNameEd);
    bindInput("Nr", MaNrEd);
    bindInput("Room", RoomEd);
    bindInput("Adr", AdrEd);
    bindInput("Tel", TelEd);
    bindInput("eMail", EMailEd);
    bindInput("Out", DateEd);
    bindInput("Insp", InspectionEd);
    bindInput("r", MaRemMemo);

    // The popups of the labels and the file button.
    DeptPopup = new QMenu(this);
    DeptPopup->setObjectName(QStringLiteral("DeptPopup"));
    RenameDept1 = personsAction(DeptPopup, "RenameDept1", "Diese Abteilung in allen Einträgen umbenennen ...");
    NrPopup = new QMenu(this);
    NrPopup->setObjectName(QStringLiteral("NrPopup"));
    InsertNrLow = personsAction(NrPopup, "InsertNrLow", "niedrigste unbenutzte Nummer einfügen");
    InsertNrHigh = personsAction(NrPopup, "InsertNrHigh", "höchste benutzte Nummer +1 einfügen");
    eMailPopup = new QMenu(this);
    eMailPopup->setObjectName(QStringLiteral("eMailPopup"));
    SendEMail1 = personsAction(eMailPopup, "SendEMail1", "E-Mail verfassen ...");
    FilePopup = new QMenu(this);
    FilePopup->setObjectName(QStringLiteral("FilePopup"));
    CallLinkedFile1 = personsAction(FilePopup, "CallLinkedFile1", "Datei aufrufen");
    ShowLinkedFileFolder1 = personsAction(FilePopup, "ShowLinkedFileFolder1", "Datei im Ordner anzeigen");
    ShowLinkedFiles2 = personsAction(FilePopup, "ShowLinkedFiles2", "Verknüpfte Dateien anzeigen ...");
    LinkFileToPerson1 = personsAction(FilePopup, "LinkFileToPerson1", "Mit Datei verknüpfen ...");

    connect(DeptLabel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { DeptPopup->popup(DeptLabel->mapToGlobal(pos)); });
    // Serves the number label and the room label with one menu. The captions are rebuilt from the
    // base text at each opening, so a number shown last time does not stay in them, and
    // NrMenuCaption is asked only while the menu is enabled. The connections below capture this
    // lambda by value, because the local variable is gone when the constructor ends.
    const auto nrPopup = [this](QWidget* from, const QPoint& pos) {
        collectValues();
        for (auto [item, highest] : {std::pair{InsertNrLow, false}, std::pair{InsertNrHigh, true}}) {
            item->setEnabled(Persons.NrMenuEnabled());
            const std::string base =
                highest ? "höchste benutzte Nummer +1 einfügen" : "niedrigste unbenutzte Nummer einfügen";
            item->setText(Persons.NrMenuEnabled() ? QString::fromStdString(Persons.NrMenuCaption(base, highest))
                                                  : QString::fromUtf8(base.c_str()));
        }
        NrPopup->popup(from->mapToGlobal(pos));
    };
    connect(NrLabel, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint& pos) { nrPopup(NrLabel, pos); });
    connect(RoomLabel, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint& pos) { nrPopup(RoomLabel, pos); });
    connect(Label8, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        collectValues();
        SendEMail1->setEnabled(Persons.SendEMailEnabled());
        eMailPopup->popup(Label8->mapToGlobal(pos));
    });
    // The four items are enabled afresh at each click: opening the file and showing its folder
    // depend on FileCallEnabled, listing and linking files on FileLinkEnabled. The menu opens at
    // the mouse pointer, not at the button's corner.
    connect(FileBtn, &QToolButton::clicked, this, [this] {
        CallLinkedFile1->setEnabled(Persons.FileCallEnabled());
        ShowLinkedFileFolder1->setEnabled(Persons.FileCallEnabled());
        ShowLinkedFiles2->setEnabled(Persons.FileLinkEnabled());
        LinkFileToPerson1->setEnabled(Persons.FileLinkEnabled());
        FilePopup->popup(QCursor::pos());
    });
    connect(RenameDept1, &QAction::triggered, this, [this] { Persons.RenameDept1Click(); });
    // Collecting comes first so that the logic works from what the fields hold now. The other
    // insert action, the e-mail action and the two date steppers keep the same order.
    connect(InsertNrLow, &QAction::triggered, this, [this] {
        collectValues();
        Persons.InsertNrLowClick();
    });
    connect(InsertNrHigh, &QAction::triggered, this, [this] {
        collectValues();
        Persons.InsertNrHighClick();
    });
    connect(SendEMail1, &QAction::triggered, this, [this] {
        collectValues();
        (void)Persons.SendEMail1Click();
    });
    connect(CallLinkedFile1, &QAction::triggered, this, [this] { Persons.CallLinkedFile1Click(); });
    connect(ShowLinkedFileFolder1, &QAction::triggered, this, [this] { Persons.ShowLinkedFileFolder1Click(); });
    connect(ShowLinkedFiles2, &QAction::triggered, this, [this] { Persons.ShowLinkedFiles2Click(); });
    connect(LinkFileToPerson1, &QAction::triggered, this, [this] { Persons.LinkFileToPerson1Click(); });
    connect(DateUpDown, &TUpDown::stepped, this, [this](bool up) {
        collectValues();
        Persons.DateUpDownClick(up);
    });
    connect(InspectionUpDown, &TUpDown::stepped, this, [this](bool up) {
        collectValues();
        Persons.InspectionUpDownClick(up);
    });
    // textChanged is emitted for typing and for setText alike, so the colour also follows dates
    // that the logic writes into the field, for example after a step of the up-down control.
    connect(DateEd, &QLineEdit::textChanged, this, [this] { dateChanged(DateEd); });
    connect(InspectionEd, &QLineEdit::textChanged, this, [this] { dateChanged(InspectionEd); });

    // The held-keys block below the list, the doors and rooms right of it.
    auto* keysBlock = new QWidget(this);
    keysBlock->setObjectName(QStringLiteral("KeysBlock"));
    auto* keysColumn = new QVBoxLayout(keysBlock);
    keysColumn->setContentsMargins(0, 0, 0, 0);
    KeysTitelPanel = place(keysBlock, "KeysTitelPanel", false);
    KeyGrid = place(keysBlock, "KeyGrid", false);
    KeysFootPanel = place(keysBlock, "KeysFootPanel", true);
    keysColumn->addWidget(KeysTitelPanel);
    // The grid alone has a stretch factor, so extra height goes to it while the title and foot
    // keep their own height.
    keysColumn->addWidget(KeyGrid, 1);
    keysColumn->addWidget(KeysFootPanel);
    leftColumn()->addWidget(keysBlock, 1);
    ZugangPageControl = new QTabWidget(this);
    ZugangPageControl->setObjectName(QStringLiteral("ZugangPageControl"));
    DoorsSheet = place(ZugangPageControl, "DoorsSheet", false);
    RoomsSheet = place(ZugangPageControl, "RoomsSheet", false);
    ZugangPageControl->addTab(DoorsSheet, QString::fromUtf8("Türen"));
    ZugangPageControl->addTab(RoomsSheet, QString::fromUtf8("Räume"));
    rightColumn()->addWidget(ZugangPageControl, 1);
    // The panel is a child of the page but is put in no layout here, and it starts hidden;
    // whatever shows it has to give it its position and size.
    PhotoPanel = place(this, "PhotoPanel", false);
    PhotoPanel->hide();

    // The list popup: the base's items, then the page's own.
    FinallyDeletePerson1 = new QAction(QString::fromUtf8("Eintrag endgültig vernichten"), this);
    FinallyDeletePerson1->setObjectName(QStringLiteral("FinallyDeletePerson1"));
    ListPopup->addAction(FinallyDeletePerson1);
    ListPopup->addSeparator();
    // An action group is exclusive by default, so checking one of the four views unchecks the one
    // before. None is checked here.
    auto* views = new QActionGroup(this);
    MaView_AbtNameNr = personsAction(ListPopup, "MaView_AbtNameNr", "Ansicht: Abteilung: Name (Nummer)", true);
    MaView_NrNameAbt = personsAction(ListPopup, "MaView_NrNameAbt", "Ansicht: Nummer: Name (Abteilung)", true);
    MaView_NameAbtNr = personsAction(ListPopup, "MaView_NameAbtNr", "Ansicht: Name (Abteilung/Nummer)", true);
    MaView_NameFirma = personsAction(ListPopup, "MaView_NameFirma", "Ansicht: Name (Firma)", true);
    for (QAction* view : {MaView_AbtNameNr, MaView_NrNameAbt, MaView_NameAbtNr, MaView_NameFirma})
        views->addAction(view);
    ListPopup->addSeparator();
    EditBarcode1 = personsAction(ListPopup, "EditBarcode1", "Barcode bearbeiten ...");
    ListPopup->addSeparator();
    Count1 = personsAction(ListPopup, "Count1", "Zählung");
    // Whether an entry may be destroyed depends on the state at that moment, so it is asked each
    // time the popup is about to open.
    connect(ListPopup, &QMenu::aboutToShow, this,
            [this] { FinallyDeletePerson1->setEnabled(Persons.FinallyDeleteEnabled()); });
    connect(FinallyDeletePerson1, &QAction::triggered, this, [this] { (void)Persons.FinallyDeletePerson1Click(); });

    // The buttons beyond the base's.
    connect(PrintBtn, &QToolButton::clicked, this, [this] {
        // A true result stops the print. The false passed to Print means printing rather than
        // exporting, as the registered print callback below shows.
        if (!CheckUnsavedChanges())
            (void)Persons.Print(false);
    });
    connect(JournalBtn, &QToolButton::clicked, this, [this] { Persons.JournalBtnClick(); });
    // Must stand before the connect that follows, since this form of disconnect removes the
    // handlers of the signal whoever connected them and would take the new one with it.
    disconnect(TransferBtn, &QToolButton::clicked, nullptr, nullptr);
    connect(TransferBtn, &QToolButton::clicked, this, [this] { (void)Persons.TransferBtnClick(); });
    connect(ListingFrame->ListBox, &QListWidget::itemDoubleClicked, this,
            [this] { (void)Persons.ListingFrameListBoxDblClick(); });

    // Lets the logic empty the seek box. The result tells whether there was text to clear: false
    // for a missing or already empty box, true after clearing. SeekComboChange is called directly
    // so that the list follows the emptied box.
    Persons.clearListSeek = [this] {
        QComboBox* seek = ListingFrame->SeekCombo;
        if (!seek || seek->currentText().isEmpty())
            return false;
        seek->setEditText(QString());
        ListingFrame->SeekComboChange();
        return true;
    };

    // Has to come after the widgets, menus and places above, because the parts get the page itself
    // and work on those members. The test of Persons.Parts below relies on this call having run.
    InstallPersonPageParts(*this);
    // The main window's print and export reach the list print once a part provides it.
    if (Persons.Parts && Persons.Parts->canPrintList()) {
        registerPagePrint(pgPersons, [](bool exportList) {
            TFramePersonsView* page = personsView();
            return page && page->persons().Print(exportList);
        });
        // Remembered so that the destructor withdraws the print callback only if this page
        // registered one.
        m_printRegistered = true;
    }
}

// The parts are told first, while the page's widgets still exist. clearListSeek is emptied because
// it captures this page, whereas the logic belongs to the base and lives on after this body. Last,
// the print callback is withdrawn if it was registered.
TFramePersonsView::~TFramePersonsView()
{
    if (TPersonSideParts* parts = personSideParts(*this))
        parts->pageClosing();
    Persons.clearListSeek = nullptr;
    if (m_printRegistered)
        registerPagePrint(pgPersons, nullptr);
}

bool TFramePersonsView::readOnly() const
{
    return DataReadOnly;
}

// A TimeTravelDate of 0 means the present state; any other value counts as time travel.
bool TFramePersonsView::timeTravel() const
{
    return storeSession().TimeTravelDate != 0;
}

// The order matters: the form is registered for translation before applyLanguage runs, the logic
// is set up before its language is applied, and the resize comes last, when the filter boxes are
// visible and have their texts.
void TFramePersonsView::SetupPage()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(true);
    ListingFrame->HouseCombo->setVisible(true);
    ListingFrame->InHouseLabel->setVisible(true);
    // Registered before the refresh, so that the refresh on the next line can reach this combo
    // too.
    RegisterPageCombo(pgPersons, TPageCombo::BuildingFilter, ListingFrame->HouseCombo);
    RefreshBuildingFilters();
    ListingFrame->DeptCombo->setVisible(true);
    ListingFrame->CompanyCombo->setVisible(true);
    ListingFrame->ExternCombo->setVisible(true);
    ListingFrame->SearchWholeText = true;
    ZugangPageControl->setCurrentIndex(0);
    DateLabel->setToolTip(DateEd->toolTip());
    InspectionLabel->setToolTip(InspectionEd->toolTip());
    Persons.SetupPage();
    applyLanguage();
    ListingFrame->FrameResize();
}

// Refills the drop-down without losing what the user has typed: the text is saved, the entries are
// replaced, and the text is put back. The blocker lasts to the end of the method, so neither the
// refill nor the restored text sets off the combo's signals.
void TFramePersonsView::fillDistinct(QComboBox* combo, bool departments)
{
    const QString typed = combo->currentText();
    const QSignalBlocker block(combo);
    if (departments)
        FillComboWithDistinctValues(combo, false);
    else
        FillFirmCombo(combo, false);
    combo->setEditText(typed);
}

// Fills first and selects afterwards, as the building is looked up among the entries by its id.
// Signals stay blocked for both steps, so a programmed selection does not look like a choice by
// the user.
void TFramePersonsView::fillBuildings()
{
    const QSignalBlocker block(HouseCombo);
    FillComboWithBuildings(HouseCombo, Persons.CurrentId, 0);
    ComboSelectObject(HouseCombo, Persons.SelectedBuilding, 0);
}

void TFramePersonsView::applyLanguage()
{
    HouseLabel->setText(QString::fromStdString(ItemKindWord(2, false).Text + ":"));
    // Index 0 is the doors sheet because it was added first; changing the order of the tabs would
    // put the word on the wrong one.
    ZugangPageControl->setTabText(0, QString::fromStdString(ItemKindWord(3, true).Text));
    // The labels repeat their fields' hints, which the switch has just translated.
    DateLabel->setToolTip(DateEd->toolTip());
    InspectionLabel->setToolTip(InspectionEd->toolTip());
    // The entries of these filters come from the database, so with none open the three boxes are
    // left as they are. The rest of the language switch still takes place.
    if (MainDB && MainDB->isOpen()) {
        FillComboWithDistinctValues(ListingFrame->DeptCombo, true);
        FillFirmCombo(ListingFrame->CompanyCombo, true);
        FillChoiceCombo(ListingFrame->ExternCombo, true);
    }
    Persons.ApplyLanguage();
    // After the list's caption, which the persons' terms give.
    ListingFrame->SetSeekHintText();
}

void TFramePersonsView::applyPersonTerms()
{
    if (Persons.Parts)
        Persons.Parts->applyPersonsTerms();
}

void TFramePersonsView::endPickMode()
{
    Persons.EnterViewMode();
}

// False while the page has no parts; the test also keeps the call from going through a null
// pointer. applyPersonTerms and selectedHolding guard themselves in the same way.
bool TFramePersonsView::holdingsGridFocused() const
{
    return Persons.Parts && Persons.Parts->holdingsGridFocused();
}

// Callers must expect null, which is the result whenever no parts are installed.
TOwnerInfo* TFramePersonsView::selectedHolding() const
{
    return Persons.Parts ? Persons.Parts->selectedHolding() : nullptr;
}

// Brings the page's own controls in line with the edit state. MaAbtEd is null until the
// constructor has made the editor, so a call that comes earlier returns without touching the
// combos.
void TFramePersonsView::applyPageLook()
{
    if (!MaAbtEd)
        return;
    // Covers changing an existing person as well as entering a new one, since both differ from
    // esView.
    const bool editing = Persons.EditState != esView;
    for (QComboBox* combo : {MaAbtEd, FirmaEd, HouseCombo}) {
        if (editing)
            SetControlEditMode(combo, true);
        else
            SetComboReadOnly(combo);
        combo->setEnabled(editing);
    }
    // The lists of known departments and companies are read only when editing begins; in view mode
    // the boxes are disabled and cannot be opened.
    if (editing) {
        fillDistinct(MaAbtEd, true);
        fillDistinct(FirmaEd, false);
    }
    // The element type is spelled out because the three pointers have different classes and no
    // common type could be deduced from them.
    for (QWidget* control : std::initializer_list<QWidget*>{ExternCheck, DateUpDown, InspectionUpDown})
        control->setEnabled(Persons.PersonsLook.datesEnabled);
    IssueBtn->setVisible(Persons.PersonsLook.issueVisible);
    // Switching to edit mode leaves the date texts unchanged, so no textChanged arrives to colour
    // them. This stands in for it.
    if (editing) {
        dateChanged(DateEd);
        dateChanged(InspectionEd);
    }
}

// The extern box is stored as "1" or as empty text, and applyPageValues ticks it for exactly "1":
// a value such as "0" or "true" would show as unticked. The building is stored as its id, with 0
// as the value for no selection.
void TFramePersonsView::collectPageValues()
{
    Persons.Values["Abt"] = MaAbtEd->currentText().toStdString();
    Persons.Values["Firm"] = FirmaEd->currentText().toStdString();
    Persons.Values["ext"] = ExternCheck->isChecked() ? "1" : "";
    Persons.SelectedBuilding = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
}

// The counterpart of collectPageValues; it also returns early while the editor is not built.
// SelectedBuilding must be set before the call, because fillBuildings selects by it.
void TFramePersonsView::applyPageValues()
{
    if (!MaAbtEd)
        return;
    MaAbtEd->setEditText(QString::fromStdString(Persons.Values["Abt"]));
    FirmaEd->setEditText(QString::fromStdString(Persons.Values["Firm"]));
    ExternCheck->setChecked(Persons.Values["ext"] == "1");
    fillBuildings();
    FileEd->setText(QString::fromStdString(Persons.FileText));
    FileEd->setToolTip(QString::fromStdString(Persons.FileHint));
    // The fit is worked out from the text already in each field, so the fields must have been
    // filled before this point.
    for (QLineEdit* edit : {MaNameEd, MaNrEd, RoomEd, AdrEd, TelEd, EMailEd})
        (void)SetCaptionFitFont(edit, edit->text().toStdString());
}

// A disabled or read-only field keeps the colour it has; only a date the user can change is marked
// as valid or not.
void TFramePersonsView::dateChanged(QLineEdit* edit)
{
    if (!edit->isEnabled() || edit->isReadOnly())
        return;
    setDateColour(edit, PersonDateTextValid(edit->text().toStdString()));
}

// Does nothing for other kinds of record or while the page does not exist, so callers may pass on
// changes of any kind.
void PersonsPageLinkedFilesLine(int kind)
{
    if (TFramePersonsView* page = personsView(); page && kind == kKindPerson)
        page->persons().ShowLinkedFilesInfo();
}
