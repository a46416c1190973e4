/*
 * Builds the four shared default column sets and reads a column's value for a record. A set is
 * described by a list of specs, built on its first request by defaultSet through addField, and
 * then handed out again as the same object. Captions are stored as functions rather than texts, so
 * that a later request can renew them without rebuilding the set. The sets are globals without a
 * lock, and a change made through a returned pointer is seen by everyone who asks for that set.
 */
#include "output/DefaultColumns.h"

#include "foundation/PgmSet.h"
#include "tables/FieldCatalogue.h"
#include "tables/FieldPaths.h"
#include "tables/TableUnit.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Describes one column before it exists. The caption is a function because its text depends on the
// language and terms at the time of the call.
struct TColumnSpec {
    const char* name;
    std::function<std::string()> caption;
    bool visible;
    bool rightAligned;
};

// Captures the number, not the text: looking the text up here would freeze the language of the
// first request.
std::function<std::string()> core(int n)
{
    return [n] { return CoreText(n); };
}

// Keeps the bare pointer, so the argument must outlive the set; the string literals passed below
// do.
std::function<std::string()> translated(const char* german)
{
    return [german] { return TranslateFromGerman(german).Text; };
}

// A set kept for the run, with the caption source of each of its columns.
struct TDefaultSet {
    std::unique_ptr<TTableCols> cols;
    std::vector<std::pair<TTableCol*, std::function<std::string()>>> captions;
};

// The column pointers in captions point into cols, so the two must be replaced or emptied
// together.
TDefaultSet gPersonColumns;
TDefaultSet gKeyColumns;
TDefaultSet gDoorColumns;
TDefaultSet gCylinderColumns;

// The set outlives a switch of the language and a change of the client's terms, while its captions are those of
// the moment they are shown: they are renewed on every request, and the ticks the user gave stay.
void renewCaptions(TDefaultSet& set)
{
    // An empty text leaves the column's last caption in place. Hidden is not touched, which is
    // what keeps the user's ticks.
    for (const auto& [col, caption] : set.captions)
        if (std::string text = caption(); !text.empty())
            col->Caption = std::move(text);
}

TTableCols* defaultSet(TDefaultSet& set, const std::vector<TColumnSpec>& specs)
{
    // Once a set is built the specs are ignored: the caller gets the same pointer as before, with
    // fresh captions.
    if (set.cols) {
        renewCaptions(set);
        return set.cols.get();
    }
    // Nothing has been stored yet at this point, so a failed load leaves the set unbuilt and the
    // next request starts over.
    if (!LoadFieldCatalogue(FieldCatalogue, false))
        return nullptr;
    auto cols = std::make_unique<TTableCols>();
    set.captions.clear();
    // A column that addField cannot supply is left out, and the others follow in the order of the
    // specs.
    for (const TColumnSpec& spec : specs)
        if (TTableCol* col = addField(cols.get(), spec.name, spec.caption(), spec.visible)) {
            col->RightAligned = spec.rightAligned;
            set.captions.emplace_back(col, spec.caption);
        }
    // Moving the unique_ptr hands over the collection without moving its columns, so the pointers
    // noted in captions stay valid.
    set.cols = std::move(cols);
    return set.cols.get();
}

} // namespace

TTableCol* addField(TTableCols* cols, std::string_view name, std::string_view caption, bool visible)
{
    if (!cols || name.empty())
        return nullptr;
    TField* field = FieldCatalogue.FindByName(name);
    // May give back a column that is already there, so a repeated call can change an existing
    // column.
    TTableCol* col = field ? cols->GetOrAddField(field) : cols->GetOrAddName(name);
    if (!col) {
        DebugShowMessage("TTableCols.addField()\rField not added: " + std::string(name));
        return nullptr;
    }
    // Must come before the caption is set, as an empty caption is the sign of a new column. Adding
    // "person.name" hidden with a caption and then again with visible true leaves it hidden,
    // because the second call finds the caption.
    if (col->Caption.empty())
        col->Hidden = !visible;
    if (!caption.empty())
        col->Caption = std::string(caption);
    return col;
}

std::string ColumnValueOfRecord(const TTableCol* col, std::int32_t record)
{
    if (!col)
        return {};
    // The catalogue field goes first; a column added by name has no Field, and its Name is
    // evaluated as a path. Without a column the answer is an empty string.
    if (col->Field)
        return TField::ValueOfRecord(col->Field, record);
    return FieldValueOfPath(col->Name, record, nullptr);
}

// Five of the nine columns start visible: name, department, number, remark and the items owned.
// The department caption reads DepartmentTerm at each request, so a changed term shows up.
TTableCols* DefaultPersonColumns()
{
    return defaultSet(gPersonColumns, {
                                          {"person.name", core(2), true, false},
                                          {"person.dept", [] { return DepartmentTerm.Text; }, true, false},
                                          {"person.number", core(61), true, false},
                                          {"person.address", core(139), false, false},
                                          {"person.phone", core(140), false, false},
                                          {"person.email", core(142), false, false},
                                          {"person.remark", core(10), true, false},
                                          {"person.extid", translated("externe ID"), false, false},
                                          {"person.ownsitems", [] { return TextKeys().Text; }, true, false},
                                      });
}

// The two count columns are right-aligned, and TableFromDsInfoList carries that over to their
// cells.
TTableCols* DefaultKeyColumns()
{
    return defaultSet(gKeyColumns, {
                                       {"key.name", [] { return TextKey().Text; }, true, false},
                                       {"key.lockid", core(120), true, false},
                                       {"key.area", translated("Bereich"), false, false},
                                       {"key.keysystem", core(1), true, false},
                                       {"key.level", core(8), false, false},
                                       {"key.instock", core(101), true, true},
                                       {"key.total", translated("Gesamtanzahl"), true, true},
                                       {"key.remark", core(10), false, false},
                                   });
}

// Names such as "door.lock.lockid" reach through the door to its lock; where the catalogue has no
// field of that name, addField makes a column whose value comes from the path. Name, house and
// room number start visible.
TTableCols* DefaultDoorColumns()
{
    return defaultSet(gDoorColumns, {
                                        {"door.name", core(3), true, false},
                                        {"door.house", [] { return TextBuilding().Text; }, true, false},
                                        {"door.floor", core(88), false, false},
                                        {"door.roomno", core(121), true, false},
                                        {"door.room", core(87), false, false},
                                        {"door.lock", [] { return TextCylinder().Text; }, false, false},
                                        {"door.lock.lockid", core(120), false, false},
                                        {"door.lock.keysystem", core(1), false, false},
                                        {"door.lock.pos", core(35), false, false},
                                        {"door.lock.length", core(36), false, false},
                                        {"door.remark", core(10), false, false},
                                    });
}

// Name, key system, lock id and total start visible; the total is the one right-aligned column.
TTableCols* DefaultCylinderColumns()
{
    return defaultSet(gCylinderColumns, {
                                            {"lock.name", [] { return TextCylinder().Text; }, true, false},
                                            {"lock.keysystem", core(1), true, false},
                                            {"lock.lockid", core(120), true, false},
                                            {"lock.type", translated("Zylinder-Typ"), false, false},
                                            {"lock.pos", core(35), false, false},
                                            {"lock.length", core(36), false, false},
                                            {"lock.total", core(101), true, true},
                                            {"lock.remark", core(10), false, false},
                                        });
}

// Leaves every pointer handed out earlier dangling and drops the user's ticks; the next request
// builds the set anew.
void ResetDefaultColumnSetsForTesting()
{
    for (TDefaultSet* set : {&gPersonColumns, &gKeyColumns, &gDoorColumns, &gCylinderColumns})
        *set = {};
}
