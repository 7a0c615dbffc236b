#include "shell/UCheckForUpdates.h"

namespace UCheckForUpdates {

void CheckForUpdates()
{
    // The update server is not asked yet.
}

} // namespace UCheckForUpdates
