#pragma once
// Handovers dated before the holding they end: a return, loss or find dated before the day its holding began would
// print that date on the receipt, list the handover before the holding's own history line and lose the pairing of
// the two. The handover page and the basket ask first, as they ask about a deadline before the date; the table
// import fails the row, in its window as unattended, since the date comes from the table.
#include "handover/TransferOrders.h"

#include <cstdint>
#include <string>

// The day the holding began that an order of kind 3, 5, 6 or 7 ends (its PrevDateText); 0 for other kinds and when
// the order names no date.
[[nodiscard]] TPackedDate EndedHoldingDate(const TTransferOrder& order);
// The order, dated on date, ends a holding that began on a later day; the same day is fine.
[[nodiscard]] bool DatedBeforeEndedHolding(const TTransferOrder& order, TPackedDate date);
// "key: day the holding began" in the display date format; the key is the order's when none is given (the handover
// page names its keys beside the order).
std::string EndedHoldingLine(const TTransferOrder& order, std::int64_t key = 0);
// "key: day" in the display date format (only the day without a key name).
std::string KeyDayLine(std::int64_t key, TPackedDate day);
// The question (CR line breaks) with the lines (CR-separated) between its statement and "Trotzdem fortsetzen?".
std::string DatedBeforeHoldingQuestion(const std::string& lines);
// The statement of the question and the lines, without the question: the reason of a refused import row.
std::string DatedBeforeHoldingReason(const std::string& lines);
// The text with the lines put in before its last line, the question, so that they stand beside the statement they
// explain; appended when the text has one line.
std::string WithLinesBeforeQuestion(std::string text, const std::string& lines);
