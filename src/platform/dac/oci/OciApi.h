#pragma once
// The part of the Oracle Call Interface the driver uses, declared here from Oracle's published
// interface description: the C types, handle and descriptor kinds, attributes, data type codes,
// modes and return codes, and a table of the functions, filled from the client library at run
// time. No client header is needed to build the program.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dac::oci {

using sword = int;
using sb1 = int8_t;
using ub1 = uint8_t;
using sb2 = int16_t;
using ub2 = uint16_t;
using sb4 = int32_t;
using ub4 = uint32_t;
using sb8 = int64_t;
using ub8 = uint64_t;
using OraText = unsigned char;
using boolean = int;

// Opaque handles and descriptors.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;
struct OCILobLocator;
struct OCIDateTime;
struct OCIInterval;
struct OCIDescribe;
struct OCIType;           // a type descriptor object (TDO) in the object cache
struct OCIColl;           // a collection instance (nested table or VARRAY) in the object cache
struct OCIString;         // a variable-length string of the object cache
struct OCIRaw;            // a variable-length raw of the object cache

using OCITypeCode = ub2;
using OCIInd = sb2;       // null indicator of an object-cache value

// A date as the object cache holds it (DATE elements of collections): the date's fields in this
// fixed order, as the client lays them out.
struct OCIDate {
    sb2 Year;
    ub1 Month;
    ub1 Day;
    ub1 Hour;
    ub1 Minute;
    ub1 Second;
};

// Supplies the buffer for the next piece of a value fetched piecewise (OCIDefineDynamic).
using OCICallbackDefine = sb4 (*)(void* ctx, OCIDefine* define, ub4 iteration, void** buffer, ub4** length,
                                  ub1* piece, void** indicator, ub2** returnCode);

// Return codes.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_STILL_EXECUTING = -3123;
constexpr sb4 OCI_CONTINUE = -24200;

// Modes.
constexpr ub4 OCI_DEFAULT = 0x0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_OBJECT = 0x2;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_BATCH_ERRORS = 0x80;
constexpr ub4 OCI_DYNAMIC_FETCH = 0x2;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 0x2;

// Session begin: credentials and privileged modes.
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_SYSDBA = 0x2;
constexpr ub4 OCI_SYSOPER = 0x4;
constexpr ub4 OCI_AUTH = 0x8;
constexpr ub4 OCI_SYSASM = 0x8000;
constexpr ub4 OCI_SYSBKP = 0x20000;
constexpr ub4 OCI_SYSDGD = 0x40000;
constexpr ub4 OCI_SYSKMT = 0x80000;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;

// Descriptor types.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_FILE = 56;
constexpr ub4 OCI_DTYPE_INTERVAL_YM = 62;
constexpr ub4 OCI_DTYPE_INTERVAL_DS = 63;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
constexpr ub4 OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr ub4 OCI_DTYPE_TIMESTAMP_LTZ = 70;

// Attributes.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_SERVER = 6;                 // on a service context
constexpr ub4 OCI_ATTR_SESSION = 7;                // on a service context
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SQLFNCODE = 10;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_MAXDATA_SIZE = 33;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_SERVER_STATUS = 143;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_CHAR_USED = 285;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;
constexpr ub4 OCI_ATTR_TRANSACTION_IN_PROGRESS = 484;
constexpr ub4 OCI_ATTR_NUM_DML_ERRORS = 73;
constexpr ub4 OCI_ATTR_DML_ROW_OFFSET = 74;
constexpr ub4 OCI_ATTR_CLIENT_IDENTIFIER = 278;
constexpr ub4 OCI_ATTR_MODULE = 366;
constexpr ub4 OCI_ATTR_ACTION = 367;
constexpr ub4 OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE = 438;
constexpr ub4 OCI_ATTR_CALL_TIMEOUT = 531;
// Attributes of explicit describes (OCIDescribeAny) of types.
constexpr ub4 OCI_ATTR_PARAM = 124;                // on a describe handle: the described object
constexpr ub4 OCI_ATTR_TYPECODE = 216;
constexpr ub4 OCI_ATTR_COLLECTION_TYPECODE = 217;
constexpr ub4 OCI_ATTR_COLLECTION_ELEMENT = 227;
constexpr ub4 OCI_ATTR_NUM_ELEMS = 234;

// Explicit describes: how the object is named, and what it is.
constexpr ub1 OCI_OTYPE_PTR = 3;                   // by a pointer to its TDO
constexpr ub1 OCI_PTYPE_TYPE = 6;

// Type codes of the object types' attributes and elements (OCI_ATTR_TYPECODE).
constexpr OCITypeCode OCI_TYPECODE_VARCHAR = 1;
constexpr OCITypeCode OCI_TYPECODE_NUMBER = 2;
constexpr OCITypeCode OCI_TYPECODE_INTEGER = 3;
constexpr OCITypeCode OCI_TYPECODE_FLOAT = 4;
constexpr OCITypeCode OCI_TYPECODE_DECIMAL = 7;
constexpr OCITypeCode OCI_TYPECODE_VARCHAR2 = 9;
constexpr OCITypeCode OCI_TYPECODE_DATE = 12;
constexpr OCITypeCode OCI_TYPECODE_REAL = 21;
constexpr OCITypeCode OCI_TYPECODE_DOUBLE = 22;
constexpr OCITypeCode OCI_TYPECODE_RAW = 95;
constexpr OCITypeCode OCI_TYPECODE_CHAR = 96;
constexpr OCITypeCode OCI_TYPECODE_BFLOAT = 100;
constexpr OCITypeCode OCI_TYPECODE_BDOUBLE = 101;
constexpr OCITypeCode OCI_TYPECODE_OBJECT = 108;
constexpr OCITypeCode OCI_TYPECODE_NAMEDCOLLECTION = 122;
constexpr OCITypeCode OCI_TYPECODE_TIMESTAMP = 187;
constexpr OCITypeCode OCI_TYPECODE_TIMESTAMP_TZ = 188;
constexpr OCITypeCode OCI_TYPECODE_INTERVAL_YM = 189;
constexpr OCITypeCode OCI_TYPECODE_INTERVAL_DS = 190;
constexpr OCITypeCode OCI_TYPECODE_TIMESTAMP_LTZ = 232;
constexpr OCITypeCode OCI_TYPECODE_SMALLINT = 246;
constexpr OCITypeCode OCI_TYPECODE_VARRAY = 247;
constexpr OCITypeCode OCI_TYPECODE_TABLE = 248;
constexpr OCITypeCode OCI_TYPECODE_NCHAR = 286;
constexpr OCITypeCode OCI_TYPECODE_NVARCHAR2 = 287;

// The object cache.
constexpr int OCI_TYPEGET_ALL = 1;                 // OCITypeByName: the type with its attributes
constexpr ub2 OCI_OBJECTFREE_FORCE = 0x0001;
constexpr OCIInd OCI_IND_NOTNULL = 0;
constexpr OCIInd OCI_IND_NULL = -1;

// Implicit results.
constexpr ub4 OCI_RESULT_TYPE_SELECT = 1;

// Statement types (OCI_ATTR_STMT_TYPE).
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_CALL = 10;

// External data types of binds and defines.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_VNU = 6;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
constexpr ub2 SQLT_BOL = 252;

// Character set form and ids.
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 SQLCS_NCHAR = 2;
constexpr ub2 OCI_AL32UTF8 = 873;

// LOBs.
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr sb4 SB4MAXVAL = 0x7FFFFFFF;
constexpr ub1 OCI_LOB_READONLY = 1;
constexpr ub1 OCI_LOB_READWRITE = 2;
constexpr ub1 OCI_TEMP_BLOB = 1;
constexpr ub1 OCI_TEMP_CLOB = 2;
constexpr ub2 OCI_DURATION_SESSION = 10;

// Every function the driver calls: name, return type, parameters.
#define KESTRIN_OCI_FUNCTIONS(X) \
    X(OCIEnvNlsCreate, sword, (OCIEnv** envp, ub4 mode, void* ctxp, void* malocfp, void* ralocfp, \
        void* mfreefp, size_t xtramem, void** usrmempp, ub2 charset, ub2 ncharset)) \
    X(OCIHandleAlloc, sword, (const void* parent, void** handle, ub4 type, size_t xtramem, void** usrmempp)) \
    X(OCIHandleFree, sword, (void* handle, ub4 type)) \
    X(OCIDescriptorAlloc, sword, (const void* parent, void** descriptor, ub4 type, size_t xtramem, void** usrmempp)) \
    X(OCIDescriptorFree, sword, (void* descriptor, ub4 type)) \
    X(OCIAttrSet, sword, (void* handle, ub4 handleType, void* value, ub4 size, ub4 attribute, OCIError* err)) \
    X(OCIAttrGet, sword, (const void* handle, ub4 handleType, void* value, ub4* size, ub4 attribute, OCIError* err)) \
    X(OCIParamGet, sword, (const void* handle, ub4 handleType, OCIError* err, void** param, ub4 position)) \
    X(OCIErrorGet, sword, (void* handle, ub4 recordNo, OraText* sqlState, sb4* code, OraText* buffer, \
        ub4 bufferSize, ub4 handleType)) \
    X(OCIClientVersion, void, (sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate)) \
    X(OCIServerAttach, sword, (OCIServer* server, OCIError* err, const OraText* dblink, sb4 dblinkLen, ub4 mode)) \
    X(OCIServerDetach, sword, (OCIServer* server, OCIError* err, ub4 mode)) \
    X(OCISessionBegin, sword, (OCISvcCtx* svc, OCIError* err, OCISession* session, ub4 credentials, ub4 mode)) \
    X(OCISessionEnd, sword, (OCISvcCtx* svc, OCIError* err, OCISession* session, ub4 mode)) \
    X(OCIPasswordChange, sword, (OCISvcCtx* svc, OCIError* err, const OraText* user, ub4 userLen, \
        const OraText* oldPassword, ub4 oldLen, const OraText* newPassword, ub4 newLen, ub4 mode)) \
    X(OCIServerVersion, sword, (void* handle, OCIError* err, OraText* buffer, ub4 bufferSize, ub1 handleType)) \
    X(OCIServerRelease, sword, (void* handle, OCIError* err, OraText* buffer, ub4 bufferSize, ub1 handleType, \
        ub4* version)) \
    X(OCIPing, sword, (OCISvcCtx* svc, OCIError* err, ub4 mode)) \
    X(OCITransCommit, sword, (OCISvcCtx* svc, OCIError* err, ub4 flags)) \
    X(OCITransRollback, sword, (OCISvcCtx* svc, OCIError* err, ub4 flags)) \
    X(OCIBreak, sword, (void* handle, OCIError* err)) \
    X(OCIReset, sword, (void* handle, OCIError* err)) \
    X(OCIStmtPrepare2, sword, (OCISvcCtx* svc, OCIStmt** stmt, OCIError* err, const OraText* text, ub4 textLen, \
        const OraText* key, ub4 keyLen, ub4 language, ub4 mode)) \
    X(OCIStmtRelease, sword, (OCIStmt* stmt, OCIError* err, const OraText* key, ub4 keyLen, ub4 mode)) \
    X(OCIStmtExecute, sword, (OCISvcCtx* svc, OCIStmt* stmt, OCIError* err, ub4 iters, ub4 rowOffset, \
        const OCISnapshot* snapIn, OCISnapshot* snapOut, ub4 mode)) \
    X(OCIStmtFetch2, sword, (OCIStmt* stmt, OCIError* err, ub4 rows, ub2 orientation, sb4 offset, ub4 mode)) \
    X(OCIStmtGetNextResult, sword, (OCIStmt* stmt, OCIError* err, void** result, ub4* resultType, ub4 mode)) \
    X(OCIStmtGetBindInfo, sword, (OCIStmt* stmt, OCIError* err, ub4 size, ub4 startLoc, sb4* found, \
        OraText* names[], ub1 nameLens[], OraText* indNames[], ub1 indNameLens[], ub1 duplicates[], \
        OCIBind** binds[])) \
    X(OCIBindByName2, sword, (OCIStmt* stmt, OCIBind** bind, OCIError* err, const OraText* placeholder, \
        sb4 placeholderLen, void* value, sb8 valueSize, ub2 dataType, void* indicators, ub4* lengths, \
        ub2* returnCodes, ub4 maxArrayLen, ub4* currentArrayLen, ub4 mode)) \
    X(OCIDefineByPos2, sword, (OCIStmt* stmt, OCIDefine** define, OCIError* err, ub4 position, void* value, \
        sb8 valueSize, ub2 dataType, void* indicators, ub4* lengths, ub2* returnCodes, ub4 mode)) \
    X(OCIDefineDynamic, sword, (OCIDefine* define, OCIError* err, void* ctx, OCICallbackDefine callback)) \
    X(OCILobGetLength2, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* length)) \
    X(OCILobRead2, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* byteAmount, \
        ub8* charAmount, ub8 offset, void* buffer, ub8 bufferLen, ub1 piece, void* ctx, void* callback, \
        ub2 charsetId, ub1 charsetForm)) \
    X(OCILobWrite2, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8* byteAmount, \
        ub8* charAmount, ub8 offset, void* buffer, ub8 bufferLen, ub1 piece, void* ctx, void* callback, \
        ub2 charsetId, ub1 charsetForm)) \
    X(OCILobTrim2, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub8 newLength)) \
    X(OCILobCreateTemporary, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub2 charsetId, \
        ub1 charsetForm, ub1 lobType, boolean cache, ub2 duration)) \
    X(OCILobFreeTemporary, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob)) \
    X(OCILobGetChunkSize, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub4* chunkSize)) \
    X(OCILobOpen, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob, ub1 mode)) \
    X(OCILobClose, sword, (OCISvcCtx* svc, OCIError* err, OCILobLocator* lob)) \
    X(OCIDateTimeGetDate, sword, (void* handle, OCIError* err, const OCIDateTime* dt, sb2* year, ub1* month, \
        ub1* day)) \
    X(OCIDateTimeGetTime, sword, (void* handle, OCIError* err, OCIDateTime* dt, ub1* hour, ub1* minute, \
        ub1* second, ub4* fraction)) \
    X(OCIDateTimeGetTimeZoneOffset, sword, (void* handle, OCIError* err, const OCIDateTime* dt, sb1* hours, \
        sb1* minutes)) \
    X(OCIDateTimeGetTimeZoneName, sword, (void* handle, OCIError* err, const OCIDateTime* dt, ub1* buffer, \
        ub4* bufferLen)) \
    X(OCIDateTimeConstruct, sword, (void* handle, OCIError* err, OCIDateTime* dt, sb2 year, ub1 month, ub1 day, \
        ub1 hour, ub1 minute, ub1 second, ub4 fraction, const OraText* timeZone, size_t timeZoneLen)) \
    X(OCIIntervalToText, sword, (void* handle, OCIError* err, const OCIInterval* interval, ub1 leadPrecision, \
        ub1 fractionPrecision, OraText* buffer, size_t bufferLen, size_t* resultLen)) \
    X(OCIIntervalFromText, sword, (void* handle, OCIError* err, const OraText* text, size_t textLen, \
        OCIInterval* interval)) \
    X(OCITypeByName, sword, (OCIEnv* env, OCIError* err, const OCISvcCtx* svc, const OraText* schema, \
        ub4 schemaLen, const OraText* name, ub4 nameLen, const OraText* version, ub4 versionLen, \
        ub2 pinDuration, int getOption, OCIType** tdo)) \
    X(OCIDescribeAny, sword, (OCISvcCtx* svc, OCIError* err, void* object, ub4 objectLen, ub1 objectKind, \
        ub1 infoLevel, ub1 parameterType, OCIDescribe* describe)) \
    X(OCIDefineObject, sword, (OCIDefine* define, OCIError* err, const OCIType* type, void** values, \
        ub4* valueSizes, void** indicators, ub4* indicatorSizes)) \
    X(OCIObjectFree, sword, (OCIEnv* env, OCIError* err, void* instance, ub2 flags)) \
    X(OCIObjectNew, sword, (OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCITypeCode typecode, \
        OCIType* tdo, void* table, ub2 duration, boolean value, void** instance)) \
    X(OCIBindObject, sword, (OCIBind* bind, OCIError* err, const OCIType* type, void** values, \
        ub4* valueSizes, void** indicators, ub4* indicatorSizes)) \
    X(OCIObjectUnpin, sword, (OCIEnv* env, OCIError* err, void* object)) \
    X(OCICollSize, sword, (OCIEnv* env, OCIError* err, const OCIColl* coll, sb4* size)) \
    X(OCICollGetElem, sword, (OCIEnv* env, OCIError* err, const OCIColl* coll, sb4 index, boolean* exists, \
        void** elem, void** elemInd)) \
    X(OCIStringPtr, OraText*, (OCIEnv* env, const OCIString* string)) \
    X(OCIStringSize, ub4, (OCIEnv* env, const OCIString* string)) \
    X(OCIRawPtr, ub1*, (OCIEnv* env, const OCIRaw* raw)) \
    X(OCIRawSize, ub4, (OCIEnv* env, const OCIRaw* raw))

// The functions of one loaded client library.
struct TOciApi {
#define KESTRIN_OCI_POINTER(name, ret, params) ret(*name) params = nullptr;
    KESTRIN_OCI_FUNCTIONS(KESTRIN_OCI_POINTER)
#undef KESTRIN_OCI_POINTER
};

// A client library loaded with local symbols, every function of TOciApi resolved. Libraries
// stay loaded for the life of the process (the client keeps threads and state of its own).
class TOciLibrary {
public:
    // Loads fileName once per process (the same file gives the same library). Throws
    // EOraClientLibraryError (CannotLoad) naming the file and the loader's reason or the
    // missing function; also when another client library is loaded already (one per process).
    static std::shared_ptr<const TOciLibrary> Load(const QString& fileName);

    const TOciApi& Api() const { return FApi; }
    const QString& FileName() const { return FFileName; }

private:
    TOciApi FApi;
    QString FFileName;
};

} // namespace dac::oci
