#pragma once
// The DBA scripts: the user's scripts file and the DBA menu built from it.

namespace UFrmConfigScripts {
// Rebuilds the script items of the main window's DBA menu.
void UpdateDBAMenu();
}
