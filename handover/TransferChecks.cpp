// The checks the basket runs over a whole list of orders before it executes them. All read only.
#include "handover/TransferExecution.h"

#include "foundation/ItemListUnit.h"
#include "handover/TransferTexts.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"

#include <map>

namespace
{

// Null is how the list checks below say that nothing was found, so a caller tests the pointer and
// not the count.
std::unique_ptr<TItemList> nullWhenEmpty(std::unique_ptr<TItemList> list)
{
    return list->count() > 0 ? std::move(list) : nullptr;
}

// The distinct keys of the orders in order of first appearance.
void distinctKeys(const TTransferOrderList& orders, TItemList& keys)
{
    // Null orders and orders with key 0 are skipped, so the callers look up real keys only.
    for (int i = 0; i < orders.count(); ++i)
        if (const TTransferOrder* order = orders.order(i); order && order->Key != 0)
            (void)keys.add(static_cast<TItemValue>(order->Key));
    keys.removeDuplicates();
}

constexpr int kMarkingLinesShown = 6;

} // namespace

void SetKindForOrders(TTransferOrderList& orders, std::int32_t kind, TTransferEndpoint dest, TPackedDate date)
{
    for (int i = 0; i < orders.count(); ++i) {
        TTransferOrder* order = orders.order(i);
        if (!order)
            continue;
        order->Kind = kind;
        order->Dest = dest;
        order->Date = date;
        // Dest was copied whole just before, so only its Id changes and the Status stays as
        // passed. With dest.Id 12 and orders from cabinets 3 and 0, the Ids become 3 and 0; Id 0
        // is stock without a cabinet.
        if (kind == tmReturn && dest.isStockOrCabinet())
            order->Dest.Id = order->Cabinet; // each piece goes back to the cabinet it came from
    }
}

bool CheckOrderTexts(const TTransferOrderList& orders)
{
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (!order)
            continue;
        // A refused marking ends the check before the remark is tested.
        if (!CheckNameChars(order->Marking, "Kennung") || !CheckNameChars(order->Remark, "Bemerkung"))
            return false;
    }
    return true;
}

std::unique_ptr<TItemList> ListKeysShortOfStock(const TTransferOrderList& orders)
{
    TMiniDB* db = transfer::openDatabase();
    // Null here means that no database was open, which the caller cannot tell from a list without
    // short keys.
    if (!db)
        return nullptr;
    // Quantities are summed per key because several orders may draw on one count: with a count of
    // 3, orders of 2 and 2 each fit alone, but together they want 4 and the key is listed.
    std::map<std::int64_t, std::int64_t> wanted;
    for (int i = 0; i < orders.count(); ++i)
        if (const TTransferOrder* order = orders.order(i))
            wanted[order->Key] += order->Quantity;
    auto shortKeys = std::make_unique<TItemList>();
    TItemList keys;
    distinctKeys(orders, keys);
    for (TItemValue value : keys) {
        const auto key = static_cast<std::int32_t>(value);
        const std::string cnt = db->getField(key, "cnt");
        // A key with both fields empty carries no count and can be listed only for being inactive.
        // With "cnt" empty and "total" filled it is counted, with a stock of 0.
        const bool counted = !cnt.empty() || !db->getField(key, "total").empty();
        if (!db->isActive(key) || (counted && transfer::numberOrZero(cnt) < wanted[key]))
            (void)shortKeys->add(value);
    }
    return nullWhenEmpty(std::move(shortKeys));
}

std::unique_ptr<TItemList> ListKeysNeedingCabinet(const TTransferOrderList& orders)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return nullptr;
    auto keys = std::make_unique<TItemList>();
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (order && order->Cabinet == 0 && db->hasLinks(static_cast<std::int32_t>(order->Key), 8))
            (void)keys->add(static_cast<TItemValue>(order->Key));
    }
    // A key with several such orders was added once for each of them.
    keys->removeDuplicates();
    return nullWhenEmpty(std::move(keys));
}

std::unique_ptr<TItemList> ListCabinetsWithoutRight(const TTransferOrderList& orders, std::int32_t kind)
{
    const TUserAuthIndex area = TUserAuth::RightForTransferKind(kind);
    auto cabinets = std::make_unique<TItemList>();
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (!order || order->Cabinet == 0)
            continue;
        const auto cabinet = static_cast<std::int32_t>(order->Cabinet);
        // Without a user rights object every cabinet named by an order is listed, as if no right
        // existed.
        if (!gUserAuth || !gUserAuth->RightForItem(area, cabinet))
            (void)cabinets->add(cabinet);
    }
    cabinets->removeDuplicates();
    return nullWhenEmpty(std::move(cabinets));
}

std::string ListMarkingsAlreadyOut(const TTransferOrderList& orders)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return {};
    std::string text;
    int lines = 0;
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (!order || order->Marking.empty() || !HasHoldingWithCopyId(order->Key, order->Marking))
            continue;
        // Tested only once a further hit is found, so exactly six hits end without "..." and the
        // seventh adds it.
        if (lines == kMarkingLinesShown) {
            text += "\r...";
            break;
        }
        text += "\r" + db->getDisplayName(static_cast<std::int32_t>(order->Key)) + "   " + order->Marking;
        ++lines;
    }
    return text;
}

std::int32_t FindDoubleLockConflict(const TTransferOrderList& orders, std::int64_t receiver)
{
    TItemList keys;
    distinctKeys(orders, keys);
    const auto holder = static_cast<std::int32_t>(receiver);
    // The keys of all orders are tested together, while the execution repeats the same two lookups
    // with one order's key. The second lookup runs only when the first finds nothing.
    const std::int32_t found = FindDoubleLockFor(keys, holder);
    return found != 0 ? found : DoubleLockOfItem(holder, &keys);
}

std::int64_t CommonSourceOfOrders(const TTransferOrderList& orders)
{
    std::int64_t common = 0;
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (!order)
            return 0;
        // The first order sets the value by its index, so a source id of 0 is compared like any
        // other: sources 0 and 7 differ. Only the Id counts, not the Status, and a shared id of 0
        // reads the same as no common source.
        if (i == 0)
            common = order->Source.Id;
        else if (order->Source.Id != common)
            return 0;
    }
    return common;
}
