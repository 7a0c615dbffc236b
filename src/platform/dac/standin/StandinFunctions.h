#pragma once
// The Oracle functions that SQLite lacks or answers differently (NVL, DECODE,
// TO_CHAR, TO_DATE, TRUNC, SUBSTR, ...), registered on each connection of the
// stand-in server, and the date and number format models they read.

#include <QDateTime>
#include <QString>
#include <functional>

struct sqlite3;

namespace dac::standin {

// What the functions of one connection know about their session.
struct TFunctionContext {
    std::function<QString()> User;             // the logged-on user
    std::function<QString()> Schema;           // the current schema
    std::function<QDateTime()> Now;            // the server's clock
    std::function<QString()> ServerVersion;    // "19.0.0.0.0"
    std::function<QString()> ServerBanner;     // "Oracle Database 19c ..."
    std::function<QString()> LocalTransactionId;   // empty outside a transaction
    // Next or current value of a sequence; raises EOraError.
    std::function<qint64(const QString& owner, const QString& name, bool next)> Sequence;
    int SessionId = 0;
    // What the client said about itself (SYS_CONTEXT('USERENV', 'MODULE'), ...).
    QString Module, Action, ClientIdentifier;
    // The server's sessions as a JSON array (v$session).
    std::function<QString()> SessionsJson;
    QString NlsDateFormat = QStringLiteral("DD-MON-RR");
    QString NlsTimestampFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM");
};

// Registers every function on a connection; ctx must outlive the connection.
void RegisterFunctions(sqlite3* db, TFunctionContext* ctx);
// The function behind the IS JSON condition (StandinJson.cpp), registered by RegisterFunctions.
void RegisterJsonFunctions(sqlite3* db);

// English day names, Monday first, as the date format models and NEXT_DAY read them.
extern const char* const OraDayNames[7];

// Oracle date format models ("DD-MON-YYYY HH24:MI:SS", "fmMonth dd, yyyy", ...).
QString FormatOraDate(const QDateTime& value, const QString& format);
// Raises EOraError (ORA-01861, ORA-01843, ORA-01858, ...) when the text does not fit.
QDateTime ParseOraDate(const QString& text, const QString& format, const QDateTime& now);

// A value as Oracle shows it implicitly converted to text: numbers plainly, raw bytes in
// hexadecimal, dates in the session's date format.
QString DisplayValue(const QVariant& v, const QString& dateFormat);

// Oracle number format models ("999G990D00", "FM9990.00", "000", "$9,999").
QString FormatOraNumber(double value, const QString& format);

} // namespace dac::standin
