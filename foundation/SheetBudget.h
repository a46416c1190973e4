#pragma once
// What a sheet costs in memory while it is read: every cell's text with its string, every row, repeats included.
// A small file can claim a sheet of many gigabytes (repeated rows and cells, one long shared string used in many
// cells); every reader of a sheet charges its cells here and refuses the sheet as soon as they exceed
// kMaxSheetTextBytes, before the memory is taken.
#include "foundation/SpreadsheetRead.h"

#include <cstdint>
#include <functional>
#include <string>

// The largest sheet the formats allow: 1048576 rows, 16384 columns.
constexpr long kMaxSheetRowIndex = 1048575;
constexpr int kMaxSheetColumnIndex = 16383;

class TSheetBudget
{
public:
    static constexpr std::uint64_t kCellCost = sizeof(std::string);
    static constexpr std::uint64_t kRowCost = sizeof(TSheetRow);

    // Charges count times each bytes; false once the budget is exceeded or the read stopped (and from then on).
    bool charge(std::uint64_t count, std::uint64_t each)
    {
        if (!step())
            return false;
        const std::uint64_t left = kMaxSheetTextBytes - m_used;
        if (each != 0 && count > left / each) {
            m_exceeded = true;
            return false;
        }
        m_used += count * each;
        return true;
    }
    bool chargeCells(std::uint64_t count, std::size_t textSize) { return charge(count, kCellCost + textSize); }
    bool exceeded() const { return m_exceeded; }

    // A read in one piece lets its wait show itself through its charges: tick is called every kChargesPerTick of
    // them, and false from it stops the read.
    static constexpr std::uint64_t kChargesPerTick = 2048;
    void setTick(std::function<bool()> tick) { m_tick = std::move(tick); }
    // A step of the read that charges nothing (a shared string read); false as charge answers.
    bool step()
    {
        if (m_exceeded)
            return false;
        if (m_tick && ++m_charges % kChargesPerTick == 0 && !m_tick()) {
            m_stopped = m_exceeded = true;
            return false;
        }
        return true;
    }
    bool stopped() const { return m_stopped; }

private:
    std::function<bool()> m_tick;
    std::uint64_t m_charges = 0;
    bool m_stopped = false;
    std::uint64_t m_used = 0;
    bool m_exceeded = false;
};
