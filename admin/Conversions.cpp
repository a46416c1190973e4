#include "admin/Conversions.h"

#include "admin/BulkChange.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/ShellPages.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/RecordNames.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace
{

// The active records of one kind by locking system and display name, compared as FindByDisplayNameInKeySystem
// compares them. Read once per run and kept up to date with the records the run makes: a search over every record
// for each candidate made these tools grow with the square of the client.
class TNamesInKeySystems
{
public:
    TNamesInKeySystems(TMiniDB& db, std::uint8_t kind) : m_db(db)
    {
        for (const std::int32_t id : activeIdsOf(db, kind))
            add(id);
    }
    bool contains(std::int32_t keySystem, std::string_view name) const
    {
        const std::string wanted = NormalizeName(name);
        return !wanted.empty() && m_names.count({keySystem, wanted}) > 0;
    }
    void add(std::int32_t id) { m_names.insert({m_db.getKeySystem(id), NormalizeName(m_db.getDisplayName(id))}); }

private:
    TMiniDB& m_db;
    std::set<std::pair<std::int32_t, std::string>> m_names;
};

// The active cylinders by locking system, display name and length, compared as FindCylinderByNameAndLength compares
// them; where several match, the first in record order, which its search finds. Kept up to date with the cylinders
// the run makes: a search over every cylinder for each door made the extraction grow with the square of the client.
class TCylindersByNameAndLength
{
public:
    explicit TCylindersByNameAndLength(TMiniDB& db) : m_db(db)
    {
        for (const std::int32_t id : activeIdsOf(db, kKindCylinder))
            add(id);
    }
    std::int32_t find(std::int32_t keySystem, std::string_view name, std::string_view length) const
    {
        const auto it = m_ids.find({keySystem, NormalizeName(name), NormalizeName(length)});
        return it == m_ids.end() ? 0 : it->second;
    }
    void add(std::int32_t id)
    {
        (void)m_ids.try_emplace(
            {m_db.getKeySystem(id), NormalizeName(m_db.getDisplayName(id)), NormalizeName(m_db.getField(id, "len"))},
            id);
    }

private:
    TMiniDB& m_db;
    std::map<std::tuple<std::int32_t, std::string, std::string>, std::int32_t> m_ids;
};

enum class TVisit { Skipped, Counted, Stop };

// Visits the candidates under the panel's progress; the number of visits that counted. Stop: no record could be
// made, the rest are not visited.
int countVisits(const std::vector<std::int32_t>& candidates, IWaitPanel* panel,
                const std::function<TVisit(std::int32_t id)>& visit)
{
    // Progress and a message pump on every 8th candidate.
    BulkProgressMax(panel, candidates.size());
    int count = 0;
    for (std::size_t i = 0; i < candidates.size() && !runningLoopStopped(); ++i) {
        BulkProgressAt(panel, i, 8);
        const TVisit result = visit(candidates[i]);
        if (result == TVisit::Stop)
            break;
        if (result == TVisit::Counted)
            ++count;
    }
    return count;
}

// Links the cylinder as the door's only one; the door then loses its typed cylinder details.
void linkDoorCylinder(TMiniDB& db, std::int32_t door, std::int32_t cylinder)
{
    if (!db.setSingleLink(door, cylinder, kKindDoor, kKindCylinder, 0))
        return;
    db.deleteField(door, "cyl");
    db.deleteField(door, "len");
    db.deleteField(door, "ks");
    db.updateListText(door);
}

TBulkChange withPanel(TBulkVariant variant)
{
    TBulkChange how;
    how.variant = variant;
    how.waitPanel = true;
    return how;
}

// Runs the change under the wait panel; the number of records it answers, or nothing when it did not run.
std::optional<int> countedChange(TBulkVariant variant, const std::function<int(TMiniDB& db, IWaitPanel* panel)>& change)
{
    int count = 0;
    if (!RunBulkChange(withPanel(variant), [&](TMiniDB& db, IWaitPanel* panel) { count = change(db, panel); }))
        return std::nullopt;
    return count;
}

} // namespace

int ExtractCylindersFromDoors(TMiniDB& db, IWaitPanel* panel)
{
    TCylindersByNameAndLength cylinders(db);
    return countVisits(activeIdsOf(db, kKindDoor), panel, [&](std::int32_t door) {
        const std::int32_t keySystem = db.getKeySystem(door);
        const std::string name = db.getField(door, "cyl");
        if (db.hasLinks(door, kKindCylinder) || keySystem == 0 || name.empty())
            return TVisit::Skipped;
        const std::string length = db.getField(door, "len");
        TVisit result = TVisit::Skipped; // an existing cylinder is linked, not counted
        std::int32_t cylinder = cylinders.find(keySystem, name, length);
        if (cylinder == 0) {
            cylinder = db.newRecord(kKindCylinder);
            if (cylinder == 0)
                return TVisit::Stop;
            db.setField(cylinder, "n", name);
            db.setKeySystem(cylinder, keySystem);
            db.setFieldIfValue(cylinder, "len", length);
            db.setFieldIfValue(cylinder, "pos", db.getField(door, "pos"));
            db.updateListText(cylinder);
            cylinders.add(cylinder);
            result = TVisit::Counted;
        }
        linkDoorCylinder(db, door, cylinder);
        return result;
    });
}

int CreateCylindersForDoors(TMiniDB& db, bool nameLikeKeys, IWaitPanel* panel)
{
    TNamesInKeySystems cylinders(db, kKindCylinder);
    return countVisits(activeIdsOf(db, kKindDoor), panel, [&](std::int32_t door) {
        const std::int32_t keySystem = db.getKeySystem(door);
        if (db.hasLinks(door, kKindCylinder) || keySystem == 0 || !db.getField(door, "cyl").empty())
            return TVisit::Skipped;
        std::string name;
        std::string second;
        if (nameLikeKeys) {
            const std::vector<std::int32_t> keys = linksOf(db, door, kKindKey);
            if (keys.size() != 1)
                return TVisit::Skipped;
            name = db.getField(keys.front(), "n");
            second = db.getField(keys.front(), "n2");
        } else {
            name = db.getField(door, "n");
        }
        if (name.empty())
            return TVisit::Skipped;
        if (cylinders.contains(keySystem, AppendBracketSuffix(name, second)))
            return TVisit::Skipped;
        const std::int32_t cylinder = db.newRecord(kKindCylinder);
        if (cylinder == 0)
            return TVisit::Stop;
        db.setField(cylinder, "n", name);
        db.setFieldIfValue(cylinder, "n2", second);
        db.setKeySystem(cylinder, keySystem);
        db.setFieldIfValue(cylinder, "len", db.getField(door, "len"));
        db.setFieldIfValue(cylinder, "pos", db.getField(door, "pos"));
        db.updateListText(cylinder);
        cylinders.add(cylinder);
        linkDoorCylinder(db, door, cylinder);
        return TVisit::Counted;
    });
}

namespace
{

// A door's only cylinder (0 when it has none or several, or that one is deleted) and the cylinder's locking system.
struct TDoorCylinder {
    std::int32_t cylinder = 0;
    std::int32_t keySystem = 0;
};

// The doors' cylinders as a run over many keys finds them: converting keys changes no door's cylinders, and a door
// read again for each of its keys would cost its keys times the length of its list of keys.
using TDoorCylinders = std::map<std::int32_t, TDoorCylinder>;

bool convertKeyDoorLinks(TMiniDB& db, std::int32_t key, TDoorCylinders& known)
{
    if (db.hasLinks(key, kKindGroup))
        return false;
    const std::int32_t keySystem = db.getKeySystem(key);
    bool changed = false;
    for (const std::int32_t door : linksOf(db, key, kKindDoor)) {
        if (!db.isActive(door))
            continue;
        auto [at, added] = known.try_emplace(door);
        if (added) {
            const std::vector<std::int32_t> cylinders = linksOf(db, door, kKindCylinder);
            if (cylinders.size() == 1 && db.isActive(cylinders.front()))
                at->second = {cylinders.front(), db.getKeySystem(cylinders.front())};
        }
        const TDoorCylinder& only = at->second;
        if (only.cylinder == 0 || only.keySystem != keySystem)
            continue;
        db.link(key, only.cylinder, kKindKey, kKindCylinder);
        db.unlink(key, door, kKindKey, kKindDoor);
        changed = true;
    }
    return changed;
}

} // namespace

bool ConvertKeyDoorLinks(TMiniDB& db, std::int32_t key)
{
    TDoorCylinders known;
    return convertKeyDoorLinks(db, key, known);
}

int ConvertAllKeyDoorLinks(TMiniDB& db, IWaitPanel* panel)
{
    TDoorCylinders known;
    return countVisits(activeIdsOf(db, kKindKey), panel, [&](std::int32_t key) {
        return convertKeyDoorLinks(db, key, known) ? TVisit::Counted : TVisit::Skipped;
    });
}

int LinkSingleKeysToCylinders(TMiniDB& db, IWaitPanel* panel)
{
    // The cylinders of a locking system by their locking number, read once per system: linking keys changes none
    // of them, and a system's cylinders read again for every key would cost its keys times its cylinders.
    std::map<std::int32_t, std::multimap<std::string, std::int32_t>> byNumber;
    const auto cylindersOf = [&](std::int32_t keySystem) -> const std::multimap<std::string, std::int32_t>& {
        const auto [at, added] = byNumber.try_emplace(keySystem);
        if (added)
            for (const std::int32_t cylinder : activeIdsInKeySystem(db, kKindCylinder, keySystem))
                if (db.getKeySystem(cylinder) == keySystem)
                    at->second.emplace(db.getField(cylinder, "k603"), cylinder);
        return at->second;
    };
    return countVisits(activeIdsOf(db, kKindKey), panel, [&](std::int32_t key) {
        if (numberOr(db.getField(key, "kt"), 0) > 1 || db.hasLinks(key, kKindCylinder) || db.hasLinks(key, kKindGroup))
            return TVisit::Skipped;
        const std::string k603 = db.getField(key, "k603");
        if (k603.empty())
            return TVisit::Skipped;
        int linked = 0;
        const auto [first, last] = cylindersOf(db.getKeySystem(key)).equal_range(k603);
        for (auto it = first; it != last; ++it) {
            db.link(key, it->second, kKindKey, kKindCylinder);
            ++linked;
        }
        if (linked == 0)
            return TVisit::Skipped;
        db.setField(key, "kt", "1");
        return TVisit::Counted;
    });
}

int CreateKeysLikeCylinders(TMiniDB& db, std::int32_t keySystem, bool nameLikeCylinder, IWaitPanel* panel)
{
    TNamesInKeySystems keys(db, kKindKey);
    return countVisits(activeIdsInKeySystem(db, kKindCylinder, keySystem), panel, [&](std::int32_t cylinder) {
        if (db.motherOf(cylinder) != 0)
            return TVisit::Skipped;
        const std::string k603 = db.getField(cylinder, "k603");
        std::string name;
        std::string second;
        if (nameLikeCylinder) {
            if (keys.contains(keySystem, db.getDisplayName(cylinder)))
                return TVisit::Skipped;
            name = db.getField(cylinder, "n");
            second = db.getField(cylinder, "n2");
        } else {
            if (k603.empty() || keys.contains(keySystem, k603))
                return TVisit::Skipped;
            name = k603;
        }
        const std::int32_t key = db.newNamedRecord(kKindKey, name, second);
        if (key == 0)
            return TVisit::Stop;
        db.setKeySystem(key, keySystem);
        db.setFieldIfValue(key, "k603", k603);
        db.link(key, cylinder, kKindKey, kKindCylinder);
        db.updateListText(key);
        keys.add(key);
        return TVisit::Counted;
    });
}

int CreateCylindersLikeKeys(TMiniDB& db, std::int32_t keySystem, IWaitPanel* panel)
{
    TNamesInKeySystems cylinders(db, kKindCylinder);
    return countVisits(activeIdsInKeySystem(db, kKindKey, keySystem), panel, [&](std::int32_t key) {
        if (db.motherOf(key) != 0 || cylinders.contains(keySystem, db.getDisplayName(key)))
            return TVisit::Skipped;
        const std::int32_t cylinder = db.newNamedRecord(kKindCylinder, db.getField(key, "n"), db.getField(key, "n2"));
        if (cylinder == 0)
            return TVisit::Stop;
        db.setKeySystem(cylinder, keySystem);
        db.setFieldIfValue(cylinder, "k603", db.getField(key, "k603"));
        db.link(cylinder, key, kKindCylinder, kKindKey);
        db.updateListText(cylinder);
        cylinders.add(cylinder);
        return TVisit::Counted;
    });
}

namespace
{

enum class TConversion {
    CylindersFromDoors,
    CylindersForDoors,
    KeyLinks,
    SingleKeys,
    KeysLikeCylinders,
    CylindersLikeKeys
};

// What a command asks before it changes anything.
enum class TQuestion {
    None,
    Confirm,               // yes or cancel, the command's text
    CylinderNaming,        // named like the door or like its only key, or cancel
    KeySystem,             // the locking system to work in
    KeySystemAndKeyNaming, // the locking system, then whether the keys are named like their cylinders
};

// One command of the window: the record right it needs beside the locking systems' one, its question, the bulk
// change it runs in, the page shown afterwards and the message with the count.
struct TConversionCommand {
    TUserAuthIndex recordRight;
    TQuestion question;
    int questionText;
    TBulkVariant variant;
    std::optional<TPage> page;
    std::string (*resultText)(int n, int count);
    int resultNumber;
};

// In the order of TConversion.
const TConversionCommand kCommands[] = {
    {UserCanEditDoors, TQuestion::Confirm, 5, TBulkVariant::B, pgCylinders, SpecialDeleteCount, 6},
    {UserCanEditDoors, TQuestion::CylinderNaming, 0, TBulkVariant::B, pgCylinders, SpecialDeleteCount, 6},
    {UserCanEditKeys, TQuestion::Confirm, 7, TBulkVariant::B, pgKeys, SpecialDeleteCount, 8},
    {UserCanEditKeys, TQuestion::None, 0, TBulkVariant::B, std::nullopt, SpecialDeleteCount, 15},
    {UserCanEditKeys, TQuestion::KeySystemAndKeyNaming, 0, TBulkVariant::C, std::nullopt, ToolCount, 28},
    // The new cylinders are linked with the keys: the keys change too.
    {UserCanEditKeys, TQuestion::KeySystem, 0, TBulkVariant::C, std::nullopt, ToolCount, 28},
};
static_assert(std::size(kCommands) == static_cast<std::size_t>(TConversion::CylindersLikeKeys) + 1);

// What the question answered: the locking system chosen and whether the user took the command's second way.
struct TCommandAnswer {
    std::int32_t keySystem = 0;
    bool secondWay = false;
};

// The window's locking-system choice and the caption of its button (the commands of one locking system ask these).
struct TCommandAsk {
    IToolChoices* choices = nullptr;
    std::string caption;
};

// False when the user stopped.
bool askQuestion(const TConversionCommand& command, const TCommandAsk& ask, TCommandAnswer& answer)
{
    switch (command.question) {
    case TQuestion::None:
        return true;
    case TQuestion::Confirm:
        return askYesCancel(SpecialDeleteText(command.questionText)) == mrYes;
    case TQuestion::CylinderNaming: {
        const int choice = askCustom3(SpecialDeleteText(9), SpecialDeleteText(10), SpecialDeleteText(11), {}, true);
        answer.secondWay = choice == 2;
        return choice == 1 || choice == 2;
    }
    case TQuestion::KeySystem:
    case TQuestion::KeySystemAndKeyNaming:
        answer.keySystem = ask.choices->SelectKeySystem(ask.caption);
        if (answer.keySystem == 0)
            return false;
        if (command.question == TQuestion::KeySystemAndKeyNaming)
            answer.secondWay = askYesNo(ToolLngText(52)) == mrYes;
        return true;
    }
    return false;
}

int runWorker(TConversion which, TMiniDB& db, IWaitPanel* panel, const TCommandAnswer& answer)
{
    switch (which) {
    case TConversion::CylindersFromDoors:
        return ExtractCylindersFromDoors(db, panel);
    case TConversion::CylindersForDoors:
        return CreateCylindersForDoors(db, answer.secondWay, panel);
    case TConversion::KeyLinks:
        return ConvertAllKeyDoorLinks(db, panel);
    case TConversion::SingleKeys:
        return LinkSingleKeysToCylinders(db, panel);
    case TConversion::KeysLikeCylinders:
        return CreateKeysLikeCylinders(db, answer.keySystem, answer.secondWay, panel);
    case TConversion::CylindersLikeKeys:
        return CreateCylindersLikeKeys(db, answer.keySystem, panel);
    }
    return 0;
}

// Rights, question, the change under the wait panel, the page and the count message.
void runCommand(TConversion which, const TCommandAsk& ask = {})
{
    const TConversionCommand& command = kCommands[static_cast<int>(which)];
    if (AnyRightDenied({command.recordRight, UserCanEditSystems}))
        return;
    TCommandAnswer answer;
    if (!askQuestion(command, ask, answer))
        return;
    const std::optional<int> count = countedChange(
        command.variant, [&](TMiniDB& db, IWaitPanel* panel) { return runWorker(which, db, panel, answer); });
    if (!count)
        return;
    if (command.page)
        ShowToolPage(*command.page);
    ShowToolResult(command.resultText(command.resultNumber, *count));
}

} // namespace

void ConvertCylsCommand()
{
    runCommand(TConversion::CylindersFromDoors);
}

void DoorsToCylsCommand()
{
    runCommand(TConversion::CylindersForDoors);
}

void ConvertKeysCommand()
{
    runCommand(TConversion::KeyLinks);
}

void SingleKeysCommand()
{
    runCommand(TConversion::SingleKeys);
}

void NewKeysCommand(IToolChoices& choices, const std::string& caption)
{
    runCommand(TConversion::KeysLikeCylinders, {&choices, caption});
}

void NewCylsCommand(IToolChoices& choices, const std::string& caption)
{
    runCommand(TConversion::CylindersLikeKeys, {&choices, caption});
}
