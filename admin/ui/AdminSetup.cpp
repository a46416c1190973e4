/*
 * Passes the calls of the administration service on to the free functions that open the windows of
 * admin/. Callers reach them through the one object adminViewsService hands out, so they need only
 * the interface. InstallAdminViews does not touch that object: it runs the install functions of
 * three units.
 */
#include "admin/ui/AdminSetup.h"

#include "admin/InventoryTakingUnit.h"
#include "admin/SettingsUnit.h"
#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/DBExportUnit.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/InventoryTakingView.h"
#include "admin/ui/KeySystemsFormUnit.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/MandantInfoUnit.h"
#include "admin/ui/OnlyThisHouseUnit.h"
#include "admin/ui/PlanForm.h"
#include "admin/ui/RelationsForm.h"
#include "admin/ui/RenameForm.h"
#include "admin/ui/SettingsUnit.h"
#include "admin/ui/SpecialDeleteForm.h"
#include "shell/FeatureServices.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

class TAdminViews : public IAdminViews
{
public:
    // The leading :: picks the free function; without it the name would find this method first and
    // the call would run into itself.
    void ChooseDataFolder() override { (void)::ChooseDataFolder(); }
    void ShowDBExport() override { ::ShowDBExport(); }
    void ExportInventorySheet() override { (void)::ExportInventorySheet(); }
    void ImportInventorySheet() override { ::ImportInventorySheet(); }
    void ShowRelationsForm() override { ::ShowRelationsForm(); }
    void ShowKeySystemsForm() override { (void)::ShowKeySystemsForm(); }
    void ShowSettingsFrame(int settingsPage) override { ::ShowSettingsFrame(settingsPage); }
    std::int32_t ShowPlanForm() override { return ::ShowPlanForm(); }
    void ShowDemoDataForm() override { ::ShowDemoDataForm(); }
    bool ShowRenameForm() override { return ::ShowRenameForm(); }
    void ShowSpecialFunctions() override { ::ShowSpecialFunctions(); }
    // ShowChangeLogAll only makes sure the window exists, RunChangeLogForm shows it modally. The
    // returned record can be dropped: its page has been opened by then.
    void ShowChangeLogAll() override
    {
        ::ShowChangeLogAll();
        (void)RunChangeLogForm();
    }
    TRecordJump ShowKeysAndHolders() override { return ::ShowKeysAndHolders(ClavoraMainWindow()); }
    void ShowOnlyThisHouse(std::int32_t building, bool alwaysAsk) override { ::ShowOnlyThisHouse(building, alwaysAsk); }
    void OnlyThisHouseDefaults() override { ::OnlyThisHouseDefaults(); }
    bool EditTabWording(std::uint8_t kind) override { return ::EditTabWording(kind); }
};

} // namespace

IAdminViews& adminViewsService()
{
    // Created at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static TAdminViews service;
    return service;
}

void InstallAdminViews()
{
    InstallInventoryTaking();
    InstallSettingsFrame();
    InstallDBExport();
}
