#pragma once
// The driver interface below the data-access classes (TOraSession, TOraQuery, ...).
//
// It follows the shape of the Oracle Call Interface, so that a driver over the Oracle client
// library maps onto it call for call, and the in-process stand-in server implements the same
// calls. Nothing the data-access classes do may need more than what is declared here.
//
//   OCI                                   here
//   environment handle                    IOraDriver (one per driver, process-wide)
//   OCIServerAttach                       IOraDriver::Attach -> IOraConnection
//   OCISessionBegin / OCIPasswordChange   IOraConnection::BeginSession / ChangePassword
//   OCISessionEnd / OCIServerDetach       IOraConnection::EndSession / Detach (and destructor)
//   OCIStmtPrepare2                       IOraConnection::Prepare -> IOraStatement
//   OCIBindByName                         TOraBind values handed to IOraStatement::Execute
//   OCIStmtExecute(OCI_DESCRIBE_ONLY)     IOraStatement::Describe
//   OCIStmtExecute / OCIDefineByPos       IOraStatement::Execute (defines are the driver's own)
//   OCIStmtFetch2                         IOraStatement::Fetch (one call = one round trip)
//   OCILob*                               IOraLob
//   SQLT_RSET binds and cursor columns    IOraStatement handles delivered as values
//   OCITransCommit / OCITransRollback     IOraConnection::Commit / Rollback
//   OCIPing, OCIServerVersion             IOraConnection::Ping / ServerVersion
//   OCIBreak / OCIReset                   IOraConnection::Break / Reset
//
// Errors: every call that fails throws rtl::EOraError whose message begins with the Oracle
// code ("ORA-00942: table or view does not exist"); Code() is that number. A statement that
// fails to parse also reports the character offset of the error (ParseErrorOffset).
//
// Lifetime: a statement, cursor or LOB may outlive its connection (a parameter can keep a cursor
// or a LOB). Once its connection is gone, its calls throw "ORA-03114: not connected to ORACLE"
// and its destructor does not touch the server.
//
// Lifetime (continued): a driver frees locators and cursors under its connection's own call
// lock, so a destructor running on another thread waits for the running call instead of
// crossing it; the data-access classes also release them under the session's lock
// (TOraSession::Release).
//
// Threads: the data-access classes call one connection from one thread at a time (a session
// serialises its calls). The only exception is IOraConnection::Break, which another thread
// calls while a call is running on the connection (or just before one starts). Different connections are used from
// different threads at the same time, so a driver keeps no unguarded shared state.
//
// Values travel as QVariant, by the Oracle type of the column or bind:
//   VARCHAR2, NVARCHAR2, CHAR, NCHAR, LONG,     QString (CHAR values padded as stored)
//   ROWID, UROWID
//   NUMBER, FLOAT                               QString: the exact decimal text, '.' as decimal
//                                               separator, no group separators, no exponent
//                                               unless the value needs more than 40 digits
//                                               ("-12.5", "0.001", "12345678901234567890123")
//   BINARY_FLOAT, BINARY_DOUBLE                 double
//   DATE, TIMESTAMP(0..9),                      db::TCalendarValue (CalendarValue.h): a calendar
//   TIMESTAMP WITH TIME ZONE,                   reading, never converted through the machine's
//   TIMESTAMP WITH LOCAL TIME ZONE              local time zone. DATE: Kind Date, seconds.
//                                               TIMESTAMP: nanoseconds and the column's
//                                               fractional precision. WITH TIME ZONE: plus the
//                                               value's offset or region. WITH LOCAL TIME ZONE:
//                                               the reading in the session's time zone.
//   INTERVAL YEAR TO MONTH / DAY TO SECOND      QString in Oracle's literal form
//                                               ("+02-03", "+01 02:03:04.500000")
//   RAW, LONG RAW                               QByteArray
//   CLOB, NCLOB, BLOB, BFILE, XMLTYPE            TOraLobRef (content read only when asked;
//                                               XMLTYPE travels as a CLOB)
//   LONG, LONG RAW with TOraExecOptions::        TOraLobRef of kind Long / LongRaw (read only
//   DeferLongs                                  when asked, like LOBs)
//   cursor (ref cursor bind, CURSOR() column)   TOraCursorRef: an executed statement to fetch
//   PL/SQL BOOLEAN (binds only)                 bool
//   PLS_INTEGER / BINARY_INTEGER (binds only)   qint64
// A null value is an invalid QVariant (QVariant()); TOraBind::IsNull says the same for binds.
// Input binds also accept the natural C++ forms (int, qint64, double, QString) for NUMBER and
// QString / QByteArray for CLOB / BLOB (the driver makes a temporary LOB), and QDateTime / QDate /
// the calendar text for the date and time kinds (their date() and time() as read, whatever the
// time spec: a QDateTime is never converted between zones).
//
// Success with information: a call that succeeds with a warning (OCI_SUCCESS_WITH_INFO: ORA-28002
// at logon, ORA-24344 for CREATE of a program unit with compilation errors, ORA-28011, ...) does
// not throw; the warning is kept as LastWarning of the connection and of the statement, until
// the next call on it starts.

#include "platform/data/CalendarValue.h"
#include "platform/rtl/SysUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dac {

// Oracle data type codes as describe reports them (and as binds name their type).
namespace OraType {
constexpr int VARCHAR2 = 1;         // also NVARCHAR2 (National = true)
constexpr int NUMBER = 2;           // also FLOAT
constexpr int INTEGER = 3;          // PLS_INTEGER / BINARY_INTEGER binds
constexpr int LONG = 8;
constexpr int DATE = 12;
constexpr int RAW = 23;
constexpr int LONG_RAW = 24;
constexpr int CHAR = 96;            // also NCHAR (National = true)
constexpr int BINARY_FLOAT = 100;
constexpr int BINARY_DOUBLE = 101;
constexpr int ROWID = 104;
constexpr int NAMED_TYPE = 108;     // object types; TypeName tells which ("XMLTYPE", ...)
constexpr int REF = 110;
constexpr int CLOB = 112;           // also NCLOB (National = true)
constexpr int BLOB = 113;
constexpr int BFILE = 114;
constexpr int CURSOR = 116;         // ref cursor binds and CURSOR() columns
constexpr int TIMESTAMP = 180;
constexpr int TIMESTAMP_TZ = 181;
constexpr int INTERVAL_YM = 182;
constexpr int INTERVAL_DS = 183;
constexpr int UROWID = 208;
constexpr int TIMESTAMP_LTZ = 231;
constexpr int BOOLEAN = 252;        // PL/SQL BOOLEAN binds
}

// The type's name as Oracle writes it ("VARCHAR2", "TIMESTAMP WITH TIME ZONE", ...); national
// asks for the N kind of character types ("NVARCHAR2", "NCHAR", "NCLOB").
QString OraTypeName(int typeCode, bool national = false);

// OCI SQL function codes: the kind of a statement, as the server reports it after execution
// (OCI_ATTR_SQLFNCODE). Only the codes the program tells apart are named; SqlFunctionCodeOf
// knows the whole table.
namespace SqlCode {
constexpr int Unknown = 0;
constexpr int CreateTable = 1;
constexpr int Insert = 3;
constexpr int Select = 4;
constexpr int Update = 5;
constexpr int DropTable = 8;
constexpr int Delete = 9;
constexpr int CreateProcedure = 24;
constexpr int AlterTable = 26;
constexpr int SetTransaction = 33;
constexpr int PlSqlBlock = 34;      // anonymous block: BEGIN, DECLARE, <<label>>
constexpr int AlterSession = 52;
constexpr int Commit = 54;
constexpr int Rollback = 55;
constexpr int Savepoint = 56;
constexpr int CreatePackage = 94;
constexpr int Call = 170;           // CALL statement ("CALL METHOD")
constexpr int Merge = 189;
}

// The SQL function code of a statement text, judged from its leading words the way the server
// classifies it: leading blanks, comments and opening parentheses are skipped ("(select" and
// "with" are queries), CREATE [OR REPLACE] [NO]FORCE / [NON]EDITIONABLE / PUBLIC / UNIQUE /
// BITMAP / GLOBAL TEMPORARY ... are looked through to the object word. 0 when unknown.
// Drivers use it for the kind of a prepared statement before the server has reported one.
int SqlFunctionCodeOf(const QString& sqlText);

// ---------------------------------------------------------------------------------------------
// Value types

// How a user logs on.
enum class TOraConnectMode { Normal, SysDBA, SysOper, SysASM, SysBackup, SysDG, SysKM };

// What a session begins with.
struct TOraLogon {
    QString UserName;           // the user that authenticates (A of the proxy form "A[B]")
    QString ProxyClient;        // B of "A[B]": the user the session then runs as; empty otherwise
    QString Password;           // the password of UserName
    TOraConnectMode Mode = TOraConnectMode::Normal;
};

// A column of a query, as describe reports it.
struct TOraColumn {
    QString Name;               // as the server reports it (upper case unless quoted)
    int TypeCode = 0;           // OraType code
    QString TypeName;           // "VARCHAR2", "NUMBER", "TIMESTAMP WITH TIME ZONE", "XMLTYPE", ...
    QString SchemaName;         // owner of a named type (NAMED_TYPE columns); empty otherwise
    int Size = 0;               // data size in bytes (character columns: their byte length)
    int CharLength = 0;         // character columns: length in characters; 0 otherwise
    bool CharUsed = false;      // character columns declared with CHAR semantics
    int Precision = 0;          // NUMBER: precision, 0 when not declared; FLOAT: binary precision;
                                // TIMESTAMP / INTERVAL: leading field precision
    int Scale = 0;              // NUMBER: scale, -127 for a bare NUMBER (Oracle's describe);
                                // TIMESTAMP / INTERVAL DAY TO SECOND: fractional precision
    bool Nullable = true;
    bool National = false;      // NCHAR, NVARCHAR2, NCLOB
};

// Direction of a bind.
enum class TOraBindDirection { Input, Output, InputOutput };

// One bind variable of a statement. Execute reads Value (when the direction takes input) and
// writes Value and IsNull back (when it gives output).
struct TOraBind {
    QString Name;               // without the colon; matched without regard to case
    int TypeCode = OraType::VARCHAR2;   // OraType code the value is bound as
    TOraBindDirection Direction = TOraBindDirection::Input;
    int Size = 0;               // output capacity in characters (strings) or bytes (RAW);
                                // 0 lets the driver choose (at least 4000; 32767 in PL/SQL)
    bool IsNull = true;
    QVariant Value;             // see the value table at the top of this header
    bool National = false;      // bind character data in the national character set
    QString TypeName;           // NAMED_COLLECTION: the collection type, "SCHEMA.NAME"; its
                                // output value is a QVariantList of the elements, in order,
                                // or a TOraTextList of them (OraTextList.h)
};
using TOraBinds = std::vector<TOraBind>;

// A warning: a call that succeeded with information. Code 0: none.
struct TOraWarning {
    int Code = 0;               // 28002, 24344, 28011, ...
    QString Message;            // "ORA-28002: the password will expire within 7 days"
    bool IsSet() const { return Code != 0; }
};

// One failing iteration of an array DML run with TOraExecOptions::BatchErrors.
struct TOraBatchError {
    int Iteration = 0;          // from 0
    int Code = 0;               // the ORA code
    QString Message;            // "ORA-00001: unique constraint (...) violated"
};

// How a statement is executed (OCIStmtExecute modes and statement attributes); kept by the
// statement for its next Execute / ExecuteArray calls.
struct TOraExecOptions {
    // OCI_COMMIT_ON_SUCCESS: commits in the same call when the statement succeeds; a failing
    // statement commits nothing.
    bool CommitOnSuccess = false;
    // OCI_BATCH_ERRORS (ExecuteArray): iterations that fail are reported by BatchErrors() and
    // the others are done; the call itself does not throw for them.
    bool BatchErrors = false;
    // OCI_ATTR_PREFETCH_ROWS: rows the server sends ahead with each fetch; 0: the driver's
    // default.
    int PrefetchRows = 0;
    // OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE: characters or bytes of LOB content sent with the
    // locator; 0: none.
    int LobPrefetchSize = 0;
    // LONG and LONG RAW columns come as TOraLobRef (kinds Long / LongRaw), read only when asked;
    // otherwise as QString / QByteArray.
    bool DeferLongs = false;
};

// The session's identification as the server shows it in v$session (OCI_ATTR_MODULE,
// OCI_ATTR_ACTION, OCI_ATTR_CLIENT_IDENTIFIER); sent with the next call.
struct TOraClientInfo {
    QString Module;             // at most 48 bytes
    QString Action;             // at most 32 bytes
    QString ClientIdentifier;   // at most 64 bytes
};

// One fetched row: one value per described column, in column order.
using TOraRow = std::vector<QVariant>;

// What IOraStatement::FetchInto hands rows to: per row one call per described column, in
// column order, then EndRow. A driver may give a value in a typed form instead of a QVariant
// where the form fits; the receiver reads it as the QVariant the value table above gives:
//   Number(mantissa, scale)   NUMBER, FLOAT: the exact value mantissa * 10^-scale (scale >= 0)
//   Text(utf8, size)          character kinds (VARCHAR2, NVARCHAR2, CHAR, NCHAR): the text as
//                             stored, in UTF-8, never empty (an empty text is a null)
//   Date(julianDay, second)   DATE: the calendar reading, its second of the day
//   Null()                    a null of any kind
//   Value(value)              any value, as the table gives it
// The pointer given to Text is valid during the call only. A receiver that throws ends the
// fetch; the rows handed before stay handed.
class IOraRowSink {
public:
    virtual ~IOraRowSink() = default;
    virtual void Null() = 0;
    virtual void Number(qint64 mantissa, int scale) = 0;
    virtual void Text(const char* utf8, qsizetype size) = 0;
    virtual void Date(qint32 julianDay, int secondOfDay) = 0;
    virtual void Value(const QVariant& value) = 0;
    virtual void EndRow() = 0;
};

// Hands rows of QVariants to sink, each value through Value (for fetches without a typed path).
void HandRows(const std::vector<TOraRow>& rows, IOraRowSink& sink);

class IOraStatement;
class IOraLob;
using TOraCursorRef = std::shared_ptr<IOraStatement>;
using TOraLobRef = std::shared_ptr<IOraLob>;

// ---------------------------------------------------------------------------------------------
// Interfaces

// What a LOB locator holds.
enum class TOraLobKind { Clob, NClob, Blob, BFile, Long, LongRaw };

// A LOB locator: a CLOB, NCLOB, BLOB or BFILE value (also XMLTYPE, read as a CLOB; and LONG /
// LONG RAW columns fetched with TOraExecOptions::DeferLongs, read only). The content stays on
// the server until read. A locator belongs to the connection it came from and is used under
// that connection's serialisation; once its connection is closed its calls throw
// "ORA-03114: not connected to ORACLE" and its destructor does not touch the server.
// Offsets and amounts count characters for CLOB/NCLOB/LONG and bytes for BLOB/BFILE/LONG RAW,
// from 0. Reading in ChunkSize pieces up to the Length asked first is the efficient way.
class IOraLob {
public:
    virtual ~IOraLob() = default;           // a temporary LOB is freed (under the call lock)

    virtual int TypeCode() const = 0;       // OraType::CLOB (also NCLOB), BLOB, BFILE, LONG, LONG_RAW
    virtual TOraLobKind Kind() const = 0;
    bool IsCharacter() const
    {
        const TOraLobKind k = Kind();
        return k == TOraLobKind::Clob || k == TOraLobKind::NClob || k == TOraLobKind::Long;
    }
    virtual qint64 Length() = 0;
    // The amount one read or write call moves best (OCILobGetChunkSize).
    virtual int ChunkSize() = 0;
    // Character LOBs.
    virtual QString ReadText(qint64 offset, qint64 amount) = 0;
    virtual void WriteText(qint64 offset, const QString& text) = 0;
    // Binary LOBs (BFILE: read only).
    virtual QByteArray ReadBytes(qint64 offset, qint64 amount) = 0;
    virtual void WriteBytes(qint64 offset, const QByteArray& data) = 0;
    // Cuts the LOB to newLength.
    virtual void Trim(qint64 newLength) = 0;
    // Opens and closes the LOB (OCILobOpen / OCILobClose). A BFILE must be open to be read
    // (else ORA-22289); ORA-22288 when its file cannot be opened. For other LOBs it groups
    // writes (optional).
    virtual void Open(bool readOnly) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // A temporary LOB (CreateTemporaryLob, or one a function returned); freed by Free or the
    // destructor.
    virtual bool IsTemporary() const = 0;
    virtual void Free() = 0;
};

// A statement handle: a prepared statement, or a cursor the server returned (ref cursor out
// bind, CURSOR() column), which is delivered executed and only fetched.
class IOraStatement {
public:
    virtual ~IOraStatement() = default;

    // The SQL function code: after Prepare the driver's judgement of the text (SqlFunctionCodeOf),
    // after Execute the code the server reported.
    virtual int SqlFunctionCode() const = 0;

    // The names of the bind variables in the text, in first-appearance order, without colons,
    // as the server sees them (OCIStmtGetBindInfo). Quoted names keep their case.
    virtual QStringList BindNames() = 0;

    // The select list of a query without executing it (OCI_DESCRIBE_ONLY); empty for other
    // statements. Throws EOraError for a statement that does not parse; ParseErrorOffset then
    // tells where.
    virtual std::vector<TOraColumn> Describe() = 0;

    // Executes with the given binds. Every bind name of the text must have an entry (else
    // "ORA-01008: not all variables bound"); entries for names the text lacks are ignored.
    // Output binds are written back into the entries. A query is opened without fetching a row.
    // A running Execute (or Fetch) ends with ORA-01013 when IOraConnection::Break is called.
    virtual void Execute(TOraBinds& binds) = 0;

    // The options of the following executions (default: none).
    virtual void SetOptions(const TOraExecOptions& options) = 0;
    virtual TOraExecOptions Options() const = 0;

    // The warning the last call on this statement succeeded with; none when it did not.
    virtual TOraWarning LastWarning() const = 0;

    // Array DML (OCIStmtExecute with iters > 1): runs the statement `iterations` times in one
    // round trip. The Value of every bind is a QVariantList with one item per iteration (an
    // invalid QVariant item is a null); only input binds. Returns the rows processed by all
    // iterations. The error of the first failing iteration is thrown; the iterations before it
    // stay done. With Options().BatchErrors every iteration runs and the failing ones are listed
    // by BatchErrors() instead. Options().CommitOnSuccess commits after the whole run when it
    // threw nothing. ExecuteIterations below serves drivers without a batch path.
    virtual qint64 ExecuteArray(TOraBinds& binds, int iterations) = 0;
    // The iterations that failed in the last ExecuteArray with BatchErrors, in order.
    virtual std::vector<TOraBatchError> BatchErrors() const = 0;

    // Cursors the last Execute returned implicitly (DBMS_SQL.RETURN_RESULT in a PL/SQL block),
    // one per call, in the order returned (OCIStmtGetNextResult); nullptr when none is left.
    virtual TOraCursorRef NextImplicitResult() = 0;

    // Rows inserted, updated, deleted or merged by the last Execute; rows fetched so far for a
    // query (OCI_ATTR_ROW_COUNT).
    virtual qint64 RowsProcessed() const = 0;

    // Character offset (from 0, a QString index) in the statement text where the last parse error
    // was found, as Oracle marks it (the missing table's or unknown column's name, the unexpected
    // word); 0 when none. Every driver gives characters, whatever its server counts (OCI: bytes).
    virtual int ParseErrorOffset() const = 0;

    // The select list of an executed query or a cursor (same as Describe).
    virtual std::vector<TOraColumn> Columns() = 0;

    // Fetches up to maxRows further rows of an executed query in one round trip and appends
    // them to rows; returns how many came. After the last row Eof() is true and further calls
    // return 0.
    virtual int Fetch(int maxRows, std::vector<TOraRow>& rows) = 0;
    // The same, handing each row's values to sink as they are read (the fetch path of a
    // dataset: one copy from the driver's buffer into the dataset's storage). The default
    // fetches with Fetch and hands every value through IOraRowSink::Value.
    virtual int FetchInto(int maxRows, IOraRowSink& sink);
    virtual bool Eof() const = 0;

    // Closes the cursor of a query early (the destructor does it too).
    virtual void CloseCursor() = 0;

    // The data-access layer's mark of the connection a cursor came from (a session's
    // connection number); a driver neither sets nor reads it. 0: not marked.
    quint64 LayerGeneration() const { return FLayerGeneration.load(std::memory_order_relaxed); }
    void SetLayerGeneration(quint64 generation) { FLayerGeneration.store(generation, std::memory_order_relaxed); }

private:
    std::atomic<quint64> FLayerGeneration{0};
};

// A connection: server attach (OCIServerAttach) plus, after BeginSession, a user session on it.
class IOraConnection {
public:
    virtual ~IOraConnection() = default;    // ends the session and detaches

    // Begins the user session. Errors: ORA-01017 (invalid username/password), ORA-28000
    // (account locked), ORA-28001 (password expired: call ChangePassword instead), ORA-01031
    // (insufficient privileges, for SYSDBA and the like), ORA-01045, ...
    virtual void BeginSession(const TOraLogon& logon) = 0;
    // Changes the password of logon.UserName from logon.Password to newPassword and begins the
    // session with the new one (OCIPasswordChange with authentication); used for expired
    // accounts, works also when the session is already begun (then it only changes it).
    virtual void ChangePassword(const TOraLogon& logon, const QString& newPassword) = 0;
    // Ends the user session (rolls back an open transaction) and keeps the attach.
    virtual void EndSession() = 0;
    // Ends the session if any and detaches from the server. Calls after it fail with ORA-03114.
    virtual void Detach() = 0;
    virtual bool SessionBegun() const = 0;

    // The server's banner ("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - ...")
    // and its version number (major * 10000 + minor * 100 + update, e.g. 190000 for 19.0).
    virtual QString ServerVersion() = 0;
    virtual int ServerVersionNumber() = 0;
    // The release as dotted numbers ("19.0.0.0.0"); the default takes it from the banner, else
    // from ServerVersionNumber.
    virtual QString ServerRelease();

    // A round trip to check the connection; throws EOraError (ORA-03113, ORA-03114, ...) when
    // it is lost.
    virtual void Ping() = 0;

    // Prepares a statement; parse errors surface at Describe or Execute, as with OCI.
    virtual std::unique_ptr<IOraStatement> Prepare(const QString& sqlText) = 0;

    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Whether the session has an open transaction (changes not yet committed or rolled back).
    virtual bool InTransaction() = 0;

    // A temporary LOB of the given kind (CLOB, NCLOB or BLOB) to fill and bind as input.
    virtual TOraLobRef CreateTemporaryLob(TOraLobKind kind) = 0;

    // The warning the last call on this connection or one of its statements succeeded with
    // (BeginSession included: ORA-28002 in the grace period); none when it did not.
    virtual TOraWarning LastWarning() const = 0;

    // Module, action and client identifier of the session (v$session), sent with the next call.
    virtual void SetClientInfo(const TOraClientInfo& info) = 0;
    // OCI_ATTR_CALL_TIMEOUT: a round trip that takes longer ends with "ORA-03156: OCI call timed
    // out" and the session stays usable; 0: no limit.
    virtual void SetCallTimeout(int milliseconds) = 0;

    // Asks the running call on this connection to stop (OCIBreak); it then throws
    // "ORA-01013: user requested cancel of current operation" and the session stays usable.
    // Safe to call from any thread at any time. When no call is running the break stays
    // pending: the next call ends with ORA-01013 as soon as it starts, so a break that arrives
    // just before a call is not lost. Reset clears a pending break.
    virtual void Break() = 0;
    // Brings the connection back into a usable state after a break (OCIReset) and clears a
    // pending one.
    virtual void Reset() = 0;
};

// A driver: the environment (OCIEnvCreate) of one client library or of the stand-in server.
class IOraDriver {
public:
    virtual ~IOraDriver() = default;

    // The driver's name: "standin", "oci".
    virtual QString Name() const = 0;
    // The client library's version text ("19.3.0.0.0"); the stand-in's own version otherwise.
    virtual QString ClientVersion() = 0;

    // Attaches to a server (OCIServerAttach). connectString is what the session's Server holds
    // (a TNS alias or a connect descriptor; direct-mode strings are already turned into Easy
    // Connect descriptors; "standin" and "standin:NAME" for the stand-in). Errors: ORA-12154
    // (could not resolve the connect identifier), ORA-12541 (no listener), ORA-12514, ...
    virtual std::unique_ptr<IOraConnection> Attach(const QString& connectString) = 0;
};

// Array DML for a driver without a batch path: runs run(binds of one iteration) once per
// iteration (item i of every bind's QVariantList); with collect, a failing iteration is added to
// errors and the rest go on, otherwise its error is thrown. Returns the sum run returned.
qint64 ExecuteIterations(const TOraBinds& binds, int iterations, bool collect,
                         std::vector<TOraBatchError>& errors,
                         const std::function<qint64(TOraBinds&)>& run);

// ---------------------------------------------------------------------------------------------
// Statements the data-access classes send themselves (a driver must run them like Oracle):
//   alter session set nls_date_format = '<format>'            the session's date format option
//   update <table> set "<col>" = :P1, ... where rowid = :OLD_ROWID          edited rows
//   delete from <table> where rowid = :OLD_ROWID                             deleted rows
//   insert into <table> ("<col>", ...) values (:P1, ...) returning rowid into :NEW_ROWID
//   select "<col>", ... from <table> where rowid = :OLD_ROWID                re-reading a row
//   select 1 from <table> where rowid = :OLD_ROWID for update nowait         row lock
//   select * from <table>  (described only, for the columns a result may write back)
//   select ... from sys.all_arguments ...  (arguments of a stored procedure, TOraStoredProc)
//   begin [:RESULT := ]<name>(<arg> => :<arg>, ...); end;    stored procedure calls
// Where key fields stand in for ROWID, "where "<key>" = :OLD_<n> and ..." is used instead.
// Each written row goes between "savepoint KESTRIN_WRITE_BACK" and, when the write, a check or
// the re-read fails, "rollback to savepoint KESTRIN_WRITE_BACK".

// ---------------------------------------------------------------------------------------------
// Driver registry

// Makes a driver for an Oracle home name (empty: the default home). Called once per home; the
// registry keeps the driver for the life of the process.
using TOraDriverFactory = std::function<std::shared_ptr<IOraDriver>(const QString& homeName)>;

// Registers a driver for the server strings "<prefix>" and "<prefix>:..." (the prefix is
// compared without regard to case). Registering a prefix again replaces the factory.
// The stand-in registers as "standin". A static library drops a registrar object that nothing
// references, so a driver registers through a function that its users call (the program module
// at start, the test fixtures that create servers), not through a static initialiser alone.
void RegisterOraDriver(const QString& prefix, TOraDriverFactory factory);
bool IsOraDriverRegistered(const QString& prefix);

// The driver for a server string: the registered driver whose prefix the string has, otherwise
// the OCI driver of the given home. The OCI driver loads the client library at its first Attach;
// without one, Attach raises EOraClientLibraryError (OraClientLibrary.h). A process loads one
// client library: a home whose library is another file than the one loaded is refused with
// EOraClientLibraryError ("... is already loaded ...") at its Attach.
std::shared_ptr<IOraDriver> OraDriverFor(const QString& server, const QString& homeName = QString());

// Turns a direct-mode server string ("host:port:sn=NAME" / "host:port:sid=NAME") into the
// connect string for the OCI driver (TOraServerEnumerator::DirectServerToConnectString); a
// string of another form is returned unchanged.
QString DirectServerToDescriptor(const QString& server);

} // namespace dac

Q_DECLARE_METATYPE(dac::TOraLobRef)
Q_DECLARE_METATYPE(dac::TOraCursorRef)
