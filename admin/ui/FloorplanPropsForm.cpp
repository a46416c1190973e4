/*
 * Lets the user edit a plan's start zoom, grey display and door colours in a modal dialog.
 * EditFloorplanProps copies the settings into the form, runs it and copies them back on OK;
 * storing them is left to the caller. The form holds the two colours as plain numbers, which
 * showColours paints onto their buttons, so it must follow each change of them.
 */
#include "admin/ui/FloorplanPropsForm.h"

#include "admin/ui/FloorplanWidgets.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WindowActivation.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

using floorplanui::button;
using floorplanui::german;
using floorplanui::label;

// An empty editor means the real dialog is used; setFloorplanPropsEditor replaces it through the
// reference.
TFloorplanPropsEditor& propsEditor()
{
    static TFloorplanPropsEditor editor;
    return editor;
}

// Red is in the lowest byte, then green, then blue, the reverse of the #rrggbb text: 0xFF8000 has
// red 0x00, green 0x80 and blue 0xFF and gives #0080ff.
QString colourName(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF))
        .name();
}

} // namespace

void setFloorplanPropsEditor(TFloorplanPropsEditor editor)
{
    propsEditor() = std::move(editor);
}

TFloorplanPropsForm::TFloorplanPropsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FloorplanPropsForm"));
    setWindowTitle(german("Grundriss Eigenschaften"));
    auto* layout = new QVBoxLayout(this);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(label(this, "ZoomLabel", "Anzeige beginnt mit Größe"));
    ZoomCombo = new QComboBox(this);
    ZoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
    ZoomCombo->addItems({QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("25%")});
    zoomRow->addWidget(ZoomCombo);
    layout->addLayout(zoomRow);
    GrayCheck = new QCheckBox(german("Grundriss in s/w zeigen"), this);
    GrayCheck->setObjectName(QStringLiteral("GrayCheck"));
    layout->addWidget(GrayCheck);
    auto* colours = new QHBoxLayout;
    colours->addWidget(label(this, "DoorColorLabel", "Farbe für Türen"));
    DoorColorBtn = button(this, "DoorColorBtn", "");
    colours->addWidget(DoorColorBtn);
    colours->addWidget(label(this, "SelectedColorLabel", "Farbe für ausgewählte Tür"));
    SelectedColorBtn = button(this, "SelectedColorBtn", "");
    colours->addWidget(SelectedColorBtn);
    ResetBtn = button(this, "ResetBtn", "Reset");
    colours->addWidget(ResetBtn);
    layout->addLayout(colours);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = button(this, "OkBtn", "Übernehmen");
    CancelBtn = button(this, "CancelBtn", "Abbrechen");
    OkBtn->setDefault(true);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Changes the member it is given by reference. A cancelled colour dialog returns an invalid
    // colour and the old one stays. The bytes are packed as colourName unpacks them: red 0x12,
    // green 0x34, blue 0x56 become 0x563412.
    const auto pick = [this](std::uint32_t& colour) {
        const QColor chosen = QColorDialog::getColor(QColor(colourName(colour)), this);
        if (chosen.isValid())
            colour = static_cast<std::uint32_t>(chosen.red()) | (static_cast<std::uint32_t>(chosen.green()) << 8) |
                     (static_cast<std::uint32_t>(chosen.blue()) << 16);
        showColours();
    };
    // The lambda pick is copied into each connection, because the local one ends with the
    // constructor while clicks come later.
    connect(DoorColorBtn, &QPushButton::clicked, this, [this, pick] { pick(DoorColor); });
    connect(SelectedColorBtn, &QPushButton::clicked, this, [this, pick] { pick(SelectedColor); });
    // Resets just the two colours, not zoom or grey, and just in the form: Cancel still discards
    // it.
    connect(ResetBtn, &QPushButton::clicked, this, [this] {
        DoorColor = kDefaultDoorColor;
        SelectedColor = kDefaultSelectedColor;
        showColours();
    });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed to what its contents need, also after translation: the texts of another language may be longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    lngRegisterForm(this);
}

void TFloorplanPropsForm::setProps(const TFloorplanPropsRec& props)
{
    // StartZoom is the index into the list: 0 is 100%, 1 is 50%, 2 is 25%. A larger stored value
    // is shown as 25%.
    ZoomCombo->setCurrentIndex(std::min<int>(props.StartZoom, 2));
    GrayCheck->setChecked(props.Gray);
    DoorColor = props.DoorColor;
    SelectedColor = props.SelectedColor;
    showColours();
}

TFloorplanPropsRec TFloorplanPropsForm::props() const
{
    TFloorplanPropsRec props;
    // The combo box reports -1 when nothing is selected. That becomes 0, which is 100%; a plain
    // cast to eight bits would make it 255.
    props.StartZoom = static_cast<std::uint8_t>(std::max(0, ZoomCombo->currentIndex()));
    props.Gray = GrayCheck->isChecked();
    props.DoorColor = DoorColor;
    props.SelectedColor = SelectedColor;
    return props;
}

void TFloorplanPropsForm::showColours()
{
    DoorColorBtn->setStyleSheet("background-color: " + colourName(DoorColor));
    SelectedColorBtn->setStyleSheet("background-color: " + colourName(SelectedColor));
}

// On Cancel the dialog leaves the caller's settings untouched, so they may be passed in directly
// and kept when the result is false.
bool EditFloorplanProps(QWidget* parent, TFloorplanPropsRec& props)
{
    if (propsEditor())
        return propsEditor()(props);
    TFloorplanPropsForm form(parent);
    form.setProps(props);
    // Declared after the form and so destroyed before it: the form still exists when activation is
    // given back.
    const TActivationReturn giveBack(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    props = form.props();
    return true;
}
