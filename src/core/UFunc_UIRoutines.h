#pragma once
// Small user-interface routines several windows share: whether a control can
// really be seen and used, freezing a window's drawing while many controls
// change, control keys typed into edit fields, full screen, read-only forms,
// window size and position in an ini file, switching a set of actions off and
// on again, the editor's status text, and a one-line clipboard.

#include <QList>
#include <QString>

class QAction;
class QObject;
class QWidget;
namespace editor { class TSyntaxMemo; }

namespace UFunc {

// True when the control exists, is shown and enabled, and so is every parent.
bool ControlIsVisible(QWidget* Control);
// One lock counter for all windows: the first lock stops the drawing of the
// control given to it; only the last unlock draws again (the control given to it).
void LockWindow(QWidget* Control);
void UnLockWindow(QWidget* Control);
// Repaints the control and its visible direct child widgets when it is visible.
void InvalidateAllControlForWinControl(QWidget* Control);

// Characters typed with Ctrl held: Ctrl+C (3), Ctrl+V (22), Ctrl+A (1), and
// the edit set Ctrl+A, C, V, X, Z.
bool CtrlDownCopy(QChar Key);
bool CtrlDownPaste(QChar Key);
bool CtrlDownCopyPaste(QChar Key);
bool CtrlA(QChar Key);

// Toggles the main window between full screen and its earlier state.
void ChangeAppFullScreenMode();
// Whether the main window is in full-screen mode.
bool AppFullScreenMode();

// Datasets are left alone; combo and check boxes are disabled (enabled) and not
// descended into; any other object gets its Boolean "readOnly" property set
// when it has one, and then its children are treated the same way.
void SetReadOnly(QObject* Component, bool ReadOnly);

// Writes the form's Top, Left, Width and Height to the section named after the
// form in the ini file, and saves the file.
void SaveFormSizeAndPosition(QWidget* Form, const QString& FileName);
// Reads them back (each defaulting to the form's current value); without the
// section the form is centred over the main window.
void LoadFormSizeAndPosition(QWidget* Form, const QString& FileName);

// Disables every enabled action (at most 64) and sets its bit in Mask.
void ActionsStateSaveAndDisable(const QList<QAction*>& ActionList, quint64& Mask);
// Enables every action whose bit is set in Mask; others are left as they are.
void ActionsStateLoadAndEnable(const QList<QAction*>& ActionList, quint64 Mask);

// "Ln : 12(340)  Col : 5  Sel : 0 | 0", shortened step by step when longer than 41.
QString GetUsefulTextInfo(editor::TSyntaxMemo* Memo);
// Cuts clipboard text holding a line break to its first line.
void UpdatePasteBufferOnlyOneLine();

// A dotted name of the editor's analysis (schema.package.member): the first token of the
// chain that ends at TokenIndex and the last one of the chain that starts there. A token
// with no "." beside it is its own chain; TokenIndex is answered as it is without analysis.
int GetLeftTokenInd(editor::TSyntaxMemo* Memo, int TokenIndex);
int GetRightTokenInd(editor::TSyntaxMemo* Memo, int TokenIndex);
// The editor whose gutter holds the gutter object Obj (a child of the editor, at any
// depth); nullptr when none.
editor::TSyntaxMemo* GetSyntaxMemoFromGutterObject(QObject* Obj);

} // namespace UFunc
