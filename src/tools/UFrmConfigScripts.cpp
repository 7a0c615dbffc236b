#include "tools/UFrmConfigScripts.h"

namespace UFrmConfigScripts {

void UpdateDBAMenu()
{
    // The DBA menu gets its script items with the preference tables.
}

} // namespace UFrmConfigScripts
