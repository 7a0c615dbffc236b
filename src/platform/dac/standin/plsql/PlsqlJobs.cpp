// DBMS_JOB: the older job queue's rows in KS$JOBS (seen through DBA_, ALL_ and USER_JOBS), written
// in the caller's transaction as Oracle's package writes them, so that a job exists once its
// submitter commits. The stand-in never runs a job. A user works only on the jobs he submitted
// (others are ORA-23421, as unknown numbers are); WHAT is compiled as the job would run it unless
// SUBMIT is told not to parse it; the interval is evaluated once to prove it is an expression.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinSql.h"

namespace dac::standin::plsql {

namespace {

[[noreturn]] void Fail(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    throw e;
}

// The day a broken job's next date is set to, as Oracle sets it.
const QString kBrokenNextDate = QStringLiteral("4000-01-01T00:00:00");

} // namespace

TValue TEngine::DbmsJob(const QString& proc, std::vector<TValue>& args)
{
    const QString user = FHost.Query(QStringLiteral("SELECT KS_USER()")).value(0).value(0).toString();
    const auto text = [](const TValue& v) { return v.IsNull() ? QVariant() : QVariant(ValueText(v.V)); };
    // The job of this user with the number, else ORA-23421.
    const auto job = [&](const TValue& v) {
        const qint64 n = v.V.toLongLong();
        if (v.IsNull()
            || FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$JOBS\" WHERE JOB = ?1 AND LOG_USER = ?2"), {n, user}).isEmpty())
            Fail(23421, QStringLiteral("ORA-23421: job number %1 is not a job in the job queue").arg(v.IsNull() ? QString() : QString::number(n)));
        return n;
    };
    const auto checkWhat = [&](const TValue& what) {
        // The block the job queue runs a job in: its three names are the job's own.
        CompileBlockOnly(QStringLiteral("DECLARE job BINARY_INTEGER := 0; next_date DATE := SYSDATE; broken BOOLEAN := FALSE; BEGIN ")
                         + ValueText(what.V) + QStringLiteral("\nEND;"));
    };
    const auto checkInterval = [&](const TValue& interval) {
        const QString t = ValueText(interval.V).trimmed();
        if (interval.IsNull() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return;
        TOraBinds none;
        std::shared_ptr<TRowSource> rows;
        FHost.RunStatement(QStringLiteral("select ") + t + QStringLiteral(" from dual"), none, &rows);
    };
    if (proc == QLatin1String("SUBMIT")) {
        // SUBMIT(job OUT, what, next_date, interval, no_parse, instance, force)
        const bool noParse = !args[4].IsNull() && args[4].V.toBool();
        if (!noParse) checkWhat(args[1]);
        checkInterval(args[3]);
        const qint64 n = FHost.Query(QStringLiteral("SELECT COALESCE(MAX(JOB), 0) + 1 FROM \"KS$JOBS\"")).value(0).value(0).toLongLong();
        const QString nls = QStringLiteral("NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_CURRENCY='$' NLS_ISO_CURRENCY='AMERICA' "
                                           "NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_FORMAT='%1' NLS_DATE_LANGUAGE='AMERICAN' NLS_SORT='BINARY'")
                                .arg(FHost.NlsDateFormat());
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$JOBS\"(JOB, LOG_USER, PRIV_USER, SCHEMA_USER, NEXT_DATE, TOTAL_TIME, BROKEN, INTERVAL,"
                                  " FAILURES, WHAT, NLS_ENV, MISC_ENV, INSTANCE) VALUES (?1, ?2, ?2, ?3, ?4, 0, 'N', ?5, NULL, ?6, ?7,"
                                  " '0102000200000000', ?8)"),
                   {n, user, FHost.Schema(), text(args[2]), args[3].IsNull() ? QVariant(QStringLiteral("null")) : text(args[3]),
                    text(args[1]), nls, args[5].IsNull() ? qint64(0) : args[5].V.toLongLong()});
        args[0] = TValue::Integer(n);
        return {};
    }
    if (proc == QLatin1String("CHANGE")) {
        // A NULL leaves its value as it is.
        const qint64 n = job(args[0]);
        if (!args[1].IsNull()) checkWhat(args[1]);
        checkInterval(args[3]);
        FHost.Exec(QStringLiteral("UPDATE \"KS$JOBS\" SET WHAT = COALESCE(?2, WHAT), NEXT_DATE = COALESCE(?3, NEXT_DATE),"
                                  " INTERVAL = COALESCE(?4, INTERVAL), INSTANCE = COALESCE(?5, INSTANCE) WHERE JOB = ?1"),
                   {n, text(args[1]), text(args[2]), text(args[3]), args[4].IsNull() ? QVariant() : QVariant(args[4].V.toLongLong())});
        return {};
    }
    if (proc == QLatin1String("WHAT")) {
        const qint64 n = job(args[0]);
        checkWhat(args[1]);
        FHost.Exec(QStringLiteral("UPDATE \"KS$JOBS\" SET WHAT = ?2 WHERE JOB = ?1"), {n, text(args[1])});
        return {};
    }
    if (proc == QLatin1String("NEXT_DATE")) {
        const qint64 n = job(args[0]);
        FHost.Exec(QStringLiteral("UPDATE \"KS$JOBS\" SET NEXT_DATE = ?2 WHERE JOB = ?1"), {n, text(args[1])});
        return {};
    }
    if (proc == QLatin1String("INTERVAL")) {
        const qint64 n = job(args[0]);
        checkInterval(args[1]);
        FHost.Exec(QStringLiteral("UPDATE \"KS$JOBS\" SET INTERVAL = ?2 WHERE JOB = ?1"),
                   {n, args[1].IsNull() ? QVariant(QStringLiteral("null")) : text(args[1])});
        return {};
    }
    if (proc == QLatin1String("BROKEN")) {
        // A broken job waits for ever; a mended one runs next at the date given (SYSDATE unless said).
        const qint64 n = job(args[0]);
        const bool broken = !args[1].IsNull() && args[1].V.toBool();
        FHost.Exec(QStringLiteral("UPDATE \"KS$JOBS\" SET BROKEN = ?2, NEXT_DATE = ?3 WHERE JOB = ?1"),
                   {n, broken ? QStringLiteral("Y") : QStringLiteral("N"), broken ? QVariant(kBrokenNextDate) : text(args[2])});
        return {};
    }
    if (proc == QLatin1String("REMOVE")) {
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$JOBS\" WHERE JOB = ?1"), {job(args[0])});
        return {};
    }
    NotSupported(QStringLiteral("DBMS_JOB.") + proc);
}

} // namespace dac::standin::plsql
