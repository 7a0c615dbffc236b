#pragma once
// The user's DBA scripts: their file and the items of the main window's DBA menu.

#include <QString>

namespace UFrmConfigScripts {

// The user's DBA scripts file in the settings folder.
QString GetDBAScriptsFile();
// Rebuilds the script items at the top of the DBA menu from the scripts file,
// which is first copied from the program's templates when the user has none.
void UpdateDBAMenu();

} // namespace UFrmConfigScripts
