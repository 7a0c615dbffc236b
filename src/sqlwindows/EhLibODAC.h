#pragma once
// The program's dataset features for the data-access layer's datasets and for
// the memory table: how a grid's sort markers and filter row reach a query, a
// table or a result page's memory table, and how a provider query's fields
// become memory-table fields. Registered once at start-up (Initialize).

#include <QString>
#include <QVariant>

#include "platform/grid/DatasetFeaturesEh.h"

namespace grid {
class TDBGridEh;
}

class TODACSQLDatasetFeaturesEh : public grid::TSQLDatasetFeaturesEh {
public:
    TODACSQLDatasetFeaturesEh();
    void CreateAndAsignMTDateField(db::TFieldDefs& DataStruct, const db::TField* Field) override;
    void ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;
    void ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;

protected:
    // A query's order: its OrderSQL.
    bool SetSQLOrderBy(db::TDataSet* DataSet, const QString& OrderBy) override;
};

class TODACTableSQLDatasetFeaturesEh : public grid::TDatasetFeaturesEh {
public:
    void ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;
    void ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;
};

class TMY_MTEDatasetFeaturesEh : public grid::TMTEDatasetFeaturesEh {
public:
    void ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;
};

namespace EhLibODAC {

// Whether the last TODACSQLDatasetFeaturesEh::ApplyFilter changed the dataset's
// filter; read by the memory table's server filter right after it.
extern bool FFilterChanged;

// "ORACLE" for any dataset of the data-access layer.
QString ODACDataSetDriverName(db::TDataSet* DataSet);
// The server condition's date literal: a fixed mask, never the display format
// (whose letters mean other things to Oracle and which may drop the time):
//   TO_DATE('2024-01-31 13:45:00','YYYY-MM-DD HH24:MI:SS')
// with fractions TO_TIMESTAMP(... 'YYYY-MM-DD HH24:MI:SS.FF'), with a zone
// TO_TIMESTAMP_TZ(... ' TZH:TZM' or ' TZR'). Raises for a value that is no date.
QString DateValueToODACSQLStringProc(db::TDataSet* DataSet, const QVariant& Value);
// Local sort of a dataset by the grid's sort markers: the index field names
// become "A;B DESC;" (each name followed by " DESC;" for smUpEh, else ";").
void SortDataInODACDataSet(grid::TDBGridEh* Grid, db::TDataSet* DataSet);
// The length of the text of an interval field's values: the longest text of
// its precisions, at least 19.
int IntervalTextLength(const db::TField* Field);

// Registers the features classes (once; later calls do nothing).
void Initialize();

} // namespace EhLibODAC
