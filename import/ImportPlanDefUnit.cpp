/*
 * Keeps the user's area definitions as a flat list of records, each tying a kind and index to a
 * title cell, a data cell or both. The Define methods go through recordOf, which finds or creates
 * the record, while the query methods scan the list and skip positions that are not set.
 * SaveToFile and LoadFromFile turn the list into tab-separated lines and back, with titles passing
 * through EncodePisTitle and DecodePisTitle. One shared list lives behind IndiDefs; creating it
 * does not read the settings, so LoadPlanSettings has to be called for that.
 */
#include "import/ImportPlanDefUnit.h"

#include "foundation/CharRefs.h"
#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SLUnit.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "tables/ExcelUnit.h"
#include "tables/FileRefusals.h"
#include "tables/GridCells.h"

#include <charconv>
#include <memory>

namespace
{

TLngUnitTexts& planDefTexts()
{
    static TLngUnitTexts table("ImportPlanDefUnit", {{1, "Bitte wählen Sie für welche Daten die Definition gilt"},
                                                     {2, "manuelle Definition: Daten"},
                                                     {3, "manuelle Definition: Überschrift"}});
    return table;
}

std::unique_ptr<TIndiDefList>& globalDefs()
{
    // Held by pointer so that "not made yet" differs from "made but empty"; IndiDefsExist can ask
    // without creating the list.
    static std::unique_ptr<TIndiDefList> defs;
    return defs;
}

// A missing field or one that is not a whole number gives 0.
std::int32_t numberField(std::string_view text)
{
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field has to be consumed, so "12x" gives 0 rather than 12. A minus sign is
    // accepted, which lets the stored "-1" of an unset position read back unchanged.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return 0;
    return value;
}

// The text up to the next tab; the rest moves past it (the last field is the rest of the line).
std::string_view nextField(std::string_view& rest)
{
    const std::size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    // Without the npos test, tab + 1 would wrap to 0 and rest would never shrink. Once rest is
    // empty, further calls give empty fields, which numberField turns into 0.
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return field;
}

} // namespace

std::string PlanDefText(int n)
{
    return planDefTexts().text(n);
}

TIndiDefList& IndiDefs()
{
    if (!globalDefs())
        globalDefs() = std::make_unique<TIndiDefList>();
    return *globalDefs();
}

bool IndiDefsExist()
{
    return globalDefs() != nullptr;
}

void FreeIndiDefs()
{
    // References obtained earlier from IndiDefs dangle after this; the next IndiDefs call starts
    // with a new, empty list.
    globalDefs().reset();
}

std::string PlanSettingsFile()
{
    // The file name is appended directly, so dataPath has to end with its separator. An empty
    // result tells the callers to do no file access.
    return gPgmSet.dataPath.empty() ? std::string() : gPgmSet.dataPath + kPlanSettingsFileName;
}

void LoadPlanSettings(TIndiDefList& defs)
{
    if (const std::string path = PlanSettingsFile(); !path.empty())
        (void)defs.LoadFromFile(path);
}

bool SavePlanSettings(const TIndiDefList& defs)
{
    const std::string path = PlanSettingsFile();
    return !path.empty() && defs.SaveToFile(path);
}

bool SaveDefsAs(TIndiDefList& defs, const std::string& path)
{
    // Must come before SaveToFile, which writes a "P" line whenever this path is set. If saving
    // fails, the path stays empty.
    defs.LastDefFile.clear();
    if (!defs.SaveToFile(path))
        return false;
    defs.LastDefFile = path;
    return true;
}

std::string EncodePisTitle(const std::string& utf8)
{
    // References are counted in UTF-16 units, so a character beyond the basic plane becomes two of
    // them, one per surrogate.
    const std::u16string text = utf8ToUtf16(utf8);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // "Tür" becomes "T&#252;r" and "A&#1" becomes "A&#38;#1", while "R&D" stays as it is. Tabs
        // and line breaks are encoded too, so a title cannot split its line or shift the fields
        // behind it.
        if (c < 32 || c > 127 || (c == u'&' && i + 1 < text.size() && text[i + 1] == u'#'))
            out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string DecodePisTitle(const std::string& stored)
{
    return decodeOrConvertUtf8(stored);
}

// Returns the first record of this kind and index, or appends one with all positions at -1. The
// reference points into the vector and is valid until records are next added or removed.
TIndiDefRec& TIndiDefList::recordOf(std::uint8_t kind, std::int32_t index)
{
    for (auto& r : m_items)
        if (r.Kind == kind && r.Index == index)
            return r;
    TIndiDefRec rec;
    rec.Kind = kind;
    rec.Index = index;
    m_items.push_back(rec);
    return m_items.back();
}

void TIndiDefList::DefineTitle(std::uint8_t kind, std::int32_t index, const TGridCells& grid, int col, int row)
{
    const std::string text(trimBlanks(CellTextOnOneLine(grid.cell(col, row))));
    // Leaving before recordOf means a blank cell neither creates an empty record nor overwrites a
    // title defined earlier.
    if (text.empty())
        return;
    TIndiDefRec& rec = recordOf(kind, index);
    rec.TitleText = text;
    rec.TitleCol = col;
    rec.TitleRow = row;
}

void TIndiDefList::DefineData(std::uint8_t kind, std::int32_t index, int col, int row)
{
    TIndiDefRec& rec = recordOf(kind, index);
    rec.DataCol = col;
    rec.DataRow = row;
}

void TIndiDefList::DefineNothing(int col, int row)
{
    // Runs backwards so that erasing a record does not shift those still to be visited.
    for (std::size_t i = m_items.size(); i-- > 0;) {
        TIndiDefRec& rec = m_items[i];
        bool changed = false;
        if (rec.DataCol == col && rec.DataRow == row) {
            rec.DataCol = -1;
            rec.DataRow = -1;
            changed = true;
        }
        if (rec.TitleCol == col && rec.TitleRow == row) {
            rec.TitleCol = -1;
            rec.TitleRow = -1;
            rec.TitleText.clear();
            changed = true;
        }
        // A record goes once it has neither title text nor data cell. With data at column 3, row 5
        // and a title at column 3, row 4, clearing the data cell keeps the record for its title;
        // clearing the title cell as well removes it.
        if (changed && rec.TitleText.empty() && rec.DataCol < 0)
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::int32_t TIndiDefList::DataColumnOf(std::uint8_t kind, std::int32_t index) const
{
    // Both 0 and -1 count as not set here. The search continues past such a record, because
    // loading and append can add several with the same kind and index.
    for (const auto& r : m_items)
        if (r.Kind == kind && r.Index == index && r.DataCol > 0)
            return r.DataCol;
    return -1;
}

std::int32_t TIndiDefList::DataRowOf(std::uint8_t kind, std::int32_t index) const
{
    for (const auto& r : m_items)
        if (r.Kind == kind && r.Index == index && r.DataRow > 0)
            return r.DataRow;
    return -1;
}

std::string TIndiDefList::TitleTextOf(std::uint8_t kind, std::int32_t index) const
{
    for (const auto& r : m_items)
        if (r.Kind == kind && r.Index == index && !r.TitleText.empty())
            return r.TitleText;
    return {};
}

std::int32_t TIndiDefList::FirstDataRowOfDefs() const
{
    std::int32_t result = -1;
    // Takes the smallest set row: data rows 7, -1 and 5 give 5. The result is -1 when no column
    // definition has a data row.
    for (const auto& r : m_items)
        if (r.Kind == kDefKindColumn && r.DataRow > 0 && (result < 0 || r.DataRow < result))
            result = r.DataRow;
    return result;
}

std::int32_t TIndiDefList::FirstGroupDataColOfDefs() const
{
    std::int32_t result = -1;
    for (const auto& r : m_items)
        if (r.Kind == kDefKindGroupRow && r.DataCol > 0 && (result < 0 || r.DataCol < result))
            result = r.DataCol;
    return result;
}

std::int32_t TIndiDefList::LastTitleRowOfDefs() const
{
    std::int32_t result = -1;
    for (const auto& r : m_items)
        if (r.Kind == kDefKindColumn && r.TitleRow > result)
            result = r.TitleRow;
    return result;
}

std::int32_t TIndiDefList::LastGroupTitleColOfDefs() const
{
    std::int32_t result = -1;
    // The counterpart for group rows takes the largest title column, so titles in columns 2 and 4
    // give 4.
    for (const auto& r : m_items)
        if (r.Kind == kDefKindGroupRow && r.TitleCol > 0 && r.TitleCol > result)
            result = r.TitleCol;
    return result;
}

std::uint8_t TIndiDefList::KindAt(int col, int row) const
{
    // The first matching record decides when several share the cell; 0 means that no definition
    // touches it.
    for (const auto& r : m_items)
        if ((r.DataCol == col && r.DataRow == row) || (r.TitleCol == col && r.TitleRow == row))
            return r.Kind;
    return 0;
}

std::string TIndiDefList::HintAt(int col, int row) const
{
    std::string hint;
    for (const auto& r : m_items) {
        if (r.DataCol == col && r.DataRow == row)
            hint += PlanDefText(2) + "\n";
        if (r.TitleCol == col && r.TitleRow == row)
            hint += PlanDefText(3) + "\n";
    }
    return hint;
}

void TIndiDefList::AddAutoTitle(std::uint8_t kind, int col, int row)
{
    // Appends without looking for an existing record and leaves Index at 0. Having no text and no
    // data cell, the record is passed over by TitleTextOf and DataColumnOf, but KindAt finds it
    // and its title position counts in the last-title queries.
    TIndiDefRec rec;
    rec.Kind = kind;
    rec.TitleCol = col;
    rec.TitleRow = row;
    m_items.push_back(rec);
}

bool TIndiDefList::SaveToFile(const std::string& path) const
{
    TStringList lines;
    lines.add(std::string(1, '\x01'));
    lines.add("A\tLPIS");
    if (!LastDefFile.empty())
        lines.add("P\t" + LastDefFile);
    if (!LastTableFile.empty())
        lines.add("E\t" + LastTableFile);
    // Field order must match the reads in LoadFromFile. Kind 1, index 2, title "Tür", data cell
    // 3/5 and title cell 3/4 give the fields C, 1, 2, T&#252;r, 3, 5, 3, 4.
    for (const auto& r : m_items)
        lines.add("C\t" + std::to_string(r.Kind) + "\t" + std::to_string(r.Index) + "\t" + EncodePisTitle(r.TitleText) +
                  "\t" + std::to_string(r.DataCol) + "\t" + std::to_string(r.DataRow) + "\t" +
                  std::to_string(r.TitleCol) + "\t" + std::to_string(r.TitleRow));
    return saveToFile_asAnsi(&lines, path);
}

bool TIndiDefList::LoadFromFile(const std::string& path, std::string* reason)
{
    TStringList lines;
    if (const Status loaded = loadFileToStringlist(path, &lines, true, true, 0, LineEnds::CrOrLf);
        loaded != Status::Ok) {
        if (reason)
            *reason = FileStatusText(loaded);
        return false;
    }
    // Placed after the successful read so that an unreadable file leaves the list alone. It
    // empties the records but not the two paths, which keep their values if the file has no "P" or
    // "E" line.
    Clear();
    std::string fileType;
    for (int i = 0; i < lines.count(); ++i) {
        const std::string_view line = trimBlanks(std::string_view(lines[i]));
        std::string_view rest;
        std::string_view tag = line;
        if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
            tag = line.substr(0, tab);
            rest = line.substr(tab + 1);
        }
        // Skips blank lines and longer tags; unknown one-character tags fall through to the
        // default case.
        if (tag.size() != 1)
            continue;
        switch (tag[0]) {
        case 'A':
            fileType = nextField(rest);
            break;
        case 'P':
            LastDefFile = nextField(rest);
            break;
        case 'E':
            LastTableFile = nextField(rest);
            break;
        case 'C': {
            TIndiDefRec rec;
            // Each nextField call advances rest, so these statements have to stay in the file's
            // field order.
            rec.Kind = static_cast<std::uint8_t>(numberField(nextField(rest)));
            rec.Index = numberField(nextField(rest));
            rec.TitleText = DecodePisTitle(std::string(nextField(rest)));
            rec.DataCol = numberField(nextField(rest));
            rec.DataRow = numberField(nextField(rest));
            rec.TitleCol = numberField(nextField(rest));
            rec.TitleRow = numberField(nextField(rest));
            m_items.push_back(rec);
            break;
        }
        default:
            break;
        }
    }
    // Checked after the loop, so the "A" line may stand anywhere; records collected from a file of
    // another type are dropped again.
    if (fileType != "LPIS") {
        Clear();
        if (reason)
            *reason = FileReasonText(TFileReason::NotADefinition);
        return false;
    }
    return true;
}
