#pragma once
// The script and the record of the fake client library (a test double of libclntsh built by the
// tests). The test reaches the library's one instance of TFakeOci through the exported function
// KestrinFakeOci, after loading the library file the driver loads.
//
// Values in rows and out binds, by column or bind type:
//   character types, ROWID, NUMBER (decimal text), INTERVAL (literal)   QString
//   DATE and TIMESTAMP kinds   QString "yyyy-mm-dd hh:mi:ss[.fffffffff][ +hh:mm | Region]"
//   BINARY_FLOAT / DOUBLE      double
//   RAW, LONG RAW, BLOB, BFILE QByteArray (the content)
//   CLOB, NCLOB, XMLTYPE       QString (the content)
//   CURSOR                     QString: the key of the answer whose rows the cursor has
//   collection (a named type   QVariantList of its elements in these forms (a null element
//   of Types)                  QVariant()); the column's TypeName and SchemaName name the type
//   null                       QVariant()
// Bound input values are recorded in the same forms (a LOB as its content, a cursor as "cursor").

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace fakeoci {

struct TColumn {
    QString Name;
    int Type = 1;               // Oracle type code as describe reports it
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Nullable = true;
    bool National = false;
    QString TypeName;           // named types ("XMLTYPE", a collection type of Types)
    QString SchemaName;         // the named type's owner
    bool CharUsed = false;
    int CharLength = 0;
};

// A named type the fake's dictionary holds, by "SCHEMA.NAME": a collection (nested table or
// VARRAY) of scalars, or an object type. Element: OCI type code, size, precision, scale.
struct TType {
    int Collection = 248;                         // OCI_TYPECODE_TABLE / _VARRAY; 0: an object type
    int Element = 2;                              // OCI_TYPECODE_NUMBER, _VARCHAR2, _DATE, ...
    int Size = 22;
    int Precision = 0;
    int Scale = 0;
    bool National = false;
    int Limit = 0;                                // a VARRAY's limit
};

// Live counts (TFakeOci::Live) of the object cache's instances and type descriptors.
constexpr unsigned kLiveCollections = 0x10001;
constexpr unsigned kLiveTypes = 0x10002;

struct TAnswer {
    std::vector<TColumn> Columns;                 // a query when not empty
    std::vector<std::vector<QVariant>> Rows;
    qint64 RowCount = 0;                          // rows processed (per iteration for arrays)
    int ErrorCode = 0;                            // fails with it (text: ErrorText or the table)
    QString ErrorText;
    int ErrorOffset = 0;                          // parse error offset
    bool ErrorAtDescribe = true;                  // the error is a parse error (also at describe)
    int WarningCode = 0;                          // succeeds with information
    QString WarningText;
    std::map<QString, QVariant> Out;              // out bind values by upper-case name
    bool BlockUntilBreak = false;                 // execute waits for OCIBreak (limit: 10 s)
    bool LoseConnection = false;                  // execute fails with ORA-03113, the server is gone
    std::vector<int> FailingIterations;           // array DML: these iterations fail with ErrorCode
    std::vector<QString> ImplicitResults;         // answer keys returned by DBMS_SQL.RETURN_RESULT
    int FunctionCode = 0;                         // OCI_ATTR_SQLFNCODE; 0: from the first word
};

struct TBindSeen {
    QString Name;
    int Dty = 0;
    bool National = false;
    std::vector<QVariant> Values;                 // one per iteration
};

struct TExecution {
    QString Sql;
    unsigned Iterations = 0;
    unsigned Mode = 0;
    std::vector<TBindSeen> Binds;
    const TBindSeen* Bind(const QString& name) const
    {
        for (const auto& b : Binds)
            if (b.Name.compare(name, Qt::CaseInsensitive) == 0) return &b;
        return nullptr;
    }
};

class TFakeOci {
public:
    std::mutex Lock;
    std::condition_variable Wake;

    // --- script
    std::map<QString, TAnswer> Answers;           // by statement text, exactly as sent
    std::map<QString, int> LogonErrors;           // "USER" or "USER MODE" (mode as a number) -> code
    std::map<QString, int> LogonWarnings;         // "USER" -> code
    std::map<QString, int> AttachErrors;          // connect string -> code
    int PasswordChangeError = 0;
    QString Banner = QStringLiteral("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production\nVersion 19.3.0.0.0");
    unsigned Release = (19u << 24) | (3u << 20);
    unsigned ChunkSize = 8132;
    bool PingFails = false;                       // the next ping finds the server gone
    bool LoseNextExecute = false;                 // the next execute finds the server gone
    std::map<QString, TType> Types;               // named types by "SCHEMA.NAME"
    int DefineObjectError = 0;                    // OCIDefineObject fails with it

    // --- record
    QStringList Calls;                            // one line per call of interest
    std::vector<TExecution> Executions;
    QByteArray LastPassword;                      // the password of the last logon
    QByteArray LastNewPassword;
    QByteArray Module, Action, ClientIdentifier;
    unsigned CallTimeout = 0;
    unsigned PrefetchRows = 0;
    int Breaks = 0;
    std::map<unsigned, int> Live;                 // handles and descriptors alive, by type
    int Pins = 0;                                 // type descriptors pinned and not unpinned
    int BadFrees = 0;                             // frees or unpins of what the cache no longer has

    int Count(const QString& prefix)
    {
        std::lock_guard l(Lock);
        int n = 0;
        for (const QString& c : Calls)
            if (c.startsWith(prefix)) ++n;
        return n;
    }
    QStringList CallsStarting(const QString& prefix)
    {
        std::lock_guard l(Lock);
        QStringList r;
        for (const QString& c : Calls)
            if (c.startsWith(prefix)) r << c;
        return r;
    }
    int Running = 0;                              // calls waiting for a break now

    // Forgets the script and the record (not the live handles).
    void Clear()
    {
        std::lock_guard l(Lock);
        Answers.clear();
        LogonErrors.clear();
        LogonWarnings.clear();
        AttachErrors.clear();
        PasswordChangeError = 0;
        PingFails = false;
        LoseNextExecute = false;
        Types.clear();
        DefineObjectError = 0;
        BadFrees = 0;
        Calls.clear();
        Executions.clear();
        LastPassword.clear();
        LastNewPassword.clear();
        Module.clear();
        Action.clear();
        ClientIdentifier.clear();
        CallTimeout = 0;
        PrefetchRows = 0;
        Breaks = 0;
    }
};

} // namespace fakeoci

extern "C" fakeoci::TFakeOci* KestrinFakeOci();
