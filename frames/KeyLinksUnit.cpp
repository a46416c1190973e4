/*
 * Fills the link frames of the current key with its doors, cylinders and groups, lists the keys
 * linked to it, and starts editing or copying those links. The fills take the key anew from
 * viewState() and the open client from keyLinksDb(), so they follow whatever is current and show
 * empty lists without a client. ShowLinksOfCurrent runs them together; for a key ring, cylinders
 * and groups are gathered through the ring's keys instead of its own links. Copying only remembers
 * the source in LinkSource, and pasting does the database work under locks. Actions on a listed
 * ring key are handed to the holders grid.
 */
#include "frames/KeyLinksUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "frames/KeyHoldersUnit.h"
#include "shell/DataFileActions.h"
#include "tables/ListSearch.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/GroupQueries.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/LinkQueries.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "tables/ViewState.h"

#include <climits>
#include <memory>

namespace
{

TLngUnitTexts& keyLinksTexts()
{
    static TLngUnitTexts table(
        "KeyLinks",
        {{1, "Der Schlüssel hat keine Verknüpfungen."},
         {2, "Beenden Sie zuerst die Eingabe."},
         {3, "Konnte nicht kopiert werden."},
         {13, "%1-mal"},
         {16, "Ein Generalhauptschlüssel (GHS) schließt alle Zylinder einer Schließanlage.#13#Deshalb werden "
              "automatisch alle zugehörigen Türen als schließbar gekennzeichnet."}});
    return table;
}

constexpr std::int32_t kAnyKeySystem = 1001;

TMiniDB* keyLinksDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// Id 0 means no current key and is answered before the database is asked.
bool isRing(TMiniDB& db, std::int32_t id)
{
    return id != 0 && db.getClass(id) == kKindKeyRing;
}

} // namespace

std::string KeyLinksText(int n)
{
    std::string text = keyLinksTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

// Builds a suffix to append to a key's text, hence the leading blanks. Three holdings by the ring,
// two of them marked A1 and A2, give " (3-mal) (A1, A2)"; a single unmarked holding gives an empty
// text.
std::string HolderHoldingsText(std::int32_t key, std::int32_t ring)
{
    const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, ring, false);
    int count = 0;
    std::string markings;
    for (const auto& holding : *holdings) {
        // The ring's id alone is not enough: the holder type must be a key ring as well.
        if (holding->holderType != kHolderKeyRing || holding->holderId != ring)
            continue;
        ++count;
        if (!holding->copyId.empty())
            markings += (markings.empty() ? "" : ", ") + holding->copyId;
    }
    std::string text;
    if (count > 1)
        text += " (" + keyLinksTexts().text1(13, std::to_string(count)) + ")";
    if (!markings.empty())
        text += " (" + markings + ")";
    return text;
}

TKeyLinks::TKeyLinks(TLinkingFrame& doors, TLinkingFrame& cylinders, TLinkingFrame& groups)
    : LinkDoorsFrame(doors), LinkCylsFrame(cylinders), LinkGroupsFrame(groups)
{
}

void TKeyLinks::changed()
{
    if (OnChanged)
        OnChanged();
}

void TKeyLinks::frameChanged(TLinkingFrame& frame)
{
    if (frame.Changed)
        frame.Changed();
}

// Has to run before the first fill, because showIds passes the frame's LinkKind on when it turns
// ids into lines.
void TKeyLinks::InitFrames()
{
    LinkDoorsFrame.LinkKind = kKindDoor;
    LinkDoorsFrame.ShowHouseFilter = true;
    LinkCylsFrame.LinkKind = kKindCylinder;
    LinkCylsFrame.ShowHouseFilter = false;
    LinkGroupsFrame.LinkKind = kKindGroup;
    LinkGroupsFrame.ShowHouseFilter = false;
}

// The doors frame gets system 0 whatever is passed; only cylinders and groups are tied to the key
// system.
void TKeyLinks::SetLinkFramesKeySystem(std::int32_t keySystem)
{
    const std::int32_t key = viewState().CurrentKeyId();
    LinkDoorsFrame.SetOwnerRecord(key, 0);
    LinkCylsFrame.SetOwnerRecord(key, keySystem);
    LinkGroupsFrame.SetOwnerRecord(key, keySystem);
}

// Null or empty ids leave the view cleared. Only ViewLines is written here; LinkedIds and the tab
// caption are up to the caller.
void TKeyLinks::showIds(TLinkingFrame& frame, const TItemList* ids)
{
    frame.ViewLines.clear();
    if (ids && ids->count() > 0) {
        // The search text is empty, so this call serves to get display lines for the ids. Each
        // line carries its id in the object pointer, which is cast back to a number and never
        // dereferenced.
        const std::unique_ptr<TStringList> listed = FilterItemsBySearch(
            frame.LinkKind, ids, "", false, false, frame.LinkKind == kKindKey, INT32_MAX, nullptr, nullptr);
        if (listed)
            for (const TStringList::Item& line : listed->items())
                frame.ViewLines.push_back(
                    {line.text, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(line.object))});
    }
}

void TKeyLinks::ShowLinksOfCurrent()
{
    TMiniDB* db = keyLinksDb();
    const std::int32_t key = viewState().CurrentKeyId();
    const bool ring = db && isRing(*db, key);
    LinkDoorsFrame.ShowViewMode(false);
    ShowKeyDoors();
    LinkDoorsFrame.FillHouseFilter();
    LinkCylsFrame.ShowViewMode(false);
    if (ring) {
        ShowRingCylinders();
    } else {
        // Only the owner changes; the key system the frame already has is passed back to it.
        LinkCylsFrame.SetOwnerRecord(key, LinkCylsFrame.OwnerSystem);
        LinkCylsFrame.ShowLinks();
    }
    LinkGroupsFrame.ShowViewMode(false);
    if (ring)
        ShowRingGroups();
    else
        ShowKeyGroups();
    ShowRingKeys();
}

// A key with a key system shows one summary line instead of its doors unless GhsDetailed is set.
// LinkedIds is empty in that case, so it does not tell whether door links exist.
void TKeyLinks::ShowKeyDoors()
{
    TMiniDB* db = keyLinksDb();
    const std::int32_t key = viewState().CurrentKeyId();
    const std::int32_t system = db && key != 0 ? keySystemOfItem(*db, key) : 0;
    GhsCheckVisible = system != 0;
    TLinkingFrame& frame = LinkDoorsFrame;
    frame.OwnerId = key;
    if (system != 0 && !GhsDetailed) {
        frame.LinkedIds.clear();
        frame.MarkTabCaption(false);
        frame.ViewLines.clear();
        // The line has id 0 because it names the key system and stands for no door.
        frame.ViewLines.push_back({CoreText(19) + " " + KeySystemName(system), 0, false});
    } else {
        frame.LinkedIds.clear();
        if (db && key != 0) {
            // The lines come from getDoorsOf, but LinkedIds and the caption mark come from the
            // direct door links, so the two can differ.
            const std::unique_ptr<TItemList> doors = getDoorsOf(*db, key);
            showIds(frame, doors.get());
            db->getLinks(key, kKindDoor, frame.LinkedIds);
        } else {
            frame.ViewLines.clear();
        }
        frame.MarkTabCaption(frame.LinkedIds.count() > 0);
    }
    frameChanged(frame);
    changed();
}

void TKeyLinks::ShowKeyGroups()
{
    TMiniDB* db = keyLinksDb();
    const std::int32_t key = viewState().CurrentKeyId();
    TItemList groups;
    if (db && key != 0) {
        db->getLinks(key, kKindGroup, groups);
        AddSubgroups(groups);
    }
    LinkGroupsFrame.LinkedIds.clear();
    showIds(LinkGroupsFrame, &groups);
    LinkGroupsFrame.MarkTabCaption(groups.count() > 0);
    frameChanged(LinkGroupsFrame);
}

// The groups are those of the ring's keys plus their subgroups, not links of the ring itself.
// LinkedIds therefore stays empty and the tab unmarked even when lines are shown.
void TKeyLinks::ShowRingGroups()
{
    const std::int32_t ring = viewState().CurrentKeyId();
    std::unique_ptr<TItemList> groups = ring != 0 ? GroupsOfItemKeys(ring) : nullptr;
    if (groups)
        AddSubgroups(*groups);
    LinkGroupsFrame.LinkedIds.clear();
    showIds(LinkGroupsFrame, groups.get());
    LinkGroupsFrame.MarkTabCaption(false);
    frameChanged(LinkGroupsFrame);
}

void TKeyLinks::ShowRingCylinders()
{
    const std::int32_t ring = viewState().CurrentKeyId();
    const std::unique_ptr<TItemList> cylinders = ring != 0 ? CylindersOfItemKeys(ring) : nullptr;
    LinkCylsFrame.LinkedIds.clear();
    showIds(LinkCylsFrame, cylinders.get());
    LinkCylsFrame.MarkTabCaption(false);
    frameChanged(LinkCylsFrame);
}

void TKeyLinks::ShowRingKeys()
{
    RingKeys.clear();
    // The selection is an index into RingKeys and would point at another key after the refill.
    SelectedRingKey = -1;
    TMiniDB* db = keyLinksDb();
    const std::int32_t ring = viewState().CurrentKeyId();
    if (db && ring != 0) {
        const std::unique_ptr<TItemList> keys = getLinkedKeys(*db, ring);
        if (keys && keys->count() > 0) {
            const std::unique_ptr<TStringList> listed =
                FilterItemsBySearch(kKindKey, keys.get(), "", false, false, true, INT32_MAX, nullptr, nullptr);
            if (listed)
                for (const TStringList::Item& item : listed->items()) {
                    TLinkLine line{item.text, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(item.object))};
                    const std::string held = HolderHoldingsText(line.id, ring);
                    const std::size_t tab = line.text.find('\t');
                    // The suffix belongs to the first column: "K12", tab, "Haupttür" with "
                    // (2-mal)" becomes "K12 (2-mal)", tab, "Haupttür". A text without a tab gets
                    // it at the end.
                    if (tab == std::string::npos)
                        line.text += held;
                    else
                        line.text.insert(tab, held);
                    RingKeys.push_back(std::move(line));
                }
        }
    }
    changed();
}

void TKeyLinks::GhsDoorsDetailedCheckClick(bool checked)
{
    // Must be set before the refill, since ShowKeyDoors reads it to choose between summary and
    // single doors.
    GhsDetailed = checked;
    ShowKeyDoors();
}

// The database lock is tested first, so a refusal leaves page and frames untouched. The frames
// then get owner and key system before edit mode is entered.
bool TKeyLinks::LinkEdBtnClick(TLinkingFrame& frame)
{
    if (!TestDatabaseLock())
        return false;
    if (Page)
        Page->setKeySystemEnabled(false);
    const std::int32_t system = Page ? Page->selectedKeySystem() : 0;
    // With no key system selected, the frames get kAnyKeySystem instead of 0.
    SetLinkFramesKeySystem(system != 0 ? system : kAnyKeySystem);
    if (Page && Page->selectedKeyType() == kGeneralMasterKeyType) {
        (void)showInfo(KeyLinksText(16));
        return false;
    }
    frame.EnterLinkEdit();
    // A key being newly entered, or a frame without an owner, only gets its check list filled; an
    // existing key goes through StartLinkEdit.
    if (viewState().KeyEditMode() == kKeyNew || frame.OwnerId == 0)
        frame.FillCheckList();
    else
        frame.StartLinkEdit(0);
    return true;
}

bool TKeyLinks::CopyLinksMenuClick()
{
    // Cleared first, so that a failed copy leaves no earlier source to paste from.
    LinkSource = 0;
    TMiniDB* db = keyLinksDb();
    const std::int32_t key = viewState().CurrentKeyId();
    if (!db || key == 0) {
        changed();
        return false;
    }
    if (db->countLinks(key, kKindDoor) == 0 && db->countLinks(key, kKindCylinder) == 0 &&
        db->countLinks(key, kKindGroup) == 0) {
        (void)showError(KeyLinksText(1));
        changed();
        return false;
    }
    // Only the id is kept. The links are read when pasting, so changes made to the source in
    // between are taken over too.
    LinkSource = key;
    changed();
    return true;
}

// Taking over changes the target key's locking system, stock and links: it needs the right to edit that key and
// its record lock, so that no other workstation edits it meanwhile.
bool TKeyLinks::PasteLinksMenuClick()
{
    if (Page && Page->unsavedChangesRefused())
        return false;
    const std::int32_t key = viewState().CurrentKeyId();
    // Nothing was copied, the source would be pasted onto itself, or there is no target.
    if (LinkSource == 0 || LinkSource == key || key == 0)
        return false;
    if (viewState().KeyEditMode() != kKeyViewMode) {
        (void)showError(KeyLinksText(2));
        return false;
    }
    TMiniDB* db = keyLinksDb();
    if (!db || !gUserAuth || gUserAuth->RightDeniedFor(UserCanEditKeys, key, false))
        return false;
    bool done = false;
    {
        // The order matters: the record lock is built on the write access, and the reload before
        // it picks up what others have saved. Leaving the block releases both, before the page
        // shows the key again.
        TWriteAccess access(*db);
        if (!access.held()) {
            ShowWriteAccessRefused();
            return false;
        }
        (void)db->reloadDB();
        TRecordLock lock(*db, key, true, access);
        if (!lock.locked())
            return false;
        done = db->takeOverLinks(LinkSource, key);
    }
    if (Page)
        (void)Page->showKey(key);
    // A successful paste uses up the source, so the next one needs a new copy; after a failure it
    // stays for another try.
    if (done)
        LinkSource = 0;
    else
        (void)showError(KeyLinksText(3));
    changed();
    return done;
}

TLinkKeysPopupLook TKeyLinks::LinkKeysPopupPopup() const
{
    const bool line = SelectedRingKey >= 0 && SelectedRingKey < static_cast<int>(RingKeys.size());
    // Both popup states depend only on whether a listed line is selected.
    return {line, line};
}

void TKeyLinks::SelectRingKey(int line)
{
    // An index outside the list becomes -1: with three lines, 2 is kept and 3 deselects.
    SelectedRingKey = line >= 0 && line < static_cast<int>(RingKeys.size()) ? line : -1;
    changed();
}

// Selects the ring's holding of the chosen key in the holders grid. 0 means no row was found, and
// also that no line is selected or no grid is attached.
std::uint8_t TKeyLinks::ShowLinkedKey1Click()
{
    if (SelectedRingKey < 0 || SelectedRingKey >= static_cast<int>(RingKeys.size()) || !Holders)
        return 0;
    const std::int32_t ring = viewState().CurrentKeyId();
    return Holders->SelectKeyHolding(RingKeys[static_cast<std::size_t>(SelectedRingKey)].id, ring, {}, {}, 0);
}

std::uint8_t TKeyLinks::RemoveKeyFromBunch1Click()
{
    if (SelectedRingKey < 0 || SelectedRingKey >= static_cast<int>(RingKeys.size()) || !Holders)
        return 0;
    const std::int32_t ring = viewState().CurrentKeyId();
    // The same selection in mode 3, which also takes the holding back when exactly one matches. If
    // the ring holds the key several times, the result is 2 and the choice is left to the user.
    return Holders->SelectKeyHolding(RingKeys[static_cast<std::size_t>(SelectedRingKey)].id, ring, {}, {}, 3);
}
