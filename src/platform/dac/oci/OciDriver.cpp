/*
 * Runs the Oracle driver over OCI: a driver loads the client library and creates one environment
 * on the first attach, and the connections it hands out have their own context of server, service,
 * session and error handles. LOBs and statements made by a connection share that context, so it
 * outlives the connection object. Calls take the context's Lock, check that the server is
 * attached, and mostly hold a TOciRunning while OCI works. Break stays outside Lock: it interrupts
 * a running call or leaves a pending break for the next guarded one. The conversions between OCI
 * dates, timestamps, intervals and the program's values are here too.
 */
#include "platform/dac/oci/OciDriver.h"

#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/oci/OciInternal.h"
#include "platform/rtl/TextEncoding.h"

#include <QMutex>
#include <QTimeZone>

#include <limits>

namespace dac::oci {

// ---------------------------------------------------------------------------------------------
// Environment and context

TOciEnvironment::TOciEnvironment(std::shared_ptr<const TOciLibrary> library)
    : FLibrary(std::move(library))
{
    // Both character sets are AL32UTF8, which is why text crosses this layer with toUtf8 and
    // fromUtf8 whatever the client's own settings are. OCI_THREADED is needed because Break calls
    // in from another thread, and OCI_OBJECT because collection columns use the object cache.
    const sword rc = Api().OCIEnvNlsCreate(&FEnv, OCI_THREADED | OCI_OBJECT, nullptr, nullptr,
                                           nullptr, nullptr, 0, nullptr, OCI_AL32UTF8, OCI_AL32UTF8);
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
        QString text;
        // A failed creation can still give back a handle, and the reason can be read only from it.
        // It has to be freed here, since a constructor that throws gets no destructor call.
        if (FEnv) {
            sb4 code = 0;
            OraText buffer[1024] = {0};
            Api().OCIErrorGet(FEnv, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ENV);
            text = QString::fromUtf8(reinterpret_cast<const char*>(buffer)).trimmed();
            Api().OCIHandleFree(FEnv, OCI_HTYPE_ENV);
            FEnv = nullptr;
        }
        throw rtl::EOraError(0, QStringLiteral("The Oracle client environment cannot be created (%1)%2")
                                    .arg(rc).arg(text.isEmpty() ? QString() : QStringLiteral(": ") + text));
    }
}

TOciEnvironment::~TOciEnvironment()
{
    if (FEnv) Api().OCIHandleFree(FEnv, OCI_HTYPE_ENV);
}

TOciContext::TOciContext(std::shared_ptr<TOciEnvironment> environment)
    : Environment(std::move(environment)), Api(Environment->Api()), Env(Environment->Env())
{
    // Two error handles, because OCIBreak runs while another thread's call is still writing to
    // Err.
    Err = static_cast<OCIError*>(AllocHandle(OCI_HTYPE_ERROR));
    BreakErr = static_cast<OCIError*>(AllocHandle(OCI_HTYPE_ERROR));
}

TOciContext::~TOciContext()
{
    {
        // Frees still queued need the error handle.
        std::lock_guard lock(Lock);
    }
    // The Environment member is released only after this body, so the environment these handles
    // came from is still alive here.
    if (BreakErr) Api.OCIHandleFree(BreakErr, OCI_HTYPE_ERROR);
    if (Err) Api.OCIHandleFree(Err, OCI_HTYPE_ERROR);
}

// Turns an OCI return code into nothing, a stored warning or an exception. OCI_NO_DATA counts as
// success, so a caller that must tell the end of the data has to look at the code itself. Without
// an err of its own the call is taken to have reported into Err.
void TOciContext::Check(sword rc, const char* call, OCIError* err)
{
    if (rc == OCI_SUCCESS || rc == OCI_NO_DATA) return;
    // An invalid handle leaves no error record behind, so asking OCIErrorGet would give nothing or
    // stale text.
    if (rc == OCI_INVALID_HANDLE)
        throw rtl::EOraError(0, QStringLiteral("%1: invalid handle").arg(QLatin1String(call)));
    sb4 code = 0;
    OraText buffer[3072] = {0};
    Api.OCIErrorGet(err ? err : Err, 1, nullptr, &code, buffer, sizeof buffer - 1, OCI_HTYPE_ERROR);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(buffer)).trimmed();
    // The call did its work, so the message is kept for LastWarning instead of being thrown. A
    // code of 0 leaves the stored warning as it was.
    if (rc == OCI_SUCCESS_WITH_INFO) {
        if (code != 0) Warning = TOraWarning{int(code), text};
        return;
    }
    // Keeps the exception from being blank: a ping returning -1 without text reads "OCIPing failed
    // (-1)".
    if (text.isEmpty()) text = QStringLiteral("%1 failed (%2)").arg(QLatin1String(call)).arg(rc);
    throw rtl::EOraError(code, text);
}

void ThrowCancelled()
{
    throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
}

// Marks a call as running for as long as the guard lives, and starts it with no warning. A break
// that came between calls is used up here: the next guarded call throws ORA-01013 before it
// reaches the server. Running is a plain flag and not a count, so guards must not be nested in one
// context.
TOciRunning::TOciRunning(TOciContext& c) : FContext(c)
{
    std::lock_guard lock(c.BreakLock);
    c.Warning = TOraWarning();
    if (c.PendingBreak) {
        c.PendingBreak = false;
        ThrowCancelled();
    }
    c.Running = true;
}

TOciRunning::~TOciRunning()
{
    // Waits for a Break that is inside OCIBreak at this moment. Once the flag is down, a later
    // Break becomes pending instead of going out when no call is there to stop.
    std::lock_guard lock(FContext.BreakLock);
    FContext.Running = false;
}

void TOciContext::RequireAttached() const
{
    // To be called with Lock held: Detach frees the service handle under that lock, so an answer
    // obtained without it could be out of date before the OCI call.
    if (!Attached) throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
}

namespace {

// Handles and descriptors come from the environment with the same call shape.
using TAllocFunction = sword (*)(const void*, void**, ub4, size_t, void**);

// Allocation reports to no error handle, so the exception can carry only the call's name, the
// handle type and the return code.
void* Allocate(TAllocFunction alloc, const char* name, OCIEnv* env, ub4 type)
{
    void* p = nullptr;
    const sword rc = alloc(env, &p, type, 0, nullptr);
    if (rc != OCI_SUCCESS || !p)
        throw rtl::EOraError(0, QStringLiteral("%1(%2) failed (%3)").arg(QLatin1String(name)).arg(type).arg(rc));
    return p;
}

} // namespace

void* TOciContext::AllocDescriptor(ub4 type)
{
    return Allocate(Api.OCIDescriptorAlloc, "OCIDescriptorAlloc", Env, type);
}

void* TOciContext::AllocHandle(ub4 type)
{
    return Allocate(Api.OCIHandleAlloc, "OCIHandleAlloc", Env, type);
}

// ---------------------------------------------------------------------------------------------
// Date and time values

QVariant OciDateToValue(const ub1* b)
{
    // Century and year of the century are each stored with 100 added, the time parts with 1 added.
    // Bytes 120 and 124 give 20 * 100 + 24 = 2024, and an hour byte of 1 is midnight. Bytes below
    // 100 give years before Christ: 53 and 88 make -4700 - 12 = -4712.
    const int year = (int(b[0]) - 100) * 100 + (int(b[1]) - 100);
    return QVariant::fromValue(db::TCalendarValue::FromDate(QDate(year, b[2], b[3]), b[4] - 1, b[5] - 1, b[6] - 1));
}

namespace {

db::TCalendarValue CalendarOf(const QVariant& value, db::TCalendarValue::TKind kind)
{
    const db::TCalendarValue v = db::TCalendarValue::FromVariant(value, kind);
    // A value that cannot be read as the wanted kind fails here with the server's own error for
    // bad date text, before anything is written to the OCI buffer.
    if (!v.IsValid())
        throw rtl::EOraError(1858, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
    return v;
}

} // namespace

void ValueToOciDate(const QVariant& value, ub1* b)
{
    const db::TCalendarValue v = CalendarOf(value, db::TCalendarValue::ckDate);
    const int year = v.Date().year();
    // Division and remainder both keep the sign, so a negative year survives the round trip: -4712
    // gives -47 and -12, stored as 53 and 88, which OciDateToValue turns back into -4712.
    b[0] = ub1(year / 100 + 100);
    b[1] = ub1(year % 100 + 100);
    b[2] = ub1(v.Date().month());
    b[3] = ub1(v.Date().day());
    b[4] = ub1(v.Hour() + 1);
    b[5] = ub1(v.Minute() + 1);
    b[6] = ub1(v.Second() + 1);
}

QVariant OciTimestampToValue(TOciContext& c, OCIDateTime* dt, int typeCode, int precision)
{
    sb2 year = 0;
    ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ub4 fraction = 0;
    c.Check(c.Api.OCIDateTimeGetDate(c.Env, c.Err, dt, &year, &month, &day), "OCIDateTimeGetDate");
    c.Check(c.Api.OCIDateTimeGetTime(c.Env, c.Err, dt, &hour, &minute, &second, &fraction),
            "OCIDateTimeGetTime");
    using K = db::TCalendarValue;
    const K::TKind kind = typeCode == OraType::TIMESTAMP_TZ ? K::ckTimestampTz
                          : typeCode == OraType::TIMESTAMP_LTZ ? K::ckTimestampLtz : K::ckTimestamp;
    // The fraction is in nanoseconds, at most 999999999, so it fits an int. A precision outside 0
    // to 9 is taken as 9, which keeps all the digits.
    K value = K::FromTimestamp(QDate(year, month, day), hour, minute, second, int(fraction),
                               precision >= 0 && precision <= 9 ? precision : 9, kind);
    if (typeCode == OraType::TIMESTAMP_TZ) {
        ub1 name[128] = {0};
        // Goes in as the room in the buffer and comes back as the length of the name.
        ub4 length = sizeof name - 1;
        c.Check(c.Api.OCIDateTimeGetTimeZoneName(c.Env, c.Err, dt, name, &length), "OCIDateTimeGetTimeZoneName");
        const QString zone = QString::fromUtf8(reinterpret_cast<const char*>(name), int(length)).trimmed();
        // A value stored with a named region gives that name, and keeping it preserves the
        // region's daylight saving rules. One stored with a bare offset gives text starting with a
        // sign, and is read as numbers below.
        if (!zone.isEmpty() && zone[0] != u'+' && zone[0] != u'-') {
            value = value.WithRegion(zone);
        } else {
            sb1 tzHours = 0, tzMinutes = 0;
            c.Check(c.Api.OCIDateTimeGetTimeZoneOffset(c.Env, c.Err, dt, &tzHours, &tzMinutes),
                    "OCIDateTimeGetTimeZoneOffset");
            // The offset is kept in minutes: +05:30 arrives as 5 and 30 and becomes 330.
            value = value.WithOffset(tzHours * 60 + tzMinutes);
        }
    }
    return QVariant::fromValue(value);
}

void ValueToOciTimestamp(TOciContext& c, const QVariant& value, OCIDateTime* dt, int typeCode)
{
    using K = db::TCalendarValue;
    const K v = CalendarOf(value, typeCode == OraType::TIMESTAMP_TZ ? K::ckTimestampTz
                                  : typeCode == OraType::TIMESTAMP_LTZ ? K::ckTimestampLtz : K::ckTimestamp);
    // Stays empty for the types without a zone of their own and for values that carry none. OCI
    // then gets a null pointer and takes the session's time zone.
    QByteArray zone;
    if (typeCode == OraType::TIMESTAMP_TZ && v.HasZone()) {
        if (!v.Region().isEmpty()) {
            zone = v.Region().toUtf8();
        } else {
            // The sign is written apart from the digits, because the hours alone would lose it:
            // -30 minutes has 0 whole hours and must still become "-00:30". An offset of 330 gives
            // "+05:30".
            const int offset = v.OffsetMinutes();
            zone = QStringLiteral("%1%2:%3")
                       .arg(offset < 0 ? u'-' : u'+')
                       .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                       .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'))
                       .toLatin1();
        }
    }
    const QDate d = v.Date();
    c.Check(c.Api.OCIDateTimeConstruct(c.Env, c.Err, dt, sb2(d.year()), ub1(d.month()), ub1(d.day()),
                                       ub1(v.Hour()), ub1(v.Minute()), ub1(v.Second()), ub4(v.Nanosecond()),
                                       zone.isEmpty() ? nullptr : reinterpret_cast<const OraText*>(zone.constData()),
                                       size_t(zone.size())),
            "OCIDateTimeConstruct");
}

QString OciIntervalToText(TOciContext& c, OCIInterval* interval, int typeCode, int leadPrecision,
                          int fractionPrecision)
{
    OraText buffer[64] = {0};
    size_t length = 0;
    // Precisions that are zero or negative fall back to Oracle's defaults, 2 digits for the
    // leading field and 6 for the fraction. Year to month intervals have no seconds, so their
    // fraction precision is 0.
    const ub1 lead = ub1(leadPrecision > 0 ? leadPrecision : 2);
    const ub1 fraction = typeCode == OraType::INTERVAL_YM ? 0 : ub1(fractionPrecision > 0 ? fractionPrecision : 6);
    c.Check(c.Api.OCIIntervalToText(c.Env, c.Err, interval, lead, fraction, buffer, sizeof buffer, &length),
            "OCIIntervalToText");
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer), int(length));
}

void TextToOciInterval(TOciContext& c, const QString& text, OCIInterval* interval)
{
    const QByteArray t = text.trimmed().toLatin1();
    c.Check(c.Api.OCIIntervalFromText(c.Env, c.Err, reinterpret_cast<const OraText*>(t.constData()),
                                      size_t(t.size()), interval),
            "OCIIntervalFromText");
}

// ---------------------------------------------------------------------------------------------
// LOBs

TOciLob::TOciLob(TOciContextRef context, OCILobLocator* locator, TOraLobKind kind, bool temporary)
    : FContext(std::move(context)), FLocator(locator), FKind(kind), FTemporary(temporary)
{
}

// Hands the release to the context's lock instead of calling OCI directly. The lambda copies the
// locator and flags because it may run when this object is gone. Closing and freeing the temporary
// LOB need the server, so they are skipped after a detach, while the descriptor belongs to the
// environment and is freed either way. Return codes are ignored, as a destructor has nobody to
// report to.
TOciLob::~TOciLob()
{
    TOciContext* c = FContext.get();
    c->Lock.Free([c, locator = FLocator, kind = FKind, open = FOpen, temporary = FTemporary] {
        if (c->Attached) {
            if (open) c->Api.OCILobClose(c->Svc, c->Err, locator);
            if (temporary) c->Api.OCILobFreeTemporary(c->Svc, c->Err, locator);
        }
        c->Api.OCIDescriptorFree(locator, kind == TOraLobKind::BFile ? OCI_DTYPE_FILE : OCI_DTYPE_LOB);
    });
}

int TOciLob::TypeCode() const
{
    switch (FKind) {
    case TOraLobKind::Blob: return OraType::BLOB;
    case TOraLobKind::BFile: return OraType::BFILE;
    // NCLOBs are reported as CLOB too; the national character set shows only in Form.
    default: return OraType::CLOB;
    }
}

ub1 TOciLob::Form() const
{
    // OCI refuses character data whose form does not match the locator's, so the reads of text and
    // the writes take their form from here.
    return FKind == TOraLobKind::NClob ? SQLCS_NCHAR : SQLCS_IMPLICIT;
}

qint64 TOciLob::Length()
{
    // The order matters in the methods below as well. Lock comes first because it keeps other
    // calls off the shared service and error handles, then the attached check it protects. The
    // guard comes last, so that a call refused as not connected does not use up a pending break.
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    ub8 length = 0;
    FContext->Check(FContext->Api.OCILobGetLength2(FContext->Svc, FContext->Err, FLocator, &length),
                    "OCILobGetLength2");
    // Counted in characters for CLOB and NCLOB, in bytes for BLOB and BFILE, the same units that
    // the offsets and amounts of the reads use.
    return qint64(length);
}

int TOciLob::ChunkSize()
{
    if (FKind == TOraLobKind::BFile) return 65536;      // files have no chunks of their own
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    ub4 size = 0;
    FContext->Check(FContext->Api.OCILobGetChunkSize(FContext->Svc, FContext->Err, FLocator, &size),
                    "OCILobGetChunkSize");
    // Gives a usable size when OCI reports 0, so a caller stepping through the LOB by this value
    // still moves forward.
    return size > 0 ? int(size) : 8132;
}

QString TOciLob::ReadText(qint64 offset, qint64 amount)
{
    if (!IsCharacter())
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (amount <= 0) return QString();
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    // A character takes up to 4 bytes in UTF-8, so 1000 characters get a buffer of 4000 bytes. The
    // size is capped to what an int holds.
    QByteArray buffer(int(std::min<qint64>(amount * 4, std::numeric_limits<int>::max() - 1)), Qt::Uninitialized);
    ub8 bytes = 0;
    // With the byte amount at 0, OCI goes by the character amount and reports the bytes it stored
    // in the other variable. The offset is counted from 0 here and from 1 in OCI, hence the + 1 in
    // the call.
    ub8 chars = ub8(amount);
    FContext->Check(FContext->Api.OCILobRead2(FContext->Svc, FContext->Err, FLocator, &bytes, &chars,
                                              ub8(offset) + 1, buffer.data(), ub8(buffer.size()),
                                              OCI_ONE_PIECE, nullptr, nullptr, 0, Form()),
                    "OCILobRead2");
    return rtl::Utf8Value(buffer.constData(), int(std::min<ub8>(bytes, ub8(buffer.size()))));
}

QByteArray TOciLob::ReadBytes(qint64 offset, qint64 amount)
{
    if (IsCharacter())
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (amount <= 0) return QByteArray();
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    QByteArray buffer(int(std::min<qint64>(amount, std::numeric_limits<int>::max() - 1)), Qt::Uninitialized);
    // Holds the number of bytes wanted on the way in and the number read on the way out. The
    // buffer is not initialised, so it must be cut to that count before it is returned. Near the
    // end of the LOB the result is shorter than the amount asked for.
    ub8 bytes = ub8(buffer.size());
    FContext->Check(FContext->Api.OCILobRead2(FContext->Svc, FContext->Err, FLocator, &bytes, nullptr,
                                              ub8(offset) + 1, buffer.data(), ub8(buffer.size()),
                                              OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT),
                    "OCILobRead2");
    buffer.truncate(int(std::min<ub8>(bytes, ub8(buffer.size()))));
    return buffer;
}

void TOciLob::Write(qint64 offset, const QByteArray& data)
{
    if (FKind == TOraLobKind::BFile)
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    // The amount is given in bytes even for text, which is already UTF-8 by now. For character
    // LOBs OCI also reports the characters written, and chars is only the place for that number.
    // The offset still counts characters in a CLOB.
    ub8 bytes = ub8(data.size());
    ub8 chars = 0;
    FContext->Check(FContext->Api.OCILobWrite2(FContext->Svc, FContext->Err, FLocator, &bytes,
                                               IsCharacter() ? &chars : nullptr, ub8(offset) + 1,
                                               const_cast<char*>(data.constData()), ub8(data.size()),
                                               OCI_ONE_PIECE, nullptr, nullptr, 0, Form()),
                    "OCILobWrite2");
}

void TOciLob::WriteText(qint64 offset, const QString& text)
{
    if (!IsCharacter())
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    // Empty text makes no OCI call at all, so it succeeds without a connection and leaves a
    // pending break in place.
    if (!text.isEmpty()) Write(offset, text.toUtf8());
}

void TOciLob::WriteBytes(qint64 offset, const QByteArray& data)
{
    if (IsCharacter())
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (!data.isEmpty()) Write(offset, data);
}

void TOciLob::Trim(qint64 newLength)
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    // The new length is in characters for character LOBs and in bytes for a BLOB. It must not be
    // negative, because the cast would turn it into a huge unsigned number.
    FContext->Check(FContext->Api.OCILobTrim2(FContext->Svc, FContext->Err, FLocator, ub8(newLength)),
                    "OCILobTrim2");
}

void TOciLob::Open(bool readOnly)
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    // Opening again is a no-op, even with another readOnly value: the mode of the first Open holds
    // until Close.
    if (FOpen) return;
    TOciRunning running(*FContext);
    FContext->Check(FContext->Api.OCILobOpen(FContext->Svc, FContext->Err, FLocator,
                                             readOnly || FKind == TOraLobKind::BFile ? OCI_LOB_READONLY
                                                                                     : OCI_LOB_READWRITE),
                    "OCILobOpen");
    // Set only after success, so Close and the destructor never try to close a LOB that failed to
    // open.
    FOpen = true;
}

void TOciLob::Close()
{
    std::lock_guard lock(FContext->Lock);
    if (!FOpen) return;
    FContext->RequireAttached();
    // Cleared before the call, so that neither another Close nor the destructor repeats a close
    // that has failed.
    FOpen = false;
    TOciRunning running(*FContext);
    FContext->Check(FContext->Api.OCILobClose(FContext->Svc, FContext->Err, FLocator), "OCILobClose");
}

void TOciLob::Free()
{
    std::lock_guard lock(FContext->Lock);
    if (!FTemporary) return;
    // From here on the destructor frees only the descriptor. A second Free returns early, as does
    // one on a LOB that was never temporary.
    FTemporary = false;
    FContext->RequireAttached();
    TOciRunning running(*FContext);
    FContext->Check(FContext->Api.OCILobFreeTemporary(FContext->Svc, FContext->Err, FLocator),
                    "OCILobFreeTemporary");
}

TOraLobRef NewTemporaryLob(const TOciContextRef& context, TOraLobKind kind)
{
    TOciContext& c = *context;
    std::lock_guard lock(c.Lock);
    c.RequireAttached();
    if (kind != TOraLobKind::Clob && kind != TOraLobKind::NClob && kind != TOraLobKind::Blob)
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    auto* locator = static_cast<OCILobLocator*>(c.AllocDescriptor(OCI_DTYPE_LOB));
    // No TOciLob owns the locator yet, so a failure has to free it here, including the cancel that
    // TOciRunning throws for a pending break.
    try {
        TOciRunning running(c);
        c.Check(c.Api.OCILobCreateTemporary(c.Svc, c.Err, locator, 0,
                                            kind == TOraLobKind::NClob ? SQLCS_NCHAR : SQLCS_IMPLICIT,
                                            kind == TOraLobKind::Blob ? OCI_TEMP_BLOB : OCI_TEMP_CLOB, 1,
                                            OCI_DURATION_SESSION),
                "OCILobCreateTemporary");
    } catch (...) {
        c.Api.OCIDescriptorFree(locator, OCI_DTYPE_LOB);
        throw;
    }
    // The last argument marks the LOB as temporary, which makes the new object responsible for
    // freeing it on the server. If it is not freed earlier, it lasts until the session ends.
    return std::make_shared<TOciLob>(context, locator, kind, true);
}

// ---------------------------------------------------------------------------------------------
// Connection

namespace {

ub4 ModeFlags(TOraConnectMode mode)
{
    switch (mode) {
    case TOraConnectMode::SysDBA: return OCI_SYSDBA;
    case TOraConnectMode::SysOper: return OCI_SYSOPER;
    case TOraConnectMode::SysASM: return OCI_SYSASM;
    case TOraConnectMode::SysBackup: return OCI_SYSBKP;
    case TOraConnectMode::SysDG: return OCI_SYSDGD;
    case TOraConnectMode::SysKM: return OCI_SYSKMT;
    default: return OCI_DEFAULT;
    }
}

// The user name the client takes: "proxy[client]" for a proxy logon.
QByteArray LogonUser(const TOraLogon& logon)
{
    QString user = logon.UserName;
    if (!logon.ProxyClient.isEmpty()) user += u'[' + logon.ProxyClient + u']';
    return user.toUtf8();
}

// A password's bytes, wiped when they go.
class TSecret {
public:
    explicit TSecret(const QString& s) : FBytes(s.toUtf8()) {}
    // Wipes this array only. QByteArray shares its data on copy and detaches on write, so a copy
    // taken from Bytes() would keep the password.
    ~TSecret() { FBytes.fill('\0'); }
    QByteArray& Bytes() { return FBytes; }
private:
    QByteArray FBytes;
};

// One server connection in two stages: the constructor attaches (Attached), then BeginSession or
// ChangePassword logs on (Begun). Ending the session leaves the server attached, so another logon
// can follow. Lock must be recursive, since BeginSession and Detach call EndSession while they
// hold it.
class TOciConnection : public IOraConnection {
public:
    TOciConnection(std::shared_ptr<TOciEnvironment> environment, const QString& connectString)
        : C(std::make_shared<TOciContext>(std::move(environment)))
    {
        std::lock_guard lock(C->Lock);
        C->Server = static_cast<OCIServer*>(C->AllocHandle(OCI_HTYPE_SERVER));
        C->Svc = static_cast<OCISvcCtx*>(C->AllocHandle(OCI_HTYPE_SVCCTX));
        const QByteArray cs = connectString.toUtf8();
        // The destructor does not run when the constructor throws, so the handles are freed here.
        // The service context is tied to the server only after the attach, and Attached is set
        // last, once the other calls may use it.
        try {
            TOciRunning running(*C);
            C->Check(C->Api.OCIServerAttach(C->Server, C->Err, reinterpret_cast<const OraText*>(cs.constData()),
                                            sb4(cs.size()), OCI_DEFAULT),
                     "OCIServerAttach");
            C->Check(C->Api.OCIAttrSet(C->Svc, OCI_HTYPE_SVCCTX, C->Server, 0, OCI_ATTR_SERVER, C->Err),
                     "OCIAttrSet(server)");
        } catch (...) {
            FreeHandles();
            throw;
        }
        C->Attached = true;
    }

    ~TOciConnection() override
    {
        try {
            Detach();
        } catch (...) {
        }
    }

    void BeginSession(const TOraLogon& logon) override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        // The service context carries one session at a time, so an earlier one is ended first. If
        // that fails, the exception leaves before a new logon is tried.
        if (C->Begun) EndSession();
        NewSessionHandle(logon);
        TSecret password(logon.Password);
        // No user and no password means the operating system vouches for the user. As soon as
        // either is given, the logon goes by name and password.
        const ub4 credentials = logon.UserName.isEmpty() && logon.Password.isEmpty() ? OCI_CRED_EXT
                                                                                     : OCI_CRED_RDBMS;
        if (credentials == OCI_CRED_RDBMS)
            C->Check(C->Api.OCIAttrSet(C->Session, OCI_HTYPE_SESSION, password.Bytes().data(),
                                       ub4(password.Bytes().size()), OCI_ATTR_PASSWORD, C->Err),
                     "OCIAttrSet(password)");
        TOciRunning running(*C);
        try {
            C->Check(C->Api.OCISessionBegin(C->Svc, C->Err, C->Session, credentials, ModeFlags(logon.Mode)),
                     "OCISessionBegin");
        } catch (...) {
            // Leaves no half-made session handle behind, so that ChangePassword can begin afresh
            // after a logon refused for an expired password.
            FreeSessionHandle();
            throw;
        }
        C->Check(C->Api.OCIAttrSet(C->Svc, OCI_HTYPE_SVCCTX, C->Session, 0, OCI_ATTR_SESSION, C->Err),
                 "OCIAttrSet(session)");
        C->Begun = true;
        // Collection types and instances remember the serial they were made under. A new number
        // tells them that their session is over and OCI has already released what belonged to it.
        ++C->SessionSerial;
    }

    void ChangePassword(const TOraLogon& logon, const QString& newPassword) override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        const QByteArray user = LogonUser(logon);
        TSecret oldPassword(logon.Password);
        TSecret password(newPassword);
        ub4 mode = OCI_DEFAULT;
        if (!C->Begun) {
            // An expired account: the change authenticates and begins the session.
            NewSessionHandle(logon);
            // Unlike in BeginSession, the session must be in the service context before the call,
            // because OCIPasswordChange with OCI_AUTH logs on through it.
            C->Check(C->Api.OCIAttrSet(C->Svc, OCI_HTYPE_SVCCTX, C->Session, 0, OCI_ATTR_SESSION, C->Err),
                     "OCIAttrSet(session)");
            mode = OCI_AUTH | ModeFlags(logon.Mode);
        }
        TOciRunning running(*C);
        try {
            C->Check(C->Api.OCIPasswordChange(
                         C->Svc, C->Err, reinterpret_cast<const OraText*>(user.constData()), ub4(user.size()),
                         reinterpret_cast<const OraText*>(oldPassword.Bytes().constData()),
                         ub4(oldPassword.Bytes().size()),
                         reinterpret_cast<const OraText*>(password.Bytes().constData()),
                         ub4(password.Bytes().size()), mode),
                     "OCIPasswordChange");
        } catch (...) {
            // Only a handle made for this attempt is freed; when a session was already running, a
            // refused password change must leave it working.
            if (!C->Begun) FreeSessionHandle();
            throw;
        }
        // Counts only when the change began a session, so it has to be tested before Begun is set.
        // Changing the password inside a running session keeps its objects valid.
        if (!C->Begun) ++C->SessionSerial;
        C->Begun = true;
    }

    void EndSession() override
    {
        std::lock_guard lock(C->Lock);
        if (!C->Begun) return;
        // The state is cleared before the server is asked, so the session counts as over even if
        // the call fails. The version goes too and is read again in the next session.
        C->Begun = false;
        FVersion.clear();
        FRelease = 0;
        const sword rc = C->Attached ? C->Api.OCISessionEnd(C->Svc, C->Err, C->Session, OCI_DEFAULT)
                                     : OCI_SUCCESS;
        // Freed before Check, which may throw. The error text is in Err, not in this handle, so it
        // is still readable.
        FreeSessionHandle();
        C->Check(rc, "OCISessionEnd");
    }

    void Detach() override
    {
        std::lock_guard lock(C->Lock);
        if (!C->Attached) return;
        try {
            EndSession();
        } catch (const rtl::Exception&) {
            // the connection goes in any case
        }
        // Local: the statements go back to the client's cache while it still has them.
        for (OCIStmt* handle : C->Prepared) C->Api.OCIStmtRelease(handle, C->Err, nullptr, 0, OCI_DEFAULT);
        C->Prepared.clear();
        const sword rc = C->Api.OCIServerDetach(C->Server, C->Err, OCI_DEFAULT);
        {
            // Break tests Attached and uses the service handle under this same lock without taking
            // Lock. Lowering the flag and freeing the handles together keeps it from reaching a
            // freed handle.
            std::lock_guard breakLock(C->BreakLock);
            C->Attached = false;
            C->PendingBreak = false;
            FreeHandles();
        }
        (void)rc;   // a server already gone cannot refuse the detach in any useful way
    }

    bool SessionBegun() const override { return C->Begun; }

    QString ServerVersion() override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        // One round trip per session: the text and the packed number are kept until EndSession
        // clears them.
        if (FVersion.isEmpty()) {
            OraText buffer[1024] = {0};
            ub4 release = 0;
            TOciRunning running(*C);
            C->Check(C->Api.OCIServerRelease(C->Svc, C->Err, buffer, sizeof buffer - 1, ub1(OCI_HTYPE_SVCCTX),
                                             &release),
                     "OCIServerRelease");
            FVersion = QString::fromUtf8(reinterpret_cast<const char*>(buffer)).trimmed();
            FRelease = release;
        }
        return FVersion;
    }

    int ServerVersionNumber() override
    {
        ServerVersion();
        // ServerVersion is called for its side effect of filling FRelease. The packed number
        // 0x0B200400 has 11, 2 and 0 in its first three fields and gives 11 * 10000 + 2 * 100 + 0
        // = 110200.
        return int((FRelease >> 24) & 0xFF) * 10000 + int((FRelease >> 20) & 0x0F) * 100
               + int((FRelease >> 12) & 0xFF);
    }

    QString ServerRelease() override
    {
        ServerVersion();
        // The same packing with all five fields: 0x0B200400 reads as 11, 2, 0, 4 and 0, giving
        // "11.2.0.4.0".
        return QStringLiteral("%1.%2.%3.%4.%5")
            .arg((FRelease >> 24) & 0xFF).arg((FRelease >> 20) & 0x0F).arg((FRelease >> 12) & 0xFF)
            .arg((FRelease >> 8) & 0x0F).arg(FRelease & 0xFF);
    }

    void Ping() override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        TOciRunning running(*C);
        C->Check(C->Api.OCIPing(C->Svc, C->Err, OCI_DEFAULT), "OCIPing");
    }

    std::unique_ptr<IOraStatement> Prepare(const QString& sqlText) override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        const QByteArray text = sqlText.toUtf8();
        OCIStmt* handle = nullptr;
        C->Check(C->Api.OCIStmtPrepare2(C->Svc, &handle, C->Err, reinterpret_cast<const OraText*>(text.constData()),
                                        ub4(text.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
                 "OCIStmtPrepare2");
        // The owner takes over the statement handle together with a reference to the context.
        // There is no TOciRunning in this method, so a pending break waits for the next guarded
        // call.
        return std::make_unique<TOciStatement>(
            std::make_shared<TOciHandleOwner>(C, handle, TOciHandleOwner::Prepared), sqlText, false);
    }

    void Commit() override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        // If a break is pending this throws before the commit is sent, and the transaction stays
        // open.
        TOciRunning running(*C);
        C->Check(C->Api.OCITransCommit(C->Svc, C->Err, OCI_DEFAULT), "OCITransCommit");
    }

    void Rollback() override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        TOciRunning running(*C);
        C->Check(C->Api.OCITransRollback(C->Svc, C->Err, OCI_DEFAULT), "OCITransRollback");
    }

    bool InTransaction() override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        // Without a session there is no handle to ask. The attribute is read without a
        // TOciRunning, so the question neither clears the last warning nor uses up a pending
        // break.
        if (!C->Begun) return false;
        boolean active = 0;
        ub4 size = sizeof active;
        C->Check(C->Api.OCIAttrGet(C->Session, OCI_HTYPE_SESSION, &active, &size,
                                   OCI_ATTR_TRANSACTION_IN_PROGRESS, C->Err),
                 "OCIAttrGet(transaction)");
        return active != 0;
    }

    TOraLobRef CreateTemporaryLob(TOraLobKind kind) override { return NewTemporaryLob(C, kind); }

    TOraWarning LastWarning() const override
    {
        std::lock_guard lock(C->Lock);
        // Each TOciRunning clears the warning, so it has to be fetched before the next guarded
        // call.
        return C->Warning;
    }

    void SetClientInfo(const TOraClientInfo& info) override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        if (!C->Session) {
            // Set at the session's begin, which has no handle yet.
            FClientInfo = info;
            FClientInfoPending = true;
            return;
        }
        ApplyClientInfo(info);
    }

    void SetCallTimeout(int milliseconds) override
    {
        std::lock_guard lock(C->Lock);
        C->RequireAttached();
        // Negative values become 0, which turns the limit off. It is set on the service context
        // and so applies to the later calls of this connection.
        ub4 value = ub4(std::max(0, milliseconds));
        C->Check(C->Api.OCIAttrSet(C->Svc, OCI_HTYPE_SVCCTX, &value, 0, OCI_ATTR_CALL_TIMEOUT, C->Err),
                 "OCIAttrSet(call timeout)");
    }

    // Meant to be called from another thread. It must not take Lock, because the call to be
    // stopped holds that lock until it returns and Break would wait for it. BreakLock is held only
    // briefly by the guards.
    void Break() override
    {
        std::lock_guard breakLock(C->BreakLock);
        if (!C->Attached) return;
        if (!C->Running) {
            C->PendingBreak = true;
            return;
        }
        C->Api.OCIBreak(C->Svc, C->BreakErr);
    }

    void Reset() override
    {
        // Waits until the interrupted call has returned, then drops a break still pending and lets
        // OCI bring the connection back into step after the interruption.
        std::lock_guard lock(C->Lock);
        {
            std::lock_guard breakLock(C->BreakLock);
            C->PendingBreak = false;
        }
        if (!C->Attached) return;
        C->Api.OCIReset(C->Svc, C->Err);
    }

private:
    void NewSessionHandle(const TOraLogon& logon)
    {
        FreeSessionHandle();
        C->Session = static_cast<OCISession*>(C->AllocHandle(OCI_HTYPE_SESSION));
        QByteArray user = LogonUser(logon);
        C->Check(C->Api.OCIAttrSet(C->Session, OCI_HTYPE_SESSION, user.data(), ub4(user.size()),
                                   OCI_ATTR_USERNAME, C->Err),
                 "OCIAttrSet(user)");
        // Applied before the logon, so the session carries these values from its start.
        if (FClientInfoPending) ApplyClientInfo(FClientInfo);
    }

    void FreeSessionHandle()
    {
        if (!C->Session) return;
        C->Api.OCIHandleFree(C->Session, OCI_HTYPE_SESSION);
        C->Session = nullptr;
    }

    void FreeHandles()
    {
        // Session first, then the service context that refers to it, then the server. The pointers
        // are set to null, so a second call does nothing.
        FreeSessionHandle();
        if (C->Svc) C->Api.OCIHandleFree(C->Svc, OCI_HTYPE_SVCCTX);
        if (C->Server) C->Api.OCIHandleFree(C->Server, OCI_HTYPE_SERVER);
        C->Svc = nullptr;
        C->Server = nullptr;
    }

    void ApplyClientInfo(const TOraClientInfo& info)
    {
        // Needs a session handle, which both callers have made sure of. Empty values are set as
        // well, so they clear what was there before.
        auto set = [&](const QString& value, ub4 attribute, const char* what) {
            QByteArray bytes = value.toUtf8();
            C->Check(C->Api.OCIAttrSet(C->Session, OCI_HTYPE_SESSION, bytes.data(), ub4(bytes.size()), attribute,
                                       C->Err),
                     what);
        };
        set(info.Module, OCI_ATTR_MODULE, "OCIAttrSet(module)");
        set(info.Action, OCI_ATTR_ACTION, "OCIAttrSet(action)");
        set(info.ClientIdentifier, OCI_ATTR_CLIENT_IDENTIFIER, "OCIAttrSet(client identifier)");
    }

    TOciContextRef C;
    TOraClientInfo FClientInfo;
    bool FClientInfoPending = false;
    QString FVersion;
    ub4 FRelease = 0;
};

class TOciDriver : public IOraDriver {
public:
    explicit TOciDriver(const QString& homeName) : FHomeName(homeName) {}

    QString Name() const override { return QStringLiteral("oci"); }

    QString ClientVersion() override
    {
        std::shared_ptr<TOciEnvironment> env;
        {
            // The lock covers only copying the pointer; the copy keeps the environment alive
            // during the call below. Before the first attach there is none, and the version is
            // empty, since asking for it does not load the library.
            QMutexLocker lock(&FLock);
            env = FEnvironment;
        }
        if (!env) return QString();
        sword major = 0, minor = 0, update = 0, patch = 0, portUpdate = 0;
        env->Api().OCIClientVersion(&major, &minor, &update, &patch, &portUpdate);
        return QStringLiteral("%1.%2.%3.%4.%5").arg(major).arg(minor).arg(update).arg(patch).arg(portUpdate);
    }

    std::unique_ptr<IOraConnection> Attach(const QString& connectString) override
    {
        return std::make_unique<TOciConnection>(Environment(), connectString);
    }

private:
    std::shared_ptr<TOciEnvironment> Environment()
    {
        QMutexLocker lock(&FLock);
        // Made on first use and under the lock, so connections attaching at the same time share
        // one environment. If the search or the load fails, the exception leaves the member empty
        // and the next attach tries again.
        if (!FEnvironment) {
            const TOraClientSearch search = FindOraClientLibrary(TOraEnvironment::FromProcess(), FHomeName);
            if (!search.Found()) throw search.Problem();
            FEnvironment = std::make_shared<TOciEnvironment>(TOciLibrary::Load(search.FileName));
        }
        return FEnvironment;
    }

    QString FHomeName;
    QMutex FLock;
    std::shared_ptr<TOciEnvironment> FEnvironment;
};

} // namespace

std::shared_ptr<IOraDriver> CreateOciDriver(const QString& homeName)
{
    // Nothing is loaded yet, so a missing Oracle client shows up at the first Attach and not here.
    return std::make_shared<TOciDriver>(homeName);
}

} // namespace dac::oci
