// The fake client library: the OCI functions the driver calls, behaving as Oracle's
// documentation describes, answering from the script in TFakeOci and recording the calls.
// This file: environment, handles, attributes, errors, logon and transactions.

#include "FakeOciHandles.h"

#include <cstring>

using namespace fakeoci::impl;

extern "C" {

fakeoci::TFakeOci* KestrinFakeOci() { return &F(); }

sword OCIEnvNlsCreate(OCIEnv** envp, ub4 mode, void*, void*, void*, void*, size_t, void**, ub2 charset, ub2 ncharset)
{
    std::lock_guard l(F().Lock);
    *envp = reinterpret_cast<OCIEnv*>(new FEnv);
    F().Calls << QStringLiteral("OCIEnvNlsCreate mode=%1 charset=%2 ncharset=%3").arg(mode).arg(charset).arg(ncharset);
    return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void*, void** handle, ub4 type, size_t, void**)
{
    std::lock_guard l(F().Lock);
    switch (type) {
    case OCI_HTYPE_ERROR: *handle = new FErr; break;
    case OCI_HTYPE_SERVER: *handle = new FServer; break;
    case OCI_HTYPE_SVCCTX: *handle = new FSvc; break;
    case OCI_HTYPE_SESSION: *handle = new FSession; break;
    case OCI_HTYPE_STMT: *handle = new FStmt; break;
    case OCI_HTYPE_DESCRIBE: *handle = new FDescribe; break;
    default: return OCI_INVALID_HANDLE;
    }
    return OCI_SUCCESS;
}

sword OCIHandleFree(void* handle, ub4 type)
{
    std::lock_guard l(F().Lock);
    auto* h = static_cast<FHandle*>(handle);
    if (!h || h->Type != type) return OCI_INVALID_HANDLE;
    delete h;
    return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void*, void** descriptor, ub4 type, size_t, void**)
{
    std::lock_guard l(F().Lock);
    switch (type) {
    case OCI_DTYPE_LOB: case OCI_DTYPE_FILE: *descriptor = new FLob(type); break;
    case OCI_DTYPE_TIMESTAMP: case OCI_DTYPE_TIMESTAMP_TZ: case OCI_DTYPE_TIMESTAMP_LTZ:
        *descriptor = new FDateTime(type); break;
    case OCI_DTYPE_INTERVAL_YM: case OCI_DTYPE_INTERVAL_DS: *descriptor = new FInterval(type); break;
    default: return OCI_INVALID_HANDLE;
    }
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descriptor, ub4 type)
{
    std::lock_guard l(F().Lock);
    auto* h = static_cast<FHandle*>(descriptor);
    if (!h || h->Type != type) return OCI_INVALID_HANDLE;
    delete h;
    return OCI_SUCCESS;
}

sword OCIAttrSet(void* handle, ub4 type, void* value, ub4 size, ub4 attribute, OCIError* err)
{
    std::lock_guard l(F().Lock);
    auto bytes = [&] { return QByteArray(static_cast<const char*>(value), int(size)); };
    switch (type) {
    case OCI_HTYPE_SVCCTX: {
        auto* svc = static_cast<FSvc*>(handle);
        if (attribute == OCI_ATTR_SERVER) svc->Server = static_cast<FServer*>(value);
        else if (attribute == OCI_ATTR_SESSION) svc->Session = static_cast<FSession*>(value);
        else if (attribute == OCI_ATTR_CALL_TIMEOUT) F().CallTimeout = *static_cast<ub4*>(value);
        else return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
        return OCI_SUCCESS;
    }
    case OCI_HTYPE_SESSION: {
        auto* s = static_cast<FSession*>(handle);
        if (attribute == OCI_ATTR_USERNAME) s->User = bytes();
        else if (attribute == OCI_ATTR_PASSWORD) s->Password = bytes();
        else if (attribute == OCI_ATTR_MODULE) F().Module = bytes();
        else if (attribute == OCI_ATTR_ACTION) F().Action = bytes();
        else if (attribute == OCI_ATTR_CLIENT_IDENTIFIER) F().ClientIdentifier = bytes();
        else if (attribute == OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE) F().Calls << QStringLiteral("lob prefetch %1").arg(*static_cast<ub4*>(value));
        else return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
        return OCI_SUCCESS;
    }
    case OCI_HTYPE_STMT:
        if (attribute == OCI_ATTR_PREFETCH_ROWS) { F().PrefetchRows = *static_cast<ub4*>(value); return OCI_SUCCESS; }
        return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
    case OCI_HTYPE_BIND:
        if (attribute == OCI_ATTR_CHARSET_FORM) {
            static_cast<FBind*>(handle)->National = *static_cast<ub1*>(value) == SQLCS_NCHAR;
            return OCI_SUCCESS;
        }
        return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
    default:
        return OCI_INVALID_HANDLE;
    }
}

sword OCIAttrGet(const void* handle, ub4 type, void* value, ub4* size, ub4 attribute, OCIError* err)
{
    std::lock_guard l(F().Lock);
    auto put = [&](auto v) { std::memcpy(value, &v, sizeof v); if (size) *size = sizeof v; return OCI_SUCCESS; };
    switch (type) {
    case OCI_HTYPE_STMT: {
        const auto* s = static_cast<const FStmt*>(handle);
        switch (attribute) {
        case OCI_ATTR_STMT_TYPE: return put(ub2(StatementTypeOf(s->Sql)));
        case OCI_ATTR_PARAM_COUNT:
            if (!s->Executed && !s->Described) return Fail(err, 24338);
            return put(ub4(s->Answer.Columns.size()));
        case OCI_ATTR_ROW_COUNT: return put(s->RowCount);
        case OCI_ATTR_ROWS_FETCHED: return put(s->RowsFetched);
        case OCI_ATTR_SQLFNCODE: return put(s->FnCode);
        case OCI_ATTR_PARSE_ERROR_OFFSET: return put(s->ErrorOffset);
        case OCI_ATTR_NUM_DML_ERRORS: return put(s->BatchErrors);
        default: return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
        }
    }
    case OCI_HTYPE_DESCRIBE:
        if (attribute != OCI_ATTR_PARAM) return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
        *static_cast<void**>(value) = static_cast<const FDescribe*>(handle)->Param.get();
        return OCI_SUCCESS;
    case OCI_DTYPE_PARAM: {
        auto* p = const_cast<FParam*>(static_cast<const FParam*>(handle));
        if (p->Described) return DescribedAttr(p, attribute, value, size, err);
        const auto& c = p->Column;
        switch (attribute) {
        case OCI_ATTR_DATA_TYPE: return put(ub2(c.Type));
        case OCI_ATTR_NAME:
        case OCI_ATTR_TYPE_NAME:
        case OCI_ATTR_SCHEMA_NAME: {
            QByteArray& b = attribute == OCI_ATTR_NAME ? p->Name
                            : attribute == OCI_ATTR_TYPE_NAME ? p->TypeName : p->SchemaName;
            *static_cast<OraText**>(value) = reinterpret_cast<OraText*>(b.data());
            *size = ub4(b.size());
            return OCI_SUCCESS;
        }
        case OCI_ATTR_DATA_SIZE: return put(ub2(c.Size));
        case OCI_ATTR_PRECISION: return put(sb2(c.Precision));
        case OCI_ATTR_SCALE: return put(sb1(c.Scale));
        case OCI_ATTR_IS_NULL: return put(ub1(c.Nullable));
        case OCI_ATTR_CHARSET_FORM: return put(ub1(c.National ? SQLCS_NCHAR : SQLCS_IMPLICIT));
        case OCI_ATTR_CHAR_USED: return put(ub1(c.CharUsed));
        case OCI_ATTR_CHAR_SIZE: return put(ub2(c.CharLength));
        default: return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
        }
    }
    case OCI_HTYPE_SESSION:
        if (attribute == OCI_ATTR_TRANSACTION_IN_PROGRESS)
            return put(boolean(static_cast<const FSession*>(handle)->InTransaction));
        return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
    case OCI_HTYPE_ERROR:
        if (attribute == OCI_ATTR_DML_ROW_OFFSET) return put(static_cast<const FErr*>(handle)->Row);
        return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
    default:
        return OCI_INVALID_HANDLE;
    }
}

sword OCIParamGet(const void* handle, ub4 type, OCIError* err, void** param, ub4 position)
{
    std::lock_guard l(F().Lock);
    if (type == OCI_HTYPE_ERROR) {
        const auto* e = static_cast<const FErr*>(handle);
        if (position >= e->Batch.size()) return OCI_NO_DATA;
        auto* target = static_cast<FErr*>(*param);
        target->Code = e->Batch[position].Code;
        target->Text = e->Batch[position].Text;
        target->Row = e->Batch[position].Row;
        return OCI_SUCCESS;
    }
    const auto* s = static_cast<const FStmt*>(handle);
    if (!s->Executed && !s->Described) return Fail(err, 24338);
    if (position < 1 || position > s->Answer.Columns.size()) return Fail(err, 24334, QStringLiteral("ORA-24334: no descriptor for this position"));
    auto* p = new FParam;
    p->Column = s->Answer.Columns[position - 1];
    p->Name = p->Column.Name.toUtf8();
    p->TypeName = p->Column.TypeName.toUtf8();
    p->SchemaName = p->Column.SchemaName.toUtf8();
    *param = p;
    return OCI_SUCCESS;
}

sword OCIErrorGet(void* handle, ub4 recordNo, OraText*, sb4* code, OraText* buffer, ub4 bufferSize, ub4 type)
{
    std::lock_guard l(F().Lock);
    auto* e = static_cast<FErr*>(handle);
    if (type != OCI_HTYPE_ERROR || recordNo != 1 || !e || e->Code == 0) return OCI_NO_DATA;
    *code = e->Code;
    const QByteArray text = e->Text.toUtf8() + '\n';
    const size_t n = std::min<size_t>(size_t(text.size()), bufferSize - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = 0;
    return OCI_SUCCESS;
}

void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate)
{
    *major = 19; *minor = 3; *update = 0; *patch = 0; *portUpdate = 0;
}

sword OCIServerAttach(OCIServer* server, OCIError* err, const OraText* dblink, sb4 length, ub4)
{
    std::lock_guard l(F().Lock);
    const QString cs = QString::fromUtf8(reinterpret_cast<const char*>(dblink), length);
    F().Calls << QStringLiteral("OCIServerAttach %1").arg(cs);
    if (auto it = F().AttachErrors.find(cs); it != F().AttachErrors.end()) return Fail(err, it->second);
    reinterpret_cast<FServer*>(server)->Attached = true;
    return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* server, OCIError*, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCIServerDetach");
    reinterpret_cast<FServer*>(server)->Attached = false;
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svc, OCIError* err, OCISession* session, ub4 credentials, ub4 mode)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FSession*>(session);
    F().Calls << QStringLiteral("OCISessionBegin %1 cred=%2 mode=%3").arg(QString::fromUtf8(s->User)).arg(credentials).arg(mode);
    F().LastPassword = s->Password;
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    const QString user = Upper(s->User);
    if (auto it = F().LogonErrors.find(user + u' ' + QString::number(mode)); it != F().LogonErrors.end())
        return Fail(err, it->second);
    if (auto it = F().LogonErrors.find(user); it != F().LogonErrors.end()) return Fail(err, it->second);
    if (auto it = F().LogonWarnings.find(user); it != F().LogonWarnings.end()) return Info(err, it->second);
    return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx*, OCIError*, OCISession* session, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCISessionEnd");
    EndObjects(reinterpret_cast<FSession*>(session));
    return OCI_SUCCESS;
}

sword OCIPasswordChange(OCISvcCtx* svc, OCIError* err, const OraText* user, ub4 userLen, const OraText* oldPassword,
                        ub4 oldLen, const OraText* newPassword, ub4 newLen, ub4 mode)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCIPasswordChange %1 mode=%2")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(user), int(userLen))).arg(mode);
    F().LastPassword = QByteArray(reinterpret_cast<const char*>(oldPassword), int(oldLen));
    F().LastNewPassword = QByteArray(reinterpret_cast<const char*>(newPassword), int(newLen));
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    if ((mode & OCI_AUTH) && !reinterpret_cast<FSvc*>(svc)->Session) return Fail(err, 24316, QStringLiteral("ORA-24316: illegal handle type"));
    if (F().PasswordChangeError) return Fail(err, F().PasswordChangeError);
    return OCI_SUCCESS;
}

sword OCIServerRelease(void* handle, OCIError* err, OraText* buffer, ub4 size, ub1, ub4* version)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(static_cast<FSvc*>(handle), err, rc)) return rc;
    const QByteArray b = F().Banner.toUtf8();
    const size_t n = std::min<size_t>(size_t(b.size()), size - 1);
    std::memcpy(buffer, b.constData(), n);
    buffer[n] = 0;
    *version = F().Release;
    F().Calls << QStringLiteral("OCIServerRelease");
    return OCI_SUCCESS;
}

sword OCIServerVersion(void* handle, OCIError* err, OraText* buffer, ub4 size, ub1 type)
{
    ub4 v;
    return OCIServerRelease(handle, err, buffer, size, type, &v);
}

#ifndef FAKE_OCI_WITHOUT_PING
sword OCIPing(OCISvcCtx* svc, OCIError* err, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCIPing");
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    if (F().PingFails) {
        reinterpret_cast<FSvc*>(svc)->Server->Lost = true;
        return Fail(err, 3113);
    }
    return OCI_SUCCESS;
}
#endif

sword OCITransCommit(OCISvcCtx* svc, OCIError* err, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCITransCommit");
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FSvc*>(svc)->Session->InTransaction = false;
    return OCI_SUCCESS;
}

sword OCITransRollback(OCISvcCtx* svc, OCIError* err, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCITransRollback");
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FSvc*>(svc)->Session->InTransaction = false;
    return OCI_SUCCESS;
}

sword OCIBreak(void* handle, OCIError*)
{
    std::lock_guard l(F().Lock);
    ++F().Breaks;
    static_cast<FSvc*>(handle)->BreakRequested = true;
    F().Wake.notify_all();
    return OCI_SUCCESS;
}

sword OCIReset(void* handle, OCIError*)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCIReset");
    static_cast<FSvc*>(handle)->BreakRequested = false;
    return OCI_SUCCESS;
}

} // extern "C"
