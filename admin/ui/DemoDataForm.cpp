/*
 * Creates a numbered series of records of one kind from the user's entries, in a window that does
 * not block the main one. ShowDemoDataForm fills the lists and shows the window; RunDemoGeneration
 * reads the entries into a TDemoRequest, locks the inputs and makes the records while events go on
 * being handled. During that time m_running turns every way of closing into a request to stop,
 * held in m_cancelled, which the generator asks for through a callback. Closing frees the logo and
 * hands the keyboard back to the window used before.
 */
#include "admin/ui/DemoDataForm.h"

#include "admin/BulkChange.h"
#include "admin/DemoRecords.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WindowActivation.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/FocusHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/SaveSteps.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace
{

// More records than this, counted in DemoRecordsMade, make closing() show a message; exactly 5000
// do not.
constexpr int kManyRecords = 5000;
constexpr int kMakingText = 147;
constexpr int kCancelText = 148;
constexpr int kPersonsWord = 133;
constexpr int kLogoHeight = 100;
constexpr std::uint32_t kLogoTop = 0xE8F9FC;
constexpr std::uint32_t kLogoBottom = 0xBADAE2;

QPointer<TDemoDataForm> g_demoForm;

QLabel* demoLabel(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* demoEdit(QWidget* parent, const char* name, const char* text)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(name);
    return e;
}

// The kind travels with the entry, so reading the selection depends neither on the row order nor
// on the language of the words.
void addKind(QListWidget* box, const std::string& word, std::uint8_t kind)
{
    auto* item = new QListWidgetItem(QString::fromStdString(word), box);
    item->setData(Qt::UserRole, kind);
}

} // namespace

TDemoDataForm::TDemoDataForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DemoDataForm");
    setWindowTitle(QStringLiteral("Datensätze erzeugen"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(demoLabel(this, "CntLabel", "gewünschte Anzahl"), row, 0);
    CntEd = demoEdit(this, "CntEd", "100");
    grid->addWidget(CntEd, row++, 1);
    grid->addWidget(demoLabel(this, "FirstLabel", "Nummerierung beginnt"), row, 0);
    FirstEd = demoEdit(this, "FirstEd", "1");
    // Both counts are figures: the field takes one within its limit, or refuses the keystroke saying the limit.
    for (QLineEdit* figure : {CntEd, FirstEd})
        makeFigureField(figure, 5);
    std::string most = lngTranslated("höchstens %1 Datensätze je Lauf");
    lngReplacePlaceholder(most, "%1", std::to_string(kMaxDemoRecords));
    // The field's limit and the message use the same constant, so the number the user reads is the
    // one applied.
    setFigureLimit(CntEd, {1, kMaxDemoRecords, most});
    // The upper limit lies below the largest std::int32_t, 2147483647, the type the first number
    // is read into, and leaves 147483647 numbers above it for the series.
    setFigureLimit(FirstEd, {1, 2000000000, {}});
    grid->addWidget(FirstEd, row++, 1);
    grid->addWidget(demoLabel(this, "ClassLabel", "Typ"), row, 0, Qt::AlignTop);
    ClassBox = new QListWidget(this);
    ClassBox->setObjectName("ClassBox");
    ClassBox->setMaximumHeight(90);
    grid->addWidget(ClassBox, row++, 1);
    KSLabel = demoLabel(this, "KSLabel", "Schließanlage");
    grid->addWidget(KSLabel, row, 0);
    KeysystemCombo = new QComboBox(this);
    KeysystemCombo->setObjectName("KeysystemCombo");
    grid->addWidget(KeysystemCombo, row++, 1);
    HouseLabel = demoLabel(this, "HouseLabel", "Gebäude");
    HouseLabel->setToolTip(QStringLiteral("nur Türen am gewählten Gebäude zeigen"));
    grid->addWidget(HouseLabel, row, 0);
    HouseCombo = new QComboBox(this);
    HouseCombo->setObjectName("HouseCombo");
    HouseCombo->setToolTip(QStringLiteral("nur Türen am gewählten Gebäude zeigen"));
    grid->addWidget(HouseCombo, row++, 1);
    grid->addWidget(demoLabel(this, "RemLabel", "Bemerkung"), row, 0);
    RemEd = demoEdit(this, "RemEd", "");
    grid->addWidget(RemEd, row++, 1);
    grid->addWidget(demoLabel(this, "NameLabel", "Bezeichnung"), row, 0);
    NameEd = demoEdit(this, "NameEd", "");
    grid->addWidget(NameEd, row++, 1);
    layout->addLayout(grid);
    RandomLinksCheck = new QCheckBox(QStringLiteral("per Zufall mit anderen Datensätzen verknüpfen"), this);
    RandomLinksCheck->setObjectName("RandomLinksCheck");
    layout->addWidget(RandomLinksCheck);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Datensätze erzeugen"), this);
    OkBtn->setObjectName("OkBtn");
    EscBtn = new QPushButton(QStringLiteral("Schließen"), this);
    EscBtn->setObjectName("EscBtn");
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(EscBtn);
    layout->addLayout(buttons);
    // itemClicked comes from the mouse and not from setCurrentRow, so filling the list does not by
    // itself change the name or the page.
    connect(ClassBox, &QListWidget::itemClicked, this, [this] { ClassBoxClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunDemoGeneration(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] {
        // While records are made the button stops the run between records.
        if (m_running)
            m_cancelled = true;
        else
            close();
    });
    (void)lngRegisterForm(this);
}

void TDemoDataForm::FillDemoKeySystems()
{
    // The caller owns the returned list; the unique_ptr frees it once the entries are copied into
    // the combo.
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(false);
    TComboEntries entries;
    for (int i = 0; i < systems->count(); ++i)
        entries.append({QString::fromStdString(systems->strings(i)), systems->objectInt(i)});
    // Without a locking system the box still gets one entry, "-" with the id 0, so there is
    // something to select.
    if (entries.isEmpty())
        entries.append({QStringLiteral("-"), 0});
    AssignComboItems(KeysystemCombo, &entries, kKeepSelection);
    // Nothing was selected before, or the earlier choice is gone: the first entry is taken.
    if (KeysystemCombo->currentIndex() < 0)
        KeysystemCombo->setCurrentIndex(0);
}

void TDemoDataForm::FillDemoBuildings()
{
    // Remembered by id before the clearing, since the row of a building can change between two
    // openings.
    const qint64 previous = ComboSelectedObject(HouseCombo, 0);
    HouseCombo->clear();
    if (TMiniDB* db = BulkDatabase())
        for (const std::int32_t id : allIdsOf(*db, kKindBuilding))
            addComboEntry(HouseCombo, QString::fromStdString(db->getDisplayName(id)), id);
    ComboSelectObject(HouseCombo, previous, 0);
}

void TDemoDataForm::fillKinds(std::uint8_t kind)
{
    ClassBox->clear();
    addKind(ClassBox, TextKeys().Text, kKindKey);
    addKind(ClassBox, TextLockCylinders().Text, kKindCylinder);
    addKind(ClassBox, TextDoors().Text, kKindDoor);
    addKind(ClassBox, CoreText(kPersonsWord), kKindPerson);
    // A kind that is not in the list, such as that of another page, falls back to row 0, the keys.
    int row = 0;
    for (int i = 0; i < ClassBox->count(); ++i)
        if (ClassBox->item(i)->data(Qt::UserRole).toInt() == kind)
            row = i;
    ClassBox->setCurrentRow(row);
}

void TDemoDataForm::FillDemoKinds()
{
    fillKinds(CurrentPageItemClass());
    // Takes over the kind as a click would: it writes the designation, sets the enabled boxes and
    // shows the page. A name typed in an earlier opening is replaced here.
    ClassBoxClick();
}

std::uint8_t TDemoDataForm::selectedKind() const
{
    const QListWidgetItem* item = ClassBox->currentItem();
    // Without a current entry the kind is the key, matching the fallback row in fillKinds.
    return item ? static_cast<std::uint8_t>(item->data(Qt::UserRole).toInt()) : std::uint8_t{kKindKey};
}

void TDemoDataForm::ClassBoxClick()
{
    const std::uint8_t kind = selectedKind();
    // Kept beside the field's text so that changeEvent can tell an untouched designation from a
    // typed one.
    m_kindWord = QString::fromStdString(ItemKindWord(kind, false).Text);
    NameEd->setText(m_kindWord);
    applyKindLook();
    // Page 0 means that the kind has no page; the callback is tested because it may not be set.
    const int page = PageOfItemClass(kind);
    if (page != 0 && pageCallbacks().showPage)
        pageCallbacks().showPage(page, true);
}

void TDemoDataForm::applyKindLook()
{
    const std::uint8_t kind = selectedKind();
    const bool systems = kind == kKindKey || kind == kKindCylinder;
    const bool buildings = kind == kKindDoor || kind == kKindPerson;
    KSLabel->setEnabled(systems);
    KeysystemCombo->setEnabled(systems);
    HouseLabel->setEnabled(buildings);
    HouseCombo->setEnabled(buildings);
}

void TDemoDataForm::enableInputs(bool on)
{
    // The search goes through all descendants. EscBtn stays usable because it stops the run, and
    // RandomLinksCheck is left out so that the unlocking does not enable a box that
    // ShowDemoDataForm disabled.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != EscBtn && w != RandomLinksCheck)
            w->setEnabled(on);
    // The loop enabled both the locking-system box and the building box; this disables again what
    // the kind does not use.
    if (on)
        applyKindLook();
}

void TDemoDataForm::RunDemoGeneration()
{
    if (!DemoRecordsAllowed())
        return;
    if (!BulkDatabase()) {
        ShowCannotCreateDatabaseMsg({});
        return;
    }
    std::string countText = CntEd->text().toStdString();
    std::string firstText = FirstEd->text().toStdString();
    int count = 0;
    std::int32_t first = 0;
    // ReadDemoInputs may rewrite both texts, so the typed count is kept for the comparison below.
    const std::string typedCount = countText;
    const bool ok = ReadDemoInputs(countText, firstText, count, first);
    // Written back even after a failure, so the fields show what was read from them.
    CntEd->setText(QString::fromStdString(countText));
    FirstEd->setText(QString::fromStdString(firstText));
    if (!ok) {
        // A short word where nothing would happen otherwise.
        ShowToolResult(ToolCount(28, 0));
        focusCount();
        return;
    }
    if (countText != typedCount) {
        // Said before the run: afterwards the smaller count would read as records that could not be made.
        std::string capped = TranslateFromGerman("Es werden höchstens %1 Datensätze auf einmal erzeugt.").Text;
        (void)lngReplacePlaceholder(capped, "%1", std::to_string(kMaxDemoRecords));
        ShowToolResult(capped);
    }
    TDemoRequest request;
    request.first = first;
    request.count = count;
    request.kind = selectedKind();
    request.prefix = trimmed(NameEd->text().toStdString());
    // A name of "Tür" becomes "Tür ", separated by a blank from what follows it; an empty name
    // stays empty and adds no leading blank.
    if (!request.prefix.empty())
        request.prefix += ' ';
    request.remark = trimmed(RemEd->text().toStdString());
    // Both ids are passed on whatever the kind is, since a disabled box keeps its selection.
    request.keySystem = static_cast<std::int32_t>(ComboSelectedObject(KeysystemCombo, 0));
    request.building = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));

    const auto& tabs = shellContext().enablePageControl;
    // Keeps the user on the page while records are made.
    if (tabs)
        tabs(false);
    // Also disables the run button, so events handled during the run cannot start a second one.
    enableInputs(false);
    m_running = true;
    // A stop request left over from an earlier run would otherwise end this one at once.
    m_cancelled = false;
    int made = 0;
    {
        // On this window, which stays on top while the pages fill behind it.
        std::unique_ptr<IWaitPanel> panel =
            ownWaitPanel(showWaitPanel(this, CoreText(kMakingText), CoreText(kCancelText)));
        // A plain pointer for the guard and the callback; the inner block ends both uses before
        // the panel is destroyed.
        IWaitPanel* shown = panel.get();
        {
            // What was made is saved once at the end; that save cannot be left, so the panel's Cancel goes then.
            const TPanelFollowsSave saving(shown, TPanelFollowsSave::AtSaveBegin);
            // Either the button of this window or the one of the panel stops the run. The result
            // is the number of records made, which after a stop can be less than asked for.
            made = GenerateDemoRecords(request, [this, shown] { return m_cancelled || shown->cancelled(); });
        }
        // A logout during the run closed the window: the login page shows no page of the client.
        if (shellSession().LoggedIn) {
            if (tabs)
                tabs(true);
            // The page of the kind made, where the user watched the records come.
            if (const int page = PageOfItemClass(request.kind); page != 0 && pageCallbacks().showPage)
                pageCallbacks().showPage(page, true);
            RefreshAllViews(false);
        }
    }
    // Reset before the window is used again, or closing it would still count as stopping a run.
    m_running = false;
    enableInputs(true);
    // Disabled inputs lost the focus to the close button, and a click on the run button keeps it there: either way
    // the next Return would not take a new count.
    focusCount();
    ShowToolResult(ToolCount(28, made));
    // Repeated so that the count field has the focus whatever the showing of the result did with
    // it.
    focusCount();
}

void TDemoDataForm::focusCount()
{
    // After a logout the window is hidden and must not take the focus from the page shown then.
    if (!isVisible() || !TrySetFocus(CntEd))
        return;
    CntEd->selectAll();
}

void TDemoDataForm::EnsureLogo()
{
    if (!Image1)
        Image1 = CreateLogoImage(this, kLogoHeight, kLogoTop, kLogoBottom);
}

void TDemoDataForm::closing()
{
    if (DemoRecordsMade > kManyRecords) {
        // Hidden first, because this window stays on top and could cover the message.
        hide();
        ShowToolResult(ToolLngText(27));
    }
    delete Image1;
    // EnsureLogo makes a new logo when this is null, so the pointer must not outlive the image.
    Image1 = nullptr;
}

// The window stays open while the user switches the language: its kinds were filled in the language it opened in.
void TDemoDataForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Change events can arrive while the constructor is still making the controls, so both
    // pointers are tested.
    if (event->type() != QEvent::LanguageChange || !ClassBox || !NameEd)
        return;
    // Compared before m_kindWord changes. If the kind's word is "Tür", a field with just that text
    // follows the language, while "Tür Nord" stays.
    const bool untouched = NameEd->text() == m_kindWord;
    // Read before fillKinds clears the list and the selection with it.
    const std::uint8_t kind = selectedKind();
    fillKinds(kind);
    m_kindWord = QString::fromStdString(ItemKindWord(kind, false).Text);
    if (untouched)
        NameEd->setText(m_kindWord);
}

void TDemoDataForm::closeEvent(QCloseEvent* event)
{
    // The window has to survive the run, which still uses its controls and flags, so closing is
    // turned into a stop request.
    if (m_running) {
        m_cancelled = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // rejects, which runs done()
}

void TDemoDataForm::done(int result)
{
    // The same guard for the ways that do not pass closeEvent, such as the Escape key.
    if (m_running) {
        m_cancelled = true;
        return;
    }
    closing();
    QDialog::done(result);
}

void TDemoDataForm::setVisible(bool visible)
{
    // Asked before hiding: the hiding itself forgets the activation. Without a window manager the keys would fall
    // to the desktop.
    const bool hadKeys = !visible && isVisible() && QApplication::activeWindow() == this;
    QDialog::setVisible(visible);
    // If the earlier window is gone, or is this one, the main window gets the keys.
    if (hadKeys)
        ReturnActivation(m_returnTo && m_returnTo != this ? m_returnTo.data() : mainDialogWindow());
}

void TDemoDataForm::closeForLogout()
{
    if (!isVisible())
        return;
    // done() would only ask for the stop and leave the window visible, so it is hidden here;
    // RunDemoGeneration then finishes and resets the flags.
    if (m_running) {
        m_cancelled = true;
        hide();
        return;
    }
    done(2);
}

TDemoDataForm* demoDataForm()
{
    if (!g_demoForm)
        g_demoForm = new TDemoDataForm(nullptr);
    return g_demoForm.data();
}

void ShowDemoDataForm()
{
    TDemoDataForm* form = demoDataForm();
    // A visible window keeps its entries and may be in the middle of a run, so nothing is filled
    // again.
    if (form->isVisible()) {
        form->raise();
        form->activateWindow();
        return;
    }
    form->EnsureLogo();
    form->FillDemoKeySystems();
    form->FillDemoBuildings();
    form->FillDemoKinds();
    form->RandomLinksCheck->setChecked(false);
    form->RandomLinksCheck->setEnabled(false);
    // Has to be read before show(), as showing the window can change which one is active.
    form->m_returnTo = askingWindow(nullptr);
    form->show();
    // Without a window manager a window shown without waiting gets no activation of its own, and the keys stayed
    // in the main window.
    ReactivateWindow(form);
    form->focusCount();
}

void CloseDemoDataFormAtLogout()
{
    // Tests the pointer instead of calling demoDataForm(), which would create a window just to
    // close it.
    if (g_demoForm)
        g_demoForm->closeForLogout();
}
