/*
 * Works out what can be done with one marked copy of a key, shows the copy as a row of texts,
 * saves markings and starts the chosen action. The line's holding decides most of it:
 * CopyMenuState and CopyActionFor derive the offered actions from its holder type, and
 * CarryOutCopyAction runs one, through the transfer page or directly. SaveCopyMarkings finishes
 * its checks and questions first, then takes the write access and has SaveMarking store the
 * markings one after another in the caller's list.
 */
#include "handover/StampedKeys.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/NumberParse.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "handover/TransferExecution.h"
#include "handover/TransferTexts.h"
#include "shell/ShellPages.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"

namespace
{

constexpr int kTextNotDamagedQuestion = 146;

std::int32_t holderTypeOf(const TUniquePieces_LineInfo* line)
{
    return line && line->Holding ? line->Holding->holderType : kHolderNotSet;
}

// A refused right shows its message; without a rights object everything is refused.
bool rightDenied(TUserAuthIndex area, std::int32_t record)
{
    return !gUserAuth || gUserAuth->RightDeniedFor(area, record, false);
}

IPageView* createdPage(int page)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(page);
    return PageFrame(page);
}

} // namespace

TCopyMenuState CopyMenuState(const TUniquePieces_LineInfo* line)
{
    TCopyMenuState state;
    if (!line)
        return state;
    switch (holderTypeOf(line)) {
    case kHolderPerson:
        state.ret = state.lost = state.showPerson = true;
        break;
    case kHolderKeyRing:
        state.ret = true;
        break;
    case kHolderLost:
        state.found = state.showPerson = true;
        break;
    case kHolderRetired:
        state.notDefect = true;
        break;
    default:
        // A holding of a holder type not named above lands here too and gets neither entry; the
        // menu offers issue and defect just for a copy without a holding.
        if (!line->Holding)
            state.issue = state.defect = true;
        break;
    }
    state.editDepot = !line->Marking.empty();
    return state;
}

int CopyActionFor(int itemAction, const TUniquePieces_LineInfo* line)
{
    if (!line)
        return kCopyNone;
    const std::int32_t type = holderTypeOf(line);
    bool offered = false;
    switch (itemAction) {
    case kCopyIssue:
        offered = true;
        break;
    case kCopyReturn:
    case kCopyShowHolder:
        offered = line->Holding != nullptr;
        break;
    case kCopyLost:
        offered = type == kHolderPerson;
        break;
    case kCopyFound:
        offered = type == kHolderLost;
        break;
    case kCopyDamaged:
        offered = line->Holding == nullptr;
        break;
    case kCopyNotDamaged:
        offered = type == kHolderRetired;
        break;
    default:
        break;
    }
    return offered ? itemAction : kCopyNone;
}

std::array<std::string, 6> CopyRowTexts(const TUniquePieces_LineInfo& line)
{
    std::array<std::string, 6> cells;
    cells[0] = blankPlusTrimRight(line.Marking);
    std::int32_t cabinet = 0;
    if (const TOwnerInfo* holding = line.Holding) {
        // GetPlace reads cabinet as well as writing it: starting from the holding's cabinet lets
        // the key's hook in that cabinet be found when the copy has no hook of its own.
        cabinet = static_cast<std::int32_t>(holding->cabinetId);
        cells[3] = blankPlusTrimRight(isoDateToDisplayText(holding->date));
        cells[4] = blankPlusTrimRight(holding->documentNumber);
        cells[5] = blankPlusTrimRight(HolderDisplayText({holding->holderType, holding->holderId}));
    }
    std::string hook;
    (void)TUniquePieces_LineInfo::GetPlace(&line, true, cabinet, hook);
    TMiniDB* db = transfer::openDatabase();
    if (db && cabinet > 0)
        cells[1] = blankPlusTrimRight(db->getDisplayName(cabinet));
    cells[2] = blankPlusTrimRight(hook);
    return cells;
}

std::string CopiesSummaryText(const TUniquePiecesList& copies)
{
    return lngNumberedTextRec2(kCopyTextSummary, std::to_string(copies.count()), TotalText(copies.Key)).Text;
}

std::string PadNumber(std::int64_t n, int width)
{
    std::string text = std::to_string(n);
    // The test also keeps the unsigned subtraction below from wrapping round. A longer number
    // stays whole: 7 in width 3 gives "007", 1234 stays "1234".
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

bool MarkingRangeOf(std::string_view text, std::int32_t& first, std::int32_t& last, std::int32_t& width)
{
    first = last = width = 0;
    const std::size_t dash = text.rfind('-');
    if (dash == std::string_view::npos || dash == 0)
        return false;
    if (!parseNumberRange(text, first, last, width))
        return false;
    // The difference may be 100, so 1-101 passes with its 101 markings and 1-102 does not. On
    // false the numbers may still be set and must not be used.
    return first >= 1 && first < last && last - first <= 100;
}

bool SaveMarking(TUniquePiecesList& list, std::string_view marking, std::int32_t cabinet, std::string_view hook,
                 std::string& error)
{
    const TUniquePieces_LineInfo* line = list.AddMarking(marking, true);
    if (line && line->Piece != 0) {
        // A refused place does not undo the marking: the result is still true, so that a range
        // goes on, and the error text keeps the first refusal.
        if (!SetPiecePlace(line->Piece, cabinet, hook) && error.empty())
            error = lngNumberedTextRec(kCopyTextPlaceNotStored).Text;
        return true;
    }
    error = lngNumberedTextRec(kCopyTextNoPiece).Text + " (" + std::string(marking) + ")";
    return false;
}

namespace
{

// Each new marking is one more marked copy of the key: more copies than its total leave fewer unmarked pieces than
// none, which is asked as a stock below zero is. A key without a total counts nothing.
bool moreCopiesAccepted(const TUniquePiecesList& list, const std::vector<std::string>& markings)
{
    const std::string total(trimBlanks(TotalText(list.Key)));
    if (total.empty())
        return true;
    // Markings the list already has, in whatever letter case, add no copy. With a total of 10, 8
    // lines and 3 new markings, 10 - 8 - 3 = -1 goes to the question.
    std::int64_t added = 0;
    for (const std::string& marking : markings)
        if (!list.FindByMarking(marking))
            ++added;
    return added == 0 || StockBelowZeroAccepted(list.Key, transfer::numberOrZero(total) - list.count() - added);
}

} // namespace

TCopySaveResult SaveCopyMarkings(TUniquePiecesList& list, std::string_view stampText, std::int32_t cabinet,
                                 std::string_view hook, bool newMarking)
{
    TCopySaveResult result;
    if (rightDenied(UserCanEditKeys, list.Key))
        return result;
    const std::string text(trimBlanks(stampText));
    if (text.empty()) {
        (void)showError(lngNumberedTextRec(kCopyTextEmptyMarking).Text);
        return result;
    }
    std::vector<std::string> markings;
    std::int32_t first = 0, last = 0, width = 0;
    // Only a new marking can be a range. If the answer is not yes, the typed text, such as 1-5, is
    // stored as one marking.
    if (newMarking && MarkingRangeOf(text, first, last, width) &&
        askYesNo(lngNumberedTextRec2(kCopyTextRangeQuestion, PadNumber(first, width), PadNumber(last, width)).Text) ==
            mrYes) {
        for (std::int32_t n = first; n <= last; ++n)
            markings.push_back(PadNumber(n, width));
    } else {
        markings.push_back(text);
    }

    // This has to come before the write access, which would otherwise stay held while the question
    // waits for an answer, and before SaveMarking adds lines to the list, which would change the
    // count.
    if (newMarking && !moreCopiesAccepted(list, markings))
        return result;

    transfer::TFreshWriteAccess access;
    TMiniDB* db = access.db();
    if (!db)
        return result;
    {
        // The bracket sits in a block of its own so that it closes before access.end() gives up
        // the write access. SetPiecePlace relies on that access being held.
        TUpdateBracket update(*db);
        for (const std::string& marking : markings)
            if (!SaveMarking(list, marking, cabinet, trimBlanks(hook), result.error))
                break;
    }
    access.end();
    // True once the write access was granted, even if a marking failed; result.error tells of
    // that.
    result.written = true;
    return result;
}

void CarryOutCopyAction(int action, TUniquePieces_LineInfo* line, std::int32_t key)
{
    if (!line || action == kCopyNone)
        return;
    // Starting from 0 asks for the key's only cabinet when the piece gives no place.
    std::int32_t cabinet = 0;
    std::string hook;
    (void)TUniquePieces_LineInfo::GetPlace(line, true, cabinet, hook);
    const TOwnerInfo* holding = line->Holding;
    switch (action) {
    case kCopyIssue:
        if (IPageView* transfer = createdPage(pgTransfer))
            (void)transfer->startTransfer(kCopyIssue, 0, cabinet, {}, {}, line->Marking, 0, nullptr, {}, {});
        break;
    case kCopyDamaged:
        if (IPageView* transfer = createdPage(pgTransfer)) {
            TItemList keys;
            keys.add(key);
            (void)transfer->startTransfer(kCopyDamaged, 0, cabinet, {}, {}, line->Marking, 1, &keys, {}, {});
        }
        break;
    case kCopyReturn:
    case kCopyLost:
    case kCopyFound:
        (void)StartTransferAction(action, holding);
        break;
    case kCopyNotDamaged:
        if (!holding || rightDenied(UserCanKeyReturn, 0))
            break;
        if (askYesCancel(CoreText(kTextNotDamagedQuestion)) != mrYes)
            break;
        (void)ExecuteNotDamaged(holding, {});
        // Unlike the transfer page, the key page is not created for this; only an existing one is
        // turned to the key.
        if (IPageView* keys = PageFrame(pgKeys))
            (void)keys->showItem(key);
        break;
    case kCopyShowHolder:
        if (holding)
            (void)ShowItemInItsPage(static_cast<std::int32_t>(holding->holderId), true);
        break;
    default:
        break;
    }
}
