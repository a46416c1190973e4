/*
 * Builds the settings dialog, four pages beside a list, fills it from the stored values and writes
 * changes back. LoadSettings reads m_values and spreads it over the widgets with m_loading set, so
 * that the option handlers stay quiet. Changes take two routes: four check boxes of the third page
 * and the holder words are stored through calls of their own, while the other editable fields wait
 * for SaveSettings, which ShowSettingsFrame calls once the dialog has closed. A frame lives for
 * one showing, and settingsFrame hands it out during that time.
 */
#include "admin/ui/SettingsUnit.h"

#include "admin/ui/KeySystemsFormUnit.h"
#include "admin/ui/MandantInfoUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/DesktopServices.h"
#include "shell/PrintTemplates.h"
#include "shell/Services.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/DataFileDialog.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/StepAside.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/KindWords.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace
{

// Set while a settings dialog exists and null after its deletion, without being reset by hand.
QPointer<TSettingsFrame> g_frame;

constexpr int kTextNoDocumentsFolder = 169;

// The rows of the templates page: caption, record kind, document kind.
struct TTemplateRow {
    const char* caption;
    std::uint8_t recordKind;
    int documentKind;
};
// The position in this table numbers the widgets: the first entry owns TemplateBtn1 and
// TemplateList1. makeTemplatesPage and LoadSettings both walk it in this order. Record and
// document kind count together, as document kind 4 occurs under record kinds 4 and 6.
constexpr TTemplateRow kTemplateRows[] = {
    {"Übersicht zu einer Person", 4, 9}, {"Rückgabeübersicht", 4, 8}, {"Schlüsselausgabe", 4, 2},
    {"Schlüsselrücknahme", 4, 3},        {"Verlust", 4, 5},           {"Defekt / Vernichtung", 4, 4},
    {"Defekt oder Verlust", 6, 4},
};

QPushButton* settingsButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* settingsCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

void fillSettingsCombo(QComboBox* combo, const std::vector<std::string>& items)
{
    // Clearing and refilling can fire currentIndexChanged, so a combo with a handler is filled
    // while m_loading is set.
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
}

void exploreIfThere(const std::string& folder)
{
    std::error_code error;
    // The error_code form returns false instead of throwing when the path cannot be examined; an
    // empty or absent folder is passed over without a message.
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        (void)ExploreFolder(folder);
}

} // namespace

TSettingsFrame::TSettingsFrame(QWidget* parent) : QDialog(parent)
{
    setObjectName("SettingsFrame");
    setWindowTitle(QStringLiteral("Einstellungen"));
    resize(720, 480);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    ListBox = new QListWidget(this);
    ListBox->setObjectName("ListBox");
    ListBox->setFixedWidth(150);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    // The pages are added in the order of the captions in LoadSettings, because the list row is
    // used as the page index: row 2 shows the page from makeOtherPage.
    PageControl->addWidget(makeInfoPage());
    PageControl->addWidget(makeFilesPage());
    PageControl->addWidget(makeOtherPage());
    PageControl->addWidget(makeTemplatesPage());
    body->addWidget(ListBox);
    body->addWidget(PageControl, 1);
    outer->addLayout(body, 1);
    auto* foot = new QHBoxLayout;
    CloseBtn = settingsButton(this, "CloseBtn", "Schließen");
    foot->addStretch(1);
    foot->addWidget(CloseBtn);
    outer->addLayout(foot);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(11); });
    // Fires for keyboard and program changes too, including the clearing in LoadSettings, where
    // the row is -1.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ListBoxClick(); });
    (void)lngRegisterForm(this);
}

QWidget* TSettingsFrame::makeInfoPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("InfoPage");
    auto* layout = new QVBoxLayout(page);
    auto* words = new QGroupBox(QString::fromUtf8("Schlüsselbesitzer-Benennung"), page);
    auto* wordsLayout = new QHBoxLayout(words);
    PersonsTermCombo = new QComboBox(words);
    PersonsTermCombo->setObjectName("PersonsTermCombo");
    PersonsDeptTermCombo = new QComboBox(words);
    PersonsDeptTermCombo->setObjectName("PersonsDeptTermCombo");
    PersonsTermTakeBtn = settingsButton(words, "PersonsTermTakeBtn", "Ok");
    wordsLayout->addWidget(PersonsTermCombo);
    wordsLayout->addWidget(PersonsDeptTermCombo);
    wordsLayout->addWidget(PersonsTermTakeBtn);
    layout->addWidget(words);
    auto* dialogs = new QHBoxLayout;
    KeySystemsBtn = settingsButton(page, "KeySystemsBtn", "Schließanlagen ...");
    MandantBtn = settingsButton(page, "MandantBtn", "Angaben zum Mandanten ...");
    dialogs->addWidget(KeySystemsBtn);
    dialogs->addWidget(MandantBtn);
    dialogs->addStretch(1);
    layout->addLayout(dialogs);
    MinStockCheck =
        settingsCheck(page, "MinStockCheck", "bei Schlüsseln jeweils einen Mindest-Bestand speichern und ggf. warnen");
    layout->addWidget(MinStockCheck);
    auto* start = new QHBoxLayout;
    start->addWidget(new QLabel(QStringLiteral("Aktiver Karteireiter nach Login:"), page));
    StartPageCombo = new QComboBox(page);
    StartPageCombo->setObjectName("StartPageCombo");
    start->addWidget(StartPageCombo);
    start->addStretch(1);
    layout->addLayout(start);
    auto* rules = new QGroupBox(QStringLiteral("Passwort-Anforderungen"), page);
    rules->setObjectName("PasswordGroup");
    auto* rulesLayout = new QFormLayout(rules);
    const char* captions[] = {
        "min. Länge:", "min. Kleinbuchstaben:", "min. Großbuchstaben:", "min. Ziffern:", "min. Sonderzeichen:"};
    const char* names[] = {"PwLenEd", "PwLowEd", "PwCapEd", "PwDigEd", "PwSpcEd"};
    // One index ties caption, object name, field and the entry of m_values.passwordRules together,
    // so the order of the five must agree: index 3 is the digits rule in PwDigEd.
    for (std::size_t i = 0; i < PasswordEds.size(); ++i) {
        PasswordEds[i] = new QLineEdit(rules);
        PasswordEds[i]->setObjectName(QString::fromLatin1(names[i]));
        PasswordEds[i]->setMaximumWidth(60);
        makeFigureField(PasswordEds[i], 3);
        rulesLayout->addRow(QString::fromUtf8(captions[i]), PasswordEds[i]);
    }
    layout->addWidget(rules);
    layout->addStretch(1);
    // The take button is enabled by a change of the user's, not by the filling in LoadSettings,
    // which leaves it disabled.
    connect(PersonsTermCombo, &QComboBox::currentIndexChanged, this,
            [this] { PersonsTermTakeBtn->setEnabled(!m_loading); });
    connect(PersonsDeptTermCombo, &QComboBox::currentIndexChanged, this,
            [this] { PersonsTermTakeBtn->setEnabled(!m_loading); });
    connect(PersonsTermTakeBtn, &QPushButton::clicked, this, [this] { PersonsTermTakeBtnClick(); });
    connect(KeySystemsBtn, &QPushButton::clicked, this, [] { (void)ShowKeySystemsForm(); });
    connect(MandantBtn, &QPushButton::clicked, this, [] { (void)ShowMandantForm(); });
    return page;
}

QWidget* TSettingsFrame::makeFilesPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("FilesPage");
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Daten-Ordner:"), page), 0, 0);
    DataDirEd = readOnlyEdit(page, "DataDirEd");
    grid->addWidget(DataDirEd, 0, 1);
    DataDirOpenBtn = settingsButton(page, "DataDirOpenBtn", "Öffnen");
    grid->addWidget(DataDirOpenBtn, 0, 2);
    DataDirEditBtn = settingsButton(page, "DataDirEditBtn", "Auswählen ...");
    grid->addWidget(DataDirEditBtn, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("PDF-Basisordner:"), page), 1, 0);
    PdfDirEd = readOnlyEdit(page, "PdfDirEd");
    grid->addWidget(PdfDirEd, 1, 1);
    PdfDirOpenBtn = settingsButton(page, "PdfDirOpenBtn", "Öffnen");
    grid->addWidget(PdfDirOpenBtn, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("Temporär-Ordner:"), page), 2, 0);
    TempDirEd = readOnlyEdit(page, "TempDirEd");
    grid->addWidget(TempDirEd, 2, 1);
    TempDirOpenBtn = settingsButton(page, "TempDirOpenBtn", "Öffnen");
    grid->addWidget(TempDirOpenBtn, 2, 2);
    grid->setRowStretch(3, 1);
    connect(DataDirOpenBtn, &QPushButton::clicked, this, [this] { exploreIfThere(m_values.dataPath); });
    connect(DataDirEditBtn, &QPushButton::clicked, this, [this] { DataDirEditBtnClick(); });
    connect(PdfDirOpenBtn, &QPushButton::clicked, this, [this] { PdfDirOpenBtnClick(); });
    connect(TempDirOpenBtn, &QPushButton::clicked, this, [this] { exploreIfThere(m_values.tempFolder); });
    return page;
}

QWidget* TSettingsFrame::makeOtherPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("OtherPage");
    auto* layout = new QVBoxLayout(page);
    WebLinksCheck = settingsCheck(page, "WebLinksCheck", "Internet-Links in den Menüs erlauben");
    AltBlockingCheck = settingsCheck(page, "AltBlockingCheck", "Sonderbehandlung Datensatzzugriff:");
    SigPadCheck = settingsCheck(page, "SigPadCheck", "Unterschriften-Pad verwenden (falls installiert)");
    // Has no toggled handler, unlike the other four boxes: its state is stored by SaveSettings.
    LocksmithCheck = settingsCheck(page, "LocksmithCheck", "Schlüssel-Einschnitte und Zylinder-Bestiftung erfassen");
    SaveWithoutBakCheck = settingsCheck(page, "SaveWithoutBakCheck", "Speicherung ohne .bak-Datei");
    for (QCheckBox* box : {WebLinksCheck, AltBlockingCheck, SigPadCheck, LocksmithCheck, SaveWithoutBakCheck})
        layout->addWidget(box);
    auto* autoLogin = new QHBoxLayout;
    autoLogin->addWidget(new QLabel(QStringLiteral("autoLogin-Parameter:"), page));
    AutoLoginEd = readOnlyEdit(page, "AutoLoginEd");
    autoLogin->addWidget(AutoLoginEd, 1);
    layout->addLayout(autoLogin);
    layout->addStretch(1);
    // The immediate options act only on a user's click, not while the page is filled.
    connect(WebLinksCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            (void)SetWebLinksOption(on);
    });
    connect(AltBlockingCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            (void)SetAltBlockingOption(on);
    });
    connect(SigPadCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            (void)SetSigPadOption(on);
    });
    connect(SaveWithoutBakCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || SetDirectSaveOption(on))
            return;
        // Not stored: the box shows the save mode in force.
        m_loading = true;
        // setChecked fires toggled again at once, and m_loading makes that inner call return. If
        // switching on could not be stored, the box goes back to off without a second attempt.
        SaveWithoutBakCheck->setChecked(!on);
        m_loading = false;
    });
    return page;
}

QWidget* TSettingsFrame::makeTemplatesPage()
{
    TemplatesPage = new QWidget(this);
    TemplatesPage->setObjectName("TemplatesPage");
    auto* grid = new QGridLayout(TemplatesPage);
    int row = 0;
    for (const TTemplateRow& spec : kTemplateRows) {
        auto* b = new QPushButton(QString::fromUtf8(spec.caption), TemplatesPage);
        b->setObjectName(QStringLiteral("TemplateBtn%1").arg(row + 1));
        auto* list = new QComboBox(TemplatesPage);
        list->setObjectName(QStringLiteral("TemplateList%1").arg(row + 1));
        grid->addWidget(b, row, 0);
        grid->addWidget(list, row, 1);
        // spec is captured as a copy, so the handler keeps the kinds of its own row.
        connect(b, &QPushButton::clicked, this, [this, b, list, spec] {
            IPrintTemplates* templates = serviceOrNotice<IPrintTemplates>();
            if (!templates)
                return;
            {
                // The editor runs in the main window, which this modal window would block.
                const TStepAside aside(this);
                // An empty list has no current data, so toInt passes 0. The caption is taken from
                // the button as it is shown.
                templates->EditTemplate(spec.recordKind, spec.documentKind, list->currentData().toInt(),
                                        b->text().toStdString());
            }
            // Runs after the block above has ended the stepping aside. The editor may have changed
            // the templates, so the lists are read again, with the templates page asked for.
            LoadSettings(true);
        });
        ++row;
    }
    grid->setRowStretch(row, 1);
    return TemplatesPage;
}

void TSettingsFrame::LoadSettings(bool templates)
{
    // Stays set to the end of this method: the setters below fire the same signals as a user's
    // change, and the option handlers would write the values straight back.
    m_loading = true;
    m_values = LoadSettingsValues();
    const int previous = ListBox->currentRow();
    ListBox->clear();
    for (const char* caption : {"Angaben", "Dateien", "Sonstiges", "Druckvorlagen"})
        ListBox->addItem(QString::fromStdString(TranslateFromGerman(caption).Text));
    // Templates when asked for, else the row read before the clearing, else the first page. A new
    // dialog has row -1 and so opens on pgInfo; a reload from row 2 stays on 2.
    ListBox->setCurrentRow(templates ? pgTemplates : (previous >= 0 ? previous : pgInfo));
    const bool settingsRight = !RightDenied(gUserAuth, UserCanSettings);
    ListBox->setEnabled(settingsRight);
    // Without the right this overrides even a request for the templates page, and the disabled
    // list keeps the user here.
    if (!settingsRight)
        ListBox->setCurrentRow(pgInfo);
    PageControl->setCurrentIndex(ListBox->currentRow());

    const std::vector<std::string> holderWords = HolderWordChoices();
    fillSettingsCombo(PersonsTermCombo, holderWords);
    PersonsTermCombo->setCurrentIndex(WordChoiceIndex(holderWords, m_values.personsTerm));
    const std::vector<std::string> deptWords = DepartmentWordChoices();
    fillSettingsCombo(PersonsDeptTermCombo, deptWords);
    PersonsDeptTermCombo->setCurrentIndex(WordChoiceIndex(deptWords, m_values.personsDeptTerm));
    // The combos now show the loaded words, so there is nothing to take until one changes.
    PersonsTermTakeBtn->setEnabled(false);
    MinStockCheck->setChecked(m_values.minStock);
    StartPageCombo->clear();
    // The kind travels as item data because the index differs from it: kind 4 is at index 2. A
    // stored kind outside 2 to 5 leaves the box without a selection, and SaveSettings then passes
    // 4.
    for (int kind : {2, 3, 4, 5})
        StartPageCombo->addItem(QString::fromStdString(ItemKindWord(kind, true).Text), kind);
    StartPageCombo->setCurrentIndex(StartPageCombo->findData(m_values.startKind));
    for (std::size_t i = 0; i < PasswordEds.size(); ++i) {
        PasswordEds[i]->setText(QString::fromStdString(m_values.passwordRules[i]));
        // Without the settings right the rules are shown, not changed: they protect every account.
        PasswordEds[i]->setReadOnly(!settingsRight);
    }

    DataDirEd->setText(QString::fromStdString(m_values.dataPath));
    DataDirEditBtn->setEnabled(m_values.mayChooseDataFolder);
    PdfDirEd->setText(QString::fromStdString(m_values.pdfFolder));
    TempDirEd->setText(QString::fromStdString(m_values.tempFolder));

    WebLinksCheck->setChecked(m_values.webLinks);
    AltBlockingCheck->setChecked(m_values.altBlocking);
    SigPadCheck->setChecked(m_values.sigPad);
    LocksmithCheck->setChecked(m_values.locksmith);
    SaveWithoutBakCheck->setChecked(m_values.directSave);
    AutoLoginEd->setText(QString::fromStdString(m_values.autoLogin));

    if (IPrintTemplates* templatesService = service<IPrintTemplates>()) {
        int row = 0;
        for (const TTemplateRow& spec : kTemplateRows) {
            // The number is raised before use because the object names count from 1.
            auto* list = TemplatesPage->findChild<QComboBox*>(QStringLiteral("TemplateList%1").arg(++row));
            const TTemplateChoices choices = templatesService->TemplatesOf(spec.recordKind, spec.documentKind);
            // The template chosen before (the one just edited) stays chosen; the first one otherwise.
            const QVariant chosen = list->currentData();
            list->clear();
            for (std::size_t i = 0; i < choices.names.size(); ++i)
                list->addItem(QString::fromStdString(choices.names[i]), i < choices.ids.size() ? choices.ids[i] : 0);
            // On the first filling nothing was chosen, so the first template is taken. A chosen id
            // gone from the list gives -1 and also falls back to index 0; an empty list keeps -1.
            const int again = chosen.isValid() ? list->findData(chosen) : -1;
            list->setCurrentIndex(again >= 0 ? again : (list->count() > 0 ? 0 : -1));
        }
    }
    m_loading = false;
}

// Starts from a copy of the loaded values and replaces the minimum stock option, start page,
// password rules and locksmith option; m_values itself is left unchanged.
bool TSettingsFrame::SaveSettings()
{
    TSettingsValues values = m_values;
    values.minStock = MinStockCheck->isChecked();
    values.startKind = StartPageCombo->currentData().isValid() ? StartPageCombo->currentData().toInt() : 4;
    for (std::size_t i = 0; i < PasswordEds.size(); ++i)
        values.passwordRules[i] = PasswordEds[i]->text().toStdString();
    values.locksmith = LocksmithCheck->isChecked();
    return SaveSettingsValues(values);
}

// The combos hold only texts, so the word lists are fetched again and indexed by row; they must
// come in the order LoadSettings used. A missing selection counts as the first word, and at throws
// on an empty list.
void TSettingsFrame::PersonsTermTakeBtnClick()
{
    const std::vector<std::string> holders = HolderWordChoices();
    const std::vector<std::string> depts = DepartmentWordChoices();
    const int h = std::max(0, PersonsTermCombo->currentIndex());
    const int d = std::max(0, PersonsDeptTermCombo->currentIndex());
    // If storing fails, the button stays enabled and the choice can be taken again.
    if (StoreHolderWords(holders.at(static_cast<std::size_t>(h)), depts.at(static_cast<std::size_t>(d))))
        PersonsTermTakeBtn->setEnabled(false);
}

void TSettingsFrame::ListBoxClick()
{
    // Row -1 comes while the list is being cleared; the visible page then stays.
    if (ListBox->currentRow() >= 0)
        PageControl->setCurrentIndex(ListBox->currentRow());
}

// The entries made so far are saved before the folder choice starts; both results are ignored.
void TSettingsFrame::DataDirEditBtnClick()
{
    (void)SaveSettings();
    (void)ChooseDataFolder();
}

void TSettingsFrame::PdfDirOpenBtnClick()
{
    // An empty result brings the message, with the path from DocumentsFolder added, and nothing is
    // opened.
    const std::string folder = YearDocumentsFolder(false, true);
    if (folder.empty()) {
        (void)showError(lngNumberedTextRec(kTextNoDocumentsFolder).Text + "\r" + DocumentsFolder());
        return;
    }
    exploreIfThere(folder);
}

// Null while no settings dialog exists, so callers must test it.
TSettingsFrame* settingsFrame()
{
    return g_frame.data();
}

// Does nothing without a login. Each call makes a new frame under the active window, shows it
// modally and deletes it afterwards. There is no discarding: SaveSettings runs whichever way the
// dialog was closed. Page 1 asks for the templates, any other number opens the first page.
void ShowSettingsFrame(int settingsPage)
{
    if (!shellSession().LoggedIn)
        return;
    auto* frame = new TSettingsFrame(QApplication::activeWindow());
    g_frame = frame;
    frame->LoadSettings(settingsPage == 1);
    (void)ShowModalTracked(frame);
    (void)frame->SaveSettings();
    delete frame;
}

void InstallSettingsFrame()
{
    // Every data file the program writes is offered: a client's, a sandbox's, an export under the name it was given.
    dataFilePicker() = [] {
        std::string file;
        // When the dialog returns false, the caller gets an empty string instead of a file name.
        return SelectDataFileDialog(file) ? file : std::string();
    };
}
