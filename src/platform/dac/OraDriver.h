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
// Threads: the data-access classes call one connection from one thread at a time (a session
// serialises its calls). The only exception is IOraConnection::Break, which another thread
// calls while a call is running on the connection. Different connections are used from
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
//   DATE                                        QDateTime (local time spec, seconds)
//   TIMESTAMP, TIMESTAMP WITH [LOCAL] TIME ZONE QDateTime (milliseconds; with time zone: the
//                                               offset time spec)
//   INTERVAL YEAR TO MONTH / DAY TO SECOND      QString in Oracle's literal form
//                                               ("+02-03", "+01 02:03:04.500000")
//   RAW, LONG RAW                               QByteArray
//   CLOB, NCLOB, BLOB, BFILE, XMLTYPE            TOraLobRef (content read only when asked;
//                                               XMLTYPE travels as a CLOB)
//   cursor (ref cursor bind, CURSOR() column)   TOraCursorRef: an executed statement to fetch
//   PL/SQL BOOLEAN (binds only)                 bool
//   PLS_INTEGER / BINARY_INTEGER (binds only)   qint64
// A null value is an invalid QVariant (QVariant()); TOraBind::IsNull says the same for binds.
// Input binds also accept the natural C++ forms (int, qint64, double, QString) for NUMBER and
// QString / QByteArray for CLOB / BLOB (the driver makes a temporary LOB).

#include "platform/rtl/SysUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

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
};
using TOraBinds = std::vector<TOraBind>;

// One fetched row: one value per described column, in column order.
using TOraRow = std::vector<QVariant>;

class IOraStatement;
class IOraLob;
using TOraCursorRef = std::shared_ptr<IOraStatement>;
using TOraLobRef = std::shared_ptr<IOraLob>;

// ---------------------------------------------------------------------------------------------
// Interfaces

// A LOB locator: a CLOB, NCLOB, BLOB or BFILE value (also XMLTYPE, read as a CLOB). The content
// stays on the server until read. A locator belongs to the connection it came from and is used
// under that connection's serialisation; it is invalid once its connection is closed.
// Offsets and amounts count characters for CLOB/NCLOB and bytes for BLOB/BFILE, from 0.
class IOraLob {
public:
    virtual ~IOraLob() = default;

    virtual int TypeCode() const = 0;       // OraType::CLOB, BLOB or BFILE
    virtual qint64 Length() = 0;
    // Character LOBs.
    virtual QString ReadText(qint64 offset, qint64 amount) = 0;
    virtual void WriteText(qint64 offset, const QString& text) = 0;
    // Binary LOBs (BFILE: read only).
    virtual QByteArray ReadBytes(qint64 offset, qint64 amount) = 0;
    virtual void WriteBytes(qint64 offset, const QByteArray& data) = 0;
    // Cuts the LOB to newLength.
    virtual void Trim(qint64 newLength) = 0;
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

    // Array DML (OCIStmtExecute with iters > 1): runs the statement `iterations` times in one
    // round trip. The Value of every bind is a QVariantList with one item per iteration (an
    // invalid QVariant item is a null); only input binds. Returns the rows processed by all
    // iterations. The error of the first failing iteration is thrown; the iterations before it
    // stay done. The default runs Execute once per iteration, for drivers without a batch path.
    virtual qint64 ExecuteArray(TOraBinds& binds, int iterations);

    // Rows inserted, updated, deleted or merged by the last Execute; rows fetched so far for a
    // query (OCI_ATTR_ROW_COUNT).
    virtual qint64 RowsProcessed() const = 0;

    // Character offset (from 0) in the statement text where the last parse error was found;
    // 0 when none.
    virtual int ParseErrorOffset() const = 0;

    // The select list of an executed query or a cursor (same as Describe).
    virtual std::vector<TOraColumn> Columns() = 0;

    // Fetches up to maxRows further rows of an executed query in one round trip and appends
    // them to rows; returns how many came. After the last row Eof() is true and further calls
    // return 0.
    virtual int Fetch(int maxRows, std::vector<TOraRow>& rows) = 0;
    virtual bool Eof() const = 0;

    // Closes the cursor of a query early (the destructor does it too).
    virtual void CloseCursor() = 0;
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

    // A temporary LOB of the given type (CLOB or BLOB) to fill and bind as input.
    virtual TOraLobRef CreateTemporaryLob(int typeCode) = 0;

    // Asks the running call on this connection to stop (OCIBreak); it then throws
    // "ORA-01013: user requested cancel of current operation". Safe to call from any thread at
    // any time; does nothing when no call is running.
    virtual void Break() = 0;
    // Brings the connection back into a usable state after a break (OCIReset).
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
// Where key fields stand in for ROWID, "where "<key>" = :OLD_<n> and ..." is used instead,
// between "savepoint KESTRIN_WRITE_BACK" and, when more than one row was hit,
// "rollback to savepoint KESTRIN_WRITE_BACK".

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
// the OCI driver of the given home. Without an Oracle client library the OCI driver's Attach
// fails with "Oracle client library (libclntsh) not found".
std::shared_ptr<IOraDriver> OraDriverFor(const QString& server, const QString& homeName = QString());

// Turns a direct-mode server string ("host:port:sn=NAME" / "host:port:sid=NAME") into the
// connect string for the OCI driver (TOraServerEnumerator::DirectServerToConnectString); a
// string of another form is returned unchanged.
QString DirectServerToDescriptor(const QString& server);

} // namespace dac

Q_DECLARE_METATYPE(dac::TOraLobRef)
Q_DECLARE_METATYPE(dac::TOraCursorRef)
