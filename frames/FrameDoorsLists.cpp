// The doors page's lists and grids: the list texts and filters, the keys that open the door and the door-list
// print.
#include "frames/FrameDoors2Unit.h"
#include "tables/ListSearch.h"
#include "tables/ListSearch.h"
#include "store/ItemKinds.h"

#include "foundation/DateUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/PrintService.h"
#include "frames/KeysPageActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"
#include "tables/ViewState.h"

#include <algorithm>

namespace
{

// Turns the doors page's state into what its keys grid, list and printout show. FillKeysGrid keeps
// KeyRows and KeyRowIds in step, index for index, and the two grid commands rely on this to get
// from a row to its key. The two filter flags are turned by ListFilterA into a test on door ids.
// SetListView works on the database instead: it swaps the formatter for door names, so the list
// texts are rebuilt before the views refresh.
constexpr std::size_t kHolderTextLimit = 100;

// The names of the key holders linked to the key, joined by "; ", stopping with " ..." once past the limit.
std::string holderNames(TMiniDB& db, std::int32_t key)
{
    TItemList holders;
    db.getLinks(key, kKindPerson, holders);
    std::string text;
    for (TItemValue holder : holders) {
        // Tested before a name is added, so the text can pass the limit by a whole name: at 95
        // characters a ten-character name still goes in, giving 107 with the separator, and the
        // dots appear only if another holder follows.
        if (text.size() > kHolderTextLimit) {
            text += " ...";
            break;
        }
        if (!text.empty())
            text += "; ";
        text += db.getDisplayName(static_cast<std::int32_t>(holder));
    }
    return text;
}

std::array<std::string, 3> keyRow(TMiniDB& db, std::int32_t key)
{
    std::string total = db.getField(key, "total");
    // Pads a one-digit total to two characters: cnt 3 and total 5 give "3 /  5".
    if (total.size() < 2)
        total = " " + total;
    return {" " + db.getListText(key, false), db.getField(key, "cnt") + " / " + total, " " + holderNames(db, key)};
}

// Looked up at each call because the filters from ListFilterA capture no page and may outlive it.
TMiniDB* doorListsDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

} // namespace

// A door with a record shows the keys that open it; a door not yet saved shows just KeyToLink,
// which StartNewDoor sets before calling this.
void TFrameDoors2::FillKeysGrid()
{
    KeyRows.clear();
    KeyRowIds.clear();
    TMiniDB* base = db();
    std::vector<std::pair<std::string, std::int32_t>> keys;
    if (base && CurrentId != 0) {
        if (const std::unique_ptr<TItemList> found = KeysOpeningItem(CurrentId, true, false))
            for (TItemValue key : *found) {
                const auto id = static_cast<std::int32_t>(key);
                keys.emplace_back(SortKeyFor(kKindKey, base->getListText(id, false)), id);
            }
        SortByNames(keys, [](const auto& entry) { return std::string_view(entry.first); });
    } else if (base && KeyToLink != 0) {
        keys.emplace_back(std::string(), KeyToLink);
    }
    for (const auto& [sortKey, key] : keys) {
        KeyRows.push_back(keyRow(*base, key));
        KeyRowIds.push_back(key);
    }
    // The grid keeps at least one row; its id 0 makes the grid commands refuse it.
    if (KeyRows.empty()) {
        KeyRows.assign(1, {});
        KeyRowIds.assign(1, 0);
    }
}

void TFrameDoors2::SetListView(int view)
{
    if (view == ListView && view != ListnamePure)
        view = ListnamePure;
    ListView = view;
    if (TMiniDB* base = db()) {
        switch (view) {
        case ListnameWithBuilding:
            (void)base->setFormatter(kKindDoor, &DoorDetailName);
            break;
        case ListnameWithKS:
            (void)base->setFormatter(kKindDoor, &DoorWithCylinderName);
            break;
        default:
            (void)base->setFormatter(kKindDoor, nullptr);
            break;
        }
        base->refreshListTextsOfClass(kKindDoor);
    }
    RefreshAllViews(false);
    if (PageFrame(pgDoors) == nullptr)
        Refresh();
}

void TFrameDoors2::OnlyDoorsWithoutCyls1Click(bool checked)
{
    OnlyDoorsWithoutCyls = checked;
    // Unchecking leaves the other filter as it is; only checking clears it.
    if (checked)
        OnlyDoorsWithMultiCyls = false;
    if (view())
        view()->fillList();
}

void TFrameDoors2::OnlyDoorsWithMultiCyls1Click(bool checked)
{
    OnlyDoorsWithMultiCyls = checked;
    if (checked)
        OnlyDoorsWithoutCyls = false;
    if (view())
        view()->fillList();
}

std::function<bool(std::int32_t)> TFrameDoors2::ListFilterA() const
{
    const auto count = [](std::int32_t id) {
        // Without an open database the count stays 0, so the first filter below passes every door
        // and the second none.
        TItemList cylinders;
        if (TMiniDB* base = doorListsDb())
            base->getLinks(id, kKindCylinder, cylinders);
        return cylinders.count();
    };
    if (OnlyDoorsWithoutCyls)
        return [count](std::int32_t id) { return count(id) == 0; };
    if (OnlyDoorsWithMultiCyls)
        return [count](std::int32_t id) { return count(id) > 1; };
    // An empty function means no filter; it must be tested before use, since calling it throws.
    return {};
}

bool TFrameDoors2::KeysGridGotoKey(int row)
{
    // The bounds are checked before KeyRowIds is indexed, so the order of these conditions
    // matters.
    if (viewState().KeyEditMode() != kKeyViewMode || row < 0 || row >= static_cast<int>(KeyRowIds.size()) ||
        KeyRowIds[row] == 0)
        return false;
    // Showing the key makes the keys page when it was never opened.
    const bool shown = ShowItemInItsPage(KeyRowIds[row], true);
    if (!shown && PageFrame(pgKeys) == nullptr)
        (void)showInfo(notAvailableText());
    return shown;
}

bool TFrameDoors2::KeysGridIssueKey(int row)
{
    if (viewState().KeyEditMode() != kKeyViewMode || row < 0 || row >= static_cast<int>(KeyRowIds.size()) ||
        KeyRowIds[row] == 0)
        return false;
    // Showing the key makes the keys page when it was never opened; the issue is that page's work.
    if (!ShowItemInItsPage(KeyRowIds[row], false)) {
        if (PageFrame(pgKeys) == nullptr)
            (void)showInfo(notAvailableText());
        return false;
    }
    IKeysPageActions* keysPage = serviceOrNotice<IKeysPageActions>();
    if (!keysPage)
        return false;
    (void)keysPage->IssueCurrentKey();
    // True says the issue was handed to the keys page, not how it ended, as its result is dropped.
    return true;
}

bool TFrameDoors2::Print(bool preselectSpreadsheet)
{
    TRecordListPrint print;
    print.recordKind = kKindDoor;
    print.shownCaption = FrameDoorsText(4);
    print.listCaption = FrameDoorsText(5);
    print.placeholderTitle = CoreText(5);
    print.failureText = "Err #54r";
    // Can be 0, since PrintVisible also offers printing when only the list has entries.
    print.current = CurrentId;
    print.listed = ListedIds();
    print.preselectSpreadsheet = preselectSpreadsheet;
    return PrintRecordList(db(), print, LastTemplate);
}
