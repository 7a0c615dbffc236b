#pragma once
// The program's shared routines and class helpers. The unit is large, so its
// declarations live in topic headers that this one gathers.

#include "core/UFunc_Messages.h"
