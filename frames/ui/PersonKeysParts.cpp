// The held-keys grid with its handover actions, the list views and the list print of the key-holders page.
#include "frames/ui/PersonPageParts.h"

#include "foundation/LngStrRec.h"
#include "foundation/ui/LngCaptions.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/PersonListsUnit.h"
#include "frames/PersonsViewAccess.h"
#include "frames/ui/FramePersonsView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/PersonHeldKeysGrid.h"
#include "frames/KeysPageActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

#include <array>

namespace
{

TFramePersonsView* personsPage()
{
    return dynamic_cast<TFramePersonsView*>(PageFrame(pgPersons));
}

// What the parts keep beside their widgets: the grid and the template of the last list print.
class TPersonKeysParts : public QObject, public IPersonPageParts, public IHeldKeysPage
{
public:
    explicit TPersonKeysParts(TFramePersonsView& page) : QObject(&page), Page(page)
    {
        setObjectName(QStringLiteral("PersonKeysParts"));
        Grid = new TPersonHeldKeysGrid(this, page.KeysTitelPanel, page.KeyGrid, page.KeysFootPanel, page.IssueBtn);
        Grid->model().Page = this;
        connectListViews();
    }

    std::array<QAction*, 4> viewActions() const
    {
        return {Page.MaView_AbtNameNr, Page.MaView_NrNameAbt, Page.MaView_NameAbtNr, Page.MaView_NameFirma};
    }

    void checkInstalledView()
    {
        const int mode = MainDB && MainDB->isOpen() ? InstalledPersonListView(*MainDB) : 0;
        for (int i = 0; i < 4; ++i)
            viewActions()[static_cast<std::size_t>(i)]->setChecked(mode == i + 1);
    }

    void connectListViews()
    {
        for (int i = 0; i < 4; ++i)
            connect(viewActions()[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] {
                (void)SetPersonListView(i + 1, true);
                checkInstalledView();
            });
        connect(Page.ListPopup, &QMenu::aboutToShow, this, [this] {
            const TPersonListPopupLook look =
                PersonListPopupPopup(Page.ListingFrame->SelectedId() != 0,
                                     static_cast<int>(Page.persons().ListedIds().size()), Page.currentPerson());
            Page.EditBarcode1->setEnabled(look.editBarcode);
            lngSetCaption(Page.Count1, look.countCaption, lngFinal);
            checkInstalledView();
        });
        connect(Page.EditBarcode1, &QAction::triggered, this,
                [this] { (void)EditPersonBarcode(Page.currentPerson()); });
    }

    // The client's terms for persons and departments in the list's caption, the department label and the
    // captions of the three department views.
    void applyTerms()
    {
        if (!PersonTerm.Text.empty()) {
            lngSetCaption(Page.ListingFrame->CaptionLabel, PersonTerm.Text, lngFinal);
            Page.ListingFrame->LayoutSeekRow();
        }
        if (DepartmentTerm.Text.empty())
            return;
        lngSetCaption(Page.DeptLabel, DepartmentTerm.Text + ":", lngFinal);
        const auto captions = PersonViewCaptions(DepartmentTerm.Text);
        for (int i = 0; i < 3; ++i)
            lngSetCaption(viewActions()[static_cast<std::size_t>(i)], captions[static_cast<std::size_t>(i)], lngFinal);
    }

    TFramePersonsView& Page;
    TPersonHeldKeysGrid* Grid = nullptr;
    std::string ListTemplate;

    // ---- what these parts serve of the page's parts ----
    void personShown(std::int32_t id) override { Grid->model().FillKeyGrid(id); }
    void personCleared() override { Grid->model().FillKeyGrid(0); }
    // A new person holds nothing yet.
    void editModeEntered(int mode) override
    {
        if (mode == esNew)
            Grid->model().FillKeyGrid(0);
    }
    // While the page edits it does not show its person again: only the grid reads its data again.
    void refreshed() override
    {
        if (Page.editMode() != esView)
            Grid->model().FillKeyGrid(Page.editMode() == esNew ? 0 : Page.currentPerson());
    }
    void languageApplied() override
    {
        Grid->applyLanguage();
        applyTerms();
    }
    bool canPrintList() const override { return true; }
    bool printList(bool exportList) override
    {
        return PrintPersonList(Page.currentPerson(), Page.persons().ListedIds(), exportList, ListTemplate);
    }
    void loadListView() override
    {
        (void)LoadPersonListView();
        checkInstalledView();
    }
    void applyPersonsTerms() override { applyTerms(); }
    bool holdingsGridFocused() const override { return Grid->KeyGridTable->hasFocus(); }
    TOwnerInfo* selectedHolding() override { return Grid->model().SelectedHolding(false); }

    // ---- what the page gives its held-keys grid ----
    void changed() override { Grid->apply(); }
    void refresh() override { Page.persons().Refresh(); }
    bool issueCurrentKey() override
    {
        IKeysPageActions* keys = serviceOrNotice<IKeysPageActions>();
        return keys && keys->IssueCurrentKey();
    }
    void showKeysPage() override
    {
        if (const auto& show = pageCallbacks().showPage)
            show(pgKeys, true);
    }
    void showItem(std::int32_t id) override { Page.persons().ShowItem(id); }
};

} // namespace

IPersonPageParts* MakePersonKeysParts(TFramePersonsView& page)
{
    auto* parts = new TPersonKeysParts(page);
    // The ids the list shows, for the batch protocols; read through the registered page, which outlives nothing.
    setPersonsListedIdsReader([] {
        TFramePersonsView* shown = personsPage();
        return shown ? shown->persons().ListedIds() : std::vector<std::int32_t>{};
    });
    return parts;
}
