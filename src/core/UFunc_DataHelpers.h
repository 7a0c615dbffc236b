#pragma once
// Helpers the whole program calls on components, datasets and memory tables
// as if they were methods of those classes: closing every dataset of a form,
// data module or frame; Safe variants that turn a failure into the error
// window and the silent abort; small open/post/cancel shortcuts; and the
// memory table's own file (a single-line XML-like text of fields and records).

#include <QHash>
#include <QObject>
#include <QString>

namespace db {
class TDataSet;
class TMemTableEh;
}

namespace TComponentHelper {

// Closes every dataset the component owns (its direct children) and does the
// same in every owned form, data module or frame. Errors pass on.
void CloseDataSets(QObject* component);
// Closes every open dataset the component owns, ignoring errors of those
// closes; owned forms, data modules and frames get CloseDataSets, whose errors
// pass on.
void CloseDataSetsSafe(QObject* component);

} // namespace TComponentHelper

namespace TDataSetHelper {

// Closes the dataset; a failure is shown in the error window, then the silent abort.
void CloseSafe(db::TDataSet* dataSet);

} // namespace TDataSetHelper

namespace TMemTableEhHelper {

// Opens the table; a failure is shown in the error window, then the silent abort.
void OpenSafe(db::TMemTableEh* table);
void OpenIfClose(db::TMemTableEh* table);
// Posts / cancels when the table is being edited or inserted into.
void PostIfEdit(db::TMemTableEh* table);
void CancelIfEdit(db::TMemTableEh* table);
// The current record number when the table is open, otherwise -1.
int ActiveRecNo(db::TMemTableEh* table);
// Closes the table and creates it again from its field definitions: open and empty.
void CloseAndCreateDataSet(db::TMemTableEh* table);

// How a table's file is written beyond its fields and records.
struct TXMLFileOptions {
    // Type names declared in the file's field list in place of the field's own
    // (field name -> type name), for files whose declared types are fixed.
    QHash<QString, QString> TypeNames;
    // The file is readable and writable by its owner only (it holds secrets).
    bool OwnerOnly = false;
};

// Writes every record of the table (in its sort order, also those a filter
// hides) to the file; nothing at all when the table is closed or has no
// fields. Raises "FileName is empty" for a blank name; the file is replaced
// only once the new one is completely written.
void SaveToXMLFile(db::TMemTableEh* table, const QString& fileName, const TXMLFileOptions& options = {});
// Replaces the table's records by those of the file, in one step; nothing
// when the file does not exist. Every record of the file is a row (one
// without values a row of nulls); values, line breaks included, come back as
// they were saved. Raises "FileName is empty" for a blank name; a
// file that cannot be read raises rtl::EInOutError, a damaged one (empty, cut
// off, a value its field cannot hold, a record the table refuses)
// rtl::EDamagedFileError, and the table keeps its records. Calculated and
// lookup fields are not loaded. Loaded records fire the table's record events
// (OnNewRecord, the insert events, AfterPost, calculated fields) except
// BeforePost and the scrolling events.
void LoadFromXMLFile(db::TMemTableEh* table, const QString& fileName);
// LoadFromXMLFile for a file of the program's settings: a damaged file is moved
// aside and reported (rtl::KeepDamagedFile), and the table keeps its records, so
// the next save writes them beside the kept copy instead of over the file.
void LoadSettingsFromXMLFile(db::TMemTableEh* table, const QString& fileName);
// Empties the table and, when the dataset is open, copies all its records
// (fields matched by name). The dataset keeps its current record; the scroll
// events of both do not fire.
void LoadFromDS(db::TMemTableEh* table, db::TDataSet* dataSet);

} // namespace TMemTableEhHelper
