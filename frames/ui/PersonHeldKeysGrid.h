#pragma once
// The held-keys block of the key-holders page: the title "besitzt folgende Schlüssel:", KeyGridTable with its popup
// MaMatchingKeysPopup, the foot buttons GotoKeyBtn, ReturnBtn and LostBtn, and the popup of the page's issue button.
// What it shows and does is decided by THeldKeys (frames/HeldKeysUnit.h); the page's parts are its IHeldKeysPage.
#include "frames/HeldKeysUnit.h"

#include <QObject>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPoint;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

class TPersonHeldKeysGrid : public QObject
{
    Q_OBJECT
public:
    // Builds the title into titlePlace, the grid into gridPlace and the buttons into footPlace (each has an empty
    // box layout) and opens IssuePopup from issueBtn. The model's page is the caller's to set.
    TPersonHeldKeysGrid(QObject* owner, QWidget* titlePlace, QWidget* gridPlace, QWidget* footPlace,
                        QToolButton* issueBtn);
    ~TPersonHeldKeysGrid() override;

    THeldKeys& model() { return m_model; }
    // Shows the model's rows, selection and foot buttons again.
    void apply();
    // After the language changed: the grid is filled again (its headings are the output's translated ones).
    void applyLanguage();

    QLabel* Label23 = nullptr;
    QTableWidget* KeyGridTable = nullptr;
    QMenu* MaMatchingKeysPopup = nullptr;
    QAction* MaGotoKey1 = nullptr;
    QAction* KeysView1 = nullptr;
    QAction* ListLostKeys1 = nullptr;
    QAction* ListBunchContent1 = nullptr;
    QAction* EdKeyDetails1 = nullptr;
    QAction* TakeBackAllMenu1 = nullptr;
    QAction* ShowReceipt1 = nullptr;
    QAction* PrintReceipt1 = nullptr;
    QAction* LendControl1 = nullptr;
    QAction* AddLinkedFile1 = nullptr;
    QAction* ShowLinkedFiles1 = nullptr;
    QPushButton* GotoKeyBtn = nullptr;
    QPushButton* ReturnBtn = nullptr;
    QPushButton* LostBtn = nullptr;
    QMenu* IssuePopup = nullptr;
    QAction* IssueKey1 = nullptr;
    QAction* SelectOtherKey1 = nullptr;

    // The popups' states as they are set when they open (tests call these instead of opening them).
    void prepareGridPopup();
    void prepareIssuePopup();

private:
    void gridPopupRequested(const QPoint& pos);
    // Going to the key from the button or a double click: only with the login and no unsaved input.
    void gotoKeyChecked();

    THeldKeys m_model;
    std::vector<std::vector<std::string>> m_shownRows;
    bool m_applying = false;
};
