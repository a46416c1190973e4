#pragma once
// Holdings a benchmark's client starts with, written as the handover engine leaves them: a key's holdings list and its
// person links.
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

// Issues key to each of the persons on date (today when empty): the holdings list written once, the person links set
// at once, as a large client's would take hours to be made through the handover.
inline bool issueKeyToEach(TMiniDB& db, std::int32_t key, const std::vector<std::int32_t>& persons,
                           std::string date = {})
{
    TOwnersInfoList list;
    if (!list.loadOf(key))
        return false;
    if (date.empty())
        date = packedDateToIsoText(todayPacked());
    TItemList holders;
    for (const std::int32_t person : persons) {
        auto holding = std::make_unique<TOwnerInfo>();
        holding->item = key;
        holding->holderType = kHolderPerson;
        holding->holderId = person;
        holding->holderKey = HolderKeyOf(kHolderPerson, person);
        holding->quantity = "1";
        holding->date = date;
        (void)list.add(std::move(holding));
        (void)holders.add(person);
    }
    std::string conflict;
    db.setLinks(conflict, key, kKindKey, kKindPerson, &holders, false);
    return list.save();
}

} // namespace bench
