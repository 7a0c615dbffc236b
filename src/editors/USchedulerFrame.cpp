/*
 * Builds the tables, grids and queries that the scheduler editors have in common, and handles the
 * repeat interval as ten separate fields. The table kIntervalRows drives that part: the grid rows,
 * their pickers and the order of RepeatIntervalValues all come from it. An interval goes through
 * ParseRepeatInterval into the fields, is edited through the rows, and is read back as a list of
 * texts. HasClausesBeyondRows works on the interval text itself and can be asked before the fields
 * are used to rewrite it.
 */
#include "editors/USchedulerFrame.h"

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmList.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"

namespace USchedulerFrame {

// Size counts for string fields only; other types get 0 whatever the list says. The fields must be
// defined before CreateDataSet opens the table.
db::TMemTableEh* MakeTable(QObject* owner, const char* name, std::initializer_list<TFieldSpec> fields)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (const TFieldSpec& f : fields) t->CreateField(QLatin1String(f.Name), f.Type, f.Type == db::ftString ? f.Size : 0);
    t->CreateDataSet();
    return t;
}

grid::TDBVertGridEh* MakeVertGrid(QWidget* parent, const char* name, db::TMemTableEh* table)
{
    auto* source = new db::TDataSource(parent);
    source->SetDataSet(table);
    auto* g = new grid::TDBVertGridEh(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(source);
    // Drops whatever rows the grid already has, so that it shows just those added later with
    // AddRow.
    g->Rows().Clear();
    g->SetLabelColWidth(160);
    g->SetDataColWidth(360);
    return g;
}

grid::TFieldRowEh* AddRow(grid::TDBVertGridEh* g, const char* field, const QString& caption)
{
    grid::TFieldRowEh* r = g->Rows().Add();
    r->SetFieldName(QLatin1String(field));
    r->Title().SetCaption(caption);
    return r;
}

grid::TFieldRowEh* AddFlagRow(grid::TDBVertGridEh* g, const char* field, const QString& caption)
{
    grid::TFieldRowEh* r = AddRow(g, field, caption);
    r->SetCheckboxKeys(QStringLiteral("TRUE"), QStringLiteral("FALSE"));
    return r;
}

// The first list holds the stored values and the second the texts shown for them, paired by
// position.
void SetProgramTypeList(grid::TFieldRowEh* row)
{
    row->SetLookupList({QStringLiteral("PLSQL_BLOCK"), QStringLiteral("STORED_PROCEDURE"), QStringLiteral("EXECUTABLE")},
                       {QStringLiteral("PL/SQL Block"), QStringLiteral("Stored procedure"), QStringLiteral("Executable")});
}

namespace {

// The rows' fields, captions and pickers: numbers from lowest to highest (zero-padded), or the
// names of a list (a month also by its number); neither: no picker.
enum class TPicker { None, Numbers, Months, WeekDays };
// From, To and Zeros matter only with the Numbers picker.
struct TIntervalRow {
    const char* Field;
    const char* Caption;
    TPicker Picker = TPicker::None;
    int From = 0, To = 0;
    bool Zeros = false;
};
// The order here is the order of the rows on screen and of the texts from RepeatIntervalValues.
// Field must name a field of the table behind the grid. A new row also needs its clause name in
// HasClausesBeyondRows, or intervals with that clause are still reported as not fitting the rows.
const TIntervalRow kIntervalRows[] = {
    {"Frequency", "Frequency"},
    {"Interval", "Interval"},
    {"ByMonth", "By month", TPicker::Months},
    {"ByWeekNumber", "By week number", TPicker::Numbers, 1, 53},
    {"ByYearDay", "By year day", TPicker::Numbers, 1, 366},
    {"ByMonthDay", "By month day", TPicker::Numbers, 1, 31},
    {"ByWeekDay", "By week day", TPicker::WeekDays},
    {"ByHour", "By hour", TPicker::Numbers, 0, 23, true},
    {"ByMinute", "By minute", TPicker::Numbers, 0, 59, true},
    {"BySecond", "By second", TPicker::Numbers, 0, 59, true},
};

// Takes the current text in value and leaves the chosen one there. On false the caller must not
// store it; a row without a picker gives false too.
bool Pick(const TIntervalRow& r, QString& value)
{
    static const QStringList months{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
                                    QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
                                    QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    static const QStringList days{QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
                                  QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN")};
    switch (r.Picker) {
    case TPicker::Numbers: return UFrmList::ShowFrmListDigInterval(value, r.From, r.To, r.Zeros);
    case TPicker::Months: return UFrmList::ShowFrmListNames(value, months, true);
    // A day with its place in the period ("-1FRI") names no item and is kept as written.
    case TPicker::WeekDays: return UFrmList::ShowFrmListNames(value, days, false);
    case TPicker::None: break;
    }
    return false;
}

} // namespace

void AddRepeatIntervalRows(grid::TDBVertGridEh* g, bool spinInterval)
{
    for (const TIntervalRow& r : kIntervalRows) {
        grid::TFieldRowEh* row = AddRow(g, r.Field, QLatin1String(r.Caption));
        if (r.Picker == TPicker::None) continue;
        // The handler runs long after this loop. It may hold r by reference because r is an
        // element of the static kIntervalRows, not a copy local to the loop.
        row->OnEditButtonClick = [g, &r](grid::TFieldRowEh* clicked) {
            db::TDataSet* t = g->DataSet();
            db::TField* f = clicked->Field();
            // The button could otherwise change a record that is only being shown: the table, the
            // grid and the row must all allow editing.
            if (!t || !f || g->ReadOnly() || clicked->ReadOnly() || !t->CanModify()) return;
            QString value = f->AsString();
            // The picker comes before Edit, so a choice that is given up leaves the record
            // unchanged and out of edit mode.
            if (!Pick(r, value)) return;
            t->Edit();
            f->SetAsString(value);
            t->Post();
        };
    }
    // Has to follow the loop, which creates the row looked up here. The stored keys are in
    // capitals, which is why ParseRepeatInterval converts the frequency.
    g->Rows().FindFieldRow(QStringLiteral("Frequency"))
        ->SetLookupList({QStringLiteral("YEARLY"), QStringLiteral("MONTHLY"), QStringLiteral("WEEKLY"), QStringLiteral("DAILY"),
                         QStringLiteral("HOURLY"), QStringLiteral("MINUTELY"), QStringLiteral("SECONDLY")},
                        {QStringLiteral("Yearly"), QStringLiteral("Monthly"), QStringLiteral("Weekly"), QStringLiteral("Daily"),
                         QStringLiteral("Hourly"), QStringLiteral("Minutely"), QStringLiteral("Secondly")});
    if (spinInterval) g->Rows().FindFieldRow(QStringLiteral("Interval"))->SetSpinMinimum(1);
}

// The record must have a Frequency field. A parsed "Daily" is stored as "DAILY", since the list is
// keyed by capitals; a frequency already in capitals returns early, without another Edit and Post.
void ParseRepeatInterval(db::TDataSet* t)
{
    UFunc::ParseRepeatIntervalString(t);
    db::TField* f = t->FieldByName(QStringLiteral("Frequency"));
    const QString frequency = f->AsString();
    if (frequency.isUpper()) return;
    t->Edit();
    f->SetAsString(frequency.toUpper());
    t->Post();
}

// The result has ten texts, from Frequency at index 0 to BySecond at index 9. Two such lists can
// be compared to see whether the interval has changed.
QStringList RepeatIntervalValues(db::TDataSet* t)
{
    QStringList values;
    for (const TIntervalRow& r : kIntervalRows) values << t->FieldByName(QLatin1String(r.Field))->AsString();
    return values;
}

// "FREQ=DAILY;BYHOUR=6" gives false, while "FREQ=MONTHLY;BYDAY=FRI;BYSETPOS=-1" gives true because
// of BYSETPOS. Case and blanks around a key do not matter. An item without "=" is taken whole as
// the key, so an interval that is just the name of a schedule gives true as well. An empty
// interval gives false.
bool HasClausesBeyondRows(const QString& interval)
{
    static const QStringList keys{QStringLiteral("FREQ"),      QStringLiteral("INTERVAL"), QStringLiteral("BYMONTH"), QStringLiteral("BYWEEKNO"),
                                  QStringLiteral("BYYEARDAY"), QStringLiteral("BYMONTHDAY"), QStringLiteral("BYDAY"), QStringLiteral("BYHOUR"),
                                  QStringLiteral("BYMINUTE"),  QStringLiteral("BYSECOND")};
    for (const QString& item : interval.split(u';', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0).trimmed().toUpper();
        if (!key.isEmpty() && !keys.contains(key)) return true;
    }
    return false;
}

// The data source and the grid are created with parent as their parent. Putting the grid into a
// layout is left to the caller.
grid::TDBGridEh* MakeGrid(QWidget* parent, const char* name, db::TMemTableEh* table,
                          std::initializer_list<std::pair<const char*, const char*>> columns, bool readOnly)
{
    auto* source = new db::TDataSource(parent);
    source->SetDataSet(table);
    auto* g = new grid::TDBGridEh(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(source);
    g->SetReadOnly(readOnly);
    for (const auto& [field, caption] : columns) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QString::fromUtf8(caption));
        c->SetWidth(120);
    }
    return g;
}

// The field names are those of the dictionary view that PrivilegesSQL reads, and
// MakePrivilegesGrid finds its columns by them.
db::TMemTableEh* MakePrivilegesTable(QObject* owner)
{
    return MakeTable(owner, "MT_Privileges", {{"GRANTEE", db::ftString, 128}, {"PRIVILEGE", db::ftString, 40}, {"GRANTABLE", db::ftString, 3}});
}

grid::TDBGridEh* MakePrivilegesGrid(QWidget* parent, db::TMemTableEh* table, bool executeOnly, bool withGrantees)
{
    grid::TDBGridEh* g = MakeGrid(parent, "DBGridEhPrivileges", table,
                                  {{"GRANTEE", "Grantee"}, {"PRIVILEGE", "Privilege"}, {"GRANTABLE", "Grant option"}});
    // Without DM_SPR the column simply gets no pick list. The names arrive as one text with a line
    // for each user or role.
    if (withGrantees && DM_SPR)
        g->FindFieldColumn(QStringLiteral("GRANTEE"))->SetPickList(DM_SPR->GetUsersAndRoles().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    if (executeOnly) g->FindFieldColumn(QStringLiteral("PRIVILEGE"))->SetLookupList({QStringLiteral("EXECUTE")}, {QStringLiteral("Execute")});
    else
        g->FindFieldColumn(QStringLiteral("PRIVILEGE"))
            ->SetLookupList({QStringLiteral("EXECUTE"), QStringLiteral("ALTER")}, {QStringLiteral("Execute"), QStringLiteral("Alter")});
    // The dictionary writes this flag as "YES" or "NO", unlike the "TRUE" and "FALSE" of
    // AddFlagRow.
    g->FindFieldColumn(QStringLiteral("GRANTABLE"))->SetCheckboxKeys(QStringLiteral("YES"), QStringLiteral("NO"));
    return g;
}

// Owner and name are compared exactly, so they must be bound in the case the dictionary stores.
// OpenQuery fills both parameters.
QString PrivilegesSQL()
{
    return QStringLiteral("select *\nfrom sys.all_tab_privs\nwhere table_schema = :o\n  and table_name = :n\norder by upper(grantee)");
}

// "SCOTT" and "J1" give "SCOTT.J1", and an empty owner gives "J1". The parts are joined as they
// are, without quotes.
QString OwnName(const QString& owner, const QString& name)
{
    if (name.isEmpty()) return QString();
    return owner.isEmpty() ? name : owner + u'.' + name;
}

QString Str(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

// Sets the field and nothing more: Edit before it and Post after it are up to the caller, as in
// ParseRepeatInterval.
void SetStr(db::TDataSet* t, const char* field, const QString& value)
{
    t->FieldByName(QLatin1String(field))->SetAsString(value);
}

// The query is closed first, so the session and parameters change while it has no open cursor. Its
// text must contain :n, which is bound without a check; :o may be missing, and owner is then
// ignored. FetchAll brings in the remaining rows at once, so later reading does not wait for the
// server.
void OpenQuery(dac::TOraQuery* q, dac::TOraSession* session, const QString& owner, const QString& name)
{
    q->Close();
    q->SetSession(session);
    // Only the names the query has (a job class is looked up by its name alone).
    if (q->FindParam(QStringLiteral("o"))) UDM::SetQueryParams(q, {QStringLiteral("o")}, {owner});
    UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
    q->Open();
    q->FetchAll();
}

} // namespace USchedulerFrame
