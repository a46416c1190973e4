#pragma once
// The document kinds shared by the handover and the document output: a handover's kind (1..7) is the kind of the
// receipt printed for it, and the overviews, lists and record sheets follow. Stored as numbers in templates,
// history lines and receipt entries, so the values never change.
#include <cstdint>

enum TransferModeType : std::int32_t {
    tmNone = 0,
    tmOrder = 1,
    tmIssue = 2,
    tmReturn = 3,
    tmDamaged = 4,
    tmLost = 5,
    tmFound = 6,
    tmNotDamaged = 7,
    tmReturnOverview = 8,
    tmIssueOverview = 9,
    tmList = 10,
    tmShowItem = 11,
    tmShowPerson = 12,
};

// The last handover kind; kinds above it (and 0) are no handover.
constexpr std::int32_t kLastTransferKind = tmNotDamaged;
