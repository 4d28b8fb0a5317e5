#pragma once

#include "data/SubstringIndex.h"

#include <QScopeGuard>

// A search index of a table of more than 1 000 rows is filled after the open, each slice filling
// `rowsPerSlice` rows, and only `slices` slices run until the test lets more (see
// substring::FillForTests). The program's own rule comes back as the result goes.
[[nodiscard]] inline auto FillAfterTheOpen(qint64 rowsPerSlice, int slices)
{
    substring::FillAtOnceUpTo(1000);
    substring::FillForTests(rowsPerSlice, slices);
    return qScopeGuard([] {
        substring::FillAtOnceUpTo(100000);
        substring::FillForTests(0, -1);
    });
}
