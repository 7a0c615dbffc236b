#pragma once
// The fake client library's handles and helpers, shared by its source files.

#include "FakeOci.h"

#include "platform/dac/oci/OciApi.h"

#include <deque>
#include <memory>
#include <set>

namespace fakeoci::impl {

using namespace dac::oci;

// The library's one script and record.
TFakeOci& F();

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
struct FType;
struct FColl;
// Gives back the object cache's instances and pins of a session that ends.
void EndObjects(FSession* session);

struct FServer : FHandle {
    FServer() : FHandle(OCI_HTYPE_SERVER) {}
    bool Attached = false;
    bool Lost = false;
};
struct FSession : FHandle {
    FSession() : FHandle(OCI_HTYPE_SESSION) {}
    ~FSession() override { EndObjects(this); }
    QByteArray User, Password;
    bool InTransaction = false;
    std::map<QString, FType*> Types;      // type descriptors of the session's object cache
    std::set<FColl*> Instances;           // instances fetched in the session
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
    // An object bind (OCIBindObject): its type, where its instance and indicator pointers are.
    struct FType* ObjectType = nullptr;
    void** Instance = nullptr;
    void** Indicator = nullptr;
};
struct FDefine : FHandle {
    FDefine() : FHandle(OCI_HTYPE_DEFINE) {}
    void* Value = nullptr;
    sb8 Size = 0;
    ub2 Dty = 0;
    sb2* Ind = nullptr;
    ub4* Len = nullptr;
    ub2* RCode = nullptr;
    bool Dynamic = false;                   // OCI_DYNAMIC_FETCH: pieces through Callback
    void* Context = nullptr;
    OCICallbackDefine Callback = nullptr;
    FType* Type = nullptr;                  // OCIDefineObject: the type, the instances and indicators
    void** Instances = nullptr;
    void** Indicators = nullptr;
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
    QByteArray Name, TypeName, SchemaName;
    // A described type (OCIDescribeAny) or its collection's element (Element set).
    bool Described = false;
    bool Element = false;
    fakeoci::TType Type;
    std::unique_ptr<FParam> Child;          // the collection's element
};
struct FDescribe : FHandle {
    FDescribe() : FHandle(OCI_HTYPE_DESCRIBE) {}
    std::unique_ptr<FParam> Param;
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

// OCIAttrGet of a described type's or element's attribute.
sword DescribedAttr(FParam* p, ub4 attribute, void* value, ub4* size, OCIError* err);
// Fetches a collection column's value into row `row` of an object define.
sword PutObject(const fakeoci::TColumn& column, const QVariant& value, FDefine& define, ub4 row, FSvc* svc,
                OCIError* err);
// Puts an output value into the instance an object bind holds.
sword PutBoundObject(const QVariant& value, FBind& bind, OCIError* err);
// Whether a column holds a collection type of the fake's dictionary.
bool IsCollectionColumn(const fakeoci::TColumn& column);

// The ORA text of a code.
QString ErrorTextOf(int code);
// Sets the error of err; returns OCI_ERROR.
sword Fail(OCIError* err, int code, const QString& text = QString());
// Sets err as a warning; returns OCI_SUCCESS_WITH_INFO.
sword Info(OCIError* err, int code, const QString& text = QString());
QString Upper(const QByteArray& b);
// Bind names of a text in order of appearance, upper case, without repeats.
QStringList BindNamesOf(const QString& sql);
ub2 StatementTypeOf(const QString& sql);
ub2 FunctionCodeOf(ub2 type);
bool ParseDateTime(const QString& text, FDateTime& dt);
QString DateTimeText(const FDateTime& dt, bool fraction);
// A statement executed over the rows of the answer key.
FStmt* CursorFor(const QString& key, FSvc* svc);
// Writes value into item i of a bind or define buffer of type dty (truncation as OCI reports it:
// the indicator holds the full length, the return code 1406).
void Put(const QVariant& value, ub2 dty, void* buffer, sb8 size, sb2* ind, ub4* len, ub2* rcode, ub4 i, FSvc* svc);
// Hands a value to a piecewise define, in pieces of the sizes its callback offers.
void PutPieces(const QVariant& value, FDefine& define, ub4 row);
// Reads item i of a bind buffer in the record's form.
QVariant Take(ub2 dty, void* buffer, sb8 size, const sb2* ind, const ub4* len, ub4 i);
// True (and rc set to ORA-03114) when the service context has no live server.
bool Gone(FSvc* svc, OCIError* err, sword& rc);

} // namespace fakeoci::impl
