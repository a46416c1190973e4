#include "import/ui/ImportSetup.h"

#include "import/ui/AutoImportSetup.h"
#include "import/ui/ImportForm.h"
#include "import/ui/ImportPlanForm.h"
#include "import/ui/ImportViewSlots.h"
#include "import/ui/PlanImportWindows.h"
#include "shell/FeatureServices.h"

namespace
{

template <class... A> void callOrNotice(const std::function<void(A...)>& slot, A... args)
{
    if (slot)
        slot(args...);
    else
        showNotAvailable();
}

class TImportViews : public IImportViews
{
public:
    TImportViewSlots windows;

    void ImportLockingPlanSheet() override { callOrNotice(windows.ImportLockingPlanSheet); }
    void ImportKwdFile() override { callOrNotice(windows.ImportKwdFile); }
    void ImportXmlFile() override { callOrNotice(windows.ImportXmlFile); }
    void ExecuteImportForm(int page, int kind) override { callOrNotice(windows.ExecuteImportForm, page, kind); }
    void RunImportJournalDialog() override { callOrNotice(windows.RunImportJournalDialog); }
    bool RunAutoImport() override
    {
        if (windows.RunAutoImport)
            return windows.RunAutoImport();
        showNotAvailable();
        return false;
    }
};

} // namespace

namespace
{
TImportViews& views()
{
    static TImportViews instance;
    return instance;
}
} // namespace

bool ImportViewsComplete()
{
    return views().windows.complete();
}

void InstallImportViews()
{
    TImportViews& views = ::views();
    InstallPlanImportWindows(views.windows);
    InstallTableImportWindow(views.windows);
    InstallAutoImport(views.windows);
    InstallImportPlanForm(views.windows);
    installService<IImportViews>(&views);
}
