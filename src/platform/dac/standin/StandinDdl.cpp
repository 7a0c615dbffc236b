// DDL of the stand-in session: each statement runs in a transaction of its own
// (after committing the session's work, as Oracle does), changes SQLite's
// schema and keeps the dictionary tables in step.

#include "platform/dac/standin/StandinDdlParse.h"

#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <optional>
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/dac/standin/plsql/PlsqlTree.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/TextEncoding.h"

namespace dac::standin {


using namespace ddl;


// ---------------------------------------------------------------------------

sqlite3_stmt* TStandinSession::PrepareP(const QString& sql, const QVariantList& params)
{
    // The dictionary's statements are few texts run again and again: parsing each anew was a
    // good part of every DDL statement and every check. One in use (a function the statement
    // calls running the same text) is left to it, and this call prepares its own.
    sqlite3_stmt* st = nullptr;
    // The cache is keyed by the exact SQL text, so callers keep values out of the text and pass
    // them as parameters. A statement counts as busy from its first step until it has run to its
    // end or been reset. Reusing one that is still stepping would restart the outer call's rows
    // under it.
    const auto it = FPreparedP.constFind(sql);
    if (it != FPreparedP.constEnd() && !sqlite3_stmt_busy(*it)) {
        st = *it;
    } else {
        // The size is given in bytes of the UTF-8 form, not in characters, since a name outside
        // ASCII takes more bytes than characters.
        const QByteArray u = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(FDb, u.constData(), u.size(), &st, nullptr);
        if (rc != SQLITE_OK) RaiseSqlite(rc, sql, TStmtKind::Other);
        // Just the first statement of a text enters the cache. When the text is there but busy,
        // the new statement stays out of it, and ReleaseP tells the two apart by pointer.
        if (it == FPreparedP.constEnd() && st) {
            constexpr int kMaxPrepared = 256;   // texts naming tables vary; the dictionary's do not
            // At 256 texts the cache is emptied rather than trimmed by age, so it holds no usage
            // order. Statements still stepping survive this, so the size can stay above zero
            // afterwards.
            if (FPreparedP.size() >= kMaxPrepared) ClearPreparedP();
            FPreparedP.insert(sql, st);
        }
    }
    // SQLite numbers parameters from 1, the list from 0: params[0] is ?1. A text that names ?4
    // twice, as AddObject's does, still takes one value for it.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (!v.isValid() || v.isNull()) sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
        else {
            // The bytes live until the end of this block, while SQLite reads them at the step.
            // SQLITE_TRANSIENT makes it take its own copy; a static binding would leave it
            // pointing at freed memory.
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
    }
    // A parameter this call does not give is NULL, whatever the last one bound.
    for (int i = params.size(), n = st ? sqlite3_bind_parameter_count(st) : 0; i < n; ++i) sqlite3_bind_null(st, i + 1);
    // The caller owes this statement a ReleaseP with the same text, whether the step succeeds or
    // fails. Without it a cached statement stays busy and the next call with that text has to
    // prepare another.
    return st;
}

// Takes back what PrepareP gave out. The pointer, not the text, decides: a statement found in the
// cache under its text is reset and stays there, and a second one prepared while the first was
// busy is finalized. After this call the pointer must not be used again.
void TStandinSession::ReleaseP(const QString& sql, sqlite3_stmt* st)
{
    if (FPreparedP.value(sql) == st) {
        // Reset keeps the error of its last step for sqlite3_errmsg, as finalizing does.
        sqlite3_reset(st);
    } else {
        sqlite3_finalize(st);
    }
}

// Finalizes the cached statements that are not in the middle of a run. It can be reached from
// inside a step, because PrepareP calls it when the cache is full and a function called by a
// running statement may prepare its own.
void TStandinSession::ClearPreparedP()
{
    // One still stepping belongs to a call under way, which hands it back itself.
    for (auto it = FPreparedP.begin(); it != FPreparedP.end();) {
        // Finalizing a statement while it steps would pull it from under the call that is stepping
        // it. It stays in the map as well, so that ReleaseP finds it there and resets it instead
        // of finalizing it.
        if (sqlite3_stmt_busy(*it)) {
            ++it;
            continue;
        }
        sqlite3_finalize(*it);
        // Erasing moves on to the next entry by the iterator it returns; incrementing the erased
        // one would be undefined.
        it = FPreparedP.erase(it);
    }
}

// Runs a statement for its effect. Rows, if there are some, are stepped over, since a statement
// that yields rows is complete only when SQLite reports SQLITE_DONE.
void TStandinSession::ExecP(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = PrepareP(sql, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    // Released before the result is looked at, so that the raising path does not leave the
    // statement busy. The error text survives the reset, which is what RaiseSqlite needs.
    ReleaseP(sql, st);
    if (rc != SQLITE_DONE) RaiseSqlite(rc, sql, TStmtKind::Other);
}

// Runs a query and returns its rows whole, so the statement is released before the caller sees the
// first of them. Callers can therefore change the same tables while looping over the result, as
// DropTableMeta does with its identity sequences.
QList<QVariantList> TStandinSession::QueryP(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = PrepareP(sql, params);
    int rc;
    QList<QVariantList> rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The type is asked per value, not per column: SQLite types each stored value by
            // itself. Integers arrive as 64 bits, NULL as an invalid QVariant, and whatever is
            // neither number nor NULL is read as UTF-8 text with its byte length.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: row << QVariant::fromValue<qint64>(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: row << sqlite3_column_double(st, i); break;
            case SQLITE_NULL: row << QVariant(); break;
            default: row << rtl::Utf8Value(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            }
        }
        rows << row;
    }
    ReleaseP(sql, st);
    if (rc != SQLITE_DONE) RaiseSqlite(rc, sql, TStmtKind::Other);
    return rows;
}

// Writes the object's row in KS$OBJECTS, or refreshes it when owner, name and type are already
// there. On such a conflict only LAST_DDL_TIME and STATUS change, so CREATE OR REPLACE keeps the
// first CREATED. CompileView updates this row and adds none, which is why CreateView calls
// AddObject before it.
void TStandinSession::AddObject(const QString& owner, const QString& name, const QString& type, const QString& status, bool temporary)
{
    // The server is told about the first and later temporary tables alike; the call is made before
    // the row is written.
    if (temporary) FServer->Holds(TStandinServer::TRareObject::TemporaryTable);
    // Taken from the server's clock, not the machine's, and used for both CREATED and
    // LAST_DDL_TIME, so that a new object shows the same time in the two columns.
    const QString now = CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate));
    ExecP(QStringLiteral("INSERT INTO \"KS$OBJECTS\"(OWNER, OBJECT_NAME, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS, TEMPORARY, GENERATED)"
                         " VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, 'N') ON CONFLICT(OWNER, OBJECT_NAME, OBJECT_TYPE)"
                         " DO UPDATE SET LAST_DDL_TIME = excluded.LAST_DDL_TIME, STATUS = excluded.STATUS"),
          {owner, name, type, now, status, temporary ? QStringLiteral("Y") : QStringLiteral("N")});
}

// Marks an existing object as changed now and VALID. It adds no row when there is none. A caller
// that compiles the object must write the status after this call, as AlterOther does, or a failed
// compile would show as VALID.
void TStandinSession::TouchObject(const QString& owner, const QString& name, const QString& type)
{
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET LAST_DDL_TIME = ?4, STATUS = 'VALID' WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
          {owner, name, type, CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))});
}

namespace {

// What uses an object, found by its name (REFERENCED_OWNER, OWNER, NAME, TYPE): one text for
// every reader, so that a DDL statement after a schema change has SQLite prepare it again once.
const QString& DependentsByName()
{
    // The owner is selected and not filtered on: InvalidateDependents compares it in code, while
    // DdlChangedNames works with bare names. Both thus share one entry in the statement cache.
    static const QString sql = QStringLiteral("SELECT DISTINCT REFERENCED_OWNER, OWNER, NAME, TYPE FROM \"KS$DEPENDENCIES\" WHERE REFERENCED_NAME = ?1");
    return sql;
}

// PURGE and FLASHBACK ... TO BEFORE DROP as a server without a recycle bin answers: a dropped
// table is gone at once, so there is nothing to purge and nothing to bring back.
void RecycleBin(const TToks& toks)
{
    // Reached for statements of kind Other. What does not begin with PURGE has to begin with
    // FLASHBACK, and anything else ends in ORA-00900.
    TCur c{toks};
    if (c.Eat("PURGE")) {
        if (c.Eat("RECYCLEBIN") || c.Eat("DBA_RECYCLEBIN") || (c.Eat("USER_RECYCLEBIN"))) {
            if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
            return;
        }
        // The name is read before the answer is given, so that a missing or malformed name is
        // reported as ORA-00903 and a well-formed one as not being in the recycle bin.
        if (c.Eat("TABLE") || c.Eat("INDEX")) {
            c.Name(QStringLiteral("ORA-00903: invalid table name"));
            Ora(QStringLiteral("ORA-38307: object not in RECYCLE BIN"));
        }
        NotSupported(QStringLiteral("PURGE %1").arg(c.End() ? QString() : c.Cur().Upper).trimmed());
    }
    c.Expect("FLASHBACK", QStringLiteral("ORA-00900: invalid SQL statement"));
    if (!c.Eat("TABLE")) NotSupported(QStringLiteral("FLASHBACK %1").arg(c.End() ? QString() : c.Cur().Upper).trimmed());
    QString owner, name;
    c.Qualified(owner, name, QString());
    while (c.EatSym(",")) c.Qualified(owner, name, QString());
    // All three words must follow each other for the recycle bin's answer. Another target, such as
    // TO TIMESTAMP, falls through to the refusal below, which names the word it stopped at.
    if (c.At("TO") && c.At("BEFORE", 1) && c.At("DROP", 2)) Ora(QStringLiteral("ORA-38305: object not in RECYCLE BIN"));
    NotSupported(QStringLiteral("FLASHBACK TABLE ... %1").arg(c.End() ? QString() : c.Cur().Upper).trimmed());
}

} // namespace

// Runs one DDL statement from its triggers to its commit. BEFORE triggers run first, in a
// transaction of their own; then BeginDdl opens the statement's, the method for its kind changes
// SQLite and the dictionary, dependents are compiled again or marked, AFTER triggers fire and
// EndDdl closes it. An exception after BeginDdl goes through EndDdl(false) and on to the caller.
TExecResult TStandinSession::RunDdl(const QString& text, const TToks& toksIn, const TStmtInfo& info)
{
    // A copy, because the closing semicolon or slash is cut off so that the parsers can insist on
    // the end of the statement. For CREATE of a unit the last semicolon belongs to the unit's
    // source and stays.
    TToks toks = toksIn;
    if (info.Kind != TStmtKind::CreateUnit)
        while (!toks.empty() && toks.back().Kind == TTokKind::Symbol && (toks.back().Text == QLatin1String(";") || toks.back().Text == QLatin1String("/")))
            toks.pop_back();
    // The system triggers of the event: an invalid one fails the DDL before it runs.
    const TSystemEvent event = DdlEvent(text, toks, info);
    // AFTER triggers are held by owner and name across the DDL, whereas the units of the BEFORE
    // triggers are used at once and may be held by pointer.
    TTriggerNames after;
    if (!event.Sysevent.isEmpty()) {
        const std::vector<plsql::TUnit*> before = SystemTriggers(QStringLiteral("BEFORE"), event);
        for (const plsql::TUnit* u : SystemTriggers(QStringLiteral("AFTER"), event)) after.emplace_back(u->Owner, u->Name);
        // The triggers' statements may read any table: none is left for later.
        if (!before.empty() || !after.empty()) {
            // Done before the session's work is committed and before the DDL itself, and just when
            // at least one trigger is going to run.
            FKeep.clear();
            CatchUpDue();
        }
        if (!before.empty()) {
            // The session's pending work is committed here, ahead of the triggers. If a trigger
            // then raises, its own changes are undone and the DDL does not start, but the work
            // committed at this point stays.
            EndTransaction(true);
            try {
                FireSystemTriggers(before, event);
            } catch (...) {
                EndTransaction(false);
                throw;
            }
        }
    }
    // FDdlTakeBack is set from this after BeginDdl, and the same flag decides below whether
    // FireAfterDdl is called, so the two cannot disagree.
    const bool takeBack = !after.empty();
    // Sessions keep the system triggers they looked up until DDL on a trigger or a user has
    // ended, committed or not.
    struct TTriggersChanged {
        // The work sits in a destructor so that it happens on success and on an exception alike.
        // The object is declared ahead of the try block, hence it is destroyed after EndDdl has
        // run in either branch; telling the sessions sooner would let them look the triggers up
        // again before the outcome is settled.
        TStandinServer* Server;
        bool Changes;
        ~TTriggersChanged()
        {
            if (Changes) Server->TriggersChanged();
        }
    } triggersChanged{FServer.get(), event.ObjType == QLatin1String("TRIGGER") || event.ObjType == QLatin1String("USER")};
    // From here on the statement is inside its own transaction. It stands directly before the try
    // block so that an error in a step below reaches EndDdl(false).
    BeginDdl();
    FDdlTakeBack = takeBack;
    try {
        // Checked ahead of the switch, so that a target that is not free stops the statement
        // before the dictionary or the schema has been touched.
        CheckDdlTargetFree(toks, info);
        switch (info.Kind) {
        case TStmtKind::CreateTable: CreateTable(text, toks); break;
        case TStmtKind::CreateView: CreateView(text, toks); break;
        case TStmtKind::CreateIndex: CreateIndex(toks); break;
        case TStmtKind::CreateSequence: CreateSequence(toks); break;
        case TStmtKind::CreateSynonym: CreateSynonym(toks); break;
        case TStmtKind::CreateUnit: CreateUnit(text, toks); break;
        case TStmtKind::CreateUser: CreateUser(toks); break;
        case TStmtKind::CreateRole: CreateRole(toks); break;
        case TStmtKind::CreateDbLink: CreateDbLink(toks); break;
        case TStmtKind::CreateDirectory: CreateDirectory(toks); break;
        case TStmtKind::CreateLibrary: CreateLibrary(toks); break;
        case TStmtKind::CreateMView: CreateMaterializedView(text, toks); break;
        case TStmtKind::CreateDimension: CreateDimension(text, toks); break;
        case TStmtKind::Drop:
            // Each of the first three answers whether the statement was its own and leaves it
            // alone otherwise. DropObject comes last because it takes the rest and refuses a kind
            // it does not know, so a new kind of object has to be tried before it.
            if (!DropAccessObject(toks) && !DropMaterializedView(toks) && !DropDimension(toks)) DropObject(toks);
            break;
        case TStmtKind::AlterTable: AlterTable(text, toks); break;
        case TStmtKind::AlterOther: AlterOther(toks); break;
        case TStmtKind::Rename: RenameObject(toks); break;
        case TStmtKind::Truncate: TruncateTable(toks); break;
        case TStmtKind::Analyze: Analyze(toks); break;
        case TStmtKind::Comment: CommentOn(toks); break;
        case TStmtKind::Grant: case TStmtKind::Revoke:
            // Every user may use every object here: roles, system and object privileges are recorded.
            if (!GrantRoles(toks, info.Kind == TStmtKind::Revoke)) GrantObjectPrivileges(toks, info.Kind == TStmtKind::Revoke);
            break;
        case TStmtKind::Other: RecycleBin(toks); break;
        default: NotSupported(QStringLiteral("this statement (%1)").arg(StatementHead(text)));
        }
        // Follows the change itself, since views are compiled again here against the schema as it
        // now is. It is still inside the transaction, so a failed statement takes the new statuses
        // and views back too.
        InvalidateDependents(toks, info);
        const std::optional<QSet<QString>> changed = DdlChangedNames(toks, info, event);
        // AFTER triggers fire before EndDdl(true), so an error in one of them lands in the catch
        // below and ends the DDL as failed. An empty optional is passed on as a null pointer,
        // meaning that the changed names could not be listed.
        if (takeBack) FireAfterDdl(event, changed ? &*changed : nullptr, after);
        EndDdl(true, changed ? &*changed : nullptr);
    } catch (...) {
        EndDdl(false);
        throw;
    }
    TExecResult r;
    // The statement's text is asked first; the code found while classifying it is used when the
    // text gives 0.
    r.SqlCode = SqlFunctionCodeOf(text);
    if (r.SqlCode == 0) r.SqlCode = info.SqlFunctionCode;
    return r;
}

// ---------------------------------------------------------------------------
// CREATE TABLE

// ---------------------------------------------------------------------------
// Views, indexes, sequences, synonyms, units, users

void TStandinSession::RecordViewColumns(const QString& owner, const QString& name, const QStringList& itemTypes)
{
    // Replaces the view's rows in KS$COLUMNS. The columns are found by describing SELECT * over
    // the view, so its SQLite view has to exist by now; CompileView calls this right after
    // creating it.
    ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name});
    TTranslated all = TranslateDml(Tokenize(QStringLiteral("select * from %1.%2").arg(Quote(owner), Quote(name))), DefinitionResolver());
    all.FromTables.clear();   // its columns are the ones being recorded
    all.ItemTypes = itemTypes;   // the view's own select list says them
    RecordColumns(owner, name, DescribeQuery(all));
}

// The dictionary rows of described columns (no defaults), numbered from 1.
void TStandinSession::RecordColumns(const QString& owner, const QString& name, const std::vector<TOraColumn>& cols)
{
    // The number goes into COLUMN_ID and follows the order of the described list. There is no
    // deletion here: the caller removes old rows first, as RecordViewColumns does.
    int id = 1;
    for (const TOraColumn& col : cols) {
        QString declared = col.TypeName;
        // A described type has its length apart from its name, while DictType gets a declaration.
        // A character column of size 20 is therefore passed with (20) appended; the other types go
        // by name, with the column itself supplying the rest.
        if (col.TypeCode == OraType::VARCHAR2 || col.TypeCode == OraType::CHAR) declared += QStringLiteral("(%1)").arg(col.Size);
        const TDictType d = DictType(declared, col);
        ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\"(OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,"
                             " DATA_SCALE, NULLABLE, CHAR_LENGTH, CHAR_USED) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
              {owner, name, col.Name, id++, d.DataType, d.Length, d.Precision, d.Scale, col.Nullable ? QStringLiteral("Y") : QStringLiteral("N"),
               d.CharLength, d.CharUsed});
    }
}

// Parses CREATE VIEW, translates its query once as a check, writes the dictionary rows and then
// has CompileView make the SQLite view. The stored text, not the statement, is what later compiles
// start from, so whatever a compile needs must be in KS$VIEWS before that call.
void TStandinSession::CreateView(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false, force = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    // The options may come in any order and be repeated. The last of FORCE and NOFORCE counts; the
    // edition words are accepted and change nothing here.
    for (;;) {
        if (c.Eat("FORCE")) force = true;
        else if (c.Eat("NOFORCE") || (c.At("NO") && c.At("FORCE", 1) && (c.I += 2))) force = false;
        else if (!(c.Eat("EDITIONING") || c.Eat("EDITIONABLE") || c.Eat("NONEDITIONABLE"))) break;
    }
    c.Expect("VIEW", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    // Kept already quoted, because CompileView puts the stored list into CREATE VIEW as it stands.
    // Tokens between the parentheses that are not names, such as the commas, are passed over.
    QStringList aliases;
    if (c.Sym("(")) {
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        for (int k = c.I + 1; k < e; ++k) if (toks[k].IsName()) aliases << Quote(toks[k].Name());
        c.I = e + 1;
    }
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    // The index where the restriction begins, or the number of tokens when there is none. The
    // query is the half-open range from c.I to here, so an empty range means that nothing follows
    // AS.
    const int end = ViewRestrictionAt(toks, c.I);
    if (c.I >= end) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    // WITH CHECK OPTION | READ ONLY [CONSTRAINT name]: kept as the view's constraint V or O.
    QString restriction, restrictionName;
    if (end < static_cast<int>(toks.size())) {
        TCur r{toks};
        // Starts one past the WITH that the restriction opens with, on a cursor of its own, so
        // that c stays at the start of the query for the text taken below.
        r.I = end + 1;
        if (r.Eat("READ")) {
            r.Expect("ONLY", QStringLiteral("ORA-00933: SQL command not properly ended"));
            restriction = QStringLiteral("O");
        } else {
            r.Expect("CHECK", QStringLiteral("ORA-00933: SQL command not properly ended"));
            r.Expect("OPTION", QStringLiteral("ORA-00933: SQL command not properly ended"));
            restriction = QStringLiteral("V");
        }
        if (r.Eat("CONSTRAINT")) restrictionName = r.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
        if (!r.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    // The dictionary's text is the statement's from its query on, the restriction with it.
    const QString queryText = Original(text, toks, c.I, static_cast<int>(toks.size()));
    // Without the restriction, which the translator does not get to see. The stored text does
    // contain it, so CompileView has to cut it off again by the same function.
    TToks query(toks.begin() + c.I, toks.begin() + end);
    if (ClassifyStatement(query).Kind != TStmtKind::Select) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    // FORCE makes the view whatever its query names: one that does not compile is kept INVALID
    // with its error, and the statement succeeds with ORA-24344. Syntax errors fail it still.
    static const QSet<int> unresolved = {904, 942, 980, 1031, 1731, 4043, 4063};
    // Stays empty when FORCE let an unresolved name pass. That also rules out handing the
    // translation on to CompileView further down.
    std::optional<TTranslated> checked;
    // Filled by the resolver as the translation looks names up, in the form OWNER.NAME. It serves
    // twice: to see whether the view reads itself, and as the dependencies to record.
    QSet<QString> reads;
    try {
        // The query names its tables again and again (typing, comparisons, calls); nothing here
        // changes SQLite's schema before the translation ends, so whether a name exists is asked once.
        QHash<QString, bool> exists;
        // The session points at a local map for the length of this block. The guard is declared
        // after the map and so runs before the map is destroyed, on an exception too; otherwise
        // later lookups would follow a dangling pointer.
        FExistsInDdl = &exists;
        const auto steady = qScopeGuard([this] { FExistsInDdl = nullptr; });
        TNameResolver r = RecordingResolver(reads);
        checked = TranslateDml(query, r);
        if (!checked->BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
    } catch (const rtl::EOraError& e) {
        // Both conditions are needed: without FORCE an unresolved name fails the statement, and
        // with it a code outside the list, such as the bind variable error 1027, still does.
        if (!force || !unresolved.contains(e.Code())) throw;
        checked.reset();
    }
    // ObjectType joins several types of one name with line breaks, so the comparison with VIEW
    // holds just when the view is the sole object of that name. Replacing needs that and OR
    // REPLACE.
    const QString existing = ObjectType(owner, name);
    if (!existing.isEmpty() && (existing != QLatin1String("VIEW") || !replace))
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$VIEWS\"(OWNER, VIEW_NAME, TEXT, COLUMN_ALIASES) VALUES (?1, ?2, ?3, ?4)"),
          {owner, name, queryText, aliases.isEmpty() ? QVariant() : QVariant(aliases.join(u','))});
    // Oracle drops a view's INSTEAD OF triggers when the view is re-created; grants and
    // declared keys stay, the restriction is the new text's.
    if (!existing.isEmpty()) {
        DropTableTriggers(owner, name);
        ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE IN ('V', 'O')"), {owner, name});
    }
    if (!restriction.isEmpty()) {
        const bool generated = restrictionName.isEmpty();
        // The number is padded with zeros to seven digits: 42 gives SYS_C0000042. A longer number
        // is not cut, it makes the name longer.
        if (generated) restrictionName = QStringLiteral("SYS_C%1").arg(FServer->NextGeneratedNumber(), 7, 10, QLatin1Char('0'));
        // Asked after the old V and O rows are gone, so a view re-created with the same named
        // restriction does not collide with its former self.
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, restrictionName}).isEmpty())
            Ora(QStringLiteral("ORA-02264: name already used by an existing constraint"));
        ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\"(OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, STATUS, GENERATED,"
                             " DEFERRABLE_STATE, DEFERRED_STATE, VALIDATED) VALUES (?1, ?2, ?3, ?4, 'ENABLED', ?5, 'NOT DEFERRABLE', 'IMMEDIATE',"
                             " 'NOT VALIDATED')"),
              {owner, restrictionName, restriction, name, generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME")});
    }
    // Has to come before CompileView, which sets the status by an UPDATE and would find no row for
    // a new view.
    AddObject(owner, name, QStringLiteral("VIEW"));
    // The translation above is the compile's when it was made in the owner's schema and reads
    // nothing this statement changed (the view itself, made again here, is the only such object).
    const bool reuse = checked && owner == FSchema && !reads.contains(PhysicalName(owner, name));
    bool valid = true;
    try {
        // The first compile raises, so that a plain CREATE VIEW fails with the real error. With
        // FORCE an unresolved name leads to a second compile that starts from the stored text,
        // does not raise, records the error in KS$ERRORS and leaves the view INVALID.
        CompileView(owner, name, true, reuse ? &*checked : nullptr, reuse ? &reads : nullptr);
    } catch (const rtl::EOraError& e) {
        if (!force || !unresolved.contains(e.Code())) throw;
        valid = CompileView(owner, name);
    }
    if (!valid) FWarning = {24344, QStringLiteral("ORA-24344: success with compilation error")};
}

// Makes the view's SQLite view from the text in KS$VIEWS and brings columns, errors, dependencies
// and status in line with the outcome. It returns whether the view is valid, and false when there
// is no such view. With raise set, errors go to the caller instead of being recorded. A given
// translation must come with its reads, since both are used in place of translating here.
bool TStandinSession::CompileView(const QString& owner, const QString& name, bool raise, const TTranslated* translated,
                                  const QSet<QString>* translatedReads)
{
    const auto v = QueryP(QStringLiteral("SELECT TEXT, COLUMN_ALIASES FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {owner, name});
    if (v.isEmpty()) return false;
    const QString phys = PhysicalName(owner, name);
    // The old SQLite view goes first because CREATE VIEW below would fail on an existing name. Its
    // absence during the translation is also what exposes a query that reads its own view.
    Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(phys)));
    // Names in the query are the owner's, whoever compiles it.
    const TSchemaAs schemaAs(FSchema, owner);
    QSet<QString> reads;
    bool valid = true;
    QString error;
    int errorCode = 0;
    try {
        TNameResolver r = RecordingResolver(reads);
        TTranslated own;
        // The stored text still ends in WITH CHECK OPTION or WITH READ ONLY if the view has one,
        // so the tokens are cut at that point before they are translated.
        if (!translated) {
            TToks query = Tokenize(v[0][0].toString());
            query.resize(size_t(ViewRestrictionAt(query, 0)));
            // The view itself has no SQLite view while it compiles: reading it is reading itself.
            r.Table = [this, table = r.Table, &owner, &name](const QString& o, const QString& n) {
                try {
                    // This is the resolver's former table lookup, captured by value before the
                    // wrapper took its place; calling r.Table here would call the wrapper itself
                    // without end.
                    return table(o, n);
                } catch (const rtl::EOraError& e) {
                    // Only the answer for an object with errors can mean the view itself. Other
                    // failures, such as a missing table, pass through unchanged.
                    if (e.Code() != 4063) throw;
                    // Named directly or through synonyms, as the name was resolved.
                    QString so = o.isEmpty() ? FSchema : o, sn = n;
                    // Follows the name through synonyms and compares it with the view at each
                    // stop. The first round tests the name as written, and seven more test synonym
                    // targets, so synonyms that point at one another cannot keep the loop going.
                    for (int depth = 0; depth < 8; ++depth) {
                        if (so == owner && sn == name) Ora(QStringLiteral("ORA-01731: circular view definition encountered"));
                        QString to, tn;
                        // Ends the walk when the name is no synonym or the synonym gives no target
                        // name. The original error is then raised again, since some other view is
                        // the broken one.
                        if (!LookupSynonym(so, sn, to, tn) || tn.isEmpty()) break;
                        so = to;
                        sn = tn;
                    }
                    throw;
                }
            };
            own = TranslateDml(query, r);
        } else {
            // The caller's translation skipped the lookups of this method, so the names it read
            // have to come from the caller too, or the dependencies below would be recorded as
            // none.
            reads = *translatedReads;
        }
        const TTranslated& tr = translated ? *translated : own;
        const QString aliases = v[0][1].toString();
        // SQLite finds a missing column only when the view is read: describing it is the check.
        Exec(QStringLiteral("CREATE VIEW %1%2 AS %3").arg(Quote(phys), aliases.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(aliases), tr.Sql));
        // Runs inside the try block on purpose: a column that SQLite cannot find shows up here and
        // not at CREATE VIEW, and must count as a compile error.
        RecordViewColumns(owner, name, tr.ItemTypes);
    } catch (const rtl::EOraError& e) {
        // 1013 is Oracle's code for an operation the user cancelled. That says nothing about the
        // view, so it is passed on even without raise and not stored as a compile error.
        if (raise || e.Code() == 1013) throw;
        valid = false;
        error = e.Message();
        errorCode = e.Code();
    }
    // ALL_ERRORS holds what the last compile found, at line 0 as Oracle puts a view's.
    ExecP(QStringLiteral("DELETE FROM \"KS$ERRORS\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"), {owner, name});
    if (!valid)
        ExecP(QStringLiteral("INSERT INTO \"KS$ERRORS\"(OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, ATTRIBUTE, MESSAGE_NUMBER)"
                             " VALUES (?1, ?2, 'VIEW', 1, 0, 0, ?3, 'ERROR', ?4)"),
              {owner, name, error, errorCode});
    // CREATE VIEW may have succeeded before describing the view failed. The SQLite view is removed
    // then, which keeps the rule that it exists just while the view is valid.
    if (!valid) Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(phys)));
    // Dependencies are rewritten after a successful compile alone. A view that has become invalid
    // keeps the rows of its last good compile, and through them a later change to one of those
    // objects leads InvalidateDependents back to it.
    if (valid) {
        // What it reads: a change to one of them compiles it again (InvalidateDependents).
        ExecP(QStringLiteral("DELETE FROM \"KS$DEPENDENCIES\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"), {owner, name});
        for (const QString& p : reads) {
            // Split at the first dot: HR.EMP gives HR and EMP, and HR.A.B gives HR and A.B, so a
            // dot inside the object's name survives.
            const QString o = p.section(u'.', 0, 0), n = p.section(u'.', 1);
            // A name can stand for several objects, and one row is written for it. Names without
            // an object and the view's own name get none; a row on itself would make the view its
            // own dependent.
            const QStringList types = ObjectType(o, n).split(u'\n', Qt::SkipEmptyParts);
            if (types.isEmpty() || (o == owner && n == name)) continue;
            // With several types under the name, TABLE is preferred, then VIEW, as these are what
            // a query reads from; failing both, the first one listed is taken.
            const QString type = types.contains(QStringLiteral("TABLE")) ? QStringLiteral("TABLE")
                                 : types.contains(QStringLiteral("VIEW")) ? QStringLiteral("VIEW") : types.first();
            ExecP(QStringLiteral("INSERT INTO \"KS$DEPENDENCIES\" VALUES (?1, ?2, 'VIEW', ?3, ?4, ?5, NULL, 'HARD')"), {owner, name, o, n, type});
        }
    }
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET STATUS = ?3 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'VIEW'"),
          {owner, name, valid ? QStringLiteral("VALID") : QStringLiteral("INVALID")});
    return valid;
}

// Creates the index in SQLite from translated expressions and records it as Oracle would show it.
// Each entry of the column list is worked out once into four lists of equal length, items,
// columns, descend and expressions: the first goes to SQLite, the others by the same position into
// KS$IND_COLUMNS.
void TStandinSession::CreateIndex(const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool unique = false, bitmap = false;
    if (c.Eat("UNIQUE")) unique = true;
    if (c.Eat("BITMAP")) bitmap = true;
    c.Expect("INDEX", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name, towner, table;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-00953: missing or invalid index name"));
    c.Expect("ON", QStringLiteral("ORA-00969: missing ON keyword"));
    // Kept so that a missing table can be reported at the place in the statement where its name
    // stands.
    const int tableAt = c.I;
    c.Qualified(towner, table, QString());
    const QString tphys = ResolveTable(towner, table);
    if (!ObjectExists(tphys)) NoSuchTable(toks, tableAt);
    // The names are taken again from the resolved table, since the statement may leave the owner
    // out. The dictionary rows below must carry the table's real owner and name to be found when
    // the table is dropped.
    towner = tphys.section(u'.', 0, 0);
    table = tphys.section(u'.', 1);
    if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int e = c.Close();
    if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    if (!ObjectType(owner, name).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    // Reads what follows the closing parenthesis of the column list. It is read before anything is
    // created, so that a bad option leaves no index behind.
    const QVariantMap physical = ReadPhysical(toks, e + 1, QStringLiteral("INDEX"), false);
    // A local index is partitioned as its table (StandinPartitions.cpp).
    if (physical.contains(QStringLiteral("PARTITIONED"))
        && QueryP(QStringLiteral("SELECT 1 FROM \"KS$PART_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {towner, table}).isEmpty())
        Ora(QStringLiteral("ORA-14016: underlying table of a LOCAL partitioned index must be partitioned"));
    // The table's columns, and the last one's number: hidden columns are numbered after them.
    QSet<QString> tableColumns;
    // Stays 0 if the table has no column rows; otherwise it is the largest COLUMN_ID, whatever
    // order the rows come in.
    int lastColumn = 0;
    for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME, COLUMN_ID FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {towner, table})) {
        tableColumns.insert(r[0].toString());
        lastColumn = std::max(lastColumn, r[1].toInt());
    }
    QStringList items, columns, descend, expressions;
    {
        int depth = 0, start = c.I + 1;
        auto addItem = [&](int a, int b) {
            // The entry is the half-open token range from a to b. An empty one, as after a
            // trailing comma, is dropped without an error.
            if (b <= a) return;
            bool desc = false;
            // The direction word is cut off by moving b, so that it does not become part of the
            // expression. No word means ascending, recorded as ASC.
            if (toks[b - 1].Is("DESC")) { desc = true; --b; }
            else if (toks[b - 1].Is("ASC")) --b;
            TToks expr(toks.begin() + a, toks.begin() + b);
            CheckColumnNameCase(expr, tphys, DefinitionResolver());
            items << TranslateExpression(expr, DefinitionResolver()) + (desc ? QStringLiteral(" DESC") : QString());
            // A single name is an ordinary column; everything longer is an expression. For an
            // expression the name recorded in COLUMN_NAME is its source text.
            const bool plain = b - a == 1 && toks[a].IsName();
            columns << (plain ? toks[a].Name() : JoinTokens(toks, a, b));
            descend << (desc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
            // Oracle keeps a descending or function-based column as a hidden column of the
            // table with the expression: names of the table quoted, the rest upper case.
            QString e;
            if (!plain) {
                // Works on a copy, as the tokens translated for SQLite must not change. With a
                // column NAME in the table, upper(name) becomes UPPER("NAME"): the function is no
                // column and is just put in upper case, the column is quoted.
                TToks oracle = expr;
                for (TTok& t : oracle)
                    if (t.IsName() && (t.Kind == TTokKind::QuotedIdent || tableColumns.contains(t.Name()))) {
                        const QString column = t.Name();
                        t.Kind = TTokKind::QuotedIdent;
                        t.Text = t.Upper = column;
                    } else if (t.Kind == TTokKind::Word) {
                        t.Text = t.Upper;
                    }
                e = JoinTokens(oracle);
            } else if (desc) {
                // A descending plain column is kept as its quoted name, for example "SAL". An
                // ascending one leaves the expression empty, and that emptiness is what marks an
                // entry without a hidden column from here on.
                e = QLatin1Char('"') + toks[a].Name() + QLatin1Char('"');
            }
            expressions << e;
        };
        // Commas divide entries just outside inner parentheses. For (nvl(a, b), c desc) the comma
        // after a is met at depth 1 and skipped, the next at depth 0, which gives nvl(a, b) and c
        // desc. The last entry has no comma after it and is added behind the loop.
        for (int k = c.I + 1; k < e; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(",")) { addItem(start, k); start = k + 1; }
        }
        addItem(start, e);
    }
    // BITMAP is not passed on, as SQLite has no such index; it shows in the recorded INDEX_TYPE
    // alone. UNIQUE is passed on, so existing duplicate rows make this fail before the dictionary
    // is written.
    Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)").arg(unique ? QStringLiteral("UNIQUE ") : QString(), Quote(PhysicalName(owner, name)),
                                                           Quote(tphys), items.join(QStringLiteral(", "))));
    AddObject(owner, name, QStringLiteral("INDEX"));
    RecordPhysical(owner, name, QStringLiteral("INDEX"), physical);
    // One entry with an expression is enough, and a descending column counts as one: an index on
    // (sal desc) is recorded as FUNCTION-BASED NORMAL.
    const bool functionBased = std::any_of(expressions.begin(), expressions.end(), [](const QString& e) { return !e.isEmpty(); });
    const QString type = QString(functionBased ? QStringLiteral("FUNCTION-BASED ") : QString())
                         + (bitmap ? QStringLiteral("BITMAP") : QStringLiteral("NORMAL"));
    ExecP(QStringLiteral("INSERT INTO \"KS$INDEXES\"(OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS, INDEX_TYPE)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          {owner, name, towner, table, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE"), type});
    // Hidden columns are numbered after the table's columns and the hidden ones before them.
    int hidden = lastColumn
                 + QueryP(QStringLiteral("SELECT COUNT(*) FROM \"KS$IND_COLUMNS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND HIDDEN_NAME IS NOT NULL"),
                          {towner, table})[0][0].toInt();
    // The count of earlier hidden columns was read before this loop, so the rows added here do not
    // disturb it. On a table of 8 columns with no hidden one yet, two expressions are named
    // SYS_NC00009$ and SYS_NC00010$; an ordinary column between them uses up no number.
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant expression = expressions[i].isEmpty() ? QVariant() : QVariant(expressions[i]);
        const QVariant hiddenName = expressions[i].isEmpty() ? QVariant() : QVariant(QStringLiteral("SYS_NC%1$").arg(++hidden, 5, 10, QLatin1Char('0')));
        // The hidden column's type: a descending column's is RAW one byte longer than the column's
        // (its bytes inverted, with an end mark), an expression's the type of its value.
        QVariant type, length, precision, scale;
        if (!expressions[i].isEmpty()) {
            // Recognises a lone quoted name by its two quote marks at the ends: "SAL" gives SAL.
            // An expression over two columns has four marks and gives an empty string, even if it
            // starts and ends with one.
            const QString plainColumn = expressions[i].startsWith(u'"') && expressions[i].endsWith(u'"') && expressions[i].count(u'"') == 2
                                            ? expressions[i].mid(1, expressions[i].size() - 2) : QString();
            if (descend[i] == QLatin1String("DESC") && !plainColumn.isEmpty()) {
                const auto r = QueryP(QStringLiteral("SELECT DATA_LENGTH FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                                      {towner, table, plainColumn});
                type = QStringLiteral("RAW");
                // A column of length 22 gives a RAW of 23. If the column has no row, its length
                // counts as 0 and the result is 1.
                length = (r.isEmpty() ? 0 : r[0][0].toInt()) + 1;
            } else {
                // The expression's type is found by describing a query that selects it from the
                // table. Its names were quoted above, so they are read back exactly as the table
                // spells them.
                const TTranslated tr = TranslateDml(Tokenize(QStringLiteral("SELECT %1 FROM %2.%3").arg(expressions[i], Quote(towner), Quote(table))), DefinitionResolver());
                const std::vector<TOraColumn> cols = DescribeQuery(tr);
                if (!cols.empty()) {
                    const TOraColumn& col = cols.front();
                    QString declared = col.TypeName;
                    if (col.TypeCode == OraType::VARCHAR2 || col.TypeCode == OraType::CHAR) declared += QStringLiteral("(%1)").arg(col.Size);
                    const TDictType d = DictType(declared, col);
                    type = d.DataType;
                    length = d.Length;
                    precision = d.Precision;
                    scale = d.Scale;
                }
            }
        }
        // For an entry without an expression the last six values are invalid variants, which
        // PrepareP binds as NULL. HIDDEN_NAME being NULL is what keeps such rows out of the count
        // of hidden columns for the next index.
        ExecP(QStringLiteral("INSERT INTO \"KS$IND_COLUMNS\"(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION,"
                             " DESCEND, COLUMN_EXPRESSION, HIDDEN_NAME, HIDDEN_TYPE, HIDDEN_LENGTH, HIDDEN_PRECISION, HIDDEN_SCALE)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
              {owner, name, towner, table, columns[i], i + 1, descend[i], expression, hiddenName, type, length, precision, scale});
    }
}

// Records a synonym in the dictionary; SQLite gets no object for it. The target is not required to
// exist. When it does exist locally, a dependency row is written as well, and through it
// InvalidateDependents reaches the synonym and what uses it.
void TStandinSession::CreateSynonym(const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false, isPublic = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    c.Eat("EDITIONABLE");
    c.Eat("NONEDITIONABLE");
    if (c.Eat("PUBLIC")) isPublic = true;
    c.Expect("SYNONYM", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name, towner, target, link;
    // A public synonym is an object of the owner PUBLIC, so it does not collide with a private one
    // of the same name in the user's schema.
    c.Qualified(owner, name, isPublic ? QStringLiteral("PUBLIC") : FSchema, QStringLiteral("ORA-01701: a cluster is not appropriate here"));
    c.Expect("FOR", QStringLiteral("ORA-00905: missing keyword"));
    c.Qualified(towner, target, FSchema, QStringLiteral("ORA-01702: a view is not appropriate here"));
    if (c.EatSym("@")) {
        // The rest of the statement after @ is the link's name. Its tokens are put together
        // without spaces, so a name of several parts keeps its dots.
        QStringList parts;
        while (!c.End()) parts << (c.Cur().IsName() ? c.Cur().Name() : c.Cur().Text), ++c.I;
        link = parts.join(QString());
    }
    // With OR REPLACE the name may already be a synonym and nothing else; a table or view of that
    // name is refused either way.
    const QString existing = ObjectType(owner, name);
    if (!existing.isEmpty() && !(replace && existing == QLatin1String("SYNONYM")))
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$SYNONYMS\" VALUES (?1, ?2, ?3, ?4, ?5)"),
          {owner, name, towner, target, link.isEmpty() ? QVariant() : QVariant(link)});
    AddObject(owner, name, QStringLiteral("SYNONYM"));
    // A local synonym depends on the object it names, as Oracle records it.
    ExecP(QStringLiteral("DELETE FROM \"KS$DEPENDENCIES\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'SYNONYM'"), {owner, name});
    // Empty for a synonym over a link, because the object lies elsewhere and this dictionary
    // cannot tell its type. The old dependency row is deleted above even then, so a synonym turned
    // to a remote object does not keep its local one.
    const QString targetType = link.isEmpty() ? ObjectType(towner, target) : QString();
    if (!targetType.isEmpty())
        ExecP(QStringLiteral("INSERT INTO \"KS$DEPENDENCIES\" VALUES (?1, ?2, 'SYNONYM', ?3, ?4, ?5, NULL, 'HARD')"),
              {owner, name, towner, target, targetType});
}

// Stores a PL/SQL unit: its source line by line, its object row and the result of compiling it.
// Compile errors do not fail the statement; they leave the unit INVALID. Specification and body
// are separate objects under one name, and the kind tells them apart in the rows written here.
void TStandinSession::CreateUnit(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    while (c.Eat("EDITIONABLE") || c.Eat("NONEDITIONABLE") || c.Eat("EDITIONING")) {}
    // Remembered because the stored source starts at this word: CREATE OR REPLACE and the edition
    // words before it are not part of it.
    const int kindAt = c.I;
    QString kind = c.Name(QStringLiteral("ORA-00901: invalid CREATE command"));
    if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && c.Eat("BODY")) kind += QStringLiteral(" BODY");
    if (kind == QLatin1String("JAVA")) NotSupported(QStringLiteral("Java sources"));
    QString owner, name;
    const int nameAt = c.I;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-04050: invalid or missing procedure, function, or package name"));
    const QStringList existing = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (existing.contains(kind) && !replace) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    // A name may be shared by a specification and its body, in either order of creation, and by
    // nothing else. So PACKAGE BODY beside PACKAGE passes, while a PROCEDURE beside a PACKAGE of
    // the same name is refused.
    for (const QString& other : existing) {
        const bool related = (kind == QLatin1String("PACKAGE BODY") && other == QLatin1String("PACKAGE"))
                             || (kind == QLatin1String("PACKAGE") && other == QLatin1String("PACKAGE BODY"))
                             || (kind == QLatin1String("TYPE BODY") && other == QLatin1String("TYPE"))
                             || (kind == QLatin1String("TYPE") && other == QLatin1String("TYPE BODY"));
        if (other != kind && !related) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    }
    if (kind == QLatin1String("TRIGGER")) RecordTrigger(c, owner, name, text, nameAt);
    // The members are read from the tokens after the name. A wrapped type has no readable ones
    // there, so none are recorded for it.
    if (kind == QLatin1String("TYPE") && !c.At("WRAPPED")) RecordTypeMembers(toks, c.I, owner, name);
    // The source is kept as written, from the unit's kind word on.
    const QStringList lines = StoredUnitText(text.mid(toks[kindAt].Pos)).split(u'\n');
    // Old lines are deleted first: a shorter new source would otherwise keep the tail of the
    // longer one.
    ExecP(QStringLiteral("DELETE FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, kind});
    for (int i = 0; i < lines.size(); ++i)
        ExecP(QStringLiteral("INSERT INTO \"KS$SOURCE\" VALUES (?1, ?2, ?3, ?4, ?5)"),
              {owner, name, kind, i + 1, i + 1 < lines.size() ? lines[i] + u'\n' : lines[i]});
    // RecordCompileErrors is given the unit's owner, name and kind but no text, so the source rows
    // have to be in place before it is called. Its answer is true when there were errors.
    AddObject(owner, name, kind, RecordCompileErrors(owner, name, kind) ? QStringLiteral("INVALID") : QStringLiteral("VALID"));
    // Compiled under PLSQL_DEBUG = TRUE, the unit has debug information.
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET DEBUGINFO = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
          {owner, name, kind, FPlsqlDebug ? QStringLiteral("T") : QStringLiteral("F")});
}

// Finds the name the statement changed by moving a cursor over its tokens, then walks
// KS$DEPENDENCIES outwards from it. Views met on the way are compiled at once, other objects are
// marked INVALID. A statement whose kind or shape is not handled here returns without touching
// anything. It has to run inside the DDL's transaction and after the change.
void TStandinSession::InvalidateDependents(const TToks& toks, const TStmtInfo& info)
{
    // The object the DDL made, replaced, changed or dropped.
    TCur c{toks};
    switch (info.Kind) {
    case TStmtKind::CreateUnit: case TStmtKind::CreateView: case TStmtKind::CreateTable: case TStmtKind::CreateSynonym:
    case TStmtKind::CreateSequence:
        // Position 0 is CREATE. For CREATE OR REPLACE PACKAGE BODY P the loop passes OR and
        // REPLACE, the step after it passes PACKAGE, BODY is eaten and the cursor stands on P.
        c.I = 1;
        while (c.Eat("OR") || c.Eat("REPLACE") || c.Eat("FORCE") || c.Eat("NOFORCE") || c.Eat("NO") || c.Eat("EDITIONABLE")
               || c.Eat("NONEDITIONABLE") || c.Eat("EDITIONING") || c.Eat("PUBLIC") || c.Eat("GLOBAL") || c.Eat("TEMPORARY") || c.Eat("PRIVATE")) {}
        ++c.I;
        c.Eat("BODY");
        break;
    case TStmtKind::Drop:
        c.I = 1;
        c.Eat("PUBLIC");
        ++c.I;
        c.Eat("BODY");
        break;
    case TStmtKind::AlterTable:
        // Enabling or disabling triggers or constraints leaves what uses the table as it is, as
        // does a new identity generator.
        if (FDependentsKept) return;
        for (const TTok& t : toks)
            if (t.Is("ENABLE") || t.Is("DISABLE")) return;
        // Past ALTER and TABLE, to the table's name.
        c.I = 2;
        break;
    // The old name, since that is the one the dependents were recorded with.
    case TStmtKind::Rename: c.I = 1; break;
    default: return;
    }
    if (c.End() || !c.Cur().IsName()) return;
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    // What depends on it, directly or through others, is compiled again at its next use.
    QList<QPair<QString, QString>> todo{{owner, name}};
    QSet<QString> seen;
    // Entries are taken from the front and new ones added at the back, so direct dependents are
    // handled before the ones further out. A view is thus compiled before the views that were
    // reached through it.
    while (!todo.isEmpty()) {
        const auto [o, n] = todo.takeFirst();
        for (const QVariantList& d : QueryP(DependentsByName(), {n})) {
            // The shared query looks by name alone, so objects of the same name under another
            // owner are sorted out here.
            if (d[0].toString() != o) continue;
            const QString dOwner = d[1].toString(), dName = d[2].toString(), dType = d[3].toString();
            // Leaves out the changed object itself, which the statement has just dealt with, and
            // what was already handled. The second test also ends the walk when units depend on
            // each other in a circle.
            if ((dOwner == owner && dName == name) || seen.contains(dOwner + u'.' + dName + u'.' + dType)) continue;
            seen.insert(dOwner + u'.' + dName + u'.' + dType);
            // A view is compiled again at once: its SQLite view exists only while its query compiles.
            if (dType == QLatin1String("VIEW")) CompileView(dOwner, dName);
            else ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET STATUS = 'INVALID' WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"), {dOwner, dName, dType});
            // Added whether or not the view compiled: what reads it is affected in both cases.
            todo.append({dOwner, dName});
        }
    }
}

// Lists the names a statement may have affected, or gives no value when they cannot be bounded by
// names. RunDdl hands the result to FireAfterDdl and EndDdl. The names carry no owner, so the set
// may cover more than really changed, for instance a table of the same name in another schema.
// When extending it, return no value if in doubt.
std::optional<QSet<QString>> TStandinSession::DdlChangedNames(const TToks& toks, const TStmtInfo& info, const TSystemEvent& event)
{
    QSet<QString> names;
    TCur c{toks};
    switch (info.Kind) {
    case TStmtKind::CreateUnit: case TStmtKind::CreateView: case TStmtKind::CreateTable: case TStmtKind::CreateSynonym:
    case TStmtKind::CreateSequence: case TStmtKind::Drop: {
        c.I = 1;
        while (c.Eat("OR") || c.Eat("REPLACE") || c.Eat("FORCE") || c.Eat("NOFORCE") || c.Eat("NO") || c.Eat("EDITIONABLE")
               || c.Eat("NONEDITIONABLE") || c.Eat("EDITIONING") || c.Eat("PUBLIC") || c.Eat("GLOBAL") || c.Eat("TEMPORARY") || c.Eat("PRIVATE")) {}
        // A trigger changes what the statements on its table do, and the other kinds (types,
        // users, roles, materialized views, ...) reach past their own name.
        static const QSet<QString> named = {QStringLiteral("TABLE"), QStringLiteral("VIEW"), QStringLiteral("SEQUENCE"), QStringLiteral("SYNONYM"),
                                            QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"), QStringLiteral("INDEX")};
        // The cursor stands on the kind of object now. A kind missing from the list, or a
        // statement that ends here, gives no value.
        if (c.End() || !named.contains(c.Cur().Upper)) return std::nullopt;
        ++c.I;
        c.Eat("BODY");
        if (c.End() || !c.Cur().IsName()) return std::nullopt;
        QString owner, name;
        c.Qualified(owner, name, FSchema);
        // The name is entered without its owner, which matches the lookup by bare name further
        // down.
        names.insert(name);
        // A new table's foreign keys change what deleting from their parents does.
        if (info.Kind == TStmtKind::CreateTable)
            for (size_t k = 0; k + 1 < toks.size(); ++k)
                if (toks[k].Is("REFERENCES"))
                    for (size_t n = k + 1; n < toks.size() && (toks[n].IsName() || IsSym(toks, int(n), ".")); ++n)
                        if (toks[n].IsName()) names.insert(toks[n].Name());
        break;
    }
    case TStmtKind::Truncate: case TStmtKind::Comment: case TStmtKind::Analyze: case TStmtKind::Grant: case TStmtKind::Revoke:
        // Their object as the system event names it; a system privilege or a role reaches further.
        if (event.ObjName.isEmpty() || event.ObjType == QLatin1String("SYSTEM PRIVILEGE")) return std::nullopt;
        // The object's dependents are still added below, because what uses a truncated or analyzed
        // table is affected along with it.
        names.insert(event.ObjName);
        break;
    case TStmtKind::AlterTable: case TStmtKind::Rename: case TStmtKind::CreateIndex:
        // The table (or index) and the names it takes: RENAME ... TO, REFERENCES, ON.
        if (!event.ObjName.isEmpty()) names.insert(event.ObjName);
        // Collects the dotted name after each of these words. For REFERENCES hr.b both HR and B go
        // in, since the owner is not told from the object; that widens the set and loses nothing.
        // In RENAME a TO b, position 0 brings in a and TO brings in b.
        for (size_t k = 0; k + 1 < toks.size(); ++k)
            if (toks[k].Is("TO") || toks[k].Is("REFERENCES") || toks[k].Is("ON") || (info.Kind == TStmtKind::Rename && k == 0))
                for (size_t n = k + 1; n < toks.size() && (toks[n].IsName() || IsSym(toks, int(n), ".")); ++n)
                    if (toks[n].IsName()) names.insert(toks[n].Name());
        break;
    default: return std::nullopt;
    }
    // What uses them, directly or through views and units.
    QStringList todo(names.cbegin(), names.cend());
    // The set doubles as the record of what was visited: a name is queued just when it is new, so
    // circular dependencies come to an end. The order of the walk has no effect on the result.
    while (!todo.isEmpty()) {
        const QString name = todo.takeLast();
        for (const QVariantList& d : QueryP(DependentsByName(), {name})) {
            const QString dependent = d[2].toString();
            if (names.contains(dependent)) continue;
            names.insert(dependent);
            todo << dependent;
        }
    }
    return names;
}

// A file server keeps its accounts: a user's password set by a statement holds after a
// restart too (written here, inside this session's transaction, as the server keeps it).
void TStandinSession::StoreAccount(const QString& user, const QString& stored)
{
    // The accounts table exists in some databases and not in others, so its presence is asked
    // first; without it the call does nothing and the statement goes on.
    if (!QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'KS$ACCOUNTS'"), {}).isEmpty())
        ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$ACCOUNTS\"(USERNAME, PASSWORD) VALUES (?1, ?2)"), {user, stored});
}

// ---------------------------------------------------------------------------
// Rebuilding a table
// DROP

void TStandinSession::DropTableMeta(const QString& owner, const QString& name)
{
    // Shared by the drops of tables and views: deletions that concern the other kind find no rows.
    // It removes dictionary rows and leaves the SQLite object to the caller, which drops that
    // before calling.
    const QVariantList p = {owner, name};
    // A master's log goes with it.
    DropMViewLogsOf(owner, name);
    // Identity columns take their sequences with them.
    for (const auto& r : QueryP(QStringLiteral("SELECT IDENTITY_SEQUENCE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND IDENTITY_SEQUENCE IS NOT NULL"), p)) {
        ExecP(QStringLiteral("DELETE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {owner, r[0]});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'SEQUENCE'"), {owner, r[0]});
        // The server's knowledge of the sequence lies outside the transaction, so it is dropped on
        // commit; a DDL that fails leaves it as it was. The lambda copies what it needs, as it
        // runs after this loop has ended.
        OnDdlCommit([server = FServer, owner, name = r[0].toString()] { server->ForgetSequence(owner, name); });
    }
    ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND ((KIND = 'TABLE' AND NAME = ?2) OR (KIND = 'INDEX' AND NAME IN"
                         " (SELECT INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2)))"), p);
    // The index names are looked up in KS$INDEXES, as in the statement before, so both have to run
    // before that table's rows are deleted. In the other order the subquery would be empty and the
    // index objects would stay behind.
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_TYPE = 'INDEX' AND OBJECT_NAME IN"
                         " (SELECT INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2)"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$COMMENTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$DEPENDENCIES\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"), p);
    DropTableTriggers(owner, name);
    DropPartitionMeta(owner, name);
    DropExternalMeta(owner, name);
    // The row of the object itself goes last. Other kinds of objects with the same owner and name
    // are not touched.
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE IN ('TABLE', 'VIEW')"), p);
}

// Drops what the other DROP methods declined. Each kind has a branch that checks existence, drops
// the SQLite object where there is one, deletes the dictionary rows and returns; reaching the end
// means that the kind is not supported. USER comes first because its name has no owner and it
// takes a whole schema along.
void TStandinSession::DropObject(const TToks& toks)
{
    TCur c{toks};
    c.Expect("DROP", QStringLiteral("ORA-00950: invalid DROP option"));
    const bool isPublic = c.Eat("PUBLIC");
    QString kind = c.Name(QStringLiteral("ORA-00950: invalid DROP option"));
    if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && c.Eat("BODY")) kind += QStringLiteral(" BODY");
    QString owner, name;
    if (kind == QLatin1String("USER")) {
        name = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
        const bool cascade = c.Eat("CASCADE");
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {name}).isEmpty())
            Ora(QStringLiteral("ORA-01918: user '%1' does not exist").arg(name));
        // Read once up front and kept as a list, because the loops below need it after the rows in
        // KS$OBJECTS have been deleted or are about to be.
        const auto objects = QueryP(QStringLiteral("SELECT OBJECT_NAME, OBJECT_TYPE FROM \"KS$OBJECTS\" WHERE OWNER = ?1"), {name});
        if (!objects.isEmpty() && !cascade) Ora(QStringLiteral("ORA-01922: CASCADE must be specified to drop '%1'").arg(name));
        for (const auto& o : objects) {
            const QString type = o[1].toString();
            const QString phys = Quote(PhysicalName(name, o[0].toString()));
            if (type == QLatin1String("VIEW")) Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(phys));
        }
        // Triggers of other users on its tables and views go with them; its own go below.
        for (const auto& o : objects)
            if (o[1].toString() == QLatin1String("TABLE") || o[1].toString() == QLatin1String("VIEW")) DropTableTriggers(name, o[0].toString());
        // Trigger rows go before the tables do, so that none is left that belongs to a table
        // already dropped.
        ExecP(QStringLiteral("DELETE FROM \"KS$TRIGGERS\" WHERE OWNER = ?1"), {name});
        for (const auto& o : objects)
            if (o[1].toString() == QLatin1String("TABLE")) Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quote(PhysicalName(name, o[0].toString()))));
        // These tables share the column name OWNER and can be cleared by one text. The ones below
        // name their owner column differently or are keyed by the user as grantee, and need their
        // own statements.
        for (const char* table : {"KS$OBJECTS", "KS$COLUMNS", "KS$SOURCE", "KS$COMMENTS", "KS$SYNONYMS", "KS$VIEWS", "KS$CONSTRAINTS",
                                  "KS$CONS_COLUMNS", "KS$INDEXES", "KS$ERRORS", "KS$MVIEWS", "KS$DEPENDENCIES", "KS$TAB_PRIVS"})
            ExecP(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1").arg(QString::fromLatin1(table)), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$MVIEW_LOG_FILTER_COLS\" WHERE OWNER = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1"), {name});
        // What was granted to the user goes with it.
        ExecP(QStringLiteral("DELETE FROM \"KS$SYS_PRIVS\" WHERE GRANTEE = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$TS_QUOTAS\" WHERE USERNAME = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$ROLE_PRIVS\" WHERE GRANTEE = ?1"), {name});
        // The loop above removed grants on the user's own objects; this removes grants the user
        // received on objects of others.
        ExecP(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE GRANTEE = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$USERS\" WHERE USERNAME = ?1"), {name});
        SetAccount(name, QString(), false);
        return;
    }
    // Kept for NoSuchTable, which reports the place of the name in the statement.
    const int nameAt = c.I;
    c.Qualified(owner, name, isPublic ? QStringLiteral("PUBLIC") : FSchema, QStringLiteral("ORA-00903: invalid table name"));
    // A list, since one name can hold a specification and a body. Each branch looks for its own
    // kind in it.
    const QStringList types = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (kind == QLatin1String("TABLE")) {
        if (!types.contains(QStringLiteral("TABLE"))) NoSuchTable(toks, nameAt);
        const bool cascade = c.Eat("CASCADE");
        if (cascade) c.Eat("CONSTRAINTS");
        // No recycle bin here: PURGE changes nothing.
        c.Eat("PURGE");
        if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
        // Has to be read while the constraints still stand: the deletions below remove the rows
        // that link these tables to this one, and the list is needed again at the end.
        const QStringList children = ReferencingTables(owner, name);
        if (!children.isEmpty() && !cascade) Ora(QStringLiteral("ORA-02449: unique/primary keys in table referenced by foreign keys"));
        // SQLite drops a table's indexes together with it, so for them just the dictionary rows
        // are left to delete.
        Exec(QStringLiteral("DROP TABLE %1").arg(Quote(PhysicalName(owner, name))));
        // CASCADE CONSTRAINTS: the other tables lose their foreign keys to it.
        ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE (OWNER, CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\""
                             " WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                             " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2))"), {owner, name});
        // Comes after the deletion from KS$CONS_COLUMNS, which finds its rows through the foreign
        // keys deleted here, and before DropTableMeta, which removes the primary and unique keys
        // that both subqueries look up.
        ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                             " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"), {owner, name});
        DropTableMeta(owner, name);
        // Last, when the dictionary no longer has the foreign keys. An entry such as HR.EMP is
        // divided at its first dot into owner and table.
        for (const QString& child : children) Rebuild(child.section(u'.', 0, 0), child.section(u'.', 1));
        return;
    }
    if (kind == QLatin1String("VIEW")) {
        if (!types.contains(QStringLiteral("VIEW"))) NoSuchTable(toks, nameAt);
        // Another view's foreign key to one of its keys goes only with CASCADE CONSTRAINTS.
        const bool cascade = c.Eat("CASCADE");
        // CONSTRAINTS is required after CASCADE here, whereas the branch for tables takes CASCADE
        // alone too.
        if (cascade) c.Expect("CONSTRAINTS", QStringLiteral("ORA-00905: missing keyword"));
        if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
        // Same deletions in the same order as for a table, but no table is rebuilt afterwards: the
        // keys of views are kept in the dictionary alone.
        if (!ReferencingTables(owner, name).isEmpty()) {
            if (!cascade) Ora(QStringLiteral("ORA-02449: unique/primary keys in table referenced by foreign keys"));
            ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE (OWNER, CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\""
                                 " WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                                 " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2))"), {owner, name});
            ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                                 " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"), {owner, name});
        }
        Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(PhysicalName(owner, name))));
        ExecP(QStringLiteral("DELETE FROM \"KS$ERRORS\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"), {owner, name});
        DropTableMeta(owner, name);
        return;
    }
    if (kind == QLatin1String("INDEX")) {
        if (!types.contains(QStringLiteral("INDEX"))) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        // A constraint without a recorded index name is taken to use the index of its own name,
        // and one without a status counts as enabled. A disabled key does not protect its index.
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND COALESCE(INDEX_NAME, CONSTRAINT_NAME) = ?2"
                           " AND CONSTRAINT_TYPE IN ('P','U') AND COALESCE(STATUS, 'ENABLED') = 'ENABLED'"),
                    {owner, name}).isEmpty())
            Ora(QStringLiteral("ORA-02429: cannot drop index used for enforcement of unique/primary key"));
        Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(owner, name))));
        ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), {owner, name});
        return;
    }
    if (kind == QLatin1String("SEQUENCE")) {
        if (!types.contains(QStringLiteral("SEQUENCE"))) Ora(QStringLiteral("ORA-02289: sequence does not exist"));
        ExecP(QStringLiteral("DELETE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'SEQUENCE'"), {owner, name});
        // Deferred to the commit for the same reason as with identity sequences: if the DDL is
        // undone, the sequence is still there and the server must go on knowing it.
        OnDdlCommit([server = FServer, owner, name] { server->ForgetSequence(owner, name); });
        return;
    }
    if (kind == QLatin1String("SYNONYM")) {
        if (!types.contains(QStringLiteral("SYNONYM")))
            Ora(isPublic ? QStringLiteral("ORA-01432: public synonym to be dropped does not exist")
                         : QStringLiteral("ORA-01434: private synonym to be dropped does not exist"));
        ExecP(QStringLiteral("DELETE FROM \"KS$SYNONYMS\" WHERE OWNER = ?1 AND SYNONYM_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'SYNONYM'"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$DEPENDENCIES\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'SYNONYM'"), {owner, name});
        return;
    }
    static const QStringList units = {QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"), QStringLiteral("PACKAGE"),
                                      QStringLiteral("PACKAGE BODY"), QStringLiteral("TRIGGER"), QStringLiteral("TYPE"),
                                      QStringLiteral("TYPE BODY"), QStringLiteral("LIBRARY")};
    // Units exist in the dictionary alone, so there is nothing to drop in SQLite.
    if (units.contains(kind)) {
        if (!types.contains(kind)) {
            if (kind == QLatin1String("TRIGGER")) Ora(QStringLiteral("ORA-04080: trigger '%1' does not exist").arg(name));
            Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
        }
        // Dropping a specification takes its body with it, while dropping a body leaves the
        // specification. A body that does not exist costs a few deletions without rows.
        QStringList gone = {kind};
        if (kind == QLatin1String("PACKAGE")) gone << QStringLiteral("PACKAGE BODY");
        if (kind == QLatin1String("TYPE")) gone << QStringLiteral("TYPE BODY");
        for (const QString& k : gone) {
            for (const char* meta : {"KS$SOURCE", "KS$ERRORS", "KS$DEPENDENCIES"})
                ExecP(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3").arg(QLatin1String(meta)), {owner, name, k});
            ExecP(QStringLiteral("DELETE FROM \"KS$PROCEDURES\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"), {owner, name, k});
            ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"), {owner, name, k});
        }
        ExecP(QStringLiteral("DELETE FROM \"KS$ARGUMENTS\" WHERE OWNER = ?1 AND COALESCE(PACKAGE_NAME, OBJECT_NAME) = ?2"), {owner, name});
        if (kind == QLatin1String("TRIGGER")) ExecP(QStringLiteral("DELETE FROM \"KS$TRIGGERS\" WHERE OWNER = ?1 AND TRIGGER_NAME = ?2"), {owner, name});
        if (kind == QLatin1String("LIBRARY")) ExecP(QStringLiteral("DELETE FROM \"KS$LIBRARIES\" WHERE OWNER = ?1 AND LIBRARY_NAME = ?2"), {owner, name});
        if (kind == QLatin1String("TYPE"))
            for (const char* meta : {"KS$TYPE_ATTRS", "KS$TYPE_METHODS"})
                ExecP(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1 AND TYPE_NAME = ?2").arg(QLatin1String(meta)), {owner, name});
        return;
    }
    NotSupported(QStringLiteral("DROP %1").arg(kind));
}

// ---------------------------------------------------------------------------
// ALTER, RENAME, TRUNCATE, COMMENT

void TStandinSession::AlterOther(const TToks& toks)
{
    // Handles ALTER for everything but tables. Sequences, roles and users go on to their own
    // methods with the full token list; the remaining kinds are checked for existence here and
    // then tried form by form. What no form claims is refused at the end with its first words.
    TCur c{toks};
    c.I = 1;
    QString kind = c.Name(QStringLiteral("ORA-00940: invalid ALTER command"));
    if (kind == QLatin1String("SEQUENCE")) {
        AlterSequence(toks);
        return;
    }
    if (kind == QLatin1String("ROLE")) {
        AlterRole(toks);
        return;
    }
    if (kind == QLatin1String("USER")) {
        AlterUser(toks);
        return;
    }
    const QStringList units = {QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"), QStringLiteral("PACKAGE"), QStringLiteral("TRIGGER"),
                               QStringLiteral("TYPE"), QStringLiteral("VIEW"), QStringLiteral("INDEX"), QStringLiteral("LIBRARY")};
    if (!units.contains(kind)) NotSupported(QStringLiteral("ALTER %1").arg(kind));
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-04043: object does not exist"));
    const QStringList types = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    // Checked for the kind in the statement, so ALTER PROCEDURE on a function of that name is
    // answered as a missing object.
    if (!types.contains(kind)) {
        if (kind == QLatin1String("INDEX")) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
    }
    // A trigger's ENABLE and DISABLE decide whether DML on its table is refused (the stand-in runs no triggers).
    if (kind == QLatin1String("TRIGGER") && (c.At("ENABLE") || c.At("DISABLE"))) {
        SetTriggerStatus(owner, name, c.At("ENABLE"));
        TouchObject(owner, name, kind);
        return;
    }
    // COMPILE [DEBUG] [SPECIFICATION | BODY]: PL/SQL units compile again from their source.
    if (c.Eat("COMPILE")) {
        const bool debug = c.Eat("DEBUG");
        QStringList parts;
        if (c.Eat("BODY")) parts << kind + QStringLiteral(" BODY");
        else if (c.Eat("SPECIFICATION")) parts << kind;
        else {
            // Without BODY or SPECIFICATION the named object is compiled, and for a package its
            // body too, if it has one. The specification comes first in the list.
            parts << kind;
            if (kind == QLatin1String("PACKAGE") && types.contains(QStringLiteral("PACKAGE BODY"))) parts << QStringLiteral("PACKAGE BODY");
        }
        const bool plsql = kind == QLatin1String("FUNCTION") || kind == QLatin1String("PROCEDURE") || kind == QLatin1String("PACKAGE")
                           || kind == QLatin1String("TRIGGER");
        for (const QString& what : parts) {
            if (!types.contains(what)) Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
            // Sets the object to VALID for the moment. The compile that follows writes the real
            // status over it, so this order must stay.
            TouchObject(owner, name, what);
            if (what == QLatin1String("VIEW")) {
                if (!CompileView(owner, name)) FWarning = {24344, QStringLiteral("ORA-24344: success with compilation error")};
                continue;
            }
            // Types and libraries are not compiled again here; for them the new time and the VALID
            // status are the whole effect.
            if (!plsql) continue;
            const bool errors = RecordCompileErrors(owner, name, what, debug);
            ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET STATUS = ?4, DEBUGINFO = ?5 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                  {owner, name, what, errors ? QStringLiteral("INVALID") : QStringLiteral("VALID"), debug ? QStringLiteral("T") : QStringLiteral("F")});
        }
        return;
    }
    // The cursor stands behind the index's name, and RebuildIndex reads the rest of the statement
    // from there.
    if (kind == QLatin1String("INDEX")) {
        RebuildIndex(owner, name, c);
        return;
    }
    if (kind == QLatin1String("VIEW") && (c.At("ADD") || c.At("DROP") || c.At("MODIFY"))) {
        AlterViewConstraint(owner, name, c);
        TouchObject(owner, name, kind);
        return;
    }
    // Any other form (READ ONLY, EDITIONABLE, constraints of a view, ...) would change what the
    // stand-in does not keep: refused, never accepted and forgotten.
    QString form = QStringLiteral("ALTER ") + kind + QStringLiteral(" ...");
    // At most two words after the kind go into the message, enough to tell which form was refused
    // without repeating the statement.
    for (int words = 0; words < 2 && !c.End(); ++words, ++c.I) form += QLatin1Char(' ') + (c.Cur().IsWord() ? c.Cur().Upper : c.Cur().Text);
    NotSupported(form);
}

// Renames a table, view, sequence or synonym of the session's own schema. A table goes through
// ALTER TABLE, a view is made anew under its new name, and the other two exist as dictionary rows
// alone. A name that holds several objects, such as a package with its body, matches none of the
// branches and is refused.
void TStandinSession::RenameObject(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    const QString from = c.Name();
    // RENAME works in the user's own schema only.
    if (c.Sym(".")) Ora(QStringLiteral("ORA-01765: specifying owner's name of the table is not allowed"));
    c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
    const QString to = c.Name();
    const QString type = ObjectType(FSchema, from);
    if (type.isEmpty()) Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(from));
    if (!ObjectType(FSchema, to).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    if (type == QLatin1String("TABLE")) {
        // Handed over as a statement of its own, with both names quoted so that their case is
        // kept. AlterTable then does the whole work, dictionary included, hence the return.
        const QString alterText = QStringLiteral("alter table %1 rename to %2").arg(Quote(from), Quote(to));
        AlterTable(alterText, Tokenize(alterText));
        return;
    }
    if (type == QLatin1String("VIEW")) {
        // The SQLite view is dropped under its old name while that is still known. CompileView
        // below works from the dictionary under the new name, so the rows have to be renamed
        // before it, the one in KS$OBJECTS as well, since that is where it writes the status.
        Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(PhysicalName(FSchema, from))));
        // Its keys and restriction go with it.
        for (const char* t : {"KS$COLUMNS", "KS$COMMENTS", "KS$CONSTRAINTS", "KS$CONS_COLUMNS"})
            ExecP(QStringLiteral("UPDATE \"%1\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2").arg(QString::fromLatin1(t)), {FSchema, from, to});
        ExecP(QStringLiteral("UPDATE \"KS$VIEWS\" SET VIEW_NAME = ?3 WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {FSchema, from, to});
        ExecP(QStringLiteral("UPDATE \"KS$DEPENDENCIES\" SET NAME = ?3 WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"), {FSchema, from, to});
        // Its INSTEAD OF triggers stay on it.
        ExecP(QStringLiteral("UPDATE \"KS$TRIGGERS\" SET TABLE_NAME = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {FSchema, from, to});
        ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'VIEW'"), {FSchema, from, to});
        CompileView(FSchema, to);
    } else if (type == QLatin1String("SEQUENCE")) {
        ExecP(QStringLiteral("UPDATE \"KS$SEQUENCES\" SET SEQUENCE_NAME = ?3 WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {FSchema, from, to});
        // What the server knows goes by the old name, so that is the one to forget, and not before
        // the rename is committed.
        OnDdlCommit([server = FServer, owner = FSchema, name = from] { server->ForgetSequence(owner, name); });
    } else if (type == QLatin1String("SYNONYM")) {
        ExecP(QStringLiteral("UPDATE \"KS$SYNONYMS\" SET SYNONYM_NAME = ?3 WHERE OWNER = ?1 AND SYNONYM_NAME = ?2"), {FSchema, from, to});
    } else {
        NotSupported(QStringLiteral("RENAME of a %1").arg(type.toLower()));
    }
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3, LAST_DDL_TIME = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2"),
          {FSchema, from, to, CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))});
}

// Replaces the comment of a table, view or column. Comments of the object itself are kept in the
// same table as those of its columns, with an empty column name, so the deletion and the insertion
// below serve both.
void TStandinSession::CommentOn(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    c.Expect("ON", QStringLiteral("ORA-00905: missing keyword"));
    QString owner, table, column;
    int nameAt = -1;
    if (c.Eat("COLUMN")) {
        nameAt = c.I;
        // [owner.]table.column
        QStringList parts;
        parts << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        while (c.EatSym(".")) parts << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        if (parts.size() < 2 || parts.size() > 3) Ora(QStringLiteral("ORA-01748: only simple column names allowed here"));
        // Taken from the end, as the owner is optional: HR.EMP.SAL gives SAL, EMP and HR, and
        // EMP.SAL leaves the owner empty for ResolveTable to find.
        column = parts.takeLast();
        table = parts.takeLast();
        owner = parts.isEmpty() ? QString() : parts.first();
    } else {
        if (c.Eat("MATERIALIZED")) c.Expect("VIEW", QStringLiteral("ORA-00905: missing keyword"));
        else if (!c.Eat("TABLE")) NotSupported(QStringLiteral("this COMMENT"));
        nameAt = c.I;
        c.Qualified(owner, table, QString());
    }
    const QString phys = ResolveTable(owner, table);
    if (!ObjectExists(phys)) NoSuchTable(toks, nameAt);
    // The comment is stored under the resolved owner and table, not under the names as written, so
    // that it is found again when the object is renamed or dropped.
    owner = phys.section(u'.', 0, 0);
    table = phys.section(u'.', 1);
    if (!column.isEmpty()
        && QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, column}).isEmpty())
        Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(column));
    c.Expect("IS", QStringLiteral("ORA-00905: missing keyword"));
    if (c.End() || c.Cur().Kind != TTokKind::String) Ora(QStringLiteral("ORA-01780: string literal required"));
    const QString comment = c.Cur().Text;
    // The old comment is deleted in any case and a new one added just when there is text. This is
    // how IS '' removes a comment.
    ExecP(QStringLiteral("DELETE FROM \"KS$COMMENTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, column});
    if (!comment.isEmpty())
        ExecP(QStringLiteral("INSERT INTO \"KS$COMMENTS\" VALUES (?1, ?2, ?3, ?4)"), {owner, table, column, comment});
}

} // namespace dac::standin
