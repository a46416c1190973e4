// Sorting a table by one column: keys fold German umlauts and upper-case the text, so that "Übung" sorts as
// "UEBUNG" and case does not matter; digit runs are padded so that "Raum 9" comes before "Raum 10".
#include "foundation/Utf16.h"
#include "tables/TableUnit.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Runs before upper-casing, so both cases are listed; a letter written as a base letter plus a
// combining mark passes unchanged.
std::u16string foldUmlauts(std::u16string_view s)
{
    std::u16string out;
    out.reserve(s.size() + 8);
    for (char16_t c : s) {
        switch (c) {
        case u'\u00C4':
            out += u"AE";
            break;
        case u'\u00D6':
            out += u"OE";
            break;
        case u'\u00DC':
            out += u"UE";
            break;
        case u'\u00E4':
            out += u"ae";
            break;
        case u'\u00F6':
            out += u"oe";
            break;
        case u'\u00FC':
            out += u"ue";
            break;
        case u'\u00DF':
            out += u"ss";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The fixed width makes text order equal number order: 10 ends in 0A and comes before 255, which
// ends in FF. Negative values are written as unsigned and so come after the positive ones.
std::string hex16(std::int64_t value)
{
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::u16string upperCaseFull(const std::u16string& s)
{
    const QString upper = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toUpper();
    return {reinterpret_cast<const char16_t*>(upper.utf16()), static_cast<std::size_t>(upper.size())};
}

// Compares by code unit and reads both rows unchecked, so callers take null entries out first. The
// keys must come from an earlier MakeSortKeys; a later cell change does not renew them.
bool keyLess(const TObject* a, const TObject* b)
{
    return static_cast<const TTableRow*>(a)->SortKey < static_cast<const TTableRow*>(b)->SortKey;
}

} // namespace

// The tags follow the text, so they decide between rows of equal text; without a cell at col they
// are the whole key.
std::u16string TableRowSortKey(const TTableRow& row, int col, bool withTag1, bool withTag2)
{
    const TTableCell* cell = col >= 0 ? row.cell(col) : nullptr;
    std::string key = cell ? cell->GetSortText() : std::string();
    if (withTag1)
        key += hex16(row.Tag1);
    if (withTag2)
        key += hex16(row.Tag2);
    return upperCaseFull(foldUmlauts(utf8ToUtf16(key)));
}

void TTable::MakeSortKeys(int col, bool withTag1, bool withTag2)
{
    // A key written to a row made on demand would be lost with that row.
    holdAllRows();
    for (int i = HeaderRowCount(); i < count(); ++i) {
        TTableRow* r = row(i);
        if (!r)
            continue;
        (void)r->GetCell(col);
        r->SortKey = TableRowSortKey(*r, col, withTag1, withTag2);
    }
}

// One stable sort gives the order of the specified bucket sort (first code unit, then a stable sort within).
void TTable::SortRows()
{
    holdAllRows();
    const int first = HeaderRowCount();
    // Whatever follows the leading headings is sorted, footers included; BubbleSortRows leaves the
    // footers at the end.
    std::vector<TObject*> rows(begin() + first, end());
    rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
    std::stable_sort(rows.begin(), rows.end(), keyLess);
    // The same row objects are added back below, so this relies on setCount not freeing the rows
    // it cuts off.
    setCount(first);
    for (TObject* r : rows)
        (void)add(r);
}

void TTable::BubbleSortRows()
{
    holdAllRows();
    const int first = HeaderRowCount();
    const int last = count() - FooterRowCount();
    if (last - first < 2)
        return;
    std::vector<TObject*> rows(begin() + first, begin() + last);
    rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
    std::stable_sort(rows.begin(), rows.end(), keyLess);
    // Copied before the list is cut. With one heading, three body rows and one footer, rows 1 to 3
    // are sorted and row 4 is added back last.
    const std::vector<TObject*> footers(begin() + last, end());
    setCount(first);
    for (TObject* r : rows)
        (void)add(r);
    for (TObject* r : footers)
        (void)add(r);
}
