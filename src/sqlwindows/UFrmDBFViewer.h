#pragma once
// The DBF viewer: a DBF file's live records in an editable grid (sorting, filter row, row
// numbers); each post and delete goes straight to the file, to the record the row was read from
// (every row keeps its record number; an insert appends and its row takes the new number), and
// only the fields the user changed are written. Records marked deleted are hidden. Memo fields
// and fields of other types are read-only. A write the file refuses (a character its code page
// lacks, a number too wide, a full disk) reaches the user and the row stays in edit for
// correction. "DOS (OEM)" reloads the file after a pending edit is posted. "Export" writes the
// grid's rows in every grid format; DBF to the clipboard is refused, since a table is no text.

#include <QString>

#include <functional>
#include <memory>

#include "core/DBGridEhExportAsSQL.h"
#include "framework/UFrmMDIChildWithScript.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
namespace db {
class TDataSource;
class TField;
class TDbfFile;
class TMemTableEh;
}
namespace grid {
class TColumnEh;
class TDBGridEh;
class TDBVertGridEh;
}

class TFrmDBFViewer : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmDBFViewer(QWidget* owner = nullptr);
    ~TFrmDBFViewer() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmDBFViewer"); }
    editor::TSyntaxMemo* GetActiveSynMemo() override { return nullptr; }
    void LoadFromFile(const QString& FileName) override;
    QString ScriptFileName() const override { return FFileName; }
    void SetStatusBarStatus(const QString& Text) override;
    // The grid preferences, and odd and even rows in the preference's colours.
    void LoadPreferences() override;
    // The file goes free as the window closes (it may be deleted later).
    void FormClose() override;
    // A pending edit is posted first; one the file refuses keeps the window open.
    bool FormCloseQuery() override;

    // ---- components
    std::unique_ptr<db::TDbfFile> DbfDSet;
    db::TMemTableEh* SmartQuery;
    db::TDataSource* DS_SmartQuery;
    grid::TDBGridEh* DBGridSelectResult;
    grid::TDBVertGridEh* DBVertGridSelectResult;
    QStatusBar* StatusBarDBFWindow;
    QLabel *StatusFile, *StatusRows, *StatusField, *StatusWarning;
    QToolBar* tbarSelectButtons;
    QAction *tbInsert, *tbDelete, *tbPost, *tbCancel, *tbCopyRow, *tbTranspose, *tbPreviousRecord, *tbNextRecord, *tbExport;
    QCheckBox* CBOEM;
    // The export kinds: the tool bar's drop-down and the grid pop-up's "Export".
    QMenu *PMExport, *PopupMenuQGrid, *PopupMenuTitle;
    // The column the title menu was opened on.
    grid::TColumnEh* PopupColumn = nullptr;
    void PopupMenuTitlePopup();

    // Exports the grid's rows (all, fetched or selected) through the export settings; the SQL
    // kinds ask the target table (and keys) in "Export To Table".
    void SaveSelectedInGridInto(TigExportType ExportType);
    // A new row with the current row's values (all visible columns, or a rectangle's columns);
    // "Please select only 1 row" when several rows are marked.
    void tbCopyRowClick();
    // The value editor on a field (also by a second click on the same cell within 400 ms).
    void OpenFieldEditor(db::TField* Field);
    void CellClicked(db::TField* Field);
    // The clock of the double click, in milliseconds (a test sets its own).
    std::function<qint64()> Clock;

    // The field description of a DBF field ("Number(10, 2)", "Char(25)", "Date", the letter).
    void SetFieldStatus(int DbfField);
    // The memory table's field that keeps each row's record number in the file.
    static const QString kRecordField;

private:
    void SmartQueryAfterOpen();
    void UpdateRowsStatus();
    void DeleteRows();
    void CBOEMClick();
    void CreateMenus();
    QString FFileName;
    qint64 FLastClick = -1;
    QString FLastField;
    int FLastRecord = -1;
};
