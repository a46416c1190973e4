/*
 * Joins the keys page and its parts with two adapters, so that neither side calls the other's
 * class directly. TKeyPartsAccess answers the parts' questions from the page's widgets and its
 * TFrameKeys; TKeyPartsBinding passes the page's events and requests on to the parts.
 * InstallKeyPageParts makes the parts, puts their widgets into the page's places and then hands
 * the binding to the page.
 */
#include "frames/ui/KeyPageParts.h"

#include "frames/ui/FrameKeysView.h"
#include "frames/ui/KeyHoldersView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "frames/ui/KeyRingListView.h"
#include "frames/ui/LinkingFrameView.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <cstdlib>

namespace
{

// A code without a value gives 0, and so does a text that does not begin with a number; "12" gives
// 12.
std::int32_t valueNumber(TFrameKeys& keys, const char* code)
{
    const auto found = keys.Values.find(code);
    return found == keys.Values.end() ? 0 : std::atoi(found->second.c_str());
}

// Without a place or a layout the widget simply keeps its present parent.
void addTo(QWidget* place, QWidget* widget)
{
    if (place && place->layout())
        place->layout()->addWidget(widget);
}

// The page as the parts see it.
class TKeyPartsAccess : public IKeyPartsPage
{
public:
    explicit TKeyPartsAccess(TFrameKeysView& page) : m_page(page), m_keys(page.keys()) {}

    // Success is read from the page afterwards: only when it really stands on the asked key is the
    // answer true.
    bool showKey(std::int32_t id) override
    {
        m_keys.ShowItem(id);
        return m_page.currentKey() == id;
    }
    void refresh() override { m_keys.Refresh(); }
    void showPage() override
    {
        if (const auto& show = pageCallbacks().showPage)
            show(pgKeys, true);
    }
    std::string availableText() override { return m_page.KeyInventoryEd->text().toStdString(); }
    // 0 when the page has no cabinet rows.
    std::int32_t currentCabinet() override { return m_keys.CabRows ? m_keys.CabRows->currentCabinet() : 0; }
    std::string keyNameText() override { return m_page.KeyNameEd->text().toStdString(); }
    std::int32_t selectedKeySystem() override { return valueNumber(m_keys, "ks"); }
    int selectedKeyType() override { return static_cast<int>(valueNumber(m_keys, "kt")); }
    // Flag and combo box are set together, so the page's own record of its look agrees with what
    // is on the screen.
    void setKeySystemEnabled(bool on) override
    {
        m_keys.KeysLook.systemEnabled = on;
        m_page.KeyKeysystemCombo->setEnabled(on);
    }
    bool unsavedChangesRefused() override { return CheckUnsavedChanges(); }
    std::vector<std::int32_t> listedKeys() override { return m_keys.ListedIds(); }
    // Keeps the page's LinkSource in step with the parts; the page's paste entry depends on it.
    void linkSourceChanged(std::int32_t source) override { m_keys.LinkSource = source; }

private:
    TFrameKeysView& m_page;
    TFrameKeys& m_keys;
};

// The parts as the page sees them; a child of the parts, so that it lives as long as they do.
class TKeyPartsBinding : public QObject, public IKeyPageParts
{
public:
    // The parts become the QObject parent and delete the binding, so nobody else may delete it.
    TKeyPartsBinding(TKeyPageParts& parts, TFrameKeysView& page) : QObject(&parts), m_parts(parts), m_page(page) {}

    // The id is not passed on, since the parts fill themselves from the key that is current; the
    // page must therefore have made it current before this call.
    void keyShown(std::int32_t) override { m_parts.keyShown(); }
    void keyCleared() override { m_parts.keyCleared(); }
    // Entering and leaving the edit mode end in the same call, which works out the holding actions
    // anew.
    void editModeEntered(int) override { m_parts.modeChanged(); }
    void viewModeEntered() override { m_parts.modeChanged(); }
    // While the page edits only the holders grid reads its data again; the link frames keep their edit.
    void refreshed() override
    {
        if (m_page.editMode() == 0)
            m_parts.keyShown();
        else
            m_parts.Holders.FillHoldersGrid();
    }
    void printButton() override { m_parts.PrintPopup->popup(QCursor::pos()); }
    bool printKeyList(bool exportList) override { return m_parts.Print.PrintKeyList(exportList); }
    void linkEditClicked(TLinkingFrame& frame) override { (void)m_parts.linkEditClicked(frame); }
    void languageApplied() override { m_parts.languageApplied(); }
    std::uint8_t selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                                  const std::string& documentNumber, int mode) override
    {
        return m_parts.Holders.SelectKeyHolding(key, holder, date, documentNumber, mode);
    }
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) override
    {
        return m_parts.Holders.SelectHoldingByGuid(key, guid, mode);
    }
    bool holdingsGridFocused() const override
    {
        // The view may be gone before the parts, hence the check before its grid is asked.
        return m_parts.HoldersView && m_parts.HoldersView->OwnersGrid->hasFocus();
    }
    TOwnerInfo* selectedHolding() override { return m_parts.Holders.SelectedHolding(false); }

private:
    TKeyPageParts& m_parts;
    TFrameKeysView& m_page;
};

} // namespace

// Expects the page's panels with their layouts to exist already. The parts get the page as parent
// and go with it.
void InstallKeyPageParts(TFrameKeysView& page)
{
    TFrameKeys& keys = page.keys();
    auto* parts = new TKeyPageParts(&page, std::make_unique<TKeyPartsAccess>(page), keys.LinkDoorsFrame,
                                    keys.LinkCylsFrame, keys.LinkGroupsFrame);
    addTo(page.HoldersPanel, parts->HoldersView);
    // Takes the button row out of the holders view and into the page's foot, while its buttons
    // keep working on the same view.
    addTo(page.FootPanel, parts->HoldersView->Foot);
    addTo(page.LinkKeysSheet, parts->RingView);
    if (page.LinkDoorsFrame)
        parts->RingView->placeGhsCheck(page.LinkDoorsFrame->TopPanel);

    // Set only after the widgets have been placed, so the page's first call through Parts meets
    // finished parts.
    keys.Parts = new TKeyPartsBinding(*parts, page);

    // The parts are the context of both connections, so the menu entries do nothing more once the
    // parts are deleted.
    QObject::connect(page.CopyLinksMenu, &QAction::triggered, parts, [parts] { parts->CopyLinksMenuClick(); });
    QObject::connect(page.PasteLinksMenu, &QAction::triggered, parts, [parts] { parts->PasteLinksMenuClick(); });
}
