#include "frames/ui/KeyPartsSetup.h"

#include "shell/ViewState.h"
#include "frames/ui/KeyHoldersView.h"
#include "frames/ui/KeyRingListView.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "store/HolderLists.h"

#include <QCursor>
#include <QPointer>
#include <QMenu>

namespace
{

TKeyPageParts* gParts = nullptr;

} // namespace

TKeyPageParts* keyPageParts()
{
    return gParts;
}

TKeyPageParts::TKeyPageParts(TKeyPartsPage page, TLinkingFrame& doors, TLinkingFrame& cylinders, TLinkingFrame& groups)
    : QObject(page.page), Page(std::move(page)), Links(doors, cylinders, groups)
{
    setObjectName(QStringLiteral("KeyPageParts"));
    Links.InitFrames();
    Links.Holders = &Holders;

    Holders.Page.showKey = Page.showKey;
    Holders.Page.refresh = Page.refresh;
    Holders.Page.showPage = Page.showPage;
    Holders.Page.availableText = Page.availableText;
    Holders.Page.currentCabinet = Page.currentCabinet;

    Links.Page.showKey = Page.showKey;
    Links.Page.selectedKeySystem = Page.selectedKeySystem;
    Links.Page.selectedKeyType = Page.selectedKeyType;
    Links.Page.setKeySystemEnabled = Page.setKeySystemEnabled;
    Links.Page.unsavedChangesRefused = Page.unsavedChangesRefused;

    Print.Page.listedKeys = Page.listedKeys;
    Print.Page.keyNameText = Page.keyNameText;
    Print.Page.ringKeys = [this] {
        std::vector<std::int32_t> keys;
        for (const TLinkLine& line : Links.RingKeys)
            keys.push_back(line.id);
        return keys;
    };
    Print.Page.holderTable = [this] { return Holders.TableRows(); };

    HoldersView = new TKeyHoldersView(Page.page, Holders);
    RingView = new TKeyRingListView(Page.page, Links);
    connect(HoldersView, &TKeyHoldersView::printOwnersRequested, this, [this] { (void)Print.PrintHolderList(); });

    PrintPopup = new QMenu(Page.page);
    PrintPopup->setObjectName(QStringLiteral("PrintPopup"));
    PrintKeyListsMenu = PrintPopup->addAction(QString::fromUtf8("Schlüssel-Liste ..."));
    PrintKeyListsMenu->setObjectName(QStringLiteral("PrintKeyListsMenu"));
    PrintHoldersList = PrintPopup->addAction(QString::fromUtf8("Besitzer-Liste ..."));
    PrintHoldersList->setObjectName(QStringLiteral("PrintHoldersList"));
    PrintEinzelquittungsMenu = PrintPopup->addAction(QString::fromUtf8("Einzelquittung (Übergabeprotokoll) ..."));
    PrintEinzelquittungsMenu->setObjectName(QStringLiteral("PrintEinzelquittungsMenu"));
    connect(PrintPopup, &QMenu::aboutToShow, this, [this] { PrintPopupPopup(); });
    connect(PrintKeyListsMenu, &QAction::triggered, this, [this] { (void)Print.PrintKeyList(false); });
    connect(PrintHoldersList, &QAction::triggered, this, [this] { (void)Print.PrintHolderList(); });
    connect(PrintEinzelquittungsMenu, &QAction::triggered, this,
            [this] { (void)Holders.PrintEinzelquittungsMenuClick(); });
    gParts = this;
}

TKeyPageParts::~TKeyPageParts()
{
    if (gParts == this)
        gParts = nullptr;
    // The views are the page's children and report into the models here: they go first.
    delete HoldersView.data();
    delete RingView.data();
}

void TKeyPageParts::keyShown()
{
    Links.ShowLinksOfCurrent();
    Holders.ResetHolderSeek(true);
}

void TKeyPageParts::keyCleared()
{
    Links.RingKeys.clear();
    Links.SelectedRingKey = -1;
    Links.GhsCheckVisible = false;
    if (Links.Page.changed)
        Links.Page.changed();
    Holders.ResetHolderSeek(true);
}

void TKeyPageParts::modeChanged()
{
    Holders.UpdateHoldingActions();
}

void TKeyPageParts::languageApplied()
{
    if (HoldersView)
        HoldersView->applyLanguage();
}

void TKeyPageParts::PrintPopupPopup()
{
    const std::int32_t key = viewState().CurrentKeyId();
    const bool holdings = key != 0 && Holders.Holders && !Holders.Holders->empty();
    PrintHoldersList->setEnabled(holdings);
    PrintEinzelquittungsMenu->setEnabled(holdings && Holders.SelectedHolding(false) != nullptr);
}

void TKeyPageParts::KeyPrintBtnClick()
{
    if (Page.unsavedChangesRefused && Page.unsavedChangesRefused())
        return;
    PrintPopup->popup(QCursor::pos());
}

bool TKeyPageParts::linkEditClicked(TLinkingFrame& frame)
{
    return Links.LinkEdBtnClick(frame);
}

void TKeyPageParts::CopyLinksMenuClick()
{
    (void)Links.CopyLinksMenuClick();
    if (Page.linkSourceChanged)
        Page.linkSourceChanged(Links.LinkSource);
}

void TKeyPageParts::PasteLinksMenuClick()
{
    (void)Links.PasteLinksMenuClick();
    if (Page.linkSourceChanged)
        Page.linkSourceChanged(Links.LinkSource);
}

bool KeysPageShowHolding(std::int32_t key, std::int32_t holder)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(pgKeys);
    TKeyPageParts* parts = keyPageParts();
    return parts && parts->Holders.SelectKeyHolding(key, holder, {}, {}, 0) != 0;
}
