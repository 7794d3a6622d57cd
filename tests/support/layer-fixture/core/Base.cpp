#include "core/Base.h"
#include "workbench/Sheet.h"
#include <QString>
