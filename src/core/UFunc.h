#pragma once
// The program's shared routines and class helpers. The unit is large, so its
// declarations live in topic headers that this one gathers.

#include "core/UFunc_Messages.h"     // error window and message boxes
#include "core/UFunc_Names.h"        // identifier and name routines
#include "core/UFunc_Strings.h"      // string, value and list routines
#include "core/UFunc_SqlText.h"      // SQL text routines
#include "core/UFunc_DataHelpers.h"  // dataset and memory-table helpers, memory-table XML file
#include "core/UFunc_UIHelpers.h"    // grid, editor and page-control helpers
#include "core/UFunc_OraHelpers.h"   // session binding and data-access helpers
#include "core/UFunc_Files.h"        // files, folders, processes and mail
#include "core/UFunc_UIRoutines.h"   // user-interface routines
