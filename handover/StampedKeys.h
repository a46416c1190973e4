#pragma once
// The copies window of a key without widgets: the row texts of one copy, the actions its popup offers by the
// holder of the copy, the new markings (one, or a numbered range after a question) saved with their cabinet and
// hook, and what the keys page does with the action the window closed with.
#include "handover/MarkedCopyRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The action the window closes with.
enum TCopyAction : int {
    kCopyNone = 0,
    kCopyIssue = 2,
    kCopyReturn = 3,
    kCopyDamaged = 4,
    kCopyLost = 5,
    kCopyFound = 6,
    kCopyNotDamaged = 7,
    kCopyShowHolder = 12,
};

// Numbered language texts of the window.
inline constexpr int kCopyTextEmptyMarking = 175;
inline constexpr int kCopyTextNoPiece = 176;
inline constexpr int kCopyTextPlaceNotStored = 177;
inline constexpr int kCopyTextCaption = 178;
inline constexpr int kCopyTextSummary = 179;
inline constexpr int kCopyTextMarkingLabel = 180;
inline constexpr int kCopyTextMarkingLabelShort = 181;
inline constexpr int kCopyTextRangeQuestion = 202;

// The popup items a copy offers. A loss is defined for a copy held by a person only, so a key ring's copy offers
// return but not lost.
struct TCopyMenuState {
    bool issue = false;
    bool ret = false;
    bool lost = false;
    bool found = false;
    bool defect = false;
    bool notDefect = false;
    bool newMarking = true;
    bool editDepot = false;
    bool showPerson = false;
    bool operator==(const TCopyMenuState&) const = default;
};
TCopyMenuState CopyMenuState(const TUniquePieces_LineInfo* line);
// The action a menu item closes the window with for the line: the item's own action when the copy offers it, else
// kCopyNone (also for no line).
int CopyActionFor(int itemAction, const TUniquePieces_LineInfo* line);

// The six cells of a copy's row: marking, cabinet, hook, handover date, document number, holder; each with one
// leading blank and no trailing ones, empty for an empty value. The holding's cabinet is the copy's when the
// piece names none; the hook falls back on the key's place.
std::array<std::string, 6> CopyRowTexts(const TUniquePieces_LineInfo& line);
// Text 179 with the number of copies and the key's total.
std::string CopiesSummaryText(const TUniquePiecesList& copies);

// The decimal text of n with "0" in front up to width characters.
std::string PadNumber(std::int64_t n, int width);
// "first-last" with 1 <= first < last and last - first <= 100, the last "-" after the first character; width is
// the length of the first part. False for anything else.
bool MarkingRangeOf(std::string_view text, std::int32_t& first, std::int32_t& last, std::int32_t& width);

// Finds or makes the line of the marking and places its piece in the cabinet (0: none) at the hook. A line without
// piece record (known only from a holding or "embs") sets error to text 176 with the marking and answers false; a
// refused place sets error to text 177 unless it holds a text already. The caller holds the write access.
bool SaveMarking(TUniquePiecesList& list, std::string_view marking, std::int32_t cabinet, std::string_view hook,
                 std::string& error);

struct TCopySaveResult {
    bool written = false; // the write access was held and the markings were saved (the panel closes)
    std::string error;    // the first error collected while saving, shown after the list was reloaded
};
// The edit panel's save. Needs rights area 1 for the key (refused: its message). An empty marking: error 175. A
// numbered range is asked (202) and only Yes keeps it; otherwise the text is one marking. Then, under one write
// access after a reload and one update bracket, every marking is saved; a range stops at its first failing marking.
// Not written when refused, empty or when the write access was refused (the blocked-access message). The place of
// an existing copy is saved without range (newMarking false): its marking is never split into a range.
TCopySaveResult SaveCopyMarkings(TUniquePiecesList& list, std::string_view stampText, std::int32_t cabinet,
                                 std::string_view hook, bool newMarking = true);

// The keys page's part: carries out the action the window closed with for the copy of the key. Issue and damaged
// prepare the handover page with the copy's cabinet and marking; return, lost and found prepare it for the copy's
// holding; damage revoked needs rights area 6 and a Yes to core text 146, then revokes and shows the key again;
// show holder shows the holder in its page. Nothing for kCopyNone or no line.
void CarryOutCopyAction(int action, TUniquePieces_LineInfo* line, std::int32_t key);
