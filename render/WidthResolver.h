#pragma once
// How a block's width follows from its own width, its content's minimum and maximum, a width assigned by a table
// and its CSS width, min-width and max-width.
#include "render/CssValues.h"

#include <cstdint>
#include <optional>

class TWidthResolver
{
public:
    enum Mode : std::int32_t { minimum = 0, maximum = 1, cssOnly = 2 };

    // Empties every slot and forgets the CSS values.
    void clear();
    void setExtras(std::int32_t horizontalExtras) { m_extras = horizontalExtras; }
    std::int32_t extras() const { return m_extras; }
    void setOwnWidth(std::int32_t value) { set(slotOwn, value); }
    void setMinContent(std::int32_t value) { set(slotMinContent, value); }
    void setMaxContent(std::int32_t value) { set(slotMaxContent, value); }
    std::int32_t minContent() const { return valueOf(slotMinContent); }
    // The block's CSS values; only lengths resolved to device units count.
    void setCss(const TCssLength* width, const TCssLength* minWidth, const TCssLength* maxWidth);

    // The own width (or 0); in modes minimum and maximum an assigned width wins at once, else the content width
    // of the mode raises it; then the CSS width raises it, max-width lowers it and min-width raises it again.
    std::int32_t resolve(std::int32_t mode) const;
    std::int32_t resolveOuter(std::int32_t mode) const { return resolve(mode) + m_extras; }
    // Assigned := outer width - extras.
    void assign(std::int32_t outerWidth);
    void clearAssigned() { m_set &= static_cast<std::uint8_t>(~(1u << slotAssigned)); }
    // Assigned + extras; nothing when nothing is assigned.
    std::optional<std::int32_t> assignedOuter() const;

private:
    // The slots: a value each and whether it is set, as bits side by side (a long table holds a resolver per cell).
    enum Slot : std::uint8_t { slotOwn = 0, slotMinContent = 1, slotMaxContent = 2, slotAssigned = 3 };
    bool isSet(Slot slot) const { return (m_set >> slot) & 1u; }
    std::int32_t valueOf(Slot slot) const { return isSet(slot) ? m_values[slot] : 0; }
    void set(Slot slot, std::int32_t value)
    {
        m_values[slot] = value;
        m_set |= static_cast<std::uint8_t>(1u << slot);
    }

    std::int32_t m_extras = 0;
    std::int32_t m_values[4] = {};
    std::uint8_t m_set = 0;
    const TCssLength* m_width = nullptr;
    const TCssLength* m_minWidth = nullptr;
    const TCssLength* m_maxWidth = nullptr;
};
