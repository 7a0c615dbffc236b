// The fake client library: named types and the object cache. Types are looked up by name and
// pinned for the session, described explicitly, defined for fetches as objects, and the fetched
// collection instances read element by element. Instances and pins of a session go with its end;
// freeing or unpinning what the cache no longer has fails and is counted (BadFrees).

#include "FakeOciHandles.h"

#include "platform/dac/oci/OciNumber.h"

#include <cstring>

using namespace fakeoci::impl;

namespace fakeoci::impl {

// A pinned type descriptor: one per type and session, with its pin count.
struct FType : FHandle {
    FType() : FHandle(fakeoci::kLiveTypes) {}
    QString Key;
    // This field hides FHandle::Type, the handle's type number, so code that wants the number has
    // to read it through an FHandle pointer, as LiveType does.
    fakeoci::TType Type;
    FSession* Owner = nullptr;
    // Moves in step with F().Pins: OCITypeByName raises both, OCIObjectUnpin lowers both, and
    // EndObjects takes what is left here off the total.
    int Pins = 0;
};

// A string or raw of the object cache.
struct FString : FHandle {
    FString() : FHandle(0x10003) {}
    QByteArray Bytes;
};

// One element of a collection instance: the value itself (numbers, floats, dates) or a pointer to
// its handle (strings, raws, datetimes, intervals), as OCICollGetElem gives them.
struct FElem {
    OCIInd Ind = OCI_IND_NOTNULL;
    // Aligned to 8 because callers get this address and read a double, float, date or number in
    // place.
    alignas(8) unsigned char Data[24] = {};
    // OCICollGetElem hands out the address of this field, so the caller reaches the handle through
    // one more dereference.
    void* Ptr = nullptr;
    // Also the switch between the two forms: when set, OCICollGetElem gives Ptr, otherwise Data.
    std::unique_ptr<FHandle> Owned;
};

// A collection instance is listed both in its session's Instances, which decides when it is
// deleted, and in Objects, which decides whether a pointer to it is accepted. Both entries must be
// added and removed together.
struct FColl : FHandle {
    FColl() : FHandle(fakeoci::kLiveCollections) {}
    FSession* Owner = nullptr;
    QString Key;
    OCIInd Ind = OCI_IND_NULL;
    // Held by pointer so that growth of the vector leaves the elements' addresses, which callers
    // hold, unchanged.
    std::vector<std::unique_ptr<FElem>> Items;
};

namespace {

// Everything of the object cache alive now (type descriptors and instances).
std::set<const void*>& Objects()
{
    // Never destroyed, as the library's record: frees come from the driver registry at exit.
    static auto* objects = new std::set<const void*>;
    // The set has no lock of its own; the exported functions that use it take F().Lock first.
    return *objects;
}

FType* LiveType(const void* p)
{
    // Membership is tested before the pointer is read, so a stale address is rejected without
    // touching freed memory. The type number then tells a descriptor from an instance, as both
    // share the set.
    return p && Objects().count(p) && static_cast<const FHandle*>(p)->Type == fakeoci::kLiveTypes
               ? static_cast<FType*>(const_cast<void*>(p)) : nullptr;
}

FColl* LiveColl(const void* p)
{
    return p && Objects().count(p) && static_cast<const FHandle*>(p)->Type == fakeoci::kLiveCollections
               ? static_cast<FColl*>(const_cast<void*>(p)) : nullptr;
}

sword BadObject(OCIError* err)
{
    // OCICollSize and OCICollGetElem fail through here too, so reading an instance that is gone
    // also raises the count.
    ++F().BadFrees;
    return Fail(err, 21710, QStringLiteral("ORA-21710: argument is expecting a valid memory address of an object"));
}

sword IllegalAttribute(OCIError* err) { return Fail(err, 24315, QStringLiteral("ORA-24315: illegal attribute type")); }

// Gives the same "SCHEMA.NAME" key that OCITypeByName builds from its arguments, such as HR.NUMS.
// Keys are compared exactly, including case.
QString KeyOf(const fakeoci::TColumn& c) { return c.SchemaName + u'.' + c.TypeName; }

// An element in its object-cache form from the script's form.
std::unique_ptr<FElem> MakeElem(const fakeoci::TType& t, const QVariant& v)
{
    auto e = std::make_unique<FElem>();
    // A null element keeps zeroed Data and no handle; only its indicator tells it from a real
    // value.
    if (!v.isValid() || v.isNull()) {
        e->Ind = OCI_IND_NULL;
        return e;
    }
    auto handle = [&](FHandle* h) {
        e->Owned.reset(h);
        e->Ptr = h;
    };
    switch (t.Element) {
    case OCI_TYPECODE_NUMBER: case OCI_TYPECODE_INTEGER: case OCI_TYPECODE_FLOAT: case OCI_TYPECODE_DECIMAL:
    case OCI_TYPECODE_SMALLINT: case OCI_TYPECODE_REAL: case OCI_TYPECODE_DOUBLE: {
        // The number is stored with its length in front: 100, which is the two bytes C2 02 in
        // Oracle's format, becomes 02 C2 02 in Data.
        QByteArray bytes;
        dac::oci::TextToOraNumber(v.toString(), bytes);
        e->Data[0] = ub1(bytes.size());
        std::memcpy(e->Data + 1, bytes.constData(), size_t(bytes.size()));
        break;
    }
    // BINARY_FLOAT and BINARY_DOUBLE are kept as native values, while the REAL and DOUBLE type
    // codes above are Oracle numbers.
    case OCI_TYPECODE_BFLOAT: { const float f = float(v.toDouble()); std::memcpy(e->Data, &f, sizeof f); break; }
    case OCI_TYPECODE_BDOUBLE: { const double d = v.toDouble(); std::memcpy(e->Data, &d, sizeof d); break; }
    case OCI_TYPECODE_DATE: {
        // Only a parsing aid that dies with this block; the fields are copied into an OCIDate,
        // which has no place for a fraction or a zone.
        FDateTime dt(0);
        ParseDateTime(v.toString(), dt);
        const OCIDate d{sb2(dt.Year), ub1(dt.Month), ub1(dt.Day), ub1(dt.Hour), ub1(dt.Minute), ub1(dt.Second)};
        std::memcpy(e->Data, &d, sizeof d);
        break;
    }
    case OCI_TYPECODE_TIMESTAMP: case OCI_TYPECODE_TIMESTAMP_TZ: case OCI_TYPECODE_TIMESTAMP_LTZ: {
        // All three timestamp kinds share one descriptor type, so they are counted together in
        // Live; a zone stays in the descriptor's own field.
        auto* dt = new FDateTime(OCI_DTYPE_TIMESTAMP);
        ParseDateTime(v.toString(), *dt);
        handle(dt);
        break;
    }
    case OCI_TYPECODE_INTERVAL_YM: case OCI_TYPECODE_INTERVAL_DS: {
        auto* iv = new FInterval(t.Element == OCI_TYPECODE_INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS);
        iv->Text = v.toString();
        handle(iv);
        break;
    }
    // Every other element code is treated as a byte string. Text is kept as UTF-8, national or
    // not, and a RAW keeps its bytes as they are.
    default: {
        auto* s = new FString;
        s->Bytes = t.Element == OCI_TYPECODE_RAW ? v.toByteArray() : v.toString().toUtf8();
        handle(s);
        break;
    }
    }
    return e;
}

} // namespace

// Runs from the destructor of FSession. Objects are taken out of the live set before deletion, so
// a later free or unpin through an old pointer fails in BadObject instead of reaching freed
// memory.
void EndObjects(FSession* session)
{
    for (auto& [key, type] : session->Types) {
        // Pins never given back leave the total here: a type looked up three times and unpinned
        // once still has 2, and F().Pins drops by 2.
        F().Pins -= type->Pins;
        Objects().erase(type);
        delete type;
    }
    session->Types.clear();
    for (FColl* coll : session->Instances) {
        Objects().erase(coll);
        delete coll;
    }
    session->Instances.clear();
}

bool IsCollectionColumn(const fakeoci::TColumn& column)
{
    if (column.Type != OCI_TYPECODE_OBJECT) return false;
    // Uses find, since indexing would add an empty type to the script. A name that is not in Types
    // and an object type (Collection 0) both give false.
    const auto it = F().Types.find(KeyOf(column));
    return it != F().Types.end() && it->second.Collection != 0;
}

sword DescribedAttr(FParam* p, ub4 attribute, void* value, ub4* size, OCIError* err)
{
    // Writes exactly as many bytes as the type cast to at each call, so those casts fix the width
    // of the caller's variable. A scale of -2 goes out as one signed byte, and bytes beyond it in
    // a wider variable stay unchanged.
    auto put = [&](auto v) { std::memcpy(value, &v, sizeof v); if (size) *size = sizeof v; return OCI_SUCCESS; };
    const fakeoci::TType& t = p->Type;
    if (!p->Element) {
        switch (attribute) {
        case OCI_ATTR_TYPECODE: return put(OCITypeCode(t.Collection ? OCI_TYPECODE_NAMEDCOLLECTION : OCI_TYPECODE_OBJECT));
        case OCI_ATTR_COLLECTION_TYPECODE:
            if (!t.Collection) return IllegalAttribute(err);
            return put(OCITypeCode(t.Collection));
        case OCI_ATTR_COLLECTION_ELEMENT:
            // The element parameter is lent: it belongs to p and dies with it. Size is not set for
            // it.
            if (!t.Collection) return IllegalAttribute(err);
            *static_cast<void**>(value) = p->Child.get();
            return OCI_SUCCESS;
        default: return IllegalAttribute(err);
        }
    }
    // An explicit describe gives the precision in one byte.
    switch (attribute) {
    case OCI_ATTR_TYPECODE: return put(OCITypeCode(t.Element));
    case OCI_ATTR_DATA_SIZE: return put(ub2(t.Size));
    case OCI_ATTR_PRECISION: return put(ub1(t.Precision));
    case OCI_ATTR_SCALE: return put(sb1(t.Scale));
    case OCI_ATTR_CHARSET_FORM: return put(ub1(t.National ? SQLCS_NCHAR : SQLCS_IMPLICIT));
    case OCI_ATTR_NUM_ELEMS: return put(ub4(t.Limit));
    default: return IllegalAttribute(err);
    }
}

// Needs a define made as SQLT_NTY and then completed by OCIDefineObject. The type given there must
// have the column's key: a define for HR.NUMS refuses a column of HR.NAMES with ORA-00932.
sword PutObject(const fakeoci::TColumn& column, const QVariant& value, FDefine& d, ub4 row, FSvc* svc, OCIError* err)
{
    const QString key = KeyOf(column);
    if (d.Dty != SQLT_NTY)
        return Fail(err, 932, QStringLiteral("ORA-00932: inconsistent datatypes: expected CHAR got %1").arg(key));
    if (!d.Type || !d.Instances) return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (d.Type->Key != key || !d.Type->Type.Collection)
        return Fail(err, 932, QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2").arg(d.Type->Key, key));
    // A live instance left in the slot by an earlier fetch is filled again. A null slot, or one
    // whose instance was freed, gets a new instance.
    FColl* coll = LiveColl(d.Instances[row]);
    if (!coll) {
        // OCI allocates the row's instance in the session's cache on the first fetch into it.
        coll = new FColl;
        coll->Owner = svc->Session;
        coll->Key = key;
        svc->Session->Instances.insert(coll);
        Objects().insert(coll);
        d.Instances[row] = coll;
    }
    // The indicator lies inside the instance, so this pointer is good only as long as the instance
    // lives.
    if (d.Indicators) d.Indicators[row] = &coll->Ind;
    // Destroys the previous row's elements, and with them whatever OCICollGetElem returned for
    // this instance before.
    coll->Items.clear();
    // A null collection and an empty one differ: an empty list gives OCI_IND_NOTNULL with size 0,
    // an invalid QVariant gives OCI_IND_NULL. Both have no items.
    const bool null = !value.isValid() || value.isNull();
    coll->Ind = null ? OCI_IND_NULL : OCI_IND_NOTNULL;
    if (!null)
        for (const QVariant& item : value.toList()) coll->Items.push_back(MakeElem(d.Type->Type, item));
    return OCI_SUCCESS;
}

sword PutBoundObject(const QVariant& value, FBind& b, OCIError* err)
{
    // Unlike a fetch, an output bind never allocates. The pointer is read from the caller's
    // variable at this moment, so that variable must still hold a live instance.
    FColl* coll = b.Instance ? LiveColl(*b.Instance) : nullptr;
    if (!b.ObjectType || !coll) return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (b.Indicator) *b.Indicator = &coll->Ind;
    coll->Items.clear();
    const bool null = !value.isValid() || value.isNull();
    coll->Ind = null ? OCI_IND_NULL : OCI_IND_NOTNULL;
    if (!null)
        for (const QVariant& item : value.toList()) coll->Items.push_back(MakeElem(b.ObjectType->Type, item));
    return OCI_SUCCESS;
}

} // namespace fakeoci::impl

extern "C" {

// The new instance starts null and without elements and belongs to the session. It copies the
// type's key and takes no pin on the descriptor.
sword OCIObjectNew(OCIEnv*, OCIError* err, const OCISvcCtx* svcHandle, OCITypeCode, OCIType* tdo, void*, ub2, boolean,
                   void** instance)
{
    std::lock_guard l(F().Lock);
    auto* svc = reinterpret_cast<FSvc*>(const_cast<OCISvcCtx*>(svcHandle));
    FType* type = LiveType(tdo);
    if (!type || !instance) return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (!svc->Session) return Fail(err, 1012, QStringLiteral("ORA-01012: not logged on"));
    // Recorded after the checks, so a refused call leaves no line in Calls; OCITypeByName records
    // before its checks.
    F().Calls << QStringLiteral("OCIObjectNew %1").arg(type->Key);
    auto* coll = new FColl;
    coll->Owner = svc->Session;
    coll->Key = type->Key;
    svc->Session->Instances.insert(coll);
    Objects().insert(coll);
    *instance = coll;
    return OCI_SUCCESS;
}

sword OCIBindObject(OCIBind* bind, OCIError* err, const OCIType* tdo, void** values, ub4*, void** indicators, ub4*)
{
    std::lock_guard l(F().Lock);
    auto* b = reinterpret_cast<FBind*>(bind);
    FType* type = LiveType(tdo);
    // The instance must exist before it is bound, whereas OCIDefineObject takes empty slots that
    // the fetch fills.
    if (!type || !values || !LiveColl(*values))
        return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (b->Dty != SQLT_NTY) return Fail(err, 24304, QStringLiteral("ORA-24304: datatype not allowed for this call"));
    F().Calls << QStringLiteral("OCIBindObject %1 %2").arg(b->Name, type->Key);
    b->ObjectType = type;
    // Keeps the addresses of the caller's pointers, not the pointers themselves, so those
    // variables must stay in place until PutBoundObject has used them.
    b->Instance = values;
    b->Indicator = indicators;
    return OCI_SUCCESS;
}

sword OCITypeByName(OCIEnv*, OCIError* err, const OCISvcCtx* svcHandle, const OraText* schema, ub4 schemaLen,
                    const OraText* name, ub4 nameLen, const OraText*, ub4, ub2, int, OCIType** tdo)
{
    std::lock_guard l(F().Lock);
    auto* svc = reinterpret_cast<FSvc*>(const_cast<OCISvcCtx*>(svcHandle));
    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(schema), int(schemaLen)) + u'.'
                        + QString::fromUtf8(reinterpret_cast<const char*>(name), int(nameLen));
    F().Calls << QStringLiteral("OCITypeByName %1").arg(key);
    sword rc;
    if (Gone(svc, err, rc)) return rc;
    if (!svc->Session) return Fail(err, 1012, QStringLiteral("ORA-01012: not logged on"));
    const auto it = F().Types.find(key);
    if (it == F().Types.end())
        return Fail(err, 4043, QStringLiteral("ORA-04043: object %1 does not exist").arg(key));
    // A reference to the session's map entry: the first lookup of a name creates it as null and
    // fills it below, and later lookups return the same descriptor with one more pin.
    FType*& type = svc->Session->Types[key];
    if (!type) {
        type = new FType;
        type->Key = key;
        // A copy, so changing or clearing the script's Types does not alter a descriptor the
        // session already holds.
        type->Type = it->second;
        type->Owner = svc->Session;
        Objects().insert(type);
    }
    ++type->Pins;
    ++F().Pins;
    *tdo = reinterpret_cast<OCIType*>(type);
    return OCI_SUCCESS;
}

sword OCIObjectUnpin(OCIEnv*, OCIError* err, void* object)
{
    std::lock_guard l(F().Lock);
    FType* type = LiveType(object);
    // One unpin too many on a live descriptor counts as a bad free, just like an unknown pointer.
    if (!type || type->Pins == 0) return BadObject(err);
    // At zero pins the descriptor still stays in the session, and a later OCITypeByName returns
    // the same address.
    --type->Pins;
    --F().Pins;
    return OCI_SUCCESS;
}

sword OCIObjectFree(OCIEnv*, OCIError* err, void* instance, ub2)
{
    std::lock_guard l(F().Lock);
    FColl* coll = LiveColl(instance);
    if (!coll) return BadObject(err);
    // Without this the session's end would delete the instance a second time.
    coll->Owner->Instances.erase(coll);
    Objects().erase(coll);
    delete coll;
    return OCI_SUCCESS;
}

sword OCIDescribeAny(OCISvcCtx* svcHandle, OCIError* err, void* object, ub4, ub1 objectKind, ub1, ub1 parameterType,
                     OCIDescribe* describe)
{
    std::lock_guard l(F().Lock);
    sword rc;
    if (Gone(reinterpret_cast<FSvc*>(svcHandle), err, rc)) return rc;
    FType* type = LiveType(object);
    if (objectKind != OCI_OTYPE_PTR || !type)
        return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (parameterType != OCI_PTYPE_TYPE && parameterType != 0)
        return Fail(err, 4043, QStringLiteral("ORA-04043: object %1 does not exist").arg(type->Key));
    F().Calls << QStringLiteral("OCIDescribeAny %1").arg(type->Key);
    auto* d = reinterpret_cast<FDescribe*>(describe);
    // Replaces the result of an earlier describe on this handle, which ends the parameters
    // obtained from it.
    d->Param = std::make_unique<FParam>();
    d->Param->Described = true;
    d->Param->Type = type->Type;
    // The child carries the same TType; its Element flag makes DescribedAttr answer for the
    // element. An object type gets a child as well, but DescribedAttr refuses to give it out.
    d->Param->Child = std::make_unique<FParam>();
    d->Param->Child->Described = true;
    d->Param->Child->Element = true;
    d->Param->Child->Type = type->Type;
    return OCI_SUCCESS;
}

sword OCIDefineObject(OCIDefine* define, OCIError* err, const OCIType* tdo, void** values, ub4*, void** indicators, ub4*)
{
    std::lock_guard l(F().Lock);
    auto* d = reinterpret_cast<FDefine*>(define);
    FType* type = LiveType(tdo);
    if (!type || !values) return Fail(err, 21560, QStringLiteral("ORA-21560: argument 3 is null, invalid, or out of range"));
    if (d->Dty != SQLT_NTY) return Fail(err, 24304, QStringLiteral("ORA-24304: datatype not allowed for this call"));
    F().Calls << QStringLiteral("OCIDefineObject %1").arg(type->Key);
    // The scripted failure comes after the call is recorded and before the define is changed, so
    // the define keeps its former state.
    if (F().DefineObjectError) return Fail(err, F().DefineObjectError);
    d->Type = type;
    d->Instances = values;
    d->Indicators = indicators;
    return OCI_SUCCESS;
}

sword OCICollSize(OCIEnv*, OCIError* err, const OCIColl* collection, sb4* size)
{
    std::lock_guard l(F().Lock);
    FColl* coll = LiveColl(collection);
    // The size counts null elements too, and is 0 for a null collection.
    if (!coll) return BadObject(err);
    *size = sb4(coll->Items.size());
    return OCI_SUCCESS;
}

sword OCICollGetElem(OCIEnv*, OCIError* err, const OCIColl* collection, sb4 index, boolean* exists, void** elem,
                     void** elemInd)
{
    std::lock_guard l(F().Lock);
    FColl* coll = LiveColl(collection);
    if (!coll) return BadObject(err);
    // Indexes start at 0: with three elements, 0 to 2 exist, and 3 succeeds with exists 0 and elem
    // left unset. The sign is tested first because a negative index would become huge as size_t.
    if (index < 0 || size_t(index) >= coll->Items.size()) {
        *exists = 0;
        return OCI_SUCCESS;
    }
    // A null element has no handle, so even a string element yields the address of Data then;
    // callers have to check the indicator before using elem.
    FElem& e = *coll->Items[size_t(index)];
    *exists = 1;
    *elem = e.Owned ? static_cast<void*>(&e.Ptr) : static_cast<void*>(e.Data);
    if (elemInd) *elemInd = &e.Ind;
    return OCI_SUCCESS;
}

// Strings are not in the live set, so nothing is checked here: the handle must come from an
// element whose collection has not been freed or refilled.
OraText* OCIStringPtr(OCIEnv*, const OCIString* string)
{
    return reinterpret_cast<OraText*>(reinterpret_cast<FString*>(const_cast<OCIString*>(string))->Bytes.data());
}

ub4 OCIStringSize(OCIEnv*, const OCIString* string)
{
    // Bytes of UTF-8, not characters: "é" counts as 2.
    return ub4(reinterpret_cast<const FString*>(string)->Bytes.size());
}

// A raw element is an FString as well, so the lifetime rule of OCIStringPtr holds here too.
ub1* OCIRawPtr(OCIEnv*, const OCIRaw* raw)
{
    return reinterpret_cast<ub1*>(reinterpret_cast<FString*>(const_cast<OCIRaw*>(raw))->Bytes.data());
}

ub4 OCIRawSize(OCIEnv*, const OCIRaw* raw)
{
    return ub4(reinterpret_cast<const FString*>(raw)->Bytes.size());
}

} // extern "C"
