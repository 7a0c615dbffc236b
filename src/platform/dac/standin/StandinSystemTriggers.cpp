// Triggers on events of the database or a schema: the DDL of every session (CREATE, ALTER, DROP,
// TRUNCATE, COMMENT, GRANT, REVOKE, RENAME, ANALYZE) and its LOGON and LOGOFF fire the enabled
// triggers of their scope (ON DATABASE: every session; ON schema.SCHEMA: the sessions of that
// user), with the event's attributes for ORA_SYSEVENT, ORA_DICT_OBJ_*, ORA_LOGIN_USER and
// ORA_SQL_TXT. STARTUP, SHUTDOWN and SERVERERROR triggers are kept but never fire: the stand-in
// neither starts, stops nor reports errors to triggers. A trigger of the scope that does not
// compile fails the event with ORA-04098 before anything happens (a trigger does not fire for DDL
// on itself, so it can still be dropped or replaced).
//
// BEFORE triggers run after the commit that starts a DDL; what they write commits with it. AFTER
// triggers run inside the DDL's SQLite transaction, once the DDL has done its work and before it
// commits, so that one that fails takes back the DDL (its SQLite schema and dictionary rows) and
// what the triggers wrote, and the statement fails with the trigger's error. Inside them nothing
// may end that transaction: COMMIT, ROLLBACK and DDL (which commits) are ORA-04092, a wait for
// another transaction's row ORA-00054, an autonomous transaction ORA-03001. What a DDL changes of
// the server beside SQLite (cached sequences, accounts) waits for the commit. SQLite's foreign keys
// are off in the DDL's transaction: the rows each statement of the triggers writes are checked
// after it (KeysChecked).

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSqlite.h"
#include "platform/dac/standin/plsql/PlsqlEngine.h"
#include "platform/dac/standin/plsql/PlsqlTree.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin {

using namespace ddl;

namespace {

// Runs f with the event in the functions' context, put back afterwards.
template <class F>
void WithEvent(TFunctionContext& fn, const TSystemEvent& event, F&& f)
{
    const TSystemEvent* saved = fn.Event;
    fn.Event = &event;
    try {
        f();
    } catch (...) {
        fn.Event = saved;
        throw;
    }
    fn.Event = saved;
}

} // namespace

TSystemEvent TStandinSession::DdlEvent(const QString& text, const TToks& toks, const TStmtInfo& info)
{
    TSystemEvent e;
    switch (info.Kind) {
    case TStmtKind::CreateTable: case TStmtKind::CreateView: case TStmtKind::CreateIndex: case TStmtKind::CreateSequence:
    case TStmtKind::CreateSynonym: case TStmtKind::CreateUnit: case TStmtKind::CreateUser: case TStmtKind::CreateRole:
    case TStmtKind::CreateDbLink: case TStmtKind::CreateDirectory: case TStmtKind::CreateMView: case TStmtKind::CreateDimension:
        e.Sysevent = QStringLiteral("CREATE");
        break;
    case TStmtKind::AlterTable: case TStmtKind::AlterOther: e.Sysevent = QStringLiteral("ALTER"); break;
    case TStmtKind::Drop: e.Sysevent = QStringLiteral("DROP"); break;
    case TStmtKind::Truncate: e.Sysevent = QStringLiteral("TRUNCATE"); break;
    case TStmtKind::Comment: e.Sysevent = QStringLiteral("COMMENT"); break;
    case TStmtKind::Rename: e.Sysevent = QStringLiteral("RENAME"); break;
    case TStmtKind::Grant: e.Sysevent = QStringLiteral("GRANT"); break;
    case TStmtKind::Revoke: e.Sysevent = QStringLiteral("REVOKE"); break;
    case TStmtKind::Analyze: e.Sysevent = QStringLiteral("ANALYZE"); break;
    default: return e;
    }
    e.SqlText = text;
    TCur c{toks};
    c.I = 1;
    const auto kindWord = [&c]() {
        while (c.Eat("OR") || c.Eat("REPLACE") || c.Eat("FORCE") || c.Eat("NOFORCE") || c.Eat("NO") || c.Eat("EDITIONABLE")
               || c.Eat("NONEDITIONABLE") || c.Eat("EDITIONING") || c.Eat("PUBLIC") || c.Eat("GLOBAL") || c.Eat("TEMPORARY")
               || c.Eat("PRIVATE") || c.Eat("UNIQUE") || c.Eat("BITMAP") || c.Eat("SHARED")) {}
        if (c.End() || c.Cur().Kind != TTokKind::Word) return QString();
        QString kind = c.Cur().Upper;
        ++c.I;
        if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && c.Eat("BODY")) kind += QStringLiteral(" BODY");
        else if (kind == QLatin1String("MATERIALIZED") && c.Eat("VIEW")) kind = QStringLiteral("MATERIALIZED VIEW");
        else if (kind == QLatin1String("DATABASE") && c.Eat("LINK")) kind = QStringLiteral("DATABASE LINK");
        return kind;
    };
    const auto object = [&](const QString& kind) {
        e.ObjType = kind;
        if (c.End() || !c.Cur().IsName()) return;
        if (kind == QLatin1String("USER") || kind == QLatin1String("ROLE") || kind == QLatin1String("DIRECTORY")) {
            e.ObjName = c.Name();
            return;
        }
        c.Qualified(e.ObjOwner, e.ObjName, FSchema);
    };
    switch (info.Kind) {
    case TStmtKind::Truncate:
    case TStmtKind::Analyze:
    case TStmtKind::Drop:
    case TStmtKind::AlterTable:
    case TStmtKind::AlterOther:
        object(kindWord());
        break;
    case TStmtKind::Comment: {
        // COMMENT ON {TABLE t | COLUMN t.c | MATERIALIZED VIEW m | ...}: the object is the table.
        c.Eat("ON");
        const QString kind = kindWord();
        QStringList parts;
        while (!c.End() && c.Cur().IsName()) {
            parts << c.Name();
            if (!c.EatSym(".")) break;
        }
        if (kind == QLatin1String("COLUMN") && !parts.isEmpty()) parts.removeLast();
        e.ObjType = kind == QLatin1String("COLUMN") ? QStringLiteral("TABLE") : kind;
        e.ObjName = parts.value(parts.size() - 1);
        e.ObjOwner = parts.size() > 1 ? parts[0] : FSchema;
        break;
    }
    case TStmtKind::Rename: {
        if (c.End() || !c.Cur().IsName()) break;
        e.ObjOwner = FSchema;
        e.ObjName = c.Name();
        e.ObjType = ObjectType(FSchema, e.ObjName).section(u'\n', 0, 0);
        break;
    }
    case TStmtKind::Grant:
    case TStmtKind::Revoke: {
        // Object privileges name their object after ON; the others are system or role grants.
        int depth = 0;
        for (; !c.End(); ++c.I) {
            if (c.Sym("(")) ++depth;
            else if (c.Sym(")")) --depth;
            else if (depth == 0 && (c.At("ON") || c.At("TO") || c.At("FROM"))) break;
        }
        if (c.Eat("ON")) {
            e.ObjType = QStringLiteral("OBJECT PRIVILEGE");
            c.Eat("DIRECTORY");
            if (!c.End() && c.Cur().IsName()) c.Qualified(e.ObjOwner, e.ObjName, FSchema);
        } else {
            e.ObjType = QStringLiteral("SYSTEM PRIVILEGE");
        }
        break;
    }
    default:
        object(kindWord());
        break;
    }
    return e;
}

std::vector<plsql::TUnit*> TStandinSession::SystemTriggers(const QString& timing, const TSystemEvent& event)
{
    std::vector<plsql::TUnit*> out;
    // The DDL of a trigger runs its own statements: no trigger fires inside another one's run.
    if (FFn.Event) return out;
    // Kept from one DDL statement to the next: which exist changes only by DDL on a trigger or a
    // user. Rows read inside a transaction may be older than the last such DDL: they are not kept.
    const int generation = FServer->TriggerGeneration();
    if (generation != FSystemTriggersGeneration) {
        FSystemTriggerRows.clear();
        FSystemTriggersGeneration = generation;
    }
    const bool keep = sqlite3_get_autocommit(FDb);
    const auto kept = keep ? FSystemTriggerRows.constFind(timing) : FSystemTriggerRows.constEnd();
    const auto rows = kept != FSystemTriggerRows.constEnd() ? *kept : QueryP(QStringLiteral("SELECT T.OWNER, T.TRIGGER_NAME, T.TRIGGERING_EVENT FROM \"KS$TRIGGERS\" T"
                                            " JOIN \"KS$OBJECTS\" O ON O.OWNER = T.OWNER AND O.OBJECT_NAME = T.TRIGGER_NAME"
                                            " AND O.OBJECT_TYPE = 'TRIGGER'"
                                            " WHERE T.STATUS = 'ENABLED' AND T.TRIGGER_TYPE = ?1"
                                            " AND (T.BASE_OBJECT_TYPE = 'DATABASE' OR (T.BASE_OBJECT_TYPE = 'SCHEMA' AND T.TABLE_OWNER = ?2))"
                                            " ORDER BY O.OBJECT_ID"),
                             {timing + QStringLiteral(" EVENT"), FUser});
    if (keep && kept == FSystemTriggerRows.constEnd()) FSystemTriggerRows.insert(timing, rows);
    for (const QVariantList& r : rows) {
        if (!r[2].toString().split(QStringLiteral(" OR ")).contains(event.Sysevent)) continue;
        const QString owner = r[0].toString(), name = r[1].toString();
        if (event.ObjType == QLatin1String("TRIGGER") && event.ObjOwner == owner && event.ObjName == name) continue;
        out.push_back(SystemTrigger(owner, name));
    }
    return out;
}

plsql::TUnit* TStandinSession::SystemTrigger(const QString& owner, const QString& name)
{
    plsql::TUnit* u = Plsql().Unit(owner, name, QStringLiteral("TRIGGER"));
    if (!u) Ora(QStringLiteral("ORA-04098: trigger '%1.%2' is invalid and failed re-validation").arg(owner, name));
    return u;
}

void TStandinSession::FireSystemTriggers(const std::vector<plsql::TUnit*>& triggers, const TSystemEvent& event)
{
    WithEvent(FFn, event, [&] {
        for (plsql::TUnit* t : triggers) Plsql().Fire(t, event.Sysevent, nullptr, nullptr, {});
    });
}

void TStandinSession::FireAfterDdl(const TSystemEvent& event, const QSet<QString>* changed, const TTriggerNames& names)
{
    // The triggers read the schema as the DDL left it: what sessions cache of it goes now, and
    // again at the commit (what another session read in between was the schema before).
    FServer->SchemaChanged(changed);
    // Which triggers fire changes only by DDL on a trigger or a user (whose triggers go with
    // it); otherwise those found before the DDL fire, each unit taken anew (the DDL may have
    // made it invalid).
    std::vector<plsql::TUnit*> after;
    if (event.ObjType == QLatin1String("TRIGGER") || event.ObjType == QLatin1String("USER"))
        after = SystemTriggers(QStringLiteral("AFTER"), event);
    else
        for (const auto& [owner, name] : names) after.push_back(SystemTrigger(owner, name));
    if (after.empty()) return;
    // Their statements are parts of the DDL: rows they write are noted, and one that another
    // transaction holds fails them at once, as inside any statement, rather than waiting with the
    // writer given up (which would commit the DDL half done).
    BeginWrite();
    struct TRestore {
        TStandinSession* S;
        ~TRestore()
        {
            S->FTrackOff = true;
            --S->FLockDepth;
            S->FDdlTriggers = false;
        }
    } restore{this};
    FTrackOff = false;
    FConflict.clear();
    ++FLockDepth;
    FDdlTriggers = true;
    FireSystemTriggers(after, event);
}

qint64 TStandinSession::KeysChecked(TStmtKind kind, const std::function<qint64()>& run)
{
    if (!FDdlTriggers) return run();
    const size_t mark = FChanged.size();
    Exec(QStringLiteral("SAVEPOINT \"KS$KEYS\""));
    try {
        const qint64 n = run();
        QSet<int> written;
        for (size_t i = mark; i < FChanged.size(); ++i) written.insert(FChanged[i].first);
        for (const int t : written) {
            const QString& table = FChangedTables[t];
            if (!QueryP(QStringLiteral("SELECT 1 FROM pragma_foreign_key_check(?1) LIMIT 1"), {table}).isEmpty())
                Ora(QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
            if (kind == TStmtKind::Insert) continue;
            // Rows of other tables whose parent went (or changed its key). SQLite would have
            // cascaded a delete with its keys on; here it did not, and that is not redone.
            const auto children = QueryP(QStringLiteral("SELECT DISTINCT M.name, F.on_delete FROM sqlite_schema M, pragma_foreign_key_list(M.name) F"
                                                        " WHERE M.type = 'table' AND F.\"table\" = ?1 COLLATE NOCASE"),
                                         {table});
            for (const QVariantList& child : children) {
                if (QueryP(QStringLiteral("SELECT 1 FROM pragma_foreign_key_check(?1) WHERE \"parent\" = ?2 COLLATE NOCASE LIMIT 1"),
                           {child[0], table}).isEmpty())
                    continue;
                if (kind != TStmtKind::Update && child[1].toString() != QLatin1String("NO ACTION"))
                    NotSupported(QStringLiteral("a delete inside an AFTER trigger of a DDL whose rows have children to delete or set null"
                                                " (the DDL's transaction runs without SQLite's foreign keys)"));
                Ora(QStringLiteral("ORA-02292: integrity constraint violated - child record found"));
            }
        }
        Exec(QStringLiteral("RELEASE \"KS$KEYS\""));
        return n;
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK TO \"KS$KEYS\"; RELEASE \"KS$KEYS\"", nullptr, nullptr, nullptr);
        if (FChanged.size() > mark) FChanged.resize(mark);
        throw;
    }
}

void TStandinSession::FireLogon()
{
    TSystemEvent e;
    e.Sysevent = QStringLiteral("LOGON");
    const std::vector<plsql::TUnit*> after = SystemTriggers(QStringLiteral("AFTER"), e);
    if (after.empty()) return;
    try {
        FireSystemTriggers(after, e);
        EndTransaction(true);
    } catch (...) {
        EndTransaction(false);
        throw;
    }
}

void TStandinSession::FireLogoff()
{
    TSystemEvent e;
    e.Sysevent = QStringLiteral("LOGOFF");
    try {
        const std::vector<plsql::TUnit*> before = SystemTriggers(QStringLiteral("BEFORE"), e);
        if (before.empty()) return;
        // What the session left open is rolled back as its end does; the triggers' work commits.
        EndTransaction(false);
        FireSystemTriggers(before, e);
        EndTransaction(true);
    } catch (const rtl::Exception&) {
        // The session ends whatever its triggers say.
        try {
            EndTransaction(false);
        } catch (const rtl::Exception&) {
        }
    }
}

} // namespace dac::standin
