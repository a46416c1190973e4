#pragma once
// The barcode window: for a record it shows and changes the record's code; without one it looks a scanned or typed
// code up and leads to the record that carries it.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kBarcodeGoto = 1;

class TBarcodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBarcodeForm(QWidget* parent = nullptr);

    // Shows the record (0: none, look-up use); a record with a code opens read-only with the focus on "Gehe zu ...".
    void ShowRecord(std::int32_t record, bool editable);
    void BarcodeEdChange();
    void EditBtnClick();
    void SaveBtnClick();
    void GotoBtnClick();

    std::int32_t record() const { return m_record; }
    bool lookUpUse() const { return m_lookUp; }
    void setLookUpUse(bool on) { m_lookUp = on; }

    QLineEdit* BarcodeEd = nullptr;
    QLineEdit* ObjEd = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* GotoBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    QPushButton* SaveBtn = nullptr;

private:
    std::int32_t m_record = 0;
    bool m_filling = false;
    bool m_lookUp = false;
};

TBarcodeForm* barcodeForm();
// Reloads the database and shows the window for the record (editable) or for a look-up (0). Answers the record
// shown when the window was left with "Gehe zu ...", else 0.
std::int32_t ShowBarcodeForm(std::int32_t record);
