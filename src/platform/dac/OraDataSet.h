#pragma once
// The datasets of the data-access layer: TOraDataSet (the base) with TOraQuery, TOraTable and
// TOraStoredProc. A dataset runs its SQL text on its session, with ":name" parameters bound and
// "&name" macros expanded on the client, and reads the rows FetchRows at a time (one round trip
// each), or all of them with the FetchAll option. RecordCount counts the rows fetched so far;
// IsFetchedAll tells when the cursor is exhausted.
//
// Column types become field types as follows: VARCHAR2/NVARCHAR2 ftString; CHAR/NCHAR
// ftFixedChar (trailing blanks cut with TrimFixedChar); NUMBER(p,0) ftInteger up to 9 digits,
// ftLargeint up to 18; every other NUMBER and FLOAT ftOraNumber (exact decimal text);
// BINARY_FLOAT/DOUBLE ftFloat; DATE ftDateTime; TIMESTAMP ftOraTimeStamp; TIMESTAMP WITH
// [LOCAL] TIME ZONE ftOraTimeStampTZ; INTERVAL ftOraIntervalYM / ftOraIntervalDS; RAW ftOraRaw
// (ftString with hex text under RawAsString); LONG ftOraLong; LONG RAW ftOraLongRaw; ROWID/UROWID
// ftOraRowId; CLOB/NCLOB ftOraClob, BLOB ftOraBlob, BFILE ftOraBFile, XMLTYPE ftOraXML (all read
// only when a value is first asked for); cursor columns ftCursor (the value is a TOraCursorRef).
// FieldsAsString turns every scalar column into ftString.
//
// Writing edited rows back: a posted edit, insert or delete is sent to the updating table (the
// UpdatingTable property, else the first table of the FROM clause) by the ROWID the row was
// fetched with (a ROWID column of the query), else by KeyFields:
//   update T set "C" = :P1, ... where rowid = :OLD_ROWID        only changed columns of T
//   insert into T ("C", ...) values (:P1, ...) returning rowid into :NEW_ROWID
//   delete from T where rowid = :OLD_ROWID
// Only result columns that are plain columns of T ("name", "t.name", "t.*", also under an alias)
// are written and read again; expressions, pseudo-columns and columns of other tables are
// read-only fields. An update writes only the fields the user set since the edit began.
// The row is locked ("select ... for update nowait", so that a row held by another session fails
// at once with ORA-00054): with lmLockImmediate when editing starts, with lmLockDelayed when the
// change is posted. Each change runs inside "savepoint KESTRIN_WRITE_BACK": an update or delete
// that finds no row ("Record not found"), one by key fields that reaches several rows, or a
// failing re-read is undone to the savepoint and fails, leaving the edit as it was. After an
// update or insert the row is read again from T by its ROWID (an update by key fields: by their
// new values, taken only when they match exactly one row, else ReReadNote says why), so values
// set by the database (defaults, triggers) show. The dataset's AutoCommit (with the session's) commits each change.
//
// A dataset destroyed while open closes silently (no BeforeClose / AfterClose).

#include "platform/dac/OraParams.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"

#include <QPointer>
#include <QStringList>

#include <atomic>

namespace dac {

enum TLockMode { lmNone, lmLockImmediate, lmLockDelayed };

// One table a query reads (TOraDataSet::TablesInfo).
struct TOraTableInfo {
    QString TableName;    // as the text writes it: "scott.emp", "dept", "\"Mixed\"", "hr.\"T\""
    QStringList Name;     // owner (when written) and table as the server names them
    bool IsView = false;  // asked of the dictionary (TablesInfoWithViews)
};

// How every row of an open query names exactly one row of its updating table
// (TOraDataSet::IdentifyRows).
struct TOraRowIdentity {
    enum TBy { None, RowId, Key };
    TBy By = None;
    QString KeyFields;    // the ROWID's result field, or the result fields of all columns of the key (";"-joined)
    QString Reason;       // By None: why the rows cannot be edited and what to add to the select list
};

struct TOraDataSetOptions {
    bool TrimFixedChar = true;      // cut trailing blanks of CHAR values
    bool DeferredLobRead = false;   // LOB content is always read when first asked for
    bool RawAsString = false;       // RAW columns as hex text
    bool FieldsAsString = false;    // every scalar column as text
    bool RequiredFields = true;     // NOT NULL columns make required fields
    bool StrictUpdate = true;       // an update or delete must find its row
};

class TOraDataSet : public db::TDataSet, public TOraSqlText {
    Q_OBJECT
public:
    explicit TOraDataSet(QObject* owner = nullptr);
    ~TOraDataSet() override;

    // --- session
    TOraSession* Session() const { return FSession; }
    void SetSession(TOraSession* session);
    // Called by a session that goes away.
    void DetachSession(TOraSession* session);

    // --- SQL text, parameters and macros (the rest from TOraSqlText)
    // Closes the dataset, and takes the parameters and macros from the new text (those of the
    // same names keep their settings and values).
    void SetSQL(const QString& text);
    void AddSQL(const QString& line);

    // --- running
    // Parses and describes the statement without running it: the field definitions of a
    // query, or the error with ErrorOffset.
    void Prepare();
    void UnPrepare();
    bool Prepared() const { return FPrepared; }
    // Runs the statement: a query is opened, any other statement executed (outputs taken back).
    void Execute();
    void ExecSQL() { Execute(); }
    bool Executing() const { return FExecuting.load(); }
    // Ends the call running on the session, from any thread (ORA-01013 in that call).
    void BreakExec();
    // Opens the dataset on an executed cursor (a ref cursor output, a cursor column).
    void SetCursor(const TOraCursorRef& cursor);
    TOraCursorRef Cursor() const { return FCursorParam; }

    // --- results
    // The statement kind code of the last execution (3 INSERT, 4 SELECT, ...); 0 before.
    int SQLType() const { return FOutcome.SQLType; }
    int GetSQLType() const { return FOutcome.SQLType; }
    // Rows processed by the last statement; for an open query, the rows fetched so far.
    qint64 RowsProcessed() const;
    // Offset in FinalSQL of the last parse error; 0 when none.
    int ErrorOffset() const { return FOutcome.ErrorOffset; }
    // The warning the last statement succeeded with; none when it had none.
    TOraWarning LastWarning() const { return FOutcome.Warning; }
    bool IsQuery() const;

    // --- options
    bool IsFetchAll() const { return FFetchAll; }
    void SetFetchAll(bool v) { FFetchAll = v; }
    // Commit after each statement and each written row (when the session's AutoCommit is on
    // too). Default on.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool v) { FAutoCommit = v; }
    // Rows the server sends ahead with each fetch, and LOB content sent with each locator;
    // 0: the driver's default / none.
    int PrefetchRows() const { return FPrefetchRows; }
    void SetPrefetchRows(int v) { FPrefetchRows = v; }
    int LobPrefetchSize() const { return FLobPrefetchSize; }
    void SetLobPrefetchSize(int v) { FLobPrefetchSize = v; }
    TOraDataSetOptions& Options() { return FOptions; }
    const TOraDataSetOptions& Options() const { return FOptions; }
    // Key of rows for writing back when the query has no ROWID column: "ID" or "A;B".
    QString KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& v) { FKeyFields = v; }
    // The table edits are written to; empty: the first table of the FROM clause.
    QString UpdatingTable() const { return FUpdatingTable; }
    void SetUpdatingTable(const QString& v) { FUpdatingTable = v; }
    TLockMode LockMode() const { return FLockMode; }
    void SetLockMode(TLockMode v) { FLockMode = v; }
    // Empty when the last post read its row back; else why it did not (an edit by key fields
    // whose new values match no row or several): the record then holds the values posted.
    QString ReReadNote() const { return FReReadNote; }
    // The open cursor's columns as the server described them (field i is column i).
    const std::vector<TOraColumn>& DescribedColumns() const { return FColumns; }

    // The field type a column reads into under the given options.
    static db::TFieldType FieldTypeOfColumn(const TOraColumn& column, const TOraDataSetOptions& options);
    // The table a SELECT text reads first ("owner.table", quoted names kept); empty when the
    // text reads from a subquery or has no FROM.
    static QString TableOfSelect(const QString& sql);

    // --- the query's tables (OraTablesInfo.cpp)
    // The tables of the outermost FROM clause of the SQL text, in statement order (joined
    // tables included; subqueries, table functions and tables over a database link left out),
    // each once. No round trip: IsView is false here.
    std::vector<TOraTableInfo> TablesInfo() const;
    // The same with IsView asked of the dictionary (all_objects) on the dataset's session, in
    // one query; the answer is kept while the text stays the same. Raises what the query raises.
    std::vector<TOraTableInfo> TablesInfoWithViews();
    // Whether edits of the open query can each reach exactly one row of its updating table: by
    // that table's ROWID in the select list, else by all columns of its primary key or of one of
    // its unique keys (asked of the dictionary at each call). Nothing else names a row: a
    // join's other tables, an expression or an aggregate, a compound query or a cursor gives
    // None with the reason. Raises nothing; a dictionary that cannot be read leaves only ROWID.
    TOraRowIdentity IdentifyRows();

    // --- events
    std::function<void(TOraDataSet* sender)> BeforeExecute;
    std::function<void(TOraDataSet* sender, bool result)> AfterExecute;

protected:
    // The text sent on open and execute; descendants build their own.
    virtual QString StatementText() const { return FinalSQL(); }
    // Whether unknown-direction parameters are bound input-output (PL/SQL blocks).
    virtual bool IsPLSQLText(const QString& sql) const;
    // Keeps the text without reading its parameters (descendants that make their own).
    void SetSQLText(const QString& text);
    // Called when SetSQL gave the dataset another text.
    virtual void SQLChanged() {}

    void InternalOpen() override;
    void InternalClose() override;
    int FetchRecords(int maxCount) override;
    void InternalPost(db::TRecordData& record, bool isInsert) override;
    void InternalDelete(db::TRecordData& record) override;
    void InternalRefreshRecord(db::TRecordData& record) override;
    void InternalEdit(db::TRecordData& record) override;
    bool CanModifyField(const db::TField* field) const override;
    void InternalRefresh() override;
    QVariant LoadDeferredValue(const db::TField* field, const db::TRecordData& record,
                               const QVariant& locator) override;

    TOraSession* CheckSession() const;
    TOraBinds MakeBinds(const QString& sql) const;
    void TakeOutputs(const TOraBinds& binds);

private:
    void OpenCursor();
    void DefineFields(const std::vector<TOraColumn>& columns);
    // The one conversion of a value of the cursor's column `column` (fetched or read again).
    QVariant ConvertColumnValue(QVariant& value, size_t column) const;
    // Packs fetched rows into the dataset's storage as the driver hands them.
    class TFetchSink;
    void ReleaseStatement();
    // Write-back.
    QString WriteTable() const;
    void MapWriteColumns();
    // The column of the updating table a field writes to; empty for read-only fields.
    QString WriteColumn(const db::TField* field) const;
    void InSavepoint(const std::function<void()>& write);
    QStringList TableColumns();
    QString WhereOfRow(const db::TRecordData& record, TOraBinds& binds) const;
    void LockRow(const QString& table, const QString& where, const TOraBinds& binds);
    // byKey: where names the row by key fields, which may now match no row or several; the
    // record then keeps its values and ReReadNote says why.
    void ReReadRow(db::TRecordData& record, const QString& table, const QString& where,
                   const TOraBinds& keyBinds, bool byKey = false);
    // Runs a statement of the write-back; firstRows, when given, receives up to rowCount of the
    // rows it returns.
    qint64 RunWrite(const QString& sql, TOraBinds& binds, std::vector<TOraRow>* firstRows = nullptr, int rowCount = 1);
    qint64 RunRowWrite(const QString& sql, TOraBinds& binds, bool byRowId);

    QPointer<TOraSession> FSession;
    bool FPrepared = false;
    std::atomic<bool> FExecuting{false};
    TOraRunOutcome FOutcome;
    int FPrefetchRows = 0;
    int FLobPrefetchSize = 0;
    bool FFetchAll = false;
    bool FAutoCommit = true;
    TOraDataSetOptions FOptions;
    QString FKeyFields;
    QString FReReadNote;
    QString FUpdatingTable;
    TLockMode FLockMode = lmNone;

    // The open cursor: a statement of ours, or one handed over (SetCursor / cursor output).
    std::unique_ptr<IOraStatement> FStatement;
    TOraCursorRef FCursor;
    TOraCursorRef FCursorParam;
    IOraStatement* FReader = nullptr;
    std::vector<TOraColumn> FColumns;
    quint64 FGeneration = 0;        // the session connection the cursor belongs to
    std::vector<QString> FWriteColumns;   // per column: the column of the updating table, or empty
    int FRowIdColumn = -1;
    qint64 FFetched = 0;
    QStringList FTableColumns;      // write-back: columns of the updating table (upper case)
    QString FTablesInfoOf;          // the text FTablesInfo (with view flags) belongs to
    std::vector<TOraTableInfo> FTablesInfo;
    QString FTableColumnsOf;
};

class TOraQuery : public TOraDataSet {
    Q_OBJECT
public:
    explicit TOraQuery(QObject* owner = nullptr) : TOraDataSet(owner) {}

    // A condition on the query's rows: a "where" condition without the word, naming the
    // query's result columns. The query then runs as
    //   select * from (<SQL>) where <condition>
    // so the condition holds for any query (aliases, expressions, grouping) while edits are
    // still written back through the query's own text. Setting another condition on an open
    // query describes the new statement first: a condition the server refuses raises and
    // leaves the open cursor, its rows and the old condition as they were; an accepted one
    // runs the query again from its first rows. The same text again does nothing.
    QString FilterSQL() const { return FFilterSQL; }
    void SetFilterSQL(const QString& v);
    // An order of the query's rows on the server: an ORDER BY list without the words, naming
    // the result columns by place or name ("2 DESC, 1"). It takes the place of the text's own
    // top-level ORDER BY in the statement sent (SelectOrderedBy), after a condition; the SQL
    // text itself stays as written. Empty: the text's own order. Set on an open query like
    // FilterSQL: described first (a refused order raises and changes nothing), then run again
    // from the first rows. A new SQL text clears it: places belong to a select list.
    QString OrderSQL() const { return FOrderSQL; }
    void SetOrderSQL(const QString& v);

protected:
    QString StatementText() const override;
    // A new text starts without the condition and order of the last one.
    void SQLChanged() override
    {
        FFilterSQL.clear();
        FOrderSQL.clear();
    }

private:
    QString StatementOf(const QString& condition, const QString& order) const;
    // Runs the query again with another condition and order, when it is open.
    void ChangeStatement(const QString& condition, const QString& order);
    QString FFilterSQL;
    QString FOrderSQL;
};

// All rows of one table (with their ROWID, so they can be edited).
class TOraTable : public TOraDataSet {
    Q_OBJECT
public:
    explicit TOraTable(QObject* owner = nullptr) : TOraDataSet(owner) {}
    QString TableName() const { return FTableName; }
    void SetTableName(const QString& v);
    // "where" condition without the word, and "order by" list without the words.
    QString FilterSQL() const { return FFilterSQL; }
    void SetFilterSQL(const QString& v);
    QString OrderFields() const { return FOrderFields; }
    void SetOrderFields(const QString& v);

private:
    void Rebuild();
    QString FTableName, FFilterSQL, FOrderFields;
};

// A call of a stored procedure or function by name: "proc", "pkg.proc", "owner.pkg.proc".
// The parameters are taken from the dictionary (PrepareSQL) unless they were defined in code;
// a function's result is the parameter "RESULT" (ptResult).
class TOraStoredProc : public TOraDataSet {
    Q_OBJECT
public:
    explicit TOraStoredProc(QObject* owner = nullptr) : TOraDataSet(owner) {}
    QString StoredProcName() const { return FStoredProcName; }
    void SetStoredProcName(const QString& v);
    // Overload number of a packaged procedure; 0: the first.
    int Overload() const { return FOverload; }
    void SetOverload(int v) { FOverload = v; }
    // Reads the arguments from the dictionary into Params and builds the call.
    void PrepareSQL();
    // Runs the call; output parameters receive their values.
    void ExecProc();
    // The PL/SQL block of the call for the current parameters.
    QString CallText() const;

protected:
    QString StatementText() const override { return CallText(); }
    bool IsPLSQLText(const QString&) const override { return true; }

private:
    QString FStoredProcName;
    int FOverload = 0;
};

} // namespace dac
