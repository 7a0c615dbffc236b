#pragma once
// The update check.

namespace UCheckForUpdates {
// Checks for a newer version in the background.
void CheckForUpdates();
}
