#pragma once
// What each window of admin/ contributes to the program's administration service (IAdminViews). A window fills its
// slots in its own install function, called from InstallAdminViews(); an empty slot answers that the function is
// not available.
#include "shell/FeatureServices.h"

#include <cstdint>
#include <functional>

struct TAdminViewSlots {
    std::function<void()> ChooseDataFolder;
    std::function<void()> ShowDBExport;
    std::function<void()> ExportInventorySheet;
    std::function<void()> ImportInventorySheet;
    std::function<void()> ShowRelationsForm;
    std::function<void()> ShowKeySystemsForm;
    std::function<void(int settingsPage)> ShowSettingsFrame;
    std::function<std::int32_t()> ShowPlanForm;
    std::function<void()> ShowDemoDataForm;
    std::function<bool()> ShowRenameForm;
    std::function<void()> ShowSpecialFunctions;
    std::function<void()> ShowChangeLogAll;
    std::function<TRecordJump()> ShowKeysAndHolders;
    std::function<void(std::int32_t building, bool alwaysAsk)> ShowOnlyThisHouse;
    std::function<void()> OnlyThisHouseDefaults;
    std::function<bool(std::uint8_t kind)> EditTabWording;

    bool complete() const
    {
        return ChooseDataFolder && ShowDBExport && ExportInventorySheet && ImportInventorySheet && ShowRelationsForm &&
               ShowKeySystemsForm && ShowSettingsFrame && ShowPlanForm && ShowDemoDataForm && ShowRenameForm &&
               ShowSpecialFunctions && ShowChangeLogAll && ShowKeysAndHolders && ShowOnlyThisHouse &&
               OnlyThisHouseDefaults && EditTabWording;
    }
};
