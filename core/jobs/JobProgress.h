#pragma once

#include <QtGlobal>

#include <functional>

// Reports done of total parts of long work; false asks the work to stop, leaving nothing
// half-written.
using JobProgress = std::function<bool(qint64 done, qint64 total)>;
