// The rows of an old binary workbook as the helper program hands them over, and the cell texts it makes; compiled
// into the program and into the helper ("clavora-xls"), so that this file includes nothing but the standard library.
#include "foundation/XlsReader.h"
#include "foundation/XlsxSteps.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xlsx
{

// Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3". The exponent form starts at 1e+15,
// and the longest result, with sign, point and a three-digit exponent, has 22 characters and fits
// the buffer.
std::string numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return "0"; // never "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

} // namespace xlsx

std::string germanDateOrder(std::string_view iso)
{
    // The length test comes first, so the two hyphen positions exist when they are read.
    // "2024-03-05 14:30" becomes "05.03.2024 14:30"; the digits themselves are not checked.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-')
        return std::string(iso);
    return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." + std::string(iso.substr(0, 4)) +
           std::string(iso.substr(10));
}

namespace
{

// Shifting makes the byte order independent of the machine: 300 is written as 2C 01 00 00, which
// TXlsAnswerReader::take puts together again.
void appendCount(std::string& answer, std::size_t count)
{
    const auto value = static_cast<std::uint32_t>(count);
    for (int shift = 0; shift < 32; shift += 8)
        answer += static_cast<char>((value >> shift) & 0xFF);
}

} // namespace

// A row of "ab" and an empty cell takes 15 bytes: the mark, the count 2, the length 2 with its two
// letters, and the length 0. The end mark is not written here; the caller adds it after the last
// row.
void appendXlsAnswerRow(std::string& answer, const TSheetRow& row)
{
    answer += kXlsAnswerRow;
    appendCount(answer, row.size());
    for (const std::string& cell : row) {
        appendCount(answer, cell.size());
        answer += cell;
    }
}

bool TXlsAnswerReader::refuse(TSheetFault fault)
{
    m_fault = fault;
    return false;
}

void TXlsAnswerReader::nextCell()
{
    // m_cellsLeft counts the cells whose length has not been started. A row of two goes to
    // CellLength with 1 left, again with 0 left, then back to Kind.
    m_state = m_cellsLeft > 0 ? TState::CellLength : TState::Kind;
    if (m_cellsLeft > 0)
        --m_cellsLeft;
}

// A small state machine whose whole position lies in members, so the bytes may be cut anywhere,
// even inside a count or a UTF-8 character. The first fault sticks, and the rows read before it
// stay in the caller's list.
bool TXlsAnswerReader::take(std::string_view bytes)
{
    if (m_fault != TSheetFault::None)
        return false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        switch (m_state) {
        case TState::Ended:
            return refuse(TSheetFault::Damaged); // nothing may follow the end mark
        case TState::Kind:
            if (bytes[i] == kXlsAnswerEnd)
                m_state = TState::Ended;
            else if (bytes[i] == kXlsAnswerRow)
                m_state = TState::CellCount;
            else
                return refuse(TSheetFault::Damaged);
            ++i;
            break;
        case TState::CellCount:
        case TState::CellLength: {
            // Gathers a count across calls. The cast to unsigned keeps bytes from 0x80 up from
            // spreading their sign into the higher bits.
            m_word[m_wordBytes++] = static_cast<unsigned char>(bytes[i++]);
            if (m_wordBytes < 4)
                break;
            m_wordBytes = 0;
            const std::uint32_t value = m_word[0] | std::uint32_t(m_word[1]) << 8 | std::uint32_t(m_word[2]) << 16 |
                                        std::uint32_t(m_word[3]) << 24;
            if (m_state == TState::CellCount) {
                // Rows and cells beyond the largest sheet, or beyond the memory a sheet may take: refused before
                // anything is made for them.
                if (m_rows.size() > static_cast<std::size_t>(kMaxSheetRowIndex) || value > kMaxSheetColumnIndex + 1u ||
                    !m_budget.charge(1, TSheetBudget::kRowCost))
                    return refuse(TSheetFault::TooLarge);
                m_rows.emplace_back();
                m_cellsLeft = value;
                nextCell();
            } else {
                // The announced length is charged before any of the text arrives, so an oversized
                // cell is refused on its count alone.
                if (!m_budget.chargeCells(1, value))
                    return refuse(TSheetFault::TooLarge);
                m_rows.back().emplace_back();
                m_textLeft = value;
                if (m_textLeft > 0)
                    m_state = TState::CellText;
                else
                    nextCell();
            }
            break;
        }
        case TState::CellText: {
            // Takes what the cell still lacks or what this block still holds, whichever is less;
            // the rest of a long text comes with later calls.
            const std::size_t n = std::min<std::size_t>(m_textLeft, bytes.size() - i);
            m_rows.back().back().append(bytes.substr(i, n));
            i += n;
            m_textLeft -= static_cast<std::uint32_t>(n);
            if (m_textLeft == 0)
                nextCell();
            break;
        }
        }
    }
    return true;
}
