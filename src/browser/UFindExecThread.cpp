/*
 * Searches Oracle's dictionary views for a text and collects the hits as rows, on a worker thread.
 * TFindExecThread::run calls the work function, which builds a TFindSearch and runs its steps one
 * after another on a single query. A step fills the macros of an SQL template from the parameters,
 * opens it, tests each record with Hit and adds rows to Rows. Where the server can filter, its
 * LIKE is the broad test and Hit narrows it by mode and extra texts. The name step comes before
 * the source step, which adds line numbers to rows already found. The rows move to the thread
 * object when the work ends, also after an error.
 */
#include "browser/UFindExecThread.h"

#include <QScopeGuard>

#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectTypes.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UFindDbObjects {

namespace {

// Ties a check box to the object types it stands for, written as quoted SQL literals ready for an
// IN list. A null pointer leaves the box out of that list.
struct TKindWord {
    const char* Box;
    const char* Source;   // nullptr: not in the source list
    const char* Names;    // nullptr: not in the name list
};

// One box may bring several types, as CBSchedulers does; its literals carry their own commas, so
// TypesList can join entries without looking inside them.
const TKindWord kKinds[] = {
    {"CBFunctions", "'FUNCTION'", "'FUNCTION'"},
    {"CBProcedures", "'PROCEDURE'", "'PROCEDURE'"},
    {"CBPackageSpecifications", "'PACKAGE'", "'PACKAGE'"},
    {"CBPackageBodies", "'PACKAGE BODY'", "'PACKAGE BODY'"},
    {"CBTriggers", "'TRIGGER'", "'TRIGGER'"},
    {"CBJavaSources", "'JAVA SOURCE'", nullptr},
    {"CBTypeSpecifications", "'TYPE'", "'TYPE'"},
    {"CBTypeBodies", "'TYPE BODY'", "'TYPE BODY'"},
    {"CBTables", nullptr, "'TABLE'"},
    {"CBViews", nullptr, "'VIEW'"},
    {"CBMaterializedViews", nullptr, "'MATERIALIZED VIEW'"},
    {"CBSequences", nullptr, "'SEQUENCE'"},
    {"CBSynonyms", nullptr, "'SYNONYM'"},
    {"CBLibraries", nullptr, "'LIBRARY'"},
    {"CBQueues", nullptr, "'QUEUE'"},
    {"CBSchedulers", nullptr,
     "'CHAIN','JOB','JOB CLASS','PROGRAM','SCHEDULE','SCHEDULER GROUP','WINDOW','WINDOW GROUP'"},
};

// Makes an SQL literal: quotes inside are doubled, so O'NEIL becomes 'O''NEIL'.
QString Quoted(const QString& s)
{
    QString d = s;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

QString Upper(const QString& s) { return s.toUpper(); }

int ImgOf(const QString& Type) { return UObjectTypes::GetObjectDefImageIndex(UObjectTypes::GetObjectTypeFromText(Type), osigNormal); }
int ImgOf(TObjectTypeIg Kind) { return UObjectTypes::GetObjectDefImageIndex(Kind, osigNormal); }

// The separator, character 1, keeps the parts apart: without it owner A with name BC and owner AB
// with name C would give the same key.
QString UnitKey(const QString& Owner, const QString& Name, const QString& Type)
{
    return Owner + QChar(1) + Name + QChar(1) + Type;
}

} // namespace

// In the templates, &owner comes first after "where" and must always be a condition, while the
// optional clauses bring their own "and" and may be empty. Here &select_owner stands before the
// word owner: left empty, the view's column is read; set to 'SCOTT', the word becomes the alias of
// that literal.
const char* const Q_ObjectsNames = R"(select
  &select_owner owner,
  object_name,
  object_type,
  last_ddl_time
from
  sys.&view_objects t
where
  &owner
  &text
  &status_condition
  and object_type in (&types))";

// Here &select_owner brings its alias and comma with it, unlike in the name query. The &status_
// macros add a join to the objects view, since the source views have no status column.
const char* const Q_Sources = R"(select
  &select_owner
  t.name,
  t.type,
  t.text,
  t.line
from
  sys.&view_source t
  &status_table
where
  &owner
  &text
  and t.type in (&types)
  &status_connection
  &status_condition)";

// There is no text condition: TEXT is a LONG column, which Oracle does not accept in LIKE, so the
// view texts are fetched and searched in FindInViewTexts.
const char* const Q_Views = R"(select
  &select_owner
  t.view_name,
  t.text
from
  sys.&view_views t
  &status_table
where
  &owner
  &status_connection
  &status_condition)";

// QUERY is a LONG as well, so it is also searched after the fetch.
const char* const Q_MViews = R"(select
  &select_owner
  t.mview_name,
  t.query
from
  sys.&view_mviews t
  &status_table
where
  &owner
  &status_connection
  &status_condition)";

const char* const Q_Columns = R"(select
  &select_owner owner,
  table_name,
  column_name
from
  sys.&view_tab_columns t
where
  &owner
  &column_name)";

const char* const Q_Constraints = R"(select
  &select_owner owner,
  table_name,
  constraint_name
from
  sys.&view_constraints t
where
  &owner
  &constrain_name)";

const char* const Q_Comments = R"(select
  &select_owner owner,
  table_name,
  table_type,
  comments
from
  sys.&view_tab_comments t
where
  &owner
  &comments)";

// An index may belong to another schema than its table, so the table's own owner is read with its
// name.
const char* const Q_Indexes = R"(select
  &select_owner owner,
  index_name,
  table_owner||'.'||table_name ti
from
  sys.&view_indexes t
where
  &owner
  &index_name)";

const char* const Q_ColComments = R"(select
  &select_owner owner,
  table_name,
  column_name,
  comments
from
  sys.&view_col_comments t
where
  &owner
  &comments)";

// The order counts: KindBoxes drops the first three keys, which are options and not kinds. A new
// option put after them would turn up among the kinds.
const QStringList& SettingsKeys()
{
    static const QStringList keys = {
        QStringLiteral("CBCaseSensitive"), QStringLiteral("CBFindInNames"), QStringLiteral("CBFindInSourceCodes"),
        QStringLiteral("CBFunctions"), QStringLiteral("CBProcedures"), QStringLiteral("CBPackageSpecifications"),
        QStringLiteral("CBPackageBodies"), QStringLiteral("CBTriggers"), QStringLiteral("CBJavaSources"),
        QStringLiteral("CBTypeSpecifications"), QStringLiteral("CBTypeBodies"), QStringLiteral("CBTables"),
        QStringLiteral("CBViews"), QStringLiteral("CBMaterializedViews"), QStringLiteral("CBQueues"),
        QStringLiteral("CBSequences"), QStringLiteral("CBSynonyms"), QStringLiteral("CBLibraries"),
        QStringLiteral("CBColumns"), QStringLiteral("CBIndexes"), QStringLiteral("CBColComments"),
        QStringLiteral("CBComments"), QStringLiteral("CBConstraints"), QStringLiteral("CBSchedulers"),
        QStringLiteral("CBSchedulersComments")};
    return keys;
}

const QStringList& KindBoxes()
{
    static const QStringList boxes = SettingsKeys().mid(3);
    return boxes;
}

bool DefaultChecked(const QString& Box)
{
    return Box != QLatin1String("CBCaseSensitive") && Box != QLatin1String("CBSchedulers")
           && Box != QLatin1String("CBSchedulersComments");
}

// Prepares the text for use inside an SQL literal: o'neil becomes O''NEIL, or o''neil when case
// matters. For comparisons made in this program use P.Text instead, where the quotes are not
// doubled.
QString GetTextForFind(const TFindParams& P)
{
    QString t = P.Text;
    t.replace(u'\'', QStringLiteral("''"));
    return P.Box("CBCaseSensitive") ? t : Upper(t);
}

// Prefix must end inside an open literal, just after its first percent sign. With "and object_name
// like '%" and the text EMP, the clause handed on for escaping is "and object_name like '%EMP%'".
QString LikeClause(const TFindParams& P, const QString& Prefix)
{
    const QString text = GetTextForFind(P);
    return UFunc::PrepareFindTextForEscape(Prefix + text + QStringLiteral("%'"), text);
}

// Decides between the USER_ and the ALL_ views throughout the search. The USER_ views used here
// have no OWNER column, so owner conditions, joins and the selected owner all depend on this
// answer.
bool FuncUseUserView(const TFindParams& P) { return P.Owner == QLatin1String("<CURRENT USER>"); }

// Always gives a complete condition, since the templates put it straight after "where"; that is
// why all users become like '%' and not an empty text. A typed " scott " becomes t.OWNER =
// 'SCOTT'.
QString GetUserCondition(const QString& OwnerText)
{
    const QString s = OwnerText.trimmed().toUpper();
    if (s == QLatin1String("<CURRENT USER>")) return QStringLiteral("t.OWNER = USER");
    if (s == QLatin1String("<ALL USERS>")) return QStringLiteral("t.OWNER like '%'");
    return QStringLiteral("t.OWNER = ") + Quoted(s);
}

// STATUS has no alias because it comes from different tables: the objects view itself in the name
// query, the joined one, o, in the source and view queries.
QString GetStatusCondition(const TFindParams& P)
{
    if (P.Status.isEmpty()) return {};
    return QStringLiteral("and STATUS = ") + Quoted(P.Status);
}

// The leading comma lets the text follow the first table in the FROM list. With no status asked
// for, the table, its join and the condition are all empty together; a table without its join
// would multiply the rows.
QString GetStatusTable(const TFindParams& P)
{
    if (P.Status.isEmpty()) return {};
    return FuncUseUserView(P) ? QStringLiteral(", sys.user_objects o ") : QStringLiteral(", sys.all_objects o ");
}

// The type is part of the join because a package and its body share owner and name but each has a
// status of its own.
QString GetStatusConnection(const TFindParams& P)
{
    if (P.Status.isEmpty()) return {};
    return FuncUseUserView(P) ? QStringLiteral("and o.object_name = t.name and o.object_type = t.type")
                              : QStringLiteral("and o.owner = t.owner and o.object_name = t.name and o.object_type = t.type");
}

namespace {
// With functions and views checked, the name list is 'FUNCTION','VIEW' and the source list just
// 'FUNCTION'. With nothing checked the result is empty, and the callers must then skip the query,
// as "in ()" is not valid SQL.
QString TypesList(const TFindParams& P, bool Source)
{
    QStringList words;
    for (const TKindWord& k : kKinds) {
        const char* w = Source ? k.Source : k.Names;
        if (w && P.Box(k.Box)) words << QLatin1String(w);
    }
    return words.join(u',');
}
} // namespace

QString GetTypesCondtionForAll_Source(const TFindParams& P) { return TypesList(P, true); }
QString GetTypesCondtionForAll_Names(const TFindParams& P) { return TypesList(P, false); }

QString QuotedUser(const TFindParams& P) { return Quoted(P.User); }

// Fills the &owner and &usl places of the scheduler query given in the parameters. For the text
// job with only CBSchedulers checked and case ignored, &usl becomes "and (upper(p1) like '%JOB%'
// or upper(p2) like '%JOB%')".
QString SchedulerSQL(const TFindParams& P)
{
    const QString text = GetTextForFind(P);
    const bool cs = P.Box("CBCaseSensitive");
    QStringList clauses;
    const auto add = [&](const char* column) {
        const QString c = cs ? QLatin1String(column) : QStringLiteral("upper(%1)").arg(QLatin1String(column));
        clauses << UFunc::PrepareFindTextForEscape(c + QStringLiteral(" like '%") + text + QStringLiteral("%'"), text);
    };
    if (P.Box("CBSchedulersComments")) add("COMMENTS");
    if (P.Box("CBSchedulers")) {
        add("p1");
        add("p2");
    }
    // The brackets keep the alternatives together: "and" binds tighter than "or", so without them
    // the second one would escape the owner condition.
    const QString usl = clauses.isEmpty() ? QString() : QStringLiteral("and (") + clauses.join(QStringLiteral(" or ")) + u')';
    QString sql = P.SchedulerText;
    QString owner;
    if (FuncUseUserView(P)) {
        // The replacements just below are case-sensitive and look for capitals. The search text
        // goes in only afterwards, so its case is not touched, and the places themselves, now in
        // capitals too, are found with CaseInsensitive.
        sql = sql.toUpper();
        sql.replace(QStringLiteral("OWNER,"), QuotedUser(P) + QStringLiteral(" OWNER,"));
        sql.replace(QStringLiteral("SYS.ALL_"), QStringLiteral("SYS.USER_"));
        sql.replace(QStringLiteral("ALL_JOBS"), QStringLiteral("USER_JOBS"));
        // Oracle has no USER_ views for windows, job classes and window groups, so these names are
        // turned back to ALL_ after the general replacement.
        for (const char* v : {"WINDOWS", "JOB_CLASSES", "WINDOW_GROUPS"})
            sql.replace(QStringLiteral("SYS.USER_SCHEDULER_") + QLatin1String(v), QStringLiteral("SYS.ALL_SCHEDULER_") + QLatin1String(v));
        owner = QStringLiteral("1=1");
    } else {
        // Rows with '~' as owner pass whatever owner was chosen; FindInSchedulers shows them with
        // no owner.
        owner = u'(' + GetUserCondition(P.Owner) + QStringLiteral(" or ") + QStringLiteral(" t.owner = '~')");
    }
    sql.replace(QStringLiteral("&owner"), owner, Qt::CaseInsensitive);
    sql.replace(QStringLiteral("&usl"), usl, Qt::CaseInsensitive);
    return sql;
}

// Narrows what LIKE let through: '%EMP%' also matches TEMPLATE, which is no whole word EMP. In
// anywhere mode the answer is true without a look at the value, so a caller whose query has no
// LIKE must compare the text itself, as FindInViewTexts does.
bool IsHit(TFindMode Mode, bool CaseSensitive, const QString& Value, const QString& Text)
{
    // The server's LIKE has matched already.
    if (Mode == fmAnywhere) return true;
    const QString v = CaseSensitive ? Value : Upper(Value);
    const QString t = CaseSensitive ? Text : Upper(Text);
    switch (Mode) {
    case fmAnywhere:
        return true;
    case fmStartWith:
        return UFunc::ExistWordWithStartText(v, t);
    case fmWholeWords:
        return UFunc::FindText(v, t, true, true, 1) >= 1;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The steps

TFindSearch::TFindSearch(TFindParams Params, dac::TOraQuery* Query) : P(std::move(Params)), Q(Query) {}

// Runs the chosen steps in the order of the table. FindInObjectNames has to precede FindInSources
// and FindInSchedulers, which look up the units it has recorded. An exception from a step ends the
// search and leaves the rows found so far in Rows.
void TFindSearch::Run(const std::function<bool()>& Stop)
{
    const bool names = P.Box("CBFindInNames");
    const bool sources = P.Box("CBFindInSourceCodes");
    struct TStep {
        bool Runs;
        void (TFindSearch::*Fn)();
    };
    const TStep steps[] = {
        {names, &TFindSearch::FindInObjectNames},
        {sources, &TFindSearch::FindInSources},
        {P.Box("CBViews") && sources, &TFindSearch::FindInViewsSources},
        {P.Box("CBMaterializedViews") && sources, &TFindSearch::FindInMViewsSources},
        {P.Box("CBColumns") && names, &TFindSearch::FindInColumns},
        {P.Box("CBConstraints") && names, &TFindSearch::FindInConstraints},
        {P.Box("CBComments") && names, &TFindSearch::FindInComments},
        {P.Box("CBIndexes") && names, &TFindSearch::FindInIndexes},
        {P.Box("CBColComments") && names, &TFindSearch::FindInColComments},
        {P.Box("CBSchedulers") || P.Box("CBSchedulersComments"), &TFindSearch::FindInSchedulers},
    };
    bool first = true;
    for (const TStep& s : steps) {
        // Stop is asked between steps, also before one that is switched off, but not before the
        // first. Within a step only a break of the running call ends it early.
        if (!first && Stop && Stop()) return;
        first = false;
        if (s.Runs) (this->*s.Fn)();
    }
}

// A value must pass the mode and every extra text: one with Include set must occur in it, one
// without must not. With TMP excluded, EMP_TMP is dropped and EMP stays. Empty extra texts count
// for nothing.
bool TFindSearch::Hit(const QString& Value) const
{
    const bool cs = P.Box("CBCaseSensitive");
    if (!IsHit(P.Mode, cs, Value, P.Text)) return false;
    for (const TFindExtraText& e : P.Extra) {
        if (e.Text.isEmpty()) continue;
        const bool holds = Value.contains(e.Text, cs ? Qt::CaseSensitive : Qt::CaseInsensitive);
        if (holds != e.Include) return false;
    }
    return true;
}

// All steps share one query, so the result of the step before is closed first. The SQL is set
// before the macros are looked up, as they belong to that text; a macro the text does not have is
// skipped.
void TFindSearch::Open(const QString& SQL, const QMap<QString, QString>& Macros, int FetchRows)
{
    Q->Close();
    Q->SetSQL(SQL);
    for (auto it = Macros.begin(); it != Macros.end(); ++it)
        if (dac::TMacro* m = Q->FindMacro(it.key())) m->SetValue(it.value());
    Q->SetFetchRows(FetchRows);
    Q->SetFetchAll(true);
    Q->Open();
}

// SourceLike tells which kind of template is filled. For the current user SCOTT it gives "'SCOTT'
// owner," when true and "'SCOTT'" when false; for other owners "t.owner," and an empty text. The
// wrong choice leaves a comma or an alias too many or too few.
QMap<QString, QString> TFindSearch::OwnerMacros(bool SourceLike) const
{
    QMap<QString, QString> m;
    if (FuncUseUserView(P)) {
        m[QStringLiteral("owner")] = QStringLiteral("1=1");
        m[QStringLiteral("select_owner")] = SourceLike ? QuotedUser(P) + QStringLiteral(" owner,") : QuotedUser(P);
    } else {
        m[QStringLiteral("owner")] = GetUserCondition(P.Owner);
        m[QStringLiteral("select_owner")] = SourceLike ? QStringLiteral("t.owner,") : QString();
    }
    return m;
}

// Gives an index into Rows, or -1. Indexes stay good while rows are only added at the end;
// pointers would not, as the vector may move its elements.
int TFindSearch::Find(const QString& Key) const { return FUnits.value(Key, -1); }

// The row is always stored, but only the first of a key is indexed, so Find leads to the earliest
// one. The reference returned holds until the next row is added.
TFindRow& TFindSearch::Append(TFindRow Row)
{
    Rows.push_back(std::move(Row));
    const int at = int(Rows.size()) - 1;
    // The key is read from the stored row because Row has been moved from by now.
    const TFindRow& r = Rows.back();
    const QString key = UnitKey(r.Owner, r.Name, r.Type);
    if (!FUnits.contains(key)) FUnits.insert(key, at);
    return Rows.back();
}

namespace {
QString Field(dac::TOraQuery* Q, const char* Name) { return Q->FieldByName(QLatin1String(Name))->AsString(); }
} // namespace

// Gives one row for each owner and name, whatever the type: if a package and its body both match,
// the one fetched first is listed and the other skipped.
void TFindSearch::FindInObjectNames()
{
    const QString types = GetTypesCondtionForAll_Names(P);
    if (types.trimmed().isEmpty()) return;
    QMap<QString, QString> m = OwnerMacros(false);
    m[QStringLiteral("view_objects")] = FuncUseUserView(P) ? QStringLiteral("user_objects") : QStringLiteral("all_objects");
    m[QStringLiteral("text")] = LikeClause(P, P.Box("CBCaseSensitive") ? QStringLiteral("and object_name like '%")
                                                                        : QStringLiteral("and upper(object_name) like '%"));
    m[QStringLiteral("status_condition")] = GetStatusCondition(P);
    m[QStringLiteral("types")] = types;
    Open(QLatin1String(Q_ObjectsNames), m, 200);
    for (Q->First(); !Q->Eof(); Q->Next()) {
        const QString owner = Field(Q, "OWNER"), name = Field(Q, "OBJECT_NAME"), type = Field(Q, "OBJECT_TYPE");
        const QString full = owner + u'.' + name;
        if (FFullNames.contains(full) || !Hit(name)) continue;
        TFindRow r;
        r.Owner = owner;
        r.Name = name;
        r.FullName = full;
        r.Type = type;
        r.Img = ImgOf(type);
        r.Compiled = Q->FieldByName(QStringLiteral("LAST_DDL_TIME"))->Value();
        // Rows.size() before the append is the index the new row is about to get.
        FFullNames.insert(full, int(Rows.size()));
        Append(std::move(r));
    }
    Q->Close();
}

// Gives one row per unit with the numbers of its matching lines. A unit the name step has listed
// with the same type gets the lines added to that row instead of a second one.
void TFindSearch::FindInSources()
{
    const QString types = GetTypesCondtionForAll_Source(P);
    if (types.isEmpty()) return;
    QMap<QString, QString> m = OwnerMacros(true);
    m[QStringLiteral("text")] = LikeClause(P, P.Box("CBCaseSensitive") ? QStringLiteral("and text like '%")
                                                                        : QStringLiteral("and upper(text) like '%"));
    m[QStringLiteral("types")] = types;
    m[QStringLiteral("status_condition")] = GetStatusCondition(P);
    m[QStringLiteral("status_connection")] = GetStatusConnection(P);
    m[QStringLiteral("status_table")] = GetStatusTable(P);
    const bool user = FuncUseUserView(P);
    const bool dba = !user && P.DBASource;
    m[QStringLiteral("view_source")] = user ? QStringLiteral("user_source") : dba ? QStringLiteral("dba_source") : QStringLiteral("all_source");
    // The DBA view may be refused to this user. The same query is then opened once more on
    // all_source, and DBASourceFailed records the change; an error from any other view, or from
    // the second try, goes up to the caller.
    try {
        Open(QLatin1String(Q_Sources), m, 1000);
    } catch (const rtl::Exception& e) {
        // A cancelled call is the break, not a missing DBA view.
        if (!dba || e.Message().startsWith(QLatin1String("ORA-01013"))) throw;
        DBASourceFailed = true;
        m[QStringLiteral("view_source")] = QStringLiteral("all_source");
        Open(QLatin1String(Q_Sources), m, 1000);
    }
    // The fields are looked up once before the loop, since this query returns a record for every
    // matching source line.
    db::TField* const fText = Q->FieldByName(QStringLiteral("TEXT"));
    db::TField* const fOwner = Q->FieldByName(QStringLiteral("OWNER"));
    db::TField* const fName = Q->FieldByName(QStringLiteral("NAME"));
    db::TField* const fType = Q->FieldByName(QStringLiteral("TYPE"));
    db::TField* const fLine = Q->FieldByName(QStringLiteral("LINE"));
    // A unit's lines come one after another: the row of the line before is looked up once.
    QString lastOwner, lastName, lastType;
    int last = -1;
    for (Q->First(); !Q->Eof(); Q->Next()) {
        if (!Hit(fText->AsString())) continue;
        const QString owner = fOwner->AsString(), name = fName->AsString(), type = fType->AsString();
        const QString line = fLine->AsString();
        // A value of -1 in last means no unit has been seen yet, so the first record always goes
        // through Find.
        const bool same = last >= 0 && name == lastName && type == lastType && owner == lastOwner;
        const int at = same ? last : Find(UnitKey(owner, name, type));
        lastOwner = owner;
        lastName = name;
        lastType = type;
        if (at >= 0) {
            TFindRow& r = Rows[size_t(at)];
            // Lines has a semicolon on both sides of each number: hits on 3 and 17 give ";3;17;",
            // where ";7;" is not found by mistake. A row from the name step has no lines yet and
            // gets its opening semicolon here.
            if (r.Lines.isEmpty()) r.Lines = QStringLiteral(";");
            r.Lines += line;
            r.Lines += u';';
            ++r.Cnt;
            last = at;
            continue;
        }
        // Taken before the append, this is the index of the row being made, so the unit's next
        // line finds it without a lookup.
        last = int(Rows.size());
        TFindRow r;
        r.Owner = owner;
        r.Name = name;
        r.FullName = owner + u'.' + name;
        r.Type = type;
        r.Img = ImgOf(type);
        r.Lines = u';' + line + u';';
        r.Cnt = 1;
        Append(std::move(r));
    }
    Q->Close();
}

void TFindSearch::FindInViewsSources() { FindInViewTexts(false); }
void TFindSearch::FindInMViewsSources() { FindInViewTexts(true); }

// Fetches the text of every view the owner and status allow and searches it here, line by line. A
// view with hits gives one row holding all its line numbers and its whole text.
void TFindSearch::FindInViewTexts(bool MView)
{
    const bool user = FuncUseUserView(P);
    QMap<QString, QString> m = OwnerMacros(true);
    const QString nameColumn = MView ? QStringLiteral("t.mview_name") : QStringLiteral("t.view_name");
    const QString kind = MView ? QStringLiteral("MATERIALIZED VIEW") : QStringLiteral("VIEW");
    m[MView ? QStringLiteral("view_mviews") : QStringLiteral("view_views")] =
        MView ? (user ? QStringLiteral("user_mviews") : QStringLiteral("all_mviews"))
              : (user ? QStringLiteral("user_views") : QStringLiteral("all_views"));
    m[QStringLiteral("status_table")] = GetStatusTable(P);
    m[QStringLiteral("status_condition")] = GetStatusCondition(P);
    // GetStatusConnection does not fit here: these views have no name and type columns, so the
    // join uses their own name column and a fixed type.
    m[QStringLiteral("status_connection")] =
        P.Status.isEmpty() ? QString()
                           : (user ? QString() : QStringLiteral("and o.owner=t.owner ")) + QStringLiteral("and o.object_name=")
                                 + nameColumn + QStringLiteral(" and o.object_type='") + kind + u'\'';
    Open(QLatin1String(MView ? Q_MViews : Q_Views), m, 1000);
    const bool cs = P.Box("CBCaseSensitive");
    const QString search = cs ? P.Text : Upper(P.Text);
    const int first = MView ? 1 : 2;
    for (Q->First(); !Q->Eof(); Q->Next()) {
        const QString src = Field(Q, MView ? "QUERY" : "TEXT");
        const QString text = cs ? src : Upper(src);
        // A quick test on the whole text saves splitting those without a match. A search text that
        // runs over a line break passes here but matches no single line, and so gives no row.
        if (!text.contains(search)) continue;
        const QStringList lines = src.split(u'\n');
        int at = -1;
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(u'\r')) line.chop(1);
            // In anywhere mode Hit checks only the extra texts, as it relies on a LIKE this query
            // does not have. The line is therefore compared here first; otherwise every line of
            // the text would count.
            const bool hit = P.Mode == fmAnywhere ? (cs ? line : Upper(line)).contains(search) && Hit(line) : Hit(line);
            if (!hit) continue;
            const QString number = QString::number(i + first);
            if (at < 0) {
                TFindRow r;
                r.Owner = Field(Q, "OWNER");
                r.Name = Field(Q, MView ? "MVIEW_NAME" : "VIEW_NAME");
                r.FullName = r.Owner + u'.' + r.Name;
                r.Type = kind;
                r.Img = ImgOf(MView ? igMaterialized_View : igView);
                r.Lines = u';' + number + u';';
                r.Cnt = 1;
                r.Src = src;
                // The row goes straight into Rows and not into the unit index, so a view also
                // found by name has two rows, and only this one carries lines and text.
                Rows.push_back(std::move(r));
                at = int(Rows.size()) - 1;
            } else {
                TFindRow& r = Rows[size_t(at)];
                r.Lines += number + u';';
                ++r.Cnt;
            }
        }
    }
    Q->Close();
}

// The frame shared by the steps that test one column: it sets the macros, opens the query and
// calls Row once per record. Row takes no arguments and reads the current record from Q, so it
// must not move or close the query.
void TFindSearch::SimpleStep(const char* SQL, const char* ViewMacro, const char* UserView, const char* AllView,
                             const char* LikeMacro, const QString& LikeText, const std::function<void()>& Row)
{
    QMap<QString, QString> m = OwnerMacros(false);
    m[QLatin1String(ViewMacro)] = QLatin1String(FuncUseUserView(P) ? UserView : AllView);
    m[QLatin1String(LikeMacro)] = LikeText;
    Open(QLatin1String(SQL), m, 200);
    for (Q->First(); !Q->Eof(); Q->Next()) Row();
    Q->Close();
}

namespace {
// Builds the prefix LikeClause expects, with the literal left open. The last percent sign has no
// digit after it, so arg leaves it alone.
QString CaseLike(const TFindParams& P, const char* Column)
{
    return P.Box("CBCaseSensitive") ? QStringLiteral("and %1 like '%").arg(QLatin1String(Column))
                                    : QStringLiteral("and upper(%1) like '%").arg(QLatin1String(Column));
}
} // namespace

// The whole clause is put in capitals, the form in which Oracle stores unquoted column names;
// keywords and the view's column name do not mind. A row is named by its column, with owner and
// table as Parent.
void TFindSearch::FindInColumns()
{
    SimpleStep(Q_Columns, "view_tab_columns", "user_tab_columns", "all_tab_columns", "column_name",
               LikeClause(P, QStringLiteral("and column_name like '%")).toUpper(), [this] {
                   const QString column = Field(Q, "COLUMN_NAME");
                   if (!Hit(column)) return;
                   TFindRow r;
                   r.Owner = Field(Q, "OWNER");
                   r.Name = column;
                   r.Parent = r.Owner + u'.' + Field(Q, "TABLE_NAME");
                   r.FullName = r.Parent + u'.' + column;
                   r.Type = QStringLiteral("COLUMN");
                   r.Img = ImgOf(igColumn);
                   Append(std::move(r));
               });
}

// A constraint's name is unique within its schema, so FullName is owner and constraint, and the
// table appears only in Parent.
void TFindSearch::FindInConstraints()
{
    SimpleStep(Q_Constraints, "view_constraints", "user_constraints", "all_constraints", "constrain_name",
               LikeClause(P, CaseLike(P, "constraint_name")), [this] {
                   const QString name = Field(Q, "CONSTRAINT_NAME");
                   if (!Hit(name)) return;
                   TFindRow r;
                   r.Owner = Field(Q, "OWNER");
                   r.Name = name;
                   r.Parent = r.Owner + u'.' + Field(Q, "TABLE_NAME");
                   r.FullName = r.Owner + u'.' + name;
                   r.Type = QStringLiteral("CONSTRAINT");
                   r.Img = ImgOf(igConstraint);
                   Append(std::move(r));
               });
}

// The comment's text serves as the row's Name, while Parent and FullName both point to the table
// or view. The type is built from the record, for example VIEW COMMENT.
void TFindSearch::FindInComments()
{
    SimpleStep(Q_Comments, "view_tab_comments", "user_tab_comments", "all_tab_comments", "comments",
               LikeClause(P, CaseLike(P, "comments")), [this] {
                   const QString comments = Field(Q, "COMMENTS");
                   if (!Hit(comments)) return;
                   TFindRow r;
                   r.Owner = Field(Q, "OWNER");
                   r.Name = comments;
                   r.Parent = r.Owner + u'.' + Field(Q, "TABLE_NAME");
                   r.FullName = r.Parent;
                   r.Type = Field(Q, "TABLE_TYPE") + QStringLiteral(" COMMENT");
                   r.Img = ImgOf(igTableComment);
                   Append(std::move(r));
               });
}

// Parent comes ready made from the query as table owner and table, which need not start with the
// index's own owner.
void TFindSearch::FindInIndexes()
{
    SimpleStep(Q_Indexes, "view_indexes", "user_indexes", "all_indexes", "index_name",
               LikeClause(P, CaseLike(P, "index_name")), [this] {
                   const QString name = Field(Q, "INDEX_NAME");
                   if (!Hit(name)) return;
                   TFindRow r;
                   r.Owner = Field(Q, "OWNER");
                   r.Name = name;
                   r.Parent = Field(Q, "TI");
                   r.FullName = r.Owner + u'.' + name;
                   r.Type = QStringLiteral("INDEX");
                   r.Img = ImgOf(igIndex);
                   Append(std::move(r));
               });
}

// As with table comments, Name is the comment itself; Parent and FullName go one level deeper, to
// owner, table and column.
void TFindSearch::FindInColComments()
{
    SimpleStep(Q_ColComments, "view_col_comments", "user_col_comments", "all_col_comments", "comments",
               LikeClause(P, CaseLike(P, "comments")), [this] {
                   const QString comments = Field(Q, "COMMENTS");
                   if (!Hit(comments)) return;
                   TFindRow r;
                   r.Owner = Field(Q, "OWNER");
                   r.Name = comments;
                   r.Parent = r.Owner + u'.' + Field(Q, "TABLE_NAME") + u'.' + Field(Q, "COLUMN_NAME");
                   r.FullName = r.Parent;
                   r.Type = QStringLiteral("COLUMN COMMENT");
                   r.Img = ImgOf(igColumnComment);
                   Append(std::move(r));
               });
}

// Expects the scheduler query to return OWNER, N, T, P1, P2 and COMMENTS. The server joined its
// conditions with "or", so a record does not tell which column matched, and the columns are tested
// again here.
void TFindSearch::FindInSchedulers()
{
    Open(SchedulerSQL(P), {}, 200);
    const bool jobs = P.Box("CBSchedulers"), comments = P.Box("CBSchedulersComments");
    // In anywhere mode the server matched: a value that is there is a hit.
    const auto hit = [this](const QString& v) { return !v.isEmpty() && Hit(v); };
    for (Q->First(); !Q->Eof(); Q->Next()) {
        const QString ownerField = Field(Q, "OWNER");
        const QString owner = ownerField == QLatin1String("~") ? QString() : ownerField;
        const QString n = Field(Q, "N"), t = Field(Q, "T");
        // Leaves out an object already listed with this owner, name and type, be it by the name
        // step or by an earlier record of this query.
        if (Find(UnitKey(owner, n, t)) >= 0) continue;
        // P1 and P2 count only if CBSchedulers is checked, and the comment is read only if neither
        // has matched.
        bool found = jobs && (hit(Field(Q, "P1")) || hit(Field(Q, "P2")));
        if (!found && comments) found = hit(Field(Q, "COMMENTS"));
        if (!found) continue;
        TFindRow r;
        r.Owner = owner;
        r.Name = n;
        r.FullName = owner.isEmpty() ? n : owner + u'.' + n;
        r.Type = t;
        r.Img = ImgOf(t);
        Append(std::move(r));
    }
    Q->Close();
}

// ---------------------------------------------------------------------------------------------
// The worker

TFindExecThread::TFindExecThread(dac::TOraSession* Session, TWork Work, QObject* Parent)
    : QThread(Parent), FSession(Session), FQuery(std::make_unique<dac::TOraQuery>()), FWork(std::move(Work))
{
    FQuery->setObjectName(QStringLiteral("Q_FindDbObj"));
    FQuery->SetSession(Session);
    FQuery->Options().RawAsString = true;
}

// Builds the thread with an empty work first and sets the real one in the body, since it writes to
// this object's Rows and DBASourceFailed. The parameters are moved into the function, so the
// caller need not keep them.
TFindExecThread::TFindExecThread(TFindParams Params, dac::TOraSession* Session, QObject* Parent)
    : TFindExecThread(Session, TWork(), Parent)
{
    FWork = [this, P = std::move(Params)](dac::TOraQuery* Q, const std::function<bool()>& Stop) {
        TFindSearch search(P, Q);
        // The rows found before an error or a break are kept.
        const auto keep = qScopeGuard([this, &search] {
            Rows = std::move(search.Rows);
            DBASourceFailed = search.DBASourceFailed;
        });
        // However this call ends, the guard above hands over the rows; they should be read only
        // once the thread has finished.
        search.Run(Stop);
    };
}

// Run uses FQuery and FWork, so they must not go while it is still working. The break comes first
// to shorten the wait, which has no time limit.
TFindExecThread::~TFindExecThread()
{
    if (isRunning()) {
        BreakOraQueryes();
        wait();
    }
}

// Meant to be called from another thread while run is busy. It does not set BreakExec, the flag
// run tests before it keeps a message, and it does not request the interruption that Stop looks
// at.
void TFindExecThread::BreakOraQueryes()
{
    try {
        if (FSession) FSession->BreakExec(FQuery.get());
    } catch (...) {
        // A break that fails leaves the step to end by itself.
    }
}

// No rtl or standard exception from the work may leave this method, as nothing above it on the
// thread would catch it. The message is kept instead, unless BreakExec says the end was wanted.
void TFindExecThread::run()
{
    try {
        // This object lives to the end of the try block, so it is gone before the message is
        // stored and before the query is closed.
        dac::TOraSession::TRun run(FSession, FQuery.get());
        // Connects Stop to requestInterruption, which takes effect at the next gap between steps.
        FWork(FQuery.get(), [this] { return isInterruptionRequested(); });
    } catch (const rtl::Exception& e) {
        if (!BreakExec) s = e.Message();
    } catch (const std::exception& e) {
        if (!BreakExec) s = QString::fromUtf8(e.what());
    }
    // Closes the query also when a step was cut off before its own Close. A second error here is
    // dropped, so it can neither replace the first message nor leave the thread.
    try {
        FQuery->Close();
    } catch (...) {
        // The error above is the one to show.
    }
}

} // namespace UFindDbObjects
