#pragma once
// Saving the holding-properties window: deadline, remark and marking of one holding. The quantity is never
// touched: a holding whose quantity text is empty or no number stays as stored.
#include <string_view>

class TOwnerInfo;

enum class THoldingEditResult {
    Saved,
    Invalid, // a message was shown; the window stays open
    Failed,  // the holding is gone or could not be written
};

// deadlineText empty removes the deadline, markingText empty removes the marking; the remark replaces the stored
// one. Shows text 230 for a deadline that is no date with a day, and the text-rule message for a bad remark or
// marking.
THoldingEditResult SaveHoldingProperties(const TOwnerInfo& holding, std::string_view deadlineText,
                                         std::string_view remarkText, std::string_view markingText);
