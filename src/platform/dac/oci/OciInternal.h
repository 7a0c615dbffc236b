#pragma once
// The OCI driver's classes, shared by its source files.
//
// OciDriver.cpp: the environment, the connection (attach, session begin with the seven
// privileged modes and "proxy[client]" user names, password change with authentication for
// expired accounts, version, ping, transactions, module/action/client identifier, call
// timeout, break and reset), date/time and interval conversion, LOB locators.
// OciCollection.cpp: collection columns (nested tables and VARRAYs of scalars): the type named
// by describe looked up (OCITypeByName) and described (OCIDescribeAny), defined as objects
// (OCIDefineObject) and read element by element into TOraCollection values; collection output
// binds as new instances (OCIObjectNew, OCIBindObject) read the same way.
// OciStatement.cpp: prepare, binds by name (arrays for array DML, batch errors, temporary
// LOBs for plain LOB input, ref cursors), describe-only execution, defines in arrays of the
// fetch size (one OCIStmtFetch2 per Fetch), implicit results. NUMBER travels in the server's
// own form (OciNumber.h) and becomes exact decimal text without any locale.
//
// A statement, cursor or LOB destroyed while another thread's call holds the connection leaves
// its free (descriptors, statement release, temporary LOB free) queued for that call's end,
// the next call or the detach (Prepared holds the handles to give back, so none goes twice);
// once detached, their calls raise ORA-03114 and their destructors only free client memory
// (prepared statements are given back before the detach).

#include "platform/dac/OraCallLock.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/oci/OciApi.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace dac::oci {

// The environment of one client library: threaded, UTF-8 for both character sets.
class TOciEnvironment {
public:
    explicit TOciEnvironment(std::shared_ptr<const TOciLibrary> library);
    ~TOciEnvironment();
    const TOciApi& Api() const { return FLibrary->Api(); }
    OCIEnv* Env() const { return FEnv; }

private:
    std::shared_ptr<const TOciLibrary> FLibrary;
    OCIEnv* FEnv = nullptr;
};

// The handles of one connection, shared with the statements and LOBs that come from it, which
// may outlive it. Lock serialises every call on the connection and every free of a statement or
// locator: one dropped on another thread while a call runs is freed when that call ends, never
// waited for. Break goes around it with an error handle of its own, under BreakLock.

struct TOciContext {
    explicit TOciContext(std::shared_ptr<TOciEnvironment> environment);
    ~TOciContext();

    std::shared_ptr<TOciEnvironment> Environment;
    const TOciApi& Api;
    OCIEnv* Env;
    OCIError* Err = nullptr;
    OCIError* BreakErr = nullptr;
    OCIServer* Server = nullptr;
    OCISvcCtx* Svc = nullptr;
    OCISession* Session = nullptr;
    TOraCallLock Lock;
    bool Attached = false;          // false: calls raise ORA-03114, destructors stay local
    bool Begun = false;
    // Counts the sessions begun on the connection: object-cache instances and pins of one
    // session end with it, so only those of the current session are freed by hand.
    unsigned SessionSerial = 0;
    TOraWarning Warning;            // of the last server call
    // Prepared statement handles alive; released before the detach, so that none outlives its
    // service context.
    std::set<OCIStmt*> Prepared;

    std::mutex BreakLock;           // Running, PendingBreak and the handles Break uses
    bool Running = false;
    bool PendingBreak = false;

    // Throws EOraError for a failed OCI call (the server's text and code); success with
    // information keeps its text as Warning.
    void Check(sword rc, const char* call, OCIError* err = nullptr);
    // ORA-03114 once the connection is gone.
    void RequireAttached() const;
    void* AllocDescriptor(ub4 type);
    void* AllocHandle(ub4 type);
};
using TOciContextRef = std::shared_ptr<TOciContext>;

// One server call: clears the warning, marks the connection busy for Break, and ends at once
// with ORA-01013 when a break is pending.
class TOciRunning {
public:
    explicit TOciRunning(TOciContext& c);
    ~TOciRunning();
private:
    TOciContext& FContext;
};

[[noreturn]] void ThrowCancelled();

class TOciLob : public IOraLob {
public:
    // Takes over locator (a OCI_DTYPE_LOB or OCI_DTYPE_FILE descriptor).
    TOciLob(TOciContextRef context, OCILobLocator* locator, TOraLobKind kind, bool temporary);
    ~TOciLob() override;

    int TypeCode() const override;
    TOraLobKind Kind() const override { return FKind; }
    qint64 Length() override;
    int ChunkSize() override;
    QString ReadText(qint64 offset, qint64 amount) override;
    void WriteText(qint64 offset, const QString& text) override;
    QByteArray ReadBytes(qint64 offset, qint64 amount) override;
    void WriteBytes(qint64 offset, const QByteArray& data) override;
    void Trim(qint64 newLength) override;
    void Open(bool readOnly) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    bool IsTemporary() const override { return FTemporary; }
    void Free() override;

    OCILobLocator* Locator() const { return FLocator; }
    const TOciContext* Context() const { return FContext.get(); }

private:
    ub1 Form() const;
    void Write(qint64 offset, const QByteArray& bytes);
    TOciContextRef FContext;
    OCILobLocator* FLocator;
    TOraLobKind FKind;
    bool FTemporary;
    bool FOpen = false;
};

// A new temporary LOB of the connection.
TOraLobRef NewTemporaryLob(const TOciContextRef& context, TOraLobKind kind);

// The statement handle and how it goes: released to the statement cache (prepared), freed
// (allocated for a cursor), or left to its parent (an implicit result, which keeps its parent's
// owner alive).
// The type of a collection column: its TDO, pinned for the session, and its element. The pin
// goes with the last column or define that uses the type, while its session lasts.
struct TOciCollectionType {
    TOciCollectionType(TOciContext& context, OCIType* tdo);
    ~TOciCollectionType();
    TOciCollectionType(const TOciCollectionType&) = delete;
    TOciCollectionType& operator=(const TOciCollectionType&) = delete;
    TOciContext& Context;
    unsigned Session;
    OCIType* Tdo;
    TOraColumn Element;         // named COLUMN_VALUE, in the driver contract's terms
};
using TOciCollectionTypeRef = std::shared_ptr<TOciCollectionType>;

// Looks up the type of a named-type column (SQLT_NTY, TypeName and SchemaName set). A collection
// of scalars turns the column into OraType::NAMED_COLLECTION and gives its type; any other
// named type leaves the column as it is and gives null. A type that cannot be looked up or
// described raises the server's error, naming the column and the type.
TOciCollectionTypeRef DescribeCollectionColumn(TOciContext& c, TOraColumn& column);

// The fetch buffers of a collection column: OCI allocates one instance per row of the fetch
// array in the object cache on the first fetch and fetches into the same instances after.
struct TOciObjectDefine {
    TOciCollectionTypeRef Type;
    std::vector<void*> Instances;
    std::vector<void*> Indicators;  // each the instance's null indicator (one OCIInd)
    // Defines column `position` of the statement for `rows` rows as instances of the type.
    void Define(TOciContext& c, OCIStmt* stmt, ub4 position, int rows, OCIDefine** define);
    // The collection of a fetched row: a TOraCollectionRef, or null.
    QVariant Value(TOciContext& c, int row) const;
    // Gives the instances back to the object cache (those of an ended session went with it).
    void Free(TOciContext& c);
};

// An output bind of a collection type (OraType::NAMED_COLLECTION, TOraBind::TypeName
// "SCHEMA.NAME"): a new instance of the type in the object cache, bound as an object, read
// after the call element by element as a collection column's value is.
struct TOciObjectBind {
    TOciCollectionTypeRef Type;
    void* Instance = nullptr;
    void* Indicator = nullptr;
    // Looks the type up and makes the instance; a type that is no collection of scalars raises.
    void Prepare(TOciContext& c, const QString& typeName);
    void Bind(TOciContext& c, OCIBind* bind);
    // The elements after the call (null: an invalid QVariant).
    QVariant Value(TOciContext& c) const;
    void Free(TOciContext& c);
};

struct TOciHandleOwner {
    enum TWay { Prepared, Allocated, Borrowed };
    TOciHandleOwner(TOciContextRef context, OCIStmt* handle, TWay way,
                    std::shared_ptr<TOciHandleOwner> parent = nullptr);
    ~TOciHandleOwner();
    TOciContextRef Context;
    OCIStmt* Handle;
    TWay Way;
    std::shared_ptr<TOciHandleOwner> Parent;
};

class TOciStatement : public IOraStatement {
public:
    // A statement prepared with OCIStmtPrepare2, or a cursor the server filled, which arrives
    // executed.
    TOciStatement(std::shared_ptr<TOciHandleOwner> owner, const QString& text, bool cursor);
    ~TOciStatement() override;

    int SqlFunctionCode() const override { return FSqlCode; }
    QStringList BindNames() override;
    std::vector<TOraColumn> Describe() override;
    void Execute(TOraBinds& binds) override;
    void SetOptions(const TOraExecOptions& options) override { FOptions = options; }
    TOraExecOptions Options() const override { return FOptions; }
    TOraWarning LastWarning() const override { return FWarning; }
    qint64 ExecuteArray(TOraBinds& binds, int iterations) override;
    std::vector<TOraBatchError> BatchErrors() const override { return FBatchErrors; }
    TOraCursorRef NextImplicitResult() override;
    qint64 RowsProcessed() const override { return FRowsProcessed; }
    int ParseErrorOffset() const override { return FErrorOffset; }
    std::vector<TOraColumn> Columns() override;
    int Fetch(int maxRows, std::vector<TOraRow>& rows) override;
    bool Eof() const override { return FEof; }
    void CloseCursor() override;

    struct TDefine;        // one column's fetch buffers
    // What the piecewise fetch callback reaches.
    struct TDefineAccess {
        TDefine* Define = nullptr;
        sb4 Next(ub4 row, void** buffer, ub4** length, ub1* piece, void** indicator, ub2** returnCode);
    };

private:
    struct TSlot;          // one bind's buffers
    void Run(TOraBinds& binds, int iterations);
    void CollectBatchErrors();
    std::vector<TOraColumn> DescribeHandle();
    void PrepareDefines(int rows);
    void FreeDefines();
    static void FreeDefineHandles(TOciContext& c, std::vector<std::unique_ptr<TDefine>>& defines);
    QVariant ColumnValue(TDefine& d, int row);
    ub2 StatementType();
    void NoteParseError();

    std::shared_ptr<TOciHandleOwner> FOwner;
    TOciContextRef FContext;
    OCIStmt* FHandle;
    QString FText;
    bool FCursor;
    int FSqlCode = 0;
    qint64 FRowsProcessed = 0;
    int FErrorOffset = 0;
    bool FEof = false;
    bool FOpen = false;         // a query is open for fetching
    bool FDescribed = false;
    TOraExecOptions FOptions;
    TOraWarning FWarning;
    std::vector<TOraBatchError> FBatchErrors;
    std::vector<TOraColumn> FColumns;
    std::vector<TOciCollectionTypeRef> FCollectionTypes;   // by column; null for all but collections
    std::vector<std::unique_ptr<TDefine>> FDefines;
    std::vector<std::unique_ptr<TDefineAccess>> FLongAccess;
    int FDefinedRows = 0;
    QStringList FBindNames;
    bool FBindNamesKnown = false;
};

// Date and time values between the calendar value and OCI's forms.
QVariant OciDateToValue(const ub1* bytes);
void ValueToOciDate(const QVariant& value, ub1* bytes);
QVariant OciTimestampToValue(TOciContext& c, OCIDateTime* dt, int typeCode, int precision);
void ValueToOciTimestamp(TOciContext& c, const QVariant& value, OCIDateTime* dt, int typeCode);
QString OciIntervalToText(TOciContext& c, OCIInterval* interval, int typeCode, int leadPrecision,
                          int fractionPrecision);
void TextToOciInterval(TOciContext& c, const QString& text, OCIInterval* interval);

} // namespace dac::oci
