#pragma once
// The Oracle functions that SQLite lacks or answers differently (NVL, DECODE,
// TO_CHAR, TO_DATE, TRUNC, SUBSTR, ...), registered on each connection of the
// stand-in server, and the date and number format models they read.

#include "platform/data/CalendarValue.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

struct sqlite3;

namespace dac::standin {

// The event a system trigger is firing for (ORA_SYSEVENT, ORA_DICT_OBJ_*, ORA_SQL_TXT).
struct TSystemEvent {
    QString Sysevent;                   // "CREATE", "GRANT", "LOGON", ...
    QString ObjType, ObjOwner, ObjName;
    QString SqlText;                    // the statement that fired it; empty for LOGON / LOGOFF
};

// What the functions of one connection know about their session.
struct TFunctionContext {
    // The event of the system trigger running now; null outside one.
    const TSystemEvent* Event = nullptr;
    std::function<QString()> User;             // the logged-on user
    std::function<QString()> Schema;           // the current schema
    std::function<db::TCalendarValue()> Now;   // the server's clock (a TIMESTAMP(9) reading)
    std::function<QString()> ServerVersion;    // "19.0.0.0.0"
    std::function<QString()> ServerBanner;     // "Oracle Database 19c ..."
    std::function<QString()> LocalTransactionId;   // empty outside a transaction
    // Next or current value of a sequence; raises EOraError.
    std::function<qint64(const QString& owner, const QString& name, bool next)> Sequence;
    // NEXTVAL gives a row one value of a sequence however many references to it the row has: the
    // value the row drew and the references (their numbers in the statement) that took it; a
    // reference met again is the next row's. Forgotten as a statement runs (again).
    struct TRowDraw {
        qint64 Value = 0;
        std::vector<int> Refs;
    };
    std::map<QString, TRowDraw> RowDraws;
    int SessionId = 0;
    // What the client said about itself (SYS_CONTEXT('USERENV', 'MODULE'), ...).
    QString Module, Action, ClientIdentifier;
    // The server's sessions as a JSON array (v$session).
    std::function<QString()> SessionsJson;
    // The statement cache's texts in pieces as a JSON array (v$sqltext_with_newlines).
    std::function<QString()> SqlTextsJson;
    // The sessions' cursor caches and enqueues as JSON arrays (v$open_cursor, v$lock).
    std::function<QString()> OpenCursorsJson;
    std::function<QString()> LocksJson;
    // DBMS_SYSTEM.SET_EV(sid, serial#, event, level).
    std::function<void(qint64, qint64, qint64, qint64)> SetEvent;
    // The pages of every b-tree: [[name, bytes, pages], ...] (dbstat, which a view may not read).
    std::function<QString()> SegmentsJson;
    // DBMS_WORKLOAD_REPOSITORY.CREATE_SNAPSHOT: the new snapshot's id.
    std::function<qint64()> CreateWorkloadSnapshot;
    // A PL/SQL expression is evaluated: a VARCHAR2 holds 32767 bytes instead of 4000.
    bool PlSql = false;
    QString NlsDateFormat = QStringLiteral("DD-MON-RR");
    QString NlsTimestampFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM");
    // ALTER SESSION SET EDITION, SQL_TRACE and TRACEFILE_IDENTIFIER.
    QString Edition = QStringLiteral("ORA$BASE");
    bool SqlTrace = false;
    QString TracefileIdentifier;
    // ALTER SESSION SET OPTIMIZER_MODE: what v$parameter shows and EXPLAIN PLAN writes.
    QString OptimizerMode = QStringLiteral("ALL_ROWS");
};

// The longest text or blob the stand-in keeps (SQLite's limit on its connections): a longer
// value is refused with ORA-03001 before it is made.
constexpr int kMaxValueBytes = 256 * 1024 * 1024;
// The folder of the sessions' trace files, as v$diag_info names it ('Diag Trace').
constexpr const char* kStandinTraceFolder = "/standin/diag/rdbms/standin/standin/trace";

// A stored text as Oracle converts it to text implicitly: a DATE or a TIMESTAMP in the session's
// format, any other text as it is.
QString SessionText(const QString& stored, const TFunctionContext& ctx);
// A date or time value as its stored text converts (above).
QString SessionText(const db::TCalendarValue& value, const TFunctionContext& ctx);

// Registers every function on a connection; ctx must outlive the connection.
void RegisterFunctions(sqlite3* db, TFunctionContext* ctx);
// KS_CAST (behind CAST), KS_TS_FIT, TO_TIMESTAMP_TZ and the collation KS_CALENDAR of DATE and TIMESTAMP columns
// (StandinCasts.cpp), registered by RegisterFunctions.
void RegisterCastFunctions(sqlite3* db, TFunctionContext* ctx);
// The function behind the IS JSON condition (StandinJson.cpp), registered by RegisterFunctions.
void RegisterJsonFunctions(sqlite3* db);
// KS_LISTAGG, the aggregate behind LISTAGG (StandinGrouping.cpp), registered by RegisterFunctions.
void RegisterGroupingFunctions(sqlite3* db, TFunctionContext* ctx);
// KS_XPLAN (behind DBMS_XPLAN.DISPLAY) and KS_OPTIMIZER_MODE (StandinExplain.cpp), registered by RegisterFunctions.
void RegisterExplainFunctions(sqlite3* db, TFunctionContext* ctx);
// KS_HPATH, KS_HSEEN and KS_CBPATH, which hierarchical queries read (StandinHierarchy.cpp).
void RegisterHierarchyFunctions(sqlite3* db);

// DBMS_LOB's functions on a LOB's value, for SQL and PL/SQL alike (StandinLobs.cpp): a CLOB is
// its text (a QString; its length in UTF-16 code units, as Oracle keeps a CLOB), a BLOB its
// bytes (a QByteArray), NULL an invalid QVariant. Amounts, offsets and counts are whole numbers;
// any argument NULL or out of its range gives NULL, as Oracle's do. Raises EOraError for a
// CLOB compared with a BLOB.
namespace lob {
// What DBMS_LOB's signatures take when the caller leaves the argument out.
constexpr qint64 kSubstrAmount = 32767;
constexpr qint64 kMaxSize = 4294967295LL;   // COMPARE's whole LOB
QVariant GetLength(const QVariant& lob);
// A CLOB's characters (a QString) or a BLOB's bytes (a QByteArray); NULL when none.
QVariant Substr(const QVariant& lob, const QVariant& amount, const QVariant& offset);
// Where the nth match of pattern begins at or after offset, 0 when there is none.
QVariant Instr(const QVariant& lob, const QVariant& pattern, const QVariant& offset, const QVariant& nth);
// 0 when the ranges hold the same, -1 when the first is less, 1 when it is greater.
QVariant Compare(const QVariant& lob1, const QVariant& lob2, const QVariant& amount, const QVariant& offset1,
                 const QVariant& offset2);
} // namespace lob

// The operating-system account of the client process (every session's, as the server is in
// it), as Oracle's client reports it: the account of the process's user id, whatever USER says.
QString ClientOsUser();

// English day names, Monday first, as the date format models and NEXT_DAY read them.
extern const char* const OraDayNames[7];

// Oracle date format models ("DD-MON-YYYY HH24:MI:SS", "fmMonth dd, yyyy", "HH24:MI:SS.FF9", ...).
// FF1..FF9 write that many fraction digits; FF the value's precision, at least six (the text a
// function reads keeps no type); a DATE has no fraction to write (ORA-01821).
QString FormatOraDate(const db::TCalendarValue& value, const QString& format);
// A TIMESTAMP(9) reading (FF1..FF9 read up to that many digits, FF up to nine), or a DATE when
// dateOnly (whose formats have no FF: ORA-01821); raises EOraError (ORA-01861, ORA-01843,
// ORA-01858, ...) when the text does not fit. TZH and TZM read an offset, TZR a region or "+hh:mm"
// (ORA-01882 for an unknown region): the reading is then WITH TIME ZONE.
// The session's NLS_TIMESTAMP_TZ_FORMAT (the stand-in sets no other).
inline const QString& NlsTimestampTzFormat()
{
    static const QString f = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM TZR");
    return f;
}
db::TCalendarValue ParseOraDate(const QString& text, const QString& format, const db::TCalendarValue& now,
                                bool dateOnly = false);

// A value as Oracle shows it implicitly converted to text: numbers plainly, raw bytes in
// hexadecimal, dates in the session's date format.
QString DisplayValue(const QVariant& v, const QString& dateFormat);

// Oracle number format models ("999G990D00", "FM9990.00", "000", "$9,999").
QString FormatOraNumber(double value, const QString& format);

} // namespace dac::standin
