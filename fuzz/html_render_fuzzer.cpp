// Renders arbitrary HTML to PDF through the own engine of the HTML-to-PDF driver: it must end with a status code,
// never crash or hang. Inputs are bounded so that one run stays short; run it with -timeout to catch a hang.
#include "foundation/MsgDlgUnit.h"
#include "render/HtmlToPdf.h"

#include <cstdint>
#include <string>

namespace
{

class SilentHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest&) override { return {mrOk, {}, false}; }
};

// Longer inputs only make runs slower without reaching new code.
constexpr std::size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentHost host;
    setDialogHost(&host);
    if (size > kMaxInput)
        return -1;
    TRenderOrder order;
    order.html.assign(reinterpret_cast<const char*>(data), size);
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    if (isOk(result.code) && (!order.outputStream || order.outputStream->rfind("%PDF-", 0) != 0))
        __builtin_trap(); // success must come with a PDF
    return 0;
}
