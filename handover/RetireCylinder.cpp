#include "handover/RetireCylinder.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "store/DataFileUnit.h"
#include "handover/TransferTexts.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"

#include <charconv>

namespace
{

std::int64_t countOf(std::string_view text)
{
    text = trimBlanks(text);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end ? value : 0;
}

} // namespace

std::int32_t RetireHolderType(int action)
{
    switch (action) {
    case kRetireDefect:
        return kHolderRetired;
    case kRetireLost:
        return kHolderLost;
    default:
        return 0;
    }
}

int CheckRetireInput(const TRetireInput& input, TRetireValues& values)
{
    values = {};
    values.holderType = RetireHolderType(input.action);
    if (values.holderType == 0)
        return kRetireTextNoAction;
    values.count = countOf(input.count);
    if (values.count <= 0)
        return kRetireTextBadCount;
    values.date = ExistingDateOfText(trimBlanks(input.date));
    if (values.date == 0)
        return kRetireTextInvalidDate;
    values.remark = std::string(trimBlanks(input.remark));
    return 0;
}

bool ApplyRetirement(std::int32_t cylinder, const TRetireInput& input)
{
    TRetireValues values;
    if (const int refusal = CheckRetireInput(input, values)) {
        if (refusal == kRetireTextNoAction)
            (void)showInfo(lngNumberedTextRec(refusal).Text);
        else
            (void)showError(lngNumberedTextRec(refusal).Text);
        return false;
    }
    // The pieces retired leave the available count, which the doors and holders may have used up already; the
    // count is read from the file as it is now. A cylinder without a quantity shows no count and is not asked for.
    if (TMiniDB* db = transfer::openDatabase())
        (void)db->reloadDB();
    if (!trimBlanks(TotalOrCcnt(cylinder)).empty() &&
        !StockBelowZeroAccepted(cylinder, std::int64_t{CylinderAvailable(cylinder, false)} - values.count))
        return false;
    const std::string documentNumber = FormSeqNoText(NextFormSeqNo(true));
    std::string guid;
    // A refused write keeps the window open with what was typed; the refusal was shown.
    return ChangeHolding(guid, cylinder, false, {values.holderType, 0}, values.count, values.date, 0, values.remark,
                         documentNumber, {}, {}, {}, 0, {});
}

std::string StepRetireDate(std::string_view dateText, bool up)
{
    TPackedDate date = DateOfDateText(trimBlanks(dateText));
    if (date == 0)
        date = todayPacked();
    date = up ? nextDayPacked(date) : previousDayPacked(date);
    return gPackedDateToText(date);
}
