#pragma once
// The history log's update bracket: lines written inside are appended together when the outermost one ends (those
// written inside an update bracket of the client's database wait in its save's journal instead).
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
        if (!gHistoryLog)
            return;
        gHistoryLog->endUpdate();
        // Lines the outermost bracket's write left over must not wait in memory only.
        (void)KeepUnwrittenHistoryLines(true);
    }
    THistoryBracket(const THistoryBracket&) = delete;
    THistoryBracket& operator=(const THistoryBracket&) = delete;
};
