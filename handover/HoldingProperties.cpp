// The holding-properties window's save. It rewrites the one holding in the key's holder list instead of going
// through the quantity-changing holding writer, which removes a holding whose quantity (read as a number) is 0.
#include "handover/HoldingProperties.h"

#include "foundation/DateUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "handover/TransferOrders.h"
#include "store/HolderLists.h"
#include "handover/TransferTexts.h"

#include <string>

THoldingEditResult SaveHoldingProperties(const TOwnerInfo& holding, std::string_view deadlineText,
                                         std::string_view remarkText, std::string_view markingText)
{
    const std::string_view typedDeadline = trimBlanks(deadlineText);
    const TPackedDate deadline = typedDeadline.empty() ? 0 : ExistingDateOfText(typedDeadline);
    if (!typedDeadline.empty() && deadline == 0) {
        (void)showErrorNumbered(transfer::kTextDateInvalid);
        return THoldingEditResult::Invalid;
    }
    const std::string remark(trimBlanks(remarkText));
    const std::string marking(trimBlanks(markingText));
    if (!CheckNameChars(remark, "Bemerkung") || !CheckNameChars(marking, "Kennung"))
        return THoldingEditResult::Invalid;

    TOwnersInfoList holdings;
    if (!holdings.load(holding.item, 0, true))
        return THoldingEditResult::Failed;
    TOwnerInfo* stored = holding.guid.empty() ? holdings.findByText(holding.text) : holdings.findByGuid(holding.guid);
    if (!stored)
        return THoldingEditResult::Failed;
    stored->deadline = deadline == 0 ? std::string() : packedDateToIsoText(deadline);
    stored->remark = remark;
    stored->copyId = marking;
    return holdings.save() ? THoldingEditResult::Saved : THoldingEditResult::Failed;
}
