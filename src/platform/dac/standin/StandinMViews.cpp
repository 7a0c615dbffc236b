// Materialized views of the stand-in: a container table of the view's name holding the
// query's rows as of the last build, both in KS$OBJECTS (TABLE and MATERIALIZED VIEW, as
// Oracle lists them) and the view's settings in KS$MVIEWS behind USER_/ALL_/DBA_MVIEWS.
// Refreshed on demand and completely only: there are no materialized view logs (fast
// refresh), no refresh at commit and no refresh jobs, and those forms are refused.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

namespace dac::standin {

using namespace ddl;

namespace {

QString QuotedOwnerName(const QString& owner, const QString& name)
{
    return QStringLiteral("\"%1\".\"%2\"").arg(owner, name);
}

} // namespace

void TStandinSession::CreateMaterializedView(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("MATERIALIZED", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("VIEW", QStringLiteral("ORA-00901: invalid CREATE command"));
    if (c.At("LOG")) NotSupported(QStringLiteral("materialized view logs (CREATE MATERIALIZED VIEW LOG)"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    QStringList aliases;
    if (c.Sym("(")) {
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        c.NamesUpTo(e, aliases);
    }
    // The clauses before AS: how it is built and refreshed; storage has no meaning here.
    QString build = QStringLiteral("IMMEDIATE"), method = QStringLiteral("FORCE"), mode = QStringLiteral("DEMAND");
    QString rewrite = QStringLiteral("N");
    while (!c.End() && !c.At("AS")) {
        if (c.Eat("BUILD")) {
            if (c.Eat("IMMEDIATE")) build = QStringLiteral("IMMEDIATE");
            else if (c.Eat("DEFERRED")) build = QStringLiteral("DEFERRED");
            else Ora(QStringLiteral("ORA-00905: missing keyword"));
        } else if (c.Eat("NEVER")) {
            c.Expect("REFRESH", QStringLiteral("ORA-00905: missing keyword"));
            method = mode = QStringLiteral("NEVER");
        } else if (c.Eat("REFRESH")) {
            if (c.At("FAST")) NotSupported(QStringLiteral("fast refresh of materialized views (REFRESH FAST: no materialized view logs)"));
            if (c.Eat("COMPLETE")) method = QStringLiteral("COMPLETE");
            else c.Eat("FORCE");
            if (c.At("ON") && c.At("COMMIT", 1)) NotSupported(QStringLiteral("refresh of materialized views at commit (REFRESH ON COMMIT)"));
            if (c.At("ON") && c.At("DEMAND", 1)) c.I += 2;
            if (c.At("START") || c.At("NEXT"))
                NotSupported(QStringLiteral("scheduled refresh of materialized views (REFRESH %1)").arg(c.Cur().Upper));
            if (c.Eat("WITH") && !c.Eat("PRIMARY") && !c.Eat("ROWID")) Ora(QStringLiteral("ORA-00905: missing keyword"));
            c.Eat("KEY");
        } else if (c.At("ENABLE") || c.At("DISABLE")) {
            rewrite = c.At("ENABLE") ? QStringLiteral("Y") : QStringLiteral("N");
            ++c.I;
            c.Expect("QUERY", QStringLiteral("ORA-00905: missing keyword"));
            c.Expect("REWRITE", QStringLiteral("ORA-00905: missing keyword"));
        } else if (c.Eat("TABLESPACE")) {
            c.Name(QStringLiteral("ORA-02216: tablespace name expected"));
        } else if (c.Eat("LOGGING") || c.Eat("NOLOGGING") || c.Eat("CACHE") || c.Eat("NOCACHE") || c.Eat("NOPARALLEL")) {
        } else {
            NotSupported(QStringLiteral("this materialized view clause (%1)").arg(c.Cur().Kind == TTokKind::Word ? c.Cur().Upper : c.Cur().Text));
        }
    }
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    if (c.End()) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const TToks query(toks.begin() + c.I, toks.end());
    if (ClassifyStatement(query).Kind != TStmtKind::Select) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const TTranslated tr = TranslateDml(query, Resolver());
    if (!tr.BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
    const QString existing = ObjectType(owner, name);
    if (existing.split(u'\n').contains(QStringLiteral("MATERIALIZED VIEW")))
        Ora(QStringLiteral("ORA-12006: a materialized view with the same user.name already exists"));
    if (!existing.isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));

    std::vector<TOraColumn> cols = DescribeQuery(tr);
    if (!aliases.isEmpty()) {
        if (aliases.size() != int(cols.size())) Ora(QStringLiteral("ORA-01730: invalid number of column names specified"));
        for (size_t i = 0; i < cols.size(); ++i) cols[i].Name = aliases[int(i)];
    }
    QStringList defs;
    for (const TOraColumn& col : cols) defs << Quote(col.Name) + u' ' + PhysicalType(col);
    const QString phys = Quote(PhysicalName(owner, name));
    Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(phys, defs.join(QStringLiteral(", "))));
    if (build == QLatin1String("IMMEDIATE")) Exec(QStringLiteral("INSERT INTO %1 %2").arg(phys, tr.Sql));
    AddObject(owner, name, QStringLiteral("TABLE"));
    AddObject(owner, name, QStringLiteral("MATERIALIZED VIEW"));
    RecordColumns(owner, name, cols);
    const bool built = build == QLatin1String("IMMEDIATE");
    ExecP(QStringLiteral("INSERT INTO \"KS$MVIEWS\"(OWNER, MVIEW_NAME, QUERY, REWRITE_ENABLED, REFRESH_MODE, REFRESH_METHOD, BUILD_MODE,"
                         " LAST_REFRESH_TYPE, LAST_REFRESH_DATE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          {owner, name, Original(text, toks, c.I, int(toks.size())), rewrite, mode, method, build,
           built ? QStringLiteral("COMPLETE") : QStringLiteral("NA"),
           built ? QVariant(CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))) : QVariant()});
}

bool TStandinSession::DropMaterializedView(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    if (c.Eat("TABLE")) {
        // The container goes only with its view.
        if (c.End() || !c.Cur().IsName()) return false;
        QString owner, name;
        c.Qualified(owner, name, FSchema);
        if (ObjectType(owner, name).split(u'\n').contains(QStringLiteral("MATERIALIZED VIEW")))
            Ora(QStringLiteral("ORA-12083: must use DROP MATERIALIZED VIEW to drop %1").arg(QuotedOwnerName(owner, name)));
        return false;
    }
    if (!c.Eat("MATERIALIZED")) return false;
    c.Expect("VIEW", QStringLiteral("ORA-00950: invalid DROP option"));
    if (c.At("LOG")) NotSupported(QStringLiteral("materialized view logs (DROP MATERIALIZED VIEW LOG)"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    bool preserve = false;
    if (c.Eat("PRESERVE")) {
        c.Expect("TABLE", QStringLiteral("ORA-00905: missing keyword"));
        preserve = true;
    }
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    if (!ObjectType(owner, name).split(u'\n').contains(QStringLiteral("MATERIALIZED VIEW")))
        Ora(QStringLiteral("ORA-12003: materialized view %1 does not exist").arg(QuotedOwnerName(owner, name)));
    ExecP(QStringLiteral("DELETE FROM \"KS$MVIEWS\" WHERE OWNER = ?1 AND MVIEW_NAME = ?2"), {owner, name});
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'MATERIALIZED VIEW'"), {owner, name});
    if (preserve) return true;   // the container stays, a table of its own
    Exec(QStringLiteral("DROP TABLE %1").arg(Quote(PhysicalName(owner, name))));
    DropTableMeta(owner, name);
    return true;
}

void TStandinSession::CheckNotMaterializedView(const TToks& toks)
{
    // Most databases have none: read once per change of the schema.
    const int generation = FServer->SchemaGeneration();
    if (generation != FMViewsGeneration) {
        FMViews.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, MVIEW_NAME FROM \"KS$MVIEWS\"")))
            FMViews.insert(PhysicalName(r[0].toString(), r[1].toString()));
        FMViewsGeneration = generation;
    }
    if (FMViews.isEmpty()) return;
    const QString target = DmlTarget(toks);
    if (!target.isEmpty() && FMViews.contains(target))
        Ora(QStringLiteral("ORA-01732: data manipulation operation not legal on this view"));
}

} // namespace dac::standin
