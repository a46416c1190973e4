/*
 * Settles a block's width from whichever slots are set and from CSS lengths read at each call
 * through the pointers setCss keeps, so those lengths must outlive their use.
 */
#include "render/WidthResolver.h"

#include <algorithm>

namespace
{

const TCssLength* usable(const TCssLength* length)
{
    return length && length->kind == TCssLength::kLength && length->resolved ? length : nullptr;
}

} // namespace

// The extras return to 0 as well, so setExtras must follow.
void TWidthResolver::clear()
{
    *this = TWidthResolver();
}

void TWidthResolver::setCss(const TCssLength* width, const TCssLength* minWidth, const TCssLength* maxWidth)
{
    m_width = width;
    m_minWidth = minWidth;
    m_maxWidth = maxWidth;
}

std::int32_t TWidthResolver::resolve(std::int32_t mode) const
{
    std::int32_t r = valueOf(slotOwn);
    if (mode == minimum || mode == maximum) {
        // Returning here skips the CSS limits below, so a cell keeps its column's width even
        // against its own max-width.
        if (isSet(slotAssigned))
            return m_values[slotAssigned];
        const Slot content = mode == minimum ? slotMinContent : slotMaxContent;
        if (isSet(content))
            r = std::max(r, m_values[content]);
    }
    if (const TCssLength* width = usable(m_width))
        r = std::max(r, width->value);
    if (const TCssLength* maxWidth = usable(m_maxWidth))
        r = std::min(r, maxWidth->value);
    // Coming last, min-width beats a smaller max-width: 300 with max 200 and min 250 gives 200,
    // then 250.
    if (const TCssLength* minWidth = usable(m_minWidth))
        r = std::max(r, minWidth->value);
    return r;
}

void TWidthResolver::assign(std::int32_t outerWidth)
{
    set(slotAssigned, outerWidth - m_extras);
}

std::optional<std::int32_t> TWidthResolver::assignedOuter() const
{
    if (!isSet(slotAssigned))
        return std::nullopt;
    return m_values[slotAssigned] + m_extras;
}
