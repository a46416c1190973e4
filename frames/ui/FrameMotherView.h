#pragma once
// The widget base of the master-data pages: the record list on the left, the
// button row and the edit panel on the right, the list's popup menu, and the
// binding of input widgets to the page's fields. It shows what the page's logic
// (a TFrameMother, frames/FrameMotherUnit.h) decides: buttons, input look,
// values, and passes the user's clicks and keys to it. Each page adds its
// inputs and linking frames and binds them by field code.
#include "frames/FrameMotherUnit.h"

#include <QFrame>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TListingFrame;

class TFrameMotherView : public QFrame, public IPageView, public IMotherView
{
    Q_OBJECT
public:
    // The view owns the page's logic.
    TFrameMotherView(QWidget* owner, std::unique_ptr<TFrameMother> logic);
    ~TFrameMotherView() override;

    TFrameMother& logic() const { return *m_owned; }

    QFrame* BtnPanel = nullptr;
    std::array<QToolButton*, kMotherButtonCount> Buttons{};
    QToolButton* NewBtn = nullptr;
    QToolButton* EdBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* KillBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* JournalBtn = nullptr;
    QToolButton* TransferBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    TListingFrame* ListingFrame = nullptr;
    QFrame* EdPanel = nullptr;
    QMenu* ListPopup = nullptr;
    QAction* Ed1 = nullptr;
    QAction* PrintList1 = nullptr;
    QAction* ShowDeletedEntries1 = nullptr;
    QAction* ReactivateEntry1 = nullptr;
    QMenu* FramePopup = nullptr;

    // Columns the pages fill: under the list, and under the edit panel.
    QVBoxLayout* leftColumn() const { return m_left; }
    QVBoxLayout* rightColumn() const { return m_right; }

    // Binds an input (QLineEdit, QPlainTextEdit or QComboBox with record ids) to
    // a field of the page's table.
    void bindInput(const std::string& code, QWidget* input);
    QWidget* input(const std::string& code) const;
    // A page's own button joins the row before that one (at the end for none).
    void addRowButton(QToolButton* button, QToolButton* before);
    // Places the row's visible buttons again; after a page shows or hides a button of its own.
    void arrangeButtons();
    // Copies the inputs into the logic's values (before a save).
    void collectValues();
    // Controls of the edit panel: a caption on grey ground, and a line edit (of fixed width when one is given).
    static QLabel* greyLabel(QWidget* parent, const char* name);
    static QLineEdit* namedLineEdit(QWidget* parent, const char* name, int fixedWidth = 0);
    // The page's locking-system choice: registered for the shared locking-system lists, which are built now and
    // again whenever locking systems change; filled from the choice list when the shared lists left it empty.
    static void setUpKeySystemCombo(int page, QComboBox* combo);

    // ---- IPageView ----
    bool editing() const override { return m_logic.editing(); }
    std::int32_t currentId() const override { return m_logic.currentId(); }
    void refresh() override { m_logic.Refresh(); }
    void cancelInput() override { m_logic.CancelBtnClick(); }
    void clear() override { m_logic.ClearItem(); }
    bool showItem(std::int32_t id) override { return m_logic.SelectItem(id); }
    void applyLanguage() override { m_logic.ApplyLanguage(); }
    bool handleShortcutKey(char key) override;

    // ---- IMotherView ----
    void lookChanged() override;
    void valuesChanged() override;
    void focusFirstInput() override;
    void focusList() override;
    void fillList() override;
    void selectListId(std::int32_t id) override;
    std::int32_t selectedListId() const override;
    std::vector<std::int32_t> listedIds() const override;
    int listedCount() const override;
    void setShowDeleted(bool on) override;
    void pumpMessages() override;
    QWidget* waitParent() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page's own look beyond the base's (combos enabled, sheets); called
    // after the base applied its look.
    virtual void applyPageLook() {}
    // The page's own inputs beyond the bound fields: into the logic before a save, and back when its values changed.
    virtual void collectPageValues() {}
    virtual void applyPageValues() {}
    // Whether the bound input is a locking-system choice (a building's own system counts as 1001).
    bool isKeySystemInput(const std::string& code) const;

    // The page's logic as the type the page made it.
    template <class TLogic> TLogic& ownLogic() const { return static_cast<TLogic&>(*m_owned); }

private:
    std::unique_ptr<TFrameMother> m_owned;
    TFrameMother& m_logic;
    QVBoxLayout* m_left = nullptr;
    QVBoxLayout* m_right = nullptr;
    // BtnPanel, then its buttons in their left-to-right order.
    std::unique_ptr<std::vector<QPointer<QWidget>>> m_buttonRow;
    std::map<std::string, QWidget*> m_inputs;
    // The inputs are being written from the logic's values (their change signals are not the user's typing).
    bool m_showingValues = false;
    // The inputs' edit state as last shown: its change to editable refills the page's choices.
    bool m_inputsEditable = false;

    void readInput(const std::string& code, const QWidget* widget);
};

// Registers a master-data page with the main window: made and set up on its first use, and filled when a client is
// open.
void registerMotherPageMaker(int page, std::function<TFrameMotherView*(QWidget* owner)> makeAndSetUp);
template <class TView> void registerMotherPage(int page, void (TView::*setUp)())
{
    registerMotherPageMaker(page, [setUp](QWidget* owner) -> TFrameMotherView* {
        auto* view = new TView(owner);
        (view->*setUp)();
        return view;
    });
}
