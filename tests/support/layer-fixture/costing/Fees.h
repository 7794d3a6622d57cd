#pragma once
#include "libraries/Book.h"
