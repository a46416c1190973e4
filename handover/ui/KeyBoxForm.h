#pragma once
// The stock overview window: keys or cylinders by stock category with their filters, stock figures, cabinets,
// holders and sums, and the jumps to the record (or its holding) and to the holder. Made on first use and kept for
// the run, so that the choices stay between openings.
#include "handover/KeyBoxUnit.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStyledItemDelegate;
class TStringGrid;

// Modal results of the two jump buttons.
inline constexpr int kKeyBoxGotoRecord = 1;
inline constexpr int kKeyBoxGotoHolder = 6;

// What the window was left for.
struct TKeyBoxJump {
    std::int32_t record = 0; // the record jumped to (the holder for a jump to the holder); 0: none
    std::int32_t holder = 0; // the row's holder
    bool keyHolding = false; // the keys page shows the holding of record and holder
};

class TKeyBoxForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyBoxForm(QWidget* parent = nullptr);

    // Lists of the top panel; each keeps its previous choice.
    void FillCategories();
    void FillKeySystems();
    void FillGroups();
    void FillBuildings();
    // Refills the grid (reloading the database at most once in 10 seconds).
    void FillGrid();

    void SeekChange();
    void KSComboChange();
    void CabsMultiLineCheckClick();
    void HoldersMultiLineCheckClick();
    void GridClick();
    void GridDblClick();
    void ExportBtnClick();

    int category() const;
    void selectCategory(int category);
    // The record and holder of the current data row (0 when none).
    std::int32_t currentRecord() const;
    std::int32_t currentHolder() const;
    // The grid row showing the record first; -1 when none.
    int rowOfRecord(std::int32_t record) const;
    const TKeyBoxList& list() const { return m_list; }
    void setReloadClock(TReloadThrottle::TClock clock) { m_throttle = TReloadThrottle(std::move(clock)); }
    // Whether the form counts as shown for refills (true while the modal window runs).
    void setFilling(bool on) { m_active = on; }

    QFrame* TopPanel = nullptr;
    QLabel* ShowLabel = nullptr;
    QListWidget* WhatBox = nullptr;
    QComboBox* KSCombo = nullptr;
    QComboBox* GroupCombo = nullptr;
    QComboBox* HouseCombo = nullptr;
    QCheckBox* CabsMultiLineCheck = nullptr;
    QCheckBox* HoldersMultiLineCheck = nullptr;
    QCheckBox* withBunchesCheck = nullptr;
    QFrame* SeekPanel = nullptr;
    QLineEdit* SeekEd = nullptr;
    QLineEdit* SeekLockEd = nullptr;
    QLineEdit* SeekLenEd = nullptr;
    TStringGrid* Grid = nullptr;
    QLabel* noResultsPanel = nullptr;
    QLabel* SumLabel = nullptr;
    QFrame* FootPanel = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* GotoKeyBtn = nullptr;
    QPushButton* GotoPersonBtn = nullptr;
    QPushButton* EscBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool refillAllowed() const { return m_active || isVisible(); }
    void placeNoResultsPanel();

    TKeyBoxList m_list;
    QStyledItemDelegate* m_colourDelegate = nullptr; // the stock and minimum columns
    TReloadThrottle m_throttle;
    int m_chosenCategory = 0;
    bool m_active = false;
    bool m_filling = false;
};

// The window, made when missing.
TKeyBoxForm* keyBoxForm();
// Frees the window (end of run, tests).
void FreeKeyBoxForm();

// Presets the window for a key view (kind 4, category all keys) or cylinder view (kind 6, all cylinders): the
// locking system and key group chosen, the name search emptied, locking code and length set.
void PrepareKeyBoxForm(int kind, std::int32_t keySystem, std::int32_t keyGroup, const std::string& lockCode,
                       const std::string& length);
// Reloads the database; refused with the rights message without the print and export right; else the modal window.
TKeyBoxJump ShowKeyBoxForm();
// Shows the window and, after a jump button, shows the record, its holding or the holder in their pages.
TKeyBoxJump ShowKeyBoxModal();
