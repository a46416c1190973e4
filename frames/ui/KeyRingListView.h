#pragma once
// The "Schlüssel am Bund" sheet of the keys page: LinkKeysListBox with its popup, and the "GHS ausführlich" check box
// of the doors frame. What they show is decided by TKeyLinks (frames/KeyLinksUnit.h).
#include <QWidget>

class QAction;
class QCheckBox;
class QListWidget;
class QMenu;
class TKeyLinks;

class TKeyRingListView : public QWidget
{
    Q_OBJECT
public:
    TKeyRingListView(QWidget* owner, TKeyLinks& model);
    ~TKeyRingListView() override;

    // Shows the model's ring list and check box again.
    void apply();
    // GhsDoorsDetailedCheck into the doors frame's top panel, 140 pixels left of its right edge.
    void placeGhsCheck(QWidget* topPanel);

    QListWidget* LinkKeysListBox = nullptr;
    QMenu* LinkKeysPopup = nullptr;
    QAction* ShowLinkedKey1 = nullptr;
    QAction* RemoveKeyFromBunch1 = nullptr;
    QCheckBox* GhsDoorsDetailedCheck = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKeyLinks& m_model;
    bool m_applying = false;
};
