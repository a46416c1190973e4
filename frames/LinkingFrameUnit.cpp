/*
 * Keeps the state behind a frame that shows one record's links and edits them as a check list.
 * LinkedIds is the working set: ShowLinks and StartLinkEdit load it from the database,
 * FillCheckList builds the check lines from it, and ChecksToIds folds the user's marks back into
 * it. A refill therefore has to be preceded by ChecksToIds, or marks set since the last fill are
 * lost. EnterLinkEdit turns on the mode without which SaveLinks writes nothing; StartLinkEdit then
 * supplies the lines. The database is touched only in SaveLinks, while most state changes end in
 * the Changed callback that lets the widget redraw.
 */
#include "frames/LinkingFrameUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/TextChars.h"
#include "shell/KeySystemList.h"
#include "tables/ListSearch.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/LinkQueries.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"

#include <climits>

namespace
{

// Not owned: whoever installs the source must keep it alive until another one, or null, is set.
IClipboardText* gClipboard = nullptr;

TLngUnitTexts& linkingTexts()
{
    static TLngUnitTexts table(
        "LinkingFrame",
        {{1, "Sollen die Verknüpfungen zu: %1#13#auf alle Mutter-/Tochter-Datensätze übertragen werden?"}});
    return table;
}

bool endsWithMark(const std::string& caption)
{
    const std::string_view mark(kTabMark);
    // At least two characters: the mark and one before it.
    return caption.size() > mark.size() && caption.compare(caption.size() - mark.size(), mark.size(), mark) == 0;
}

// A CR LF pair yields an extra empty line, and the last line is added even when empty: "12\r\n14"
// gives "12", "", "14". Callers have to drop the empty ones.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

} // namespace

void setClipboardSource(IClipboardText* source)
{
    gClipboard = source;
}

IClipboardText* clipboardSource()
{
    return gClipboard;
}

std::string LinkingFrameText(int n)
{
    std::string text = linkingTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string MarkedTabCaption(const std::string& caption, bool on)
{
    const bool marked = endsWithMark(caption);
    // Past this point the caption really has to change, so exactly one of the two branches below
    // applies.
    if (marked == on)
        return caption;
    std::string out = caption;
    // For "Keys •" the three UTF-8 bytes of the mark go first, leaving "Keys ", then the blank
    // goes, leaving "Keys".
    if (marked) {
        // The mark and the character before it (the blank " •" brought).
        out.erase(out.size() - std::string_view(kTabMark).size());
        if (!out.empty())
            out.pop_back();
    }
    if (on)
        out += std::string(" ") + kTabMark;
    return out;
}

void TLinkingFrame::changed()
{
    if (Changed)
        Changed();
}

void TLinkingFrame::SetOwnerRecord(std::int32_t ownerId, std::int32_t keySystem)
{
    OwnerId = ownerId;
    OwnerSystem = keySystem;
}

// Replaces the links by one explaining line when the owner is a general master key that belongs to
// a locking system. On true LinkedIds is empty and the tab mark is gone; on false nothing has been
// touched, so the caller goes on with its normal filling. It leaves the Changed call to the
// caller.
bool TLinkingFrame::showGrandMasterLine()
{
    TMiniDB* db = MainDB;
    if (!db || OwnerId == 0 || db->getClass(OwnerId) != 4 || db->getIntField(OwnerId, "kt") != kGeneralMasterKeyType)
        return false;
    const std::int32_t system = keySystemOfItem(*db, OwnerId);
    if (system == 0)
        return false;
    LinkedIds.clear();
    MarkTabCaption(false);
    ViewLines.clear();
    ViewLines.push_back({CoreText(19) + " " + KeySystemName(system), 0, false});
    return true;
}

void TLinkingFrame::ShowLinks()
{
    ViewLines.clear();
    if (!showGrandMasterLine()) {
        LinkedIds.clear();
        if (TMiniDB* db = MainDB; db && OwnerId != 0)
            db->getLinks(OwnerId, LinkKind, LinkedIds);
        const std::unique_ptr<TStringList> listed =
            FilterItemsBySearch(LinkKind, &LinkedIds, "", false, false, LinkKind == 4, INT32_MAX, nullptr, nullptr);
        // The object slot of an item carries the record id as a number, not an address to follow.
        // The list itself may be null, which leaves the view empty.
        if (listed)
            for (const TStringList::Item& line : listed->items())
                ViewLines.push_back(
                    {line.text, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(line.object))});
        if (MarkTab)
            MarkTabCaption(LinkedIds.count() > 0);
    }
    changed();
}

void TLinkingFrame::ShowViewMode(bool editableLook)
{
    LinkEditMode = false;
    CheckLines.clear();
    EditableLook = editableLook;
    changed();
}

TLinkingFrame::TLinkChoice TLinkingFrame::linkChoice() const
{
    // Both the ids and the check lines are kept, because marks not yet folded into LinkedIds exist
    // only in the lines.
    return {LinkEditMode, {LinkedIds.begin(), LinkedIds.end()}, CheckLines, SeekPhrase, Building};
}

void TLinkingFrame::restoreLinkChoice(TLinkChoice choice)
{
    if (!choice.editing)
        return; // nothing chosen: the frame shows what edit mode shows
    LinkEditMode = true;
    ViewLines.clear();
    LinkedIds.clear();
    for (const TItemValue id : choice.linkedIds)
        (void)LinkedIds.add(id);
    CheckLines = std::move(choice.checks);
    SeekPhrase = std::move(choice.seek);
    Building = choice.building;
    changed();
}

void TLinkingFrame::EnterLinkEdit()
{
    ViewLines.clear();
    LinkEditMode = true;
    SeekPhrase.clear();
    changed();
}

void TLinkingFrame::FillHouseFilter()
{
    HouseEntries.clear();
    HouseEntries.emplace_back(CoreText(71), 0);
    if (TMiniDB* db = MainDB) {
        TItemList ids;
        BuildingsOfKeySystem(OwnerSystem, ids);
        for (TItemValue id : ids)
            HouseEntries.emplace_back(db->getDisplayName(static_cast<std::int32_t>(id)), static_cast<std::int32_t>(id));
    }
    Building = 0;
    changed();
}

// Expects EnterLinkEdit to have run, since the mode is not set here. extraId is preselected in
// memory only and reaches the database with the next save.
void TLinkingFrame::StartLinkEdit(std::int32_t extraId)
{
    LinkedIds.clear();
    if (TMiniDB* db = MainDB; db && OwnerId != 0)
        db->getLinks(OwnerId, LinkKind, LinkedIds);
    if (extraId != 0 && LinkedIds.indexOf(extraId) < 0)
        (void)LinkedIds.add(extraId);
    // Checked after loading because it empties LinkedIds again, which also drops extraId.
    if (showGrandMasterLine()) {
        changed();
        return;
    }
    FillCheckList();
}

// Takes the marks from LinkedIds, not from the old lines.
void TLinkingFrame::FillCheckList()
{
    TMiniDB* db = MainDB;
    // With a building chosen the names alone tell the records apart.
    TListFormatter previous = nullptr;
    const bool plainNames = db && Building != 0;
    // The formatter belongs to the shared database, so it is swapped out only while the list is
    // composed. The texts are refreshed after each swap; without the second refresh other lists
    // would keep showing the plain names.
    if (plainNames) {
        previous = db->setFormatter(LinkKind, nullptr);
        db->refreshListTextsOfClass(LinkKind);
    }
    const TCheckListContent content =
        ComposeCheckList(LinkKind, &LinkedIds, SeekPhrase, true, LinkKind == 4, OwnerId, OwnerSystem, Building);
    if (plainNames) {
        db->setFormatter(LinkKind, previous);
        db->refreshListTextsOfClass(LinkKind);
    }
    CheckLines.clear();
    for (const TCheckLine& line : content.lines)
        CheckLines.push_back({line.text, line.id, line.checked});
    changed();
}

void TLinkingFrame::ChecksToIds()
{
    for (const TLinkLine& line : CheckLines) {
        if (line.id == 0)
            continue;
        const bool present = LinkedIds.indexOf(line.id) >= 0;
        if (line.checked && !present)
            (void)LinkedIds.add(line.id);
        else if (!line.checked && present)
            (void)LinkedIds.remove(line.id);
    }
}

bool TLinkingFrame::askWholeFamily()
{
    std::string text = linkingTexts().text1(1, ItemKindWord(LinkKind, true).Text);
    replaceLngLineBreaks(text, "\r");
    // Any answer other than No counts as consent to the whole family.
    return askYesNo(text) != mrNo;
}

void TLinkingFrame::AskFamilyBeforeSave(std::int32_t recordId)
{
    // An earlier answer is dropped first, so it cannot be applied to a different save.
    m_familyAskedFor = 0;
    TMiniDB* db = MainDB;
    if (recordId == 0 || !db || !LinkEditMode)
        return;
    TItemList family;
    db->listMotherAndDaughters(recordId, family);
    m_wholeFamily = family.count() <= 1 || askWholeFamily();
    m_familyAskedFor = recordId;
}

// Uses the family only if AskFamilyBeforeSave got consent for this same record; otherwise the
// change covers the record alone. The answer is not used up, so SaveLinks still finds it.
void TLinkingFrame::AddStockChange(TCylinderStockChange& change, std::int32_t recordId, std::uint8_t recordKind)
{
    TMiniDB* db = MainDB;
    if (!db || !LinkEditMode)
        return;
    ChecksToIds();
    TItemList family;
    if (recordId != 0 && m_familyAskedFor == recordId && m_wholeFamily)
        db->listMotherAndDaughters(recordId, family);
    if (family.count() == 0)
        (void)family.add(recordId);
    for (TItemValue member : family)
        change.setLinks(static_cast<std::int32_t>(member), recordKind, LinkKind, LinkedIds);
}

bool TLinkingFrame::SaveLinks(std::int32_t recordId, std::uint8_t recordKind)
{
    TMiniDB* db = MainDB;
    if (recordId == 0 || !db)
        return false;
    if (!LinkEditMode)
        return true;
    ChecksToIds();
    TItemList family;
    db->listMotherAndDaughters(recordId, family);
    if (family.count() == 0)
        (void)family.add(recordId);
    // The answer counts for this record and one save only. Without a matching one the question is
    // asked here, while the page already holds its write access.
    const bool asked = m_familyAskedFor == recordId;
    m_familyAskedFor = 0;
    if (family.count() > 1 && !(asked ? m_wholeFamily : askWholeFamily())) {
        family.clear();
        (void)family.add(recordId);
    }
    bool allWritten = true;
    for (TItemValue member : family) {
        std::string conflict;
        db->setLinks(conflict, static_cast<std::int32_t>(member), recordKind, LinkKind, &LinkedIds, OneWay);
        // A refusal is reported and the loop goes on, so some family members may be written
        // although the result is false.
        if (!conflict.empty()) {
            ShowDbAccessRefused(conflict, true);
            allWritten = false;
        }
    }
    return allWritten;
}

void TLinkingFrame::ClearLinks()
{
    LinkedIds.clear();
    ViewLines.clear();
    CheckLines.clear();
    LinkEditMode = false;
    EditableLook = false;
    changed();
}

void TLinkingFrame::MarkTabCaption(bool on)
{
    if (!HasTab)
        return;
    TabCaption = MarkedTabCaption(TabCaption, on);
}

// Changes the line only: LinkedIds follows at the next ChecksToIds, and Changed is not called.
void TLinkingFrame::SetChecked(int line, bool checked)
{
    if (line < 0 || line >= static_cast<int>(CheckLines.size()))
        return;
    CheckLines[static_cast<std::size_t>(line)].checked = checked;
}

void TLinkingFrame::SetSeekPhrase(const std::string& phrase)
{
    SeekPhrase = phrase;
    if (!LinkEditMode)
        return;
    // Folding in first keeps the marks of lines the new phrase is about to hide.
    ChecksToIds();
    FillCheckList();
}

void TLinkingFrame::SelectHouse(std::int32_t building)
{
    Building = building;
    ChecksToIds();
    FillCheckList();
}

// Reaches just the lines currently listed; links filtered out keep their state.
void TLinkingFrame::SelectAll(bool checked)
{
    for (TLinkLine& line : CheckLines)
        line.checked = checked;
    changed();
}

void TLinkingFrame::SelectByClipboardLockNumbers()
{
    std::optional<std::string> text = gClipboard ? gClipboard->text() : std::nullopt;
    if (!text || trimBlanks(*text).empty()) {
        (void)showError(CoreText(150));
        return;
    }
    std::vector<std::string> numbers;
    for (const std::string& line : splitLines(*text))
        if (const std::string_view trimmed = trimBlanks(line); !trimmed.empty())
            numbers.emplace_back(trimmed);
    TMiniDB* db = MainDB;
    if (!db)
        return;
    for (TLinkLine& line : CheckLines) {
        if (line.checked || line.id == 0)
            continue;
        // The comparison is exact text, so "007" on the clipboard does not match lock number "7".
        const std::string lockNumber = db->getField(line.id, "k603");
        for (const std::string& number : numbers)
            if (lockNumber == number) {
                line.checked = true;
                break;
            }
    }
    changed();
}

void TLinkingFrame::GotoRecord(std::int32_t id)
{
    if (id != 0)
        (void)ShowItemInItsPage(id, true);
}
