#include "admin/ui/AdminSetup.h"

#include "admin/ui/AdminViewSlots.h"
#include "admin/ui/ReadOnlyViews.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "admin/ui/DBExportUnit.h"
#include "admin/ui/InventoryTakingView.h"
#include "admin/ui/KeySystemsFormUnit.h"
#include "admin/ui/OnlyThisHouseUnit.h"
#include "admin/ui/SettingsUnit.h"
#include "admin/ui/SpecialFunctionsSetup.h"
#include "shell/FeatureServices.h"

namespace
{

// An empty slot shows the not-available notice and answers the result type's empty value.
template <class R, class... A> R callOrNotice(const std::function<R(A...)>& slot, A... args)
{
    if (slot)
        return slot(args...);
    showNotAvailable();
    return R{};
}

class TAdminViews : public IAdminViews
{
public:
    TAdminViewSlots windows;

    void ChooseDataFolder() override { callOrNotice(windows.ChooseDataFolder); }
    void ShowDBExport() override { callOrNotice(windows.ShowDBExport); }
    void ExportInventorySheet() override { callOrNotice(windows.ExportInventorySheet); }
    void ImportInventorySheet() override { callOrNotice(windows.ImportInventorySheet); }
    void ShowRelationsForm() override { callOrNotice(windows.ShowRelationsForm); }
    void ShowKeySystemsForm() override { callOrNotice(windows.ShowKeySystemsForm); }
    void ShowSettingsFrame(int settingsPage) override { callOrNotice(windows.ShowSettingsFrame, settingsPage); }
    std::int32_t ShowPlanForm() override { return callOrNotice(windows.ShowPlanForm); }
    void ShowDemoDataForm() override { callOrNotice(windows.ShowDemoDataForm); }
    bool ShowRenameForm() override { return callOrNotice(windows.ShowRenameForm); }
    void ShowSpecialFunctions() override { callOrNotice(windows.ShowSpecialFunctions); }
    void ShowChangeLogAll() override { callOrNotice(windows.ShowChangeLogAll); }
    TRecordJump ShowKeysAndHolders() override { return callOrNotice(windows.ShowKeysAndHolders); }
    // The buildings page's double click (not asking) and the logout say nothing while the view is missing.
    void ShowOnlyThisHouse(std::int32_t building, bool alwaysAsk) override
    {
        if (windows.ShowOnlyThisHouse || alwaysAsk)
            callOrNotice(windows.ShowOnlyThisHouse, building, alwaysAsk);
    }
    void OnlyThisHouseDefaults() override
    {
        if (windows.OnlyThisHouseDefaults)
            windows.OnlyThisHouseDefaults();
    }
    bool EditTabWording(std::uint8_t kind) override { return callOrNotice(windows.EditTabWording, kind); }
};

} // namespace

namespace
{
TAdminViews& views()
{
    static TAdminViews instance;
    return instance;
}
} // namespace

bool AdminViewsComplete()
{
    return views().windows.complete();
}

void InstallAdminViews()
{
    TAdminViews& views = ::views();
    InstallReadOnlyViews(views.windows);
    InstallInventoryTaking(views.windows);
    InstallKeySystemsForm(views.windows);
    InstallOnlyThisHouse(views.windows);
    InstallSettingsFrame(views.windows);
    InstallDBExport(views.windows);
    InstallSpecialFunctionWindows(views.windows);
    installService<IAdminViews>(&views);
}
