#pragma once
// Helpers the whole program calls on components, datasets and memory tables
// as if they were methods of those classes: closing every dataset of a form,
// data module or frame; Safe variants that turn a failure into the error
// window and the silent abort; small open/post/cancel shortcuts; and the
// memory table's own file (a single-line XML-like text of fields and records).

#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QVariant>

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

// The memory table's file (UFunc_MemTableFile.cpp).
//
// Written UTF-8 with a BOM through a temporary file and rename. Dates take the
// calendar text form ("yyyy-mm-dd hh:nn:ss", fractions and zones only when there
// are any; older regional forms are read too), numbers a "." (the regional form
// is read as a fallback). Values holding their own closing tag, "<record>" or
// "</record>" are escaped with a private-use marker after "<" that the reader
// removes; line breaks are written and read as they stand, so values come back
// byte for byte (files of older versions hold CR LF); binary values that are not
// valid UTF-8 are written as the marker, "base64:" and their base64 form.
//
// Saving streams: each row's stored values are read as they lie
// (TDataSet::RowCells, TRowValues::cells) and formatted straight into one byte
// buffer (numbers, DATE readings, Latin-1 texts; any other form, and a text
// holding "<", through its QVariant and the escaping), which goes to the
// temporary file whenever it holds 256 KB at a record's end.
//
// Loading reads the file's bytes in one read (rtl::LoadFileBytes, huge pages
// advised) and parses the UTF-8 bytes where they lie (rtl::Utf8TextOf; a file of
// any other encoding is decoded by rtl::DecodeText and the same parser, a
// template on the letter type, reads the UTF-16 text), in one pass: a closing tag
// is found by the next "<" after its value, and only a record whose values hold
// markup gets its closing tags indexed by name. The records replace the table's
// through TMemTableEh::ReplaceRecords. A table where TMemTableEh::CanLoadPacked
// holds (no data driver, data fields first in FieldDefs order, none read-only or
// with field events, nothing calculated, no insert, post or scroll event) gets
// each record packed straight into its row arena through the typed fetch path
// (LoadPacked*, TDataSet::EndPostedRow: Post's required-field check and
// InternalPost's auto-increment numbering, status inserted, no event); plain
// texts (canonical decimals and integers, "True"/"False", plain floats,
// "yyyy-mm-dd[ hh:nn:ss]" for date-time fields, texts) go in without a QString,
// any other through ReadFileValue and the field's ConvertValue as setting it
// does, so both ways store the same values. Any other table gets Append, the
// values set and Post for each record, so its OnNewRecord (defaults for fields
// the file lacks), insert events, AfterPost and calculated fields run;
// BeforePost and the scroll events are detached. A bulk append puts its rows
// into a row arena of its own; the one of the records held before goes with them
// when the bulk append replaces them, and comes back when it is dropped. An
// empty file (no text, or a BOM alone), a file cut off (no "</memtableeh>", a
// record without "</record>"), a record inside a record, a value its field
// cannot hold (non-finite floats included) or a record the table refuses is
// damaged, and the table keeps its records and its auto-increment counter.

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
// The values a table's new-row event gives fields, as (field name, value).
using TNewRowDefaults = QList<QPair<QString, QVariant>>;
// Gives the current record (being inserted) the defaults: what a new-row event that gives them does.
void SetNewRowDefaults(db::TDataSet* table, const TNewRowDefaults& defaults);
// LoadFromDS for a table whose new-row event does no more than SetNewRowDefaults with
// defaults: the event is held back and a null value of such a field takes its default, which
// is what appending the row through the fields leaves (the event sets the field, a value that is
// not null replaces it). So the rows can be packed where the event alone would prevent it.
void LoadFromDS(db::TMemTableEh* table, db::TDataSet* dataSet, const TNewRowDefaults& defaults);

} // namespace TMemTableEhHelper
