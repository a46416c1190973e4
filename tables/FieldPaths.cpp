/*
 * Resolves dotted field paths to text. FieldValueOfPath takes a placeholder as written, picks the
 * starting record from its first word and hands the rest to ValueOfPath, which uses up one word
 * per call and recurses until it reaches a field, a display name or a key system name. A step that
 * finds no record goes on with record 0, which ends the walk with an empty text.
 */
#include "tables/FieldPaths.h"

#include "foundation/TextChars.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreGlobals.h"
#include "store/DsRepresentativesUnit.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"

namespace
{

std::int32_t recordOfKind(const TIdsByKind* recordsByKind, std::uint8_t kind)
{
    return recordsByKind ? static_cast<std::int32_t>((*recordsByKind)[kind]) : 0;
}

// Splits at the first "."; both parts trimmed. A path without "." is all head.
void splitHead(std::string_view path, std::string_view& head, std::string_view& rest)
{
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        head = trimBlanks(path);
        rest = {};
        return;
    }
    head = trimBlanks(path.substr(0, dot));
    rest = trimBlanks(path.substr(dot + 1));
}

} // namespace

// The recursion ends because each call passes on only what follows the first dot:
// "door.lock.keysystem" on a door stays on the door and goes on with "lock.keysystem".
std::string ValueOfPath(std::int32_t record, std::string_view path, const TIdsByKind* recordsByKind)
{
    if (record == 0 || !MainDB)
        return {};
    std::string_view trimmed = trimBlanks(path);
    if (trimmed.starts_with('.'))
        trimmed.remove_prefix(1);
    std::string_view head;
    std::string_view rest;
    splitHead(trimmed, head, rest);
    // A used-up path means the record itself, so "door" alone gives the door's display name.
    if (head.empty())
        return MainDB->getDisplayName(record);

    const std::uint8_t k = ClassWordToKind(head);
    const std::uint8_t r = MainDB->getClass(record);
    // Keys and key rings reach a building or door through their representative instead of a plain
    // link, and only when the record set has no entry of that kind.
    if ((r == kKindKey || r == kKindKeyRing) && (k == kKindBuilding || k == kKindDoor)) {
        std::int32_t next = recordOfKind(recordsByKind, k);
        if (next == 0) {
            TDsRepresentative* representative = gDsRepresentatives.getFor(MainDB, record);
            const std::int32_t person = recordOfKind(recordsByKind, kKindPerson);
            next = k == kKindBuilding ? representative->getBuilding(person)
                                      : representative->getRepresentativeItem(person);
        }
        return ValueOfPath(next, rest, recordsByKind);
    }
    if (k != 0) {
        if (k == r)
            return ValueOfPath(record, rest, recordsByKind);
        // The name is read straight from the current record, so words after this one are ignored.
        if (k == kKindKeySystem)
            return KeySystemNameOfItem(record);
        std::int32_t next = recordOfKind(recordsByKind, k);
        if (next == 0)
            next = MainDB->firstLink(record, k);
        return ValueOfPath(next, rest, recordsByKind);
    }
    // The head is no class word, so it is looked up as a field of the record's own kind; an
    // unknown word finds nil, which reads as "".
    return TField::ValueOfRecord(FieldCatalogue.FindByClassAndWord(r, asciiLowerCopy(head)), record);
}

std::string FieldValueOfPath(std::string_view path, std::int32_t record, const TIdsByKind* recordsByKind)
{
    // The views first and rest point into this copy, so it has to outlive them.
    const std::string lower = asciiLowerCopy(trimBlanks(path));
    if (lower.empty())
        return {};
    if (lower.front() == '.')
        return ValueOfPath(record, std::string_view(lower).substr(1), recordsByKind);
    const std::size_t dot = lower.find('.');
    const std::string_view first = std::string_view(lower).substr(0, dot);
    const std::string_view rest =
        dot == std::string::npos ? std::string_view() : std::string_view(lower).substr(dot + 1);
    if (first == "item")
        return ValueOfPath(record, rest, recordsByKind);
    const std::uint8_t kind = ClassWordToKind(first);
    if (kind == 0)
        return ValueOfPath(record, path, recordsByKind);
    // The record at hand goes before the record set's entry of the same kind.
    if (MainDB && record != 0 && MainDB->getClass(record) == kind)
        return ValueOfPath(record, rest, recordsByKind);
    if (!recordsByKind)
        return {};
    return ValueOfPath(recordOfKind(recordsByKind, kind), rest, recordsByKind);
}
