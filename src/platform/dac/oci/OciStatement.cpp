/*
 * Runs SQL and PL/SQL through OCI and turns server values into QVariants and back. Execute and
 * ExecuteArray both go through Run, which fills one slot per bind variable, executes, copies
 * outputs back and frees the slots. For a query, Fetch then sizes define buffers from the
 * described columns, fetches a batch and converts it row by row. Cursors from binds, columns and
 * implicit results become statements of the same class that arrive already open. The context's
 * lock and its one error handle are shared by the statements of a connection, and handles are
 * released under that lock.
 */
#include "platform/dac/oci/OciInternal.h"

#include "platform/dac/OraCollection.h"
#include "platform/dac/oci/OciNumber.h"
#include "platform/rtl/TextEncoding.h"

#include <cmath>
#include <cstring>

namespace dac::oci {

namespace {

constexpr int kLongPiece = 65536;        // bytes of a LONG / LONG RAW value per piece

// Raised when a value given for a numeric bind does not convert, with the code and text the server
// uses for the same failure, so callers handle both alike.
[[noreturn]] void InvalidNumber()
{
    throw rtl::EOraError(1722, QStringLiteral("ORA-01722: invalid number"));
}

// Yields the text that TextToOraNumber parses. Infinity and NaN have no NUMBER form and are
// refused here. Seventeen significant digits are enough to tell any two doubles apart, at the
// price that 0.1 travels as 0.10000000000000001; a caller who wants exactly 0.1 passes it as text,
// which goes through unchanged.
QString NumberText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) InvalidNumber();
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}

bool IsPlSql(ub2 type) { return type == OCI_STMT_BEGIN || type == OCI_STMT_DECLARE || type == OCI_STMT_CALL; }

// A LONG or LONG RAW value fetched with DeferLongs: the server sends it with its row, so it is
// kept here and handed out when asked.
class TLongValue : public IOraLob {
public:
    TLongValue(QString text) : FKind(TOraLobKind::Long), FText(std::move(text)) {}
    TLongValue(QByteArray bytes) : FKind(TOraLobKind::LongRaw), FBytes(std::move(bytes)) {}
    int TypeCode() const override { return FKind == TOraLobKind::Long ? OraType::LONG : OraType::LONG_RAW; }
    TOraLobKind Kind() const override { return FKind; }
    // Characters for a LONG, bytes for a LONG RAW, the same unit in which ReadText and ReadBytes
    // take offset and amount.
    qint64 Length() override { return FKind == TOraLobKind::Long ? FText.size() : FBytes.size(); }
    int ChunkSize() override { return 65536; }
    // A range past the end is cut by mid rather than refused: with 10 characters held, offset 8
    // and amount 5 give the last 2. Asking a LONG RAW for text, or a LONG for bytes, throws.
    QString ReadText(qint64 offset, qint64 amount) override
    {
        if (FKind != TOraLobKind::Long) ReadOnly();
        return FText.mid(offset, amount);
    }
    QByteArray ReadBytes(qint64 offset, qint64 amount) override
    {
        if (FKind != TOraLobKind::LongRaw) ReadOnly();
        return FBytes.mid(offset, amount);
    }
    void WriteText(qint64, const QString&) override { ReadOnly(); }
    void WriteBytes(qint64, const QByteArray&) override { ReadOnly(); }
    void Trim(qint64) override { ReadOnly(); }
    void Open(bool) override {}
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool IsTemporary() const override { return false; }
    void Free() override {}

private:
    // Covers both refusals of this class: any attempt to write or trim, and a read in the form
    // that does not match FKind.
    [[noreturn]] static void ReadOnly()
    {
        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
    }
    TOraLobKind FKind;
    QString FText;
    QByteArray FBytes;
};

// The national flag matters only for character LOBs. Every code other than BLOB and BFILE lands in
// the default branch, which is how an XMLTYPE column fetched through a CLOB locator gets its kind.
TOraLobKind LobKindOf(int typeCode, bool national)
{
    switch (typeCode) {
    case OraType::BLOB: return TOraLobKind::Blob;
    case OraType::BFILE: return TOraLobKind::BFile;
    default: return national ? TOraLobKind::NClob : TOraLobKind::Clob;
    }
}

} // namespace

// Way decides what the destructor does: Allocated frees the handle, Prepared releases it, and
// Borrowed leaves it alone because it belongs to another statement. For a borrowed handle, Parent
// holds that statement's owner and so keeps the handle valid. A prepared handle is entered in the
// context's set, which later tells whether it is still to be released.
TOciHandleOwner::TOciHandleOwner(TOciContextRef context, OCIStmt* handle, TWay way,
                                 std::shared_ptr<TOciHandleOwner> parent)
    : Context(std::move(context)), Handle(handle), Way(way), Parent(std::move(parent))
{
    if (Way == Prepared) {
        std::lock_guard lock(Context->Lock);
        Context->Prepared.insert(Handle);
    }
}

TOciHandleOwner::~TOciHandleOwner()
{
    TOciContext* c = Context.get();
    // The handle and way are copied into the closure because it may run after this object is gone.
    // Erasing from Prepared and testing the result makes the release happen at most once: a handle
    // no longer in the set has already been given back and must not be touched.
    c->Lock.Free([c, handle = Handle, way = Way] {
        if (way == Allocated) {
            c->Api.OCIHandleFree(handle, OCI_HTYPE_STMT);
        } else if (way == Prepared && c->Prepared.erase(handle) != 0) {
            // Local: gives the statement back to the client's cache (the detach gave back the rest).
            c->Api.OCIStmtRelease(handle, c->Err, nullptr, 0, OCI_DEFAULT);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Buffers

struct TOciStatement::TSlot {
    TOraBind* Bind = nullptr;
    ub2 Dty = SQLT_CHR;
    sb8 Elem = 0;
    int Count = 1;
    std::vector<char> Data;
    std::vector<sb2> Ind;
    std::vector<ub4> Len;
    std::vector<ub2> RCode;
    std::vector<void*> Desc;        // descriptors or handles, one per item
    ub4 DescType = 0;               // OCI_DTYPE_... or OCI_HTYPE_STMT
    std::vector<TOraLobRef> Lobs;   // LOBs whose locators are bound (kept alive for the call)
    OCIBind* Handle = nullptr;
    std::unique_ptr<TOciObjectBind> Object;   // a collection output's instance

    // Values lie back to back at a fixed stride: with Elem 22, item 2 starts at byte 44. The
    // product is computed in 64 bits so that large arrays do not overflow an int.
    char* Item(int i) { return Data.data() + sb8(i) * Elem; }
    // Types that travel through descriptors or handles hand OCI the array of pointers; the others
    // hand it the bytes themselves.
    void* ValuePointer() { return Desc.empty() ? static_cast<void*>(Data.data()) : static_cast<void*>(Desc.data()); }
};

// The fetch memory of one column, for as many rows as PrepareDefines was asked for. Which members
// are filled depends on the type: Data for plain values, Desc for descriptors and handles, Longs
// for piecewise values, Object for collections. OCI holds addresses into it for as long as the
// define stands, so it lives behind a unique_ptr and is not moved.
struct TOciStatement::TDefine {
    int TypeCode = 0;
    bool National = false;
    int Lead = 0, Fraction = 0;
    ub2 Dty = SQLT_CHR;
    sb8 Elem = 0;
    std::vector<char> Data;
    std::vector<sb2> Ind;
    std::vector<ub4> Len;
    std::vector<ub2> RCode;
    std::vector<void*> Desc;
    ub4 DescType = 0;
    OCIDefine* Handle = nullptr;
    // LONG and LONG RAW arrive piecewise, of any length: the value of each row and where its
    // last piece went.
    struct TLong {
        QByteArray Value;
        qsizetype PieceAt = 0;
        ub4 PieceLength = 0;
    };
    std::vector<TLong> Longs;
    std::unique_ptr<TOciObjectDefine> Object;    // a collection column's instances
    // Tells the columns whose values come through the NextLongPiece callback; they get no Data
    // buffer.
    bool Dynamic() const { return Dty == SQLT_LNG || Dty == SQLT_LBI; }
    // Cuts the spare room off the last piece of each row. Next trims a piece only when it is
    // called for the following one, so nobody has trimmed the last. A value of 100000 bytes fills
    // one piece of 65536, then 34464 of a second; the buffer stands at 131072 and is cut to 65536
    // + 34464. Must run after the fetch and before ColumnValue.
    void FinishLongs()
    {
        for (TLong& l : Longs) l.Value.truncate(l.PieceAt + qsizetype(l.PieceLength));
    }
};

namespace {

// What a column is fetched as: external type, buffer size per row, descriptor kind.
void ChooseDefine(const TOraColumn& c, ub2& dty, sb8& elem, ub4& descType)
{
    descType = 0;
    switch (c.TypeCode) {
    // 22 bytes are the length byte of SQLT_VNU and up to 21 bytes of number.
    case OraType::NUMBER: dty = SQLT_VNU; elem = 22; return;
    case OraType::BINARY_FLOAT: dty = SQLT_BFLOAT; elem = sizeof(float); return;
    case OraType::BINARY_DOUBLE: dty = SQLT_BDOUBLE; elem = sizeof(double); return;
    case OraType::DATE: dty = SQLT_DAT; elem = 7; return;
    case OraType::TIMESTAMP: dty = SQLT_TIMESTAMP; descType = OCI_DTYPE_TIMESTAMP; break;
    case OraType::TIMESTAMP_TZ: dty = SQLT_TIMESTAMP_TZ; descType = OCI_DTYPE_TIMESTAMP_TZ; break;
    case OraType::TIMESTAMP_LTZ: dty = SQLT_TIMESTAMP_LTZ; descType = OCI_DTYPE_TIMESTAMP_LTZ; break;
    case OraType::INTERVAL_YM: dty = SQLT_INTERVAL_YM; descType = OCI_DTYPE_INTERVAL_YM; break;
    case OraType::INTERVAL_DS: dty = SQLT_INTERVAL_DS; descType = OCI_DTYPE_INTERVAL_DS; break;
    case OraType::RAW: dty = SQLT_BIN; elem = std::max(c.Size, 1); return;
    // The size is only the upper limit told to OCI. No buffer of that size is made, since the
    // pieces are allocated as they arrive.
    case OraType::LONG: dty = SQLT_LNG; elem = SB4MAXVAL; return;
    case OraType::LONG_RAW: dty = SQLT_LBI; elem = SB4MAXVAL; return;
    case OraType::CLOB: dty = SQLT_CLOB; descType = OCI_DTYPE_LOB; break;
    case OraType::BLOB: dty = SQLT_BLOB; descType = OCI_DTYPE_LOB; break;
    case OraType::BFILE: dty = SQLT_BFILEE; descType = OCI_DTYPE_FILE; break;
    case OraType::CURSOR: dty = SQLT_RSET; descType = OCI_HTYPE_STMT; break;
    case OraType::NAMED_COLLECTION: dty = SQLT_NTY; elem = 0; return;    // instances of the object cache
    // XMLTYPE is the one named type with a form of its own here. Others that were not recognised
    // as collections fall through and are fetched as text of up to 4000 bytes.
    case OraType::NAMED_TYPE:
        if (c.TypeName.compare(QLatin1String("XMLTYPE"), Qt::CaseInsensitive) == 0) {
            dty = SQLT_CLOB;       // XMLTYPE travels as its CLOB
            descType = OCI_DTYPE_LOB;
            break;
        }
        [[fallthrough]];
    case OraType::ROWID:
    case OraType::UROWID:
        dty = SQLT_CHR; elem = 4000; return;
    default:   // VARCHAR2, CHAR and their national kinds: up to 4 bytes a character in UTF-8
        dty = SQLT_CHR;
        // Takes the larger of the byte and character sizes, at least 1, times 4: a column with
        // Size 10 and CharLength 10 gets 40 bytes a row. The floor of 1 keeps a column described
        // with size 0 from getting an empty buffer.
        elem = sb8(std::max({c.Size, c.CharLength, 1})) * 4;
        return;
    }
    elem = sizeof(void*);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TOciStatement::TOciStatement(std::shared_ptr<TOciHandleOwner> owner, const QString& text, bool cursor)
    : FOwner(std::move(owner)), FContext(FOwner->Context), FHandle(FOwner->Handle), FText(text),
      FCursor(cursor), FSqlCode(cursor ? SqlCode::Select : SqlFunctionCodeOf(text)), FOpen(cursor)
{
}

TOciStatement::~TOciStatement()
{
    // The define buffers' descriptors and the statement go under the connection's lock, when
    // another thread's call ends if one holds it.
    struct TRemains {
        std::vector<std::unique_ptr<TDefine>> Defines;
        std::vector<std::unique_ptr<TDefineAccess>> LongAccess;
        std::vector<TOciCollectionTypeRef> Types;
        std::shared_ptr<TOciHandleOwner> Owner;
    };
    // Everything that needs the lock is moved out into a shared holder, because the closure may
    // run after this destructor has returned and must not touch the members.
    auto remains = std::make_shared<TRemains>(
        TRemains{std::move(FDefines), std::move(FLongAccess), std::move(FCollectionTypes), std::move(FOwner)});
    TOciContext* c = FContext.get();
    c->Lock.Free([c, remains] {
        // Descriptors and object instances go first and the owner last, so the define buffers are
        // given up before the statement handle they were defined on. Swapping the order would free
        // the handle while its defines still exist.
        FreeDefineHandles(*c, remains->Defines);
        remains->Defines.clear();
        remains->LongAccess.clear();
        remains->Types.clear();
        remains->Owner.reset();
    });
}

ub2 TOciStatement::StatementType()
{
    ub2 type = 0;
    FContext->Check(FContext->Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE,
                                             FContext->Err),
                    "OCIAttrGet(statement type)");
    return type;
}

// Leaves FErrorOffset at its earlier value if the attribute cannot be read. The text up to the
// byte offset is decoded and its length taken: in "select é, x" the x is at byte 11, since é takes
// two bytes, and the result is 10.
void TOciStatement::NoteParseError()
{
    // The server counts bytes of the text as sent (UTF-8); the driver contract counts characters of
    // the statement, as the stand-in does and the editor marks them.
    ub2 offset = 0;
    if (FContext->Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                                 FContext->Err) == OCI_SUCCESS)
        FErrorOffset = int(QString::fromUtf8(FText.toUtf8().left(offset)).size());
}

// Asks the parsed statement for its bind variables in batches of 64, without the leading colon and
// each name once. The result depends only on the text, so it is read once and kept. Run calls this
// while already holding the context's lock, which therefore has to be one the same thread can take
// again.
QStringList TOciStatement::BindNames()
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    if (FBindNamesKnown) return FBindNames;
    constexpr ub4 kBatch = 64;
    QStringList names;
    for (ub4 start = 1;; start += kBatch) {
        OraText* bindNames[kBatch];
        ub1 bindLens[kBatch];
        OraText* indNames[kBatch];
        ub1 indLens[kBatch];
        ub1 duplicates[kBatch];
        OCIBind* handles[kBatch];
        sb4 found = 0;
        const sword rc = FContext->Api.OCIStmtGetBindInfo(FHandle, FContext->Err, kBatch, start, &found,
                                                          bindNames, bindLens, indNames, indLens,
                                                          duplicates, reinterpret_cast<OCIBind***>(handles));
        // A statement without bind variables answers with OCI_NO_DATA; the empty list is then
        // remembered like any other.
        if (rc == OCI_NO_DATA) break;
        FContext->Check(rc, "OCIStmtGetBindInfo");
        // OCI reports the total number of binds whatever the start position, and makes it negative
        // when more exist than fit in the batch. With 100 binds the first round gives -100, so
        // total is 100 and here is 64; the second starts at 65, takes min(64, 100 - 64) = 36 and
        // ends the loop.
        const ub4 total = ub4(std::abs(found));
        const ub4 here = std::min(kBatch, total - (start - 1));
        // A variable used several times in the text is listed at each place; the flag marks the
        // repeats.
        for (ub4 i = 0; i < here; ++i)
            if (!duplicates[i])
                names << QString::fromUtf8(reinterpret_cast<const char*>(bindNames[i]), bindLens[i]);
        if (start - 1 + here >= total) break;
    }
    FBindNames = names;
    FBindNamesKnown = true;
    return names;
}

// Reads the select list from a handle that was executed or described. The columns are returned for
// the caller to store in FColumns, while the collection types go straight into FCollectionTypes.
// The two lists run in parallel, with a null type for a column that is not a collection, and
// PrepareDefines relies on equal indexes.
std::vector<TOraColumn> TOciStatement::DescribeHandle()
{
    ub4 count = 0;
    FContext->Check(FContext->Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT,
                                             FContext->Err),
                    "OCIAttrGet(column count)");
    std::vector<TOraColumn> columns;
    std::vector<TOciCollectionTypeRef> types;
    std::map<QString, TOciCollectionTypeRef> described;     // a type once per describe
    for (ub4 pos = 1; pos <= count; ++pos) {
        void* param = nullptr;
        FContext->Check(FContext->Api.OCIParamGet(FHandle, OCI_HTYPE_STMT, FContext->Err, &param, pos),
                        "OCIParamGet");
        auto text = [&](ub4 attribute) {
            OraText* value = nullptr;
            ub4 size = 0;
            if (FContext->Api.OCIAttrGet(param, OCI_DTYPE_PARAM, &value, &size, attribute, FContext->Err) != OCI_SUCCESS
                || !value)
                return QString();
            return QString::fromUtf8(reinterpret_cast<const char*>(value), int(size));
        };
        // The type of the second argument sets how many bytes OCI may write, so it must match the
        // width of the attribute. Its value is also the answer when the attribute cannot be read,
        // as the return code is not looked at: a column counts as nullable in that case.
        auto number = [&](ub4 attribute, auto zero) {
            decltype(zero) value = zero;
            FContext->Api.OCIAttrGet(param, OCI_DTYPE_PARAM, &value, nullptr, attribute, FContext->Err);
            return value;
        };
        TOraColumn c;
        c.TypeCode = number(OCI_ATTR_DATA_TYPE, ub2(0));
        c.Name = text(OCI_ATTR_NAME);
        c.Size = number(OCI_ATTR_DATA_SIZE, ub2(0));
        c.Precision = number(OCI_ATTR_PRECISION, sb2(0));
        c.Scale = number(OCI_ATTR_SCALE, sb1(0));
        c.Nullable = number(OCI_ATTR_IS_NULL, ub1(1)) != 0;
        c.National = number(OCI_ATTR_CHARSET_FORM, ub1(0)) == SQLCS_NCHAR;
        if (c.TypeCode == OraType::VARCHAR2 || c.TypeCode == OraType::CHAR) {
            c.CharUsed = number(OCI_ATTR_CHAR_USED, ub1(0)) != 0;
            c.CharLength = number(OCI_ATTR_CHAR_SIZE, ub2(0));
        }
        if (c.TypeCode == OraType::NAMED_TYPE || c.TypeCode == OraType::REF) {
            c.TypeName = text(OCI_ATTR_TYPE_NAME);
            c.SchemaName = text(OCI_ATTR_SCHEMA_NAME);
        } else if (c.TypeCode == OraType::NUMBER && c.Scale == -127 && c.Precision > 0) {
            c.TypeName = QStringLiteral("FLOAT");
        } else {
            c.TypeName = OraTypeName(c.TypeCode, c.National);
        }
        // The names have been copied into QStrings by now, so the parameter descriptor that owned
        // their bytes can go.
        FContext->Api.OCIDescriptorFree(param, OCI_DTYPE_PARAM);
        TOciCollectionTypeRef type;
        if (c.TypeCode == OraType::NAMED_TYPE && !c.TypeName.isEmpty()
            && c.TypeName.compare(QLatin1String("XMLTYPE"), Qt::CaseInsensitive) != 0) {
            // Several columns of one type cost one description. A null result is stored too, so a
            // type that is not a collection is not asked for again. On a hit the type code has to
            // be switched here, because the describing call is skipped for this column.
            const QString key = c.SchemaName + u'.' + c.TypeName;
            if (const auto it = described.find(key); it != described.end()) {
                type = it->second;
                if (type) c.TypeCode = OraType::NAMED_COLLECTION;
            } else {
                type = DescribeCollectionColumn(*FContext, c);
                described[key] = type;
            }
        }
        types.push_back(std::move(type));
        columns.push_back(c);
    }
    FCollectionTypes = std::move(types);
    return columns;
}

// Gets the columns without running the query, by an execute in describe-only mode. Statements
// other than SELECT give an empty list. The result is kept until Run clears it, so a second call
// makes no round trip.
std::vector<TOraColumn> TOciStatement::Describe()
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    if (FCursor || FDescribed) return FColumns;
    if (StatementType() != OCI_STMT_SELECT) return {};
    TOciRunning running(*FContext);
    const sword rc = FContext->Api.OCIStmtExecute(FContext->Svc, FHandle, FContext->Err, 0, 0, nullptr,
                                                  nullptr, OCI_DESCRIBE_ONLY);
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
        NoteParseError();
        FContext->Check(rc, "OCIStmtExecute");
    }
    FColumns = DescribeHandle();
    FDescribed = true;
    return FColumns;
}

// Unlike Describe, this never executes anything: it reads the columns off a handle that is already
// open, which is how a cursor received from the server gets described. Before a statement is
// executed or described the list is empty.
std::vector<TOraColumn> TOciStatement::Columns()
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    if (!FDescribed && FOpen) {
        FColumns = DescribeHandle();
        FDescribed = true;
    }
    return FColumns;
}

// Zero iterations selects the single form in Run: each bind holds one plain value and outputs are
// written back into the binds. This differs from ExecuteArray with one iteration, where each value
// is a list.
void TOciStatement::Execute(TOraBinds& binds)
{
    Run(binds, 0);
}

// Each bind's Value is a list with one entry per iteration, and no outputs are copied back. Zero
// or fewer iterations return before anything is reset, so the state of the previous execution
// stays.
qint64 TOciStatement::ExecuteArray(TOraBinds& binds, int iterations)
{
    if (iterations <= 0) return 0;
    Run(binds, iterations);
    return FRowsProcessed;
}

// Hands out the result sets a PL/SQL block returned implicitly, one per call, and null when there
// are no more. Each comes back as an open cursor statement whose owner frees nothing itself.
TOraCursorRef TOciStatement::NextImplicitResult()
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciContext& c = *FContext;
    void* result = nullptr;
    ub4 type = 0;
    const sword rc = c.Api.OCIStmtGetNextResult(FHandle, c.Err, &result, &type, OCI_DEFAULT);
    if (rc == OCI_NO_DATA || !result) return nullptr;
    c.Check(rc, "OCIStmtGetNextResult");
    // The result's handle belongs to this statement, which therefore stays until it goes.
    auto owner = std::make_shared<TOciHandleOwner>(FContext, static_cast<OCIStmt*>(result),
                                                   TOciHandleOwner::Borrowed, FOwner);
    return std::make_shared<TOciStatement>(owner, QString(), true);
}

// Gathers the failures of single rows after an array execute in batch error mode, where the good
// rows are applied and the bad ones only recorded. The row numbers are offsets into the bind
// arrays, counted from 0. An entry that cannot be read is left out.
void TOciStatement::CollectBatchErrors()
{
    TOciContext& c = *FContext;
    ub4 count = 0;
    c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_NUM_DML_ERRORS, c.Err);
    if (count == 0) return;
    auto* rowError = static_cast<OCIError*>(c.AllocHandle(OCI_HTYPE_ERROR));
    for (ub4 i = 0; i < count; ++i) {
        void* handle = rowError;
        if (c.Api.OCIParamGet(c.Err, OCI_HTYPE_ERROR, c.Err, &handle, i) != OCI_SUCCESS) continue;
        ub4 row = 0;
        c.Api.OCIAttrGet(handle, OCI_HTYPE_ERROR, &row, nullptr, OCI_ATTR_DML_ROW_OFFSET, c.Err);
        sb4 code = 0;
        // One byte of the zeroed buffer is kept back from OCI so the text always ends in a zero;
        // trimming drops the line break that OCI puts after its messages.
        OraText buffer[3072] = {0};
        c.Api.OCIErrorGet(handle, 1, nullptr, &code, buffer, sizeof buffer - 1, OCI_HTYPE_ERROR);
        FBatchErrors.push_back({int(row), int(code),
                                QString::fromUtf8(reinterpret_cast<const char*>(buffer)).trimmed()});
    }
    c.Api.OCIHandleFree(rowError, OCI_HTYPE_ERROR);
}

// The common body of both execute calls; iterations 0 means single values, above 0 arrays of that
// length. The steps depend on their order: old results are dropped, binds filled and attached, the
// statement executed, outputs read, slots freed, and only then are a query's columns described. If
// anything throws, the slots are freed and the statement stays closed.
void TOciStatement::Run(TOraBinds& binds, int iterations)
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    TOciContext& c = *FContext;
    if (FCursor) throw rtl::EOraError(24338, QStringLiteral("ORA-24338: statement handle not executed"));
    // The old buffers were laid out for the previous columns and must go before FColumns is
    // cleared. Otherwise PrepareDefines could find enough rows defined and reuse them for a
    // different select list.
    FreeDefines();
    FWarning = TOraWarning();
    FBatchErrors.clear();
    FColumns.clear();
    FCollectionTypes.clear();
    FDescribed = false;
    FOpen = false;
    FEof = false;
    FErrorOffset = 0;
    FRowsProcessed = 0;

    const ub2 type = StatementType();
    const bool query = type == OCI_STMT_SELECT;
    const bool plsql = IsPlSql(type);
    const int count = iterations > 0 ? iterations : 1;

    std::vector<std::unique_ptr<TSlot>> bound;
    // Runs on both the normal and the failing path, so it copes with slots filled only in part. A
    // slot with DescType 0 holds borrowed locators that must not be freed here, and a null entry
    // was either never allocated or handed on to a cursor.
    auto freeSlots = [&] {
        for (auto& s : bound) {
            for (void* d : s->Desc) {
                if (!d || !s->DescType) continue;   // LOB locators belong to their LOB objects
                if (s->DescType == OCI_HTYPE_STMT) c.Api.OCIHandleFree(d, OCI_HTYPE_STMT);
                else c.Api.OCIDescriptorFree(d, s->DescType);
            }
            s->Desc.clear();
            if (s->Object) s->Object->Free(c);
        }
        bound.clear();
    };
    try {
        for (const QString& name : BindNames()) {
            TOraBind* b = nullptr;
            // Names are matched without regard to case, and the first match wins if the caller
            // supplied a name twice.
            for (TOraBind& candidate : binds)
                if (candidate.Name.compare(name, Qt::CaseInsensitive) == 0) { b = &candidate; break; }
            if (!b) continue;        // the server reports ORA-01008 for it
            auto slot = std::make_unique<TSlot>();
            TSlot& s = *slot;
            // The slot joins the list before it is filled, so that freeSlots also reaches what it
            // holds if a conversion below throws. The reference stays valid because the list moves
            // only the pointer.
            bound.push_back(std::move(slot));
            s.Bind = b;
            s.Count = count;
            const bool input = b->Direction != TOraBindDirection::Output;
            const bool output = b->Direction != TOraBindDirection::Input;
            QVariantList items;
            // Brings both forms to a list of values. The value of a pure output is ignored and
            // sent as null. A list shorter than the iteration count is filled up with nulls;
            // entries beyond the count are not read.
            if (iterations > 0) items = b->Value.toList();
            else items << (b->IsNull || !input ? QVariant() : b->Value);
            while (items.size() < count) items << QVariant();
            auto isNull = [&](int i) { return !items[i].isValid() || items[i].isNull(); };
            // Every item starts as null, and each case below sets its indicator to 0 only after
            // the value is in place.
            s.Ind.assign(size_t(count), -1);
            s.Len.assign(size_t(count), 0);
            s.RCode.assign(size_t(count), 0);

            // Fills a slot whose items have lengths of their own. All items are converted first
            // because OCI wants one stride for the whole array, the longest value. For "ab" and
            // "abcde" Elem is 5, Data 10 bytes, the second value starts at byte 5 and the lengths
            // are 2 and 5. Starting at 1 keeps the buffer from being empty when all values are
            // null or empty.
            auto textBuffers = [&](ub2 dty, int defaultBytes, int plsqlBytes) {
                s.Dty = dty;
                std::vector<QByteArray> texts(static_cast<size_t>(count));
                sb8 longest = 1;
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    // Byte arrays are taken as they are only for the binary types; for character
                    // types they pass through QString. A string given for a binary bind is sent as
                    // its UTF-8 bytes.
                    texts[size_t(i)] = items[i].typeId() == QMetaType::QByteArray && dty != SQLT_CHR && dty != SQLT_AFC
                                           && dty != SQLT_LNG
                                           ? items[i].toByteArray()
                                           : items[i].toString().toUtf8();
                    longest = std::max<sb8>(longest, texts[size_t(i)].size());
                }
                if (output) {
                    // A size asked for is in characters (up to 4 bytes each in UTF-8); the
                    // defaults are the server's own limits in bytes, past which it would take
                    // the bind for a LONG.
                    const sb8 bytes = b->Size > 0 ? sb8(b->Size) * (dty == SQLT_BIN || dty == SQLT_LBI ? 1 : 4)
                                                  : sb8(plsql ? plsqlBytes : defaultBytes);
                    longest = std::max<sb8>(longest, bytes);
                }
                s.Elem = longest;
                s.Data.assign(size_t(s.Elem * count), 0);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    std::memcpy(s.Item(i), texts[size_t(i)].constData(), size_t(texts[size_t(i)].size()));
                    s.Len[size_t(i)] = ub4(texts[size_t(i)].size());
                    s.Ind[size_t(i)] = 0;
                }
            };
            auto fixedBuffers = [&](ub2 dty, sb8 elem) {
                s.Dty = dty;
                s.Elem = elem;
                s.Data.assign(size_t(elem * count), 0);
                for (int i = 0; i < count; ++i) s.Len[size_t(i)] = ub4(elem);
            };
            // DescType and the null pointers are set before the first allocation, so that if one
            // throws, freeSlots releases exactly those already made.
            auto descriptors = [&](ub2 dty, ub4 descType) {
                s.Dty = dty;
                s.Elem = sizeof(void*);
                s.DescType = descType;
                s.Desc.assign(size_t(count), nullptr);
                for (int i = 0; i < count; ++i) {
                    s.Desc[size_t(i)] = descType == OCI_HTYPE_STMT ? c.AllocHandle(OCI_HTYPE_STMT)
                                                                   : c.AllocDescriptor(descType);
                    s.Len[size_t(i)] = ub4(sizeof(void*));
                }
            };

            switch (b->TypeCode) {
            case OraType::NUMBER: {
                fixedBuffers(SQLT_VNU, 22);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    QByteArray bytes;
                    if (!TextToOraNumber(NumberText(items[i]), bytes)) InvalidNumber();
                    char* p = s.Item(i);
                    // SQLT_VNU wants the length in front of the number. For 12.5 the number is the
                    // three bytes 193, 13 and 51, so p[0] is 3 and they follow from p + 1.
                    p[0] = char(bytes.size());
                    std::memcpy(p + 1, bytes.constData(), size_t(bytes.size()));
                    s.Ind[size_t(i)] = 0;
                }
                break;
            }
            case OraType::INTEGER:
            case OraType::BOOLEAN:
            case OraType::BINARY_FLOAT:
            case OraType::BINARY_DOUBLE: {
                const ub2 dty = b->TypeCode == OraType::INTEGER ? SQLT_INT
                                : b->TypeCode == OraType::BOOLEAN ? SQLT_BOL
                                : b->TypeCode == OraType::BINARY_FLOAT ? SQLT_BFLOAT : SQLT_BDOUBLE;
                const sb8 elem = b->TypeCode == OraType::INTEGER ? sb8(sizeof(qint64))
                                 : b->TypeCode == OraType::BOOLEAN ? sb8(sizeof(boolean))
                                 : b->TypeCode == OraType::BINARY_FLOAT ? sb8(sizeof(float)) : sb8(sizeof(double));
                fixedBuffers(dty, elem);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    // The values are copied with memcpy because the buffer is a plain char array,
                    // which promises no typed access. A value that does not convert clears ok and
                    // stops the whole call before anything is executed; booleans have no such
                    // check.
                    char* p = s.Item(i);
                    bool ok = true;
                    if (dty == SQLT_INT) {
                        const qint64 v = items[i].toLongLong(&ok);
                        std::memcpy(p, &v, sizeof v);
                    } else if (dty == SQLT_BOL) {
                        const boolean v = items[i].toBool() ? 1 : 0;
                        std::memcpy(p, &v, sizeof v);
                    } else if (dty == SQLT_BFLOAT) {
                        const float v = float(items[i].toDouble(&ok));
                        std::memcpy(p, &v, sizeof v);
                    } else {
                        const double v = items[i].toDouble(&ok);
                        std::memcpy(p, &v, sizeof v);
                    }
                    if (!ok) InvalidNumber();
                    s.Ind[size_t(i)] = 0;
                }
                break;
            }
            case OraType::DATE:
                fixedBuffers(SQLT_DAT, 7);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    ValueToOciDate(items[i], reinterpret_cast<ub1*>(s.Item(i)));
                    s.Ind[size_t(i)] = 0;
                }
                break;
            case OraType::TIMESTAMP:
            case OraType::TIMESTAMP_TZ:
            case OraType::TIMESTAMP_LTZ: {
                const ub2 dty = b->TypeCode == OraType::TIMESTAMP ? SQLT_TIMESTAMP
                                : b->TypeCode == OraType::TIMESTAMP_TZ ? SQLT_TIMESTAMP_TZ : SQLT_TIMESTAMP_LTZ;
                const ub4 desc = b->TypeCode == OraType::TIMESTAMP ? OCI_DTYPE_TIMESTAMP
                                 : b->TypeCode == OraType::TIMESTAMP_TZ ? OCI_DTYPE_TIMESTAMP_TZ : OCI_DTYPE_TIMESTAMP_LTZ;
                descriptors(dty, desc);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    ValueToOciTimestamp(c, items[i], static_cast<OCIDateTime*>(s.Desc[size_t(i)]), b->TypeCode);
                    s.Ind[size_t(i)] = 0;
                }
                break;
            }
            case OraType::INTERVAL_YM:
            case OraType::INTERVAL_DS:
                descriptors(b->TypeCode == OraType::INTERVAL_YM ? SQLT_INTERVAL_YM : SQLT_INTERVAL_DS,
                            b->TypeCode == OraType::INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS);
                for (int i = 0; i < count; ++i) {
                    if (isNull(i)) continue;
                    TextToOciInterval(c, items[i].toString(), static_cast<OCIInterval*>(s.Desc[size_t(i)]));
                    s.Ind[size_t(i)] = 0;
                }
                break;
            case OraType::RAW: textBuffers(SQLT_BIN, 2000, 32767); break;
            case OraType::LONG_RAW: textBuffers(SQLT_LBI, 32767, 32767); break;
            case OraType::LONG: textBuffers(SQLT_LNG, 32767, 32767); break;
            case OraType::CHAR: textBuffers(SQLT_AFC, 2000, 32767); break;
            case OraType::CLOB:
            case OraType::BLOB:
            case OraType::BFILE: {
                const ub2 dty = b->TypeCode == OraType::CLOB ? SQLT_CLOB
                                : b->TypeCode == OraType::BLOB ? SQLT_BLOB : SQLT_BFILEE;
                s.Dty = dty;
                s.Elem = sizeof(void*);
                s.Desc.assign(size_t(count), nullptr);
                // With 0 here freeSlots leaves the pointers alone; freeing them would release
                // locators that the objects in Lobs still use.
                s.DescType = 0;    // locators of LOB objects: not owned by the slot
                for (int i = 0; i < count; ++i) {
                    s.Len[size_t(i)] = ub4(sizeof(void*));
                    TOraLobRef lob;
                    // Three ways to a locator: the caller's own LOB, a temporary LOB filled with
                    // plain content, or for a null output a fresh descriptor for the server to
                    // fill. A null that is input only gets no locator at all and goes out with the
                    // indicator at -1.
                    if (!isNull(i)) {
                        if (items[i].metaType() == QMetaType::fromType<TOraLobRef>()) {
                            lob = items[i].value<TOraLobRef>();
                        } else {
                            // Plain content: a temporary LOB carries it.
                            lob = NewTemporaryLob(FContext, dty == SQLT_BLOB ? TOraLobKind::Blob
                                                            : b->National ? TOraLobKind::NClob : TOraLobKind::Clob);
                            if (dty == SQLT_BLOB) lob->WriteBytes(0, items[i].toByteArray());
                            else lob->WriteText(0, items[i].toString());
                        }
                    } else if (output) {
                        auto* locator = static_cast<OCILobLocator*>(
                            c.AllocDescriptor(dty == SQLT_BFILEE ? OCI_DTYPE_FILE : OCI_DTYPE_LOB));
                        lob = std::make_shared<TOciLob>(FContext, locator, LobKindOf(b->TypeCode, b->National), false);
                    }
                    // Only a LOB made by this driver on this very connection has a locator that
                    // can be bound here. A LOB of another connection, or a value such as
                    // TLongValue that merely offers the LOB interface, is refused. A null
                    // reference passes and is sent as null.
                    auto* oci = dynamic_cast<TOciLob*>(lob.get());
                    if (lob && (!oci || oci->Context() != FContext.get()))
                        throw rtl::EOraError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
                    if (oci) {
                        s.Desc[size_t(i)] = oci->Locator();
                        if (!isNull(i)) s.Ind[size_t(i)] = 0;
                    }
                    // Added for null entries too, so that Lobs has the same indexes as the items;
                    // the output step below reads Lobs[0].
                    s.Lobs.push_back(lob);
                }
                break;
            }
            case OraType::CURSOR:
                descriptors(SQLT_RSET, OCI_HTYPE_STMT);
                s.Elem = 0;
                break;
            case OraType::NAMED_COLLECTION:
                // Collections go out only: the server fills an instance of the type.
                if (input || iterations > 0)
                    throw rtl::EOraError(3001, QStringLiteral("ORA-03001: unimplemented feature: an input bind of the collection %1")
                                                   .arg(b->TypeName));
                s.Dty = SQLT_NTY;
                s.Elem = 0;
                s.Object = std::make_unique<TOciObjectBind>();
                s.Object->Prepare(c, b->TypeName);
                break;
            default:   // VARCHAR2, ROWID and the rest travel as text
                textBuffers(SQLT_CHR, 4000, 32767);
                break;
            }

            const QByteArray placeholder = (u':' + name).toUtf8();
            const bool object = s.Dty == SQLT_NTY;
            // This only registers addresses; OCI reads and writes the buffers during the execute.
            // A collection passes no buffers at all, as its instance is attached by the Bind call
            // that follows, which needs the bind handle created here. A cursor bind passes no
            // lengths.
            c.Check(c.Api.OCIBindByName2(FHandle, &s.Handle, c.Err,
                                         reinterpret_cast<const OraText*>(placeholder.constData()),
                                         sb4(placeholder.size()), object ? nullptr : s.ValuePointer(), s.Elem, s.Dty,
                                         object ? nullptr : s.Ind.data(),
                                         s.Dty == SQLT_RSET || object ? nullptr : s.Len.data(), object ? nullptr : s.RCode.data(),
                                         0, nullptr, OCI_DEFAULT),
                    "OCIBindByName2");
            if (object) s.Object->Bind(c, s.Handle);
            // The national form is an attribute of the bind handle, so it can be set only after
            // the bind, and it has to be there before the execute. Cursors carry no character data
            // and are skipped.
            if (b->National && s.Dty != SQLT_RSET) {
                ub1 form = SQLCS_NCHAR;
                c.Check(c.Api.OCIAttrSet(s.Handle, OCI_HTYPE_BIND, &form, 0, OCI_ATTR_CHARSET_FORM, c.Err),
                        "OCIAttrSet(charset form)");
            }
        }

        if (query && FOptions.PrefetchRows > 0) {
            ub4 prefetch = ub4(FOptions.PrefetchRows);
            c.Check(c.Api.OCIAttrSet(FHandle, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, c.Err),
                    "OCIAttrSet(prefetch rows)");
        }
        // This is a default of the session and not of the statement, so it also applies to queries
        // run later on the connection until it is set again.
        if (query && FOptions.LobPrefetchSize > 0 && c.Session) {
            ub4 size = ub4(FOptions.LobPrefetchSize);
            c.Check(c.Api.OCIAttrSet(c.Session, OCI_HTYPE_SESSION, &size, 0, OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE, c.Err),
                    "OCIAttrSet(LOB prefetch)");
        }
        ub4 mode = OCI_DEFAULT;
        if (FOptions.CommitOnSuccess) mode |= OCI_COMMIT_ON_SUCCESS;
        // Batch error mode is meant for arrays; a single execution reports its error by throwing,
        // even when the option is on.
        if (FOptions.BatchErrors && iterations > 0) mode |= OCI_BATCH_ERRORS;
        {
            TOciRunning running(c);
            // For a query, 0 executes without fetching, since the define buffers are made only by
            // the first Fetch. Other statements need at least 1 or they would not run at all.
            const ub4 iters = query ? 0 : ub4(count);
            const sword rc = c.Api.OCIStmtExecute(c.Svc, FHandle, c.Err, iters, 0, nullptr, nullptr, mode);
            // Check sees a success with information before FWarning is copied from the context on
            // the next line; the reverse order would miss what it notes there.
            if (rc == OCI_SUCCESS_WITH_INFO) c.Check(rc, "OCIStmtExecute");
            FWarning = c.Warning;
            if (mode & OCI_BATCH_ERRORS) CollectBatchErrors();
            // OCI_NO_DATA does not count as a failure. For real errors the offset and row count
            // are stored before Check throws, so the caller can still read them after catching: an
            // array insert that stops at its fourth row leaves 3.
            if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) {
                NoteParseError();
                ub4 rows = 0;
                c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, c.Err);
                FRowsProcessed = rows;
                c.Check(rc, "OCIStmtExecute");
            }
        }
        ub2 fncode = 0;
        // The server's code replaces the one worked out from the text in the constructor; a 0 or a
        // failed read keeps the latter.
        if (c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &fncode, nullptr, OCI_ATTR_SQLFNCODE, c.Err) == OCI_SUCCESS && fncode)
            FSqlCode = fncode;
        ub4 rows = 0;
        c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, c.Err);
        FRowsProcessed = rows;

        // Outputs must be read before the slots are freed below. Only the single form returns
        // them, which is why index 0 is used throughout.
        if (iterations == 0) {
            for (auto& slot : bound) {
                TSlot& s = *slot;
                TOraBind& b = *s.Bind;
                if (b.Direction == TOraBindDirection::Input) continue;
                if (s.Object) {
                    b.Value = s.Object->Value(c);
                    b.IsNull = !b.Value.isValid();
                    continue;
                }
                b.IsNull = s.Ind[0] == -1;
                if (b.IsNull) { b.Value = QVariant(); continue; }
                const char* p = s.Item(0);
                switch (s.Dty) {
                // The length byte is read as unsigned and the number starts right after it, the
                // reverse of the NUMBER bind above.
                case SQLT_VNU: b.Value = OraNumberToText(reinterpret_cast<const unsigned char*>(p) + 1, ub1(p[0])); break;
                case SQLT_INT: { qint64 v; std::memcpy(&v, p, sizeof v); b.Value = v; break; }
                case SQLT_BOL: { boolean v; std::memcpy(&v, p, sizeof v); b.Value = v != 0; break; }
                case SQLT_BFLOAT: { float v; std::memcpy(&v, p, sizeof v); b.Value = double(v); break; }
                case SQLT_BDOUBLE: { double v; std::memcpy(&v, p, sizeof v); b.Value = v; break; }
                case SQLT_DAT: b.Value = OciDateToValue(reinterpret_cast<const ub1*>(p)); break;
                case SQLT_TIMESTAMP:
                case SQLT_TIMESTAMP_TZ:
                case SQLT_TIMESTAMP_LTZ:
                    // A bind has no described scale, so the full 9 fractional digits are asked
                    // for; ColumnValue uses the column's own scale instead.
                    b.Value = OciTimestampToValue(c, static_cast<OCIDateTime*>(s.Desc[0]), b.TypeCode, 9);
                    break;
                case SQLT_INTERVAL_YM:
                case SQLT_INTERVAL_DS:
                    b.Value = OciIntervalToText(c, static_cast<OCIInterval*>(s.Desc[0]), b.TypeCode, 9, 9);
                    break;
                case SQLT_BIN:
                case SQLT_LBI: b.Value = QByteArray(p, int(s.Len[0])); break;
                case SQLT_CLOB:
                case SQLT_BLOB:
                // The value is the same LOB object whose locator was bound, and the shared
                // reference keeps it alive once the slot is gone.
                case SQLT_BFILEE: b.Value = QVariant::fromValue(s.Lobs[0]); break;
                case SQLT_RSET: {
                    auto cursor = std::make_shared<TOciStatement>(
                        std::make_shared<TOciHandleOwner>(FContext, static_cast<OCIStmt*>(s.Desc[0]),
                                                          TOciHandleOwner::Allocated),
                        QString(), true);
                    // Clearing the entry keeps freeSlots from freeing a handle that the new cursor
                    // will free itself.
                    s.Desc[0] = nullptr;    // the cursor owns its handle now
                    b.Value = QVariant::fromValue(TOraCursorRef(cursor));
                    break;
                }
                default: b.Value = rtl::Utf8Value(p, int(s.Len[0])); break;
                }
            }
        }
    } catch (...) {
        freeSlots();
        throw;
    }
    freeSlots();
    // FOpen is set last, so a describe that throws leaves a statement from which nothing can be
    // fetched. Whether the query has any rows is not known until the first Fetch.
    if (query) {
        FColumns = DescribeHandle();
        FDescribed = true;
        FOpen = true;
    }
}

// Takes the context and the list as arguments instead of using members, because the destructor
// calls it on buffers that have already been moved out of the statement. The caller holds the lock
// and clears the list afterwards.
void TOciStatement::FreeDefineHandles(TOciContext& c, std::vector<std::unique_ptr<TDefine>>& defines)
{
    for (auto& d : defines) {
        if (d->Object) d->Object->Free(c);
        for (void* h : d->Desc) {
            if (!h) continue;
            if (d->DescType == OCI_HTYPE_STMT) c.Api.OCIHandleFree(h, OCI_HTYPE_STMT);
            else c.Api.OCIDescriptorFree(h, d->DescType);
        }
    }
}

// The callback contexts in FLongAccess point into FDefines, so both are cleared together. With
// FDefinedRows at 0 the next PrepareDefines builds everything anew.
void TOciStatement::FreeDefines()
{
    FreeDefineHandles(*FContext, FDefines);
    FDefines.clear();
    FLongAccess.clear();
    FDefinedRows = 0;
}

namespace {

// Gives OCI the room for the next piece of a LONG value of row `iteration`.
sb4 NextLongPiece(void* ctx, OCIDefine*, ub4 iteration, void** buffer, ub4** length, ub1* piece, void** indicator,
                  ub2** returnCode)
{
    auto* d = static_cast<TOciStatement::TDefineAccess*>(ctx);
    return d->Next(iteration, buffer, length, piece, indicator, returnCode);
}

} // namespace

// Called by OCI during a fetch each time it needs room for more of a row's value. The first call
// for a row starts the value over; later ones trim the previous piece to what was really written
// and add another 65536 bytes behind it. OCI reports that length by overwriting PieceLength
// through the pointer returned here, so Longs must not be resized while a fetch runs.
sb4 TOciStatement::TDefineAccess::Next(ub4 row, void** buffer, ub4** length, ub1* piece, void** indicator,
                                       ub2** returnCode)
{
    TDefine& d = *Define;
    // A row outside the prepared batch has no storage, so the fetch is made to fail instead of
    // writing elsewhere.
    if (row >= d.Longs.size()) return OCI_ERROR;
    TDefine::TLong& l = d.Longs[row];
    if (*piece == OCI_FIRST_PIECE || *piece == OCI_ONE_PIECE) {
        l.Value.clear();
        l.PieceAt = 0;
        l.PieceLength = 0;
    } else {
        l.Value.truncate(l.PieceAt + qsizetype(l.PieceLength));    // the piece OCI just filled
    }
    // The order matters: the end of the kept bytes is noted before growing, and the buffer address
    // is taken only after the resize, which may move the data.
    l.PieceAt = l.Value.size();
    l.Value.resize(l.PieceAt + kLongPiece);
    l.PieceLength = kLongPiece;
    *buffer = l.Value.data() + l.PieceAt;
    *length = &l.PieceLength;
    *indicator = &d.Ind[row];
    *returnCode = &d.RCode[row];
    *piece = OCI_NEXT_PIECE;
    return OCI_CONTINUE;
}

// Makes the define buffers for at least this many rows, which needs FColumns to be described.
// Buffers that are large enough are reused: after a fetch of 100 rows, one of 50 changes nothing,
// while one of 200 frees and defines all columns again.
void TOciStatement::PrepareDefines(int rows)
{
    rows = std::max(rows, 1);
    if (!FDefines.empty() && FDefinedRows >= rows) return;
    FreeDefines();
    TOciContext& c = *FContext;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TOraColumn& col = FColumns[i];
        auto d = std::make_unique<TDefine>();
        d->TypeCode = col.TypeCode;
        d->National = col.National;
        d->Lead = col.Precision;
        d->Fraction = col.Scale;
        ChooseDefine(col, d->Dty, d->Elem, d->DescType);
        // From here on an XMLTYPE column is handled as the CLOB it is fetched as.
        if (d->Dty == SQLT_CLOB && col.TypeCode == OraType::NAMED_TYPE) d->TypeCode = OraType::CLOB;
        d->Ind.assign(size_t(rows), -1);
        d->Len.assign(size_t(rows), 0);
        d->RCode.assign(size_t(rows), 0);
        if (d->Dty == SQLT_NTY) {
            d->Object = std::make_unique<TOciObjectDefine>();
            // The type comes from the list DescribeHandle filled, at the same index. Without it no
            // instance can be set up, so the column is refused by name.
            d->Object->Type = i < FCollectionTypes.size() ? FCollectionTypes[i] : nullptr;
            if (!d->Object->Type)
                throw rtl::EOraError(932, QStringLiteral("ORA-00932: inconsistent datatypes: the type of column %1 "
                                                         "is not known").arg(col.Name));
        } else if (d->DescType) {
            d->Desc.assign(size_t(rows), nullptr);
            for (auto& h : d->Desc)
                h = d->DescType == OCI_HTYPE_STMT ? c.AllocHandle(OCI_HTYPE_STMT) : c.AllocDescriptor(d->DescType);
        } else if (d->Dynamic()) {
            d->Longs.resize(size_t(rows));
        } else {
            d->Data.assign(size_t(d->Elem * rows), 0);
        }
        // The define moves into the list before OCI sees it, because &def.Handle, the buffers and
        // access->Define are addresses that must last. The list holds pointers, so its growth does
        // not move the define itself.
        FDefines.push_back(std::move(d));
        TDefine& def = *FDefines.back();
        if (def.Dynamic()) {
            auto access = std::make_unique<TDefineAccess>();
            access->Define = &def;
            // A dynamic define registers no value, indicator or length arrays; Next supplies them
            // piece by piece. The callback can be attached only once this call has created the
            // define handle.
            c.Check(c.Api.OCIDefineByPos2(FHandle, &def.Handle, c.Err, ub4(i + 1), nullptr, def.Elem, def.Dty, nullptr,
                                          nullptr, nullptr, OCI_DYNAMIC_FETCH),
                    "OCIDefineByPos2");
            c.Check(c.Api.OCIDefineDynamic(def.Handle, c.Err, access.get(), NextLongPiece), "OCIDefineDynamic");
            FLongAccess.push_back(std::move(access));
            continue;
        }
        if (def.Object) {
            try {
                // An error here would otherwise not say which column caused it, so the name and
                // type are added while the error code stays the same for callers that test it.
                def.Object->Define(c, FHandle, ub4(i + 1), rows, &def.Handle);
            } catch (const rtl::EOraError& e) {
                throw rtl::EOraError(e.Code(), QStringLiteral("%1\n(defining column %2 of type %3)")
                                                   .arg(e.Message(), col.Name, col.TypeName));
            }
            continue;
        }
        c.Check(c.Api.OCIDefineByPos2(FHandle, &def.Handle, c.Err, ub4(i + 1),
                                      def.DescType ? static_cast<void*>(def.Desc.data()) : static_cast<void*>(def.Data.data()),
                                      def.Elem, def.Dty, def.Ind.data(), def.Len.data(), def.RCode.data(), OCI_DEFAULT),
                "OCIDefineByPos2");
    }
    // Set only when all columns are defined. After an exception it is still 0, so the next call
    // starts over instead of using a partial set.
    FDefinedRows = rows;
}

// Converts one fetched cell and can be called only once per cell and fetch: LONG values are moved
// out, and locators and cursor handles are handed over to the result. Collections are asked first
// because their null state lies in the object, not in Ind.
QVariant TOciStatement::ColumnValue(TDefine& d, int row)
{
    if (d.Object) return d.Object->Value(*FContext, row);
    if (d.Ind[size_t(row)] == -1) return QVariant();
    // Return code 1406 or a positive indicator means the value did not fit its buffer. This is
    // reported as an error so that a shortened value is never taken for the whole one.
    if (d.RCode[size_t(row)] == 1406 || d.Ind[size_t(row)] > 0)
        throw rtl::EOraError(1406, QStringLiteral("ORA-01406: fetched column value was truncated"));
    TOciContext& c = *FContext;
    const char* p = d.Data.empty() ? nullptr : d.Data.data() + sb8(row) * d.Elem;
    const ub4 length = d.Len[size_t(row)];
    switch (d.Dty) {
    case SQLT_VNU: return OraNumberToText(reinterpret_cast<const unsigned char*>(p) + 1, ub1(p[0]));
    case SQLT_BFLOAT: { float v; std::memcpy(&v, p, sizeof v); return double(v); }
    case SQLT_BDOUBLE: { double v; std::memcpy(&v, p, sizeof v); return v; }
    case SQLT_DAT: return OciDateToValue(reinterpret_cast<const ub1*>(p));
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        return OciTimestampToValue(c, static_cast<OCIDateTime*>(d.Desc[size_t(row)]), d.TypeCode, d.Fraction);
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
        return OciIntervalToText(c, static_cast<OCIInterval*>(d.Desc[size_t(row)]), d.TypeCode, d.Lead, d.Fraction);
    case SQLT_BIN: return QByteArray(p, int(length));
    case SQLT_LBI: {
        // Moving avoids a second copy of a value that may be very large. With DeferLongs the bytes
        // are wrapped in a TLongValue, so the caller sees a LOB although the data is already here.
        QByteArray bytes = std::move(d.Longs[size_t(row)].Value);
        if (FOptions.DeferLongs) return QVariant::fromValue(TOraLobRef(std::make_shared<TLongValue>(std::move(bytes))));
        return bytes;
    }
    case SQLT_LNG: {
        QString text = rtl::Utf8Value(d.Longs[size_t(row)].Value);
        if (FOptions.DeferLongs) return QVariant::fromValue(TOraLobRef(std::make_shared<TLongValue>(std::move(text))));
        return text;
    }
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILEE: {
        // The row's locator goes to the value; the buffer gets a fresh one for the next fetch.
        auto* locator = static_cast<OCILobLocator*>(d.Desc[size_t(row)]);
        // Without the replacement the next fetch would write into the locator that the returned
        // LOB now owns and change a value the caller still holds.
        d.Desc[size_t(row)] = c.AllocDescriptor(d.DescType);
        return QVariant::fromValue(TOraLobRef(std::make_shared<TOciLob>(FContext, locator, LobKindOf(d.TypeCode, d.National), false)));
    }
    case SQLT_RSET: {
        auto* handle = static_cast<OCIStmt*>(d.Desc[size_t(row)]);
        // Same exchange as for LOBs: the returned cursor frees the old handle, and the next fetch
        // needs a new one in its place.
        d.Desc[size_t(row)] = c.AllocHandle(OCI_HTYPE_STMT);
        return QVariant::fromValue(TOraCursorRef(std::make_shared<TOciStatement>(
            std::make_shared<TOciHandleOwner>(FContext, handle, TOciHandleOwner::Allocated), QString(), true)));
    }
    default: return rtl::Utf8Value(p, int(length));
    }
}

// Appends up to maxRows rows to the caller's list, without clearing it, and returns how many came.
// A return of 0 means the end, a statement that is not open, or a maxRows of 0 or less.
int TOciStatement::Fetch(int maxRows, std::vector<TOraRow>& rows)
{
    std::lock_guard lock(FContext->Lock);
    FContext->RequireAttached();
    if (!FOpen || FEof || maxRows <= 0) return 0;
    TOciContext& c = *FContext;
    if (!FDescribed) {
        FColumns = DescribeHandle();
        FDescribed = true;
    }
    PrepareDefines(maxRows);
    const int want = std::min(maxRows, FDefinedRows);
    // Piecewise values of the previous batch are dropped and their indicators set back to null, so
    // a row for which OCI never calls Next does not show old data.
    for (auto& d : FDefines) {
        if (!d->Dynamic()) continue;
        for (auto& l : d->Longs) l = TDefine::TLong();
        std::fill(d->Ind.begin(), d->Ind.end(), sb2(-1));
    }
    sword rc;
    {
        TOciRunning running(c);
        rc = c.Api.OCIStmtFetch2(FHandle, c.Err, ub4(want), OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    }
    // The end of the data can come together with rows: asking for 100 when 30 are left gives
    // OCI_NO_DATA and 30 rows. So it only sets FEof, and the rows are still delivered below.
    if (rc == OCI_NO_DATA) FEof = true;
    else c.Check(rc, "OCIStmtFetch2");
    for (auto& d : FDefines)
        if (d->Dynamic()) d->FinishLongs();
    ub4 fetched = 0;
    // OCI_ATTR_ROWS_FETCHED counts this call alone and bounds the loop below; buffer rows beyond
    // it hold nothing from this fetch. OCI_ATTR_ROW_COUNT is the running total since the execute.
    c.Check(c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, c.Err),
            "OCIAttrGet(rows fetched)");
    ub4 total = 0;
    c.Api.OCIAttrGet(FHandle, OCI_HTYPE_STMT, &total, nullptr, OCI_ATTR_ROW_COUNT, c.Err);
    FRowsProcessed = total;
    for (ub4 r = 0; r < fetched; ++r) {
        TOraRow row;
        row.reserve(FDefines.size());
        for (auto& d : FDefines) row.push_back(ColumnValue(*d, int(r)));
        rows.push_back(std::move(row));
    }
    // Done after the rows are converted; from now on Fetch returns 0 without calling the server.
    if (FEof) FOpen = false;
    return int(fetched);
}

// Does not insist on a connection, so it can also be called after a detach, when only the flags
// change. The result of the cancelling fetch is not checked. The columns stay readable, and a
// statement that is not a cursor can be executed again.
void TOciStatement::CloseCursor()
{
    std::lock_guard lock(FContext->Lock);
    if (FOpen && FContext->Attached) {
        // Fetching no rows cancels the cursor.
        FContext->Api.OCIStmtFetch2(FHandle, FContext->Err, 0, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    }
    FOpen = false;
    FEof = true;
}

} // namespace dac::oci
