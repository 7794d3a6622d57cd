#pragma once

#include "core/data/SqlStatement.h"

// The computed budget table of one sheet (pYSB) as the result view shows it: keyed by ZLID
// with FLID as the parent. A top row names itself as its parent; it gets no parent at all, so
// that no other row's key can be taken for its parent and no row ends up inside a loop.
namespace ResultTable {

BoundStatement statement(int GCID, int ZLB);

} // namespace ResultTable
