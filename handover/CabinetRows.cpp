/*
 * Loads, checks and saves the rows that say in which cabinets a key lies, with count, total and
 * hook text for each. The cabinets are links of the key, and the three texts are attributes of
 * those links ("ct", "tl" and "po"). Saving runs the same check as a dry run and writes only after
 * it passed. The remaining functions find the cabinet a row selection stands for and build the
 * choices for the cabinet box.
 */
#include "handover/CabinetRows.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "handover/TransferTexts.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"
#include "store/RecordLookups.h"
#include "store/StockUnit.h"

#include <algorithm>
#include <memory>

namespace
{

TLngUnitTexts& cabinetRowsTexts()
{
    static TLngUnitTexts table(
        "CabInFrame",
        {
            {kCabTextNoCabinet, "In einer Zeile ist kein Schrank gew\xC3\xA4hlt, obwohl daf\xC3\xBCr Inhalte "
                                "eingegeben wurden."},
            {kCabTextNotANumber, "Bei einem Schrank ist die eingegebene St\xC3\xBC"
                                 "ckzahl kein g\xC3\xBCltiger Zahlenwert."},
            {kCabTextCabinetTwice, "Ein Schrank ist mehrfach ausgew\xC3\xA4hlt worden."},
            {kCabTextCountHint, "aktuelle Anzahl im Schrank"},
            {kCabTextTotalHint, "Gesamt/maximal im Schrank vorgesehen (nur dieser Schl\xC3\xBCssel)"},
            {kCabTextHookHint, "Haken-Nr. (mehrere m\xC3\xB6glich)"},
            {kCabTextMoreLines, "neue Zeile / weiterer Schrank"},
            {kCabTextMakeCabinets, "Bei Bedarf k\xC3\xB6nnen Sie Schl\xC3\xBCsselschr\xC3\xA4nke anlegen,#13#indem Sie "
                                   "auf die Beschriftung \"Schrank\" klicken."},
        });
    return table;
}

std::string trimmedCabinetText(std::string_view text)
{
    return std::string(trimBlanks(text));
}

// Empty, or a whole decimal number with an optional sign.
bool emptyOrInteger(const std::string& text)
{
    std::int32_t value = 0;
    return text.empty() || recordtext::parseInt32(text, value);
}

} // namespace

std::string CabInFrameText(int n)
{
    return cabinetRowsTexts().text(n);
}

std::vector<TCabinetRow> LoadCabinetRows(std::int32_t key)
{
    std::vector<TCabinetRow> rows;
    TMiniDB* db = transfer::openDatabase();
    if (!db || key == 0)
        return rows;
    const auto cabinets = CabinetList(key);
    for (int i = 0; i < cabinets->count(); ++i) {
        const auto cabinet = static_cast<std::int32_t>(cabinets->objectInt(i));
        rows.push_back({cabinet, db->getLinkAttr(key, cabinet, "ct"), db->getLinkAttr(key, cabinet, "tl"),
                        CabinetPosition(key, cabinet)});
    }
    return rows;
}

// Returns the text of the first problem in row order, or an empty string when all rows pass. The
// cabinets list is written only on success, so after an error it still holds its old content. Hook
// texts are free and are not checked as numbers.
std::string CheckCabinetRows(const std::vector<TCabinetRow>& rows, std::vector<std::int32_t>* cabinets)
{
    std::vector<std::int32_t> chosen;
    for (const TCabinetRow& row : rows) {
        const std::string count = trimmedCabinetText(row.count);
        const std::string total = trimmedCabinetText(row.total);
        const std::string hook = trimmedCabinetText(row.hook);
        // A wholly blank row is skipped, but a row with any text and no cabinet is refused, since
        // its text would otherwise be lost without notice.
        if (row.cabinet == 0) {
            if (!count.empty() || !total.empty() || !hook.empty())
                return CabInFrameText(kCabTextNoCabinet);
            continue;
        }
        if (!emptyOrInteger(count) || !emptyOrInteger(total))
            return CabInFrameText(kCabTextNotANumber);
        // Each cabinet has one link to the key, so a second row for it would overwrite the first
        // row's attributes. Rows for cabinets 5, 0 (blank) and 5 fail at the third.
        if (std::find(chosen.begin(), chosen.end(), row.cabinet) != chosen.end())
            return CabInFrameText(kCabTextCabinetTwice);
        chosen.push_back(row.cabinet);
    }
    if (cabinets)
        *cabinets = std::move(chosen);
    return {};
}

// With checkOnly the result depends on the rows alone and nothing is written. A false result can
// come with an empty errorText, namely when no database is open or the key is 0, so callers must
// test the return value and not just the text.
bool SaveCabinetRows(std::int32_t key, const std::vector<TCabinetRow>& rows, std::string& errorText, bool checkOnly)
{
    std::vector<std::int32_t> cabinets;
    errorText = CheckCabinetRows(rows, &cabinets);
    if (!errorText.empty())
        return false;
    if (checkOnly)
        return true;
    TMiniDB* db = transfer::openDatabase();
    if (!db || key == 0)
        return false;
    // The caller's save holds the write access already; this ticket only keeps a lone call from writing without it.
    TWriteAccess access(*db);
    if (!access.held()) {
        errorText = WriteAccessRefusedText();
        return false;
    }
    TItemList wanted;
    for (std::int32_t cabinet : cabinets)
        (void)wanted.add(cabinet);
    // The bracket stays open until the function returns, so links, attributes and the field
    // removal fall into one update.
    TUpdateBracket update(*db);
    // The links must exist before attributes can be set on them. An error text from this step ends
    // the save before any attribute is touched.
    db->setLinks(errorText, key, db->getClass(key), kKindCabinet, &wanted, false);
    if (!errorText.empty())
        return false;
    for (const TCabinetRow& row : rows) {
        if (row.cabinet == 0)
            continue;
        (void)db->setLinkAttr(key, row.cabinet, "ct", trimmedCabinetText(row.count));
        (void)db->setLinkAttr(key, row.cabinet, "tl", trimmedCabinetText(row.total));
        (void)db->setLinkAttr(key, row.cabinet, "po", trimmedCabinetText(row.hook));
    }
    // Hook texts are now kept per link in "po", so the key's own "cabpos" field is dropped, even
    // when no row names a cabinet.
    db->deleteField(key, "cabpos");
    return true;
}

// Falls back to the key's only linked cabinet when the row index is out of range, such as -1 for
// no row, or the row has no cabinet yet. The result is 0 without a database or key.
std::int32_t CurrentCabinetOfRows(std::int32_t key, const std::vector<TCabinetRow>& rows, int currentRow)
{
    if (currentRow >= 0 && currentRow < static_cast<int>(rows.size()) && rows[currentRow].cabinet != 0)
        return rows[currentRow].cabinet;
    TMiniDB* db = transfer::openDatabase();
    return db && key != 0 ? db->onlyLink(key, kKindCabinet) : 0;
}

std::vector<std::pair<std::string, std::int32_t>> CabinetChoices(std::int32_t selected)
{
    const auto cabinets = CabinetList(0);
    TMiniDB* db = transfer::openDatabase();
    // Selection 0 means no cabinet and counts as listed, so no extra entry is looked up for it.
    bool listed = selected == 0;
    for (int i = 0; i < cabinets->count() && !listed; ++i)
        listed = cabinets->objectInt(i) == selected;
    // A deleted cabinet the key still lies in stays choosable, at its place by name.
    if (db && !listed)
        (void)cabinets->addObjectInt(db->getDisplayName(selected), selected);
    std::vector<std::pair<std::string, std::int32_t>> choices;
    for (int i = 0; i < cabinets->count(); ++i)
        choices.emplace_back((*cabinets)[i], static_cast<std::int32_t>(cabinets->objectInt(i)));
    return choices;
}
