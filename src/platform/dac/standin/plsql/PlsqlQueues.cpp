// DBMS_AQADM: queue tables and queues. A queue table is a table of Oracle's columns and index
// (made by DDL, so it is in every table view) with its row in KS$QUEUE_TABLES and the exception
// queue Oracle makes with it; a queue is its row in KS$QUEUES and an ALL_OBJECTS row of type
// QUEUE. Messages are not kept: the stand-in has no DBMS_AQ. Each call commits, as Oracle's do.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinSql.h"

#include <QRegularExpression>

namespace dac::standin::plsql {

namespace {

// Ends the call by throwing a TPlError with a positive Oracle error number and the full message
// text, the form that block handlers compare. DbmsAqadm reaches it from its lookups of queue
// tables, queues and payload types, from its tests for a name already taken and from its rules for
// dropping. In each procedure those tests come before the first write, and EndTransaction comes
// last, so a call that ends here has changed no dictionary row. Options the emulation does not
// carry out go through NotSupported instead.
[[noreturn]] void Fail(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    throw e;
}

} // namespace

// Walks the text once and cuts it at dots outside double quotes. An unquoted part is trimmed and
// upper-cased, a part that held a quote is kept exactly as written. With schema APP, "orders_q"
// gives {APP, ORDERS_Q}, and scott."My.Queue" gives {SCOTT, My.Queue}. The caller chooses the
// schema that an unqualified name falls into.
std::pair<QString, QString> SplitSchemaName(const QString& given, const QString& schema)
{
    QStringList parts;
    QString part;
    bool quoted = false, wasQuoted = false;
    // Closes the current part and resets wasQuoted, so that quoting one part does not stop the
    // next from being upper-cased.
    const auto end = [&] {
        parts << (wasQuoted ? part : part.trimmed().toUpper());
        part.clear();
        wasQuoted = false;
    };
    for (const QChar c : given) {
        // The quote marks themselves are not added to the part; they only switch whether a dot
        // separates.
        if (c == u'"') {
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == u'.' && !quoted) {
            end();
        } else {
            part += c;
        }
    }
    // The last part has no dot after it, so it is closed here. Empty input therefore still gives
    // one empty part, and parts[0] below is always there.
    end();
    if (parts.size() == 1) return {schema, parts[0]};
    return {parts[0], parts.value(1)};
}

namespace {

// Makes a name fit to be put into DDL text, where it can't be bound: inner quotes are doubled, so
// a"b becomes "a""b". Since the name has already been folded by SplitSchemaName, quoting keeps its
// case as stored.
QString Quote(const QString& name)
{
    return u'"' + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

// SORT_LIST's columns as ALL_QUEUE_TABLES.SORT_ORDER writes them.
QString SortOrder(const TValue& list)
{
    // No list means order of arrival, shown under the view's own name for that column.
    if (list.IsNull()) return QStringLiteral("ENQUEUE_TIME");
    QStringList order;
    for (const QString& raw : ValueText(list.V).split(u',')) {
        // Each item is matched without regard to case or blanks and keeps its place, so "priority,
        // enq_time" gives "PRIORITY, ENQUEUE_TIME". An empty item, as after a trailing comma,
        // matches nothing and is refused.
        const QString c = raw.trimmed().toUpper();
        if (c == QLatin1String("ENQ_TIME")) order << QStringLiteral("ENQUEUE_TIME");
        else if (c == QLatin1String("PRIORITY") || c == QLatin1String("COMMIT_TIME")) order << c;
        else NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE_TABLE with SORT_LIST '%1'").arg(ValueText(list.V)));
    }
    return order.join(QStringLiteral(", "));
}

// COMPATIBLE as the view reports it: a release of two numbers completed as Oracle completes it.
QString Compatible(const TValue& given)
{
    if (given.IsNull()) return QStringLiteral("10.0.0");
    const QString c = ValueText(given.V).trimmed();
    if (c == QLatin1String("8.0")) return QStringLiteral("8.0.3");
    if (c == QLatin1String("8.1")) return QStringLiteral("8.1.3");
    if (c == QLatin1String("10.0")) return QStringLiteral("10.0.0");
    // A release of exactly three numbers passes unchanged, such as 8.1.6. Two numbers pass only in
    // the spellings listed above, so 9.2 is refused, and so is a release of four numbers.
    static const QRegularExpression full(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    if (full.match(c).hasMatch()) return c;
    NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE_TABLE with COMPATIBLE '%1'").arg(c));
}

} // namespace

// Runs one DBMS_AQADM procedure, chosen by its upper-case name. args holds the values by position
// in the formal order noted in each branch, and must be long enough for the highest index read
// there, which is 11 for CREATE_QUEUE_TABLE. A branch resolves names, checks options, writes the
// dictionary rows and DDL, commits and returns. The lambdas at the top are shared by the branches,
// and a name no branch knows falls through to NotSupported at the end.
void TEngine::DbmsAqadm(const QString& proc, std::vector<TValue>& args)
{
    const QString schema = FHost.Schema();
    // These three readers settle what a PL/SQL NULL becomes: an SQL NULL for text and numbers,
    // FALSE for a flag.
    const auto text = [](const TValue& v) { return v.IsNull() ? QVariant() : QVariant(ValueText(v.V)); };
    const auto flag = [](const TValue& v) { return !v.IsNull() && v.V.toBool(); };
    const auto number = [](const TValue& v) { return v.IsNull() ? QVariant() : QVariant(v.V.toLongLong()); };
    const auto tableExists = [&](const QString& owner, const QString& name) {
        return !FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$QUEUE_TABLES\" WHERE OWNER = ?1 AND QUEUE_TABLE = ?2"), {owner, name}).isEmpty();
    };
    // Resolves an argument to an existing queue table or raises ORA-24002, so its callers can use
    // the returned owner and name without testing again. NULL counts as a table that does not
    // exist.
    const auto queueTable = [&](const TValue& v) {
        const auto [owner, name] = SplitSchemaName(ValueText(v.V), schema);
        if (v.IsNull() || !tableExists(owner, name))
            Fail(24002, QStringLiteral("ORA-24002: QUEUE_TABLE %1.%2 does not exist").arg(owner, name));
        return std::pair{owner, name};
    };
    // The same for a queue, with ORA-24010. It looks in KS$QUEUES, not among the objects.
    const auto queue = [&](const TValue& v) {
        const auto [owner, name] = SplitSchemaName(ValueText(v.V), schema);
        if (v.IsNull() || FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND NAME = ?2"), {owner, name}).isEmpty())
            Fail(24010, QStringLiteral("ORA-24010: QUEUE %1.%2 does not exist").arg(owner, name));
        return std::pair{owner, name};
    };
    // Sends DDL through the host's ordinary statement path, with no binds and no result, so the
    // table is made and registered like one created by a user. That is why names have to be quoted
    // into the text.
    const auto ddl = [&](const QString& statement) {
        TOraBinds none;
        FHost.RunStatement(statement, none, nullptr);
    };
    // A queue of the table, with its object row dated as the table.
    const auto addQueue = [&](const QString& owner, const QString& name, const QString& table, const QString& type, const QVariant& retries,
                              const QVariant& delay, const QVariant& retention, const QVariant& comment, bool enabled) {
        // The next id is one above the highest present: with ids 1, 2 and 5 it is 6, and in an
        // empty table it is 1. Gaps lower down are not filled.
        const qint64 qid = FHost.Query(QStringLiteral("SELECT COALESCE(MAX(QID), 0) + 1 FROM \"KS$QUEUES\"")).value(0).value(0).toLongLong();
        // Parameter ?8 is used for both switches, so a new queue has enqueue and dequeue either
        // both on or both off.
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$QUEUES\"(OWNER, NAME, QUEUE_TABLE, QID, QUEUE_TYPE, MAX_RETRIES, RETRY_DELAY,"
                                  " ENQUEUE_ENABLED, DEQUEUE_ENABLED, RETENTION, USER_COMMENT) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10)"),
                   {owner, name, table, qid, type, retries, delay, enabled ? QStringLiteral("Y") : QStringLiteral("N"), retention, comment});
        // The dates are selected from the table's own object row, so that row has to exist before
        // this runs; without it the SELECT gives nothing and no QUEUE object is added.
        // CREATE_QUEUE_TABLE therefore runs its DDL first.
        FHost.Exec(QStringLiteral("INSERT OR REPLACE INTO \"KS$OBJECTS\"(OWNER, OBJECT_NAME, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS,"
                                  " TEMPORARY, GENERATED) SELECT ?1, ?2, 'QUEUE', CREATED, LAST_DDL_TIME, 'VALID', 'N', 'N' FROM \"KS$OBJECTS\""
                                  " WHERE OWNER = ?1 AND OBJECT_NAME = ?3 AND OBJECT_TYPE = 'TABLE'"),
                   {owner, name, table});
    };
    // Undoes both rows that addQueue writes. The object row is matched by type as well, so an
    // object of another type with the same name stays.
    const auto dropQueue = [&](const QString& owner, const QString& name) {
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND NAME = ?2"), {owner, name});
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'QUEUE'"), {owner, name});
    };
    // The one place that builds this name: table ORDERS_QT has the queue AQ$_ORDERS_QT_E. Creation
    // and DROP_QUEUE_TABLE both call it, and the drop finds the automatic queue by this name
    // alone.
    const auto defaultExceptionQueue = [](const QString& table) { return QStringLiteral("AQ$_") + table + QStringLiteral("_E"); };

    if (proc == QLatin1String("CREATE_QUEUE_TABLE")) {
        // (queue_table, queue_payload_type, storage_clause, sort_list, multiple_consumers,
        //  message_grouping, comment, auto_commit, primary_instance, secondary_instance, compatible, secure)
        const auto [owner, name] = SplitSchemaName(ValueText(args[0].V), schema);
        // Tested before any other option, so an existing name is reported as ORA-24001 even when
        // the options would be refused too.
        if (tableExists(owner, name)) Fail(24001, QStringLiteral("ORA-24001: cannot create QUEUE_TABLE, %1.%2 already exists").arg(owner, name));
        const QString payload = ValueText(args[1].V).trimmed();
        QString type, objectType, userData;
        // RAW is recognised in any case and needs no lookup. Other payload text is taken as the
        // name of an object type, which must already be in KS$OBJECTS, or ORA-00902 follows.
        if (payload.compare(QLatin1String("RAW"), Qt::CaseInsensitive) == 0) {
            type = QStringLiteral("RAW");
            userData = QStringLiteral("BLOB");
        } else {
            const auto [typeOwner, typeName] = SplitSchemaName(payload, schema);
            if (args[1].IsNull()
                || FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TYPE'"),
                               {typeOwner, typeName}).isEmpty())
                Fail(902, QStringLiteral("ORA-00902: invalid datatype"));
            // A column's type here is named without its schema.
            if (typeOwner != owner)
                NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE_TABLE of a payload type of another schema"));
            type = QStringLiteral("OBJECT");
            // Kept with its owner for the queue table's row; the column description further down
            // uses only the part after the dot.
            objectType = typeOwner + u'.' + typeName;
            // Made as a BLOB (a table column of an object type is refused), described below as
            // of the type.
            userData = QStringLiteral("BLOB");
        }
        const QString sortOrder = SortOrder(args[3]);
        const bool multiple = flag(args[4]);
        // NULL counts as 0, which is stored as NONE; 1 is stored as TRANSACTIONAL.
        const qint64 grouping = args[5].IsNull() ? 0 : args[5].V.toLongLong();
        if (grouping != 0 && grouping != 1)
            NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE_TABLE with MESSAGE_GROUPING %1").arg(grouping));
        // Compatible and the secure flag are checked while nothing has been created yet. A new
        // option check belongs above the first ddl call as well, or a refusal could leave a table
        // behind.
        const QString compatible = Compatible(args[10]);
        if (flag(args[11])) NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE_TABLE of a secure queue table"));
        const QString full = Quote(owner) + u'.' + Quote(name);
        // The storage clause goes into the statement as given, after the closing bracket of the
        // column list, so it needs the leading blank.
        const QString storage = args[2].IsNull() ? QString() : u' ' + ValueText(args[2].V);
        ddl(QStringLiteral("CREATE TABLE %1 (Q_NAME VARCHAR2(128), MSGID RAW(16) NOT NULL, CORRID VARCHAR2(128), PRIORITY NUMBER,"
                           " STATE NUMBER, DELAY TIMESTAMP(6), EXPIRATION NUMBER, TIME_MANAGER_INFO TIMESTAMP(6), LOCAL_ORDER_NO NUMBER,"
                           " CHAIN_NO NUMBER, CSCN NUMBER, DSCN NUMBER, ENQ_TIME TIMESTAMP(6), ENQ_UID VARCHAR2(128), ENQ_TID VARCHAR2(30),"
                           " DEQ_TIME TIMESTAMP(6), DEQ_UID VARCHAR2(128), DEQ_TID VARCHAR2(30), RETRY_COUNT NUMBER,"
                           " EXCEPTION_QSCHEMA VARCHAR2(128), EXCEPTION_QUEUE VARCHAR2(128), STEP_NO NUMBER, RECIPIENT_KEY NUMBER,"
                           " DEQUEUE_MSGID RAW(16), SENDER_NAME VARCHAR2(128), SENDER_ADDRESS VARCHAR2(1024), SENDER_PROTOCOL NUMBER,"
                           " USER_DATA %2, PRIMARY KEY (MSGID))%3")
                .arg(full, userData, storage));
        // The index names are built from the table's name: ORDERS_QT gets AQ$_ORDERS_QT_I. Both
        // the index and the table are named with their owner, as the queue table may lie outside
        // the current schema.
        ddl(QStringLiteral("CREATE INDEX %1.%2 ON %3 (Q_NAME, STATE, ENQ_TIME, STEP_NO, CHAIN_NO, LOCAL_ORDER_NO)")
                .arg(Quote(owner), Quote(QStringLiteral("AQ$_") + name + QStringLiteral("_I")), full));
        // Only a table for multiple consumers gets the second index, ending in _T.
        if (multiple)
            ddl(QStringLiteral("CREATE INDEX %1.%2 ON %3 (TIME_MANAGER_INFO)")
                    .arg(Quote(owner), Quote(QStringLiteral("AQ$_") + name + QStringLiteral("_T")), full));
        // The payload column as Oracle describes it: of the object type (the stand-in keeps no
        // messages, so its storage is never used).
        if (type == QLatin1String("OBJECT"))
            FHost.Exec(QStringLiteral("UPDATE \"KS$COLUMNS\" SET DATA_TYPE = ?3, DATA_LENGTH = NULL, CHAR_LENGTH = NULL, CHAR_USED = NULL"
                                      " WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = 'USER_DATA'"),
                       {owner, name, objectType.mid(objectType.indexOf(u'.') + 1)});
        // This row is what tableExists looks for, so from here on the other procedures accept the
        // table. A NULL instance number is stored as 0, and OBJECT_TYPE is NULL for a RAW payload.
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$QUEUE_TABLES\"(OWNER, QUEUE_TABLE, TYPE, OBJECT_TYPE, SORT_ORDER, RECIPIENTS,"
                                  " MESSAGE_GROUPING, COMPATIBLE, PRIMARY_INSTANCE, SECONDARY_INSTANCE, USER_COMMENT)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
                   {owner, name, type, objectType.isEmpty() ? QVariant() : QVariant(objectType), sortOrder,
                    multiple ? QStringLiteral("MULTIPLE") : QStringLiteral("SINGLE"),
                    grouping == 1 ? QStringLiteral("TRANSACTIONAL") : QStringLiteral("NONE"), compatible,
                    args[8].IsNull() ? qint64(0) : args[8].V.toLongLong(), args[9].IsNull() ? qint64(0) : args[9].V.toLongLong(),
                    text(args[6])});
        // Added after the table's DDL because addQueue copies the dates from the table's object
        // row. It starts with both switches off and no retries, delay or retention.
        addQueue(owner, defaultExceptionQueue(name), name, QStringLiteral("EXCEPTION_QUEUE"), qint64(0), qint64(0), qint64(0),
                 QStringLiteral("exception queue"), false);
        FHost.EndTransaction(true);
        return;
    }
    if (proc == QLatin1String("CREATE_QUEUE")) {
        // (queue_name, queue_table, queue_type, max_retries, retry_delay, retention_time,
        //  dependency_tracking, comment, auto_commit)
        const auto [table_owner, table] = queueTable(args[1]);
        // An unqualified queue name falls into the schema of its table, not into the caller's:
        // with table SCOTT.QT, "q1" means SCOTT.Q1 whoever calls.
        const auto [owner, name] = SplitSchemaName(ValueText(args[0].V), table_owner);
        if (!FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND NAME = ?2"), {owner, name}).isEmpty())
            Fail(24006, QStringLiteral("ORA-24006: cannot create QUEUE, %1.%2 already exists").arg(owner, name));
        if (owner != table_owner) NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE in a schema other than its queue table's"));
        // NULL means 0, a normal queue; 1 is an exception queue, and other kinds are refused.
        const qint64 kind = args[2].IsNull() ? 0 : args[2].V.toLongLong();
        if (kind != 0 && kind != 1) NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE of a non-persistent queue"));
        if (flag(args[6])) NotSupported(QStringLiteral("DBMS_AQADM.CREATE_QUEUE with DEPENDENCY_TRACKING"));
        // An exception queue is never retried; a normal one five times unless told.
        const QVariant retries = kind == 1 ? QVariant(qint64(0)) : args[3].IsNull() ? QVariant(qint64(5)) : number(args[3]);
        // The queue is created with both switches off, so START_QUEUE has to run before it shows
        // as enabled. A NULL delay or retention is stored as 0.
        addQueue(owner, name, table, kind == 1 ? QStringLiteral("EXCEPTION_QUEUE") : QStringLiteral("NORMAL_QUEUE"), retries,
                 args[4].IsNull() ? QVariant(qint64(0)) : number(args[4]), args[5].IsNull() ? QVariant(qint64(0)) : number(args[5]),
                 text(args[7]), false);
        FHost.EndTransaction(true);
        return;
    }
    if (proc == QLatin1String("START_QUEUE") || proc == QLatin1String("STOP_QUEUE")) {
        // (queue_name, enqueue, dequeue[, wait]): each side told TRUE is started or stopped.
        const auto [owner, name] = queue(args[0]);
        // Both procedures share this branch and differ only in the letter written.
        const QString to = proc == QLatin1String("START_QUEUE") ? QStringLiteral("Y") : QStringLiteral("N");
        // A side given as FALSE or NULL is left as it is, not switched the other way. STOP_QUEUE
        // with enqueue TRUE and dequeue FALSE turns Y/Y into N/Y.
        if (flag(args[1])) FHost.Exec(QStringLiteral("UPDATE \"KS$QUEUES\" SET ENQUEUE_ENABLED = ?3 WHERE OWNER = ?1 AND NAME = ?2"), {owner, name, to});
        if (flag(args[2])) FHost.Exec(QStringLiteral("UPDATE \"KS$QUEUES\" SET DEQUEUE_ENABLED = ?3 WHERE OWNER = ?1 AND NAME = ?2"), {owner, name, to});
        FHost.EndTransaction(true);
        return;
    }
    if (proc == QLatin1String("ALTER_QUEUE")) {
        // (queue_name, max_retries, retry_delay, retention_time, auto_commit, comment): a NULL keeps its value.
        const auto [owner, name] = queue(args[0]);
        // The readers turn a PL/SQL NULL into an SQL NULL, and COALESCE then falls back to the
        // column. A comment can thus be replaced here but not set back to NULL.
        FHost.Exec(QStringLiteral("UPDATE \"KS$QUEUES\" SET MAX_RETRIES = COALESCE(?3, MAX_RETRIES), RETRY_DELAY = COALESCE(?4, RETRY_DELAY),"
                                  " RETENTION = COALESCE(?5, RETENTION), USER_COMMENT = COALESCE(?6, USER_COMMENT) WHERE OWNER = ?1 AND NAME = ?2"),
                   {owner, name, number(args[1]), number(args[2]), number(args[3]), text(args[5])});
        FHost.EndTransaction(true);
        return;
    }
    if (proc == QLatin1String("DROP_QUEUE")) {
        const auto [owner, name] = queue(args[0]);
        const auto state = FHost.Query(QStringLiteral("SELECT ENQUEUE_ENABLED, DEQUEUE_ENABLED FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND NAME = ?2"),
                                       {owner, name});
        // One side still enabled is enough to refuse the drop, so both must have been stopped.
        if (state.value(0).value(0).toString() == QLatin1String("Y") || state.value(0).value(1).toString() == QLatin1String("Y"))
            Fail(24011, QStringLiteral("ORA-24011: cannot drop QUEUE, %1.%2 should be stopped first").arg(owner, name));
        dropQueue(owner, name);
        FHost.EndTransaction(true);
        return;
    }
    if (proc == QLatin1String("DROP_QUEUE_TABLE")) {
        // Its own exception queue goes with it; other queues only when forced.
        const auto [owner, name] = queueTable(args[0]);
        // Looks for queues other than the automatic exception queue, since that one alone must not
        // block the drop.
        const auto queues = FHost.Query(QStringLiteral("SELECT NAME FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND QUEUE_TABLE = ?2 AND NAME <> ?3"),
                                        {owner, name, defaultExceptionQueue(name)});
        if (!queues.isEmpty() && !flag(args[1]))
            Fail(24012, QStringLiteral("ORA-24012: cannot drop QUEUE_TABLE, some queues in %1.%2 have not been dropped").arg(owner, name));
        // Now the exception queue is included. With force, queues are removed without the test for
        // being stopped that DROP_QUEUE makes.
        for (const QVariantList& q : FHost.Query(QStringLiteral("SELECT NAME FROM \"KS$QUEUES\" WHERE OWNER = ?1 AND QUEUE_TABLE = ?2"), {owner, name}))
            dropQueue(owner, q.value(0).toString());
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$QUEUE_TABLES\" WHERE OWNER = ?1 AND QUEUE_TABLE = ?2"), {owner, name});
        ddl(QStringLiteral("DROP TABLE %1.%2").arg(Quote(owner), Quote(name)));
        FHost.EndTransaction(true);
        return;
    }
    NotSupported(QStringLiteral("DBMS_AQADM.") + proc);
}

} // namespace dac::standin::plsql
