#pragma once
// A main window's saved arrangement of docks and toolbars (QMainWindow::saveState), checked
// before QMainWindow::restoreState sees it: restoreState trusts the bytes, and a state of a few
// damaged bytes can crash it. The whole structure is read as the main window writes it (a
// QDataStream of version Qt 5.0): the version marker and number, then sections until the end -
// the dock areas (each a tree of sequences and tab groups of named docks), groups of floating
// tabbed docks, and the toolbar lines - and every name must be one of the window's own docks or
// toolbars, each named once, every count and marker in its range, with no byte left over.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vcl {

// Empty when the state can be given to restoreState(State, Version) of a window with these
// docks and toolbars (their object names); else what is wrong with it.
QString CheckMainWindowState(const QByteArray& State, int Version, const QStringList& Docks,
                             const QStringList& Toolbars);

} // namespace vcl
