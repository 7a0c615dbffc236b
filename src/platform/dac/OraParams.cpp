#include "platform/dac/OraParams.h"

#include "platform/dac/OraCollection.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraTextList.h"

#include <QHash>
#include <QSet>

namespace dac {

using namespace db;

namespace {

// Parameters by name without regard to case, the first of a name winning as
// FindParam does: texts with many thousands of binds stay linear.
QHash<QString, TOraParam*> ParamsByName(const TOraParams& params)
{
    QHash<QString, TOraParam*> index;
    index.reserve(params.Count());
    for (int i = 0; i < params.Count(); ++i) {
        const QString key = rtl::CaseInsensitiveKey(params[i]->Name());
        if (!index.contains(key)) index.insert(key, params[i]);
    }
    return index;
}

} // namespace

TOraParam::TOraParam(TParams* owner, const QString& name, TParamType paramType)
    : TParam(owner, name, paramType)
{
}

void TOraParam::SetLength(int value)
{
    FLength = value < 1 ? 1 : value;
    if (FLength == 1) FItems.clear();
    else {
        while (FItems.size() > FLength) FItems.removeLast();
        while (FItems.size() < FLength) FItems.append(QVariant());
    }
}

QVariant TOraParam::ItemValue(int index) const
{
    if (FLength == 1 && index == 1) return Value();
    if (index < 1 || index > FItems.size())
        throw EDatabaseError(QStringLiteral("Parameter '%1': item %2 out of bounds").arg(FName).arg(index));
    return FItems.at(index - 1);
}

void TOraParam::SetItemValue(int index, const QVariant& value)
{
    if (FLength == 1 && index == 1) { SetValue(value); return; }
    if (index < 1 || index > FItems.size())
        throw EDatabaseError(QStringLiteral("Parameter '%1': item %2 out of bounds").arg(FName).arg(index));
    FItems[index - 1] = value;
    FBound = true;
}

void TOraParam::SetAsClob(const QString& v)
{
    SetDataType(ftOraClob);
    SetValue(v);
}

void TOraParam::SetAsBlob(const QByteArray& v)
{
    SetDataType(ftOraBlob);
    SetValue(v);
}

TOraCursorRef TOraParam::AsCursor() const
{
    const QVariant v = Value();
    if (v.metaType() == QMetaType::fromType<TOraCursorRef>()) return v.value<TOraCursorRef>();
    return nullptr;
}

void TOraParam::SetAsCursor(const TOraCursorRef& cursor)
{
    SetDataType(ftCursor);
    SetValue(cursor ? QVariant::fromValue(cursor) : QVariant());
}

void TOraParam::Clear()
{
    TParam::Clear();
    FLob.reset();
    for (auto& item : FItems) item = QVariant();
}

void TOraParam::Assign(const TParam& source)
{
    TParam::Assign(source);
    if (const auto* o = dynamic_cast<const TOraParam*>(&source)) {
        FNational = o->FNational;
        FLength = o->FLength;
        FItems = o->FItems;
        FLob = o->FLob;
        FCollectionType = o->FCollectionType;
    }
}

int TOraParam::OraTypeOf(TFieldType type, const QVariant& value)
{
    switch (type) {
    case ftFixedChar: case ftFixedWideChar: return OraType::CHAR;
    case ftMemo: case ftWideMemo: case ftFmtMemo: case ftOraClob: case ftOraXML: return OraType::CLOB;
    case ftOraLong: return OraType::LONG;
    case ftBlob: case ftGraphic: case ftOraBlob: case ftTypedBinary: case ftParadoxOle:
    case ftDBaseOle: return OraType::BLOB;
    case ftOraLongRaw: return OraType::LONG_RAW;
    case ftBytes: case ftVarBytes: case ftOraRaw: return OraType::RAW;
    case ftOraBFile: return OraType::BFILE;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
    case ftShortint: case ftByte: case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
    case ftExtended: case ftSingle: case ftOraNumber: return OraType::NUMBER;
    case ftBoolean: return OraType::BOOLEAN;
    case ftDate: case ftTime: case ftDateTime: return OraType::DATE;
    case ftTimeStamp: case ftOraTimeStamp: return OraType::TIMESTAMP;
    case ftOraTimeStampTZ: case ftTimeStampOffset: return OraType::TIMESTAMP_TZ;
    case ftOraIntervalYM: return OraType::INTERVAL_YM;
    case ftOraInterval: case ftOraIntervalDS: return OraType::INTERVAL_DS;
    case ftCursor: return OraType::CURSOR;
    case ftUnknown:
        switch (value.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
            return OraType::NUMBER;
        case QMetaType::QDateTime: case QMetaType::QDate: return OraType::DATE;
        case QMetaType::QByteArray: return OraType::RAW;
        case QMetaType::Bool: return OraType::BOOLEAN;
        default:
            if (value.metaType() == QMetaType::fromType<TOraCursorRef>()) return OraType::CURSOR;
            if (db::IsCalendarValue(value)) {
                const auto k = value.value<db::TCalendarValue>().Kind();
                return k == db::TCalendarValue::ckDate ? OraType::DATE
                       : k == db::TCalendarValue::ckTimestamp ? OraType::TIMESTAMP
                       : k == db::TCalendarValue::ckTimestampTz ? OraType::TIMESTAMP_TZ
                                                                : OraType::TIMESTAMP_LTZ;
            }
            return OraType::VARCHAR2;
        }
    default:
        return OraType::VARCHAR2;
    }
}

TFieldType TOraParam::FieldTypeOf(int oraType)
{
    switch (oraType) {
    case OraType::CHAR: return ftFixedChar;
    case OraType::NUMBER: return ftOraNumber;
    case OraType::INTEGER: return ftLargeint;
    case OraType::BINARY_FLOAT: case OraType::BINARY_DOUBLE: return ftFloat;
    case OraType::LONG: return ftOraLong;
    case OraType::DATE: return ftDateTime;
    case OraType::RAW: return ftOraRaw;
    case OraType::LONG_RAW: return ftOraLongRaw;
    case OraType::ROWID: case OraType::UROWID: return ftOraRowId;
    case OraType::CLOB: return ftOraClob;
    case OraType::BLOB: return ftOraBlob;
    case OraType::BFILE: return ftOraBFile;
    case OraType::CURSOR: return ftCursor;
    case OraType::TIMESTAMP: return ftOraTimeStamp;
    case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ: return ftOraTimeStampTZ;
    case OraType::INTERVAL_YM: return ftOraIntervalYM;
    case OraType::INTERVAL_DS: return ftOraIntervalDS;
    case OraType::BOOLEAN: return ftBoolean;
    default: return ftString;
    }
}

namespace {

// A parameter value in the form the driver expects for the bind type.
QVariant BindValue(int oraType, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (oraType) {
    case OraType::VARCHAR2: case OraType::CHAR: case OraType::LONG: case OraType::CLOB:
    case OraType::INTERVAL_YM: case OraType::INTERVAL_DS:
        if (v.typeId() == QMetaType::QString) return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    case OraType::NUMBER:
        if (v.typeId() == QMetaType::Bool) return qlonglong(v.toBool() ? 1 : 0);
        return v;
    case OraType::DATE: case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ: {
        // Every date and time travels as a calendar value of the bind's kind.
        using db::TCalendarValue;
        const TCalendarValue::TKind kind = oraType == OraType::DATE ? TCalendarValue::ckDate
                                           : oraType == OraType::TIMESTAMP ? TCalendarValue::ckTimestamp
                                           : oraType == OraType::TIMESTAMP_TZ ? TCalendarValue::ckTimestampTz
                                                                               : TCalendarValue::ckTimestampLtz;
        TCalendarValue c = db::IsCalendarValue(v) ? v.value<TCalendarValue>()
                                                  : TCalendarValue::FromDateTime(db::ValueAsDateTime(v), kind, 3);
        if (!c.IsValid()) return v;
        if (c.Kind() != kind && !(kind == TCalendarValue::ckTimestampTz && c.HasZone())) c = c.WithKind(kind);
        return QVariant::fromValue(c);
    }
    case OraType::RAW: case OraType::LONG_RAW: case OraType::BLOB:
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toByteArray());
    default:
        return v;
    }
}

QVariant OutputValue(TFieldType type, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    bool ok = false;
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftShortint: case ftByte: {
        const int i = v.toInt(&ok);
        return ok ? QVariant(i) : v;
    }
    case ftLargeint: case ftLongWord: case ftAutoInc: {
        const qlonglong i = v.toLongLong(&ok);
        return ok ? QVariant(i) : v;
    }
    case ftFloat: case ftCurrency: case ftExtended: case ftSingle: {
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftOraClob: case ftOraLong:
        return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    default:
        return v;
    }
}

} // namespace

TOraBind TOraParam::MakeBind(bool plsql) const
{
    TOraBind b;
    b.Name = FName;
    switch (FParamType) {
    case ptInput: b.Direction = TOraBindDirection::Input; break;
    case ptOutput: case ptResult: b.Direction = TOraBindDirection::Output; break;
    case ptInputOutput: b.Direction = TOraBindDirection::InputOutput; break;
    default:
        b.Direction = plsql ? TOraBindDirection::InputOutput : TOraBindDirection::Input;
        break;
    }
    if (FLength > 1) {
        QVariant sample;
        for (const auto& item : FItems) if (item.isValid()) { sample = item; break; }
        b.TypeCode = OraTypeOf(FDataType, sample);
        QVariantList items;
        items.reserve(FItems.size());
        for (const auto& item : FItems) items << BindValue(b.TypeCode, item);
        b.Value = items;
        b.IsNull = false;
    } else if (!FCollectionType.isEmpty()) {
        b.TypeCode = OraType::NAMED_COLLECTION;
        b.TypeName = FCollectionType;
        b.Value = b.Direction == TOraBindDirection::Output ? QVariant() : FValue;
        b.IsNull = !b.Value.isValid();
    } else {
        b.TypeCode = OraTypeOf(FDataType, FValue);
        b.Value = b.Direction == TOraBindDirection::Output ? QVariant() : BindValue(b.TypeCode, FValue);
        b.IsNull = !b.Value.isValid();
    }
    b.Size = FSize;
    b.National = FNational;
    return b;
}

void TOraParam::TakeOutput(const TOraBind& bind, const std::function<QVariant(const TOraLobRef&)>& readLob)
{
    if (bind.Direction == TOraBindDirection::Input) return;
    FLob.reset();
    const QVariant& v = bind.Value;
    if (bind.IsNull || !v.isValid()) { FValue = QVariant(); FBound = true; return; }
    if (v.metaType() == QMetaType::fromType<TOraLobRef>()) {
        FLob = v.value<TOraLobRef>();
        FValue = FLob && readLob ? readLob(FLob) : QVariant();
        FBound = true;
        return;
    }
    if (!FCollectionType.isEmpty()) {
        // A collection of texts stays in its compact form; AsCollection reads either.
        FValue = v.metaType() == QMetaType::fromType<TOraTextList>() ? v : QVariant(v.toList());
        FBound = true;
        return;
    }
    if (v.metaType() == QMetaType::fromType<TOraCursorRef>()) {
        if (FDataType == ftUnknown) FDataType = ftCursor;
        FValue = v;
        FBound = true;
        return;
    }
    TParam::SetValue(OutputValue(FDataType, v));
}

// ---------------------------------------------------------------------------------------------

db::TParam* TOraParams::CreateParamObject(const QString& name, TParamType paramType)
{
    return new TOraParam(this, name, paramType);
}

void TOraParams::SetNames(const QStringList& names)
{
    const QHash<QString, TOraParam*> oldByName = ParamsByName(*this);
    std::vector<std::unique_ptr<TOraParam>> kept;
    for (const QString& name : names) {
        auto copy = std::make_unique<TOraParam>(nullptr, name, ptUnknown);
        if (TOraParam* old = oldByName.value(rtl::CaseInsensitiveKey(name))) {
            copy->Assign(*old);
            copy->SetName(name);
        }
        kept.push_back(std::move(copy));
    }
    Clear();
    for (const auto& k : kept) {
        TOraParam* p = CreateParam(k->DataType(), k->Name(), k->ParamType());
        p->Assign(*k);
    }
}

// ---------------------------------------------------------------------------------------------

TMacro* TMacros::FindMacro(const QString& name) const
{
    for (const auto& m : FItems)
        if (m->Name().compare(name, Qt::CaseInsensitive) == 0) return m.get();
    return nullptr;
}

TMacro* TMacros::MacroByName(const QString& name) const
{
    TMacro* m = FindMacro(name);
    if (!m) throw EDatabaseError(QStringLiteral("Macro '%1' not found").arg(name));
    return m;
}

TMacro* TMacros::Add(const QString& name)
{
    FItems.push_back(std::make_unique<TMacro>(name));
    return FItems.back().get();
}

void TMacros::SetNames(const QStringList& names)
{
    QHash<QString, TMacro*> oldByName;
    for (const auto& m : FItems) {
        const QString key = rtl::CaseInsensitiveKey(m->Name());
        if (!oldByName.contains(key)) oldByName.insert(key, m.get());
    }
    std::vector<std::unique_ptr<TMacro>> items;
    QSet<QString> added;
    for (const QString& name : names) {
        const QString key = rtl::CaseInsensitiveKey(name);
        if (added.contains(key)) continue;
        added.insert(key);
        auto m = std::make_unique<TMacro>(name);
        if (TMacro* old = oldByName.value(key)) {
            m->SetValue(old->Value());
            m->SetActive(old->Active());
        }
        items.push_back(std::move(m));
    }
    FItems = std::move(items);
}

QString TMacros::Expand(const QString& sql) const
{
    QHash<QString, const TMacro*> byName;
    for (const auto& m : FItems) {
        const QString key = rtl::CaseInsensitiveKey(m->Name());
        if (!byName.contains(key)) byName.insert(key, m.get());
    }
    return ExpandSqlMacros(sql, [&byName](const QString& name) {
        const TMacro* m = byName.value(rtl::CaseInsensitiveKey(name));
        return m && m->Active() ? m->Value() : QString();
    });
}

// ---------------------------------------------------------------------------------------------

void TOraSqlText::KeepSQL(const QString& text, bool readNames)
{
    FSQL = text;
    if (!readNames) return;
    if (FParamCheck) FParams.SetNames(SqlParamNames(text));
    QStringList macros;
    for (const auto& m : FindSqlMacros(text)) macros << m.Name;
    FMacros.SetNames(macros);
}

TOraBinds TOraSqlText::BindParams(const QString& sql, bool plsql) const
{
    TOraBinds binds;
    const QHash<QString, TOraParam*> byName = ParamsByName(FParams);
    for (const QString& name : SqlParamNames(sql)) {
        if (const TOraParam* p = byName.value(rtl::CaseInsensitiveKey(name))) {
            TOraBind b = p->MakeBind(plsql);
            b.Name = name;
            binds.push_back(std::move(b));
        }
    }
    return binds;
}

void TOraSqlText::TakeOutputParams(const TOraBinds& binds, const std::function<QVariant(const TOraLobRef&)>& readLob)
{
    const QHash<QString, TOraParam*> byName = ParamsByName(FParams);
    for (const auto& b : binds) {
        if (b.Direction == TOraBindDirection::Input) continue;
        if (TOraParam* p = byName.value(rtl::CaseInsensitiveKey(b.Name))) p->TakeOutput(b, readLob);
    }
}

} // namespace dac
