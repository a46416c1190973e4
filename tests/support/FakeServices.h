/*
 * Lets tests run code that calls the program's windows and pages without opening a form. The idle
 * classes keep no state: their void calls return at once and their other calls give a fixed false,
 * 0, empty string or default-made TRecordJump, with a single true among the import views. The
 * counting keys page does keep state, which a test sets and reads directly through its public
 * fields.
 */
#pragma once
// Services that do nothing and answer no, for tests to derive from: a fake overrides only the calls it watches and
// is installed with TScopedService.
#include "frames/KeysPageActions.h"
#include "shell/FeatureServices.h"

namespace testsupport
{

class TIdleHandoverWindows : public IHandoverWindows
{
public:
    // The empty braces make a default TRecordJump, so a test that needs a particular jump must
    // override this.
    TRecordJump ShowKeyBoxForm(const TKeyBoxPreset&) override { return {}; }
    bool ShowFristEdForm(int) override { return false; }
    void RetireCylinder() override {}
    // Gives back an empty string, not the text passed in; a test whose code keeps the result must
    // override this.
    std::string EditPinning(std::int32_t, const std::string&) override { return {}; }
    std::int32_t ShowBarcodeForm(std::int32_t) override { return 0; }
    void CreateDemoData() override {}
    void RefreshNewOwnerCombo() override {}
};

class TIdleBasketWindows : public IBasketWindows
{
public:
    void ToggleBasketForm() override {}
    // Stays false even after ToggleBasketForm or ShowBasketForm, since neither records anything.
    bool BasketVisible() const override { return false; }
    void HideBasketForm() override {}
    void RememberCurrentItem() override {}
    void ShowDoubleLockForm(std::int32_t) override {}
    void ApplyBasketLanguage() override {}
    bool AddHoldingToBasket(const TOwnerInfo&, bool) override { return false; }
    bool AddRecordToBasket(std::int32_t, bool) override { return false; }
    void ShowBasketForm() override {}
    bool TakeBackAllOfHolder(std::int32_t) override { return false; }
};

class TIdleMasterDataPages : public IMasterDataPages
{
public:
    bool KeysCanDuplicate() const override { return false; }
    void NewKeyRing() override {}
    void SetNameDisplay(int) override {}
    bool DoorsPageKey(int, bool) override { return false; }
    TRecordJump ShowFindForm() override { return {}; }
    void ShowKeyHolding(std::int32_t, std::int32_t) override {}
    void LinkToExtraDB() override {}
    bool AddLinkedFile(int, std::int32_t) override { return false; }
    void UpdateLinkedFilesLine(int, std::int32_t) override {}
};

class TIdleImportViews : public IImportViews
{
public:
    void ImportLockingPlanSheet() override {}
    void ImportKwdFile() override {}
    void ImportXmlFile() override {}
    void ExecuteImportForm(int, int) override {}
    void RunImportJournalDialog() override {}
    // Answers true although nothing is imported, so a test of the false branch has to override it.
    bool RunAutoImport() override { return true; }
};

class TIdleAdminViews : public IAdminViews
{
public:
    void ChooseDataFolder() override {}
    void ShowDBExport() override {}
    void ExportInventorySheet() override {}
    void ImportInventorySheet() override {}
    void ShowRelationsForm() override {}
    void ShowKeySystemsForm() override {}
    void ShowSettingsFrame(int) override {}
    std::int32_t ShowPlanForm() override { return 0; }
    void ShowDemoDataForm() override {}
    bool ShowRenameForm() override { return false; }
    void ShowSpecialFunctions() override {}
    void ShowChangeLogAll() override {}
    TRecordJump ShowKeysAndHolders() override { return {}; }
    void ShowOnlyThisHouse(std::int32_t, bool) override {}
    void OnlyThisHouseDefaults() override {}
};

// Counts the keys page's issue calls and answers with `answer`.
class TCountingKeysPage : public IKeysPageActions
{
public:
    bool IssueCurrentKey() override
    {
        // Counted before the answer is given, so refused calls count too: with answer false, two
        // calls leave issued at 2.
        ++issued;
        return answer;
    }
    // Neither counted in issued nor steered by answer.
    bool NewKeyForDoor(std::int32_t, std::int32_t) override { return false; }
    // Nothing here sets it back to 0, so an object used for several steps keeps adding up.
    int issued = 0;
    // Read afresh at each call, so a test may change it between two issues.
    bool answer = true;
};

} // namespace testsupport
