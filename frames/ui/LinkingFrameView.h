#pragma once
// The widget of a linking frame: shows the state of a TLinkingFrame (frames/LinkingFrameUnit.h) as a read-only
// list or a check list with seek box, building filter and select buttons, and reports the user's checks, phrases
// and choices back to it. The owning page owns the model and binds EdBtn to its own link-edit command.
#include <QFrame>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabWidget;
class TLinkingFrame;

class TLinkingFrameView : public QFrame
{
    Q_OBJECT
public:
    explicit TLinkingFrameView(QWidget* owner);
    ~TLinkingFrameView() override;

    // The model shown; the view registers itself as its change listener.
    void setModel(TLinkingFrame* model);
    TLinkingFrame* model() const { return m_model; }
    // The tab sheet holding the frame, whose caption carries the links mark.
    void setTab(QTabWidget* tabs, int index);
    void setTitle(const QString& title);
    // Hint of the view list and caption of its "go to" menu item.
    void setGotoTexts(const QString& hint, const QString& menuCaption);

    // Shows the model's state again.
    void apply();

    QFrame* TopPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* TitleLabel2 = nullptr;
    QComboBox* HouseCombo = nullptr;
    QComboBox* SeekCombo = nullptr;
    QListWidget* CheckListBox = nullptr;
    QListWidget* Listbox = nullptr;
    QFrame* EdPanel = nullptr;
    QPushButton* EdBtn = nullptr;
    QPushButton* SelectAllBtn = nullptr;
    QPushButton* SelectNoneBtn = nullptr;
    QMenu* Popup = nullptr;
    QAction* Goto1 = nullptr;
    QMenu* ChecklistPopup = nullptr;
    QAction* SelectByClipboardLockNr1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();
    void checkChanged(QListWidgetItem* item);
    void gotoSelected(const QListWidget* list);

    TLinkingFrame* m_model = nullptr;
    QTabWidget* m_tabs = nullptr;
    int m_tabIndex = -1;
    bool m_applying = false;
};

// Adds a sheet named sheetName to tabs that holds one linking frame named frameName, filling the sheet.
TLinkingFrameView* addLinkSheet(QTabWidget* tabs, QWidget*& sheet, const char* sheetName, const char* frameName);
