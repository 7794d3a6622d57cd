#pragma once
#include "workbench/Sheet.h"
