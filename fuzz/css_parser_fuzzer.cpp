// Parses any bytes as a style sheet, as a declaration list and as single values, and matches the rules against a
// small document: nothing may crash, overflow or read outside its text.
#include "foundation/ErrorUnit.h"
#include "render/CssFilesUnit.h"
#include "render/XmlAsListUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

// Sends the same bytes down three separate paths: a whole sheet whose rules are matched and whose
// tokens are converted, a declaration list that is then copied, and the parsers for single values.
// Most results are thrown away, so apart from the colour check a fault shows only as a crash or a
// sanitizer report. The document is built once and shared by all inputs; the other objects are
// made anew for each.
const TXmlList& document()
{
    // Never deleted, but still reachable through the static pointer, so a leak checker does not
    // report it.
    static const TXmlList* list = [] {
        auto* l = new TXmlList();
        l->parse("<div class=\"a b\"><p id=x class=a>t<span><b>u</b></span></p><td>v</td></div>", true);
        // Parents as the document layer sets them: the enclosing block containers.
        l->item(1)->parent = l->item(0);
        l->item(3)->parent = l->item(1);
        l->item(4)->parent = l->item(1);
        return l;
    }();
    return *list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Declared first so that it is destroyed after the objects that are given its address.
    TErrorList errors;
    TStyleFiles files(&errors);
    files.addFile()->parseCssText(text);
    const TLengthContext context{72, 500, 8};
    for (const auto& sheet : files)
        for (const auto& rule : *sheet) {
            for (const auto& e : document())
                (void)rule->selectors()->matches(*e);
            if (!rule->declarations())
                continue;
            for (const auto& v : *rule->declarations())
                for (int i = 0; i < v->tokenCount(); ++i) {
                    float device = 0;
                    std::int32_t points = 0;
                    float number = 0;
                    std::int32_t unit = 0;
                    (void)v->tokenToDevice(i, &context, device);
                    if (v->tokenAsLength(i, number, unit))
                        (void)deviceToPoints(number, unit, &context, points);
                }
        }

    TNamedValues values(&errors);
    values.addNamedValues(text, true);
    TNamedValues copies(&errors);
    values.appendCopiesTo(copies);

    float number = 0;
    std::int32_t unit = 0;
    std::int32_t points = 0;
    if (parseLength(text, number, unit))
        (void)deviceToPoints(number, unit, &context, points);
    TCssLength length;
    if (length.parse(text))
        (void)length.resolve(&context);
    TCssColor color;
    // A set colour must fit in 24 bits: 0xFFFFFF passes, 0x1000000 ends the run.
    if (parseCssColor(text, color) && color.state == colorSet && color.color > 0xFFFFFF)
        std::abort();
    std::int32_t index = 0;
    (void)parseDisplay(text, index);
    (void)propertyId(text);
    return 0;
}
