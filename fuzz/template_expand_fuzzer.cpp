// Converts the old "#Alias#" placeholders of any bytes and expands the result as a receipt template against an
// empty sampler: neither may crash, and an expansion either succeeds or names the line of its first fault.
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "tables/FieldCatalogue.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

class SilentHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest&) override { return {mrOk, {}, false}; }
};

bool prepared()
{
    static const bool ready = [] {
        static SilentHost host;
        setDialogHost(&host);
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        return LoadFieldCatalogue(FieldCatalogue, true);
    }();
    return ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!prepared())
        std::abort();
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)ConvertAliasPlaceholders(text);
    TValuesSampler sampler;
    sampler.ZeroDocNumber = true; // no database: a document number is never drawn
    std::string result;
    int structuralLine = 0;
    int unknownLine = 0;
    std::string unknown;
    ExpandTemplate(result, text, &sampler, structuralLine, unknownLine, unknown);
    if (!result.empty() && (structuralLine != 0 || unknownLine != 0))
        std::abort();
    if (!text.empty() && result.empty() && structuralLine == 0 && unknownLine == 0 &&
        text.find('<') == std::string::npos)
        std::abort(); // plain text without tags always comes through
    return 0;
}
