#pragma once
// "Wrap Utility": the input PL/SQL on the left, the text the database's wrap program makes of
// it on the right; either side runs as a script on the main session.
//
// Wrap writes the input (UTF-8) into a fresh owner-only temporary folder, runs `wrap` (found on
// the search path, else in the main session's Oracle home's bin) with NLS_LANG=.AL32UTF8 and
// reads back the file it names; the folder goes with the command. A missing program is named;
// output with neither the success line nor the wrapper's error marker is shown with the exit
// code. Drops from the object tree replace the input by the first stored unit's DDL (the
// dragged nodes come through UObjectsOperations::Routes().DraggedObjects; refused while no
// browser fills it).

#include <QString>

#include "framework/UFrmMDIChildWithScript.h"

class QMimeData;
class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QWidget;

class TFrmWrapUtility : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmWrapUtility(QWidget* owner = nullptr);
    ~TFrmWrapUtility() override;

    QWidget* PanelOriginal;
    QToolBar* ToolBar1;
    QAction* tbClearAll;
    QAction* tbClearForInputText;
    QAction* tbOpenForInputText;
    QAction* tbSaveForInputText;
    QAction* tbPasteForInputText;
    QAction* tbCopyForInputText;
    QAction* tbExecuteForInputText;
    QAction* tbWrap;
    editor::TSyntaxMemo* SynMemoOriginal;
    QSplitter* Splitter1;
    QWidget* PanelWrap;
    QToolBar* ToolBar2;
    QAction* tbClearForWrapText;
    QAction* tbOpenForWrapText;
    QAction* tbSaveForWrapText;
    QAction* tbCopyForWrapText;
    QAction* tbExecuteForWrapText;
    editor::TSyntaxMemo* SynMemoWrap;
    QStatusBar* StatusBarSQLWindow;
    QLabel* PanelCaret;
    QLabel* PanelStatus;

    // ---- overrides
    void ExecuteSQL() override;
    void BreakSQL() override;
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    void SetStatusBarStatus(const QString& text) override;
    void LoadPreferences() override;
    void ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* Editor);

    // ---- commands
    void tbWrapClick();
    void tbExecuteForInputTextClick();
    void tbExecuteForWrapTextClick();
    void OpenFile(editor::TSyntaxMemo* Editor);
    void SaveFile(editor::TSyntaxMemo* Editor);
    void CopyToClipboard(editor::TSyntaxMemo* Editor);

    // The status text (panel 2).
    QString StatusText() const;
    // The program wrap runs: on the search path, else in the main session's Oracle home's
    // bin; empty when neither has it.
    static QString FindWrapProgram();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ExecuteText(editor::TSyntaxMemo* Editor, bool Input);
    // The object of a drag of the object tree that the input takes: the first dragged node of a
    // stored unit's kind; false when there is none (or no browser tells the nodes).
    static bool DraggedUnit(const QMimeData* Data, UObjectsOperations::TObjectIdentity& Unit);
};

namespace UFrmWrapUtility {
// The main window's Tools › Wrap Utility.
TFrmWrapUtility* NewWrapUtilityWindow();
} // namespace UFrmWrapUtility
