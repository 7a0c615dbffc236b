#pragma once
// The object editors' classes by kind, and the routing that opens an object in its editor or
// its program window (re-activating a window that already shows it). Each editor registers its
// class here at start-up; the DDL extraction makes owner-less (hidden) editors through the same
// registry. RegisterRoutes fills the object operations' OpenObjectEditor, GlobOpenObjectEditor and
// HasObjectEditor entries.

#include <QString>

#include <functional>
#include <memory>

#include "core/UObjectTypes.h"

class QWidget;
class TFrmTemplateObjectEditor;
struct TEditorReadAhead;

namespace UObjectEditors {

// Makes a new, not yet shown editor with its owner (nullptr: a hidden one) and caption.
using TEditorFactory = std::function<TFrmTemplateObjectEditor*(QWidget* Owner, const QString& Caption)>;
// Starts what an existing object's editor reads first, with the object's names as given to
// OpenObjectEditor, before the editor is made; handed to the editor as its ReadAhead.
using TEditorReadAheadStart =
    std::function<std::shared_ptr<TEditorReadAhead>(const QString& Owner, const QString& Name, const QString& DBLink)>;
void RegisterEditorClass(TObjectTypeIg Kind, TEditorFactory Factory, TEditorReadAheadStart ReadAhead = {});
void UnregisterEditorClass(TObjectTypeIg Kind);
bool HasEditorClass(TObjectTypeIg Kind);
// Kinds whose editor only shows the object and writes no DDL of it (its script is a placeholder):
// their DDL is the server's, never the editor's text.
void RegisterNoDDLClass(TObjectTypeIg Kind);
bool EditorGivesDDL(TObjectTypeIg Kind);

// A new editor of the kind's class; raises "At now moment we don't have editor for " + the
// kind's lower-case text for a kind without one, before any window exists.
TFrmTemplateObjectEditor* GetObjectEditorFrm(TObjectTypeIg Kind, const QString& Caption, QWidget* Owner);

// Opens the object in its editor, or re-activates the editor showing it; Page is the hint the
// editor turns to (LocateOpenObject). The editor, new or found.
TFrmTemplateObjectEditor* OpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                           const QString& DBLink, bool NewObject, bool ReadOnly, const QString& Page);

// The entry for an existing object: columns, comments, constraints and indexes open their
// table (with a hint), object kinds their editor, stored units their program window on the
// member FuncName. The opened object joins the browser's recent objects. False when nothing
// opened; "You haven't connected to database" while the main session is not connected.
bool GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& FuncName,
                          const QString& DBLink, bool ReadOnly);

void RegisterRoutes();

// ---- hidden editors as DDL generators (UObjectEditors_DDL.cpp)
// The script the kind's hidden editor writes in SQL mode for the loaded, unchanged object; empty
// when the object is not found. Raises for a kind without editor class.
QString HiddenEditorScript(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink);
// A hidden table editor's CREATE script of the table as an index-organised table.
QString TableAsIOTScript(const QString& Owner, const QString& Name);
// Fills the object operations' HiddenEditorScript and TableAsIOTScript entries (RegisterRoutes
// calls it).
void RegisterDDLRoutes();

} // namespace UObjectEditors
