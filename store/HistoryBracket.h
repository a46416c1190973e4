#pragma once
// The history log's update bracket: lines written inside are appended together when the outermost one ends.
#include "foundation/LogFilesUnit.h"
#include "store/HistoryUnit.h"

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
