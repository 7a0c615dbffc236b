#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraNestedTable.h"

#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSelectShape.h"
#include "platform/rtl/TextEncoding.h"

#include <QRegularExpression>

#include <QScopeGuard>

namespace dac {

using namespace db;

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw EDatabaseError(message);
}

QString QuoteName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool IsLobValue(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<TOraLobRef>();
}

const QString kRecordNotFound = QStringLiteral("Record not found: it was changed or deleted by another user");

} // namespace

// ---------------------------------------------------------------------------------------------

TOraDataSet::TOraDataSet(QObject* owner) : TDataSet(owner) {}

TOraDataSet::~TOraDataSet()
{
    // Silent: the handlers of the close events may belong to a form that is gone.
    try {
        CloseSilently();
    } catch (...) {
    }
    ReleaseStatement();
    if (FSession) FSession->UnregisterDataSet(this);
}

void TOraDataSet::SetSession(TOraSession* session)
{
    if (session == FSession) return;
    if (Active()) Close();
    if (FSession) FSession->UnregisterDataSet(this);
    FSession = session;
    if (session) session->RegisterDataSet(this);
}

void TOraDataSet::DetachSession(TOraSession* session)
{
    if (FSession == session) {
        FStatement.reset();
        FCursor.reset();
        FReader = nullptr;
        FSession = nullptr;
    }
}

TOraSession* TOraDataSet::CheckSession() const
{
    if (!FSession) Fail(QStringLiteral("Session is not defined"));
    return FSession;
}

void TOraDataSet::SetSQL(const QString& text)
{
    if (Active()) Close();
    KeepSQL(text, true);
    FPrepared = false;
    FCursorParam.reset();
    FieldDefs().Clear();
    FTableColumnsOf.clear();
    SQLChanged();
}

void TOraDataSet::SetSQLText(const QString& text)
{
    if (Active()) Close();
    KeepSQL(text, false);
    FPrepared = false;
    FieldDefs().Clear();
    FTableColumnsOf.clear();
}

void TOraDataSet::AddSQL(const QString& line)
{
    SetSQL(SQL().isEmpty() ? line : SQL() + u'\n' + line);
}

bool TOraDataSet::IsPLSQLText(const QString& sql) const
{
    const int code = SqlFunctionCodeOf(sql);
    return code == SqlCode::PlSqlBlock || code == SqlCode::Call;
}

bool TOraDataSet::IsQuery() const
{
    return FCursorParam || SqlFunctionCodeOf(StatementText()) == SqlCode::Select;
}

qint64 TOraDataSet::RowsProcessed() const
{
    return Active() && FOutcome.SQLType == SqlCode::Select ? FFetched : FOutcome.RowsProcessed;
}

TOraBinds TOraDataSet::MakeBinds(const QString& sql) const
{
    return BindParams(sql, IsPLSQLText(sql));
}

void TOraDataSet::TakeOutputs(const TOraBinds& binds)
{
    TOraSession* session = FSession;
    TakeOutputParams(binds, [session](const TOraLobRef& lob) {
        return session ? session->ReadLob(lob) : QVariant();
    });
}

void TOraDataSet::BreakExec()
{
    if (TOraSession* s = FSession) s->BreakExec(this);
}

void TOraDataSet::SetCursor(const TOraCursorRef& cursor)
{
    if (Active()) Close();
    FCursorParam = cursor;
}

// ---------------------------------------------------------------------------------------------
// Field types

TFieldType TOraDataSet::FieldTypeOfColumn(const TOraColumn& c, const TOraDataSetOptions& o)
{
    switch (c.TypeCode) {
    case OraType::CLOB: return ftOraClob;
    case OraType::BLOB: return ftOraBlob;
    case OraType::BFILE: return ftOraBFile;
    case OraType::CURSOR: return ftCursor;
    case OraType::NAMED_COLLECTION: return ftDataSet;
    case OraType::NAMED_TYPE:
        return c.TypeName.compare(QLatin1String("XMLTYPE"), Qt::CaseInsensitive) == 0
                       || c.TypeName.endsWith(QLatin1String(".XMLTYPE"), Qt::CaseInsensitive)
                   ? ftOraXML : ftADT;
    default: break;
    }
    if (o.FieldsAsString) return ftString;
    switch (c.TypeCode) {
    case OraType::VARCHAR2: return ftString;
    case OraType::CHAR: return ftFixedChar;
    case OraType::NUMBER:
        if (c.Scale == 0 && c.Precision > 0 && c.Precision <= 9) return ftInteger;
        if (c.Scale == 0 && c.Precision > 0 && c.Precision <= 18) return ftLargeint;
        return ftOraNumber;
    case OraType::INTEGER: return ftLargeint;
    case OraType::BINARY_FLOAT: case OraType::BINARY_DOUBLE: return ftFloat;
    case OraType::LONG: return ftOraLong;
    case OraType::DATE: return ftDateTime;
    case OraType::RAW: return o.RawAsString ? ftString : ftOraRaw;
    case OraType::LONG_RAW: return ftOraLongRaw;
    case OraType::ROWID: case OraType::UROWID: return ftOraRowId;
    case OraType::TIMESTAMP: return ftOraTimeStamp;
    case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ: return ftOraTimeStampTZ;
    case OraType::INTERVAL_YM: return ftOraIntervalYM;
    case OraType::INTERVAL_DS: return ftOraIntervalDS;
    case OraType::BOOLEAN: return ftBoolean;
    case OraType::REF: return ftReference;
    default: return ftString;
    }
}

void AddColumnFieldDef(db::TFieldDefs& defs, const QString& name, const TOraColumn& c,
                       const TOraDataSetOptions& options)
{
    const TFieldType type = TOraDataSet::FieldTypeOfColumn(c, options);
    int size = 0;
    if (type == ftString || type == ftFixedChar) {
        size = c.CharLength > 0 ? c.CharLength : c.Size;
        if (c.TypeCode == OraType::RAW) size = c.Size * 2;
        if (size <= 0) size = 4000;
    } else if (type == ftOraRaw) {
        size = c.Size;
    } else if (type == ftOraRowId) {
        size = c.Size > 0 ? c.Size : 18;
    }
    TFieldDef& def = defs.Add(name, type, size, options.RequiredFields && !c.Nullable && c.TypeCode != OraType::ROWID);
    def.Precision = c.Precision;
    def.Scale = c.Scale;
}

void TOraDataSet::DefineFields(const std::vector<TOraColumn>& columns)
{
    FieldDefs().Clear();
    for (const auto& c : columns) {
        // Repeated names ("select a.id, b.id") get a number, as field names must differ.
        QString name = c.Name;
        for (int k = 1; FieldDefs().IndexOf(name) >= 0; ++k) name = c.Name + u'_' + QString::number(k);
        AddColumnFieldDef(FieldDefs(), name, c, FOptions);
    }
}

QVariant TOraDataSet::ConvertColumnValue(QVariant& v, size_t column) const
{
    if (!v.isValid() || v.isNull()) return QVariant();
    if (IsLobValue(v)) return QVariant::fromValue(TDeferredValue{v});
    if (v.metaType() == QMetaType::fromType<TOraCursorRef>()) {
        // A cursor column's cursor belongs to the connection of the rows it came with.
        if (const TOraCursorRef c = v.value<TOraCursorRef>(); c && !c->LayerGeneration()) c->SetLayerGeneration(FGeneration);
        return std::move(v);
    }
    const TOraColumn* c = column < FColumns.size() ? &FColumns[column] : nullptr;
    if (c && c->TypeCode == OraType::CHAR && FOptions.TrimFixedChar) {
        QString s = v.toString();
        int end = s.size();
        while (end > 0 && s[end - 1] == u' ') --end;
        s.truncate(end);
        return s;
    }
    if (v.typeId() == QMetaType::QByteArray && (FOptions.RawAsString || FOptions.FieldsAsString)
        && c && c->TypeCode == OraType::RAW)
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    return std::move(v);
}

// ---------------------------------------------------------------------------------------------
// Opening and fetching

void TOraDataSet::OpenCursor()
{
    TOraSession* session = CheckSession();
    ReleaseStatement();
    IOraStatement* reader = nullptr;
    if (FCursorParam) {
        // A handed-over cursor keeps the connection it was opened on: after a reconnect it
        // asks to be run again and never reaches the new connection.
        const quint64 opened = FCursorParam->LayerGeneration();
        session->CheckGeneration(opened);
        FCursor = FCursorParam;
        reader = FCursor.get();
        FOutcome.SQLType = SqlCode::Select;
        FGeneration = opened ? opened : session->Generation();
    } else {
        const QString sql = StatementText();
        if (sql.trimmed().isEmpty()) Fail(QStringLiteral("SQL statement is empty"));
        const int code = SqlFunctionCodeOf(sql);
        TOraBinds binds = MakeBinds(sql);
        bool cursorOut = false;
        for (const auto& b : binds)
            if (b.TypeCode == OraType::CURSOR && b.Direction != TOraBindDirection::Input) cursorOut = true;
        if (code != SqlCode::Select && !cursorOut) Fail(QStringLiteral("SQL statement doesn't return rows"));
        TOraSession::TExecResult r;
        TOraExecOptions options;
        options.PrefetchRows = FPrefetchRows;
        options.LobPrefetchSize = FLobPrefetchSize;
        options.DeferLongs = true;   // LONG values, like LOBs, are read when first asked for
        try {
            session->Execute(r, this, tfQExecute, Active() ? clRefresh : clOpen, sql, binds, false,
                             0, options);
        } catch (...) {
            FOutcome.ErrorOffset = r.ErrorOffset;
            FOutcome.SQLType = r.SqlCode ? r.SqlCode : code;
            session->Release(r.Statement);
            throw;
        }
        FOutcome.ErrorOffset = 0;
        FOutcome.SQLType = r.SqlCode;
        FOutcome.RowsProcessed = 0;
        FOutcome.Warning = r.Warning;
        FGeneration = r.Generation;
        TakeOutputs(binds);
        if (code == SqlCode::Select) {
            FStatement = std::move(r.Statement);
            reader = FStatement.get();
        } else {
            session->Release(r.Statement);
            for (const auto& b : binds) {
                if (b.TypeCode != OraType::CURSOR || b.Direction == TOraBindDirection::Input) continue;
                if (TOraParam* p = FindParam(b.Name)) FCursor = p->AsCursor();
                break;
            }
            if (!FCursor) Fail(QStringLiteral("The cursor parameter returned no cursor"));
            reader = FCursor.get();
        }
    }
    session->Locked([&] { FColumns = reader->Columns(); });
    FReader = reader;
    FFetched = 0;
    FRowIdColumn = -1;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const auto& c = FColumns[i];
        if (c.TypeCode == OraType::ROWID || c.TypeCode == OraType::UROWID
            || c.Name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
            FRowIdColumn = int(i);
            break;
        }
    }
}

void TOraDataSet::InternalOpen()
{
    TOraSession::TRun run(FSession, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    OpenCursor();
    DefineFields(FColumns);
    FPrepared = true;
    MapWriteColumns();
    SetCursorExhausted(FReader->Eof());
}

void TOraDataSet::MapWriteColumns()
{
    FWriteColumns.assign(FColumns.size(), QString());
    if (FCursorParam) return;   // a cursor handed over has no text to write back by
    QString table;
    TSelectShape shape;
    try {
        table = WriteTable();
    } catch (const rtl::Exception&) {
        return;
    }
    // The columns are those of the text the user wrote (a filter wraps it unchanged).
    if (!ParseSelectShape(FinalSQL(), shape)) return;
    std::vector<QString> names;
    names.reserve(FColumns.size());
    for (const auto& c : FColumns) names.push_back(c.Name);
    int rowId = -1;
    FWriteColumns = WriteColumnsOfSelect(shape, table, names, [this] { return TableColumns(); }, &rowId);
    // Only the updating table's own ROWID names its rows; another table's would reach a wrong row.
    FRowIdColumn = rowId;
}

QString TOraDataSet::WriteColumn(const TField* field) const
{
    if (!field || field->FieldKind() != fkData || field->DataType() == ftOraRowId) return QString();
    const int i = FieldDefs().IndexOf(field->FieldName());
    return i >= 0 && size_t(i) < FWriteColumns.size() ? FWriteColumns[size_t(i)] : QString();
}

bool TOraDataSet::CanModifyField(const TField* field) const
{
    if (!Active() || field->FieldKind() != fkData) return true;
    return !WriteColumn(field).isEmpty();
}

void TOraDataSet::ReleaseStatement()
{
    FReader = nullptr;
    if (TOraSession* s = FSession) {
        s->Release(FStatement);
        s->Release(FCursor);
    } else {
        FStatement.reset();
        FCursor.reset();
    }
}

void TOraDataSet::InternalClose()
{
    ReleaseStatement();
    FCursorParam.reset();
    FTableColumnsOf.clear();
    FWriteColumns.clear();
}

void TOraDataSet::InternalRefresh()
{
    if (FCursorParam && SQL().trimmed().isEmpty()) return;   // a handed-over cursor cannot run again
    FCursorParam.reset();
    ClearRecords();
    TOraSession::TRun run(FSession, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    OpenCursor();
    SetCursorExhausted(FReader->Eof());
}

QVariant TOraDataSet::LoadDeferredValue(const TField* field, const TRecordData&, const QVariant& locator)
{
    if (!IsLobValue(locator)) return locator;
    TOraSession* session = CheckSession();
    const QVariant v = session->ReadLob(locator.value<TOraLobRef>(), FGeneration);
    if (field && (field->DataType() == ftOraXML || field->DataType() == ftOraClob)
        && v.typeId() == QMetaType::QByteArray)
        return rtl::Utf8Value(v.toByteArray());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Prepare and execute

void TOraDataSet::Prepare()
{
    if (Active()) return;
    TOraSession* session = CheckSession();
    const QString sql = StatementText();
    TOraSession::TExecResult r;
    std::vector<TOraColumn> columns;
    try {
        columns = session->Describe(r, this, sql);
    } catch (...) {
        FOutcome.ErrorOffset = r.ErrorOffset;
        FOutcome.SQLType = r.SqlCode ? r.SqlCode : SqlFunctionCodeOf(sql);
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    FOutcome.ErrorOffset = 0;
    FOutcome.SQLType = r.SqlCode;
    if (!columns.empty()) DefineFields(columns);
    FPrepared = true;
}

void TOraDataSet::UnPrepare()
{
    if (Active()) Close();
    FPrepared = false;
}

void TOraDataSet::Execute()
{
    TOraSession* session = CheckSession();
    if (Active()) Close();
    const QString sql = StatementText();
    const int code = SqlFunctionCodeOf(sql);
    if (BeforeExecute) BeforeExecute(this);
    if (code == SqlCode::Select || FCursorParam) {
        try {
            Open();
        } catch (...) {
            if (AfterExecute) AfterExecute(this, false);
            throw;
        }
        if (AfterExecute) AfterExecute(this, true);
        return;
    }
    TOraSession::TRun run(session, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    TOraBinds binds = MakeBinds(sql);
    ExecuteRecorded(*session, this, sql, binds, FAutoCommit, 0, code, FOutcome,
                    [this] { if (AfterExecute) AfterExecute(this, false); });
    TakeOutputs(binds);
    if (AfterExecute) AfterExecute(this, true);
}

// ---------------------------------------------------------------------------------------------
// Writing rows back

QString TOraDataSet::TableOfSelect(const QString& sql)
{
    return FirstTableOfSelect(sql);
}

QString TOraDataSet::WriteTable() const
{
    const QString table = !FUpdatingTable.isEmpty() ? FUpdatingTable : TableOfSelect(FinalSQL());
    if (table.isEmpty()) Fail(QStringLiteral("Table for updating is not defined"));
    return table;
}

QStringList TOraDataSet::TableColumns()
{
    const QString table = WriteTable();
    if (FTableColumnsOf == table) return FTableColumns;
    TOraSession::TExecResult r;
    std::vector<TOraColumn> columns;
    try {
        columns = CheckSession()->Describe(r, this, QStringLiteral("select * from ") + table);
    } catch (...) {
        CheckSession()->Release(r.Statement);
        throw;
    }
    CheckSession()->Release(r.Statement);
    FTableColumns.clear();
    for (const auto& c : columns) FTableColumns << c.Name;
    FTableColumnsOf = table;
    return FTableColumns;
}

namespace {

TOraBind FieldBind(const TField* field, const QString& name, const QVariant& value)
{
    TOraBind b;
    b.Name = name;
    b.TypeCode = TOraParam::OraTypeOf(field->DataType(), value);
    if (b.TypeCode == OraType::BOOLEAN) b.TypeCode = OraType::NUMBER;   // no BOOLEAN in SQL
    if (field->DataType() == ftOraRowId) b.TypeCode = OraType::VARCHAR2;
    b.Value = value;
    if (value.typeId() == QMetaType::Bool) b.Value = qlonglong(value.toBool() ? 1 : 0);
    if (value.typeId() == QMetaType::QDate) b.Value = QVariant::fromValue(db::TCalendarValue::FromDate(value.toDate()));
    b.IsNull = !value.isValid() || value.isNull();
    if (b.IsNull) b.Value = QVariant();
    return b;
}

} // namespace

QString TOraDataSet::WhereOfRow(const TRecordData& record, TOraBinds& binds) const
{
    if (record.Extra.isValid() && !record.Extra.toString().isEmpty()) {
        TOraBind b;
        b.Name = QStringLiteral("OLD_ROWID");
        b.TypeCode = OraType::VARCHAR2;
        b.Value = record.Extra.toString();
        b.IsNull = false;
        binds.push_back(b);
        return QStringLiteral("rowid = :OLD_ROWID");
    }
    QStringList keys = FKeyFields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    if (keys.isEmpty())
        Fail(QStringLiteral("Cannot identify the row in %1: the query has no ROWID column and no key fields")
                 .arg(WriteTable()));
    QStringList terms;
    int n = 0;
    for (QString key : keys) {
        key = key.trimmed();
        const TField* f = FieldByName(key);
        const QVariant v = record.Values.value(f->Index());
        const QString column = WriteColumn(f).isEmpty() ? f->FieldName() : WriteColumn(f);
        if (!v.isValid() || v.isNull()) {
            terms << QuoteName(column) + QStringLiteral(" is null");
            continue;
        }
        const QString bind = QStringLiteral("OLD_%1").arg(++n);
        terms << QuoteName(column) + QStringLiteral(" = :") + bind;
        binds.push_back(FieldBind(f, bind, v));
    }
    return terms.join(QStringLiteral(" and "));
}

qint64 TOraDataSet::RunRowWrite(const QString& sql, TOraBinds& binds, bool byRowId)
{
    const qint64 rows = RunWrite(sql, binds);
    // Key fields need not be unique: a change that reaches more than one row is taken back
    // (by the savepoint of the write-back).
    if (!byRowId && rows > 1)
        Fail(QStringLiteral("The key fields %1 match %2 rows; nothing was changed").arg(FKeyFields).arg(rows));
    if (rows == 0 && FOptions.StrictUpdate) Fail(kRecordNotFound);
    return rows;
}

void TOraDataSet::InSavepoint(const std::function<void()>& write)
{
    // Whatever fails (the write, a check, the re-read), the transaction is as it was before:
    // a failed post leaves nothing for a later commit, and posting again does not repeat it.
    TOraBinds none;
    RunWrite(QStringLiteral("savepoint KESTRIN_WRITE_BACK"), none);
    try {
        write();
    } catch (...) {
        try {
            RunWrite(QStringLiteral("rollback to savepoint KESTRIN_WRITE_BACK"), none);
        } catch (const rtl::Exception&) {
            // the first error is the one to report
        }
        throw;
    }
}

qint64 TOraDataSet::RunWrite(const QString& sql, TOraBinds& binds, std::vector<TOraRow>* firstRows, int rowCount)
{
    TOraSession* session = CheckSession();
    TOraSession::TExecResult r;
    try {
        session->Execute(r, this, tfStmt, clApply, sql, binds, false);
        if (firstRows) session->Fetch(r.Statement.get(), rowCount, *firstRows, r.Generation, this);
    } catch (...) {
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    return r.RowsProcessed;
}

void TOraDataSet::LockRow(const QString& table, const QString& where, const TOraBinds& keyBinds)
{
    TOraBinds binds = keyBinds;
    std::vector<TOraRow> rows;
    RunWrite(QStringLiteral("select 1 from %1 where %2 for update nowait").arg(table, where), binds, &rows);
    if (rows.empty() && FOptions.StrictUpdate) Fail(kRecordNotFound);
}

void TOraDataSet::ReReadRow(TRecordData& record, const QString& table, const QString& where,
                            const TOraBinds& keyBinds, bool byKey)
{
    CheckSession();
    // Only plain columns of the table are read again, each into its own field.
    QList<TField*> fields;
    QList<int> defs;
    QStringList names;
    for (TField* f : Fields()) {
        const QString column = WriteColumn(f);
        if (column.isEmpty()) continue;
        fields << f;
        defs << FieldDefs().IndexOf(f->FieldName());
        names << QuoteName(column);
    }
    if (fields.isEmpty()) return;
    TOraBinds binds = keyBinds;
    std::vector<TOraRow> rows;
    RunWrite(QStringLiteral("select %1 from %2 where %3").arg(names.join(QStringLiteral(", ")), table, where), binds,
             &rows, byKey ? 2 : 1);
    // Key values as posted need not name one row any more (a NULL in a unique key, a trigger
    // that changed the key): no other row's values are taken; the record keeps what was posted.
    if (byKey && rows.size() != 1) {
        FReReadNote = rows.empty()
                          ? QStringLiteral("The row was written but not read again: its new key values (%1) match no row of %2.")
                                .arg(FKeyFields, table)
                          : QStringLiteral("The row was written but not read again: its new key values (%1) match more than one row of %2.")
                                .arg(FKeyFields, table);
        return;
    }
    if (rows.empty()) Fail(kRecordNotFound);
    TOraRow& row = rows.front();
    for (int i = 0; i < fields.size(); ++i) {
        QVariant v = size_t(i) < row.size() ? row[size_t(i)] : QVariant();
        record.Values.set(fields[i]->Index(), fields[i]->ConvertValue(ConvertColumnValue(v, size_t(defs[i]))));
    }
}

void TOraDataSet::InternalEdit(TRecordData& record)
{
    if (FLockMode != lmLockImmediate) return;
    // The row is locked as editing starts, so that a row held by another session is
    // reported now (ORA-00054) and not after the user's typing.
    TOraBinds keyBinds;
    const QString where = WhereOfRow(record, keyBinds);
    LockRow(WriteTable(), where, keyBinds);
}

void TOraDataSet::InternalPost(TRecordData& record, bool isInsert)
{
    FReReadNote.clear();
    const QString table = WriteTable();
    if (!isInsert) {
        const TRecordData* orig = EditOriginal();
        const TRecordData& old = orig ? *orig : record;
        TOraBinds keyBinds;
        const QString where = WhereOfRow(old, keyBinds);
        TOraBinds binds;
        QStringList sets;
        // Only what the user set is written: a value merely read (a LOB loaded into the
        // buffer) is never written back.
        for (TField* f : Fields()) {
            const QString column = WriteColumn(f);
            if (column.isEmpty() || f->ReadOnly() || !FieldModified(f)) continue;
            const QString bind = QStringLiteral("P%1").arg(sets.size() + 1);
            sets << QuoteName(column) + QStringLiteral(" = :") + bind;
            binds.push_back(FieldBind(f, bind, record.Values.value(f->Index())));
        }
        if (sets.isEmpty()) return;
        for (const auto& k : keyBinds) binds.push_back(k);
        InSavepoint([&] {
            if (FLockMode == lmLockDelayed) LockRow(table, where, keyBinds);
            RunRowWrite(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where),
                        binds, old.Extra.isValid());
            if (record.Extra.isValid()) {
                ReReadRow(record, table, where, keyBinds);
            } else {
                TOraBinds newKey;
                const QString newWhere = WhereOfRow(record, newKey);
                ReReadRow(record, table, newWhere, newKey, true);
            }
        });
        if (FAutoCommit && CheckSession()->AutoCommit()) CheckSession()->Commit();
        return;
    }
    QStringList names, values;
    TOraBinds binds;
    for (TField* f : Fields()) {
        const QString column = WriteColumn(f);
        if (column.isEmpty() || f->ReadOnly()) continue;
        const QVariant v = record.Values.value(f->Index());
        if (!v.isValid() || v.isNull()) continue;
        const QString bind = QStringLiteral("P%1").arg(names.size() + 1);
        names << QuoteName(column);
        values << u':' + bind;
        binds.push_back(FieldBind(f, bind, v));
    }
    if (names.isEmpty()) {
        const QStringList columns = TableColumns();
        if (columns.isEmpty()) Fail(QStringLiteral("Table %1 has no columns").arg(table));
        names << QuoteName(columns.first());
        values << QStringLiteral("null");
    }
    TOraBind rid;
    rid.Name = QStringLiteral("NEW_ROWID");
    rid.TypeCode = OraType::VARCHAR2;
    rid.Direction = TOraBindDirection::Output;
    rid.Size = 4000;
    binds.push_back(rid);
    TRecordData written = record;
    InSavepoint([&] {
        RunWrite(QStringLiteral("insert into %1 (%2) values (%3) returning rowid into :NEW_ROWID")
                     .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                 binds);
        const QString rowId = binds.back().Value.toString();
        if (rowId.isEmpty()) return;
        written.Extra = rowId;
        if (FRowIdColumn >= 0 && FRowIdColumn < FieldDefs().Count())
            if (TField* f = FindField(FieldDefs()[FRowIdColumn].Name)) written.Values.set(f->Index(), rowId);
        TOraBinds key;
        const QString where = WhereOfRow(written, key);
        ReReadRow(written, table, where, key);
    });
    record = std::move(written);
    if (FAutoCommit && CheckSession()->AutoCommit()) CheckSession()->Commit();
}

void TOraDataSet::InternalDelete(TRecordData& record)
{
    const QString table = WriteTable();
    TOraBinds binds;
    const QString where = WhereOfRow(record, binds);
    InSavepoint([&] {
        if (FLockMode != lmNone) LockRow(table, where, binds);
        RunRowWrite(QStringLiteral("delete from %1 where %2").arg(table, where), binds, record.Extra.isValid());
    });
    if (FAutoCommit && CheckSession()->AutoCommit()) CheckSession()->Commit();
}

void TOraDataSet::InternalRefreshRecord(TRecordData& record)
{
    const QString table = WriteTable();
    TOraBinds binds;
    const QString where = WhereOfRow(record, binds);
    ReReadRow(record, table, where, binds);
}

// ---------------------------------------------------------------------------------------------
// TOraQuery

QString TOraQuery::StatementOf(const QString& condition, const QString& order) const
{
    QString sql = FinalSQL();
    if (Cursor()) return sql;
    if (!condition.trimmed().isEmpty()) {
        while (!sql.isEmpty() && (sql.back().isSpace() || sql.back() == u';')) sql.chop(1);
        // Line breaks keep a trailing line comment of the text from swallowing the rest.
        sql = QStringLiteral("select * from (\n") + sql + QStringLiteral("\n) where ") + condition;
    }
    // The order goes outside a condition's wrapping, so it orders the rows the condition keeps.
    return SelectOrderedBy(sql, order);
}

QString TOraQuery::StatementText() const
{
    return StatementOf(FFilterSQL, FOrderSQL);
}

void TOraQuery::SetFilterSQL(const QString& v)
{
    if (v == FFilterSQL) return;
    if (Cursor() && !v.trimmed().isEmpty()) Fail(QStringLiteral("A cursor cannot be filtered on the server"));
    ChangeStatement(v, FOrderSQL);
}

void TOraQuery::SetOrderSQL(const QString& v)
{
    if (v == FOrderSQL) return;
    // A block that opens a cursor has no select list to order.
    if (!v.trimmed().isEmpty() && (Cursor() || SqlFunctionCodeOf(FinalSQL()) != SqlCode::Select))
        Fail(QStringLiteral("A cursor cannot be sorted on the server"));
    ChangeStatement(FFilterSQL, v);
}

void TOraQuery::ChangeStatement(const QString& condition, const QString& order)
{
    if (!Active()) {
        FFilterSQL = condition;
        FOrderSQL = order;
        return;
    }
    // Described before the open cursor is given up: a refused statement changes nothing.
    TOraSession* session = CheckSession();
    const QString sql = StatementOf(condition, order);
    TOraSession::TExecResult r;
    try {
        session->Describe(r, this, sql);
    } catch (...) {
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    const QString oldCondition = FFilterSQL, oldOrder = FOrderSQL;
    FFilterSQL = condition;
    FOrderSQL = order;
    Close();
    try {
        Open();
    } catch (...) {
        // The rows shown are gone with the cursor; running the old statement again would
        // repeat them, so the query stays closed with its old condition and order.
        FFilterSQL = oldCondition;
        FOrderSQL = oldOrder;
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// TOraTable

void TOraTable::SetTableName(const QString& v) { FTableName = v; Rebuild(); }
void TOraTable::SetFilterSQL(const QString& v) { FFilterSQL = v; Rebuild(); }
void TOraTable::SetOrderFields(const QString& v) { FOrderFields = v; Rebuild(); }

void TOraTable::Rebuild()
{
    QString sql;
    if (!FTableName.isEmpty()) {
        sql = QStringLiteral("select t.rowid, t.* from %1 t").arg(FTableName);
        if (!FFilterSQL.trimmed().isEmpty()) sql += QStringLiteral(" where ") + FFilterSQL;
        if (!FOrderFields.trimmed().isEmpty()) sql += QStringLiteral(" order by ") + FOrderFields;
    }
    SetSQL(sql);
    SetUpdatingTable(FTableName);
}

} // namespace dac

// ---------------------------------------------------------------------------------------------
// TOraStoredProc

namespace dac {

void TOraStoredProc::SetStoredProcName(const QString& v)
{
    if (Active()) Close();
    FStoredProcName = v.trimmed();
    Params().Clear();
    SetSQLText(QString());
}

namespace {

// A part of a dotted name as the dictionary holds it: unquoted upper-cased, quoted kept.
QString DictName(const QString& part)
{
    const QString p = part.trimmed();
    if (p.size() >= 2 && p.startsWith(u'"') && p.endsWith(u'"')) return p.mid(1, p.size() - 2);
    return p.toUpper();
}

TFieldType ArgumentFieldType(const QString& dataType)
{
    const QString t = dataType.toUpper();
    if (t == QLatin1String("CHAR") || t == QLatin1String("NCHAR")) return ftFixedChar;
    if (t == QLatin1String("NUMBER") || t == QLatin1String("FLOAT") || t == QLatin1String("BINARY_INTEGER")
        || t == QLatin1String("PLS_INTEGER") || t == QLatin1String("INTEGER"))
        return ftOraNumber;
    if (t == QLatin1String("BINARY_FLOAT") || t == QLatin1String("BINARY_DOUBLE")) return ftFloat;
    if (t == QLatin1String("DATE")) return ftDateTime;
    if (t.startsWith(QLatin1String("TIMESTAMP"))) return t.contains(QLatin1String("ZONE")) ? ftOraTimeStampTZ : ftOraTimeStamp;
    if (t == QLatin1String("CLOB") || t == QLatin1String("NCLOB")) return ftOraClob;
    if (t == QLatin1String("BLOB")) return ftOraBlob;
    if (t == QLatin1String("RAW")) return ftOraRaw;
    if (t == QLatin1String("REF CURSOR")) return ftCursor;
    if (t == QLatin1String("PL/SQL BOOLEAN") || t == QLatin1String("BOOLEAN")) return ftBoolean;
    return ftString;
}

} // namespace

void TOraStoredProc::PrepareSQL()
{
    if (FStoredProcName.isEmpty()) throw EDatabaseError(QStringLiteral("Stored procedure name is not defined"));
    TOraSession* session = CheckSession();
    const QStringList parts = FStoredProcName.split(u'.');
    if (parts.size() > 3) throw EDatabaseError(QStringLiteral("Invalid stored procedure name: %1").arg(FStoredProcName));
    // Which owner and package the name means: "proc" (own schema), "pkg.proc" (own package, or
    // another owner's procedure), "owner.pkg.proc".
    QString where;
    TOraBinds binds;
    auto bind = [&](const QString& name, const QString& value) {
        TOraBind b;
        b.Name = name;
        b.Value = value;
        b.IsNull = false;
        binds.push_back(b);
    };
    const QString schema = QStringLiteral("sys_context('USERENV', 'CURRENT_SCHEMA')");
    bind(QStringLiteral("N"), DictName(parts.last()));
    if (parts.size() == 1) {
        where = QStringLiteral("owner = %1 and package_name is null").arg(schema);
    } else if (parts.size() == 2) {
        bind(QStringLiteral("A"), DictName(parts[0]));
        where = QStringLiteral("((owner = %1 and package_name = :A) or (owner = :A and package_name is null))").arg(schema);
    } else {
        bind(QStringLiteral("A"), DictName(parts[0]));
        bind(QStringLiteral("B"), DictName(parts[1]));
        where = QStringLiteral("owner = :A and package_name = :B");
    }
    const QString sql =
        QStringLiteral("select argument_name, position, in_out, data_type, data_length, nvl(overload, 0) "
                       "from sys.all_arguments where object_name = :N and %1 and data_level = 0 "
                       "order by nvl(overload, 0), sequence").arg(where);
    TOraSession::TExecResult r;
    std::vector<TOraRow> rows;
    try {
        session->Execute(r, this, tfService, clServiceQuery, sql, binds, false);
        while (!r.Statement->Eof() && session->Fetch(r.Statement.get(), 100, rows, 0, this) > 0) {}
    } catch (...) {
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    // The chosen overload: the one asked for, else the first.
    int overload = -1;
    for (const auto& row : rows) {
        const int o = row.size() > 5 ? row[5].toInt() : 0;
        if (FOverload > 0 ? o == FOverload : overload < 0) { overload = o; break; }
    }
    if (rows.empty() || overload < 0)
        throw EDatabaseError(QStringLiteral("Stored procedure %1 not found").arg(FStoredProcName));
    Params().Clear();
    for (const auto& row : rows) {
        if (row.size() < 6 || row[5].toInt() != overload) continue;
        const QString name = row[0].toString();
        const int position = row[1].toInt();
        if (name.isEmpty() && position != 0) continue;   // a procedure without arguments
        const QString inOut = row[2].toString().toUpper();
        TParamType type = ptInput;
        if (position == 0 && name.isEmpty()) type = ptResult;
        else if (inOut == QLatin1String("OUT")) type = ptOutput;
        else if (inOut == QLatin1String("IN/OUT")) type = ptInputOutput;
        TOraParam* p = Params().CreateParam(ArgumentFieldType(row[3].toString()),
                                            type == ptResult ? QStringLiteral("RESULT") : name, type);
        if (row[4].isValid()) p->SetSize(row[4].toInt());
    }
    SetSQLText(CallText());
}

QString TOraStoredProc::CallText() const
{
    if (FStoredProcName.isEmpty()) return QString();
    QString result;
    QStringList args;
    for (int i = 0; i < Params().Count(); ++i) {
        const TOraParam* p = Params()[i];
        if (p->ParamType() == ptResult) { result = QStringLiteral(":") + p->Name() + QStringLiteral(" := "); continue; }
        args << QStringLiteral("%1 => :%1").arg(p->Name());
    }
    QString call = QStringLiteral("begin ") + result + FStoredProcName;
    if (!args.isEmpty()) call += u'(' + args.join(QStringLiteral(", ")) + u')';
    return call + QStringLiteral("; end;");
}

void TOraStoredProc::ExecProc()
{
    if (Params().Count() == 0) PrepareSQL();
    Execute();
}

} // namespace dac
