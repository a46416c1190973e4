/*
 * Shows one user's rights as drop-down lists and turns the choices back into a rights string.
 * EditUserRights keeps a single dialog and reuses it: it sets the user id first, then the texts,
 * then the levels, because LoadLevels and BuildRights both work with the stored id. A level is the
 * list index plus one, and 0 means no choice. Tags start at 1 and the label and combo arrays at 0,
 * hence the "tag - 1" throughout. Cancelling leaves the caller's string untouched.
 */
#include "shell/ui/RightsEditor.h"

#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/HiddenLists.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace
{

// Texts 1 and 2 are split at the semicolons by FillCombo. A translation must keep the number and
// order of the parts, because the position of a choice becomes its level.
TLngUnitTexts& rightsTexts()
{
    static TLngUnitTexts table("AuthorisationsForm", {{1, "Nein;für alle Schlüsselschränke;nur zugewiesene Schränke"},
                                                      {2, "Nein;Ja"},
                                                      {3, "Benutzer-Berechtigungen für %1"}});
    return table;
}

constexpr int kLeaderWidth = 200;
// Also the mark by which PadLabel recognises a leader it added earlier.
const QString kLeader = QStringLiteral("  .");

// Becomes null by itself if the dialog is destroyed, and EditUserRights then makes a new one.
QPointer<TAuthorisationsForm> g_rightsForm;

// Grey for no choice, a red tint for the first entry ("Nein"), a green tint for the choices that
// grant something.
QColor comboColour(int index)
{
    if (index < 0)
        return QColor(0xF0, 0xF0, 0xF0);
    return index == 0 ? QColor(0xFF, 0xF0, 0xF0) : QColor(0xF0, 0xFF, 0xF0);
}

int textWidth(const QLabel* label, const QString& text)
{
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

} // namespace

std::string AuthorisationsText(int n)
{
    return rightsTexts().text(n);
}

TAuthorisationsForm::TAuthorisationsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AuthorisationsForm");
    resize(502, 621);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // Takes a whole grid row across both columns and advances the row counter it shares with the
    // loop below.
    auto heading = [&](const char* name, const char* caption) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(name);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        grid->addWidget(label, row++, 0, 1, 2);
    };
    // The order is binding: position tag - 1 picks the name here, the slot in both arrays and the
    // TUserAuthIndex of the area.
    static const char* const comboNames[kRightsComboCount] = {
        "PersonsCombo", "KeysCombo", "DoorsCombo", "SystemsCombo",  "UsersCombo",        "IssueCombo",
        "ReturnCombo",  "LostCombo", "OrderCombo", "SettingsCombo", "TextSettingsCombo", "PrintCombo"};
    for (int tag = 1; tag <= kRightsComboCount; ++tag) {
        if (tag == 1)
            heading("Label1", "Stammdaten ändern");
        else if (tag == 6)
            heading("Label11", "Übergabe");
        else if (tag == 10)
            heading("Label7", "Sonstiges");
        const auto area = static_cast<TUserAuthIndex>(tag - 1);
        auto* label = new QLabel(QString::fromStdString(UserAuthCaption(area)), this);
        label->setProperty("Tag", tag);
        // This label is kept separately because EditUserRights replaces its caption at each
        // opening.
        if (tag == 2) {
            label->setObjectName("KeysLabel");
            KeysLabel = label;
        }
        auto* combo = new QComboBox(this);
        combo->setObjectName(comboNames[tag - 1]);
        combo->setProperty("Tag", tag);
        // Covers changes made by the user; FillCombo blocks signals and therefore colours the box
        // itself.
        connect(combo, &QComboBox::currentIndexChanged, this, [combo] { ColourCombo(combo); });
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row++, 1);
        m_labels[static_cast<std::size_t>(tag - 1)] = label;
        m_combos[static_cast<std::size_t>(tag - 1)] = combo;
    }

    auto* allRow = new QHBoxLayout;
    AllYesBtn = new QPushButton(QStringLiteral("Alle \"Ja\""), this);
    AllYesBtn->setObjectName("AllYesBtn");
    AllNoBtn = new QPushButton(QStringLiteral("Alle \"Nein\""), this);
    AllNoBtn->setObjectName("AllNoBtn");
    allRow->addWidget(AllYesBtn);
    allRow->addWidget(AllNoBtn);
    layout->addLayout(allRow);
    ShowOnlyAssignedCabsCheck =
        new QCheckBox(QStringLiteral("Dem Benutzer nur Schlüssel aus zugewiesenen Schränken anzeigen"), this);
    ShowOnlyAssignedCabsCheck->setObjectName("ShowOnlyAssignedCabsCheck");
    layout->addWidget(ShowOnlyAssignedCabsCheck);
    ViewBtn = new QPushButton(QStringLiteral("Ansicht einschränken ..."), this);
    ViewBtn->setObjectName("ViewBtn");
    layout->addWidget(ViewBtn);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName("OkBtn");
    EscBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    EscBtn->setObjectName("EscBtn");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(EscBtn);
    layout->addLayout(buttons);

    connect(AllYesBtn, &QPushButton::clicked, this, [this] { SetAllLevels(UaYesAll); });
    connect(AllNoBtn, &QPushButton::clicked, this, [this] { SetAllLevels(UaNo); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // The result 2 is neither Accepted nor Rejected; EditUserRights takes everything except
    // Accepted as a cancel.
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });

    lngRegisterForm(this, lngGerman);
}

QComboBox* TAuthorisationsForm::combo(int tag) const
{
    return tag >= 1 && tag <= kRightsComboCount ? m_combos[static_cast<std::size_t>(tag - 1)] : nullptr;
}

QLabel* TAuthorisationsForm::areaLabel(int tag) const
{
    return tag >= 1 && tag <= kRightsComboCount ? m_labels[static_cast<std::size_t>(tag - 1)] : nullptr;
}

void TAuthorisationsForm::FillCombo(QComboBox* combo, int kind, int level)
{
    // Keeps clearing and refilling from reaching listeners as selection changes.
    const QSignalBlocker block(combo);
    combo->clear();
    // Areas of kind 3 offer three choices. Another area gets them too when its level is
    // UaAssignedCabinet, since a list of two would have no entry for it and BuildRights could not
    // give the level back.
    const std::string choices = AuthorisationsText(kind == 3 || level == UaAssignedCabinet ? 1 : 2);
    for (const QString& choice : QString::fromStdString(choices).split(QLatin1Char(';')))
        combo->addItem(choice);
    // Level 2 selects index 1. Level 0 selects nothing, and BuildRights turns the resulting -1
    // back into 0.
    combo->setCurrentIndex(level >= UaNo && level <= UaAssignedCabinet ? level - 1 : -1);
    ColourCombo(combo);
}

void TAuthorisationsForm::ColourCombo(QComboBox* combo)
{
    QPalette palette = combo->palette();
    const QColor colour = comboColour(combo->currentIndex());
    // Both roles are set because it depends on the style, and on whether the box is editable,
    // which of them paints the background.
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    combo->setPalette(palette);
}

void TAuthorisationsForm::PadLabel(QLabel* label)
{
    QString caption = label->text();
    // Cutting after the first leader removes the dots of an earlier call, which is why padding
    // again does not lengthen the text. The search starts at 1 so that a leader at the very
    // beginning does not leave an empty caption.
    const qsizetype leader = caption.indexOf(kLeader, 1);
    if (leader > 0)
        caption.truncate(leader + kLeader.size());
    else
        caption += kLeader;
    if (textWidth(label, caption) >= kLeaderWidth) {
        // No room for dots: the three characters of kLeader come off again and the bare caption
        // remains.
        caption.chop(3);
    } else {
        // For example, a text 140 pixels wide with dots of 4 pixels gets 15 more and stops at 200.
        while (textWidth(label, caption) < kLeaderWidth)
            caption += QLatin1Char('.');
    }
    label->setText(caption);
}

void TAuthorisationsForm::LoadLevels(const std::string& rights)
{
    // The database is asked only when the session flag is off, and only while it is open.
    const bool inUse = shellSession().UserRightsInUse || (MainDB && MainDB->isOpen() && AnyUserHasRights(*MainDB));
    const TRightsLevels levels = LoadRightsLevels(m_userId, rights, inUse);
    // kRightsKindOfTag is indexed by the tag itself, the levels by tag - 1.
    for (int tag = 1; tag <= kRightsComboCount; ++tag)
        FillCombo(combo(tag), kRightsKindOfTag[static_cast<std::size_t>(tag)],
                  levels[static_cast<std::size_t>(tag - 1)]);
}

std::string TAuthorisationsForm::BuildRights() const
{
    TRightsLevels levels{};
    // An empty selection has index -1 and so becomes level 0.
    for (int tag = 1; tag <= kRightsComboCount; ++tag)
        levels[static_cast<std::size_t>(tag - 1)] = static_cast<std::uint8_t>(combo(tag)->currentIndex() + 1);
    return BuildRightsString(m_userId, levels);
}

void TAuthorisationsForm::SetAllLevels(int level)
{
    // The lists are refilled, not just reselected, so a third choice that was there only for a
    // stored level disappears when the new level does not need it.
    for (int tag = 1; tag <= kRightsComboCount; ++tag)
        FillCombo(combo(tag), kRightsKindOfTag[static_cast<std::size_t>(tag)], level);
}

void TAuthorisationsForm::ViewBtnClick()
{
    EditUserRestrictions(m_userId);
}

TAuthorisationsForm* authorisationsForm()
{
    return g_rightsForm.data();
}

bool EditUserRights(std::int32_t userId, std::string& rights)
{
    // Made without a parent, so no other window deletes it along with itself.
    if (!g_rightsForm)
        g_rightsForm = new TAuthorisationsForm(nullptr);
    TAuthorisationsForm* form = g_rightsForm.data();
    form->setUserId(userId);
    TMiniDB* db = MainDB;
    const std::string name = db ? db->getField(userId, "n") : std::string();
    form->setWindowTitle(QString::fromStdString(rightsTexts().text1(3, name)));
    // Has to come before the padding: the new text replaces the old caption together with its
    // dots, and PadLabel measures what it finds.
    form->KeysLabel->setText(QString::fromStdString(TextKeys().Text));
    for (int tag = 1; tag <= kRightsComboCount; ++tag)
        TAuthorisationsForm::PadLabel(form->areaLabel(tag));
    form->LoadLevels(rights);
    // Any value in the field counts as restricted. The state is remembered so that confirming with
    // the tick unchanged writes nothing to it.
    const bool restricted = db && !db->getField(userId, "saco").empty();
    form->ShowOnlyAssignedCabsCheck->setChecked(restricted);
    form->EscBtn->setFocus();
    if (ShowModalTracked(form) != QDialog::Accepted)
        return false;
    rights = form->BuildRights();
    // Written at once under the write protocol: a value only set in memory would be lost by the next reload.
    const bool wanted = form->ShowOnlyAssignedCabsCheck->isChecked();
    if (db && wanted != restricted)
        (void)WriteUserFieldsNow(*db, userId, {{"saco", wanted ? std::optional<std::string>("y") : std::nullopt}});
    return true;
}
