/*
 * Builds the database export dialog, turns its controls into an options value and has the export
 * written to a file the user picks. ShowDBExport adapts the one kept dialog to the marked
 * buildings and the user's rights before it is shown modally; Save then runs choices(),
 * ExportOptionsOf, the file chooser and WriteDatabaseExport in that order. The chooser is a
 * replaceable function, so InstallDBExport has to run before Save can ask for a file name.
 */
#include "admin/ui/DBExportUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreTexts.h"
#include "tables/ViewState.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Turns null when Qt deletes the dialog together with its parent window, so dbExportForm() then
// makes a new one instead of using a dangling pointer.
QPointer<TDBExportForm> g_exportForm;
constexpr int kCoreTextDatabaseFiles = 103;

// Works for widget classes whose constructor takes a text and a parent. The caption is read as
// UTF-8 because of the umlauts, the object name as Latin-1.
template <class T> T* named(QWidget* parent, const char* name, const char* caption)
{
    auto* w = new T(QString::fromUtf8(caption), parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit* exportEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

std::string saveDatabaseWithDialog(const std::string& proposed)
{
    QFileDialog dialog(nullptr, QString::fromStdString(lngTranslated("Datenbank exportieren")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The star after the suffix also lists names such as "Data.cvd1".
    dialog.setNameFilter(QString::fromStdString(CoreText(kCoreTextDatabaseFiles)) + QStringLiteral(" (*.cvd*)"));
    // Added when the typed name has no suffix: "Data" becomes "Data.cvd".
    dialog.setDefaultSuffix(QStringLiteral("cvd"));
    dialog.selectFile(QString::fromStdString(proposed));
    // A cancelled dialog and an accepted one without a file both give the empty string, which
    // SaveBtnClick takes as "do nothing".
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

std::function<std::string(const std::string&)>& dbExportFileChooser()
{
    // Made at the first call and empty until a chooser is assigned; callers test it before calling
    // it.
    static std::function<std::string(const std::string&)> chooser;
    return chooser;
}

TDBExportForm::TDBExportForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DBExportForm");
    setWindowTitle(QStringLiteral("Datenbank exportieren"));
    auto* layout = new QVBoxLayout(this);

    // Radio buttons exclude each other among the children of one parent, so each group box gives
    // an independent choice.
    HouseGroupBox = named<QGroupBox>(this, "HouseGroupBox", " Gebäude-Zugehörigkeit ");
    auto* houses = new QVBoxLayout(HouseGroupBox);
    AllHousesRadio =
        named<QRadioButton>(HouseGroupBox, "AllHousesRadio",
                            "Alle Gebäude, Türen, Zylinder, Schlüssel (und ggf. Personen, s.u.) exportieren");
    OnlyMarkedHousesRadio =
        named<QRadioButton>(HouseGroupBox, "OnlyMarkedHousesRadio",
                            "Nur markierte Gebäude und deren Türen, Zylinder, Schlüssel und Personen exportieren");
    AllHousesRadio->setChecked(true);
    houses->addWidget(AllHousesRadio);
    houses->addWidget(OnlyMarkedHousesRadio);
    layout->addWidget(HouseGroupBox);

    PersonsGroupBox = named<QGroupBox>(this, "PersonsGroupBox", " Personen ");
    auto* persons = new QVBoxLayout(PersonsGroupBox);
    WithPersonsRadio = named<QRadioButton>(PersonsGroupBox, "WithPersonsRadio", "inklusive aller Personen");
    WOPersonsRadio = named<QRadioButton>(PersonsGroupBox, "WOPersonsRadio", "ohne Personen");
    OnlyHousePersonsRadio = named<QRadioButton>(PersonsGroupBox, "OnlyHousePersonsRadio",
                                                "nur Personen, die zu den ausgewählten Gebäuden gehören");
    WOPersonsRadio->setChecked(true);
    // A check box in spite of its name: it can be combined with each of the three person choices
    // above.
    AnoPersonsRadio = named<QCheckBox>(PersonsGroupBox, "AnoPersonsRadio", "Personen anonymisieren");
    AnoNamesCheck = named<QCheckBox>(PersonsGroupBox, "AnoNamesCheck", "Namen ersetzen (Person1, Person2, ...)");
    AnoDeptCheck = named<QCheckBox>(PersonsGroupBox, "AnoDeptCheck", "Abteilung entfernen");
    AnoNrCheck = named<QCheckBox>(PersonsGroupBox, "AnoNrCheck", "Nr. entfernen");
    AnoRemCheck = named<QCheckBox>(PersonsGroupBox, "AnoRemCheck", "Bemerkungen entfernen");
    for (QWidget* w :
         std::initializer_list<QWidget*>{WithPersonsRadio, WOPersonsRadio, OnlyHousePersonsRadio, AnoPersonsRadio})
        persons->addWidget(w);
    for (QCheckBox* box : {AnoNamesCheck, AnoDeptCheck, AnoNrCheck, AnoRemCheck}) {
        box->setChecked(true);
        auto* row = new QHBoxLayout;
        // The indent shows that these four boxes depend on AnoPersonsRadio.
        row->addSpacing(20);
        row->addWidget(box);
        persons->addLayout(row);
    }
    AnoPersonsRadio->setChecked(true);
    layout->addWidget(PersonsGroupBox);

    UsersGroupBox = named<QGroupBox>(this, "UsersGroupBox", " Passwörter ");
    auto* users = new QVBoxLayout(UsersGroupBox);
    DelUsersCheck = named<QCheckBox>(UsersGroupBox, "DelUsersCheck", "Alle Benutzer und Passwörter entfernen");
    NewUserCheck = named<QCheckBox>(UsersGroupBox, "NewUserCheck", "Neuen Benutzer hinzufügen");
    users->addWidget(DelUsersCheck);
    users->addWidget(NewUserCheck);
    auto* credentials = new QHBoxLayout;
    credentials->addWidget(new QLabel(QStringLiteral("Benutzer"), UsersGroupBox));
    UserEd = exportEdit(UsersGroupBox, "UserEd");
    credentials->addWidget(UserEd);
    credentials->addWidget(new QLabel(QStringLiteral("Passwort"), UsersGroupBox));
    PWEd = exportEdit(UsersGroupBox, "PWEd");
    PWEd->setEchoMode(QLineEdit::Password);
    credentials->addWidget(PWEd);
    users->addLayout(credentials);
    layout->addWidget(UsersGroupBox);

    StaticText = new QLabel(this);
    StaticText->setObjectName("StaticText");
    StaticText->setWordWrap(true);
    layout->addWidget(StaticText);
    auto* buttons = new QHBoxLayout;
    SaveBtn = named<QPushButton>(this, "SaveBtn", "Speichern unter ...");
    CancelBtn = named<QPushButton>(this, "CancelBtn", "Abbrechen");
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // The clicked signal comes from the user's clicks, not from setChecked, so code that changes
    // the box must call RadioClick itself.
    connect(AnoPersonsRadio, &QCheckBox::clicked, this, [this] { RadioClick(); });
    connect(UserEd, &QLineEdit::editingFinished, this, [this] { UserEdExit(); });
    connect(PWEd, &QLineEdit::editingFinished, this, [this] { UserEdExit(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

TDBExportChoices TDBExportForm::choices() const
{
    TDBExportChoices c;
    c.onlyMarkedHouses = OnlyMarkedHousesRadio->isChecked();
    // With neither of the first two buttons checked the result is WithoutPersons, which is also
    // the state the constructor sets.
    c.persons = WithPersonsRadio->isChecked()        ? TDBExportChoices::WithPersons
                : OnlyHousePersonsRadio->isChecked() ? TDBExportChoices::OnlyHousePersons
                                                     : TDBExportChoices::WithoutPersons;
    c.anonymise = AnoPersonsRadio->isChecked();
    // The four details are reported even when anonymise is false, because disabled boxes keep
    // their ticks.
    c.names = AnoNamesCheck->isChecked();
    c.department = AnoDeptCheck->isChecked();
    c.number = AnoNrCheck->isChecked();
    c.remarks = AnoRemCheck->isChecked();
    c.dropUsers = DelUsersCheck->isChecked();
    c.newUser = NewUserCheck->isChecked();
    return c;
}

void TDBExportForm::RadioClick()
{
    for (QCheckBox* box : {AnoNamesCheck, AnoDeptCheck, AnoNrCheck, AnoRemCheck})
        box->setEnabled(AnoPersonsRadio->isChecked());
}

void TDBExportForm::UserEdExit()
{
    // Derived anew whenever one of the two fields is left or Return is pressed, so it overrides a
    // tick set by hand: a name or a password alone sets it, two fields without a visible character
    // clear it.
    NewUserCheck->setChecked(hasVisibleChar(UserEd->text().toStdString()) ||
                             hasVisibleChar(PWEd->text().toStdString()));
}

void TDBExportForm::SaveBtnClick()
{
    std::uint16_t options = 0;
    // A combination that gives no options moves the person choice to "all persons" and stops; the
    // user sees the change and has to press Save again.
    if (!ExportOptionsOf(choices(), options)) {
        WithPersonsRadio->setChecked(true);
        return;
    }
    // Without an installed chooser the name stays empty and the click ends like a cancelled file
    // dialog.
    const std::string chosen = dbExportFileChooser() ? dbExportFileChooser()(ProposedExportFile()) : std::string();
    if (chosen.empty())
        return;
    // Disabled before the pending events run, so that a second click waiting among them cannot
    // start another export.
    SaveBtn->setEnabled(false);
    ProcessMessagesCounted();
    std::string written;
    const TDBExportResult result =
        WriteDatabaseExport(chosen, options, UserEd->text().toStdString(), PWEd->text().toStdString(), written);
    SaveBtn->setEnabled(true);
    // Any other result leaves the dialog open with its entries, ready for another attempt.
    if (result == TDBExportResult::Written) {
        hide();
        done(1);
    }
}

TDBExportForm* dbExportForm()
{
    if (!g_exportForm)
        g_exportForm = new TDBExportForm(QApplication::activeWindow());
    return g_exportForm.data();
}

void ShowDBExport()
{
    TDBExportForm* form = dbExportForm();
    // The list may not exist yet, so the pointer is tested before its count.
    const bool marked = viewState().ExportMarkedBuildings && viewState().ExportMarkedBuildings->count() > 0;
    if (marked) {
        form->OnlyMarkedHousesRadio->setEnabled(true);
        form->OnlyMarkedHousesRadio->setChecked(true);
    } else {
        // The dialog keeps its state between openings: the choice must move away from the marked
        // buildings before that button is disabled, or choices() would still report it.
        form->AllHousesRadio->setChecked(true);
        form->OnlyMarkedHousesRadio->setEnabled(false);
    }
    // Keeping the users' records is for those who may manage users.
    if (!MayKeepUsers()) {
        // Ticked and locked, so the export of such a user drops the user records.
        form->DelUsersCheck->setChecked(true);
        form->DelUsersCheck->setEnabled(false);
    } else {
        form->DelUsersCheck->setEnabled(true);
    }
    // Brings the four detail boxes in line with AnoPersonsRadio, as no click has done it for this
    // opening.
    form->RadioClick();
    form->StaticText->setText(QString::fromStdString(DBExportText(4)));
    form->SaveBtn->setEnabled(true);
    (void)ShowModalTracked(form);
}

void InstallDBExport()
{
    dbExportFileChooser() = saveDatabaseWithDialog;
}
