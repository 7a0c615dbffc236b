#pragma once
// The scheduler's editors and viewers, registered by kind at start-up.

#include <vector>

#include "core/UObjectTypes.h"

namespace USchedulerEditors {

void Register();
// The kinds Register gives an editor.
const std::vector<TObjectTypeIg>& Kinds();

} // namespace USchedulerEditors
