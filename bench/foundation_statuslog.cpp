// Logging records every start of a logged file or database routine, so adding an entry must stay cheap.
#include "foundation/StatusMsgList.h"

#include <benchmark/benchmark.h>

static void BM_AddStatusMsg(benchmark::State& state)
{
    TStatusMsgList list;
    list.mirrorToGlobal = false;
    for (auto _ : state)
        list.addStatusMsg(0, Status::FunctionCall, "SLUnit.loadFileToStringlist()", "", "/data/Data-Nord.cvd");
}
BENCHMARK(BM_AddStatusMsg);
