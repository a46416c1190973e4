#include "admin/LinkRepairs.h"

#include "admin/BulkChange.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/FeatureServices.h"
#include "shell/ShellPages.h"
#include "store/GroupQueries.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <string>
#include <vector>

int FixMisfiledLinks(TMiniDB& db, std::uint8_t ownerKind, std::uint8_t linkKind, bool repair)
{
    int count = 0;
    for (const std::int32_t owner : allIdsOf(db, ownerKind)) {
        if (owner == 0)
            continue;
        for (const std::int32_t id : linksOf(db, owner, linkKind)) {
            if (id == 0)
                continue;
            const std::uint8_t kind = db.getClass(id);
            if (kind == linkKind)
                continue;
            ++count;
            if (repair) {
                db.removeLinkOneWay(owner, id, linkKind);
                db.addLinkOneWay(owner, id, kind);
            }
        }
    }
    return count;
}

namespace
{

// A whole run of one of the two removals: its count when saved; how it ended otherwise (the run told it).
struct TRemoval {
    TBulkEnd end = TBulkEnd::NotSaved;
    int count = 0;
};

TRemoval removeRedundantDoorLinks(const TToldText& toldWhenCancelled = {}, const TToldText& toldWhenEnded = {})
{
    int count = 0;
    TBulkChange how;
    how.waitPanel = true;
    how.activeInputTest = false;
    how.toldWhenCancelled = toldWhenCancelled;
    how.toldWhenEndedBySystem = toldWhenEnded;
    const TBulkEnd end = RunBulkChangeEnd(how, [&count](TMiniDB& db, IWaitPanel* panel) {
        const std::vector<std::int32_t> keys = allIdsOf(db, kKindKey);
        BulkProgressMax(panel, keys.size());
        for (std::size_t i = 0; i < keys.size() && !runningLoopStopped(); ++i) {
            BulkProgressAt(panel, i, 8);
            count += RemoveDoorLinksCoveredByCylinders(keys[i]);
        }
    });
    return {end, count};
}

TRemoval removeRedundantGroupLinks(const TToldText& toldWhenCancelled = {}, const TToldText& toldWhenEnded = {})
{
    int count = 0;
    TBulkChange how;
    how.waitPanel = true;
    how.activeInputTest = false;
    how.toldWhenCancelled = toldWhenCancelled;
    how.toldWhenEndedBySystem = toldWhenEnded;
    const TBulkEnd end = RunBulkChangeEnd(how, [&count](TMiniDB& db, IWaitPanel* panel) {
        // Only cylinder links change: the group links read for the first group serve every other.
        TGroupLinks links(db);
        const std::vector<std::int32_t> groups = allIdsOf(db, kKindGroup);
        BulkProgressMax(panel, groups.size());
        for (std::size_t i = 0; i < groups.size() && !runningLoopStopped(); ++i) {
            BulkProgressAt(panel, i, 8);
            count += RemoveCylinderLinksCoveredByGroups(groups[i], links);
        }
    });
    return {end, count};
}

} // namespace

int RemoveRedundantDoorLinks()
{
    // A refused save is told by the run: nothing counted is in the file.
    const TRemoval removal = removeRedundantDoorLinks();
    return removal.end == TBulkEnd::Saved ? removal.count : 0;
}

int RemoveRedundantGroupLinks()
{
    const TRemoval removal = removeRedundantGroupLinks();
    return removal.end == TBulkEnd::Saved ? removal.count : 0;
}

int MoveDoorsBetweenBuildings(std::int32_t from, std::int32_t to)
{
    if (from == to)
        return -1;
    int count = 0;
    TBulkChange how;
    // Moving the doors of a large building takes seconds: the bar moves through them, and Cancel leaves the move
    // with nothing moved.
    how.waitPanel = true;
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel* panel) {
        const std::vector<std::int32_t> doors = activeIdsOf(db, kKindDoor);
        BulkProgressMax(panel, doors.size());
        for (std::size_t i = 0; i < doors.size() && !runningLoopStopped(); ++i) {
            BulkProgressAt(panel, i, 8);
            const std::int32_t door = doors[i];
            if (db.firstLink(door, kKindBuilding) != from)
                continue;
            ++count;
            if (from != 0)
                db.unlink(door, from, kKindDoor, kKindBuilding);
            db.link(door, to, kKindDoor, kKindBuilding);
            db.updateListText(door);
        }
    });
    return ran ? count : -1;
}

void RepairLinksCommand()
{
    if (AnyRightDenied({UserCanEditKeys, UserCanEditSystems}))
        return;
    TMiniDB* db = BulkDatabase();
    if (!db)
        return;
    if (FixMisfiledLinks(*db, kKindKey, kKindCylinder, false) <= 0) {
        ShowToolResult("No incorrect connections found.");
        return;
    }
    int count = 0;
    TBulkChange how;
    how.waitPanel = true;
    if (!RunBulkChange(how, [&count](TMiniDB& bulk, IWaitPanel*) {
            count = FixMisfiledLinks(bulk, kKindKey, kKindCylinder, true);
        }))
        return;
    ShowToolResult(std::to_string(count) + " connections have been fixed.");
}

void RemoveRedundantLinksCommand()
{
    if (AnyRightDenied({UserCanEditKeys, UserCanEditDoors, UserCanEditSystems}))
        return;
    // Stopped or refused, the run has said so and saved nothing: the user who left it is not taken into the second.
    const TRemoval doors = removeRedundantDoorLinks();
    if (doors.end != TBulkEnd::Saved)
        return;
    // The first run is saved: leaving the second keeps it, and its one box says so.
    const TToldText doorsSaved = SpecialDeleteCountTold(13, doors.count);
    TToldText groupsCancelled = doorsSaved;
    groupsCancelled += SpecialDeleteTold(25);
    TToldText groupsEnded = doorsSaved;
    groupsEnded += SpecialDeleteTold(26);
    const TRemoval groups = removeRedundantGroupLinks(groupsCancelled, groupsEnded);
    if (groups.end == TBulkEnd::Saved)
        ShowToolResult(doorsSaved.shown() + "\r" + SpecialDeleteCount(14, groups.count));
    else if (groups.end == TBulkEnd::NotSaved)
        ShowToolResult(doorsSaved.shown()); // after the box that says why the second was not saved
}

bool AssignDoorsCommand()
{
    if (AnyRightDenied({UserCanEditDoors}))
        return false;
    IObjectSelection* selection = serviceOrNotice<IObjectSelection>();
    if (!selection)
        return false;
    std::int32_t from = 0;
    if (askYesNo(ToolLngText(172)) == mrYes) {
        if (askOkCancel(ToolLngText(170)) != mrOk)
            return false;
        from = selection->ChooseBuilding();
        if (from == 0)
            return false;
    }
    if (askOkCancel(ToolLngText(171)) != mrOk)
        return false;
    const std::int32_t to = selection->ChooseBuilding();
    if (to == 0)
        return false;
    // Refused or cancelled, the run has said so and nothing moved: the caller's window stays for another try.
    if (MoveDoorsBetweenBuildings(from, to) < 0)
        return false;
    if (TMiniDB* db = BulkDatabase())
        db->refreshListTextsOfClass(kKindDoor);
    RefreshAllViews(false);
    return true;
}
