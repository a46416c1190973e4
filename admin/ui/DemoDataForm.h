#pragma once
// The window that makes numbered demo records ("Datensätze erzeugen"): on top of the other windows and shown
// without blocking the main window, so that the user watches the pages fill.
#include <QDialog>
#include <QPointer>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TStretchImage;

class TDemoDataForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDemoDataForm(QWidget* parent = nullptr);
    // Closed or hidden while it held the keys, it gives them back to the window the user worked in before.
    void setVisible(bool visible) override;

    void FillDemoKeySystems();
    void FillDemoBuildings();
    void FillDemoKinds();
    void ClassBoxClick();
    // Reads the inputs, makes the records, shows the count.
    void RunDemoGeneration();
    // The gradient logo behind the controls, made when the window is shown and freed when it closes.
    void EnsureLogo();
    std::uint8_t selectedKind() const;
    // Closed by the logout; a run under way stops at its next record.
    void closeForLogout();

    QLineEdit* CntEd = nullptr;
    QLineEdit* FirstEd = nullptr;
    QListWidget* ClassBox = nullptr;
    QLabel* KSLabel = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QLabel* HouseLabel = nullptr;
    QComboBox* HouseCombo = nullptr;
    QLineEdit* RemEd = nullptr;
    QLineEdit* NameEd = nullptr;
    QCheckBox* RandomLinksCheck = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    TStretchImage* Image1 = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    // The kinds in the language shown, the given one selected.
    void fillKinds(std::uint8_t kind);
    void enableInputs(bool on);
    // The locking-system box for keys and cylinders, the building box for doors and persons.
    void applyKindLook();
    void closing();
    // The count field takes the keys with its text selected, so that the next count replaces it.
    void focusCount();
    // The designation the chosen kind gave: one the user left as it was follows a language switch.
    QString m_kindWord;
    bool m_running = false;
    bool m_cancelled = false;
    // The window the user worked in when this one opened: it takes the keys back when this one hides.
    QPointer<QWidget> m_returnTo;

    friend void ShowDemoDataForm();
};

TDemoDataForm* demoDataForm();
// Brings a shown window to the front; otherwise fills and shows it without waiting.
void ShowDemoDataForm();
void CloseDemoDataFormAtLogout();
