#pragma once
// Dataset features: how a grid's sorting and filter row reach the data, and how
// a memory table builds its fields from a provider dataset. A features class is
// registered for a dataset class; a dataset gets the features of the nearest
// registered class in its class ancestry, so a program can replace the grid
// library's own classes by registering its own for the same dataset class.
//
// The library's own are for db::TDataSet (local sort and filter) and
// db::TMemTableEh. The program's for TOraQuery, TOraTable and TMemTableEh live
// in sqlwindows/EhLibODAC (EhLibODAC::Initialize at start-up): local index
// "A;B DESC;", table order fields, local filter or FilterSQL, the memory-table
// field for each provider type (CreateAndAsignMTDateField; the library's
// default is db::DefaultMemTableFieldBuilder), the server date literal. With a
// grid's local sort off the markers become an ORDER BY of select-list places
// ("3, 1 DESC", BuildSQLOrderByString) handed to the dataset (SetSQLOrderBy;
// for a query its OrderSQL, which dac::SelectOrderedBy writes in place of the
// text's top-level ORDER BY); a refused order keeps the query and the markers.
// The SQL text itself is never changed.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEh_FilterRow.h"

class QObject;

namespace grid {

class TDBGridEh;

class TDatasetFeaturesEh {
public:
    TDatasetFeaturesEh();
    virtual ~TDatasetFeaturesEh();

    // The grid's group levels and sort-marked columns as the sort text of the
    // local index: "A;B DESC" (smUpEh is descending).
    virtual QString BuildSortingString(TDBGridEh* grid, db::TDataSet* dataSet);
    // Whether a field can be filtered by the filter row.
    virtual bool CanFilterField(const db::TField* field);
    // Adds the memory-table field definition for one provider field (none: the
    // field is left out); raises for a type the table cannot hold.
    virtual void CreateAndAsignMTDateField(db::TFieldDefs& DataStruct, const db::TField* Field);
    virtual QString GetLikeWildcardForSeveralCharacters() { return QStringLiteral("%"); }
    // Filter and sort the grid's dataset (Sender is the grid). The defaults filter
    // and sort locally.
    virtual void ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool IsReopen);
    virtual void ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen);

    // Date literal of the server condition.
    TDateValueToSQLStringProc DateValueToSQLStringProc;
    // Whether the local filter understands LIKE.
    bool SupportsLocalLike = false;

protected:
    // The grid's filter row as text of the given syntax.
    QString FilterText(TDBGridEh* grid, db::TDataSet* dataSet, TSTFilterSyntaxEh syntax) const;
    // Sets the local filter text (and filtering on while there is one).
    static void SetLocalFilter(db::TDataSet* dataSet, const QString& text);
};

// The features of SQL datasets: server filter and SQL sorting where the dataset
// can take them; the date literal of the driver.
class TSQLDatasetFeaturesEh : public TDatasetFeaturesEh {
public:
    TSQLDatasetFeaturesEh();
    // With the grid's local sorting on, the local sort. Off, the SQL sorting: the sort
    // markers become the ORDER BY of the dataset's statement (BuildSQLOrderByString), which
    // runs again; no markers give the statement's own order back. A refused order raises
    // and leaves the dataset as it was.
    void ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen) override;
    // The sort-marked columns in marking order as an ORDER BY list without the words: each
    // column by its place in the select list, followed by " DESC" for smUpEh: "2 DESC, 1".
    // A place is exact where a name is not (expressions, repeated names the dataset renamed,
    // compound queries); a SQL dataset's field definitions are its result columns in order.
    // Raises for a column that is no result column (calculated, lookup).
    virtual QString BuildSQLOrderByString(TDBGridEh* grid, db::TDataSet* dataSet);

protected:
    // Writes the order into the dataset's statement and runs it again. False when the
    // dataset has no statement these features reach (the base reaches none).
    virtual bool SetSQLOrderBy(db::TDataSet* dataSet, const QString& orderBy);
};

// The features of memory tables: local sort through the index field names and
// the local filter.
class TMTEDatasetFeaturesEh : public TDatasetFeaturesEh {
public:
    TMTEDatasetFeaturesEh();
};

using TDatasetFeaturesEhFactory = std::function<std::unique_ptr<TDatasetFeaturesEh>()>;

// Registers a features class for a dataset class (and its descendants that have
// none of their own); a second registration for the same class replaces the first.
void RegisterDatasetFeaturesEh(const QMetaObject* dataSetClass, TDatasetFeaturesEhFactory factory);
template <class TFeatures>
void RegisterDatasetFeaturesEh(const QMetaObject* dataSetClass)
{
    RegisterDatasetFeaturesEh(dataSetClass, [] { return std::make_unique<TFeatures>(); });
}
// The features of the nearest registered class in the dataset's ancestry;
// nullptr when none (and for nullptr). One object per registration, kept for the run.
TDatasetFeaturesEh* GetDatasetFeaturesForDataSet(const db::TDataSet* dataSet);
// The same for a class.
TDatasetFeaturesEh* GetDatasetFeaturesForDataSetClass(const QMetaObject* dataSetClass);

} // namespace grid
