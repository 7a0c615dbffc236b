#pragma once
// The user's DBA scripts: their file, the items of the main window's DBA menu and the modal
// editor "DBA Scripts Config" over DM_Pref->MT_Scripts.
//
// The file may be saved by another running copy too: Save re-reads it under its lock and writes
// this copy's additions, changes and deletions onto what is there (SaveScripts), so neither copy
// erases the other's scripts. A damaged file is kept aside and named, never written over unseen.
// "Close", Esc and the close box put the table back to the file's rows, so that a menu item
// never runs an edit that was not saved.

#include <QHash>
#include <QString>
#include <QVariantList>

#include "core/UBaseForm.h"

class QAction;
class QKeyEvent;
class QToolBar;
namespace editor { class TSyntaxMemo; }
namespace grid { class TDBGridEh; }
namespace db { class TDataSource; }

class TFrmConfigScripts : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConfigScripts(QWidget* owner = nullptr);
    ~TFrmConfigScripts() override;

    QToolBar* ToolBar2;
    QAction* tbAdd;
    QAction* tbDel;
    QAction* tbPost;
    QAction* tbCancel;
    QAction* tbUp;
    QAction* tbDown;
    grid::TDBGridEh* DBGridScripts;
    editor::TSyntaxMemo* DBSyntaxMemo1;
    QToolBar* ToolBarDBAScripts;
    QAction* tbClose;
    QAction* tbSave;
    db::TDataSource* DS_Scripts;

    void tbAddClick();
    void tbDelClick();
    void tbPostClick();
    void tbCancelClick();
    void tbUpClick();
    void tbDownClick();
    void tbSaveClick();
    void tbCloseClick();
    void LoadPreferences();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the current row one place (-1 up, +1 down) by the Npp swap of the two rows.
    void Move(int Direction);
    void DS_ScriptsStateChange();
    // The current row's script into the editor (the editor writes back what the user types).
    void ShowScript();
    void ScriptEdited();
    bool FShowing = false;
};

namespace UFrmConfigScripts {

// The user's DBA scripts file in the settings folder.
QString GetDBAScriptsFile();
// The scripts delivered beside the program.
QString GetDBAScriptsOriginFile();
// Rebuilds the script items at the top of the DBA menu from the scripts file,
// which is first copied from the program's templates when the user has none.
void UpdateDBAMenu();
// Replaces the table's rows by the file's (a missing file changes nothing; a damaged one is
// kept aside and named) and remembers them as this copy's last read.
void LoadScripts();
// Writes the table into the file under its lock, merged with what another copy saved since
// this copy last read it: rows this copy added, changed or deleted win, the others stay as the
// file has them (a new row whose ID the other copy took gets a new ID).
void SaveScripts();
// The main window's DBA › Config...: loads the file, shows the editor modally, frees it.
void ShowConfigScripts();

} // namespace UFrmConfigScripts
