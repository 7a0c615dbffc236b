#include "sqlwindows/EhLibODAC.h"

#include "platform/dac/OraDataSet.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace EhLibODAC {

bool FFilterChanged = false;

QString ODACDataSetDriverName(db::TDataSet*)
{
    return QStringLiteral("ORACLE");
}

QString DateValueToODACSQLStringProc(db::TDataSet*, const QVariant& Value)
{
    const db::TCalendarValue c = db::TCalendarValue::FromVariant(Value);
    if (!c.IsValid()) throw db::EDatabaseError(QStringLiteral("'%1' is not a date").arg(Value.toString()));
    QString text = c.Date().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" %1:%2:%3")
              .arg(c.Hour(), 2, 10, QLatin1Char('0'))
              .arg(c.Minute(), 2, 10, QLatin1Char('0'))
              .arg(c.Second(), 2, 10, QLatin1Char('0'));
    QString mask = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    const bool fraction = c.Nanosecond() != 0;
    if (fraction) {
        QString digits = QString::number(c.Nanosecond()).rightJustified(9, QLatin1Char('0'));
        while (digits.endsWith(u'0')) digits.chop(1);
        text += u'.' + digits;
        mask += QStringLiteral(".FF");
    }
    QString function = fraction ? QStringLiteral("TO_TIMESTAMP") : QStringLiteral("TO_DATE");
    if (c.HasZone()) {
        function = QStringLiteral("TO_TIMESTAMP_TZ");
        if (!c.Region().isEmpty()) {
            text += u' ' + c.Region();
            mask += QStringLiteral(" TZR");
        } else {
            const int m = c.OffsetMinutes();
            text += QStringLiteral(" %1%2:%3")
                        .arg(m < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                        .arg(std::abs(m) / 60, 2, 10, QLatin1Char('0'))
                        .arg(std::abs(m) % 60, 2, 10, QLatin1Char('0'));
            mask += QStringLiteral(" TZH:TZM");
        }
    }
    return QStringLiteral("%1('%2','%3')").arg(function, text, mask);
}

void SortDataInODACDataSet(grid::TDBGridEh* Grid, db::TDataSet* DataSet)
{
    QString order;
    QStringList grouped;
    // A grouped grid's rows of a group must lie together: its levels come first.
    if (Grid->DataGrouping().IsGroupingWorks()) {
        for (const grid::TGridGroupLevelEh& l : Grid->DataGrouping().GroupLevels()) {
            order += l.FieldName + (l.Descending ? QStringLiteral(" DESC;") : QStringLiteral(";"));
            grouped << l.FieldName.toUpper();
        }
    }
    for (grid::TColumnEh* c : Grid->SortMarkedColumns()) {
        if (grouped.contains(c->FieldName().toUpper())) continue;
        order += c->FieldName() + (c->Title().SortMarker() == grid::smUpEh ? QStringLiteral(" DESC;") : QStringLiteral(";"));
    }
    DataSet->SetIndexFieldNames(order);
}

int IntervalTextLength(const db::TField* Field)
{
    // "+DD HH:MI:SS.FFFFFF" and "+YY-MM"; precisions the server did not give are its defaults.
    const int leading = Field->Precision() > 0 ? Field->Precision() : 2;
    int length = 0;
    if (Field->DataType() == db::ftOraIntervalYM) {
        length = 1 + leading + 3;
    } else {
        const int fraction = Field->Scale() > 0 ? Field->Scale() : 6;
        length = 1 + leading + 1 + 8 + 1 + fraction;
    }
    return std::max(19, length);
}

void Initialize()
{
    static bool done = false;
    if (done) return;
    done = true;
    grid::RegisterDatasetFeaturesEh<TODACSQLDatasetFeaturesEh>(&dac::TOraQuery::staticMetaObject);
    grid::RegisterDatasetFeaturesEh<TODACTableSQLDatasetFeaturesEh>(&dac::TOraTable::staticMetaObject);
    grid::RegisterDatasetFeaturesEh<TMY_MTEDatasetFeaturesEh>(&db::TMemTableEh::staticMetaObject);
    // A memory table driven by one of our datasets builds its fields the way the
    // provider's features say (placeholders, intervals as text, refused types).
    db::SetMemTableFieldBuilder([](db::TFieldDefs& defs, const db::TField* field) {
        grid::TDatasetFeaturesEh* features = grid::GetDatasetFeaturesForDataSet(field->DataSet());
        if (features) features->CreateAndAsignMTDateField(defs, field);
        else db::DefaultMemTableFieldBuilder(defs, field);
    });
}

} // namespace EhLibODAC

// --- queries ------------------------------------------------------------------------------------

TODACSQLDatasetFeaturesEh::TODACSQLDatasetFeaturesEh()
{
    DateValueToSQLStringProc = EhLibODAC::DateValueToODACSQLStringProc;
    SupportsLocalLike = true;
}

void TODACSQLDatasetFeaturesEh::CreateAndAsignMTDateField(db::TFieldDefs& DataStruct, const db::TField* Field)
{
    using namespace db;
    const TFieldType type = Field->DataType();
    TFieldType target = type;
    switch (type) {
    case ftBlob: case ftMemo: case ftCursor: case ftDataSet: case ftOraBlob: case ftOraClob:
    case ftOraBFile: case ftOraXML: case ftOraLong: case ftOraLongRaw:
        // The table holds a placeholder; the value stays with the provider.
        target = ftBlob;
        break;
    case ftADT:
        return;
    case ftOraIntervalYM: case ftOraIntervalDS:
        target = ftString;
        break;
    case ftOraTimeStampTZ:
        // Stays a zoned time stamp: it sorts as one, shows its offset, and its
        // type tells the write-back that the zone belongs to the value.
        break;
    case ftOraRowId: case ftOraNumber: case ftOraRaw:
        // The pack's counterparts of these are standard types (text, exact decimal, bytes).
        break;
    case ftUnknown:
        throw rtl::Exception(QStringLiteral("Kestrin Internal: Unsupported datatype for field ") + Field->FieldName());
    default:
        if (int(type) > int(ftSingle))
            throw rtl::Exception(QStringLiteral("Kestrin Internal: Unsupported datatype for field ") + Field->FieldName());
        break;
    }
    TFieldDef& def = DataStruct.Add(Field->FieldName(), target, target == ftBlob ? 0 : Field->Size(), Field->Required());
    def.Precision = Field->Precision();
    def.Scale = Field->Scale();
    if (type == ftOraIntervalYM || type == ftOraIntervalDS) {
        def.Size = EhLibODAC::IntervalTextLength(Field);
        def.Precision = 0;
        def.Scale = 0;
    }
}

void TODACSQLDatasetFeaturesEh::ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool)
{
    auto* grid = qobject_cast<grid::TDBGridEh*>(Sender);
    if (!grid || !DataSet) return;
    if (grid->STFilter().Local()) {
        const QString text = FilterText(grid, DataSet, grid::fsLocalFilter);
        EhLibODAC::FFilterChanged = text != DataSet->Filter();
        if (EhLibODAC::FFilterChanged) SetLocalFilter(DataSet, text);
        return;
    }
    auto* query = qobject_cast<dac::TOraQuery*>(DataSet);
    if (!query) return;
    const QString condition = FilterText(grid, DataSet, grid::fsSQLCondition);
    EhLibODAC::FFilterChanged = condition != query->FilterSQL();
    if (EhLibODAC::FFilterChanged) query->SetFilterSQL(condition);
}

void TODACSQLDatasetFeaturesEh::ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool IsReopen)
{
    auto* grid = qobject_cast<grid::TDBGridEh*>(Sender);
    if (!grid || !DataSet || !DataSet->Active()) return;
    if (grid->SortLocal()) EhLibODAC::SortDataInODACDataSet(grid, DataSet);
    else grid::TSQLDatasetFeaturesEh::ApplySorting(Sender, DataSet, IsReopen);
}

bool TODACSQLDatasetFeaturesEh::SetSQLOrderBy(db::TDataSet* DataSet, const QString& OrderBy)
{
    auto* query = qobject_cast<dac::TOraQuery*>(DataSet);
    if (!query) return false;
    query->SetOrderSQL(OrderBy);
    return true;
}

// --- tables ---------------------------------------------------------------------------------------

void TODACTableSQLDatasetFeaturesEh::ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool)
{
    auto* grid = qobject_cast<grid::TDBGridEh*>(Sender);
    auto* table = qobject_cast<dac::TOraTable*>(DataSet);
    if (!grid || !table) return;
    if (grid->STFilter().Local()) {
        SetLocalFilter(table, FilterText(grid, table, grid::fsLocalFilter));
        return;
    }
    const bool active = table->Active();
    table->SetFilterSQL(FilterText(grid, table, grid::fsSQLCondition));
    if (active) table->Open();
}

void TODACTableSQLDatasetFeaturesEh::ApplySorting(QObject* Sender, db::TDataSet* DataSet, bool)
{
    auto* grid = qobject_cast<grid::TDBGridEh*>(Sender);
    auto* table = qobject_cast<dac::TOraTable*>(DataSet);
    if (!grid || !table) return;
    QStringList order;
    for (grid::TColumnEh* c : grid->SortMarkedColumns()) {
        // Column names as identifiers: a name in lower case or with blanks is kept exactly.
        QString name = c->FieldName();
        name.replace(u'"', QStringLiteral("\"\""));
        order << u'"' + name + u'"' + (c->Title().SortMarker() == grid::smUpEh ? QStringLiteral(" DESC") : QString());
    }
    const bool active = table->Active();
    table->SetOrderFields(order.join(u','));
    if (active) table->Open();
}

// --- memory tables --------------------------------------------------------------------------------

void TMY_MTEDatasetFeaturesEh::ApplyFilter(QObject* Sender, db::TDataSet* DataSet, bool IsReopen)
{
    auto* grid = qobject_cast<grid::TDBGridEh*>(Sender);
    if (!grid || !DataSet) return;
    if (grid->STFilter().Local()) {
        grid::TMTEDatasetFeaturesEh::ApplyFilter(Sender, DataSet, IsReopen);
        return;
    }
    // Server mode: the provider query runs again with the condition and the table
    // reloads through its driver. Never copied from the provider as a whole: the
    // rows already read would show twice.
    auto* table = qobject_cast<db::TMemTableEh*>(DataSet);
    if (!table) return;
    // A result page's query belongs to the run that reads it, or waits while its window's session
    // runs another statement: the GUI thread never waits on that session's lock.
    for (QObject* o = grid; o; o = o->parent()) {
        auto* page = qobject_cast<TFrmQuerySelectResult*>(o);
        if (!page) continue;
        if (page->RunOwnsPage()) return;
        const QPointer<grid::TDBGridEh> again(grid);
        if (page->WaitForSession(QStringLiteral("Filter"), [again] {
                if (again) again->ApplyFilter();
            }))
            return;
        break;
    }
    db::TDataSetDriverEh* driver = table->DataDriver();
    if (!driver) throw db::EDatabaseError(QStringLiteral("MemTableEh.DataDriver is empty"));
    db::TDataSet* provider = driver->ProviderDataSet();
    if (!provider) return;
    grid::TDatasetFeaturesEh* features = grid::GetDatasetFeaturesForDataSet(provider);
    if (!features) return;
    EhLibODAC::FFilterChanged = false;
    features->ApplyFilter(Sender, provider, false);
    if (!EhLibODAC::FFilterChanged) return;
    // The provider holds its first fetch again; the table starts over from it, so
    // at most that one fetch of rows is read.
    table->Close();
    table->Open();
}
