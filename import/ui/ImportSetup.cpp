/*
 * Joins the import service to the import windows: an adapter without state forwards each call to a
 * free function.
 */
#include "import/ui/ImportSetup.h"

#include "import/ImportHandoverRows.h"
#include "import/ImportKwd2015Unit.h"
#include "import/ImportXmlUnit.h"
#include "import/ui/AutoImportSetup.h"
#include "import/ui/BookingUnit.h"
#include "import/ui/ImportForm.h"
#include "import/ui/ImportPlanForm.h"
#include "import/ui/PlanImportWindows.h"
#include "shell/FeatureServices.h"

namespace
{

class TImportViews : public IImportViews
{
public:
    void ImportLockingPlanSheet() override { (void)ExecuteImportPlanForm(); }
    // The leading :: reaches the free function; without it the member would call itself without
    // end.
    void ImportKwdFile() override { (void)::ImportKwdFile(); }
    void ImportXmlFile() override { (void)::ImportXmlFile(); }
    // Only kind is passed on; the first argument has no effect.
    void ExecuteImportForm(int, int kind) override { (void)::ExecuteImportForm(kind); }
    void RunImportJournalDialog() override { ::RunImportJournalDialog(); }
    bool RunAutoImport() override { return RunAutoImportOfSession(); }
};

} // namespace

void InstallImportViews()
{
    // Before any window opens: the table import carries out handover rows (kind 15) through this step.
    InstallHandoverRows();
    InstallPlanImportWindows();
}

IImportViews& importViewsService()
{
    // Created on the first call and kept until the program exits.
    static TImportViews instance;
    return instance;
}
