// A count that is no whole number is refused rather than read as 0: a typing error must not wipe the stock count.
#include "handover/InventoryCount.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <charconv>
#include <string>

namespace
{

constexpr int kTextNoValidCount = 18;

} // namespace

bool ParseInventoryCount(std::string_view text, std::int32_t& value)
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

TInventoryResult SaveInventoryCount(std::int32_t key, std::string_view countText, std::string_view remarkText)
{
    std::int32_t count = 0;
    if (!ParseInventoryCount(countText, count)) {
        (void)showError(CoreTextParam(kTextNoValidCount, trimBlanks(countText)));
        return TInventoryResult::Invalid;
    }
    if (count < 0)
        return TInventoryResult::Ignored;
    TMiniDB* db = MainDB && MainDB->isOpen() ? MainDB : nullptr;
    if (!db)
        return TInventoryResult::Refused;
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return TInventoryResult::Refused;
    }
    (void)db->reloadDB();
    if (!db->isActive(key))
        return TInventoryResult::Refused;
    // The count and its line are one change: the line is written by the save of the count, or goes with it.
    TUpdateBracket change(*db);
    db->setField(key, "cnt", std::to_string(count));
    const std::string stock = db->getField(key, "cnt") + " / " + db->getField(key, "total");
    if (!HistoryLogInventory(change, db->getClass(key), key, db->getDisplayName(key), stock,
                             std::string(trimBlanks(remarkText))))
        return TInventoryResult::NotSaved; // the bracket's end gives the count back with the file as it is
    // A refused save was told by the save; the dialog stays open with the count typed.
    return change.end().saved() ? TInventoryResult::Saved : TInventoryResult::NotSaved;
}
