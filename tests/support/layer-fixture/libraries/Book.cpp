#include "costing/Fees.h"
#include "workbench/Sheet.h"
