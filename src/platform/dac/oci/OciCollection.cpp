// Collection columns through OCI: the column's type looked up and described, defined as objects of
// the object cache, and each fetched instance read element by element into the driver's
// TOraCollection (the same values the stand-in gives: elements in their column forms, null
// elements and null collections as invalid QVariants).

#include "platform/dac/OraCollection.h"
#include "platform/dac/oci/OciInternal.h"
#include "platform/dac/oci/OciNumber.h"
#include "platform/rtl/TextEncoding.h"

#include <cstring>

namespace dac::oci {

namespace {

// Whether instances and pins of the session `serial` are still the client's to free: the
// session's end gave back everything of its duration.
bool SessionLasts(const TOciContext& c, unsigned serial)
{
    return c.Attached && c.Begun && c.SessionSerial == serial;
}

// The element column of a collection's element as the explicit describe gives it; false for an
// element that is not a scalar the driver reads (objects, REFs, LOBs, nested collections).
bool ElementColumn(OCITypeCode code, int size, int precision, int scale, bool national, TOraColumn& e)
{
    e.Name = QStringLiteral("COLUMN_VALUE");
    e.Size = size;
    e.Precision = precision;
    e.Scale = scale;
    e.National = national;
    switch (code) {
    case OCI_TYPECODE_NUMBER:
    case OCI_TYPECODE_DECIMAL:
        e.TypeCode = OraType::NUMBER;
        break;
    case OCI_TYPECODE_INTEGER:
    case OCI_TYPECODE_SMALLINT:
        e.TypeCode = OraType::NUMBER;
        if (e.Precision == 0) {
            e.Precision = 38;
            e.Scale = 0;
        }
        break;
    case OCI_TYPECODE_FLOAT:
    case OCI_TYPECODE_REAL:
    case OCI_TYPECODE_DOUBLE:
        // Held as NUMBER; FLOAT in the describe's terms (binary precision, scale -127).
        e.TypeCode = OraType::NUMBER;
        e.Scale = -127;
        if (e.Precision == 0) e.Precision = 126;
        e.TypeName = QStringLiteral("FLOAT");
        return true;
    case OCI_TYPECODE_BFLOAT: e.TypeCode = OraType::BINARY_FLOAT; break;
    case OCI_TYPECODE_BDOUBLE: e.TypeCode = OraType::BINARY_DOUBLE; break;
    case OCI_TYPECODE_VARCHAR:
    case OCI_TYPECODE_VARCHAR2: e.TypeCode = OraType::VARCHAR2; break;
    case OCI_TYPECODE_NVARCHAR2: e.TypeCode = OraType::VARCHAR2; e.National = true; break;
    case OCI_TYPECODE_CHAR: e.TypeCode = OraType::CHAR; break;
    case OCI_TYPECODE_NCHAR: e.TypeCode = OraType::CHAR; e.National = true; break;
    case OCI_TYPECODE_RAW: e.TypeCode = OraType::RAW; break;
    case OCI_TYPECODE_DATE: e.TypeCode = OraType::DATE; break;
    case OCI_TYPECODE_TIMESTAMP: e.TypeCode = OraType::TIMESTAMP; break;
    case OCI_TYPECODE_TIMESTAMP_TZ: e.TypeCode = OraType::TIMESTAMP_TZ; break;
    case OCI_TYPECODE_TIMESTAMP_LTZ: e.TypeCode = OraType::TIMESTAMP_LTZ; break;
    case OCI_TYPECODE_INTERVAL_YM: e.TypeCode = OraType::INTERVAL_YM; break;
    case OCI_TYPECODE_INTERVAL_DS: e.TypeCode = OraType::INTERVAL_DS; break;
    default: return false;
    }
    e.TypeName = OraTypeName(e.TypeCode, e.National);
    return true;
}

// The value of one element, in the form its element column travels in. elem is what
// OCICollGetElem gives: the value itself for numbers, floats and dates, a pointer to the
// string's, raw's, datetime's or interval's handle for the rest.
QVariant ElementValue(TOciContext& c, const TOraColumn& e, void* elem)
{
    switch (e.TypeCode) {
    case OraType::NUMBER: {
        // An OCINumber holds the NUMBER as SQLT_VNU does: its length byte, then the bytes.
        const auto* n = static_cast<const unsigned char*>(elem);
        return OraNumberToText(n + 1, std::min<int>(n[0], 21));
    }
    case OraType::BINARY_FLOAT: { float v; std::memcpy(&v, elem, sizeof v); return double(v); }
    case OraType::BINARY_DOUBLE: { double v; std::memcpy(&v, elem, sizeof v); return v; }
    case OraType::DATE: {
        OCIDate d;
        std::memcpy(&d, elem, sizeof d);
        const ub1 bytes[7] = {ub1(d.Year / 100 + 100), ub1(d.Year % 100 + 100), d.Month, d.Day,
                              ub1(d.Hour + 1), ub1(d.Minute + 1), ub1(d.Second + 1)};
        return OciDateToValue(bytes);
    }
    case OraType::TIMESTAMP:
    case OraType::TIMESTAMP_TZ:
    case OraType::TIMESTAMP_LTZ:
        return OciTimestampToValue(c, *static_cast<OCIDateTime**>(elem), e.TypeCode, e.Scale);
    case OraType::INTERVAL_YM:
    case OraType::INTERVAL_DS:
        return OciIntervalToText(c, *static_cast<OCIInterval**>(elem), e.TypeCode, e.Precision, e.Scale);
    case OraType::RAW: {
        const OCIRaw* raw = *static_cast<OCIRaw**>(elem);
        return QByteArray(reinterpret_cast<const char*>(c.Api.OCIRawPtr(c.Env, raw)),
                          qsizetype(c.Api.OCIRawSize(c.Env, raw)));
    }
    default: {
        const OCIString* s = *static_cast<OCIString**>(elem);
        return rtl::Utf8Value(reinterpret_cast<const char*>(c.Api.OCIStringPtr(c.Env, s)),
                              qsizetype(c.Api.OCIStringSize(c.Env, s)));
    }
    }
}

} // namespace

TOciCollectionType::TOciCollectionType(TOciContext& context, OCIType* tdo)
    : Context(context), Session(context.SessionSerial), Tdo(tdo)
{
}

TOciCollectionType::~TOciCollectionType()
{
    if (Tdo && SessionLasts(Context, Session)) Context.Api.OCIObjectUnpin(Context.Env, Context.Err, Tdo);
}

TOciCollectionTypeRef DescribeCollectionColumn(TOciContext& c, TOraColumn& column)
{
    const QByteArray schema = column.SchemaName.toUtf8();
    const QByteArray name = column.TypeName.toUtf8();
    auto named = [&](const rtl::EOraError& e) {
        const QString type = column.SchemaName.isEmpty() ? column.TypeName : column.SchemaName + u'.' + column.TypeName;
        return rtl::EOraError(e.Code(), QStringLiteral("%1\n(describing the type %2 of column %3)")
                                            .arg(e.Message(), type, column.Name));
    };
    TOciCollectionTypeRef type;
    OCIDescribe* describe = nullptr;
    try {
        OCIType* tdo = nullptr;
        c.Check(c.Api.OCITypeByName(c.Env, c.Err, c.Svc, reinterpret_cast<const OraText*>(schema.constData()),
                                    ub4(schema.size()), reinterpret_cast<const OraText*>(name.constData()),
                                    ub4(name.size()), nullptr, 0, OCI_DURATION_SESSION, OCI_TYPEGET_ALL, &tdo),
                "OCITypeByName");
        type = std::make_shared<TOciCollectionType>(c, tdo);
        describe = static_cast<OCIDescribe*>(c.AllocHandle(OCI_HTYPE_DESCRIBE));
        c.Check(c.Api.OCIDescribeAny(c.Svc, c.Err, tdo, 0, OCI_OTYPE_PTR, ub1(OCI_DEFAULT), OCI_PTYPE_TYPE, describe),
                "OCIDescribeAny");
        void* param = nullptr;
        c.Check(c.Api.OCIAttrGet(describe, OCI_HTYPE_DESCRIBE, &param, nullptr, OCI_ATTR_PARAM, c.Err),
                "OCIAttrGet(describe parameter)");
        auto get = [&](void* p, auto zero, ub4 attribute, const char* what) {
            decltype(zero) value = zero;
            c.Check(c.Api.OCIAttrGet(p, OCI_DTYPE_PARAM, &value, nullptr, attribute, c.Err), what);
            return value;
        };
        if (get(param, OCITypeCode(0), OCI_ATTR_TYPECODE, "OCIAttrGet(type code)") != OCI_TYPECODE_NAMEDCOLLECTION) {
            type.reset();
        } else {
            void* element = get(param, static_cast<void*>(nullptr), OCI_ATTR_COLLECTION_ELEMENT,
                                "OCIAttrGet(collection element)");
            // Explicit describes give the precision in one byte.
            if (!ElementColumn(get(element, OCITypeCode(0), OCI_ATTR_TYPECODE, "OCIAttrGet(element type code)"),
                               get(element, ub2(0), OCI_ATTR_DATA_SIZE, "OCIAttrGet(element size)"),
                               get(element, ub1(0), OCI_ATTR_PRECISION, "OCIAttrGet(element precision)"),
                               get(element, sb1(0), OCI_ATTR_SCALE, "OCIAttrGet(element scale)"),
                               get(element, ub1(0), OCI_ATTR_CHARSET_FORM, "OCIAttrGet(element form)") == SQLCS_NCHAR,
                               type->Element))
                type.reset();
        }
    } catch (const rtl::EOraError& e) {
        if (describe) c.Api.OCIHandleFree(describe, OCI_HTYPE_DESCRIBE);
        throw named(e);
    }
    c.Api.OCIHandleFree(describe, OCI_HTYPE_DESCRIBE);
    if (type) column.TypeCode = OraType::NAMED_COLLECTION;
    return type;
}

void TOciObjectDefine::Define(TOciContext& c, OCIStmt* stmt, ub4 position, int rows, OCIDefine** define)
{
    // Null pointers: OCI allocates the instances (and their indicators) on the first fetch.
    Instances.assign(size_t(rows), nullptr);
    Indicators.assign(size_t(rows), nullptr);
    c.Check(c.Api.OCIDefineByPos2(stmt, define, c.Err, position, Instances.data(), sb8(sizeof(void*)), SQLT_NTY,
                                  nullptr, nullptr, nullptr, OCI_DEFAULT),
            "OCIDefineByPos2");
    c.Check(c.Api.OCIDefineObject(*define, c.Err, Type->Tdo, Instances.data(), nullptr, Indicators.data(), nullptr),
            "OCIDefineObject");
}

namespace {

// The elements of an instance of the type; null for none or a null collection.
QVariant CollectionValue(TOciContext& c, const TOciCollectionType& type, const OCIColl* coll, const OCIInd* ind)
{
    if (!coll || (ind && *ind == OCI_IND_NULL)) return QVariant();
    sb4 size = 0;
    c.Check(c.Api.OCICollSize(c.Env, c.Err, coll, &size), "OCICollSize");
    auto value = std::make_shared<TOraCollection>();
    value->Element = type.Element;
    value->Items.reserve(size_t(std::max(size, 0)));
    for (sb4 i = 0; i < size; ++i) {
        boolean exists = 0;
        void* elem = nullptr;
        void* elemInd = nullptr;
        c.Check(c.Api.OCICollGetElem(c.Env, c.Err, coll, i, &exists, &elem, &elemInd), "OCICollGetElem");
        if (!exists) continue;       // a nested table's deleted element leaves a gap, not a row
        if (!elem || (elemInd && *static_cast<const OCIInd*>(elemInd) == OCI_IND_NULL))
            value->Items.emplace_back();
        else
            value->Items.push_back(ElementValue(c, type.Element, elem));
    }
    return QVariant::fromValue<TOraCollectionRef>(value);
}

} // namespace

QVariant TOciObjectDefine::Value(TOciContext& c, int row) const
{
    return CollectionValue(c, *Type, static_cast<const OCIColl*>(Instances[size_t(row)]),
                           static_cast<const OCIInd*>(Indicators[size_t(row)]));
}

void TOciObjectBind::Prepare(TOciContext& c, const QString& typeName)
{
    TOraColumn column;
    column.Name = typeName;
    const qsizetype dot = typeName.indexOf(u'.');
    column.SchemaName = dot < 0 ? QString() : typeName.left(dot).toUpper();
    column.TypeName = (dot < 0 ? typeName : typeName.mid(dot + 1)).toUpper();
    Type = DescribeCollectionColumn(c, column);
    if (!Type)
        throw rtl::EOraError(3001, QStringLiteral("ORA-03001: unimplemented feature: an output bind of %1, which is no collection of scalars")
                                       .arg(typeName));
    c.Check(c.Api.OCIObjectNew(c.Env, c.Err, c.Svc, OCI_TYPECODE_NAMEDCOLLECTION, Type->Tdo, nullptr, OCI_DURATION_SESSION, 1,
                               &Instance),
            "OCIObjectNew");
}

void TOciObjectBind::Bind(TOciContext& c, OCIBind* bind)
{
    c.Check(c.Api.OCIBindObject(bind, c.Err, Type->Tdo, &Instance, nullptr, &Indicator, nullptr), "OCIBindObject");
}

QVariant TOciObjectBind::Value(TOciContext& c) const
{
    const QVariant v = CollectionValue(c, *Type, static_cast<const OCIColl*>(Instance), static_cast<const OCIInd*>(Indicator));
    if (!v.isValid()) return v;
    QVariantList items;
    for (const QVariant& item : v.value<TOraCollectionRef>()->Items) items << item;
    return items;
}

void TOciObjectBind::Free(TOciContext& c)
{
    if (Instance && Type && SessionLasts(c, Type->Session)) c.Api.OCIObjectFree(c.Env, c.Err, Instance, OCI_OBJECTFREE_FORCE);
    Instance = nullptr;
}

void TOciObjectDefine::Free(TOciContext& c)
{
    if (Type && SessionLasts(c, Type->Session))
        for (void* instance : Instances)
            if (instance) c.Api.OCIObjectFree(c.Env, c.Err, instance, OCI_OBJECTFREE_FORCE);
    Instances.clear();
    Indicators.clear();
}

} // namespace dac::oci
