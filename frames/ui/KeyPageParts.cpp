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
#include <QTableWidget>

#include <cstdlib>

namespace
{

std::int32_t valueNumber(TFrameKeys& keys, const char* code)
{
    const auto found = keys.Values.find(code);
    return found == keys.Values.end() ? 0 : std::atoi(found->second.c_str());
}

void addTo(QWidget* place, QWidget* widget)
{
    if (place && place->layout())
        place->layout()->addWidget(widget);
}

} // namespace

void InstallKeyPageParts(TFrameKeysView& page)
{
    TFrameKeys& keys = page.keys();
    TKeyPartsPage access;
    access.page = &page;
    access.showKey = [&page](std::int32_t id) {
        page.keys().ShowItem(id);
        return page.currentKey() == id;
    };
    access.refresh = [&keys] { keys.Refresh(); };
    access.showPage = [] {
        if (const auto& show = pageCallbacks().showPage)
            show(pgKeys, true);
    };
    access.availableText = [&page] { return page.KeyInventoryEd->text().toStdString(); };
    access.keyNameText = [&page] { return page.KeyNameEd->text().toStdString(); };
    access.currentCabinet = [&keys] { return keys.CabRows ? keys.CabRows->currentCabinet() : 0; };
    access.selectedKeySystem = [&keys] { return valueNumber(keys, "ks"); };
    access.selectedKeyType = [&keys] { return static_cast<int>(valueNumber(keys, "kt")); };
    access.setKeySystemEnabled = [&page, &keys](bool on) {
        keys.KeysLook.systemEnabled = on;
        page.KeyKeysystemCombo->setEnabled(on);
    };
    access.unsavedChangesRefused = [] { return CheckUnsavedChanges(); };
    access.listedKeys = [&keys] { return keys.ListedIds(); };
    access.linkSourceChanged = [&keys](std::int32_t source) { keys.LinkSource = source; };

    auto* parts = new TKeyPageParts(std::move(access), keys.LinkDoorsFrame, keys.LinkCylsFrame, keys.LinkGroupsFrame);
    addTo(page.HoldersPanel, parts->HoldersView);
    addTo(page.FootPanel, parts->HoldersView->Foot);
    addTo(page.LinkKeysSheet, parts->RingView);
    if (page.LinkDoorsFrame)
        parts->RingView->placeGhsCheck(page.LinkDoorsFrame->TopPanel);

    TKeyPageHooks& hooks = keys.Hooks;
    hooks.keyShown = [parts](std::int32_t) { parts->keyShown(); };
    hooks.keyCleared = [parts] { parts->keyCleared(); };
    hooks.editModeEntered = [parts](int) { parts->modeChanged(); };
    hooks.viewModeEntered = [parts] { parts->modeChanged(); };
    // While the page edits only the holders grid reads its data again; the link frames keep their edit.
    hooks.refreshed = [parts, &page] {
        if (page.editMode() == 0)
            parts->keyShown();
        else
            parts->Holders.FillHoldersGrid();
    };
    hooks.printButton = [parts] { parts->PrintPopup->popup(QCursor::pos()); };
    hooks.printKeyList = [parts](bool exportList) { return parts->Print.PrintKeyList(exportList); };
    hooks.linkEditClicked = [parts](TLinkingFrame& frame) { (void)parts->linkEditClicked(frame); };
    hooks.languageApplied = [parts] { parts->languageApplied(); };
    hooks.selectKeyHolding = [parts](std::int32_t key, std::int32_t holder, const std::string& date,
                                     const std::string& documentNumber, int mode) {
        return parts->Holders.SelectKeyHolding(key, holder, date, documentNumber, mode);
    };
    hooks.selectHoldingByGuid = [parts](std::int32_t key, const std::string& guid, int mode) {
        return parts->Holders.SelectHoldingByGuid(key, guid, mode);
    };
    hooks.holdingsGridFocused = [parts] { return parts->HoldersView && parts->HoldersView->OwnersGrid->hasFocus(); };
    hooks.selectedHolding = [parts] { return parts->Holders.SelectedHolding(false); };

    QObject::connect(page.CopyLinksMenu, &QAction::triggered, parts, [parts] { parts->CopyLinksMenuClick(); });
    QObject::connect(page.PasteLinksMenu, &QAction::triggered, parts, [parts] { parts->PasteLinksMenuClick(); });
}
