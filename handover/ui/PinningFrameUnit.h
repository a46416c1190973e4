#pragma once
// The read-only display of a cylinder's pinning inside the cylinder editor: one caption and one value per row,
// the sums first, the top build-up layer next and the rotor pins last; one row "-" for no pinning. Its height
// follows its rows, and the owner is told so that it can move the controls below.
#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QLabel;

class TPinningFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TPinningFrame(QWidget* owner);

    // Shows the pin text (the cylinders page calls it for each cylinder shown and after an editing).
    void ShowPinning(const std::string& pinText);

    const std::string& LeadingField() const { return m_leadingField; }
    int RowCount() const { return static_cast<int>(m_captions.size()); }
    QLabel* CaptionLabel(int row) const;
    QLabel* ValueLabel(int row) const;

    // The owner's resize callback, run after the frame changed its height.
    std::function<void()> OnHeightChanged;

private:
    void freeRows();
    void addRow(const std::string& caption, const std::string& value);
    // The frame's height and width for its rows, asked of the owner's layout.
    void fitRows();

    std::vector<QLabel*> m_captions;
    std::vector<QLabel*> m_values;
    std::string m_leadingField;
};
