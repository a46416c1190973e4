#pragma once
// Retiring pieces of a cylinder record: a number of pieces defective or destroyed, or lost, kept as a holding of
// the cylinder's holder list whose holder is the endpoint status itself (retired 6, lost 5), with no holder record.
// The window's checks, the stored holding and the date stepper, without widgets.
#include "foundation/DateUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

// The actions of the window's drop-down list, in list order; -1 for none chosen.
inline constexpr int kRetireDefect = 0; // "Defekt/Vernichtung"
inline constexpr int kRetireLost = 1;   // "Verlust"
// The holder type a retirement action stores; 0 for no action.
std::int32_t RetireHolderType(int action);

// Numbered language texts of the refusals.
inline constexpr int kRetireTextInvalidDate = 230;
inline constexpr int kRetireTextNoAction = 232;
inline constexpr int kRetireTextBadCount = 233;

struct TRetireInput {
    int action = -1;
    std::string count;
    std::string date;
    std::string remark;
};
struct TRetireValues {
    std::int32_t holderType = 0;
    std::int64_t count = 0;
    TPackedDate date = 0;
    std::string remark;
};

// The checks in the window's order: an action (232), a count above 0 (233; a text that is no number counts as 0),
// a date with a day that exists in its month (230). 0 when the input passes, with the values filled; else the number of
// the refusal text.
int CheckRetireInput(const TRetireInput& input, TRetireValues& values);
// Checks, shows a refusal (232 as information, the others as errors) and answers false; asks before the available
// count goes below zero (Cancel: false, nothing drawn or written); otherwise draws the next
// receipt number and adds the holding to the cylinder: quantity, date, remark and the number with four digits (an
// empty number when none could be drawn). True when applied; false also when the write was refused (its message
// was shown), so that the window stays open with the inputs.
bool ApplyRetirement(std::int32_t cylinder, const TRetireInput& input);

// The date field stepped by one day forward (up) or back: the text cut at its first blank is read with a day;
// no valid date counts as today. The new date in display form.
std::string StepRetireDate(std::string_view dateText, bool up);
