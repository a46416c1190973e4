#pragma once
// The marks a built locking-plan matrix holds in its key columns, the count the plan benchmarks report beside time.
#include "admin/PlanUnit.h"

namespace bench
{

inline int markCount(const plan::TPlanMatrix& m)
{
    int marks = 0;
    for (int row = plan::kFirstDataRow; row < m.cells.rowCount(); ++row)
        for (const TGridCells::TStoredCell& cell : m.cells.storedCells(row))
            marks += cell.col > m.infoCount && !cell.text.empty() ? 1 : 0;
    return marks;
}

} // namespace bench
