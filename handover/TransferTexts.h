#pragma once
// The handover engine's own messages and small helpers shared by its sources; not for other units.
#include "foundation/LogFilesUnit.h"
#include "store/HistoryUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

class TMiniDB;

namespace transfer
{

enum TransferText : int {
    kKeyNotActive = 1,
    kHoldingGone = 2,
    kQuantityBelowOne = 3,
};

std::string TransferText(int n);
std::string TransferTextParam(int n, std::string_view param);

// MainDB when it is open, else null.
TMiniDB* openDatabase();

// The whole text as a decimal number (optional "-"), else 0.
std::int64_t numberOrZero(std::string_view text);

// The history log's update bracket: lines written inside are appended together when the outermost one ends.
class THistoryBracket
{
public:
    THistoryBracket()
    {
        if (gHistoryLog)
            gHistoryLog->beginUpdate();
    }
    ~THistoryBracket()
    {
        if (gHistoryLog)
            gHistoryLog->endUpdate();
    }
    THistoryBracket(const THistoryBracket&) = delete;
    THistoryBracket& operator=(const THistoryBracket&) = delete;
};

} // namespace transfer
