#pragma once
// The program's start: the command line, then the shared windows and data
// modules in their fixed order, each living until the program ends.

#include <QList>
#include <QStringList>

class QObject;

namespace UProgram {

// Lets each window folder fill its entries of the object operations' routes
// (UObjectsOperations::Routes), so that any unit can open a window of another
// kind; the main window registers its own services when it is made.
void RegisterWindowRoutes();

// Parses the parameters and creates the nineteen shared forms and data modules
// in order (the splash shown right after the main window unless "nosplash"),
// then finishes the main window's set-up and hides the splash. Returns them in
// creation order.
QList<QObject*> CreateSharedForms(const QStringList& params);
// Frees them in reverse order.
void FreeSharedForms();

} // namespace UProgram
