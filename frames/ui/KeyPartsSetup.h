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
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TKeyHoldersView;
class TKeyRingListView;

// What the parts need of the keys page: what the holders grid needs, and more for the link tabs and the prints.
class IKeyPartsPage : public IKeyHoldersPage, public IKeyLinksPage
{
public:
    // The text of KeyNameEd.
    virtual std::string keyNameText() = 0;
    virtual std::vector<std::int32_t> listedKeys() = 0;
    // The copied key changed (0: none); the page enables its paste command by it.
    virtual void linkSourceChanged(std::int32_t source) = 0;
};

class TKeyPageParts : public QObject, private IKeyPrintPage
{
    Q_OBJECT
public:
    // The parts are children of page and own access.
    TKeyPageParts(QWidget* page, std::unique_ptr<IKeyPartsPage> access, TLinkingFrame& doors, TLinkingFrame& cylinders,
                  TLinkingFrame& groups);
    ~TKeyPageParts() override;

    std::unique_ptr<IKeyPartsPage> Page;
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

private:
    // What the prints take of the page and of the parts.
    std::vector<std::int32_t> listedKeys() override;
    std::vector<std::int32_t> ringKeys() override;
    std::string keyNameText() override;
    std::vector<std::vector<std::string>> holderTable() override;
};

// The parts of the keys page that exists now; null before it was made and after it was freed.
TKeyPageParts* keyPageParts();

// The search window's holding hit: the key's holders grid selects the holder's row; true when a row was found.
bool KeysPageShowHolding(std::int32_t key, std::int32_t holder);
