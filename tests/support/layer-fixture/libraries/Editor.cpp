#include "app/Window.h"
#include "costing/Fees.h"
