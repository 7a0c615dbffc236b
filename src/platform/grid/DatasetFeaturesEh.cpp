/*
 * Features objects turn a grid's filter expressions and sort markers into settings of its data
 * set. Filtering builds and checks a text first and hands it to the data set only if something
 * differs. Sorting sets the data set's index fields when the grid sorts locally; the SQL variant
 * otherwise builds an ORDER BY list and passes it to SetSQLOrderBy. A registry guarded by a mutex
 * maps Qt class objects to factories and finds the features for a data set by walking up its class
 * chain.
 */
#include "platform/grid/DatasetFeaturesEh.h"

#include <QMutex>
#include <map>

#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

namespace grid {

// --- base features ---------------------------------------------------------------------

TDatasetFeaturesEh::TDatasetFeaturesEh() = default;
TDatasetFeaturesEh::~TDatasetFeaturesEh() = default;

QString TDatasetFeaturesEh::BuildSortingString(TDBGridEh* grid, db::TDataSet*)
{
    // The group levels first, so that the rows of a group lie together.
    return grid ? grid->LocalSortOrder() : QString();
}

bool TDatasetFeaturesEh::CanFilterField(const db::TField* field)
{
    return field && !field->IsBlob() && field->DataType() != db::ftCursor;
}

void TDatasetFeaturesEh::CreateAndAsignMTDateField(db::TFieldDefs& DataStruct, const db::TField* Field)
{
    db::DefaultMemTableFieldBuilder(DataStruct, Field);
}

QString TDatasetFeaturesEh::FilterText(TDBGridEh* grid, db::TDataSet* dataSet, TSTFilterSyntaxEh syntax) const
{
    const std::vector<TSTFilterExpressionEh> expressions = grid->STFilter().Expressions();
    for (const TSTFilterExpressionEh& e : expressions) {
        const db::TField* field = dataSet->FindField(e.FieldName);
        // CanFilterField also refuses null, so a condition on a column the data set lacks raises
        // here. An empty expression on such a column passes.
        if (!e.IsEmpty() && !const_cast<TDatasetFeaturesEh*>(this)->CanFilterField(field))
            throw db::EDatabaseError(QStringLiteral("Column %1 cannot be filtered").arg(e.FieldName));
        if (syntax != fsLocalFilter || SupportsLocalLike) continue;
        for (const TSTFilterConditionEh& c : e.Conditions)
            if (c.Operator == foLike || c.Operator == foNotLike)
                throw db::EDatabaseError(QStringLiteral("The local filter of this data cannot use LIKE"));
    }
    return GetExpressionAsFilterString(expressions, syntax, dataSet, DateValueToSQLStringProc);
}

void TDatasetFeaturesEh::SetLocalFilter(db::TDataSet* dataSet, const QString& text)
{
    // A text that does not parse raises before anything changed.
    dataSet->SetFilter(text);
    dataSet->SetFiltered(!text.isEmpty());
}

void TDatasetFeaturesEh::ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool)
{
    auto* grid = qobject_cast<TDBGridEh*>(Sender);
    if (!grid || !DataSet || !DataSet->Active()) return;
    const QString text = FilterText(grid, DataSet, fsLocalFilter);
    // Both the text and the switch are compared: if the same text is already set but filtering is
    // off, the filter is still applied. When both agree, the data set is left alone.
    if (text != DataSet->Filter() || DataSet->Filtered() != !text.isEmpty()) SetLocalFilter(DataSet, text);
}

void TDatasetFeaturesEh::ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool)
{
    auto* grid = qobject_cast<TDBGridEh*>(Sender);
    if (!grid || !DataSet || !DataSet->Active() || !grid->SortLocal()) return;
    DataSet->SetIndexFieldNames(BuildSortingString(grid, DataSet));
}

// --- SQL datasets ----------------------------------------------------------------------------

TSQLDatasetFeaturesEh::TSQLDatasetFeaturesEh() = default;

QString TSQLDatasetFeaturesEh::BuildSQLOrderByString(TDBGridEh* grid, db::TDataSet* dataSet)
{
    QStringList items;
    for (TColumnEh* c : grid->SortMarkedColumns()) {
        const db::TField* field = dataSet->FindField(c->FieldName());
        // Only a data field found in the FieldDefs has a place to sort by; a field of another
        // kind, or an unknown name, gives -1 and raises.
        const int place = field && field->FieldKind() == db::fkData ? dataSet->FieldDefs().IndexOf(field->FieldName()) : -1;
        if (place < 0) throw db::EDatabaseError(QStringLiteral("Column %1 cannot be sorted on the server").arg(c->FieldName()));
        // ORDER BY counts columns from 1, the FieldDefs from 0. Marked columns at places 2 and 0,
        // the first with smUpEh, give "3 DESC, 1".
        items << QString::number(place + 1) + (c->Title().SortMarker() == smUpEh ? QStringLiteral(" DESC") : QString());
    }
    return items.join(QStringLiteral(", "));
}

bool TSQLDatasetFeaturesEh::SetSQLOrderBy(db::TDataSet*, const QString&)
{
    return false;
}

void TSQLDatasetFeaturesEh::ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen)
{
    auto* grid = qobject_cast<TDBGridEh*>(Sender);
    if (!grid || !DataSet || !DataSet->Active()) return;
    if (grid->SortLocal()) {
        TDatasetFeaturesEh::ApplySorting(Sender, DataSet, IsReopen);
        return;
    }
    SetSQLOrderBy(DataSet, BuildSQLOrderByString(grid, DataSet));
}

TMTEDatasetFeaturesEh::TMTEDatasetFeaturesEh()
{
    SupportsLocalLike = true;
}

// --- registry --------------------------------------------------------------------------------

namespace {

// The instance is made at the first lookup, so a registered class that is never asked for costs
// only its factory.
struct TRegistration {
    TDatasetFeaturesEhFactory Factory;
    std::unique_ptr<TDatasetFeaturesEh> Instance;
};

struct TRegistry {
    QMutex Lock;
    std::map<const QMetaObject*, TRegistration> Items;

    TRegistry()
    {
        // The grid library's own classes; a program may register its own in their place.
        Items[&db::TDataSet::staticMetaObject].Factory = [] { return std::make_unique<TDatasetFeaturesEh>(); };
        Items[&db::TMemTableEh::staticMetaObject].Factory = [] { return std::make_unique<TMTEDatasetFeaturesEh>(); };
    }
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterDatasetFeaturesEh(const QMetaObject* dataSetClass, TDatasetFeaturesEhFactory factory)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    // The replaced object stays alive: a grid may be inside one of its calls.
    TRegistration& entry = r.Items[dataSetClass];
    static std::vector<std::unique_ptr<TDatasetFeaturesEh>> retired;
    // The move leaves Instance null, which makes the next lookup build an object with the new
    // factory. The list of retired objects is touched only under the registry's lock.
    if (entry.Instance) retired.push_back(std::move(entry.Instance));
    entry.Factory = std::move(factory);
}

// The registry keeps ownership of the returned object and hands the same one to every data set
// that resolves to this entry, so callers must not delete it.
TDatasetFeaturesEh* GetDatasetFeaturesForDataSetClass(const QMetaObject* dataSetClass)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    // The nearest registered ancestor wins: a class derived from TMemTableEh without an entry of
    // its own gets the features registered for TMemTableEh.
    for (const QMetaObject* c = dataSetClass; c; c = c->superClass()) {
        const auto it = r.Items.find(c);
        if (it == r.Items.end()) continue;
        // The factory runs with the lock held, and the mutex is not recursive, so a factory that
        // calls back into the registry would deadlock.
        if (!it->second.Instance) it->second.Instance = it->second.Factory();
        return it->second.Instance.get();
    }
    return nullptr;
}

TDatasetFeaturesEh* GetDatasetFeaturesForDataSet(const db::TDataSet* dataSet)
{
    return dataSet ? GetDatasetFeaturesForDataSetClass(dataSet->metaObject()) : nullptr;
}

} // namespace grid
