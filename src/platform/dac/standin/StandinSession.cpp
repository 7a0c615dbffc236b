#include "platform/dac/standin/StandinSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/dac/standin/StandinDriver.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include <sqlite3.h>

#include <chrono>

namespace dac::standin {

namespace {

[[noreturn]] void Ora(const QString& message) { throw rtl::EOraError(message); }

QString LostMessage(int code)
{
    switch (code) {
    case 3113: return QStringLiteral("ORA-03113: end-of-file on communication channel");
    case 3135: return QStringLiteral("ORA-03135: connection lost contact");
    case 3114: return QStringLiteral("ORA-03114: not connected to ORACLE");
    default: return QStringLiteral("ORA-%1: connection lost").arg(code, 5, 10, QLatin1Char('0'));
    }
}

QString Utf8(const unsigned char* s, int n) { return QString::fromUtf8(reinterpret_cast<const char*>(s), n); }

// A SQLite value in its natural Qt form.
QVariant NaturalValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_TEXT: return Utf8(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i));
    default: return {};
    }
}


} // namespace

// ---------------------------------------------------------------------------
// Rows in memory

int TMemoryRowSource::Fetch(int maxRows, std::vector<TOraRow>& rows)
{
    int n = 0;
    while (n < maxRows && Next < Rows.size()) {
        rows.push_back(Rows[Next++]);
        ++n;
    }
    Fetched += n;
    return n;
}

// ---------------------------------------------------------------------------
// LOBs

TStandinLob::TStandinLob(TOraLobKind kind, std::weak_ptr<TStandinSession> session, bool writable, bool temporary)
    : FKind(kind), FSession(std::move(session)), FWritable(writable), FTemporary(temporary)
{
}

int TStandinLob::TypeCode() const
{
    switch (FKind) {
    case TOraLobKind::Clob: case TOraLobKind::NClob: return OraType::CLOB;
    case TOraLobKind::Blob: return OraType::BLOB;
    case TOraLobKind::BFile: return OraType::BFILE;
    case TOraLobKind::Long: return OraType::LONG;
    case TOraLobKind::LongRaw: return OraType::LONG_RAW;
    }
    return OraType::BLOB;
}

void TStandinLob::Check(bool write)
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (write && FKind == TOraLobKind::BFile) Ora(QStringLiteral("ORA-22286: insufficient privileges on file or directory to perform FILEWRITE operation"));
    if (write && (FKind == TOraLobKind::Long || FKind == TOraLobKind::LongRaw))
        Ora(QStringLiteral("ORA-03001: unimplemented feature (stand-in server: writing a LONG value through a locator)"));
    if (write && !FWritable) Ora(QStringLiteral("ORA-22920: row containing the LOB value is not locked"));
    if (!write && FKind == TOraLobKind::BFile && !FOpen)
        Ora(QStringLiteral("ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB"));
}

qint64 TStandinLob::Length()
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    return IsCharacter() ? Text.size() : Bytes.size();
}

// Small on purpose, so that reads and writes in pieces are exercised by ordinary values.
int TStandinLob::ChunkSize() { return 1024; }

QString TStandinLob::ReadText(qint64 offset, qint64 amount)
{
    Check(false);
    return Text.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteText(qint64 offset, const QString& text)
{
    Check(true);
    if (Text.size() < offset) Text += QString(static_cast<int>(offset - Text.size()), u' ');
    Text.replace(static_cast<int>(offset), text.size(), text);
}

QByteArray TStandinLob::ReadBytes(qint64 offset, qint64 amount)
{
    Check(false);
    if (IsCharacter()) return Text.mid(static_cast<int>(offset), static_cast<int>(amount)).toUtf8();
    return Bytes.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteBytes(qint64 offset, const QByteArray& data)
{
    Check(true);
    if (Bytes.size() < offset) Bytes.append(QByteArray(static_cast<int>(offset - Bytes.size()), '\0'));
    Bytes.replace(static_cast<int>(offset), data.size(), data);
}

void TStandinLob::Trim(qint64 newLength)
{
    Check(true);
    if (IsCharacter()) Text.truncate(static_cast<int>(newLength));
    else Bytes.truncate(static_cast<int>(newLength));
}

void TStandinLob::Open(bool readOnly)
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FOpen) Ora(QStringLiteral("ORA-22293: LOB already opened in the same transaction"));
    if (FKind == TOraLobKind::BFile && !FileExists)
        Ora(QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed"));
    if (!readOnly && FKind == TOraLobKind::BFile)
        Ora(QStringLiteral("ORA-22286: insufficient privileges on file or directory to perform FILEWRITE operation"));
    FOpen = true;
}

void TStandinLob::Close()
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (!FOpen) Ora(QStringLiteral("ORA-22289: cannot perform FILECLOSE operation on an unopened file or LOB"));
    FOpen = false;
}

void TStandinLob::Free()
{
    // Freeing needs no server once the session is gone: the server freed it with the session.
    FFreed = true;
    Text.clear();
    Bytes.clear();
}

// ---------------------------------------------------------------------------
// Types and values

TOraColumn ColumnOfType(const QString& name, const QString& oracleType)
{
    TOraColumn c;
    c.Name = name;
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_$#][A-Za-z_0-9$#.]*(?:\\s+[A-Za-z_][A-Za-z_0-9]*)*)\\s*(?:\\(\\s*([0-9*]+)\\s*(?:,\\s*(-?[0-9]+))?\\s*(CHAR|BYTE)?\\s*\\))?\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(oracleType);
    QString base = m.captured(1).simplified().toUpper();
    const QString a1 = m.captured(2), a2 = m.captured(3), sem = m.captured(4).toUpper();
    QString rest = m.captured(5).simplified().toUpper();
    // "TIMESTAMP WITH TIME ZONE", "INTERVAL DAY TO SECOND": the words after the type's name.
    for (const char* head : {"TIMESTAMP", "INTERVAL YEAR", "INTERVAL DAY"}) {
        const QString h = QString::fromLatin1(head);
        if (base.startsWith(h + u' ')) {
            rest = base.mid(h.size() + 1) + u' ' + rest;
            base = h;
        }
    }
    const bool hasLen = !a1.isEmpty() && a1 != QLatin1String("*");
    const int len = hasLen ? a1.toInt() : 0;
    auto text = [&](int code, int defLen) {
        c.TypeCode = code;
        c.Size = hasLen ? len : defLen;
        c.CharLength = c.Size;
        c.CharUsed = sem == QLatin1String("CHAR");
    };
    if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR") || base == QLatin1String("TEXT")
        || base == QLatin1String("CHARACTER VARYING") || base == QLatin1String("CHAR VARYING")) {
        text(OraType::VARCHAR2, 4000);
        c.TypeName = QStringLiteral("VARCHAR2");
    } else if (base == QLatin1String("NVARCHAR2") || base == QLatin1String("NATIONAL CHARACTER VARYING")) {
        text(OraType::VARCHAR2, 2000);
        c.TypeName = QStringLiteral("NVARCHAR2");
        c.National = true;
    } else if (base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER")) {
        text(OraType::CHAR, 1);
        c.TypeName = QStringLiteral("CHAR");
    } else if (base == QLatin1String("NCHAR")) {
        text(OraType::CHAR, 1);
        c.TypeName = QStringLiteral("NCHAR");
        c.National = true;
    } else if (base == QLatin1String("NUMBER") || base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("DEC")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("NUMBER");
        c.Size = 22;
        c.Precision = hasLen ? len : 0;
        c.Scale = !a2.isEmpty() ? a2.toInt() : (a1.isEmpty() ? -127 : 0);
        if (base != QLatin1String("NUMBER") && a1.isEmpty()) { c.Precision = 38; c.Scale = 0; }
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("SMALLINT")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("NUMBER");
        c.Size = 22;
        c.Precision = 38;
        c.Scale = 0;
    } else if (base == QLatin1String("FLOAT") || base == QLatin1String("DOUBLE PRECISION")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("FLOAT");
        c.Size = 22;
        c.Precision = hasLen ? len : 126;
        c.Scale = -127;
    } else if (base == QLatin1String("BINARY_DOUBLE") || base == QLatin1String("REAL") || base == QLatin1String("DOUBLE")) {
        c.TypeCode = OraType::BINARY_DOUBLE;
        c.TypeName = QStringLiteral("BINARY_DOUBLE");
        c.Size = 8;
    } else if (base == QLatin1String("BINARY_FLOAT")) {
        c.TypeCode = OraType::BINARY_FLOAT;
        c.TypeName = QStringLiteral("BINARY_FLOAT");
        c.Size = 4;
    } else if (base == QLatin1String("DATE")) {
        c.TypeCode = OraType::DATE;
        c.TypeName = QStringLiteral("DATE");
        c.Size = 7;
    } else if (base == QLatin1String("TIMESTAMP")) {
        c.Scale = hasLen ? len : 6;
        c.Size = 11;
        if (rest.contains(QLatin1String("LOCAL"))) { c.TypeCode = OraType::TIMESTAMP_LTZ; c.TypeName = QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE"); }
        else if (rest.contains(QLatin1String("TIME ZONE"))) { c.TypeCode = OraType::TIMESTAMP_TZ; c.TypeName = QStringLiteral("TIMESTAMP WITH TIME ZONE"); c.Size = 13; }
        else { c.TypeCode = OraType::TIMESTAMP; c.TypeName = QStringLiteral("TIMESTAMP"); }
    } else if (base == QLatin1String("INTERVAL YEAR")) {
        c.TypeCode = OraType::INTERVAL_YM;
        c.TypeName = QStringLiteral("INTERVAL YEAR TO MONTH");
        c.Precision = hasLen ? len : 2;
        c.Size = 5;
    } else if (base == QLatin1String("INTERVAL DAY")) {
        c.TypeCode = OraType::INTERVAL_DS;
        c.TypeName = QStringLiteral("INTERVAL DAY TO SECOND");
        c.Precision = hasLen ? len : 2;
        c.Scale = 6;
        c.Size = 11;
    } else if (base == QLatin1String("CLOB") || base == QLatin1String("NCLOB")) {
        c.TypeCode = OraType::CLOB;
        c.TypeName = base;
        c.National = base == QLatin1String("NCLOB");
        c.Size = 4000;
    } else if (base == QLatin1String("BLOB")) {
        c.TypeCode = OraType::BLOB;
        c.TypeName = QStringLiteral("BLOB");
        c.Size = 4000;
    } else if (base == QLatin1String("BFILE")) {
        c.TypeCode = OraType::BFILE;
        c.TypeName = QStringLiteral("BFILE");
        c.Size = 530;
    } else if (base == QLatin1String("RAW")) {
        c.TypeCode = OraType::RAW;
        c.TypeName = QStringLiteral("RAW");
        c.Size = hasLen ? len : 2000;
    } else if (base == QLatin1String("LONG RAW")) {
        c.TypeCode = OraType::LONG_RAW;
        c.TypeName = QStringLiteral("LONG RAW");
    } else if (base == QLatin1String("LONG") || base == QLatin1String("LONG VARCHAR")) {
        c.TypeCode = OraType::LONG;
        c.TypeName = QStringLiteral("LONG");
    } else if (base == QLatin1String("ROWID")) {
        c.TypeCode = OraType::ROWID;
        c.TypeName = QStringLiteral("ROWID");
        c.Size = 10;
    } else if (base == QLatin1String("UROWID")) {
        c.TypeCode = OraType::UROWID;
        c.TypeName = QStringLiteral("UROWID");
        c.Size = hasLen ? len : 4000;
    } else if (base == QLatin1String("XMLTYPE") || base == QLatin1String("SYS.XMLTYPE")) {
        c.TypeCode = OraType::NAMED_TYPE;
        c.TypeName = QStringLiteral("XMLTYPE");
        c.SchemaName = QStringLiteral("SYS");
        c.Size = 4000;
    } else if (base == QLatin1String("CURSOR") || base == QLatin1String("SYS_REFCURSOR") || base == QLatin1String("REF CURSOR")) {
        c.TypeCode = OraType::CURSOR;
        c.TypeName = QStringLiteral("REF CURSOR");
    } else if (base == QLatin1String("BOOLEAN")) {
        c.TypeCode = OraType::BOOLEAN;
        c.TypeName = QStringLiteral("BOOLEAN");
    } else if (base == QLatin1String("PLS_INTEGER") || base == QLatin1String("BINARY_INTEGER")) {
        c.TypeCode = OraType::INTEGER;
        c.TypeName = base;
    } else {
        c.TypeCode = OraType::VARCHAR2;
        c.TypeName = QStringLiteral("VARCHAR2");
        c.Size = c.CharLength = 4000;
    }
    return c;
}

QVariant ValueForColumn(const QVariant& value, const TOraColumn& column, const std::weak_ptr<TStandinSession>& session)
{
    if (!value.isValid() || value.isNull()) return {};
    const int type = value.typeId();
    const bool isNumber = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double
                          || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
    switch (column.TypeCode) {
    case OraType::NUMBER: case OraType::INTEGER: {
        if (type == QMetaType::Double || type == QMetaType::Float) return NumberText(value.toDouble());
        if (isNumber) return QString::number(value.toLongLong());
        if (type == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        const QString s = value.toString().trimmed();
        double d = 0;
        bool isInt = false;
        qint64 i = 0;
        if (ParseNumber(s, d, &isInt, &i)) {
            if (isInt) return QString::number(i);
            // Keep the digits as written; only the form is normalised.
            QString t = s;
            if (t.startsWith(u'+')) t = t.mid(1);
            if (t.contains(u'e') || t.contains(u'E')) return NumberText(d);
            if (t.startsWith(u'.')) t.prepend(u'0');
            if (t.startsWith(QLatin1String("-."))) t.insert(1, u'0');
            if (t.contains(u'.')) {
                while (t.endsWith(u'0')) t.chop(1);
                if (t.endsWith(u'.')) t.chop(1);
            }
            return t;
        }
        return s;
    }
    case OraType::BINARY_DOUBLE: case OraType::BINARY_FLOAT:
        return value.toDouble();
    case OraType::DATE: case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ: {
        using db::TCalendarValue;
        const TCalendarValue::TKind kind = column.TypeCode == OraType::DATE ? TCalendarValue::ckDate
                                           : column.TypeCode == OraType::TIMESTAMP ? TCalendarValue::ckTimestamp
                                           : column.TypeCode == OraType::TIMESTAMP_TZ ? TCalendarValue::ckTimestampTz
                                                                                     : TCalendarValue::ckTimestampLtz;
        TCalendarValue v = TCalendarValue::FromVariant(value, kind);
        if (!v.IsValid()) return {};
        const bool zoned = v.HasZone();
        v = v.WithKind(kind, kind == TCalendarValue::ckDate ? 0 : column.Scale);
        // The stand-in's session time zone is UTC: a value stored without a zone reads in it.
        if (kind == TCalendarValue::ckTimestampTz && !zoned) v = v.WithOffset(0);
        return QVariant::fromValue(v);
    }
    case OraType::RAW: case OraType::LONG_RAW: {
        if (type == QMetaType::QByteArray) return value.toByteArray();
        const QString s = value.toString();
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        if (hex.match(s).hasMatch()) return QByteArray::fromHex(s.toLatin1());
        return s.toUtf8();
    }
    case OraType::CLOB: case OraType::NAMED_TYPE: {
        if (value.canConvert<TOraLobRef>() && type == qMetaTypeId<TOraLobRef>()) return value;
        auto lob = std::make_shared<TStandinLob>(column.National ? TOraLobKind::NClob : TOraLobKind::Clob, session, false);
        lob->Text = type == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                    : isNumber ? DisplayValue(value, QString()) : value.toString();
        return QVariant::fromValue<TOraLobRef>(lob);
    }
    case OraType::BLOB: case OraType::BFILE: {
        if (type == qMetaTypeId<TOraLobRef>()) return value;
        auto lob = std::make_shared<TStandinLob>(column.TypeCode == OraType::BFILE ? TOraLobKind::BFile : TOraLobKind::Blob, session, false);
        lob->Bytes = type == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        return QVariant::fromValue<TOraLobRef>(lob);
    }
    case OraType::CURSOR:
        return value;
    case OraType::BOOLEAN:
        return value.toBool();
    default: {
        // Character kinds.
        QString s;
        if (type == QMetaType::Double || type == QMetaType::Float) s = NumberText(value.toDouble());
        else if (isNumber) s = QString::number(value.toLongLong());
        else if (type == QMetaType::QByteArray) s = QString::fromLatin1(value.toByteArray().toHex().toUpper());
        else if (type == QMetaType::QDateTime) s = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else if (db::IsCalendarValue(value)) s = CalendarStorageText(value.value<db::TCalendarValue>());
        else s = value.toString();
        if (s.isEmpty()) return {};
        return s;
    }
    }
}

// ---------------------------------------------------------------------------
// Queries read from SQLite

class TSqliteRowSource : public TRowSource {
public:
    TSqliteRowSource(std::weak_ptr<TStandinSession> session, sqlite3_stmt* st) : Session(std::move(session)), St(st) {}
    ~TSqliteRowSource() override { Finish(); }

    // Steps to the first row, so that describe can see values and errors surface at execute.
    void Start()
    {
        Step();
    }

    int Fetch(int maxRows, std::vector<TOraRow>& rows) override
    {
        int n = 0;
        while (n < maxRows) {
            if (!Buffer.empty() || Drained) {
                if (BufNext >= Buffer.size()) break;
                rows.push_back(Buffer[BufNext++]);
                ++n;
                continue;
            }
            if (!HaveRow) break;
            rows.push_back(Current());
            ++n;
            Step();
        }
        Fetched += n;
        return n;
    }

    bool Eof() const override
    {
        if (Drained) return BufNext >= Buffer.size();
        return !HaveRow;
    }

    void Drain() override
    {
        if (Drained) return;
        while (HaveRow) {
            Buffer.push_back(Current());
            Step();
        }
        Drained = true;
        Finish();
    }

    void Close() override
    {
        Finish();
        HaveRow = false;
        Drained = true;
        Buffer.clear();
        BufNext = 0;
    }

    std::weak_ptr<TStandinSession> Session;
    sqlite3_stmt* St = nullptr;
    bool HaveRow = false;
    bool Drained = false;
    std::vector<TOraRow> Buffer;
    size_t BufNext = 0;

private:
    TOraRow Current()
    {
        TOraRow row;
        row.reserve(Columns.size());
        for (int i = 0; i < static_cast<int>(Columns.size()); ++i)
            row.push_back(ValueForColumn(NaturalValue(St, i), Columns[i], Session));
        return row;
    }

    void Step()
    {
        if (!St) { HaveRow = false; return; }
        auto s = Session.lock();
        if (!s || s->IsDead()) Ora(LostMessage(3114));
        const int rc = sqlite3_step(St);
        if (rc == SQLITE_ROW) { HaveRow = true; return; }
        HaveRow = false;
        if (rc == SQLITE_DONE) { Finish(); return; }
        sqlite3_stmt* failed = St;
        St = nullptr;
        try {
            s->RaiseSqlite(rc, QString::fromUtf8(sqlite3_sql(failed)), TStmtKind::Select);
        } catch (...) {
            sqlite3_finalize(failed);
            throw;
        }
    }

    void Finish()
    {
        if (St) sqlite3_finalize(St);
        St = nullptr;
    }
};

// ---------------------------------------------------------------------------
// The session

TStandinSession::TStandinSession(std::shared_ptr<TStandinServer> server, int id, QString user)
    : FServer(std::move(server)), FId(id), FUser(user), FSchema(std::move(user))
{
}

TStandinSession::~TStandinSession()
{
    End();
}

void TStandinSession::Open()
{
    const QByteArray path = FServer->DatabaseFile().toUtf8();
    if (sqlite3_open_v2(path.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const QString msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
        if (FDb) sqlite3_close_v2(FDb);
        FDb = nullptr;
        Ora(QStringLiteral("ORA-01034: ORACLE not available (%1)").arg(msg));
    }
    sqlite3_busy_timeout(FDb, FServer->LockTimeout());
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA case_sensitive_like=ON", "PRAGMA trusted_schema=ON"})
        sqlite3_exec(FDb, pragma, nullptr, nullptr, nullptr);
    FFn.User = [this] { return FUser; };
    FFn.Schema = [this] { return FSchema; };
    FFn.Now = [this] { return FServer->Now(); };
    FFn.ServerVersion = [this] { return FServer->ServerVersion(); };
    FFn.ServerBanner = [this] { return FServer->Banner(); };
    FFn.LocalTransactionId = [this] { return FInTxn ? FTxnId : QString(); };
    FFn.Sequence = [this](const QString& owner, const QString& name, bool next) { return FServer->SequenceValue(owner, name, next, FId); };
    FFn.SessionId = FId;
    FFn.SessionsJson = [this] {
        QJsonArray list;
        for (const TStandinSessionInfo& i : FServer->Sessions()) {
            QJsonObject o;
            o[QStringLiteral("sid")] = i.Id;
            o[QStringLiteral("user")] = i.User;
            o[QStringLiteral("module")] = i.Module.isEmpty() ? QJsonValue() : QJsonValue(i.Module);
            o[QStringLiteral("action")] = i.Action.isEmpty() ? QJsonValue() : QJsonValue(i.Action);
            o[QStringLiteral("client")] = i.ClientIdentifier.isEmpty() ? QJsonValue() : QJsonValue(i.ClientIdentifier);
            o[QStringLiteral("logon")] = DateText(i.LogonTime);
            list.append(o);
        }
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    RegisterFunctions(FDb, &FFn);
}

void TStandinSession::End()
{
    if (FEnded) return;
    FEnded = true;
    {
        std::lock_guard<std::mutex> lock(FHeldLock);
        if (FHeld) {
            std::lock_guard<std::mutex> l2(FHeld->Lock);
            FHeld->Broken = true;
            FHeld->Changed.notify_all();
        }
    }
    for (auto& w : FCursors)
        if (auto c = w.lock()) c->Close();
    FCursors.clear();
    if (FDb) {
        if (FInTxn) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(FDbLock);
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    FInTxn = false;
    if (FId != 0) {
        FServer->SessionEnded(FId);
        Log(QStringLiteral("logoff"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    }
}

void TStandinSession::Log(const QString& kind, const QString& text, const TOraBinds* binds, const QString& outcome, qint64 rows, bool handled)
{
    if (FId == 0) return;
    TStandinLogEntry e;
    e.SessionId = FId;
    e.User = FUser;
    e.Kind = kind;
    e.Text = text;
    if (binds)
        for (const TOraBind& b : *binds)
            if (b.Direction != TOraBindDirection::Output) e.Binds.insert(b.Name.toUpper(), b.IsNull ? QVariant() : b.Value);
    e.Outcome = outcome;
    e.Rows = rows;
    e.HandledBy = handled;
    FServer->AddLog(std::move(e));
}

void TStandinSession::CheckCall(const QString& kind, const QString& text)
{
    FWarning = TOraWarning();
    if (FEnded || FDeadCode != 0) {
        Log(kind, text, nullptr, LostMessage(3114), 0, false);
        Ora(LostMessage(3114));
    }
    if (const int code = FServer->TakeConnectionLoss(FId)) {
        // The server side of a lost session rolls back.
        FDeadCode = code;
        if (FInTxn) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        FInTxn = false;
        Log(kind, text, nullptr, LostMessage(code), 0, false);
        throw rtl::EOraError(code, LostMessage(code));
    }
}

TExecResult TStandinSession::Execute(const QString& text, TOraBinds& binds)
{
    FParseErrorOffset = 0;
    CheckCall(QStringLiteral("execute"), text);
    if (auto latch = FServer->TakeLatch(text, FId)) HoldAt(*latch, text, binds);
    EnterCall(QStringLiteral("execute"), text);
    FCurrentText = text;
    try {
        TExecResult r = Run(text, binds);
        --FRunning;
        r.Warning = FWarning;
        Log(QStringLiteral("execute"), text, &binds, FWarning.IsSet() ? FWarning.Message : QStringLiteral("OK"),
            r.RowsProcessed, r.Handled);
        return r;
    } catch (const rtl::EOraError& e) {
        --FRunning;
        Log(QStringLiteral("execute"), text, &binds, e.Message(), 0, false);
        throw;
    } catch (...) {
        --FRunning;
        throw;
    }
}

void TStandinSession::HoldAt(TStandinLatch& latch, const QString& text, TOraBinds& binds)
{
    {
        std::lock_guard<std::mutex> held(FHeldLock);
        FHeld = latch.shared_from_this();
        // A break that came while this call was on its way ends it here.
        if (FBreakPending.exchange(false)) {
            std::lock_guard<std::mutex> l2(latch.Lock);
            latch.Broken = true;
        }
    }
    std::unique_lock<std::mutex> lock(latch.Lock);
    latch.Blocked = true;
    latch.Changed.notify_all();
    const int timeout = FCallTimeoutMs.load();
    const int wait = timeout > 0 ? qMin(timeout, latch.LimitMs) : latch.LimitMs;
    const bool woken = latch.Changed.wait_for(lock, std::chrono::milliseconds(wait), [&] { return latch.Released || latch.Broken; });
    const bool broken = latch.Broken;
    const bool expired = !woken && !(timeout > 0 && timeout < latch.LimitMs);
    if (expired) latch.Expired = true;
    latch.Blocked = false;
    lock.unlock();
    {
        std::lock_guard<std::mutex> l2(FHeldLock);
        FHeld.reset();
    }
    QString msg;
    int code = 0;
    if (broken) {
        code = 1013;
        msg = QStringLiteral("ORA-01013: user requested cancel of current operation");
    } else if (!woken && !expired) {
        code = 3156;
        msg = QStringLiteral("ORA-03156: OCI call timed out");
    } else if (expired) {
        // A test that forgot to release its latch must fail, not go on as if nothing held it.
        msg = QStringLiteral("Stand-in test latch: nobody released the held call within %1 ms").arg(latch.LimitMs);
        qCritical("%s", qPrintable(msg));
    } else {
        return;
    }
    Log(QStringLiteral("execute"), text, &binds, msg, 0, false);
    throw rtl::EOraError(code, msg);
}

void TStandinSession::EnterCall(const QString& kind, const QString& text)
{
    std::lock_guard<std::mutex> lock(FDbLock);
    if (FBreakPending.exchange(false)) {
        const QString msg = QStringLiteral("ORA-01013: user requested cancel of current operation");
        Log(kind, text, nullptr, msg, 0, false);
        throw rtl::EOraError(1013, msg);
    }
    ++FRunning;
    FBreak = false;
}

bool TStandinSession::RecordCompileErrors(const QString& owner, const QString& name, const QString& type)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$ERRORS\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, type});
    const QStringList errors = FServer->CompileErrors(owner, name);
    int sequence = 0;
    for (const QString& e : errors) {
        // "line:position:text"
        const int line = e.section(u':', 0, 0).toInt();
        const int position = e.section(u':', 1, 1).toInt();
        const QString text = e.section(u':', 2);
        static const QRegularExpression number(QStringLiteral("^PLS-(\\d+)"));
        const auto m = number.match(text);
        ExecP(QStringLiteral("INSERT INTO \"KS$ERRORS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'ERROR', ?8)"),
              {owner, name, type, ++sequence, line, position, text, m.hasMatch() ? m.captured(1).toInt() : 0});
    }
    if (errors.isEmpty()) return false;
    FWarning = {24344, QStringLiteral("ORA-24344: success with compilation error")};
    return true;
}

void TStandinSession::SetClientInfo(const TOraClientInfo& info)
{
    FServer->SetSessionInfo(FId, info);
    FFn.Module = info.Module;
    FFn.Action = info.Action;
    FFn.ClientIdentifier = info.ClientIdentifier;
}

int TStandinSession::Fetch(const QString& text, TRowSource& rows, int maxRows, std::vector<TOraRow>& out)
{
    CheckCall(QStringLiteral("fetch"), text);
    EnterCall(QStringLiteral("fetch"), text);
    try {
        const int n = rows.Fetch(maxRows, out);
        --FRunning;
        Log(QStringLiteral("fetch"), text, nullptr, QStringLiteral("OK"), n, false);
        return n;
    } catch (const rtl::EOraError& e) {
        --FRunning;
        Log(QStringLiteral("fetch"), text, nullptr, e.Message(), 0, false);
        throw;
    }
}

void TStandinSession::Ping()
{
    CheckCall(QStringLiteral("ping"), QString());
    if (const int code = FServer->PingFailure()) {
        const QString msg = LostMessage(code);
        Log(QStringLiteral("ping"), QString(), nullptr, msg, 0, false);
        throw rtl::EOraError(code, msg);
    }
    Log(QStringLiteral("ping"), QString(), nullptr, QStringLiteral("OK"), 0, false);
}

void TStandinSession::Break()
{
    Log(QStringLiteral("break"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    std::lock_guard<std::mutex> held(FHeldLock);
    if (FHeld) {
        std::lock_guard<std::mutex> l2(FHeld->Lock);
        FHeld->Broken = true;
        FHeld->Changed.notify_all();
        return;
    }
    std::lock_guard<std::mutex> lock(FDbLock);
    if (FRunning > 0 && FDb) {
        FBreak = true;
        sqlite3_interrupt(FDb);
    } else if (!FEnded) {
        // No call runs: the next one ends as it starts, so a break just before it is not lost.
        FBreakPending = true;
    }
}

void TStandinSession::Reset()
{
    std::lock_guard<std::mutex> lock(FDbLock);
    FBreak = false;
    FBreakPending = false;
}

void TStandinSession::Track(const std::shared_ptr<TRowSource>& rows)
{
    FCursors.erase(std::remove_if(FCursors.begin(), FCursors.end(), [](const std::weak_ptr<TRowSource>& w) { return w.expired(); }), FCursors.end());
    FCursors.push_back(rows);
}

void TStandinSession::DrainCursors()
{
    for (auto& w : FCursors)
        if (auto c = w.lock()) c->Drain();
    FCursors.clear();
}

// ---------------------------------------------------------------------------
// Transactions

void TStandinSession::Exec(const QString& sql)
{
    char* err = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(FDb, u.constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) RaiseSqlite(rc, sql, TStmtKind::Other);
}

void TStandinSession::BeginWrite(bool nowait)
{
    if (FInTxn) return;
    DrainCursors();
    if (nowait) sqlite3_busy_timeout(FDb, 0);
    const int rc = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (nowait) sqlite3_busy_timeout(FDb, FServer->LockTimeout());
    if (rc != SQLITE_OK) RaiseSqlite(rc, QStringLiteral("BEGIN IMMEDIATE"), TStmtKind::Other);
    FInTxn = true;
    ++FTxnCounter;
    FTxnId = QStringLiteral("%1.%2.%3").arg(FId).arg(FTxnCounter).arg(1000 + FId * 7 + FTxnCounter);
}

void TStandinSession::EndTransaction(bool commit)
{
    if (!FInTxn) return;
    DrainCursors();
    const int rc = sqlite3_exec(FDb, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseSqlite(rc, commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), TStmtKind::Other);
    FInTxn = false;
    FTxnId.clear();
}

void TStandinSession::Commit()
{
    CheckCall(QStringLiteral("commit"), QString());
    try {
        EndTransaction(true);
    } catch (const rtl::EOraError& e) {
        Log(QStringLiteral("commit"), QString(), nullptr, e.Message(), 0, false);
        throw;
    }
    Log(QStringLiteral("commit"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    FServer->PersistSequences();
}

void TStandinSession::Rollback()
{
    CheckCall(QStringLiteral("rollback"), QString());
    try {
        EndTransaction(false);
    } catch (const rtl::EOraError& e) {
        Log(QStringLiteral("rollback"), QString(), nullptr, e.Message(), 0, false);
        throw;
    }
    Log(QStringLiteral("rollback"), QString(), nullptr, QStringLiteral("OK"), 0, false);
}

void TStandinSession::BeginDdl()
{
    // DDL commits what the session did before, and stands in a transaction of its own.
    // Foreign keys are checked from the dictionary and, after a table was rebuilt, at the end.
    EndTransaction(true);
    DrainCursors();
    sqlite3_exec(FDb, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
    FCheckKeys = false;
    const int rc = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(FDb, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        RaiseSqlite(rc, QStringLiteral("BEGIN IMMEDIATE"), TStmtKind::Other);
    }
}

void TStandinSession::EndDdl(bool ok)
{
    bool violated = false;
    if (ok && FCheckKeys) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, "PRAGMA foreign_key_check", -1, &st, nullptr) == SQLITE_OK)
            violated = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    sqlite3_exec(FDb, ok && !violated ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(FDb, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    FCheckKeys = false;
    FServer->SchemaChanged();
    if (violated) Ora(QStringLiteral("ORA-02298: cannot validate - parent keys not found"));
}

// ---------------------------------------------------------------------------
// Errors

void TStandinSession::RaiseSqlite(int rc, const QString& sql, TStmtKind kind)
{
    const QString msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
    const int primary = rc & 0xff;
    if (msg.startsWith(QLatin1String("ORA-"))) Ora(msg);
    if (primary == SQLITE_INTERRUPT || FBreak) {
        FBreak = false;
        throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    static const QRegularExpression noTable(QStringLiteral("^no such (?:table|view): (.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.+)$"));
    static const QRegularExpression nearSyntax(QStringLiteral("^near \"(.*)\": syntax error$"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
    static const QRegularExpression exists(QStringLiteral("^(?:table|index|view|trigger) (.+) already exists$"));
    static const QRegularExpression values(QStringLiteral("(\\d+) values for (\\d+) columns|has (\\d+) columns but (\\d+) values were supplied"));
    QRegularExpressionMatch m;
    if ((m = noTable.match(msg)).hasMatch()) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    if ((m = noColumn.match(msg)).hasMatch()) {
        QString name = m.captured(1);
        QStringList parts = name.split(u'.');
        if (parts.size() >= 2 && parts.size() <= 3) {
            // "ALIAS.COL" -> "ALIAS"."COL"; a physical "OWNER.TABLE.COL" names the table.
            if (parts.size() == 3) parts.removeFirst();
            name = QLatin1Char('"') + parts.join(QStringLiteral("\".\"")) + QLatin1Char('"');
        } else {
            name = QLatin1Char('"') + name + QLatin1Char('"');
        }
        Ora(QStringLiteral("ORA-00904: %1: invalid identifier").arg(name));
    }
    if ((m = noFunction.match(msg)).hasMatch()) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(m.captured(1).toUpper()));
    if (msg.startsWith(QLatin1String("wrong number of arguments to function"))) Ora(QStringLiteral("ORA-00909: invalid number of arguments"));
    if (msg.startsWith(QLatin1String("ambiguous column name"))) Ora(QStringLiteral("ORA-00918: column ambiguously defined"));
    if ((m = unique.match(msg)).hasMatch()) {
        const QStringList cols = m.captured(1).split(QStringLiteral(", "));
        QString table, owner;
        QStringList names;
        for (const QString& c : cols) {
            const int lastDot = c.lastIndexOf(u'.');
            table = c.left(lastDot);
            names << c.mid(lastDot + 1);
        }
        owner = table.section(u'.', 0, 0);
        const QString tname = table.section(u'.', 1);
        QString cname = ConstraintName(owner, tname, names, QStringLiteral("PU"));
        if (cname.isEmpty()) cname = QStringLiteral("SYS_C00%1").arg(names.join(u'_'));
        Ora(QStringLiteral("ORA-00001: unique constraint (%1.%2) violated").arg(owner, cname));
    }
    if ((m = notNull.match(msg)).hasMatch()) {
        const QString c = m.captured(1);
        const int lastDot = c.lastIndexOf(u'.');
        const QString table = c.left(lastDot), col = c.mid(lastDot + 1);
        const QString where = QStringLiteral("(\"%1\".\"%2\".\"%3\")").arg(table.section(u'.', 0, 0), table.section(u'.', 1), col);
        if (kind == TStmtKind::Update) Ora(QStringLiteral("ORA-01407: cannot update %1 to NULL").arg(where));
        Ora(QStringLiteral("ORA-01400: cannot insert NULL into %1").arg(where));
    }
    if ((m = check.match(msg)).hasMatch()) {
        QString name = m.captured(1);
        if (name.startsWith(u'"')) name = name.mid(1, name.size() - 2);
        Ora(QStringLiteral("ORA-02290: check constraint (%1.%2) violated").arg(FSchema, name));
    }
    if (msg.startsWith(QLatin1String("FOREIGN KEY constraint failed"))) {
        if (kind == TStmtKind::Delete) Ora(QStringLiteral("ORA-02292: integrity constraint violated - child record found"));
        if (kind == TStmtKind::Drop) Ora(QStringLiteral("ORA-02449: unique/primary keys in table referenced by foreign keys"));
        Ora(QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
    }
    if (exists.match(msg).hasMatch()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    if ((m = values.match(msg)).hasMatch()) {
        const int v = !m.captured(1).isEmpty() ? m.captured(1).toInt() : m.captured(4).toInt();
        const int c = !m.captured(2).isEmpty() ? m.captured(2).toInt() : m.captured(3).toInt();
        Ora(v > c ? QStringLiteral("ORA-00913: too many values") : QStringLiteral("ORA-00947: not enough values"));
    }
    if (msg.contains(QLatin1String("do not have the same number of result columns")))
        Ora(QStringLiteral("ORA-01789: query block has incorrect number of result columns"));
    if (msg.startsWith(QLatin1String("no such savepoint")))
        Ora(QStringLiteral("ORA-01086: savepoint '%1' never established in this session or is invalid").arg(msg.section(u':', 1).trimmed()));
    if (msg.startsWith(QLatin1String("no such index"))) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
    if (msg.startsWith(QLatin1String("datatype mismatch"))) Ora(QStringLiteral("ORA-00932: inconsistent datatypes"));
    if (msg.startsWith(QLatin1String("misuse of aggregate")) || msg.contains(QLatin1String("GROUP BY")))
        Ora(QStringLiteral("ORA-00979: not a GROUP BY expression"));
    if (msg.startsWith(QLatin1String("incomplete input"))) Ora(QStringLiteral("ORA-00921: unexpected end of SQL command"));
    if ((m = nearSyntax.match(msg)).hasMatch() || msg.contains(QLatin1String("syntax error"))) {
        const QString near = m.captured(1);
        if (!near.isEmpty()) {
            const int at = FCurrentText.indexOf(near, 0, Qt::CaseInsensitive);
            FParseErrorOffset = at < 0 ? 0 : at;
        }
        if (kind == TStmtKind::Unknown) Ora(QStringLiteral("ORA-00900: invalid SQL statement"));
        Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    if (primary == SQLITE_READONLY) Ora(QStringLiteral("ORA-16000: database or pluggable database open for read-only access"));
    if (primary == SQLITE_FULL) Ora(QStringLiteral("ORA-01653: unable to extend table"));
    Q_UNUSED(sql);
    Ora(QStringLiteral("ORA-00600: internal error code, arguments: [stand-in], [%1]").arg(msg));
}

QString TStandinSession::ConstraintName(const QString& owner, const QString& table, const QStringList& columns, const QString& type, bool withIndexes)
{
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT K.CONSTRAINT_NAME, GROUP_CONCAT(C.COLUMN_NAME, ',') FROM \"KS$CONSTRAINTS\" K"
        " JOIN \"KS$CONS_COLUMNS\" C ON C.OWNER = K.OWNER AND C.CONSTRAINT_NAME = K.CONSTRAINT_NAME"
        " WHERE K.OWNER = ?1 AND K.TABLE_NAME = ?2 AND INSTR(?3, K.CONSTRAINT_TYPE) > 0 AND COALESCE(K.STATUS, 'ENABLED') = 'ENABLED'"
        " GROUP BY K.CONSTRAINT_NAME";
    if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK) return {};
    const QByteArray o = owner.toUtf8(), t = table.toUtf8(), ty = type.toUtf8();
    sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, ty.constData(), ty.size(), SQLITE_TRANSIENT);
    QStringList want = columns;
    want.sort();
    QString found;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1)).split(u',');
        cols.sort();
        if (cols == want) { found = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0)); break; }
    }
    sqlite3_finalize(st);
    if (found.isEmpty() && withIndexes) {
        // A unique index made by CREATE UNIQUE INDEX.
        sqlite3_prepare_v2(FDb, "SELECT INDEX_NAME FROM \"KS$INDEXES\" I WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND UNIQUENESS = 'UNIQUE'"
                                " AND (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM \"KS$IND_COLUMNS\" C WHERE C.INDEX_OWNER = I.OWNER"
                                " AND C.INDEX_NAME = I.INDEX_NAME) = ?3", -1, &st, nullptr);
        const QByteArray cl = columns.join(u',').toUtf8();
        sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, cl.constData(), cl.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) found = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Names

bool TStandinSession::ObjectExists(const QString& physical) const
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1", -1, &st, nullptr);
    const QByteArray n = physical.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

QString TStandinSession::ResolveTable(const QString& owner, const QString& name)
{
    QString o = owner, n = name;
    for (int depth = 0; depth < 8; ++depth) {
        if (!o.isEmpty()) {
            const QString phys = PhysicalName(o, n);
            if (ObjectExists(phys)) return phys;
        } else {
            const QString mine = PhysicalName(FSchema, n);
            if (ObjectExists(mine)) return mine;
        }
        // Synonyms: the owner's private one, then a public one.
        QString to, tn;
        LookupSynonym(o.isEmpty() ? FSchema : o, n, to, tn);
        if (!tn.isEmpty()) { o = to; n = tn; continue; }
        if (o.isEmpty()) {
            const QString sys = PhysicalName(QStringLiteral("SYS"), n);
            if (ObjectExists(sys)) return sys;
        }
        break;
    }
    return PhysicalName(owner.isEmpty() ? FSchema : owner, name);
}

bool TStandinSession::LookupSynonym(const QString& owner, const QString& name, QString& targetOwner,
                                    QString& targetName)
{
    // The owner's private synonym wins over a public one of the same name.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$SYNONYMS\" WHERE SYNONYM_NAME = ?2 AND OWNER IN (?1, 'PUBLIC')"
                            " ORDER BY CASE OWNER WHEN 'PUBLIC' THEN 1 ELSE 0 END", -1, &st, nullptr);
    const QByteArray ob = owner.toUtf8(), nb = name.toUtf8();
    sqlite3_bind_text(st, 1, ob.constData(), ob.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, nb.constData(), nb.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    if (found) {
        targetOwner = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        targetName = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
    }
    sqlite3_finalize(st);
    return found;
}

TNameResolver TStandinSession::Resolver()
{
    TNameResolver r;
    r.Table = [this](const QString& owner, const QString& name) { return ResolveTable(owner, name); };
    r.Sequence = [this](const QString& owner, const QString& name, QString& seqOwner) {
        const QString o = owner.isEmpty() ? FSchema : owner;
        if (MetaExists(o, name, QStringLiteral("SEQUENCE"))) { seqOwner = o; return true; }
        // A synonym for a sequence.
        QString to, tn;
        bool ok = false;
        if (LookupSynonym(o, name, to, tn) && tn == name && MetaExists(to, tn, QStringLiteral("SEQUENCE"))) {
            seqOwner = to;
            ok = true;
        }
        return ok;
    };
    r.ColumnType = [this](const QString& physical, const QString& column) -> QString {
        const TOraColumn* c = MetaColumn(physical, column);
        if (!c) return {};
        switch (c->TypeCode) {
        case OraType::VARCHAR2: case OraType::CHAR:
            return QStringLiteral("%1(%2%3)").arg(c->TypeName).arg(c->CharLength > 0 ? c->CharLength : c->Size).arg(c->CharUsed ? QStringLiteral(" CHAR") : QString());
        case OraType::RAW: return QStringLiteral("RAW(%1)").arg(c->Size);
        case OraType::NUMBER:
            if (c->TypeName == QLatin1String("NUMBER") && c->Precision > 0) return QStringLiteral("NUMBER(%1,%2)").arg(c->Precision).arg(c->Scale);
            return c->TypeName;
        case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ:
            return QStringLiteral("TIMESTAMP(%1)%2").arg(c->Scale).arg(c->TypeName.mid(9));
        default: return c->TypeName;
        }
    };
    return r;
}

bool TStandinSession::MetaExists(const QString& owner, const QString& name, const QString& type)
{
    return ObjectType(owner, name).split(u'\n').contains(type);
}

QString TStandinSession::ObjectType(const QString& owner, const QString& name)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "SELECT OBJECT_TYPE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2", -1, &st, nullptr);
    const QByteArray o = owner.toUtf8(), n = name.toUtf8();
    sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.constData(), n.size(), SQLITE_TRANSIENT);
    QStringList types;
    while (sqlite3_step(st) == SQLITE_ROW) types << Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return types.join(u'\n');
}

// ---------------------------------------------------------------------------
// Statements

sqlite3_stmt* TStandinSession::Prepare(const QString& sql, TStmtKind kind)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(FDb, u.constData(), u.size(), &st, nullptr);
    if (rc != SQLITE_OK) {
        if (st) sqlite3_finalize(st);
        RaiseSqlite(rc, sql, kind);
    }
    return st;
}

void TStandinSession::BindAll(sqlite3_stmt* st, const QStringList& names, const TOraBinds& binds)
{
    for (int i = 0; i < names.size(); ++i) {
        const TOraBind* b = nullptr;
        for (const TOraBind& x : binds)
            if (x.Name.compare(names[i], Qt::CaseInsensitive) == 0 || (x.Name.startsWith(u':') && x.Name.mid(1).compare(names[i], Qt::CaseInsensitive) == 0)) {
                b = &x;
                break;
            }
        if (!b) Ora(QStringLiteral("ORA-01008: not all variables bound"));
        const int idx = i + 1;
        const QVariant& v = b->Value;
        if (b->IsNull || !v.isValid() || v.isNull()) { sqlite3_bind_null(st, idx); continue; }
        const int type = v.typeId();
        if (type == qMetaTypeId<TOraLobRef>()) {
            auto lob = v.value<TOraLobRef>();
            if (!lob) { sqlite3_bind_null(st, idx); continue; }
            if (lob->TypeCode() == OraType::CLOB) {
                const QByteArray t = lob->ReadText(0, lob->Length()).toUtf8();
                if (t.isEmpty()) sqlite3_bind_text(st, idx, "", 0, SQLITE_STATIC);
                else sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            } else {
                const QByteArray d = lob->ReadBytes(0, lob->Length());
                sqlite3_bind_blob(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
            }
            continue;
        }
        if (db::IsCalendarValue(v)) {
            db::TCalendarValue c = v.value<db::TCalendarValue>();
            if (b->TypeCode == OraType::DATE) c = c.WithKind(db::TCalendarValue::ckDate);
            const QByteArray t = CalendarStorageText(c).toUtf8();
            sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            continue;
        }
        switch (type) {
        case QMetaType::Bool: sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0); continue;
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short:
            sqlite3_bind_int64(st, idx, v.toLongLong()); continue;
        case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(st, idx, v.toDouble()); continue;
        case QMetaType::QByteArray: {
            const QByteArray d = v.toByteArray();
            if (b->TypeCode == OraType::CLOB || b->TypeCode == OraType::VARCHAR2) {
                if (d.isEmpty()) sqlite3_bind_null(st, idx);
                else sqlite3_bind_text(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_blob(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
            }
            continue;
        }
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            const bool ts = b->TypeCode == OraType::TIMESTAMP || b->TypeCode == OraType::TIMESTAMP_TZ || b->TypeCode == OraType::TIMESTAMP_LTZ;
            const QByteArray t = (ts ? TimestampText(d) : DateText(d)).toUtf8();
            sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            continue;
        }
        case QMetaType::QDate: {
            const QByteArray t = DateText(CalendarDateTime(v.toDate(), QTime(0, 0))).toUtf8();
            sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            continue;
        }
        default: break;
        }
        const QString s = v.toString();
        if (s.isEmpty()) { sqlite3_bind_null(st, idx); continue; }   // Oracle's empty string is NULL
        if (b->TypeCode == OraType::NUMBER || b->TypeCode == OraType::INTEGER) {
            double d = 0;
            bool isInt = false;
            qint64 n = 0;
            if (!ParseNumber(s, d, &isInt, &n)) Ora(QStringLiteral("ORA-01722: invalid number"));
            if (const QString exact = ExactNumberText(s); NeedsExactDigits(exact)) {
                const QByteArray digits = exact.toLatin1();
                sqlite3_bind_blob(st, idx, digits.constData(), digits.size(), SQLITE_TRANSIENT);
            } else if (isInt) sqlite3_bind_int64(st, idx, n);
            else sqlite3_bind_double(st, idx, d);
            continue;
        }
        const QByteArray t = s.toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
    }
}

const TOraColumn* TStandinSession::MetaColumn(const QString& physicalTable, const QString& column)
{
    if (FMetaGeneration != FServer->SchemaGeneration()) {
        FMetaGeneration = FServer->SchemaGeneration();
        FMetaColumns.clear();
        FMetaTables.clear();
    }
    if (!FMetaTables.contains(physicalTable)) {
        FMetaTables.insert(physicalTable);
        const int dot = physicalTable.indexOf(u'.');
        if (dot > 0) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(FDb, "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, CHAR_LENGTH, CHAR_USED"
                                    " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2", -1, &st, nullptr);
            const QByteArray o = physicalTable.left(dot).toUtf8(), t = physicalTable.mid(dot + 1).toUtf8();
            sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString name = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
                const QString type = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
                TOraColumn c = ColumnOfType(name, type);
                if (sqlite3_column_type(st, 2) != SQLITE_NULL) c.Size = sqlite3_column_int(st, 2);
                if (c.TypeCode == OraType::NUMBER) {
                    c.Precision = sqlite3_column_type(st, 3) == SQLITE_NULL ? 0 : sqlite3_column_int(st, 3);
                    c.Scale = sqlite3_column_type(st, 4) == SQLITE_NULL ? (c.Precision == 0 && c.TypeName == QLatin1String("NUMBER") ? -127 : 0)
                                                                        : sqlite3_column_int(st, 4);
                }
                c.Nullable = Utf8(sqlite3_column_text(st, 5), sqlite3_column_bytes(st, 5)) != QLatin1String("N");
                if (c.TypeCode == OraType::VARCHAR2 || c.TypeCode == OraType::CHAR) {
                    c.CharLength = sqlite3_column_int(st, 6);
                    c.CharUsed = Utf8(sqlite3_column_text(st, 7), sqlite3_column_bytes(st, 7)) == QLatin1String("C");
                }
                FMetaColumns.insert(physicalTable + u'\n' + name, c);
            }
            sqlite3_finalize(st);
        }
    }
    auto it = FMetaColumns.constFind(physicalTable + u'\n' + column);
    return it == FMetaColumns.constEnd() ? nullptr : &it.value();
}

std::vector<TOraColumn> TStandinSession::DescribeStatement(sqlite3_stmt* st)
{
    std::vector<TOraColumn> cols;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* decl = sqlite3_column_decltype(st, i);
        TOraColumn c;
        bool known = false;
        if (name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0 && (!decl || QString::fromUtf8(decl).toUpper() == QLatin1String("INTEGER"))) {
            c = ColumnOfType(name, QStringLiteral("ROWID"));
            known = true;
        } else if (table && origin) {
            if (const TOraColumn* meta = MetaColumn(QString::fromUtf8(table), QString::fromUtf8(origin))) {
                c = *meta;
                known = true;
            }
        }
        if (!known && decl) {
            const QString d = QString::fromUtf8(decl);
            // The physical types of user tables say little; the metadata above knows more.
            if (d != QLatin1String("NUMERIC") && d != QLatin1String("ANY")) {
                c = ColumnOfType(name, d);
                known = true;
            } else {
                c = ColumnOfType(name, QStringLiteral("NUMBER"));
                known = true;
            }
        }
        if (!known) c.TypeCode = 0;   // refined from the first row
        c.Name = name;
        cols.push_back(c);
    }
    return cols;
}

std::vector<TOraColumn> TStandinSession::DescribeQuery(const TTranslated& tr)
{
    sqlite3_stmt* st = Prepare(tr.Sql, TStmtKind::Select);
    const int rc = sqlite3_step(st);
    std::vector<TOraColumn> cols = DescribeStatement(st);
    RefineColumns(rc == SQLITE_ROW ? st : nullptr, cols, tr);
    sqlite3_finalize(st);
    return cols;
}

void TStandinSession::RefineColumns(sqlite3_stmt* st, std::vector<TOraColumn>& columns, const TTranslated& tr)
{
    // The item each column stands for: items before a "*" from the front, items after it from the back.
    const int n = static_cast<int>(columns.size());
    const int star = static_cast<int>(tr.ItemTypes.indexOf(QStringLiteral("*")));
    const bool oneStar = star >= 0 && tr.ItemTypes.lastIndexOf(QStringLiteral("*")) == star;
    auto itemType = [&](int i) -> QString {
        if (star < 0) return tr.ItemTypes.size() == n ? tr.ItemTypes[i] : QString();
        if (!oneStar) return {};
        if (i < star) return tr.ItemTypes[i];
        const int fromEnd = n - i;
        const int item = static_cast<int>(tr.ItemTypes.size()) - fromEnd;
        return item > star ? tr.ItemTypes[item] : QString();
    };
    for (int i = 0; i < n; ++i) {
        if (columns[i].TypeCode != 0) continue;
        const QString name = columns[i].Name;
        if (const QString type = itemType(i); !type.isEmpty() && type != QLatin1String("*")) {
            columns[i] = ColumnOfType(name, type);
            columns[i].Name = name;
            continue;
        }
        const TOraColumn* recorded = nullptr;
        for (const QString& table : tr.FromTables)
            if ((recorded = MetaColumn(table, name))) break;
        if (recorded) {
            columns[i] = *recorded;
            columns[i].Name = name;
            continue;
        }
        QString type = QStringLiteral("VARCHAR2");
        if (st) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: case SQLITE_FLOAT: type = QStringLiteral("NUMBER"); break;
            case SQLITE_BLOB: type = QStringLiteral("RAW"); break;
            default: break;
            }
        }
        columns[i] = ColumnOfType(name, type);
    }
}

// ---------------------------------------------------------------------------
// Running

QStringList TStandinSession::BindNames(const QString& text)
{
    QStringList names;
    TToks toks;
    try {
        toks = Tokenize(text);
    } catch (const rtl::EOraError&) {
        return names;
    }
    const TStmtInfo info = ClassifyStatement(toks);
    for (const TTok& t : toks)
        if (t.Kind == TTokKind::Bind && !names.contains(t.Upper)) names << t.Upper;
    // In triggers ":new" and ":old" are no binds.
    if (info.Kind == TStmtKind::CreateUnit) names.clear();
    return names;
}

std::vector<TOraColumn> TStandinSession::Describe(const QString& text)
{
    CheckCall(QStringLiteral("describe"), text);
    FParseErrorOffset = 0;
    FCurrentText = text;
    try {
        TStandinHandlerFn fn;
        if (FServer->FindHandler(text, fn, false)) {
            TOraBinds none;
            TStandinCall call;
            call.SessionId = FId;
            call.User = FUser;
            call.Text = text;
            call.Binds = &none;
            const TStandinAnswer a = fn(call);
            if (a.ErrorCode) throw rtl::EOraError(a.ErrorCode, QStringLiteral("ORA-%1: %2").arg(a.ErrorCode, 5, 10, QLatin1Char('0')).arg(a.ErrorText));
            std::vector<TOraColumn> cols;
            for (const TStandinCol& c : a.Columns) cols.push_back(ColumnOfType(c.Name, c.Type));
            Log(QStringLiteral("describe"), text, nullptr, QStringLiteral("OK"), 0, true);
            return cols;
        }
        const TToks toks = Tokenize(text);
        const TStmtInfo info = ClassifyStatement(toks);
        CheckOneStatement(toks, info);
        std::vector<TOraColumn> cols;
        if (info.Kind == TStmtKind::Select) {
            cols = DescribeQuery(TranslateDml(toks, Resolver()));
        }
        Log(QStringLiteral("describe"), text, nullptr, QStringLiteral("OK"), 0, false);
        return cols;
    } catch (const rtl::EOraError& e) {
        Log(QStringLiteral("describe"), text, nullptr, e.Message(), 0, false);
        throw;
    }
}

TExecResult TStandinSession::Run(const QString& text, TOraBinds& binds)
{
    TStandinHandlerFn fn;
    if (FServer->FindHandler(text, fn)) {
        const TStmtInfo info = ClassifyStatement(text);
        return RunHandler(fn, text, binds, info);
    }
    const TToks toks = Tokenize(text);
    const TStmtInfo info = ClassifyStatement(toks);
    // As with Oracle, a terminator belongs to the client's script, not to the statement;
    // only PL/SQL ends with one.
    CheckOneStatement(toks, info);
    switch (info.Kind) {
    case TStmtKind::Select: return RunQuery(toks, info, binds);
    case TStmtKind::Insert: case TStmtKind::Update: case TStmtKind::Delete: return RunDml(toks, info, binds);
    case TStmtKind::Merge: return RunMerge(toks, binds);
    case TStmtKind::Commit: {
        EndTransaction(true);
        FServer->PersistSequences();
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::Rollback: {
        int k = 1;
        if (k < static_cast<int>(toks.size()) && toks[k].Is("WORK")) ++k;
        if (k < static_cast<int>(toks.size()) && toks[k].Is("TO")) {
            ++k;
            if (k < static_cast<int>(toks.size()) && toks[k].Is("SAVEPOINT")) ++k;
            if (k >= static_cast<int>(toks.size())) Ora(QStringLiteral("ORA-02181: invalid option to ROLLBACK WORK"));
            const QString name = toks[k].Name();
            if (!FInTxn) Ora(QStringLiteral("ORA-01086: savepoint '%1' never established in this session or is invalid").arg(name));
            DrainCursors();
            Exec(QStringLiteral("ROLLBACK TO \"%1\"").arg(name));
        } else {
            EndTransaction(false);
        }
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::Savepoint: {
        if (toks.size() < 2) Ora(QStringLiteral("ORA-00931: missing identifier"));
        BeginWrite();
        Exec(QStringLiteral("SAVEPOINT \"%1\"").arg(toks[1].Name()));
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::SetTransaction: {
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::LockTable: {
        bool nowait = false;
        for (const TTok& t : toks) if (t.Is("NOWAIT")) nowait = true;
        BeginWrite(nowait);
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::AlterSession: return RunAlterSession(toks);
    case TStmtKind::PlSqlBlock: case TStmtKind::Call: return RunPlSql(text, toks, info, binds);
    case TStmtKind::Unknown:
        Ora(QStringLiteral("ORA-00900: invalid SQL statement"));
    case TStmtKind::Explain: NotSupported(QStringLiteral("EXPLAIN PLAN"));
    case TStmtKind::Analyze: NotSupported(QStringLiteral("ANALYZE"));
    case TStmtKind::Other: NotSupported(QStringLiteral("this statement (%1)").arg(StatementHead(text)));
    default:
        return RunDdl(text, toks, info);
    }
}

TExecResult TStandinSession::RunHandler(const TStandinHandlerFn& fn, const QString& text, TOraBinds& binds, const TStmtInfo& info)
{
    TStandinCall call;
    call.SessionId = FId;
    call.User = FUser;
    call.Text = text;
    call.Binds = &binds;
    const TStandinAnswer a = fn(call);
    if (FOutEnabled)
        for (const QString& line : a.Output) FOutLines << line;
    if (a.ErrorCode)
        throw rtl::EOraError(a.ErrorCode, QStringLiteral("ORA-%1: %2").arg(a.ErrorCode, 5, 10, QLatin1Char('0')).arg(a.ErrorText));
    for (auto it = a.OutValues.begin(); it != a.OutValues.end(); ++it) SetOut(binds, it.key(), it.value());
    // The rows of a scripted answer, in the forms of their columns' types.
    auto rowsOf = [this](const TStandinAnswer& answer) {
        auto rows = std::make_shared<TMemoryRowSource>();
        for (const TStandinCol& c : answer.Columns) rows->Columns.push_back(ColumnOfType(c.Name, c.Type));
        for (const QVariantList& src : answer.Rows) {
            TOraRow row;
            for (int i = 0; i < static_cast<int>(rows->Columns.size()); ++i)
                row.push_back(ValueForColumn(i < src.size() ? src[i] : QVariant(), rows->Columns[i], weak_from_this()));
            rows->Rows.push_back(row);
        }
        return rows;
    };
    for (const auto& [name, cursor] : a.OutCursors)
        SetOut(binds, name, QVariant::fromValue<TOraCursorRef>(MakeCursorStatement(weak_from_this(), rowsOf(*cursor))));
    TExecResult r;
    r.Handled = true;
    r.SqlCode = info.SqlFunctionCode;
    for (const auto& result : a.ImplicitResults) r.ImplicitResults.push_back(rowsOf(*result));
    if (a.WarningCode)
        FWarning = {a.WarningCode, QStringLiteral("ORA-%1: %2").arg(a.WarningCode, 5, 10, QLatin1Char('0')).arg(a.WarningText)};
    if (!a.Columns.empty()) {
        r.Rows = rowsOf(a);
        if (r.SqlCode == 0) r.SqlCode = SqlCode::Select;
    } else {
        r.RowsProcessed = a.RowsProcessed < 0 ? 0 : a.RowsProcessed;
    }
    return r;
}

TExecResult TStandinSession::RunQuery(const TToks& toks, const TStmtInfo& info, TOraBinds& binds)
{
    const TTranslated tr = TranslateDml(toks, Resolver());
    if (tr.ForUpdate) BeginWrite(tr.NoWait);
    sqlite3_stmt* st = Prepare(tr.Sql, info.Kind);
    try {
        BindAll(st, tr.BindNames, binds);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    auto rows = std::make_shared<TSqliteRowSource>(weak_from_this(), st);
    rows->Columns = DescribeStatement(st);
    rows->Start();
    RefineColumns(rows->HaveRow ? rows->St : nullptr, rows->Columns, tr);
    Track(rows);
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    r.Rows = rows;
    return r;
}

TExecResult TStandinSession::RunDml(const TToks& toks, const TStmtInfo& info, TOraBinds& binds)
{
    const TTranslated tr = TranslateDml(toks, Resolver());
    if (info.Kind == TStmtKind::Insert) CheckIdentityInsert(toks);
    const bool started = !FInTxn;
    BeginWrite();
    sqlite3_stmt* st = nullptr;
    try {
        st = Prepare(tr.Sql, info.Kind);
        BindAll(st, tr.BindNames, binds);
        bool first = true;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                if (first && !tr.ReturningInto.isEmpty()) {
                    for (int i = 0; i < tr.ReturningInto.size() && i < sqlite3_column_count(st); ++i) {
                        QVariant v = NaturalValue(st, i);
                        const QString col = QString::fromUtf8(sqlite3_column_name(st, i));
                        if (col.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0 && v.isValid()) v = v.toString();
                        SetOut(binds, tr.ReturningInto[i], v);
                    }
                }
                first = false;
                continue;
            }
            if (rc == SQLITE_DONE) break;
            RaiseSqlite(rc, tr.Sql, info.Kind);
        }
        if (first)
            for (const QString& name : tr.ReturningInto) SetOut(binds, name, QVariant());
    } catch (...) {
        if (st) sqlite3_finalize(st);
        // A first statement that failed leaves no transaction behind (nor its lock).
        if (started && FInTxn) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            FInTxn = false;
            FTxnId.clear();
        }
        throw;
    }
    sqlite3_finalize(st);
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    r.RowsProcessed = sqlite3_changes64(FDb);
    return r;
}

TExecResult TStandinSession::RunAlterSession(const TToks& toks)
{
    // alter session set name = value [name = value ...]
    TExecResult r;
    r.SqlCode = SqlCode::AlterSession;
    if (toks.size() < 3 || !toks[2].Is("SET")) return r;
    for (size_t i = 3; i + 2 < toks.size() + 0; ) {
        if (!toks[i].IsName() || !(toks[i + 1].Kind == TTokKind::Symbol && toks[i + 1].Text == QLatin1String("="))) { ++i; continue; }
        const QString name = toks[i].Upper;
        const TTok& v = toks[i + 2];
        const QString value = v.Kind == TTokKind::String ? v.Text : v.Name();
        if (name == QLatin1String("NLS_DATE_FORMAT")) FFn.NlsDateFormat = value;
        else if (name == QLatin1String("NLS_TIMESTAMP_FORMAT")) FFn.NlsTimestampFormat = value;
        else if (name == QLatin1String("CURRENT_SCHEMA")) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(FDb, "SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1", -1, &st, nullptr);
            const QByteArray u = value.toUtf8();
            sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
            const bool known = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            if (!known) Ora(QStringLiteral("ORA-01435: user does not exist"));
            FSchema = value;
        }
        i += 3;
    }
    return r;
}

void TStandinSession::SetOut(TOraBinds& binds, const QString& name, const QVariant& value)
{
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (TOraBind& b : binds) {
        if (b.Name.compare(n, Qt::CaseInsensitive) != 0) continue;
        TOraColumn c;
        c.TypeCode = b.TypeCode;
        if (value.typeId() == qMetaTypeId<TOraCursorRef>()) {
            b.Value = value;
        } else if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
            b.Value = value;
        } else {
            b.Value = ValueForColumn(value, c, weak_from_this());
        }
        b.IsNull = !b.Value.isValid() || b.Value.isNull();
        return;
    }
}

} // namespace dac::standin
