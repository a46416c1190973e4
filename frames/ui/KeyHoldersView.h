#pragma once
// The holders grid of the keys page: OwnersGrid with the seek box OwnerSeekEd in its first heading, the popup
// KeyOwnersPopup and the footer buttons (Foot, placed by the page). What it shows is decided by TKeyHolders
// (frames/KeyHoldersUnit.h).
#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TKeyHolders;
class TKeyHoldersModel;

class TKeyHoldersView : public QWidget
{
    Q_OBJECT
public:
    TKeyHoldersView(QWidget* owner, TKeyHolders& model);
    ~TKeyHoldersView() override;

    TKeyHolders& model() { return m_model; }
    // Shows the model's rows, selection and actions again.
    void apply();
    // Headings and column widths (after a language switch and when issue times are switched).
    void applyLanguage();
    // OwnerSeekEd over the first heading (PlaceHolderSeek).
    void PlaceHolderSeek();

    // Its rows are made when they are shown: a key held by thousands fills it at once.
    QTableView* OwnersGrid = nullptr;
    QLineEdit* OwnerSeekEd = nullptr;
    QMenu* KeyOwnersPopup = nullptr;
    QAction* KeyGotoMa1 = nullptr;
    QMenu* Ansicht1 = nullptr;
    QAction* ShowAllEntries = nullptr;
    QAction* ShowDefectAndLostKeys = nullptr;
    QAction* ShowClock1 = nullptr;
    QAction* KeyPrintOwners1 = nullptr;
    QAction* Frist1 = nullptr;
    QAction* KeyRetraction1 = nullptr;
    QAction* KeyLost1 = nullptr;
    QAction* KeyFound1 = nullptr;
    QAction* NotDamaged1 = nullptr;
    QAction* ShowReceipt1 = nullptr;
    QAction* PrintReceipt1 = nullptr;
    QAction* PrintLendControl1 = nullptr;
    // The footer with its buttons; the page puts it into its foot panel.
    QWidget* Foot = nullptr;
    QPushButton* KeyGotoMaBtn = nullptr;
    QPushButton* KeyReturnBtn = nullptr;
    QPushButton* KeyLostBtn = nullptr;
    QPushButton* KeyFoundBtn = nullptr;

signals:
    // "Besitzerliste drucken".
    void printOwnersRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupShown(const QPoint& pos);
    TKeyHolders& m_model;
    TKeyHoldersModel* m_rows = nullptr;
    bool m_applying = false;
};
