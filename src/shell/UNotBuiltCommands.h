#pragma once
// The main window's commands whose window or piece is not built yet. They exist
// under their names, are shown (menu items, toolbar buttons) and keep the hot
// keys the user gives them, but stay disabled: each sits in the one disabled
// action group "NotBuiltCommands", and Qt keeps every member of a disabled group
// disabled however often the state logic (logon, the active window) enables it,
// and ignores its trigger, so its hot key and a programmatic trigger do nothing.
// The piece that builds a command's window deletes the command's row from the
// table in UNotBuiltCommands.cpp.

#include <QStringList>

class QAction;
class QActionGroup;
class QMainWindow;

namespace UNotBuiltCommands {

// The object names of the commands that are not built, in table order.
QStringList Names();
// Makes the listed actions the window does not have yet (children of the window,
// so the hot-key table, the menus and the toolbar find them) and puts every listed
// action into the disabled group. Called once, after the window has made its own
// actions and before its menus and toolbar.
QActionGroup* Apply(QMainWindow* mainWindow);
// Whether the action is one of the commands that are not built.
bool IsNotBuilt(const QAction* action);

} // namespace UNotBuiltCommands
