#include "admin/DemoRecords.h"

#include "admin/BulkChange.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "store/HistoryBracket.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"

#include <algorithm>
#include <string>
#include <unordered_set>

int DemoRecordsMade = 0;

namespace
{

// Whether a record of the kind already has the name, as each maker would refuse it: keys and cylinders within the
// locking system, doors within the building (any for 0), persons anywhere. The names of the kind's records are
// read once per run, so that only a name found among them is searched for: a search per record made would cost
// the square of the count.
class TTakenNames
{
public:
    TTakenNames(TMiniDB& db, const TDemoRequest& request) : m_db(db), m_request(request)
    {
        TItemList ids;
        (void)db.listActiveIdsOfClass(request.kind, ids);
        for (TItemValue id : ids)
            m_names.insert(NormalizeName(db.getField(static_cast<std::int32_t>(id), "n")));
    }
    bool taken(const std::string& name) const
    {
        if (!m_names.contains(NormalizeName(name)))
            return false;
        switch (m_request.kind) {
        case kKindKey:
        case kKindCylinder:
            return FindByNameInKeySystem(name, m_request.kind, m_request.keySystem, 0) != 0;
        case kKindDoor:
            return FindDoorByName(name, m_request.building, 0) != 0;
        case kKindPerson:
            return m_db.findByName(name, kKindPerson, 0) != 0;
        default:
            return false;
        }
    }

private:
    TMiniDB& m_db;
    const TDemoRequest& m_request;
    std::unordered_set<std::string> m_names;
};

} // namespace

bool DemoRecordsAllowed()
{
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return false;
    }
    return !AnyRightDenied({UserCanEditSystems, UserCanEditPersons, UserCanEditKeys, UserCanEditDoors});
}

int GenerateDemoRecords(const TDemoRequest& request, const std::function<bool()>& stopped)
{
    IBulkToolServices* makers = serviceOrNotice<IBulkToolServices>();
    if (!makers || request.count <= 0)
        return 0;
    int made = 0;
    TBulkChange how;
    how.variant = TBulkVariant::C;
    how.activeInputTest = false;
    how.refreshViews = false;
    how.quietChangeLog = true;
    // Whole-database lock, update bracket and buffered history lines: C's lock with A's saving.
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel*) {
        const THistoryBracket history;
        const TTakenNames names(db, request);
        db.reserveRecords(request.count);
        for (int i = 0; i < request.count; ++i) {
            if (i % 16 == 0) {
                ProcessMessagesCounted();
                if (stopped && stopped())
                    break;
            }
            const std::int32_t number = request.first + i;
            const std::string name = request.prefix + std::to_string(number);
            if (names.taken(name))
                continue;
            std::int32_t id = 0;
            switch (request.kind) {
            case kKindKey:
                id = makers->MakeDemoKey(name, request.keySystem, 1, number, request.remark);
                break;
            case kKindCylinder:
                id = makers->MakeDemoCylinder(name, request.keySystem, number, request.remark);
                break;
            case kKindDoor:
                id = makers->MakeDemoDoor(name, request.remark, request.building, number / 2);
                break;
            case kKindPerson:
                id = makers->MakeDemoPerson(name, request.remark, request.building);
                break;
            default:
                break;
            }
            if (id != 0)
                ++made;
        }
    });
    if (!ran) // a refused save is told by the run: nothing made is in the file
        made = 0;
    DemoRecordsMade += made;
    return made;
}

bool ReadDemoInputs(std::string& countText, std::string& firstText, int& count, std::int32_t& first)
{
    const std::int64_t wanted = numberOr(countText, 0);
    if (wanted <= 0) {
        countText = "1";
        return false;
    }
    count = static_cast<int>(std::min<std::int64_t>(wanted, kMaxDemoRecords));
    if (wanted > kMaxDemoRecords)
        countText = std::to_string(kMaxDemoRecords);
    const std::int64_t firstNumber = numberOr(firstText, 0);
    if (firstNumber <= 0 || firstNumber > 2000000000) {
        firstText = "1";
        return false;
    }
    first = static_cast<std::int32_t>(firstNumber);
    return true;
}
