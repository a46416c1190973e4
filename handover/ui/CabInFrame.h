#pragma once
// The cabinet rows of the keys view: one row per key cabinet with the cabinet box, the hook, the count now in that
// cabinet and the total provided for the key there. Checking and saving are handover/CabinetRows.h; this frame only
// shows the rows, grows by a row on demand and keeps the view and edit modes.
#include "handover/CabinetRows.h"

#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class TItemList;

class TCabInFrame : public QFrame
{
    Q_OBJECT
public:
    // Row tags: the kind of control plus the row index.
    static constexpr int kComboTag = 0x1000000;
    static constexpr int kCountTag = 0x2000000;
    static constexpr int kTotalTag = 0x3000000;
    static constexpr int kHookTag = 0x4000000;

    explicit TCabInFrame(QWidget* owner);
    ~TCabInFrame() override;

    // Shows the key's rows, sorted by cabinet name (one empty row when it has none); answers the change of height.
    int LoadRows(std::int32_t key);
    // Back to one empty row without key.
    void ClearRows(bool notify);
    // Fills row index (made for index 1 and up) with the cabinet's values; cabinet 0 gives an empty row.
    void AddRow(int index, std::int32_t cabinet);
    bool GetRowControls(int index, QComboBox*& combo, QLineEdit*& count, QLineEdit*& total, QLineEdit*& hook) const;
    // The chosen cabinets in row order.
    [[nodiscard]] std::unique_ptr<TItemList> SelectedCabinets() const;
    // Selects the cabinet in row 0 when no row has one yet.
    void PresetCabinet(std::int32_t cabinet);
    // Checks the rows and, unless checkOnly, writes them (the caller holds the write access). False with errorText.
    bool SaveRows(std::string& errorText, bool checkOnly);
    std::int32_t CurrentCabinet() const;
    void EnterEditMode();
    void EnterViewMode();
    void ApplyHints();
    void RefillCabinetCombos();

    // The rows as their controls hold them.
    std::vector<TCabinetRow> Rows() const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    std::int32_t Key() const { return m_key; }
    // The keys view sets the id of a new key before it saves the rows.
    void SetKey(std::int32_t key) { m_key = key; }
    bool EditMode() const { return m_editMode; }
    int CurrentRow() const { return m_currentRow; }

    // Called when rows are added or removed or the height changed; the keys view re-lays out its panel there.
    std::function<void()> OnRowsChanged;

    QComboBox* CabinetCombo = nullptr;
    QLineEdit* PosEd = nullptr;
    QLineEdit* CntEd = nullptr;
    QLineEdit* TotalEd = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MoreLines1 = nullptr;

    void EdEnter(QWidget* control);
    void EdExit(QWidget* control);
    // True when the key was answered (and swallowed) here.
    bool EdKeyPress(QWidget* control, QKeyEvent* event);
    void FrameResize();
    // Every row's count and total as wide as the widest figure of them needs, at least the design's width.
    void fitFigures();
    void MoreLines1Click();
    void PopupMenu1Popup();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QComboBox* combo = nullptr;
        QLineEdit* count = nullptr;
        QLineEdit* total = nullptr;
        QLineEdit* hook = nullptr;
    };

    void wireControl(QWidget* control, int tag);
    void fillCombo(QComboBox* combo, std::int32_t selected);
    void setValue(QLineEdit* edit, const std::string& text, int hintText);
    static std::int32_t comboCabinet(const QComboBox* combo);
    int rowOfControl(const QObject* control) const;
    void notifyRowsChanged();

    std::vector<Row> m_rows;
    std::int32_t m_key = 0;
    bool m_editMode = false;
    int m_currentRow = -1;
    int m_rowPitch = 28;
};
