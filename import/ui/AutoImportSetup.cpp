/*
 * Lets the unattended import drive the table-import window through the IAutoImportForm interface.
 * Calls are passed on to the window's model, and the window is redrawn after a profile is loaded
 * or the data cleared. The adapter only borrows the window, so it can live on the stack for one
 * run.
 */
#include "import/ui/AutoImportSetup.h"

#include "import/AutoImport.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "import/ui/ImportForm.h"
#include "tables/FieldCatalogue.h"
#include "shell/ShellSession.h"
#include "store/ItemKinds.h"

namespace
{

// The table-import window as the unattended import uses it: shown for the time of the import, its table freed
// afterwards.
class TWindowAutoImportForm : public IAutoImportForm
{
public:
    bool prepare(bool quiet) override
    {
        // Must come before the other calls: only visible and setVisible allow for a window not yet
        // fetched.
        m_form = importForm();
        return m_form->PrepareImportForm(quiet) && FieldCatalogue.loaded();
    }
    bool visible() const override { return m_form && m_form->isVisible(); }
    void setVisible(bool visible) override
    {
        if (m_form)
            m_form->setVisible(visible);
    }
    bool loadProfile(const std::string& profileFile, bool quiet, std::string& unreadFile) override
    {
        const bool loaded = m_form->model().loadProfile(profileFile, true, quiet);
        // A file is named only after a failed load, so an older name cannot be taken for a new
        // failure.
        unreadFile = loaded ? std::string() : m_form->model().unreadFile();
        m_form->ShowModelState();
        return loaded;
    }
    int profileKind() const override { return m_form->model().kind(); }
    bool removesUnlistedPersons() const override { return m_form->model().options.removeUnlistedPersons; }
    bool runImportPass(bool quiet) override
    {
        // The window may be visible during the pass; disabled, it takes no input that could change
        // the model meanwhile.
        m_form->setEnabled(false);
        const bool ok = RunImportPass(m_form->model(), false, quiet);
        m_form->setEnabled(true);
        return ok;
    }
    std::vector<std::string> passFailures() const override { return m_form->model().passFailures; }
    void clearData() override
    {
        m_form->model().clearTable();
        m_form->model().setImportEnabled(false);
        m_form->ShowModelState();
    }

private:
    TImportForm* m_form = nullptr;
};

} // namespace

bool RunAutoImportOfSession()
{
    TWindowAutoImportForm form;
    return AutoImport(form, shellSession().AutoImportFileName, true);
}
