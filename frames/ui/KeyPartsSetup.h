#pragma once
// The keys page's holders grid, link tabs and prints as one object the page owns: the models of
// frames/KeyHoldersUnit.h, frames/KeyLinksUnit.h and frames/KeyPrintUnit.h with their widgets and the print popup.
// InstallKeyPageParts (frames/ui/KeyPageParts.cpp) makes it and binds it to the page.
#include "frames/KeyHoldersUnit.h"
#include "frames/KeyLinksUnit.h"
#include "frames/KeyPrintUnit.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TKeyHoldersView;
class TKeyRingListView;

// What the parts need of the keys page.
struct TKeyPartsPage {
    QWidget* page = nullptr;
    std::function<bool(std::int32_t key)> showKey;
    std::function<void()> refresh;
    std::function<void()> showPage;
    std::function<std::string()> availableText;
    std::function<std::string()> keyNameText;
    std::function<std::int32_t()> currentCabinet;
    std::function<std::int32_t()> selectedKeySystem;
    std::function<int()> selectedKeyType;
    std::function<void(bool)> setKeySystemEnabled;
    std::function<bool()> unsavedChangesRefused;
    std::function<std::vector<std::int32_t>()> listedKeys;
    // The copied key changed (0: none); the page enables its paste command by it.
    std::function<void(std::int32_t)> linkSourceChanged;
};

class TKeyPageParts : public QObject
{
    Q_OBJECT
public:
    TKeyPageParts(TKeyPartsPage page, TLinkingFrame& doors, TLinkingFrame& cylinders, TLinkingFrame& groups);
    ~TKeyPageParts() override;

    TKeyPartsPage Page;
    TKeyHolders Holders;
    TKeyLinks Links;
    TKeyPrint Print;
    QPointer<TKeyHoldersView> HoldersView;
    QPointer<TKeyRingListView> RingView;
    QMenu* PrintPopup = nullptr;
    QAction* PrintKeyListsMenu = nullptr;
    QAction* PrintHoldersList = nullptr;
    QAction* PrintEinzelquittungsMenu = nullptr;

    // The page's moments.
    void keyShown();
    void keyCleared();
    void modeChanged();
    void languageApplied();
    // "Drucken": the print popup at the mouse, unless unsaved changes refuse.
    void KeyPrintBtnClick();
    void PrintPopupPopup();
    // An edit button of a linking frame.
    bool linkEditClicked(TLinkingFrame& frame);
    void CopyLinksMenuClick();
    void PasteLinksMenuClick();
};

// The parts of the keys page that exists now; null before it was made and after it was freed.
TKeyPageParts* keyPageParts();

// The search window's holding hit: the key's holders grid selects the holder's row; true when a row was found.
bool KeysPageShowHolding(std::int32_t key, std::int32_t holder);
