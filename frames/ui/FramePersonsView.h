#pragma once
// The key-holders page: the person list with its seek and filter boxes, the button row, the person editor with the
// main linked-file line, and the places for the held keys (below the list), the doors and rooms (right of them) and
// the photo. What it shows is decided by TFramePersons (frames/FramePersonsUnit.h); the held keys, photo, doors and
// rooms and the list views and print are added by frames/ui/PersonPageParts.h into the places below.
#include "frames/FramePersonsUnit.h"
#include "frames/ui/FrameMotherView.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TUpDown;

class TFramePersonsView : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFramePersonsView(QWidget* owner);
    ~TFramePersonsView() override;

    TFramePersons& persons() { return Persons; }
    // Once after the frame got its parent.
    void SetupPage();

    // ---- state for the page's parts ----
    std::int32_t currentPerson() const { return Persons.CurrentId; }
    // EditState: 0 view, 1 editing, 2 new person.
    int editMode() const { return Persons.EditState; }
    // Read-only (rights, time travel, a database not in its normal state): the page may show but not change.
    bool readOnly() const;
    bool timeTravel() const;

    // ---- the editor ----
    QLabel* NameLabel = nullptr;
    QLineEdit* MaNameEd = nullptr;
    QLabel* DeptLabel = nullptr;
    QComboBox* MaAbtEd = nullptr;
    QLabel* NrLabel = nullptr;
    QLineEdit* MaNrEd = nullptr;
    QLabel* DeptLabel1 = nullptr;
    QComboBox* FirmaEd = nullptr;
    QCheckBox* ExternCheck = nullptr;
    QLabel* HouseLabel = nullptr;
    QComboBox* HouseCombo = nullptr;
    QLabel* RoomLabel = nullptr;
    QLineEdit* RoomEd = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* AdrEd = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* TelEd = nullptr;
    QLabel* DateLabel = nullptr;
    QLineEdit* DateEd = nullptr;
    TUpDown* DateUpDown = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* EMailEd = nullptr;
    QLabel* InspectionLabel = nullptr;
    QLineEdit* InspectionEd = nullptr;
    TUpDown* InspectionUpDown = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* FileEd = nullptr;
    QToolButton* FileBtn = nullptr;
    QLabel* Label6 = nullptr;
    QPlainTextEdit* MaRemMemo = nullptr;
    // The photo's thumbnail in the editor (32 x 32); the photo part shows the picture and handles its clicks.
    QLabel* PhotoThumb = nullptr;
    // "Ausgeben" in the button row: the held-keys part connects it.
    QToolButton* IssueBtn = nullptr;

    QMenu* DeptPopup = nullptr;
    QAction* RenameDept1 = nullptr;
    QMenu* NrPopup = nullptr;
    QAction* InsertNrLow = nullptr;
    QAction* InsertNrHigh = nullptr;
    QMenu* eMailPopup = nullptr;
    QAction* SendEMail1 = nullptr;
    QMenu* FilePopup = nullptr;
    QAction* CallLinkedFile1 = nullptr;
    QAction* ShowLinkedFileFolder1 = nullptr;
    QAction* ShowLinkedFiles2 = nullptr;
    QAction* LinkFileToPerson1 = nullptr;

    // ---- places for the page's parts ----
    // Below the list: the held-keys block. KeysTitelPanel, KeyGrid and KeysFootPanel are empty widgets with an empty
    // QVBoxLayout (title, grid) and QHBoxLayout (foot buttons).
    QWidget* KeysTitelPanel = nullptr;
    QWidget* KeyGrid = nullptr;
    QWidget* KeysFootPanel = nullptr;
    // Right of them: the doors and rooms sheets; DoorsSheet and RoomsSheet are empty (QVBoxLayout). The page sets the
    // doors tab caption to the client's word for doors.
    QTabWidget* ZugangPageControl = nullptr;
    QWidget* DoorsSheet = nullptr;
    QWidget* RoomsSheet = nullptr;
    // The large photo over the list's place (hidden, empty QVBoxLayout).
    QWidget* PhotoPanel = nullptr;

    // ---- the list popup (ListPopup): the list-view part connects these; the page connects FinallyDeletePerson1 ----
    QAction* FinallyDeletePerson1 = nullptr;
    QAction* MaView_AbtNameNr = nullptr;
    QAction* MaView_NrNameAbt = nullptr;
    QAction* MaView_NameAbtNr = nullptr;
    QAction* MaView_NameFirma = nullptr;
    QAction* EditBarcode1 = nullptr;
    QAction* Count1 = nullptr;

    void applyLanguage() override;
    void applyPersonTerms() override;
    void endPickMode() override;
    bool holdingsGridFocused() const override;
    TOwnerInfo* selectedHolding() const override;

protected:
    void applyPageLook() override;
    void collectPageValues() override;
    void applyPageValues() override;

private:
    TFramePersonsView(QWidget* owner, TFramePersons* logic);
    void dateChanged(QLineEdit* edit);
    void fillBuildings();
    void fillDistinct(QComboBox* combo, bool departments);

    TFramePersons& Persons; // owned by the base
    bool m_printRegistered = false;
};

// Registers the key-holders page with the main window.
void InstallPersonsPage();
// After the linked files of a key holder (kind 5) changed: the page shows their count again.
void PersonsPageLinkedFilesLine(int kind);
