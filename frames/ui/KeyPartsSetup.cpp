/*
 * Holds the models for the holders, the links and the prints of the keys page, connects them with
 * each other and builds the views and the print popup on top. Calls from the page arrive here and
 * go on to the model concerned; the models reach the page through the access object in Page. The
 * parts made last are also kept in gParts, through which KeysPageShowHolding finds them without
 * knowing the page.
 */
#include "frames/ui/KeyPartsSetup.h"

#include "frames/ui/KeyHoldersView.h"
#include "frames/ui/KeyRingListView.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "store/HolderLists.h"
#include "tables/ViewState.h"

#include <QCursor>
#include <QPointer>
#include <QMenu>

namespace
{

TKeyPageParts* gParts = nullptr;

} // namespace

// Null before the keys page's parts are made and after they are gone, so callers have to check.
TKeyPageParts* keyPageParts()
{
    return gParts;
}

// The models get their links to each other and to the page before the views are made, because the
// holders view already shows its model in its constructor.
TKeyPageParts::TKeyPageParts(QWidget* page, std::unique_ptr<IKeyPartsPage> access, TLinkingFrame& doors,
                             TLinkingFrame& cylinders, TLinkingFrame& groups)
    : QObject(page), Page(std::move(access)), Links(doors, cylinders, groups)
{
    setObjectName(QStringLiteral("KeyPageParts"));
    Links.InitFrames();
    Links.Holders = &Holders;

    Holders.Page = Page.get();

    Links.Page = Page.get();
    Print.Page = this;

    HoldersView = new TKeyHoldersView(page, Holders);
    RingView = new TKeyRingListView(page, Links);
    connect(HoldersView, &TKeyHoldersView::printOwnersRequested, this, [this] { (void)Print.PrintHolderList(); });

    PrintPopup = new QMenu(page);
    PrintPopup->setObjectName(QStringLiteral("PrintPopup"));
    PrintKeyListsMenu = PrintPopup->addAction(QString::fromUtf8("Schlüssel-Liste ..."));
    PrintKeyListsMenu->setObjectName(QStringLiteral("PrintKeyListsMenu"));
    PrintHoldersList = PrintPopup->addAction(QString::fromUtf8("Besitzer-Liste ..."));
    PrintHoldersList->setObjectName(QStringLiteral("PrintHoldersList"));
    PrintEinzelquittungsMenu = PrintPopup->addAction(QString::fromUtf8("Einzelquittung (Übergabeprotokoll) ..."));
    PrintEinzelquittungsMenu->setObjectName(QStringLiteral("PrintEinzelquittungsMenu"));
    // Worked out at each opening, so the entries fit the key and holding of that moment, wherever
    // the popup is opened from.
    connect(PrintPopup, &QMenu::aboutToShow, this, [this] { PrintPopupPopup(); });
    connect(PrintKeyListsMenu, &QAction::triggered, this, [this] { (void)Print.PrintKeyList(false); });
    connect(PrintHoldersList, &QAction::triggered, this, [this] { (void)Print.PrintHolderList(); });
    connect(PrintEinzelquittungsMenu, &QAction::triggered, this,
            [this] { (void)Holders.PrintEinzelquittungsMenuClick(); });
    // Entered last, so that a lookup never finds half-built parts.
    gParts = this;
}

TKeyPageParts::~TKeyPageParts()
{
    // Only its own entry is cleared: parts made later may have taken the place and must stay
    // reachable.
    if (gParts == this)
        gParts = nullptr;
    // The views are the page's children and report into the models here: they go first.
    delete HoldersView.data();
    // The page may have deleted a view already; its pointer is then null, and deleting null does
    // nothing.
    delete RingView.data();
}

std::vector<std::int32_t> TKeyPageParts::listedKeys()
{
    return Page->listedKeys();
}

std::vector<std::int32_t> TKeyPageParts::ringKeys()
{
    std::vector<std::int32_t> keys;
    for (const TLinkLine& line : Links.RingKeys)
        keys.push_back(line.id);
    return keys;
}

std::string TKeyPageParts::keyNameText()
{
    return Page->keyNameText();
}

std::vector<std::vector<std::string>> TKeyPageParts::holderTable()
{
    return Holders.TableRows();
}

void TKeyPageParts::keyShown()
{
    Links.ShowLinksOfCurrent();
    Holders.ResetHolderSeek(true);
}

// The link fields are emptied directly, which tells nobody, so OnChanged has to be called by hand
// for the ring's view. A selection of -1 fits the empty list.
void TKeyPageParts::keyCleared()
{
    Links.RingKeys.clear();
    Links.SelectedRingKey = -1;
    Links.GhsCheckVisible = false;
    if (Links.OnChanged)
        Links.OnChanged();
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

// The holders list needs a current key, with 0 meaning none, and at least one holding. The single
// receipt needs a selected holding besides, so with three holdings and none selected only the list
// can be printed.
void TKeyPageParts::PrintPopupPopup()
{
    const std::int32_t key = viewState().CurrentKeyId();
    const bool holdings = key != 0 && Holders.Holders && !Holders.Holders->empty();
    PrintHoldersList->setEnabled(holdings);
    PrintEinzelquittungsMenu->setEnabled(holdings && Holders.SelectedHolding(false) != nullptr);
}

// The question about unsaved changes comes first; if it is refused, no popup appears.
void TKeyPageParts::KeyPrintBtnClick()
{
    if (Page->unsavedChangesRefused())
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
    // The links model and the page each keep a link source; passing it on after copying, and
    // likewise after pasting, keeps the two equal.
    Page->linkSourceChanged(Links.LinkSource);
}

void TKeyPageParts::PasteLinksMenuClick()
{
    (void)Links.PasteLinksMenuClick();
    Page->linkSourceChanged(Links.LinkSource);
}

// The page is created first because its parts come into being with it. Answers false when there
// are still no parts or when SelectKeyHolding returns 0; date and document number are left empty,
// so key and holder alone describe the holding.
bool KeysPageShowHolding(std::int32_t key, std::int32_t holder)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(pgKeys);
    TKeyPageParts* parts = keyPageParts();
    return parts && parts->Holders.SelectKeyHolding(key, holder, {}, {}, 0) != 0;
}
