// The fake client library: statements, binds, defines, fetches, LOBs and date and time values.

#include "FakeOciHandles.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace fakeoci::impl;

extern "C" {

// Answers OCI statement, LOB, date and interval calls from scripted answers in the shared state
// F(), with no server behind them. The opaque OCI pointers are the fake's own structs, so every
// call starts by casting them back. Prepare only stores the SQL; bind and define only store
// pointers into the caller's buffers, which must therefore outlive the execute or fetch that uses
// them. Execute looks the SQL text up in F().Answers, copies the answer into the statement,
// records the bind values and applies the outcome; fetch then writes the copied rows through the
// defines. Calls that touch statements or LOB content hold F().Lock.
sword OCIStmtPrepare2(OCISvcCtx* svc, OCIStmt** stmt, OCIError*, const OraText* text, ub4 length, const OraText*,
                      ub4, ub4, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = new FStmt;
    s->Svc = reinterpret_cast<FSvc*>(svc);
    s->Sql = QString::fromUtf8(reinterpret_cast<const char*>(text), int(length));
    *stmt = reinterpret_cast<OCIStmt*>(s);
    return OCI_SUCCESS;
}

// Frees the statement together with the implicit result cursors handed out from it, so a cursor
// from OCIStmtGetNextResult must not be used after its parent is released. The call is logged
// first because the log line needs the SQL of the statement being deleted.
sword OCIStmtRelease(OCIStmt* stmt, OCIError*, const OraText*, ub4, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    F().Calls << QStringLiteral("OCIStmtRelease ") + s->Sql;
    for (FStmt* h : s->Handed) delete h;
    delete s;
    return OCI_SUCCESS;
}

// Lists the distinct bind names in order of first use, as BindNamesOf finds them. Repeated names
// are already folded there, so the duplicate flags are always zero, and no indicator names or bind
// handles are reported.
sword OCIStmtGetBindInfo(OCIStmt* stmt, OCIError*, ub4 size, ub4 start, sb4* found, OraText* names[], ub1 nameLens[],
                         OraText* indNames[], ub1 indNameLens[], ub1 duplicates[], OCIBind** binds[])
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    // The caller gets bare pointers to the names, so their bytes must live on after the return.
    // They stay valid until the same thread asks again and the list is cleared. Growing the vector
    // does not move the bytes, as each QByteArray keeps them in its own heap block.
    static thread_local std::vector<QByteArray> keep;
    keep.clear();
    const QStringList all = BindNamesOf(s->Sql);
    // start counts from 1. When the names outnumber the caller's arrays, the total is returned
    // negated: 5 names into arrays of 3 give -5 with 3 entries filled, which tells the caller to
    // ask again with more room.
    if (all.isEmpty() || start > ub4(all.size())) { *found = 0; return OCI_NO_DATA; }
    *found = all.size() > int(size) ? -all.size() : all.size();
    ub4 k = 0;
    for (ub4 i = start - 1; i < ub4(all.size()) && k < size; ++i, ++k) {
        keep.push_back(all[int(i)].toUtf8());
        names[k] = reinterpret_cast<OraText*>(keep.back().data());
        nameLens[k] = ub1(keep.back().size());
        indNames[k] = nullptr;
        indNameLens[k] = 0;
        duplicates[k] = 0;
        binds[k] = nullptr;
    }
    return OCI_SUCCESS;
}

// Nothing is read here: OCIStmtExecute takes the input values through the stored pointers and
// writes output values back through them.
sword OCIBindByName2(OCIStmt* stmt, OCIBind** bind, OCIError*, const OraText* placeholder, sb4 length, void* value,
                     sb8 size, ub2 dty, void* ind, ub4* lens, ub2* rcodes, ub4, ub4*, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    QString name = QString::fromUtf8(reinterpret_cast<const char*>(placeholder), length).toUpper();
    // The placeholder may come with or without its colon. Both forms end as the same upper-case
    // key, so ":id" and "ID" name one bind, and the key matches what BindNamesOf yields.
    if (name.startsWith(u':')) name.remove(0, 1);
    FBind*& b = s->Binds[name];
    // Binding a name again reuses its FBind, so a handle the caller already holds stays valid and
    // simply points at the new buffer.
    if (!b) b = new FBind;
    b->Name = name;
    b->Value = value;
    b->Size = size;
    b->Dty = dty;
    b->Ind = static_cast<sb2*>(ind);
    b->Len = lens;
    b->RCode = rcodes;
    *bind = reinterpret_cast<OCIBind*>(b);
    return OCI_SUCCESS;
}

// Positions count from 1, and defining a position again overwrites the same FDefine. Rows are
// written only by OCIStmtFetch2, at a stride of size bytes per row.
sword OCIDefineByPos2(OCIStmt* stmt, OCIDefine** define, OCIError*, ub4 position, void* value, sb8 size, ub2 dty,
                      void* ind, ub4* lens, ub2* rcodes, ub4 mode)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    FDefine*& d = s->Defines[position];
    if (!d) d = new FDefine;
    d->Value = value;
    d->Size = size;
    d->Dty = dty;
    d->Ind = static_cast<sb2*>(ind);
    d->Len = lens;
    d->RCode = rcodes;
    d->Dynamic = (mode & OCI_DYNAMIC_FETCH) != 0;
    // A new define drops the earlier callback, so a dynamic define needs OCIDefineDynamic after
    // every OCIDefineByPos2 and before the next fetch.
    d->Callback = nullptr;
    *define = reinterpret_cast<OCIDefine*>(d);
    F().Calls << QStringLiteral("OCIDefineByPos2 %1 dty=%2").arg(position).arg(dty);
    return OCI_SUCCESS;
}

// Accepts a callback only for a position defined with OCI_DYNAMIC_FETCH; PutPieces calls it later
// for each row, passing ctx back unchanged.
sword OCIDefineDynamic(OCIDefine* define, OCIError* err, void* ctx, OCICallbackDefine callback)
{
    std::lock_guard l(F().Lock);
    auto* d = reinterpret_cast<FDefine*>(define);
    if (!d->Dynamic) return Fail(err, 24304, QStringLiteral("ORA-24304: datatype not allowed for this call"));
    d->Context = ctx;
    d->Callback = callback;
    return OCI_SUCCESS;
}

// Plays the scripted outcome in a fixed order: lost connection, describe error, describe only,
// bind checks, blocking, connection loss, plain error, and then success. The order decides which
// error wins when a script sets several. The lock is a unique_lock because the blocking case has
// to give it up while waiting.
sword OCIStmtExecute(OCISvcCtx* svcHandle, OCIStmt* stmt, OCIError* err, ub4 iters, ub4, const OCISnapshot*,
                     OCISnapshot*, ub4 mode)
{
    std::unique_lock l(F().Lock);
    auto* svc = reinterpret_cast<FSvc*>(svcHandle);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    F().Calls << QStringLiteral("OCIStmtExecute %1 iters=%2 mode=%3").arg(s->Sql).arg(iters).arg(mode);
    sword rc;
    if (Gone(svc, err, rc)) return rc;
    const auto found = F().Answers.find(s->Sql);
    // The answer is copied, so later fetches keep reading the same rows even if the script for
    // this SQL changes. Text without a script gets a default answer: a query then fails with 942
    // further down, while other statements go on.
    s->Answer = found != F().Answers.end() ? found->second : fakeoci::TAnswer();
    const fakeoci::TAnswer& a = s->Answer;
    const ub2 type = StatementTypeOf(s->Sql);
    s->ErrorOffset = 0;
    s->RowCount = 0;
    s->RowsFetched = 0;
    // Cleared before anything can fail, so a fetch after a failed execute reports 24338 instead of
    // serving rows of the previous run.
    s->Executed = false;
    auto* e = reinterpret_cast<FErr*>(err);
    e->Batch.clear();
    s->BatchErrors = 0;

    // Tested before the describe branch, so such an error hits both a describe-only call and a
    // full execute. The offset is kept on the statement, apart from the error handle.
    if (a.ErrorCode && a.ErrorAtDescribe) {
        s->ErrorOffset = ub2(a.ErrorOffset);
        return Fail(err, a.ErrorCode, a.ErrorText);
    }
    if (mode & OCI_DESCRIBE_ONLY) {
        if (type == 1 && found == F().Answers.end()) return Fail(err, 942);
        s->Described = true;
        return OCI_SUCCESS;
    }
    // Every name of the text must be bound.
    fakeoci::TExecution ex;
    ex.Sql = s->Sql;
    ex.Iterations = iters;
    ex.Mode = mode;
    // A query is executed once whatever iters says, and iters of 0 for another statement still
    // counts as one iteration. Both the bind capture and the DML loop below rely on this count.
    const ub4 count = type == 1 ? 1 : std::max<ub4>(iters, 1);
    for (const QString& name : BindNamesOf(s->Sql)) {
        const auto it = s->Binds.find(name);
        if (it == s->Binds.end()) return Fail(err, 1008);
        fakeoci::TBindSeen seen;
        seen.Name = name;
        seen.Dty = it->second->Dty;
        seen.National = it->second->National;
        // An object bind's instance goes out only: seen as null.
        if (it->second->Dty == SQLT_NTY && !it->second->ObjectType) return Fail(err, 21560);
        for (ub4 i = 0; i < count; ++i)
            seen.Values.push_back(it->second->Dty == SQLT_NTY ? QVariant()
                                                              : Take(it->second->Dty, it->second->Value, it->second->Size,
                                                                     it->second->Ind, it->second->Len, i));
        ex.Binds.push_back(seen);
    }
    // Recorded before the scripted failures, so an execution that is then cancelled, loses its
    // connection or fails still appears in the list. One rejected for a missing bind does not.
    F().Executions.push_back(ex);

    if (a.BlockUntilBreak) {
        ++F().Running;
        // wait_for releases the lock while it sleeps, which lets another thread enter the fake and
        // request the break. Running is raised for just this time. A break requested before the
        // wait began ends it at once.
        const bool broken = F().Wake.wait_for(l, std::chrono::seconds(10), [&] { return svc->BreakRequested; });
        --F().Running;
        // The request is used up here; left set, it would cancel the next blocking execute on this
        // service as well.
        svc->BreakRequested = false;
        if (broken) return Fail(err, 1013);
        return Fail(err, 3156, QStringLiteral("ORA-03156: OCI call timed out (the fake waited 10 s for a break)"));
    }
    // LoseNextExecute works once and for whichever statement comes next. The losing call itself
    // reports 3113; since Lost stays set on the server, later calls that ask Gone get 3114.
    if (a.LoseConnection || F().LoseNextExecute) {
        F().LoseNextExecute = false;
        svc->Server->Lost = true;
        return Fail(err, 3113);
    }
    // An error without listed iterations fails the whole call. With a list, it belongs to those
    // iterations only and is handled in the loop below.
    if (a.ErrorCode && a.FailingIterations.empty()) return Fail(err, a.ErrorCode, a.ErrorText);
    if (type == 1 && found == F().Answers.end()) return Fail(err, 942);

    s->FnCode = ub2(a.FunctionCode ? a.FunctionCode : FunctionCodeOf(type));
    if (type == 1) {
        s->Executed = true;
        // A query produces no rows yet; it only rewinds the cursor for OCIStmtFetch2.
        s->NextRow = 0;
        return OCI_SUCCESS;
    }
    // DML, PL/SQL and the rest.
    ub4 done = 0;
    // RowCount of the answer counts per iteration. With 5 iterations, RowCount 1 and iteration 2
    // failing, batch mode skips that one and ends with 4 rows and one batch error. Without
    // OCI_BATCH_ERRORS the call stops there with 2 rows, those of iterations 0 and 1.
    for (ub4 i = 0; i < count; ++i) {
        const bool fails = std::find(a.FailingIterations.begin(), a.FailingIterations.end(), int(i)) != a.FailingIterations.end();
        if (fails) {
            if (!(mode & OCI_BATCH_ERRORS)) {
                s->RowCount = done;
                return Fail(err, a.ErrorCode, a.ErrorText);
            }
            FErr batch;
            batch.Code = a.ErrorCode;
            batch.Text = a.ErrorText.isEmpty() ? ErrorTextOf(a.ErrorCode) : a.ErrorText;
            // The row is the zero-based iteration, which lets the caller match the error to its
            // entry in the bind arrays.
            batch.Row = i;
            e->Batch.push_back(batch);
            continue;
        }
        done += ub4(a.RowCount);
    }
    s->RowCount = done;
    s->BatchErrors = ub4(e->Batch.size());
    for (const auto& [name, value] : a.Out) {
        const auto it = s->Binds.find(name);
        // Out names must be spelled as the bind keys are, in upper case without a colon. A name
        // that was not bound is passed over, so one script can serve callers that bind fewer
        // outputs.
        if (it == s->Binds.end()) continue;
        if (it->second->Dty == SQLT_NTY) {
            if (const sword rc = PutBoundObject(value, *it->second, err); rc != OCI_SUCCESS) return rc;
            continue;
        }
        // Output goes to element 0 only, even when the statement ran for several iterations.
        Put(value, it->second->Dty, it->second->Value, it->second->Size, it->second->Ind, it->second->Len,
            it->second->RCode, 0, svc);
    }
    for (const QString& key : a.ImplicitResults) s->Implicit.push_back(CursorFor(key, svc));
    // Types 2 to 4 are UPDATE, DELETE and INSERT, and 16 is MERGE. PL/SQL blocks do not open a
    // transaction here.
    if (type >= 2 && type <= 4) svc->Session->InTransaction = true;
    if (type == 16) svc->Session->InTransaction = true;
    // Must follow the lines that open the transaction, or a committed DML would leave the session
    // marked as still in one.
    if (mode & OCI_COMMIT_ON_SUCCESS) {
        svc->Session->InTransaction = false;
        F().Calls << QStringLiteral("commit on success");
    }
    // Batch errors take precedence over a scripted warning. Both return success with info, so the
    // rows and output values already stored remain usable.
    if (!e->Batch.empty()) return Info(err, 24381);
    if (a.WarningCode) return Info(err, a.WarningCode, a.WarningText);
    return OCI_SUCCESS;
}

// Continues from NextRow, so successive calls walk through the rows. With 5 rows fetched 2 at a
// time, the calls deliver 2, 2 and 1, the last with OCI_NO_DATA. With 4 rows the second call still
// succeeds, and only a third reports the end, with no rows.
sword OCIStmtFetch2(OCIStmt* stmt, OCIError* err, ub4 rows, ub2, sb4, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    F().Calls << QStringLiteral("OCIStmtFetch2 %1").arg(rows);
    sword rc;
    if (Gone(s->Svc, err, rc)) return rc;
    if (!s->Executed) return Fail(err, 24338);
    // Asking for zero rows cancels the cursor; a further fetch fails with 24338 until the
    // statement is executed again.
    if (rows == 0) {
        s->Executed = false;
        return OCI_SUCCESS;
    }
    s->RowsFetched = 0;
    bool truncated = false;
    while (s->RowsFetched < rows && s->NextRow < s->Answer.Rows.size()) {
        const auto& row = s->Answer.Rows[s->NextRow];
        for (auto& [pos, d] : s->Defines) {
            // Positions start at 1 and row values at 0. A define beyond the scripted row receives
            // null instead of reading past its end.
            const QVariant v = pos - 1 < row.size() ? row[pos - 1] : QVariant();
            const fakeoci::TColumn column = pos - 1 < s->Answer.Columns.size() ? s->Answer.Columns[pos - 1] : fakeoci::TColumn();
            if (d->Dty == SQLT_NTY || IsCollectionColumn(column)) {
                if (const sword rc = PutObject(column, v, *d, s->RowsFetched, s->Svc, err); rc != OCI_SUCCESS) return rc;
                continue;
            }
            if (d->Dynamic) {
                if (!d->Callback) return Fail(err, 24304, QStringLiteral("ORA-24304: datatype not allowed for this call"));
                PutPieces(v, *d, s->RowsFetched);
                continue;
            }
            Put(v, d->Dty, d->Value, d->Size, d->Ind, d->Len, d->RCode, s->RowsFetched, s->Svc);
            // Put signals truncation through the return code alone, so a define without a return
            // code array never raises the warning below.
            truncated = truncated || (d->RCode && d->RCode[s->RowsFetched] == 1406);
        }
        ++s->RowsFetched;
        ++s->NextRow;
    }
    s->RowCount += s->RowsFetched;
    // A short batch ends the data, and this is checked before truncation: the final rows come with
    // OCI_NO_DATA even if a value was cut. Callers must read RowsFetched to learn how many rows
    // are valid.
    if (s->RowsFetched < rows) return OCI_NO_DATA;
    if (truncated) return Info(err, 24345, QStringLiteral("ORA-24345: A Truncation or null fetch error occurred"));
    return OCI_SUCCESS;
}

// Hands out the implicit cursors in script order. The parent keeps ownership by moving each to
// Handed, which OCIStmtRelease deletes, so the caller must not release them itself.
sword OCIStmtGetNextResult(OCIStmt* stmt, OCIError*, void** result, ub4* type, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    if (s->Implicit.empty()) return OCI_NO_DATA;
    FStmt* r = s->Implicit.front();
    s->Implicit.pop_front();
    s->Handed.push_back(r);
    *result = r;
    *type = OCI_RESULT_TYPE_SELECT;
    return OCI_SUCCESS;
}

// Counts bytes for a binary LOB and QString units for text, the same units that read, write and
// trim use for positions.
sword OCILobGetLength2(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* length)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    auto* b = reinterpret_cast<FLob*>(lob);
    F().Calls << QStringLiteral("OCILobGetLength2");
    *length = b->Binary ? ub8(b->Bytes.size()) : ub8(b->Text.size());
    return OCI_SUCCESS;
}

sword OCILobGetChunkSize(OCISvcCtx*, OCIError*, OCILobLocator*, ub4* size)
{
    *size = F().ChunkSize;
    return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* byteAmount, ub8* charAmount, ub8 offset,
                  void* buffer, ub8 bufferLen, ub1, void*, void*, ub2, ub1)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    auto* b = reinterpret_cast<FLob*>(lob);
    // Only file locators need OCILobOpen first; other LOBs can be read whether opened or not.
    if (b->Type == OCI_DTYPE_FILE && !b->Open) return Fail(err, 22289);
    QByteArray out;
    if (b->Binary) {
        out = b->Bytes.mid(qsizetype(offset - 1), qsizetype(*byteAmount));
    } else {
        // A character amount that is given and not zero wins; otherwise the byte amount is taken
        // as a number of characters. Reading 3 characters at offset 2 of "héllo" yields "éll" and
        // reports 3 characters and 4 bytes, since é takes two in UTF-8.
        const ub8 chars = charAmount && *charAmount ? *charAmount : *byteAmount;
        const QString part = b->Text.mid(qsizetype(offset - 1), qsizetype(chars));
        out = part.toUtf8();
        if (charAmount) *charAmount = ub8(part.size());
    }
    F().Calls << QStringLiteral("OCILobRead2 %1 %2").arg(offset).arg(b->Binary ? *byteAmount : *charAmount);
    const size_t n = std::min<size_t>(size_t(out.size()), size_t(bufferLen));
    std::memcpy(buffer, out.constData(), n);
    *byteAmount = n;
    return OCI_SUCCESS;
}

// Overwrites in place and extends the LOB when needed: writing "XY" at offset 3 of "abcdef" gives
// "abXYef".
sword OCILobWrite2(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* byteAmount, ub8* charAmount, ub8 offset,
                   void* buffer, ub8 bufferLen, ub1, void*, void*, ub2, ub1)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    auto* b = reinterpret_cast<FLob*>(lob);
    const QByteArray data(static_cast<const char*>(buffer), qsizetype(std::min(*byteAmount, bufferLen)));
    F().Calls << QStringLiteral("OCILobWrite2 %1 %2").arg(offset).arg(data.size());
    if (b->Binary) {
        // A write starting past the end first fills the gap, with zero bytes here and with spaces
        // for text, so the data lands exactly at its offset.
        if (b->Bytes.size() < qsizetype(offset - 1)) b->Bytes.resize(qsizetype(offset - 1), '\0');
        b->Bytes = b->Bytes.left(qsizetype(offset - 1)) + data + b->Bytes.mid(qsizetype(offset - 1 + data.size()));
    } else {
        const QString text = QString::fromUtf8(data);
        if (b->Text.size() < qsizetype(offset - 1)) b->Text.resize(qsizetype(offset - 1), u' ');
        // The replaced length is that of the decoded text, not of the incoming bytes; otherwise a
        // multi-byte character would swallow its neighbours.
        b->Text = b->Text.left(qsizetype(offset - 1)) + text + b->Text.mid(qsizetype(offset - 1 + text.size()));
        if (charAmount) *charAmount = ub8(text.size());
    }
    return OCI_SUCCESS;
}

// The length is in bytes or characters according to the LOB kind. A length beyond the current end
// changes nothing.
sword OCILobTrim2(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8 length)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    auto* b = reinterpret_cast<FLob*>(lob);
    if (b->Binary) b->Bytes.truncate(qsizetype(length));
    else b->Text.truncate(qsizetype(length));
    return OCI_SUCCESS;
}

sword OCILobCreateTemporary(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub2, ub1, ub1 type, boolean, ub2)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    auto* b = reinterpret_cast<FLob*>(lob);
    b->Temporary = true;
    // This flag selects Bytes or Text for every later call on the locator; any type other than
    // OCI_TEMP_BLOB makes a text LOB.
    b->Binary = type == OCI_TEMP_BLOB;
    F().Calls << QStringLiteral("OCILobCreateTemporary %1").arg(type);
    return OCI_SUCCESS;
}

// Clears only the temporary mark. The locator and its content remain.
sword OCILobFreeTemporary(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FLob*>(lob)->Temporary = false;
    F().Calls << QStringLiteral("OCILobFreeTemporary");
    return OCI_SUCCESS;
}

sword OCILobOpen(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub1 mode)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FLob*>(lob)->Open = true;
    F().Calls << QStringLiteral("OCILobOpen %1").arg(mode);
    return OCI_SUCCESS;
}

// After this, reading a file locator fails with 22289 until it is opened again.
sword OCILobClose(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FLob*>(lob)->Open = false;
    F().Calls << QStringLiteral("OCILobClose");
    return OCI_SUCCESS;
}

// Takes no lock, like the other date and interval calls: they work on the caller's descriptor
// alone and not on F().
sword OCIDateTimeGetDate(void*, OCIError*, const OCIDateTime* dt, sb2* year, ub1* month, ub1* day)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    *year = sb2(d->Year); *month = ub1(d->Month); *day = ub1(d->Day);
    return OCI_SUCCESS;
}

// The fraction is in nanoseconds, so half a second comes out as 500000000.
sword OCIDateTimeGetTime(void*, OCIError*, OCIDateTime* dt, ub1* hour, ub1* minute, ub1* second, ub4* fraction)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    *hour = ub1(d->Hour); *minute = ub1(d->Minute); *second = ub1(d->Second); *fraction = d->Fraction;
    return OCI_SUCCESS;
}

// Only numeric zones have an offset. A region name or an empty zone fails with 1857, and the
// caller can use OCIDateTimeGetTimeZoneName instead.
sword OCIDateTimeGetTimeZoneOffset(void*, OCIError* err, const OCIDateTime* dt, sb1* hours, sb1* minutes)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    const auto m = re.match(d->Zone);
    if (!m.hasMatch()) return Fail(err, 1857, QStringLiteral("ORA-01857: not a valid time zone"));
    // The sign belongs to both parts: "-03:30" gives -3 hours and -30 minutes.
    const int sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
    *hours = sb1(sign * m.captured(2).toInt());
    *minutes = sb1(sign * m.captured(3).toInt());
    return OCI_SUCCESS;
}

// length carries the buffer's capacity in and the copied byte count out. No terminating zero is
// written, so the caller must go by the length.
sword OCIDateTimeGetTimeZoneName(void*, OCIError*, const OCIDateTime* dt, ub1* buffer, ub4* length)
{
    const QByteArray zone = reinterpret_cast<const FDateTime*>(dt)->Zone.toUtf8();
    const ub4 n = std::min<ub4>(ub4(zone.size()), *length);
    std::memcpy(buffer, zone.constData(), n);
    *length = n;
    return OCI_SUCCESS;
}

// Stores the parts as given, without checking ranges. A null zone becomes an empty one, which
// DateTimeText leaves out.
sword OCIDateTimeConstruct(void*, OCIError*, OCIDateTime* dt, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 minute,
                           ub1 second, ub4 fraction, const OraText* zone, size_t zoneLen)
{
    auto* d = reinterpret_cast<FDateTime*>(dt);
    d->Year = year; d->Month = month; d->Day = day; d->Hour = hour; d->Minute = minute; d->Second = second;
    d->Fraction = fraction;
    d->Zone = zone ? QString::fromUtf8(reinterpret_cast<const char*>(zone), int(zoneLen)) : QString();
    return OCI_SUCCESS;
}

// Returns the stored text as it is; the precision arguments have no effect. The result has no
// terminating zero, so length marks its end.
sword OCIIntervalToText(void*, OCIError*, const OCIInterval* interval, ub1, ub1, OraText* buffer, size_t size,
                        size_t* length)
{
    const QByteArray t = reinterpret_cast<const FInterval*>(interval)->Text.toLatin1();
    const size_t n = std::min<size_t>(size_t(t.size()), size);
    std::memcpy(buffer, t.constData(), n);
    *length = n;
    return OCI_SUCCESS;
}

// Keeps the text without parsing it, so OCIIntervalToText gives back the same characters.
sword OCIIntervalFromText(void*, OCIError*, const OraText* text, size_t length, OCIInterval* interval)
{
    reinterpret_cast<FInterval*>(interval)->Text = QString::fromLatin1(reinterpret_cast<const char*>(text), int(length));
    return OCI_SUCCESS;
}

} // extern "C"
