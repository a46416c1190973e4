#pragma once
// The document kinds a print order is about; they choose the template.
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
