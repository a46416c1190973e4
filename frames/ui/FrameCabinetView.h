#pragma once
// The key-cabinets page: the cabinet list, the button row, the edit panel with name, compartments, columns, rows
// and remark, the users allowed to use the cabinet under the list, and the sheet of the keys placed in the cabinet
// under the edit panel. What it shows is decided by TFrameCabinet (frames/FrameCabinetUnit.h).
#include "frames/FrameCabinetUnit.h"
#include "frames/ui/FrameMotherView.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TListingGridFrame;

class TFrameCabinetView : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameCabinetView(QWidget* owner);
    ~TFrameCabinetView() override;

    TFrameCabinet& cabinets() { return Cabinets; }
    // Once after the frame got its parent.
    void SetupCabinetFrame();

    QLabel* NameLabel = nullptr;
    QLineEdit* NameEd = nullptr;
    QLabel* PanelLabel = nullptr;
    QLineEdit* PanelEd = nullptr;
    QLabel* ColLabel = nullptr;
    QLineEdit* ColEd = nullptr;
    QLabel* RowLabel = nullptr;
    QLineEdit* RowEd = nullptr;
    QLabel* RemLabel = nullptr;
    QPlainTextEdit* RemMemo = nullptr;
    QFrame* UsersPanel = nullptr;
    QLabel* UsersLabel = nullptr;
    QListWidget* UsersBox = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* KeysSheet = nullptr;
    TListingGridFrame* KeysListingGridFrame = nullptr;

    void applyLanguage() override;

protected:
    void collectPageValues() override;

private:
    void showUsers();
    void keysFilled(const std::vector<std::string>& seekItems);

    TFrameCabinet& Cabinets; // owned by the base
};

// Registers the key-cabinets page with the main window.
void InstallCabinetsPage();
