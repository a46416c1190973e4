#pragma once
// The keys-and-holders view: the table of every holding (admin/KeysAndHoldersTableUnit.h) by keys or by persons,
// limited to one locking system and department, exported, printed, and left towards the key or the person of the
// selected line.
#include "shell/FeatureServices.h"
#include "shell/ui/ContentFrameUnit.h"

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TTableGrid;
class TWindowFrame;

class TKeysAndHoldersFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TKeysAndHoldersFrame(QWidget* owner);

    QRadioButton* KeysOrder = nullptr;
    QRadioButton* HoldersOrder = nullptr;
    QComboBox* SysCombo = nullptr;
    QComboBox* DeptCombo = nullptr;
    QCheckBox* ShowDefectCheck = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* GotoKeyBtn = nullptr;
    QPushButton* GotoPersonBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    TTableGrid* Grid = nullptr; // made by the first refresh

    std::int32_t SelectedKeyId = 0;
    std::int32_t SelectedPersonId = 0;

    void RefreshKeysAndHolders();
    void GotoKeyBtnClick();
    void GotoPersonBtnClick();
    void EscBtnClick();
    void ExportBtnClick();
    void PrintBtnClick();

private:
    void EnsureKeysAndHoldersGrid();
    // The table row of the grid's current row; -1 on the heading or without a grid.
    int currentDataRow() const;
    void closeHost(int result);
};

// The export file for a proposed name; "" when cancelled. Unset: the shared export save dialog.
using TTableExportChooser = std::function<std::string(const std::string& proposedName)>;
void setKeysAndHoldersExportChooser(TTableExportChooser chooser);

// Makes the frame in a window frame on the main form and runs it modally; the key and the holder picked.
TRecordJump ShowKeysAndHolders(QWidget* ownerForm);
// Tests run the window themselves: the runner gets the window frame and its content and answers the result.
using TKeysAndHoldersRunner = std::function<int(TWindowFrame& window, TKeysAndHoldersFrame& frame)>;
void setKeysAndHoldersRunner(TKeysAndHoldersRunner runner);
