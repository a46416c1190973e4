#pragma once
// Key groups and the keys that reach a record through them. A group lists its cylinders (link kind 6) and keys
// (kind 4); groups linked with each other (kind 7 on both) share their keys, so the queries follow group links in
// both directions and transitively. Lists are new lists that the caller owns.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TItemList;
class TMiniDB;

// The group links of the database, read on the first question in one pass over the groups: finding the groups
// whose links name a group otherwise reads every group again at each step of each walk. The walks' answers are
// kept per group, and so are the key types asked for. A snapshot: make one for a run of lookups over links and keys
// that do not change meanwhile (one matrix build, one list of keys) and drop it before they change.
class TGroupLinks
{
public:
    explicit TGroupLinks(TMiniDB& db) : m_db(db) {}
    TMiniDB& database() const { return m_db; }

    // The groups linked with the group: its own group links, then the groups whose links name it (in id order).
    const std::vector<std::int32_t>& linkedGroups(std::int32_t group);
    // Every group reachable from the group through group links, in the order of the walk. A group in visited is
    // not entered (the group itself neither), and every group entered is added to it: a cycle ends there.
    std::vector<std::int32_t> groupsAbove(std::int32_t group, std::unordered_set<std::int32_t>& visited);
    // The keys of the group and of every group reachable from it, each once.
    const std::vector<std::int32_t>& keysOfGroupWithParents(std::int32_t group);
    // The key's "kt" as stored, read once: a master key linked to every cylinder is asked by every row of a plan,
    // and each read parses its record with all its links.
    const std::string& keyTypeText(std::int32_t key);

private:
    void readGroups();
    const std::vector<std::int32_t>& linksOf(std::int32_t id, std::uint8_t kind,
                                             std::unordered_map<std::int32_t, std::vector<std::int32_t>>& known);

    TMiniDB& m_db;
    bool m_read = false;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_ownGroups; // the group links each record lists
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_namedBy;   // groups whose links name the id
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_linked;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_ownKeys;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_keysWithParents;
    std::unordered_map<std::int32_t, std::string> m_keyTypes;
};

// Every other group (deleted ones included) whose group links contain the group.
std::unique_ptr<TItemList> GroupsLinkingGroup(std::int32_t group);
// Every group reachable through group links; visited (the caller's) guards against cycles.
std::unique_ptr<TItemList> GroupsAboveGroup(std::int32_t group, TItemList& visited);
// The keys of the group and of every group reachable from it.
std::unique_ptr<TItemList> KeysOfGroupWithParents(std::int32_t group);
// Adds the groups linked with the listed groups, round after round, until a round adds nothing.
void AddSubgroups(TItemList& groups);
// The record's keys and those of its groups with their reachable groups: for a cylinder, every key that opens it.
std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record);
// The same through the group links of the record's database, read once for many records.
std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record, TGroupLinks& links);
std::unique_ptr<TItemList> GroupsOfItemKeys(std::int32_t record);
std::unique_ptr<TItemList> CylindersOfItemKeys(std::int32_t record);
// The first of the record's keys of type 0 or 1; count receives how many there are, stopping at 2.
std::int32_t FirstSingleLockKey(std::int32_t record, int& count);
// The same with the key types read once for many records.
std::int32_t FirstSingleLockKey(std::int32_t record, int& count, TGroupLinks& links);
// The record when it has keys; else the first active person with keys; else with fallback the record itself (when
// not 0) or the last active person; else 0.
std::int32_t PersonWithKeys(std::int32_t record, bool fallback);
// Removes the key's direct door links to doors it opens through its cylinders; answers how many went.
int RemoveDoorLinksCoveredByCylinders(std::int32_t key);
// Removes the group's direct cylinder links to cylinders it reaches through its linked groups.
int RemoveCylinderLinksCoveredByGroups(std::int32_t group);
// The same with the group links read once for every group of a run (it changes cylinder links only).
int RemoveCylinderLinksCoveredByGroups(std::int32_t group, TGroupLinks& links);
