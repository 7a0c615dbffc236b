/*
 * Keeps a user's DBA scripts in an XML file and offers them as items of the main window's DBA menu
 * and as rows of DM_Pref->MT_Scripts in a modal editor. The dialog edits that shared table
 * directly, so its changes reach the file when SaveScripts runs and not before. LoadScripts
 * remembers the rows it read in ReadRows and their path in ReadFile; SaveScripts compares the
 * table with them to find what was added, changed or deleted here. After a save the menu is
 * rebuilt, which also reloads the table from the file. Closing without saving puts the table back
 * as well.
 */
#include "tools/UFrmConfigScripts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

// Marks the actions made by UpdateDBAMenu, which finds them again by this object name prefix in
// order to delete them. Other items of the same menu must not use it.
const QString kItemPrefix = QStringLiteral("NDBA___");
// Joined to the settings folder and to the program folder alike, so the user's file and the
// delivered one share the same relative path.
const QString kScriptsTemplate = QStringLiteral("Templates/DBAScripts.xml");
const QString kID = QStringLiteral("ID");
const QString kNpp = QStringLiteral("Npp");
const QString kScript = QStringLiteral("Script");

// The rows as this copy last read or wrote them (by ID), and the file they came from: what
// a save compares the table with to tell this copy's changes from another copy's.
QHash<int, QVariantList> ReadRows;
// SaveScripts drops ReadRows when this differs from the path it writes, because rows read from one
// file say nothing about changes to another.
QString ReadFile;

// Collects the values of a row's data fields in field order. They carry no names, so PutRow needs
// a table with the same data fields in the same order. The cast is unchecked: t must really be a
// TMemTableEh.
QVariantList RowOf(db::TDataSet* t, int row)
{
    QVariantList values;
    auto* m = static_cast<db::TMemTableEh*>(t);
    for (db::TField* f : t->Fields())
        if (f->FieldKind() == db::fkData) values << m->RowValue(row, f);
    return values;
}

// The table's rows by ID, and their IDs in the table's order.
QHash<int, QVariantList> RowsByID(db::TMemTableEh* t, QList<int>* order = nullptr)
{
    QHash<int, QVariantList> rows;
    const db::TField* id = t->FieldByName(kID);
    for (int row = 0; row < t->ViewRowCount(); ++row) {
        const int key = t->RowValue(row, id).toInt();
        // IDs are expected to be unique. For a repeated one the hash would hold just the later
        // row, while order would list the ID twice.
        rows.insert(key, RowOf(t, row));
        if (order) order->append(key);
    }
    return rows;
}

// Returns 0 for an empty table, so the caller can add 1 to get the next free ID.
int MaxID(db::TMemTableEh* t)
{
    int largest = 0;
    const db::TField* id = t->FieldByName(kID);
    for (int row = 0; row < t->ViewRowCount(); ++row) largest = std::max(largest, t->RowValue(row, id).toInt());
    return largest;
}

// Writes values collected by RowOf into a new row or over the current one. With append false the
// caller must have located the row first, since Edit works on whatever record is current.
void PutRow(db::TMemTableEh* t, const QVariantList& values, bool append)
{
    if (append) t->Append();
    else t->Edit();
    int k = 0;
    // k advances on data fields alone, matching the filter in RowOf. A list that is too short
    // gives invalid QVariants instead of an index error.
    for (db::TField* f : t->Fields())
        if (f->FieldKind() == db::fkData) f->SetValue(values.value(k++));
    t->Post();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TFrmConfigScripts::TFrmConfigScripts(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmConfigScripts"));
    setWindowTitle(QStringLiteral("DBA Scripts Config"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(820, 520);
    // The data source is shared and belongs to DM_Pref, which must exist before the dialog is
    // made.
    DS_Scripts = DM_Pref->DS_Scripts;

    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* box = new QGroupBox(QStringLiteral("Scripts"), split);
    box->setObjectName(QStringLiteral("GroupBoxScripts"));
    auto* boxLayout = new QVBoxLayout(box);
    ToolBar2 = new QToolBar(box);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Handlers run through vcl::RunHandled because Qt does not allow an exception to pass out of a
    // slot into its event loop.
    const auto tool = [this](QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                             void (TFrmConfigScripts::*click)()) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, [this, click] { (this->*click)(); }); });
        return a;
    };
    tbAdd = tool(ToolBar2, "tbAdd", QStringLiteral("Add"), QStringLiteral("Insert"), &TFrmConfigScripts::tbAddClick);
    tbDel = tool(ToolBar2, "tbDel", QStringLiteral("Del"), QStringLiteral("Delete"), &TFrmConfigScripts::tbDelClick);
    tbPost = tool(ToolBar2, "tbPost", QStringLiteral("Post"), QStringLiteral("Post"), &TFrmConfigScripts::tbPostClick);
    tbCancel = tool(ToolBar2, "tbCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel"), &TFrmConfigScripts::tbCancelClick);
    tbUp = tool(ToolBar2, "tbUp", QStringLiteral("Up"), QStringLiteral("Up"), &TFrmConfigScripts::tbUpClick);
    tbDown = tool(ToolBar2, "tbDown", QStringLiteral("Down"), QStringLiteral("Down"), &TFrmConfigScripts::tbDownClick);
    boxLayout->addWidget(ToolBar2);

    DBGridScripts = new grid::TDBGridEh(box);
    DBGridScripts->setObjectName(QStringLiteral("DBGridScripts"));
    DBGridScripts->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridScripts->SetDataSource(DS_Scripts);
    grid::TDBGridColumnsEh& cols = DBGridScripts->Columns();
    cols.BeginUpdate();
    // Cleared first so that the grid holds just the two columns added below; ID, Npp and Script
    // are handled by code.
    cols.Clear();
    grid::TColumnEh* visible = cols.Add();
    visible->SetFieldName(QStringLiteral("Visible"));
    visible->Title().SetCaption(QStringLiteral("Show in menu"));
    visible->SetCheckboxes(true);
    visible->SetWidth(90);
    grid::TColumnEh* name = cols.Add();
    name->SetFieldName(QStringLiteral("Name"));
    name->SetWidth(200);
    cols.EndUpdate();
    boxLayout->addWidget(DBGridScripts, 1);

    DBSyntaxMemo1 = new editor::TSyntaxMemo(split);
    DBSyntaxMemo1->setObjectName(QStringLiteral("DBSyntaxMemo1"));
    DBSyntaxMemo1->setTabWidth(4);
    split->addWidget(box);
    split->addWidget(DBSyntaxMemo1);
    // Index 1 is the memo: it takes the extra width on a resize, while the list keeps its own.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    ToolBarDBAScripts = new QToolBar(this);
    ToolBarDBAScripts->setObjectName(QStringLiteral("ToolBarDBAScripts"));
    ToolBarDBAScripts->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbClose = tool(ToolBarDBAScripts, "tbClose", QStringLiteral("Close"), QStringLiteral("Close"), &TFrmConfigScripts::tbCloseClick);
    tbSave = tool(ToolBarDBAScripts, "tbSave", QStringLiteral("Save"), QStringLiteral("Save"), &TFrmConfigScripts::tbSaveClick);
    layout->addWidget(ToolBarDBAScripts);

    // The data source outlives the dialog, so the connections take this as their context and end
    // with it.
    connect(DS_Scripts, &db::TDataSource::OnStateChange, this, [this] { DS_ScriptsStateChange(); });
    // A change without a field is not tied to one column, so it refreshes the memo too. Changes to
    // Name or Visible leave the memo alone.
    connect(DS_Scripts, &db::TDataSource::OnDataChange, this, [this](db::TDataSource*, db::TField* field) {
        if (!field || field->FieldName() == kScript) ShowScript();
    });
    connect(DBSyntaxMemo1, &QsciScintilla::textChanged, this, [this] { vcl::RunHandled(this, [this] { ScriptEdited(); }); });
    DBSyntaxMemo1->installEventFilter(this);

    LoadPreferences();
    if (DM) DBSyntaxMemo1->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    if (DM_Pref->SyntKeyMapping1) new editor::TKeyDispatcher(DBSyntaxMemo1, DM_Pref->SyntKeyMapping1, DBSyntaxMemo1);
    // The table may already be in some state before the connections exist, so the buttons and the
    // memo are set once by hand.
    DS_ScriptsStateChange();
    ShowScript();
}

TFrmConfigScripts::~TFrmConfigScripts() = default;

void TFrmConfigScripts::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridScripts);
    UPreferences::LoadSynMemoPreferences(DBSyntaxMemo1);
}

void TFrmConfigScripts::DS_ScriptsStateChange()
{
    const db::TDataSetState state = DM_Pref->MT_Scripts->State();
    const bool editing = state == db::dsEdit || state == db::dsInsert;
    tbPost->setEnabled(editing);
    tbCancel->setEnabled(editing);
}

// Copies the current row's script into the memo; ScriptEdited copies the other way. FShowing
// breaks the loop between them: whichever runs first holds the flag, and the event caused by its
// own write is ignored by the other.
void TFrmConfigScripts::ShowScript()
{
    if (FShowing) return;
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    // While the first row is being inserted the table may still count as empty, so any state but
    // browse also means there is a row to edit.
    const bool any = t->Active() && (!t->IsEmpty() || t->State() != db::dsBrowse);
    const QString text = any ? t->FieldByName(kScript)->AsString() : QString();
    DBSyntaxMemo1->SetReadOnly(!any);
    // Equal text is left alone, so a refresh that changes nothing does not cost the user the caret
    // position.
    if (DBSyntaxMemo1->Text() == text) return;
    FShowing = true;
    DBSyntaxMemo1->SetText(text);
    FShowing = false;
}

void TFrmConfigScripts::ScriptEdited()
{
    if (FShowing) return;
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    if (!t->Active() || (t->IsEmpty() && t->State() == db::dsBrowse)) return;
    const QString text = DBSyntaxMemo1->Text();
    // Text the field already holds must not start an edit, or the row would look changed when it
    // is not.
    if (t->FieldByName(kScript)->AsString() == text) return;
    FShowing = true;
    try {
        // The first typed character opens the edit by itself, which in turn enables Post and
        // Cancel through the state change.
        if (t->State() == db::dsBrowse) t->Edit();
        t->FieldByName(kScript)->SetAsString(text);
    } catch (...) {
        // Left true, the flag would stop both directions of the copying for as long as the dialog
        // is open.
        FShowing = false;
        throw;
    }
    FShowing = false;
}

// Offers the memo's key presses to search and replace first. Returning true keeps a key handled
// there from being typed into the script.
bool TFrmConfigScripts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBSyntaxMemo1 && event->type() == QEvent::KeyPress
        && UFrmSearchAndReplaceText::SearchKeyDown(this, DBSyntaxMemo1, static_cast<QKeyEvent*>(event)))
        return true;
    return TBaseForm::eventFilter(watched, event);
}

void TFrmConfigScripts::tbAddClick()
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    TMemTableEhHelper::PostIfEdit(t);
    t->Append();
}

void TFrmConfigScripts::tbDelClick()
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    if (t->IsEmpty() && t->State() == db::dsBrowse) return;
    if (!UFunc::UserQ(QStringLiteral("Delete record?"))) return;
    // A row still being inserted has not been posted, so Cancel discards it. Deleting a posted row
    // touches the table alone; on Save its ID is found in ReadRows but not in the table, and that
    // removes it from the file.
    if (t->State() == db::dsInsert) t->Cancel();
    else t->Delete();
}

void TFrmConfigScripts::tbPostClick()
{
    TMemTableEhHelper::PostIfEdit(DM_Pref->MT_Scripts);
}

void TFrmConfigScripts::tbCancelClick()
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Cancel();
}

void TFrmConfigScripts::tbUpClick()
{
    Move(-1);
}

void TFrmConfigScripts::tbDownClick()
{
    Move(1);
}

// Exchanges the Npp of the current row and its neighbour. Moving up a row with Npp 3 passes -1:
// the row above goes from 2 to 2 + 1 = 3, then the moved row from 3 to 3 - 1 = 2. This counts on
// rows being shown in Npp order with consecutive numbers.
void TFrmConfigScripts::Move(int Direction)
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    TMemTableEhHelper::PostIfEdit(t);
    if (t->IsEmpty()) return;
    // RecNo counts from 1, so the first row cannot go up, and the last one, or a single row,
    // cannot go down.
    if (Direction < 0 ? t->RecNo() <= 1 : t->RecNo() >= t->RecordCount()) return;
    // Posting the neighbour's new Npp can re-sort the table, so the moved row is found again by
    // its ID and not by its position.
    const QVariant id = t->FieldByName(kID)->Value();
    t->DisableControls();
    try {
        if (Direction < 0) t->Prior();
        else t->Next();
        t->Edit();
        t->FieldByName(kNpp)->SetAsInteger(t->FieldByName(kNpp)->AsInteger() - Direction);
        t->Post();
        t->Locate(kID, id);
        t->Edit();
        t->FieldByName(kNpp)->SetAsInteger(t->FieldByName(kNpp)->AsInteger() + Direction);
        t->Post();
    } catch (...) {
        t->EnableControls();
        throw;
    }
    t->EnableControls();
}

void TFrmConfigScripts::tbSaveClick()
{
    TMemTableEhHelper::PostIfEdit(DM_Pref->MT_Scripts);
    // The order matters: UpdateDBAMenu reloads the table from the file, so edits not yet written
    // would be lost. If saving throws, accept is not reached and the dialog stays open with its
    // rows.
    UFrmConfigScripts::SaveScripts();
    UFrmConfigScripts::UpdateDBAMenu();
    accept();
}

void TFrmConfigScripts::tbCloseClick()
{
    reject();
}

// Close, Esc and the close box arrive here through reject, so the table is put back in one place.
// An open edit is cancelled first, so the reload meets a table at rest.
void TFrmConfigScripts::done(int result)
{
    if (result != QDialog::Accepted) {
        // What was not saved goes: the menu's items run the file's scripts only.
        db::TMemTableEh* t = DM_Pref->MT_Scripts;
        if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Cancel();
        if (QFileInfo::exists(UFrmConfigScripts::GetDBAScriptsFile())) {
            vcl::RunHandled(this, [] { UFrmConfigScripts::LoadScripts(); });
        } else {
            // LoadScripts leaves the table alone when there is no file, so the unsaved rows are
            // removed here, together with the snapshot.
            t->EmptyTable();
            ReadRows.clear();
        }
    }
    TBaseForm::done(result);
}

// ---------------------------------------------------------------------------------------------

namespace UFrmConfigScripts {

QString GetDBAScriptsFile()
{
    // The parts are joined without a separator, so GetProgramSettingsDir has to return its path
    // with a closing one.
    return QDir::toNativeSeparators(UFunc::GetProgramSettingsDir() + kScriptsTemplate);
}

QString GetDBAScriptsOriginFile()
{
    return QDir::toNativeSeparators(QDir(UFunc::GetProgramDir()).filePath(kScriptsTemplate));
}

void LoadScripts()
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    const QString file = GetDBAScriptsFile();
    TMemTableEhHelper::LoadSettingsFromXMLFile(t, file);
    // A damaged file was moved aside: the rows held now are all this copy's to write.
    if (QFileInfo::exists(file)) ReadRows = RowsByID(t);
    else ReadRows.clear();
    ReadFile = file;
}

// Merges three versions: ReadRows is the common base, the table is this copy's version and disk is
// the file under the lock. Suppose the base held IDs 1, 2 and 3, this copy deleted 2 and changed
// 3, and another copy added 4. Row 2 is deleted from disk, 3 is overwritten, 1 and 4 stay as they
// are, and 1, 3 and 4 are written.
void SaveScripts()
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    t->CheckBrowseMode();
    const QString file = GetDBAScriptsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Held until the function returns. Reading, merging and writing must be one step, or another
    // copy could save in between and have its rows overwritten.
    const rtl::TFileSaveLock lock(file);
    // disk gets the table's data fields in the same order, which lets RowOf and PutRow match
    // values by position across the two.
    db::TMemTableEh disk;
    for (db::TField* f : t->Fields())
        if (f->FieldKind() == db::fkData) disk.FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
    disk.CreateDataSet();
    disk.SetSortOrder(t->SortOrder());
    const bool exists = QFileInfo::exists(file);
    bool damaged = false;
    try {
        TMemTableEhHelper::LoadFromXMLFile(&disk, file);
    } catch (const rtl::EDamagedFileError&) {
        rtl::KeepDamagedCopy(file, QStringLiteral("it could not be read when it was saved; it was written anew"));
        damaged = true;
    }
    if (damaged) {
        // There is nothing to merge with an unreadable file, so the table is written whole.
        TMemTableEhHelper::SaveToXMLFile(t, file);
    } else {
        // Without the file that was read, the snapshot is no base for a comparison. Once it is
        // dropped, the table's rows count as new and none counts as deleted.
        if (!exists || ReadFile != file) ReadRows.clear();
        QList<int> order;
        const QHash<int, QVariantList> mine = RowsByID(t, &order);
        // Rows this copy deleted go, whoever changed them since.
        for (auto it = ReadRows.cbegin(); it != ReadRows.cend(); ++it)
            if (!mine.contains(it.key()) && disk.Locate(kID, it.key())) disk.Delete();
        // Higher than the IDs of both tables, so a renumbered row meets neither a row of the file
        // nor one still to come from this table.
        int nextID = std::max(MaxID(&disk), MaxID(t)) + 1;
        for (int id : std::as_const(order)) {
            QVariantList values = mine[id];
            // A row not in the snapshot was added here and one that differs was changed here. A
            // row equal to it is skipped, so the file's version stands even if another copy
            // changed or deleted it.
            const auto read = ReadRows.constFind(id);
            if (read == ReadRows.cend()) {
                // A new row: the other copy may have given its ID to a row of its own.
                if (disk.Locate(kID, id)) {
                    // If both copies read IDs up to 5 and each added a row 6, nextID is 7: this
                    // copy's row becomes 7 in its own table and in the file, and the other row 6
                    // stays.
                    if (t->Locate(kID, id)) {
                        t->Edit();
                        t->FieldByName(kID)->SetAsInteger(nextID);
                        t->Post();
                    }
                    values[0] = nextID++;   // ID is the first field
                }
                PutRow(&disk, values, true);
            } else if (*read != values) {
                // Changed here: this copy's values win, also over a deletion elsewhere.
                PutRow(&disk, values, !disk.Locate(kID, id));
            }
        }
        TMemTableEhHelper::SaveToXMLFile(&disk, file);
    }
    // disk may hold rows of another copy that the table lacks. LoadScripts must run before the
    // next save, or those rows would count as deleted here; tbSaveClick sees to that through
    // UpdateDBAMenu.
    ReadRows = RowsByID(&disk);
    // In this case the table was written and not disk, so the snapshot has to come from the table.
    if (damaged) ReadRows = RowsByID(t);
    ReadFile = file;
}

void UpdateDBAMenu()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || !DM_Pref) return;   // a main window shown without the shared modules
    QMenu* menu = main->DBA1;
    // actions() returns its list by value, so removing and deleting actions does not disturb the
    // loop.
    for (QAction* a : menu->actions())
        if (a->objectName().startsWith(kItemPrefix)) {
            menu->removeAction(a);
            delete a;
        }

    const QString file = GetDBAScriptsFile();
    if (!QFileInfo::exists(file)) {
        const QString source = GetDBAScriptsOriginFile();
        if (QFileInfo::exists(source)) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!QFile::copy(source, file))
                throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
            // A copy of a read-only template stays writable for the user's saves.
            QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        }
    }
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    LoadScripts();

    // The first action left once the old script items are gone. Inserting before it keeps the
    // scripts on top in table order; in an empty menu it is null and insertAction appends.
    QAction* before = menu->actions().value(0);
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->FieldByName(QStringLiteral("Visible"))->AsBoolean()) continue;
        auto* item = new QAction(t->FieldByName(QStringLiteral("Name"))->AsString(), menu);
        item->setObjectName(kItemPrefix + QStringLiteral("item")
                            + QUuid::createUuid().toString(QUuid::Id128));
        // The ID tells which script the item stands for, as two scripts may have the same name.
        item->setData(t->FieldByName(kID)->AsInteger());
        // The connection ends when the next rebuild deletes the item, so the captured pointer is
        // not used after that.
        QObject::connect(item, &QAction::triggered, main->Form(), [main, item] { main->DBAMenuItemClick(item); });
        menu->insertAction(before, item);
    }
    t->First();
    t->EnableControls();
}

void ShowConfigScripts()
{
    // Loading first gives the dialog the file's present rows, including what another copy saved,
    // and a snapshot that matches them.
    LoadScripts();
    TFrmConfigScripts dlg(nullptr);
    vcl::UI().ExecDialog(&dlg);
}

} // namespace UFrmConfigScripts
