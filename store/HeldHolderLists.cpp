// Holder lists kept for one save: inside an update bracket each list is read from its record once, changed by every
// handover of the save in memory, and written back once when the bracket ends. A key issued to thousands is thus
// not read and written whole for each of its handovers.
#include "store/HolderLists.h"

#include "foundation/HeldLocks.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreTexts.h"
#include "store/HolderListsInternal.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"

#include <unordered_map>

namespace
{

// Lists kept at once: more (a save touching many keys) are written and let go, the longest unused first.
constexpr std::size_t kKeptListsAtMost = 64;

class THeldHolderLists final : public IKeptFieldValues
{
public:
    std::string_view keptKey() const override { return "own"; }

    void writeKept(TMiniDB& db, std::int32_t id) override
    {
        if (id != 0) {
            const auto it = m_lists.find(id);
            if (it == m_lists.end())
                return;
            std::unique_ptr<holders::TKeptList> kept = std::move(it->second);
            m_lists.erase(it);
            write(db, id, *kept);
            return;
        }
        // Taken out first: writing a record may read the file anew, which forgets what is still kept.
        auto lists = std::move(m_lists);
        m_lists.clear();
        for (auto& [listId, kept] : lists)
            write(db, listId, *kept);
    }

    void forgetKept(std::int32_t id) override
    {
        if (id == 0)
            m_lists.clear();
        else
            m_lists.erase(id);
    }

    holders::TKeptList* listOf(TMiniDB& db, std::int32_t id)
    {
        if (const auto it = m_lists.find(id); it != m_lists.end() && db.fieldKept(id)) {
            it->second->used = ++m_clock;
            return it->second.get();
        }
        m_lists.erase(id);
        if (m_lists.size() >= kKeptListsAtMost)
            letLongestUnusedGo(db);
        auto kept = std::make_unique<holders::TKeptList>();
        // Read before it is kept: the database writes a kept field before it is read.
        (void)kept->list.parse(db.peekField(id, "own"), id, 0, true);
        kept->parsed = kept->list.status;
        kept->used = ++m_clock;
        holders::TKeptList* made = kept.get();
        m_lists.emplace(id, std::move(kept));
        db.keepFieldOf(id);
        return made;
    }

private:
    static void write(TMiniDB& db, std::int32_t id, holders::TKeptList& kept)
    {
        if (!kept.changed)
            return;
        // In the order the last change left it, as the save of each handover wrote it.
        db.setField(id, "own", kept.list.toText());
    }

    void letLongestUnusedGo(TMiniDB& db)
    {
        auto oldest = m_lists.begin();
        for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
            if (it->second->used < oldest->second->used)
                oldest = it;
        db.writeKeptOf(oldest->first);
    }

    std::unordered_map<std::int32_t, std::unique_ptr<holders::TKeptList>> m_lists;
    std::uint64_t m_clock = 0;
};

THeldHolderLists& heldListsOf(TMiniDB& db)
{
    if (auto* held = dynamic_cast<THeldHolderLists*>(db.keptValues()))
        return *held;
    auto made = std::make_unique<THeldHolderLists>();
    THeldHolderLists& held = *made;
    db.setKeptValues(std::move(made));
    return held;
}

// The list in date order, as a reader of the record would parse it.
void sortKept(holders::TKeptList& kept)
{
    if (kept.unsorted) {
        kept.list.sortByDate();
        kept.unsorted = false;
        kept.unsettled = nullptr;
    } else if (kept.unsettled) {
        kept.list.settle(kept.unsettled);
        kept.unsettled = nullptr;
    }
}

} // namespace

namespace holders
{

TKeptList* keptListOf(TMiniDB& db, std::int64_t item)
{
    if (item <= 0 || item > TMiniDB::kMaxRecordId || db.updateNesting() <= 0 ||
        db.lineOfId(static_cast<std::int32_t>(item)) < 0)
        return nullptr;
    TKeptList* kept = heldListsOf(db).listOf(db, static_cast<std::int32_t>(item));
    sortKept(*kept);
    return kept;
}

void copyKeptList(const TKeptList& kept, TOwnersInfoList& copy, std::int64_t holderFilter, bool includeAll)
{
    copy.clear();
    copy.item = kept.list.item;
    copy.holderFilter = holderFilter;
    copy.includeAll = includeAll;
    copy.status = kept.parsed;
    copy.setKeptVersion(kept.version);
    std::vector<TOwnerInfo*> holdings;
    if (holderFilter != 0)
        holdings = kept.list.holdingsOfHolder(holderFilter);
    else
        for (const auto& holding : kept.list)
            holdings.push_back(holding.get());
    int copied = 0;
    for (const TOwnerInfo* holding : holdings) {
        if (!includeAll && (holding->holderType == kHolderLost || holding->holderType == kHolderRetired))
            continue;
        (void)copy.add(holding->Clone());
        ++copied;
    }
    // A holding left out makes the copy incomplete, as a filtered read of the record is.
    if (copied < kept.list.count())
        copy.status = Status::IncompleteData;
}

void noteKeptChange(TKeptList& kept)
{
    if (!kept.changed) {
        // The first save of the old way gave every holding its GUID.
        (void)kept.list.toText();
        kept.changed = true;
    }
    ++kept.version;
}

bool saveIntoKeptList(TMiniDB& db, TOwnersInfoList& list)
{
    const auto id = static_cast<std::int32_t>(list.item);
    TWriteAccess access(db);
    if (!access.held()) {
        (void)showError(CoreText(27));
        return false;
    }
    (void)db.reloadDB();
    TKeptList* kept = keptListOf(db, list.item);
    if (!kept)
        return false;
    if (&kept->list == &list)
        return true;
    // The list was read before the kept one changed: saving it would drop those changes.
    const bool current = list.keptVersion() != 0 ? list.keptVersion() == kept->version
                                                 : !kept->changed && kept->list.readText() == list.readText();
    if (!current) {
        logStatus(3, Status::FileTimeChanged, "TOwnersInfoList.save()", "changed meanwhile", std::to_string(id));
        showErrorWhenFree(
            TranslateFromGerman("Die Besitzerliste kann nicht gespeichert werden: Sie wurde inzwischen geändert.")
                .Text);
        return false;
    }
    TRecordLock lock(db, id, true, access);
    if (!lock.locked())
        return false;
    (void)list.toText(); // gives missing GUIDs, as the save always did
    kept->list.clear();
    kept->list.item = list.item;
    for (const auto& holding : list)
        (void)kept->list.add(holding->Clone());
    kept->parsed = Status::Ok;
    kept->unsorted = true;
    kept->unsettled = nullptr;
    kept->undo = TKeptList::TUndo::None;
    kept->undoBefore.reset();
    noteKeptChange(*kept);
    list.setKeptVersion(kept->version);
    return true;
}

} // namespace holders
