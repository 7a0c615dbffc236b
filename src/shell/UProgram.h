#pragma once
// The program's start: the command line, then the shared windows and data
// modules in their fixed order, each living until the program ends.

#include <QList>
#include <QStringList>

class QObject;

namespace UProgram {

// Parses the parameters and creates the nineteen shared forms and data modules
// in order (the splash shown right after the main window unless "nosplash"),
// then finishes the main window's set-up and hides the splash. Returns them in
// creation order.
QList<QObject*> CreateSharedForms(const QStringList& params);
// Frees them in reverse order.
void FreeSharedForms();

} // namespace UProgram
