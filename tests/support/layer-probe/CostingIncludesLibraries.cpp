// Compiled against the costing folder's windows only: the include must not be found.
#include "libraries/feetemplates/uWHQF.h"
