/*
 * Builds the texts under which records appear in lists. Most formatters read the record's fields
 * from the list handed to them, get a name and a detail from the small helpers, and leave the
 * joining to CombineDetail or, for persons, to personWithDetail. The two differ: CombineDetail
 * drops the detail for mode '\0', the person layouts keep it. The database is asked just for names
 * of linked records, key systems and cached display names. KeyNamesList and RoomText work on
 * MainDB instead.
 */
#include "store/RecordNames.h"

#include "foundation/ItemListUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/KeySystems.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"
#include "store/StoredValue.h"

#include <algorithm>
#include <vector>

namespace
{

std::string field(const TQStringList& fields, std::string_view key)
{
    // Field values are kept in an encoded form; texts meant for display have to pass through this
    // decoding. Link lists are read without it.
    return decodeStoredValue(fields.getValue(key));
}

std::string n2Name(const TQStringList& fields)
{
    const std::string name = field(fields, "n");
    return name.empty() ? name : AppendBracketSuffix(name, field(fields, "n2"));
}

// The record's display name: the cached one, else what its kind's builder would give from these fields.
std::string displayName(TMiniDB& db, std::int32_t id, const TQStringList& fields)
{
    std::string name = db.getDisplayName(id);
    return name.empty() ? field(fields, "n") : name;
}

// The first id of a link list among the record's items; 0 when none.
std::int32_t firstLinkIn(const TQStringList& fields, std::string_view linkKey)
{
    const std::string links = fields.getValue(linkKey);
    // Without a semicolon find answers npos, and substr then takes the whole text: "12;15" gives
    // "12", and "12" gives "12" as well.
    return recordtext::idOf(std::string_view(links).substr(0, links.find(';')));
}

std::string keySystemNameOf(TMiniDB& db, const TQStringList& fields)
{
    const std::int32_t number = recordtext::int32Or0(field(fields, "ks"));
    // Numbers of 0 or below, and a missing or unreadable "ks", count as no key system and give an
    // empty name, which CombineDetail then leaves out together with its brackets.
    return number > 0 ? KeySystemNameIn(db, number) : std::string();
}

std::string joinPresent(std::string_view a, std::string_view separator, std::string_view b)
{
    // The separator appears only between two present parts: "2" and "Main" with " / " give "2 /
    // Main", while an empty first part gives just "Main".
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    return std::string(a) + std::string(separator) + std::string(b);
}

// A detail that the person layouts always show: a column of its own for TAB, else in round brackets.
std::string personWithDetail(std::string_view name, std::string_view detail, char mode)
{
    if (detail.empty())
        return std::string(name);
    // Every mode other than TAB ends in round brackets, '\0' and '[' included.
    if (mode == '\t')
        return std::string(name) + "\t" + std::string(detail);
    return std::string(name) + " (" + std::string(detail) + ")";
}

// "a: n (b)": each part only when present; empty without a name.
std::string leadingFieldLayout(const TQStringList& fields, std::string_view lead, std::string_view bracket)
{
    const std::string name = field(fields, "n");
    if (name.empty())
        return {};
    const std::string first = field(fields, lead);
    const std::string last = field(fields, bracket);
    // With "Abt" leading, the name Smith, department Sales and number 12 give "Sales: Smith (12)".
    // With "Nr" leading, the same record gives "12: Smith (Sales)".
    std::string text = first.empty() ? name : first + ": " + name;
    if (!last.empty())
        text += " (" + last + ")";
    return text;
}

} // namespace

std::string CombineDetail(std::string_view name, std::string_view detail, char mode)
{
    // Mode '\0' has to be caught before the last line, which would otherwise put a NUL character
    // between name and detail.
    if (mode == '\0' || detail.empty())
        return std::string(name);
    // Two blanks precede the bracket here, where personWithDetail and AppendBracketSuffix write
    // one. Code that compares or splits these texts must keep them apart.
    if (mode == '(')
        return std::string(name) + "  (" + std::string(detail) + ")";
    if (mode == '[')
        return std::string(name) + "  [" + std::string(detail) + "]";
    return std::string(name) + mode + std::string(detail);
}

std::string NameWithN2(TMiniDB&, std::int32_t, const TQStringList& fields, std::uint8_t)
{
    return n2Name(fields);
}

std::string DoorDetailName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    const std::int32_t building = firstLinkIn(fields, "l2");
    const std::string buildingName = building > 0 ? db.getDisplayName(building) : std::string();
    // The detail is floor and building, such as "2 / Main"; either may be missing, and without
    // both the plain name remains.
    return CombineDetail(displayName(db, id, fields), joinPresent(field(fields, "flr"), " / ", buildingName), mode);
}

std::string KeyDetailName(TMiniDB& db, std::int32_t, const TQStringList& fields, char mode)
{
    return CombineDetail(n2Name(fields), keySystemNameOf(db, fields), mode);
}

std::string PersonDetailName(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return personWithDetail(field(fields, "n"), joinPresent(field(fields, "Abt"), "/", field(fields, "Nr")), mode);
}

std::string NameWithKeySystem(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    return CombineDetail(displayName(db, id, fields), keySystemNameOf(db, fields), mode);
}

// The mode is ignored: number and department are always part of this layout and never form a
// separate column.
std::string PersonDeptFirstName(TMiniDB&, std::int32_t, const TQStringList& fields, char)
{
    return leadingFieldLayout(fields, "Abt", "Nr");
}

std::string PersonNrFirstName(TMiniDB&, std::int32_t, const TQStringList& fields, char)
{
    return leadingFieldLayout(fields, "Nr", "Abt");
}

std::string PersonWithFirmName(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return personWithDetail(field(fields, "n"), field(fields, "Firm"), mode);
}

std::string CylinderWithK603Name(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    return CombineDetail(displayName(db, id, fields), field(fields, "k603"), mode);
}

std::string DoorWithCylinderName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    const std::string name = displayName(db, id, fields);
    const std::int32_t cylinder = firstLinkIn(fields, "l6");
    // A door without a cylinder is shown by its name alone. This return also keeps the " : " of
    // the detail from appearing with nothing on its left.
    if (cylinder == 0)
        return name;
    const std::string detail = db.getDisplayName(cylinder) + " : " + KeySystemNameIn(db, db.getKeySystem(cylinder));
    return CombineDetail(name, detail, mode);
}

std::string KeyWithK603Name(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return CombineDetail(n2Name(fields), field(fields, "k603"), mode);
}

std::string KeyWithAreaName(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return CombineDetail(n2Name(fields), field(fields, "area"), mode);
}

std::string AppendBracketSuffix(std::string_view text, std::string_view suffix)
{
    if (text.empty() || suffix.empty())
        return std::string(text);
    // Made at its exact size (display names are held for every record): only the count constructor allocates
    // exactly, reserve would round a short string's room up.
    std::string out(text.size() + suffix.size() + 3, ']');
    char* p = std::copy(text.begin(), text.end(), out.data());
    *p++ = ' ';
    *p++ = '[';
    std::copy(suffix.begin(), suffix.end(), p);
    return out;
}

std::string RoomText(std::int32_t id)
{
    if (!MainDB)
        return {};
    // Trimming removes the joining blank when one of the two fields is empty.
    return trimStr(MainDB->getField(id, "romn") + " " + MainDB->getField(id, "rom"));
}

std::unique_ptr<TStringList> KeyNamesList(std::int32_t record, bool withKeySystem, bool withKeyRings)
{
    auto list = std::make_unique<TStringList>();
    if (!MainDB)
        return list;
    TItemList keys;
    MainDB->getLinks(record, 4, keys);
    if (withKeyRings) {
        TItemList rings;
        MainDB->getLinks(record, 14, rings);
        (void)keys.addList(&rings);
    }
    struct Line {
        std::string sortKey;
        std::string text;
        std::int32_t id;
    };
    std::vector<Line> lines;
    for (TItemValue value : keys) {
        const auto id = static_cast<std::int32_t>(value);
        std::string text = MainDB->getDisplayName(id);
        // Keys without a display name are left out, so the list can have fewer lines than the
        // record has links.
        if (text.empty())
            continue;
        if (withKeySystem) {
            const std::string system = KeySystemNameOfItem(id);
            if (!system.empty())
                text += " (" + system + ")";
        }
        // The sort key must stand first: members in braces are initialized from left to right, so
        // it is computed before the text is moved away. It covers the key system suffix too.
        lines.push_back({SortKeyFor(4, text), std::move(text), id});
    }
    // The stable sort keeps lines with equal sort keys in link order. The result list itself is
    // not sorted, so it keeps the order in which the lines are added.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.sortKey < b.sortKey; });
    for (Line& line : lines)
        list->addObjectInt(std::move(line.text), line.id);
    return list;
}

std::string KeyNamesText(std::int32_t record, bool withKeySystem, bool withKeyRings)
{
    std::unique_ptr<TStringList> list = KeyNamesList(record, withKeySystem, withKeyRings);
    std::string text;
    for (int i = 0; i < list->count(); ++i) {
        // The line break stands between names, so the text does not end with one and a single key
        // gives just its name.
        if (i > 0)
            text += "\r\n";
        text += (*list)[i];
    }
    return text;
}
