/*
 * Loads a TAB-separated catalogue of record fields and answers questions about it: finding a
 * field, listing fields for a choice, and fetching a field's value from the main database. Loading
 * runs from LoadFieldCatalogue, which picks the packed or the on-disk copy, down to
 * LoadFieldCatalogueText, which parses it. Entry 0 stands for the header line, so the searches
 * start at 1 and go in file order, the first match winning. Values take the other path: a TField
 * hands its DBField code and RefClass to FieldValueOfRecord, which either computes the text or
 * reads a stored field. The catalogue must be loaded before a search can find anything.
 */
#include "tables/FieldCatalogue.h"

#include "foundation/CsvFields.h"
#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PackedSysFiles.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"
#include "store/StockUnit.h"
#include "store/TextHelpers.h"

#include <charconv>
#include <vector>

namespace
{

constexpr int kMaxStoredCodeLength = 31;

// A whole decimal number within 0..maximum, else 0.
unsigned numberInRange(std::string_view text, unsigned maximum)
{
    // The end check rejects trailing characters: with maximum 255, "12" gives 12, while "12a",
    // "-1", "300" and an empty text give 0. A caller can't tell a written 0 from a rejected text.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > maximum)
        return 0;
    return value;
}

// Splits at LF and drops one CR before it. A final line break adds no line, but an empty line in
// between is kept: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The line's TAB-separated fields, unquoted and trimmed; a trailing TAB adds no field.
std::vector<std::string> normalisedFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string rest = line;
    std::string field;
    while (!rest.empty()) {
        nextCsvField(field, rest, '\t');
        fields.emplace_back(trimBlanks(field));
    }
    return fields;
}

// Each field gets a TAB after it, the last one too, so "a" and "b" become "a\tb\t". The header
// check compares against this form.
std::string joinWithTabs(const std::vector<std::string>& fields)
{
    std::string joined;
    for (const std::string& f : fields) {
        joined += f;
        joined += '\t';
    }
    return joined;
}

void reportLoadFailure(bool unattended, std::string_view logText, const std::string& message, const std::string& path)
{
    if (unattended)
        LogError(logText, path);
    else
        (void)showError(message + path);
}

} // namespace

TFields& FieldCatalogue = *new TFields; // lives for the whole run, like the catalogue it holds

// ---- TField ---------------------------------------------------------------------------------------------------

std::string TField::GetCaption(const TField* field, bool plural)
{
    if (!field)
        return {};
    // A name field that is still in use shows the word for its item kind, in singular or plural;
    // an obsolete one keeps its own translated caption.
    if (!field->Obsolete && (field->DBField == "n" || field->DBField == "(n12)"))
        return ItemKindWord(field->Class, plural).Text;
    return TranslateFromGerman(field->Caption).Text;
}

std::string TField::ValueOfRecord(const TField* field, std::int32_t record)
{
    return field ? FieldValueOfRecord(record, field->DBField, field->RefClass) : std::string();
}

// The field's Class is the index into the set, so the record of the field's own kind is used. A 0
// there ends as an empty text in FieldValueOfRecord.
std::string TField::ValueFromRecordSet(const TField* field, const TIdsByKind* recordsByKind)
{
    if (!field || !recordsByKind)
        return {};
    return ValueOfRecord(field, static_cast<std::int32_t>((*recordsByKind)[field->Class]));
}

// ---- TFields --------------------------------------------------------------------------------------------------

TField* TFields::FindById(std::uint16_t id) const
{
    for (int i = 1; i < count(); ++i)
        if (TField* f = field(i); f && f->ID == id)
            return f;
    return nullptr;
}

// The comparison is exact and loading stores FullName in lower case, so the caller must pass lower
// case, such as "user.name".
TField* TFields::FindByName(std::string_view fullName) const
{
    for (int i = 1; i < count(); ++i)
        if (TField* f = field(i); f && f->FullName == fullName)
            return f;
    return nullptr;
}

// FieldWord is stored in lower case as well, so fieldWord has to come in lower case.
TField* TFields::FindByClassAndWord(std::uint8_t kind, std::string_view fieldWord) const
{
    for (int i = 1; i < count(); ++i)
        if (TField* f = field(i); f && f->Class == kind && f->FieldWord == fieldWord)
            return f;
    return nullptr;
}

// Ignores ASCII case and lets the caller leave out the parentheses of a computed field: "R" finds
// "r" or "(r)", whichever comes first within the kind, while "(r)" finds only "(r)".
TField* TFields::FindByDbField(std::uint8_t kind, std::string_view code) const
{
    if (code.empty())
        return nullptr;
    const std::string lower = asciiLowerCopy(code);
    const std::string inParentheses = "(" + lower + ")";
    for (int i = 1; i < count(); ++i) {
        TField* f = field(i);
        if (!f || f->Class != kind)
            continue;
        const std::string dbField = asciiLowerCopy(f->DBField);
        if (dbField == lower || dbField == inParentheses)
            return f;
    }
    return nullptr;
}

// Kind 0 takes the fields of every kind. A field with several marks needs the permission for each
// of them: one both obsolete and virtual is listed only if both are allowed. The list is not
// cleared first, and the result counts just the entries added here.
int TFields::FillFieldList(std::uint8_t kind, bool allowObsolete, bool allowWriteOnly, bool allowVirtual,
                           bool allowReadOnly, TStringList& list) const
{
    int added = 0;
    for (int i = 1; i < count(); ++i) {
        TField* f = field(i);
        if (!f || (kind != 0 && f->Class != kind))
            continue;
        if ((f->Obsolete && !allowObsolete) || (f->WriteOnly && !allowWriteOnly) || (f->Virtual && !allowVirtual) ||
            (f->ReadOnly && !allowReadOnly))
            continue;
        (void)list.addObject(TranslateFromGerman(f->Caption).Text, f);
        ++added;
    }
    return added;
}

// The new field joins the catalogue while still blank; the loader then fills it through the
// returned pointer.
TField* TFields::AddField()
{
    auto* f = new TField;
    (void)add(f);
    return f;
}

// ---- loading --------------------------------------------------------------------------------------------------

bool LoadFieldCatalogueText(TFields& catalogue, const std::string& text, const std::string& path, bool unattended,
                            bool fromFile, bool hasBom)
{
    // A catalogue already loaded is left alone and counts as success, so repeated calls cost
    // nothing and keep the field pointers handed out earlier.
    if (catalogue.loaded())
        return true;
    // An empty text stands for a missing file; LoadFieldCatalogueFile empties the text after a
    // failed read to arrive here.
    if (text.empty()) {
        if (unattended)
            LogError("File not found:", path);
        else
            (void)showFileNotFound(path);
        return false;
    }
    // A missing byte order mark is only noted in the status log; loading goes on.
    if (fromFile && !hasBom && !unattended)
        logStatus(0, Status::FunctionCall, "LoadFieldCatalogue()", "Fields.csv without BOM", path);

    const std::vector<std::string> lines = splitLines(text);
    if (lines.size() < 2) {
        // No field below the header: the unattended import says why it stops.
        if (unattended)
            LogError("Invalid file format:", path);
        return false;
    }
    // Comparing the normalised header makes quotes and blanks around the column names irrelevant,
    // and starts_with accepts further columns to the right.
    if (!joinWithTabs(normalisedFields(lines[0])).starts_with(kFieldCatalogueHeader)) {
        reportLoadFailure(unattended, "Invalid file format:", "Wrong file version\r", path);
        return false;
    }

    // Cleared only after all checks have passed, so a refused text leaves the catalogue as it was.
    catalogue.clear();
    // This entry takes index 0, which the searches skip; without it they would miss the first real
    // field.
    TField* header = catalogue.AddField();
    header->Obsolete = header->ReadOnly = header->Virtual = true;
    std::string classWord;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> cells = normalisedFields(lines[l]);
        // A line may have fewer cells than the header; the absent ones read as empty. The empty
        // string is static because the lambda returns a reference.
        auto cell = [&cells](std::size_t i) -> const std::string& {
            static const std::string empty;
            return i < cells.size() ? cells[i] : empty;
        };
        TField* f = catalogue.AddField();
        f->Class = static_cast<std::uint8_t>(numberInRange(cell(0), 255));
        f->RefClass = static_cast<std::uint8_t>(numberInRange(cell(2), 255));
        f->FieldName = cell(3);
        f->Caption = f->FieldName;
        f->DBField = cell(4);
        f->Check = cell(5);
        f->DocVar = cell(6);
        // The status cell is searched for words, so one cell can set several marks, for example
        // "ReadOnly, virtual".
        const std::string status = asciiLowerCopy(cell(7));
        f->Obsolete = status.find("obsolete") != std::string::npos;
        f->ReadOnly = status.find("readonly") != std::string::npos;
        f->WriteOnly = status.find("writeonly") != std::string::npos;
        f->Virtual = status.find("virtual") != std::string::npos;
        f->ID = static_cast<std::uint16_t>(numberInRange(cell(8), 65535));
        // The class word carries over from line to line: after a line with "User", lines with an
        // empty cell stay "user" until another word replaces it or "-" ends it.
        if (cell(9) == "-")
            classWord.clear();
        else if (!cell(9).empty())
            classWord = asciiLowerCopy(cell(9));
        f->ClassWord = classWord;
        // Without both words FieldWord and FullName stay empty. With class word "user" and cell
        // "Name" the full name is "user.name".
        if (!cell(10).empty() && !classWord.empty()) {
            f->FieldWord = asciiLowerCopy(cell(10));
            f->FullName = classWord + "." + f->FieldWord;
        }
    }
    return true;
}

bool LoadFieldCatalogueFile(TFields& catalogue, const std::string& path, bool unattended)
{
    if (catalogue.loaded())
        return true;
    std::string text;
    Status status = Status::Ok;
    const BOMType bom = loadTextFile(text, path, status);
    // Drops whatever a failed read left behind, so that no partial text gets parsed.
    if (status != Status::Ok)
        text.clear();
    const bool hasBom = bom >= BOMType::bomUTF8;
    return LoadFieldCatalogueText(catalogue, text, path, unattended, true, hasBom);
}

// The packed copy comes first and the file below the program folder is read only when there is
// none. The path is built in both cases, since messages about a bad packed copy name it too.
bool LoadFieldCatalogue(TFields& catalogue, bool unattended)
{
    if (catalogue.loaded())
        return true;
    std::string packed = ReadSectionSysFile("MiscSysFiles", kFieldCatalogueRelative);
    // The copy below the program folder, where the program core's SystemFilePath finds its system files.
    std::string path = gPgmSet.programFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kFieldCatalogueRelative;
    if (!packed.empty()) {
        (void)decodeTextByBOM(packed);
        return LoadFieldCatalogueText(catalogue, packed, path, unattended, false, true);
    }
    return LoadFieldCatalogueFile(catalogue, path, unattended);
}

void PrintFieldsHook(const TTemplateSolutionRec&) {}

// ---- class words and values -----------------------------------------------------------------------------------

std::uint8_t ClassWordToKind(std::string_view word)
{
    // Only the part before the first dot counts, so a full name works as well: "Users.name"
    // becomes "users", then "user", and gives 1.
    if (const std::size_t dot = word.find('.'); dot != std::string_view::npos)
        word = word.substr(0, dot);
    std::string w = asciiLowerCopy(trimBlanks(word));
    if (w == "s")
        return 0;
    if (!w.empty() && w.back() == 's')
        w.pop_back();
    if (w == "user")
        return 1;
    if (w == "house")
        return 2;
    if (w == "door")
        return 3;
    if (w == "key")
        return 4;
    if (w == "person")
        return 5;
    // Tested as a prefix to take in longer forms such as "cylinder"; the same goes for "issu"
    // below.
    if (w == "lock" || w.starts_with("cyl"))
        return 6;
    if (w == "lockgroup")
        return 7;
    if (w == "depot")
        return 8;
    if (w == "keysystem")
        return 9;
    if (w == "handover" || w == "transfer" || w.starts_with("issu"))
        return 15;
    // An unknown word gives 0, which FillFieldList reads as every kind, so callers that filter
    // should check for it.
    return 0;
}

// A code in parentheses names a computed value, any other a stored field. Only "(LonelyRef)" uses
// refKind: it shows the name of the first linked record of that kind.
std::string FieldValueOfRecord(std::int32_t record, std::string_view code, std::uint8_t refKind)
{
    if (record == 0 || code.empty() || !MainDB)
        return {};
    if (code.front() == '(') {
        // Strips the first and last character, "(ks)" giving "ks"; a lone "(" gives an empty name
        // and so an empty value. Apart from "ownsitems" the names must match in case, though
        // FindByDbField ignores it.
        const std::string_view name = code.size() >= 2 ? code.substr(1, code.size() - 2) : std::string_view();
        if (name == "r")
            return RemarksOneLine(record);
        if (name == "ks")
            return KeySystemNameOfItem(record);
        if (name == "kt")
            return KeyTypeAbbrev(record);
        if (name == "n12")
            return MainDB->getDisplayName(record);
        if (name == "cnt")
            return StockCountText(record, 0);
        if (name == "DbID")
            return std::to_string(record);
        if (name == "total")
            return TotalText(record);
        if (name == "LonelyRef") {
            const std::int32_t linked = MainDB->firstLink(record, refKind);
            return linked != 0 ? MainDB->getDisplayName(linked) : std::string();
        }
        if (equalsIgnoringAsciiCase(name, "ownsitems"))
            return KeyNamesText(record, true, true);
        return {};
    }
    // A longer code is cut, so only its first 31 characters select the stored field.
    return MainDB->getField(record, code.substr(0, kMaxStoredCodeLength));
}
