#pragma once
// The display settings of a floor plan: the zoom it starts with, grey or in colour, and the colours of the door
// symbols.
#include "admin/FloorplanUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

class TFloorplanPropsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFloorplanPropsForm(QWidget* parent);
    QComboBox* ZoomCombo = nullptr;
    QCheckBox* GrayCheck = nullptr;
    QPushButton* DoorColorBtn = nullptr;
    QPushButton* SelectedColorBtn = nullptr;
    QPushButton* ResetBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    std::uint32_t DoorColor = kDefaultDoorColor;
    std::uint32_t SelectedColor = kDefaultSelectedColor;
    void setProps(const TFloorplanPropsRec& props);
    TFloorplanPropsRec props() const;
    void showColours();
};
// Runs the settings dialog (tests replace it): true with the new settings on OK.
using TFloorplanPropsEditor = std::function<bool(TFloorplanPropsRec& props)>;
void setFloorplanPropsEditor(TFloorplanPropsEditor editor);
// Asks for the settings over the parent (through the editor tests put in, else the dialog); true with the new
// settings on OK.
bool EditFloorplanProps(QWidget* parent, TFloorplanPropsRec& props);
