/*
 * Edits the numbered key system names in a modal dialog that is made once and then reused.
 * ShowKeySystemsForm asks whether it may open, loads the current names and reports true only for
 * dialog result 1. Field texts travel as a whole TKeySystemNames array: names() collects them, a
 * save or a paste works on that copy, and setNames() writes it back. m_filling separates those
 * writes from typing, because only typing may switch on OK.
 */
#include "admin/ui/KeySystemsFormUnit.h"

#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ModalHelpers.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{

// Turns null by itself when Qt destroys the form together with its parent window; keySystemsForm
// then makes a new one.
QPointer<TKeySystemsForm> g_keySystemsForm;

constexpr int kFieldLeft = 40;
constexpr int kFieldTop = 8;
constexpr int kFieldStep = 28;
constexpr int kFieldWidth = 126;

} // namespace

TKeySystemsForm::TKeySystemsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("KeySystemsForm");
    setWindowTitle(QString::fromUtf8(" Schließanlagen"));
    resize(240, 480);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* edit = bar->addMenu(QStringLiteral("Bearbeiten"));
    ImportClipboard1 = edit->addAction(QStringLiteral("aus Zwischenablage importieren"));
    ImportClipboard1->setObjectName("ImportClipboard1");
    layout->setMenuBar(bar);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    auto* inner = new QWidget(ScrollBox);
    inner->setMinimumSize(kFieldLeft + kFieldWidth + 8, kFieldTop + kKeySystemNameSlots * kFieldStep);
    Edits.reserve(kKeySystemNameSlots);
    for (int slot = 1; slot <= kKeySystemNameSlots; ++slot) {
        auto* edit = new QLineEdit(inner);
        edit->setObjectName(QStringLiteral("Edit%1").arg(slot));
        // The slot counts from 1 while Edits counts from 0; showEvent reads this property for the
        // field's label.
        edit->setProperty("tag", slot);
        // Slot 1 sits at 8 + 0 * 28 = 8, slot 3 at 8 + 2 * 28 = 64.
        edit->setGeometry(kFieldLeft, kFieldTop + (slot - 1) * kFieldStep, kFieldWidth, edit->sizeHint().height());
        // textChanged also fires for setText, so without the m_filling test every load would
        // enable OK.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                SaveBtn->setEnabled(true);
        });
        Edits.push_back(edit);
    }
    ScrollBox->setWidget(inner);
    layout->addWidget(ScrollBox, 1);
    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("OK"), this);
    SaveBtn->setObjectName("SaveBtn");
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(ImportClipboard1, &QAction::triggered, this, [this] { ImportClipboard1Click(); });
    (void)lngRegisterForm(this);
}

void TKeySystemsForm::showEvent(QShowEvent* event)
{
    // The form is shown many times, but its labels may be made only once.
    if (!m_labelsMade) {
        m_labelsMade = true;
        for (QLineEdit* edit : Edits) {
            auto* label = new QLabel(QStringLiteral("%1.").arg(edit->property("tag").toInt()), edit->parentWidget());
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            label->setGeometry(0, edit->y() + 4, kFieldLeft - 8, edit->height());
            // A child made after its parent became visible stays hidden until it is shown
            // explicitly.
            label->show();
        }
    }
    QDialog::showEvent(event);
}

void TKeySystemsForm::setNames(const TKeySystemNames& names)
{
    // Must enclose all the setText calls below. Fields whose text already matches are left alone,
    // which keeps their cursor and undo history. Edits is indexed unchecked, so it needs a field
    // for each entry of names.
    m_filling = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Edits[i]->text().toStdString() != names[i])
            Edits[i]->setText(QString::fromStdString(names[i]));
    m_filling = false;
}

void TKeySystemsForm::LoadNames()
{
    setNames(CurrentKeySystemNames());
    SaveBtn->setEnabled(false);
}

TKeySystemNames TKeySystemsForm::names() const
{
    TKeySystemNames out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Edits[i]->text().toStdString();
    return out;
}

void TKeySystemsForm::SaveBtnClick()
{
    // Off for the whole save; only an outcome that allows another try switches it on again below.
    SaveBtn->setEnabled(false);
    TKeySystemNames edited = names();
    const TKeySystemsSave result = SaveKeySystemNamesFrom(edited);
    // Names still in use come back into their fields either way.
    setNames(edited);
    // Saved closes with 1. NoRight leaves the dialog open with OK disabled until the next edit,
    // and any other outcome enables OK for a retry.
    if (result == TKeySystemsSave::Saved)
        done(1);
    else if (result != TKeySystemsSave::NoRight)
        SaveBtn->setEnabled(true);
}

void TKeySystemsForm::ImportClipboard1Click()
{
    TKeySystemNames edited = names();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard an empty text is pasted. A count of 0 leaves fields and button
    // untouched; otherwise OK is enabled by hand, because setNames suppresses the change signal's
    // effect.
    if (PasteKeySystemNames(edited, clipboard ? clipboard->text().toStdString() : std::string()) > 0) {
        setNames(edited);
        SaveBtn->setEnabled(true);
    }
}

TKeySystemsForm* keySystemsForm()
{
    if (!g_keySystemsForm)
        g_keySystemsForm = new TKeySystemsForm(QApplication::activeWindow());
    return g_keySystemsForm.data();
}

bool ShowKeySystemsForm()
{
    if (!KeySystemsFormMayOpen())
        return false;
    TKeySystemsForm* form = keySystemsForm();
    // The reused form still holds the texts of its last showing, so a cancelled edit is
    // overwritten here.
    form->LoadNames();
    return ShowModalTracked(form) == 1;
}
