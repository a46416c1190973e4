/*
 * Renames many records at once from a dialog in which four buttons each start one renaming. A
 * click checks the edit right for the kind concerned, runs the renaming and hands the number of
 * changed records to finish, which closes the dialog with 1 or 2. ShowRenameForm reloads the
 * database first, refreshes the texts and the button that depend on the current state, and turns
 * the result into true or false. The name-part button works on the records listed on the shell's
 * current page; the other three take no list.
 */
#include "admin/ui/RenameForm.h"

#include "admin/MassRename.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "shell/ui/ModalHelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int kRenameQuestion = 126;

// Becomes null by itself when the dialog is destroyed, so renameForm can tell that a new one is
// needed.
QPointer<TRenameForm> g_renameForm;

QLabel* sectionLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QFrame* bevel(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* namedButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The master-data list pages and the keys page.
bool isListPage(int page)
{
    // Relies on the page constants running without a gap from pgBuildings to pgPersons;
    // DeletePartBtnClick uses an accepted number as an array index.
    return page >= pgBuildings && page <= pgPersons;
}

int currentPage()
{
    const auto& current = pageCallbacks().currentPage;
    // Without a registered callback the answer is -1, which is no list page.
    return current ? current() : -1;
}

} // namespace

TRenameForm::TRenameForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("RenameForm");
    setWindowTitle(QStringLiteral("Massenumbenennung"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sectionLabel(this, "PersonsLabel", QStringLiteral("Personen")));
    RenamePersonsBtn = namedButton(this, "RenamePersonsBtn", QStringLiteral("Vorname Nachname  >>  Nachname, Vorname"));
    layout->addWidget(RenamePersonsBtn);
    layout->addWidget(bevel(this));
    // Left empty here: ShowRenameForm writes the current word on each showing, as it does for
    // KeysLabel.
    CylsLabel = sectionLabel(this, "CylsLabel", QString());
    layout->addWidget(CylsLabel);
    RenameCylsBtn = namedButton(this, "RenameCylsBtn", QStringLiteral("Benennung nach Schließnummer und Länge"));
    layout->addWidget(RenameCylsBtn);
    layout->addWidget(bevel(this));
    KeysLabel = sectionLabel(this, "KeysLabel", QString());
    layout->addWidget(KeysLabel);
    auto* keysRow = new QHBoxLayout;
    RenameKeysBtn = namedButton(this, "RenameKeysBtn", QStringLiteral("Benennung nach Schließnummer"));
    KeysHowCombo = new QComboBox(this);
    KeysHowCombo->setObjectName("KeysHowCombo");
    keysRow->addWidget(RenameKeysBtn);
    keysRow->addWidget(KeysHowCombo, 1);
    layout->addLayout(keysRow);
    layout->addWidget(bevel(this));
    layout->addWidget(sectionLabel(this, "ViewLabel", QStringLiteral("Aktuelle Ansicht")));
    auto* seekRow = new QHBoxLayout;
    auto* seekLabel = new QLabel(QStringLiteral("Text entfernen ab Suchwort"), this);
    seekLabel->setObjectName("SeekLabel");
    SeekEd = new QLineEdit(this);
    SeekEd->setObjectName("SeekEd");
    seekRow->addWidget(seekLabel);
    seekRow->addWidget(SeekEd, 1);
    layout->addLayout(seekRow);
    DeletePartBtn = namedButton(this, "DeletePartBtn", QStringLiteral("Namensteil entfernen"));
    DeletePartBtn->setEnabled(false);
    layout->addWidget(DeletePartBtn);
    auto* bottom = new QHBoxLayout;
    EscBtn = namedButton(this, "EscBtn", QStringLiteral("Abbrechen"));
    bottom->addStretch(1);
    bottom->addWidget(EscBtn);
    layout->addLayout(bottom);

    connect(RenamePersonsBtn, &QPushButton::clicked, this, [this] { RenamePersonsBtnClick(); });
    connect(RenameCylsBtn, &QPushButton::clicked, this, [this] { RenameCylsBtnClick(); });
    connect(RenameKeysBtn, &QPushButton::clicked, this, [this] { RenameKeysBtnClick(); });
    connect(DeletePartBtn, &QPushButton::clicked, this, [this] { DeletePartBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

bool TRenameForm::confirm(const std::string& word)
{
    return askYesCancel(CoreTextParam(kRenameQuestion, word)) == mrYes;
}

void TRenameForm::finish(int count)
{
    // 3 renamed records close the dialog with 1, none with 2, the same result as the cancel
    // button.
    done(count > 0 ? 1 : 2);
}

void TRenameForm::RenamePersonsBtnClick()
{
    // A denied right ends the click before the question is asked. Both early ways out leave the
    // dialog open.
    if (AnyRightDenied({UserCanEditPersons}) || !confirm(PersonTerm.Text))
        return;
    finish(SwapPersonNames());
}

void TRenameForm::RenameCylsBtnClick()
{
    if (AnyRightDenied({UserCanEditSystems}) || !confirm(TextCylinders().Text))
        return;
    finish(RenameCylindersByLocking());
}

void TRenameForm::RenameKeysBtnClick()
{
    if (AnyRightDenied({UserCanEditKeys}) || !confirm(TextKeys().Text))
        return;
    // The combo index is passed on as the naming variant, 0 to 2 in the order of the texts 42 to
    // 44 that ShowRenameForm adds.
    finish(RenameKeysByLocking(KeysHowCombo->currentIndex()));
}

void TRenameForm::DeletePartBtnClick()
{
    const std::string search = SeekEd->text().toStdString();
    if (search.empty())
        return;
    const int page = currentPage();
    if (!isListPage(page))
        return;
    // The renamed records are those of the page's kind.
    static constexpr TUserAuthIndex kRightOfPage[] = {UserCanEditSystems, UserCanEditSystems, UserCanEditDoors,
                                                      UserCanEditSystems, UserCanEditSystems, UserCanEditKeys,
                                                      UserCanEditSystems, UserCanEditPersons};
    // The page number indexes the table directly, which has eight entries for 0 to 7: page 5 asks
    // for the key right, page 7 for the person right. A page added to the range needs its entry
    // here.
    if (AnyRightDenied({kRightOfPage[page]}))
        return;
    IBulkToolServices* pages = service<IBulkToolServices>();
    // Without the service the list stays empty, and an empty list returns with the dialog still
    // open.
    const std::vector<std::int32_t> listed = pages ? pages->CurrentPageListedIds() : std::vector<std::int32_t>{};
    if (listed.empty())
        return;
    finish(DeleteNamePart(listed, search, this));
}

TRenameForm* renameForm()
{
    if (!g_renameForm)
        g_renameForm = new TRenameForm(nullptr);
    return g_renameForm.data();
}

bool ShowRenameForm()
{
    ReloadDatabase();
    TRenameForm* form = renameForm();
    form->KeysLabel->setText(QString::fromStdString(TextKeys().Text));
    form->CylsLabel->setText(QString::fromStdString(TextLockCylinders().Text));
    // Clearing the combo loses the selection, so it is read first and set again after the refill.
    // On the first showing it is -1, which becomes 0.
    const int how = form->KeysHowCombo->currentIndex();
    form->KeysHowCombo->clear();
    for (const int n : {42, 43, 44})
        form->KeysHowCombo->addItem(QString::fromStdString(ToolLngText(n)));
    form->KeysHowCombo->setCurrentIndex(how < 0 ? 0 : how);
    // The page can change between showings of the kept dialog, so the button is set anew each
    // time.
    form->DeletePartBtn->setEnabled(isListPage(currentPage()));
    return ShowModalTracked(form) == 1;
}
