/*
 * Replaces markup characters in text with entities, one code unit at a time. Both string widths
 * share one template, which asks entityOf about each unit: a non-empty answer is appended in its
 * place, otherwise the unit itself is copied unless it was marked as dropped. The append functions
 * add to what the string already holds, the others build a new one.
 */
#include "foundation/MarkupEscape.h"

#include <type_traits>

namespace
{

// The entity that stands for c; empty when c passes unchanged. dropped is set when c is left out instead.
std::string_view entityOf(char32_t c, const TMarkupEscape& form, bool& dropped)
{
    dropped = false;
    switch (c) {
    case U'&':
        return "&amp;";
    case U'<':
        return "&lt;";
    case U'>':
        return "&gt;";
    case U'\'':
        return form.apostrophe ? "&apos;" : std::string_view();
    case U'"':
        return form.quote ? "&quot;" : std::string_view();
    default:
        break;
    }
    // Bytes of a multi-byte UTF-8 character are 0x80 or more and leave here, so such a character
    // stays whole.
    if (c >= 0x20)
        return {};
    switch (form.controls) {
    case TMarkupEscape::Controls::Keep:
        return {};
    case TMarkupEscape::Controls::DropButTab:
        dropped = c != U'\t';
        return {};
    case TMarkupEscape::Controls::NulAndLineRefs:
        return c == 0 ? "&#0;" : c == U'\n' ? "&#10;" : c == U'\r' ? "&#13;" : std::string_view();
    }
    return {};
}

template <class Char>
void appendEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> text, const TMarkupEscape& form)
{
    for (const Char c : text) {
        bool dropped = false;
        // The unsigned step keeps the byte 0xC3 at 195 instead of sign-extending it to 0xFFFFFFC3
        // where char is signed.
        const std::string_view entity =
            entityOf(static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c)), form, dropped);
        if (!entity.empty())
            out.append(entity.begin(), entity.end());
        else if (!dropped)
            out += c;
    }
}

} // namespace

void appendMarkupEscaped(std::string& out, std::string_view text, TMarkupEscape form)
{
    appendEscaped(out, text, form);
}

void appendMarkupEscaped(std::u16string& out, std::u16string_view text, TMarkupEscape form)
{
    appendEscaped(out, text, form);
}

std::string markupEscaped(std::string_view text, TMarkupEscape form)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, form);
    return out;
}

std::u16string markupEscaped(std::u16string_view text, TMarkupEscape form)
{
    std::u16string out;
    out.reserve(text.size());
    appendEscaped(out, text, form);
    return out;
}
