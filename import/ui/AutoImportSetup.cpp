#include "import/ui/AutoImportSetup.h"

#include "import/AutoImport.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "shell/FieldCatalogue.h"
#include "shell/ShellSession.h"

#include <memory>

namespace
{

// The table import's model as the unattended import uses it: prepared like the window, freed afterwards.
class TAutoImportForm : public IAutoImportForm
{
public:
    bool prepare(bool quiet) override
    {
        if (!LoadFieldCatalogue(FieldCatalogue, quiet) || !FieldCatalogue.loaded())
            return false;
        m_model = std::make_unique<TImportModel>(FieldCatalogue);
        m_model->prepare();
        return true;
    }
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool loadProfile(const std::string& profileFile, bool quiet) override
    {
        return m_model && m_model->loadProfile(profileFile, true, quiet);
    }
    int profileKind() const override { return m_model ? m_model->kind() : 0; }
    bool removesUnlistedPersons() const override { return m_model && m_model->options.removeUnlistedPersons; }
    bool runImportPass(bool quiet) override { return m_model && RunImportPass(*m_model, false, quiet); }
    void clearData() override { m_model.reset(); }

private:
    std::unique_ptr<TImportModel> m_model;
    bool m_visible = false;
};

} // namespace

bool RunAutoImportOfSession()
{
    TAutoImportForm form;
    return AutoImport(form, shellSession().AutoImportFileName, true);
}

void InstallAutoImport(TImportViewSlots& slots)
{
    InstallHandoverRows();
    slots.RunAutoImport = RunAutoImportOfSession;
}
