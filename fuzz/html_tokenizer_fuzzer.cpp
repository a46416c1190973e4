// Tokenizes any bytes as HTML and decodes the entities of every text run and attribute: neither may crash, read
// outside the text, or turn references into invalid UTF-8.
#include "foundation/Utf16.h"
#include "render/HtmlEntities.h"
#include "render/XmlAsListUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// A decoded text that differs from its input was re-encoded and must be well-formed, lone surrogates included.
void checkDecoded(std::string_view input)
{
    const std::string decoded = decodeEntities(input);
    if (decoded != input && !isWellFormedUtf8(decoded))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TXmlList list;
    list.parse(text, true);
    for (const auto& e : list) {
        if (e->start < 1 || e->end > static_cast<std::int32_t>(size) + 1 || e->line < 1)
            std::abort();
        if (e->startPartner && e->startPartner->endPartner != e.get())
            std::abort();
        checkDecoded(e->text());
        for (const auto& [name, value] : e->attributes) {
            checkDecoded(value);
            (void)e->getAttribute(name, true);
        }
        (void)e->textChild();
        (void)e->nextElement(false);
    }
    checkDecoded(text);
    return 0;
}
