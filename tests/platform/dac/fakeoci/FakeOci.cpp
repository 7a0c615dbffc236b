// The fake client library: the OCI functions the driver calls, behaving as Oracle's
// documentation describes, answering from the script in TFakeOci and recording the calls.

#include "FakeOci.h"

#include "platform/dac/oci/OciApi.h"
#include "platform/dac/oci/OciNumber.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

using namespace dac::oci;

namespace {

fakeoci::TFakeOci& F()
{
    static fakeoci::TFakeOci instance;
    return instance;
}

QString ErrorTextOf(int code)
{
    static const std::map<int, const char*> texts = {
        {1, "ORA-00001: unique constraint (SCOTT.PK) violated"},
        {900, "ORA-00900: invalid SQL statement"},
        {942, "ORA-00942: table or view does not exist"},
        {1008, "ORA-01008: not all variables bound"},
        {1013, "ORA-01013: user requested cancel of current operation"},
        {1017, "ORA-01017: invalid username/password; logon denied"},
        {1031, "ORA-01031: insufficient privileges"},
        {3113, "ORA-03113: end-of-file on communication channel"},
        {3114, "ORA-03114: not connected to ORACLE"},
        {12154, "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {22289, "ORA-22289: cannot perform operation on an unopened file or LOB"},
        {24338, "ORA-24338: statement handle not executed"},
        {24381, "ORA-24381: error(s) in array DML"},
        {28000, "ORA-28000: the account is locked"},
        {28001, "ORA-28001: the password has expired"},
        {28002, "ORA-28002: the password will expire within 7 days"},
    };
    const auto it = texts.find(code);
    return it != texts.end() ? QString::fromLatin1(it->second)
                             : QStringLiteral("ORA-%1: error").arg(code, 5, 10, QChar(u'0'));
}

struct FHandle {
    explicit FHandle(ub4 type) : Type(type) { ++F().Live[type]; }
    virtual ~FHandle() { --F().Live[Type]; }
    ub4 Type;
};

struct FErr : FHandle {
    FErr() : FHandle(OCI_HTYPE_ERROR) {}
    sb4 Code = 0;
    QString Text;
    ub4 Row = 0;
    std::vector<FErr> Batch;     // errors of an array DML run
    FErr(const FErr& o) : FHandle(OCI_HTYPE_ERROR), Code(o.Code), Text(o.Text), Row(o.Row) {}
};

struct FSession;
struct FServer : FHandle {
    FServer() : FHandle(OCI_HTYPE_SERVER) {}
    bool Attached = false;
    bool Lost = false;
};
struct FSession : FHandle {
    FSession() : FHandle(OCI_HTYPE_SESSION) {}
    QByteArray User, Password;
    bool InTransaction = false;
};
struct FSvc : FHandle {
    FSvc() : FHandle(OCI_HTYPE_SVCCTX) {}
    FServer* Server = nullptr;
    FSession* Session = nullptr;
    bool BreakRequested = false;
};
struct FStmt;
struct FBind : FHandle {
    FBind() : FHandle(OCI_HTYPE_BIND) {}
    QString Name;
    void* Value = nullptr;
    sb8 Size = 0;
    ub2 Dty = 0;
    sb2* Ind = nullptr;
    ub4* Len = nullptr;
    ub2* RCode = nullptr;
    bool National = false;
};
struct FDefine : FHandle {
    FDefine() : FHandle(OCI_HTYPE_DEFINE) {}
    void* Value = nullptr;
    sb8 Size = 0;
    ub2 Dty = 0;
    sb2* Ind = nullptr;
    ub4* Len = nullptr;
    ub2* RCode = nullptr;
};
struct FStmt : FHandle {
    FStmt() : FHandle(OCI_HTYPE_STMT) {}
    ~FStmt() override
    {
        for (auto& [n, b] : Binds) delete b;
        for (auto& [p, d] : Defines) delete d;
        for (FStmt* s : Implicit) delete s;
    }
    QString Sql;
    FSvc* Svc = nullptr;
    std::map<QString, FBind*> Binds;
    std::map<ub4, FDefine*> Defines;
    fakeoci::TAnswer Answer;
    bool Executed = false;
    bool Described = false;
    size_t NextRow = 0;
    ub4 RowsFetched = 0;
    ub4 RowCount = 0;
    ub2 FnCode = 0;
    ub2 ErrorOffset = 0;
    ub4 BatchErrors = 0;
    std::deque<FStmt*> Implicit;     // results not handed out yet
    std::vector<FStmt*> Handed;      // results handed out (freed with the parent)
};
struct FParam : FHandle {
    FParam() : FHandle(OCI_DTYPE_PARAM) {}
    fakeoci::TColumn Column;
    QByteArray Name, TypeName;
};
struct FLob : FHandle {
    explicit FLob(ub4 type) : FHandle(type) {}
    bool Temporary = false;
    bool Binary = false;
    bool Open = false;
    QString Text;
    QByteArray Bytes;
};
struct FDateTime : FHandle {
    explicit FDateTime(ub4 type) : FHandle(type) {}
    int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    ub4 Fraction = 0;
    QString Zone;      // "+02:00" or a region; empty without
};
struct FInterval : FHandle {
    explicit FInterval(ub4 type) : FHandle(type) {}
    QString Text;
};
struct FEnv : FHandle {
    FEnv() : FHandle(OCI_HTYPE_ENV) {}
};

sword Fail(OCIError* err, int code, const QString& text = QString())
{
    auto* e = reinterpret_cast<FErr*>(err);
    if (e) {
        e->Code = code;
        e->Text = text.isEmpty() ? ErrorTextOf(code) : text;
    }
    return OCI_ERROR;
}

sword Info(OCIError* err, int code, const QString& text = QString())
{
    Fail(err, code, text);
    return OCI_SUCCESS_WITH_INFO;
}

QString Upper(const QByteArray& b) { return QString::fromUtf8(b).toUpper(); }

// Bind names of a text in order of appearance, upper case, without repeats.
QStringList BindNamesOf(const QString& sql)
{
    QStringList names;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            const int end = sql.indexOf(u'\'', i + 1);
            i = end < 0 ? sql.size() : end;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$' || sql[j] == u'#')) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            if (!names.contains(name)) names << name;
            i = j - 1;
        }
    }
    return names;
}

QString FirstWord(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^[\\s(]*([A-Za-z]+)"));
    return re.match(sql).captured(1).toUpper();
}

ub2 StatementTypeOf(const QString& sql)
{
    const QString w = FirstWord(sql);
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH")) return 1;
    if (w == QLatin1String("UPDATE")) return 2;
    if (w == QLatin1String("DELETE")) return 3;
    if (w == QLatin1String("INSERT")) return 4;
    if (w == QLatin1String("CREATE")) return 5;
    if (w == QLatin1String("DROP")) return 6;
    if (w == QLatin1String("ALTER")) return 7;
    if (w == QLatin1String("BEGIN")) return 8;
    if (w == QLatin1String("DECLARE")) return 9;
    if (w == QLatin1String("CALL")) return 10;
    if (w == QLatin1String("MERGE")) return 16;
    return 0;
}

ub2 FunctionCodeOf(ub2 type)
{
    switch (type) {
    case 1: return 4;
    case 2: return 5;
    case 3: return 9;
    case 4: return 3;
    case 8: case 9: return 34;
    case 10: return 170;
    case 16: return 189;
    default: return 0;
    }
}

bool ParseDateTime(const QString& text, FDateTime& dt)
{
    static const QRegularExpression re(QStringLiteral(
        "^(-?\\d{1,4})-(\\d\\d)-(\\d\\d)(?: (\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,9}))?)?(?: (\\S+))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    dt.Year = m.captured(1).toInt();
    dt.Month = m.captured(2).toInt();
    dt.Day = m.captured(3).toInt();
    dt.Hour = m.captured(4).toInt();
    dt.Minute = m.captured(5).toInt();
    dt.Second = m.captured(6).toInt();
    dt.Fraction = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(9, u'0').toUInt();
    dt.Zone = m.captured(8);
    return true;
}

QString DateTimeText(const FDateTime& dt, bool fraction)
{
    QString s = QStringLiteral("%1-%2-%3 %4:%5:%6")
                    .arg(dt.Year, 4, 10, QChar(u'0')).arg(dt.Month, 2, 10, QChar(u'0'))
                    .arg(dt.Day, 2, 10, QChar(u'0')).arg(dt.Hour, 2, 10, QChar(u'0'))
                    .arg(dt.Minute, 2, 10, QChar(u'0')).arg(dt.Second, 2, 10, QChar(u'0'));
    if (fraction) s += QStringLiteral(".%1").arg(dt.Fraction, 9, 10, QChar(u'0'));
    if (!dt.Zone.isEmpty()) s += u' ' + dt.Zone;
    return s;
}

FStmt* CursorFor(const QString& key, FSvc* svc);

// Writes value into item i of a bind or define buffer of type dty; false when the value does
// not fit (truncated, as OCI reports it with return code 1406).
void Put(const QVariant& value, ub2 dty, void* buffer, sb8 size, sb2* ind, ub4* len, ub2* rcode, ub4 i,
         FSvc* svc)
{
    if (rcode) rcode[i] = 0;
    if (!value.isValid() || value.isNull()) {
        if (ind) ind[i] = -1;
        return;
    }
    if (ind) ind[i] = 0;
    char* item = static_cast<char*>(buffer) + sb8(i) * size;
    void** pointer = static_cast<void**>(buffer) + i;
    auto putBytes = [&](const QByteArray& bytes) {
        const sb8 n = std::min<sb8>(bytes.size(), size);
        std::memcpy(item, bytes.constData(), size_t(n));
        if (len) len[i] = ub4(n);
        if (n < bytes.size()) {
            if (ind) ind[i] = sb2(std::min<qsizetype>(bytes.size(), 32767));
            if (rcode) rcode[i] = 1406;
        }
    };
    switch (dty) {
    case SQLT_VNU: {
        QByteArray bytes;
        TextToOraNumber(value.toString(), bytes);
        item[0] = char(bytes.size());
        std::memcpy(item + 1, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case SQLT_INT: { const qint64 v = value.toLongLong(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BOL: { const boolean v = value.toBool(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BFLOAT: { const float v = float(value.toDouble()); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BDOUBLE: { const double v = value.toDouble(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_DAT: {
        FDateTime dt(0);
        ParseDateTime(value.toString(), dt);
        const ub1 b[7] = {ub1(dt.Year / 100 + 100), ub1(dt.Year % 100 + 100), ub1(dt.Month), ub1(dt.Day),
                          ub1(dt.Hour + 1), ub1(dt.Minute + 1), ub1(dt.Second + 1)};
        std::memcpy(item, b, 7);
        break;
    }
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ:
        ParseDateTime(value.toString(), *static_cast<FDateTime*>(pointer[0]));
        break;
    case SQLT_INTERVAL_YM: case SQLT_INTERVAL_DS:
        static_cast<FInterval*>(pointer[0])->Text = value.toString();
        break;
    case SQLT_CLOB: case SQLT_BLOB: case SQLT_BFILEE: {
        auto* lob = static_cast<FLob*>(pointer[0]);
        lob->Binary = dty != SQLT_CLOB;
        lob->Temporary = false;
        if (lob->Binary) lob->Bytes = value.toByteArray();
        else lob->Text = value.toString();
        break;
    }
    case SQLT_RSET: {
        auto* target = static_cast<FStmt*>(pointer[0]);
        FStmt* source = CursorFor(value.toString(), svc);
        target->Answer = source->Answer;
        target->Executed = true;
        target->Svc = svc;
        target->NextRow = 0;
        delete source;
        break;
    }
    case SQLT_BIN: case SQLT_LBI: putBytes(value.toByteArray()); break;
    default: putBytes(value.toString().toUtf8()); break;
    }
}

QVariant Take(ub2 dty, void* buffer, sb8 size, const sb2* ind, const ub4* len, ub4 i)
{
    if (ind && ind[i] == -1) return QVariant();
    const char* item = static_cast<const char*>(buffer) + sb8(i) * size;
    void* const* pointer = static_cast<void* const*>(buffer) + i;
    const ub4 n = len ? len[i] : ub4(size);
    switch (dty) {
    case SQLT_VNU: return OraNumberToText(reinterpret_cast<const unsigned char*>(item) + 1, ub1(item[0]));
    case SQLT_INT: { qint64 v = 0; std::memcpy(&v, item, std::min<size_t>(sizeof v, size_t(size))); return v; }
    case SQLT_BOL: { boolean v = 0; std::memcpy(&v, item, sizeof v); return v != 0; }
    case SQLT_BFLOAT: { float v; std::memcpy(&v, item, sizeof v); return double(v); }
    case SQLT_BDOUBLE: { double v; std::memcpy(&v, item, sizeof v); return v; }
    case SQLT_DAT: {
        const auto* b = reinterpret_cast<const ub1*>(item);
        FDateTime dt(0);
        dt.Year = (b[0] - 100) * 100 + b[1] - 100;
        dt.Month = b[2]; dt.Day = b[3]; dt.Hour = b[4] - 1; dt.Minute = b[5] - 1; dt.Second = b[6] - 1;
        return DateTimeText(dt, false);
    }
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ:
        return DateTimeText(*static_cast<const FDateTime*>(pointer[0]), true);
    case SQLT_INTERVAL_YM: case SQLT_INTERVAL_DS:
        return static_cast<const FInterval*>(pointer[0])->Text;
    case SQLT_CLOB: case SQLT_BLOB: case SQLT_BFILEE: {
        const auto* lob = static_cast<const FLob*>(pointer[0]);
        return lob->Binary ? QVariant(lob->Bytes) : QVariant(lob->Text);
    }
    case SQLT_RSET: return QStringLiteral("cursor");
    case SQLT_BIN: case SQLT_LBI: return QByteArray(item, int(n));
    default: return QString::fromUtf8(item, int(n));
    }
}

FStmt* CursorFor(const QString& key, FSvc* svc)
{
    auto* s = new FStmt;
    s->Svc = svc;
    s->Sql = key;
    const auto it = F().Answers.find(key);
    if (it != F().Answers.end()) s->Answer = it->second;
    s->Executed = true;
    return s;
}

bool Gone(FSvc* svc, OCIError* err, sword& rc)
{
    if (!svc || !svc->Server || !svc->Server->Attached || svc->Server->Lost) {
        rc = Fail(err, 3114);
        return true;
    }
    return false;
}

} // namespace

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
    case OCI_DTYPE_PARAM: {
        auto* p = const_cast<FParam*>(static_cast<const FParam*>(handle));
        const auto& c = p->Column;
        switch (attribute) {
        case OCI_ATTR_DATA_TYPE: return put(ub2(c.Type));
        case OCI_ATTR_NAME:
        case OCI_ATTR_TYPE_NAME:
        case OCI_ATTR_SCHEMA_NAME: {
            QByteArray& b = attribute == OCI_ATTR_NAME ? p->Name : p->TypeName;
            if (attribute == OCI_ATTR_SCHEMA_NAME) { *static_cast<OraText**>(value) = nullptr; *size = 0; return OCI_SUCCESS; }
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

sword OCISessionEnd(OCISvcCtx*, OCIError*, OCISession*, ub4)
{
    std::lock_guard l(F().Lock);
    F().Calls << QStringLiteral("OCISessionEnd");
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

sword OCIStmtRelease(OCIStmt* stmt, OCIError*, const OraText*, ub4, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    for (FStmt* h : s->Handed) delete h;
    delete s;
    return OCI_SUCCESS;
}

sword OCIStmtGetBindInfo(OCIStmt* stmt, OCIError*, ub4 size, ub4 start, sb4* found, OraText* names[], ub1 nameLens[],
                         OraText* indNames[], ub1 indNameLens[], ub1 duplicates[], OCIBind** binds[])
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    static thread_local std::vector<QByteArray> keep;
    keep.clear();
    const QStringList all = BindNamesOf(s->Sql);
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

sword OCIBindByName2(OCIStmt* stmt, OCIBind** bind, OCIError*, const OraText* placeholder, sb4 length, void* value,
                     sb8 size, ub2 dty, void* ind, ub4* lens, ub2* rcodes, ub4, ub4*, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    QString name = QString::fromUtf8(reinterpret_cast<const char*>(placeholder), length).toUpper();
    if (name.startsWith(u':')) name.remove(0, 1);
    FBind*& b = s->Binds[name];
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

sword OCIDefineByPos2(OCIStmt* stmt, OCIDefine** define, OCIError*, ub4 position, void* value, sb8 size, ub2 dty,
                      void* ind, ub4* lens, ub2* rcodes, ub4)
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
    *define = reinterpret_cast<OCIDefine*>(d);
    F().Calls << QStringLiteral("OCIDefineByPos2 %1 dty=%2").arg(position).arg(dty);
    return OCI_SUCCESS;
}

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
    s->Answer = found != F().Answers.end() ? found->second : fakeoci::TAnswer();
    const fakeoci::TAnswer& a = s->Answer;
    const ub2 type = StatementTypeOf(s->Sql);
    s->ErrorOffset = 0;
    s->RowCount = 0;
    s->RowsFetched = 0;
    s->Executed = false;
    auto* e = reinterpret_cast<FErr*>(err);
    e->Batch.clear();
    s->BatchErrors = 0;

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
    const ub4 count = type == 1 ? 1 : std::max<ub4>(iters, 1);
    for (const QString& name : BindNamesOf(s->Sql)) {
        const auto it = s->Binds.find(name);
        if (it == s->Binds.end()) return Fail(err, 1008);
        fakeoci::TBindSeen seen;
        seen.Name = name;
        seen.Dty = it->second->Dty;
        seen.National = it->second->National;
        for (ub4 i = 0; i < count; ++i)
            seen.Values.push_back(Take(it->second->Dty, it->second->Value, it->second->Size, it->second->Ind,
                                       it->second->Len, i));
        ex.Binds.push_back(seen);
    }
    F().Executions.push_back(ex);

    if (a.BlockUntilBreak) {
        ++F().Running;
        const bool broken = F().Wake.wait_for(l, std::chrono::seconds(10), [&] { return svc->BreakRequested; });
        --F().Running;
        svc->BreakRequested = false;
        if (broken) return Fail(err, 1013);
        return Fail(err, 3156, QStringLiteral("ORA-03156: OCI call timed out (the fake waited 10 s for a break)"));
    }
    if (a.LoseConnection) {
        svc->Server->Lost = true;
        return Fail(err, 3113);
    }
    if (a.ErrorCode && a.FailingIterations.empty()) return Fail(err, a.ErrorCode, a.ErrorText);
    if (type == 1 && found == F().Answers.end()) return Fail(err, 942);

    s->FnCode = ub2(a.FunctionCode ? a.FunctionCode : FunctionCodeOf(type));
    if (type == 1) {
        s->Executed = true;
        s->NextRow = 0;
        return OCI_SUCCESS;
    }
    // DML, PL/SQL and the rest.
    ub4 done = 0;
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
        if (it == s->Binds.end()) continue;
        Put(value, it->second->Dty, it->second->Value, it->second->Size, it->second->Ind, it->second->Len,
            it->second->RCode, 0, svc);
    }
    for (const QString& key : a.ImplicitResults) s->Implicit.push_back(CursorFor(key, svc));
    if (type >= 2 && type <= 4) svc->Session->InTransaction = true;
    if (type == 16) svc->Session->InTransaction = true;
    if (mode & OCI_COMMIT_ON_SUCCESS) {
        svc->Session->InTransaction = false;
        F().Calls << QStringLiteral("commit on success");
    }
    if (!e->Batch.empty()) return Info(err, 24381);
    if (a.WarningCode) return Info(err, a.WarningCode, a.WarningText);
    return OCI_SUCCESS;
}

sword OCIStmtFetch2(OCIStmt* stmt, OCIError* err, ub4 rows, ub2, sb4, ub4)
{
    std::lock_guard l(F().Lock);
    auto* s = reinterpret_cast<FStmt*>(stmt);
    F().Calls << QStringLiteral("OCIStmtFetch2 %1").arg(rows);
    sword rc;
    if (Gone(s->Svc, err, rc)) return rc;
    if (!s->Executed) return Fail(err, 24338);
    if (rows == 0) {
        s->Executed = false;
        return OCI_SUCCESS;
    }
    s->RowsFetched = 0;
    bool truncated = false;
    while (s->RowsFetched < rows && s->NextRow < s->Answer.Rows.size()) {
        const auto& row = s->Answer.Rows[s->NextRow];
        for (auto& [pos, d] : s->Defines) {
            const QVariant v = pos - 1 < row.size() ? row[pos - 1] : QVariant();
            Put(v, d->Dty, d->Value, d->Size, d->Ind, d->Len, d->RCode, s->RowsFetched, s->Svc);
            truncated = truncated || (d->RCode && d->RCode[s->RowsFetched] == 1406);
        }
        ++s->RowsFetched;
        ++s->NextRow;
    }
    s->RowCount += s->RowsFetched;
    if (s->RowsFetched < rows) return OCI_NO_DATA;
    if (truncated) return Info(err, 24345, QStringLiteral("ORA-24345: A Truncation or null fetch error occurred"));
    return OCI_SUCCESS;
}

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
    if (b->Type == OCI_DTYPE_FILE && !b->Open) return Fail(err, 22289);
    QByteArray out;
    if (b->Binary) {
        out = b->Bytes.mid(qsizetype(offset - 1), qsizetype(*byteAmount));
    } else {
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
        if (b->Bytes.size() < qsizetype(offset - 1)) b->Bytes.resize(qsizetype(offset - 1), '\0');
        b->Bytes = b->Bytes.left(qsizetype(offset - 1)) + data + b->Bytes.mid(qsizetype(offset - 1 + data.size()));
    } else {
        const QString text = QString::fromUtf8(data);
        if (b->Text.size() < qsizetype(offset - 1)) b->Text.resize(qsizetype(offset - 1), u' ');
        b->Text = b->Text.left(qsizetype(offset - 1)) + text + b->Text.mid(qsizetype(offset - 1 + text.size()));
        if (charAmount) *charAmount = ub8(text.size());
    }
    return OCI_SUCCESS;
}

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
    b->Binary = type == OCI_TEMP_BLOB;
    F().Calls << QStringLiteral("OCILobCreateTemporary %1").arg(type);
    return OCI_SUCCESS;
}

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

sword OCILobClose(OCISvcCtx* svc, OCIError* err, OCILobLocator* lob)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svc), err, rc)) return rc;
    reinterpret_cast<FLob*>(lob)->Open = false;
    F().Calls << QStringLiteral("OCILobClose");
    return OCI_SUCCESS;
}

sword OCIDateTimeGetDate(void*, OCIError*, const OCIDateTime* dt, sb2* year, ub1* month, ub1* day)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    *year = sb2(d->Year); *month = ub1(d->Month); *day = ub1(d->Day);
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTime(void*, OCIError*, OCIDateTime* dt, ub1* hour, ub1* minute, ub1* second, ub4* fraction)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    *hour = ub1(d->Hour); *minute = ub1(d->Minute); *second = ub1(d->Second); *fraction = d->Fraction;
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTimeZoneOffset(void*, OCIError* err, const OCIDateTime* dt, sb1* hours, sb1* minutes)
{
    const auto* d = reinterpret_cast<const FDateTime*>(dt);
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    const auto m = re.match(d->Zone);
    if (!m.hasMatch()) return Fail(err, 1857, QStringLiteral("ORA-01857: not a valid time zone"));
    const int sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
    *hours = sb1(sign * m.captured(2).toInt());
    *minutes = sb1(sign * m.captured(3).toInt());
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTimeZoneName(void*, OCIError*, const OCIDateTime* dt, ub1* buffer, ub4* length)
{
    const QByteArray zone = reinterpret_cast<const FDateTime*>(dt)->Zone.toUtf8();
    const ub4 n = std::min<ub4>(ub4(zone.size()), *length);
    std::memcpy(buffer, zone.constData(), n);
    *length = n;
    return OCI_SUCCESS;
}

sword OCIDateTimeConstruct(void*, OCIError*, OCIDateTime* dt, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 minute,
                           ub1 second, ub4 fraction, const OraText* zone, size_t zoneLen)
{
    auto* d = reinterpret_cast<FDateTime*>(dt);
    d->Year = year; d->Month = month; d->Day = day; d->Hour = hour; d->Minute = minute; d->Second = second;
    d->Fraction = fraction;
    d->Zone = zone ? QString::fromUtf8(reinterpret_cast<const char*>(zone), int(zoneLen)) : QString();
    return OCI_SUCCESS;
}

sword OCIIntervalToText(void*, OCIError*, const OCIInterval* interval, ub1, ub1, OraText* buffer, size_t size,
                        size_t* length)
{
    const QByteArray t = reinterpret_cast<const FInterval*>(interval)->Text.toLatin1();
    const size_t n = std::min<size_t>(size_t(t.size()), size);
    std::memcpy(buffer, t.constData(), n);
    *length = n;
    return OCI_SUCCESS;
}

sword OCIIntervalFromText(void*, OCIError*, const OraText* text, size_t length, OCIInterval* interval)
{
    reinterpret_cast<FInterval*>(interval)->Text = QString::fromLatin1(reinterpret_cast<const char*>(text), int(length));
    return OCI_SUCCESS;
}

} // extern "C"
