// Compiled against the core folder's logic only: the include must not be found.
#include "workbench/project/ProjectPageForm.h"
