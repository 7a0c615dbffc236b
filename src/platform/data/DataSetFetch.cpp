// The typed fetch path of a dataset: a driver hands each row's cells as numbers, texts and
// dates, and they are packed straight into the records' storage (a TRowArena), without a
// QVariant a cell or an allocation a row. What the typed forms do not fit goes the way of
// AppendFetchedRow (the field's ConvertValue), so both paths store the same values.

#include "platform/data/DB.h"
#include "platform/data/DBInternal.h"
#include "platform/rtl/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <new>

namespace db {

void TDataSet::BindFetchKinds()
{
    FFetchKinds.clear();
    FFetchInPlace = FFetchMap.size() <= size_t(FFields.Count());
    for (size_t i = 0; i < FFetchMap.size(); ++i) {
        const int idx = FFetchMap[i];
        if (idx != int(i)) FFetchInPlace = false;
        TFetchKind kind = TFetchKind::Skip;
        if (idx >= 0) {
            const TFieldType type = FFields[idx]->DataType();
            switch (ValueKindOf(type)) {
            case TValueKind::Text: kind = TFetchKind::Text; break;
            case TValueKind::Decimal: kind = TFetchKind::Decimal; break;
            case TValueKind::Integer: kind = TFetchKind::Integer; break;
            case TValueKind::LargeInt: kind = TFetchKind::LargeInt; break;
            case TValueKind::DateTime: kind = type == ftDateTime ? TFetchKind::DateTime : TFetchKind::Other; break;
            default: kind = TFetchKind::Other; break;
            }
        }
        FFetchKinds.push_back(kind);
    }
}

void TDataSet::BeginFetchedRow()
{
    EnsureFieldsBound();
    FFetchColumn = 0;
    // A forward-only cursor drops the rows it has passed: they get blocks of their own.
    FFetchPacking = FFetchInPlace && !FUniDirectional;
    if (!FFetchValues.isEmpty()) FFetchValues.clear();
    if (FFetchPacking) FRowArena->BeginRow();
    else FFetchValues.resize(FFields.Count());
}

int TDataSet::NextFetchedField()
{
    const int c = FFetchColumn++;
    return c < int(FFetchKinds.size()) ? c : -1;
}

void TDataSet::FetchedConverted(int column, const QVariant& value)
{
    const int idx = FFetchMap[size_t(column)];
    if (idx < 0) return;
    // A text for a text field is what ConvertValue gives back: packed as it is, without a copy
    // of the value made and dropped for each cell.
    if (FFetchPacking && FFetchKinds[size_t(column)] == TFetchKind::Text && value.typeId() == QMetaType::QString && !value.isNull()) {
        FRowArena->AddValue(value);
        return;
    }
    QVariant converted = FFields[idx]->ConvertValue(value);
    if (FFetchPacking) FRowArena->AddValue(converted);
    else FFetchValues[idx] = std::move(converted);
}

void TDataSet::FetchedNull()
{
    if (NextFetchedField() >= 0 && FFetchPacking) FRowArena->AddNull();
}

void TDataSet::FetchedDecimal(qint64 mantissa, int scale)
{
    const int c = NextFetchedField();
    if (c < 0) return;
    if (mantissa == 0) scale = 0;
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    if (FFetchPacking) {
        switch (FFetchKinds[size_t(c)]) {
        case TFetchKind::Decimal:
            FRowArena->AddDecimal(mantissa, scale);
            return;
        case TFetchKind::Integer:
            if (scale == 0 && mantissa >= INT_MIN && mantissa <= INT_MAX) {
                FRowArena->AddInt(int(mantissa));
                return;
            }
            break;
        case TFetchKind::LargeInt:
            if (scale == 0) {
                FRowArena->AddLong(mantissa);
                return;
            }
            break;
        default:
            break;
        }
    }
    FetchedConverted(c, DecimalText(mantissa, scale));
}

void TDataSet::FetchedText(const char* utf8, qsizetype size)
{
    const int c = NextFetchedField();
    if (c < 0) return;
    if (FFetchPacking && size > 0 && FFetchKinds[size_t(c)] == TFetchKind::Text) {
        FRowArena->AddUtf8(utf8, size);
        return;
    }
    FetchedConverted(c, rtl::Utf8Value(utf8, size));
}

void TDataSet::FetchedDate(qint32 julianDay, int secondOfDay)
{
    const int c = NextFetchedField();
    if (c < 0) return;
    if (FFetchPacking && FFetchKinds[size_t(c)] == TFetchKind::DateTime) {
        FRowArena->AddDate(julianDay, secondOfDay);
        return;
    }
    FetchedConverted(c, QVariant::fromValue(TCalendarValue::FromDate(QDate::fromJulianDay(julianDay), secondOfDay / 3600,
                                                                     secondOfDay / 60 % 60, secondOfDay % 60)));
}

void TDataSet::FetchedValue(const QVariant& value)
{
    const int c = NextFetchedField();
    if (c >= 0) FetchedConverted(c, value);
}

TRecordData* TDataSet::EndFetchedRow()
{
    const int count = FFields.Count();
    if (FFetchPacking) {
        // Values the driver did not send and the calculated fields' places are null.
        while (FRowArena->RowCells() < count) FRowArena->AddNull();
        TRowValues values = FRowArena->EndRow();
        // The record lies next to its values.
        TRecordPtr rec(new (FRowArena->Allocate(sizeof(TRecordData))) TRecordData);
        rec->InArena = true;
        rec->Values = std::move(values);
        return AddFetchedRecord(std::move(rec));
    }
    TRecordPtr rec(new TRecordData);
    rec->Values = TRowValues(FFetchValues.constData(), count);
    FFetchValues.clear();
    return AddFetchedRecord(std::move(rec));
}

TRecordData* TDataSet::AppendSharedRow(const TDataSet& source, int row)
{
    EnsureFieldsBound();
    if (!source.FActive || source.FState != dsBrowse || row < 0 || row >= source.ViewSize()) return nullptr;
    const TRecordData* from = source.ViewAt(row);
    // A source that reads rows of others itself is copied: its blocks may lie in storage it
    // alone keeps alive.
    if (!FFetchInPlace || FFetchMap.size() != size_t(FFields.Count()) || from->Values.size() != FFields.Count()
        || !from->Values.Shareable() || !source.FSharedArenas.empty())
        return nullptr;
    // The row lies in source's current storage: its records all do (ClearRecords replaces it).
    if (FSharedArenas.empty() || FSharedArenas.back() != source.FRowArena) FSharedArenas.push_back(source.FRowArena);
    TRecordPtr rec(new (FRowArena->Allocate(sizeof(TRecordData))) TRecordData);
    rec->InArena = true;
    rec->Values = TRowValues::Share(from->Values);
    return AddFetchedRecord(std::move(rec));
}

bool TDataSet::FetchPacksInPlace() const
{
    if (!FFieldsBound || !FFetchInPlace || FUniDirectional) return false;
    const auto data = std::count_if(FFields.begin(), FFields.end(), [](TField* f) { return f->FieldKind() == fkData; });
    return FFetchMap.size() == size_t(data);
}

TRecordData* TDataSet::EndPostedRow()
{
    if (!FBulk || !FFetchPacking) internal::DatabaseError(QStringLiteral("A posted row is packed only in place during a bulk append"));
    const int count = FFields.Count();
    while (FRowArena->RowCells() < count) FRowArena->AddNull();
    return AddPostedRow(FRowArena->EndRow());
}

bool TDataSet::SharePostedRow(const TDataSet& source, int row)
{
    EnsureFieldsBound();
    if (!FBulk || !FFetchInPlace || FUniDirectional || !source.FActive || source.FState != dsBrowse || row < 0
        || row >= source.ViewSize() || !source.FFetchInPlace || source.FFetchMap.size() != size_t(source.FFields.Count()))
        return false;
    const int count = FFields.Count();
    if (FFetchMap.size() != size_t(count) || source.FFields.Count() != count) return false;
    // The fields are compared once a source and bulk append, not once a row.
    if (FBulkShareSource != &source) {
        for (int i = 0; i < count; ++i) {
            const TField* a = FFields[i];
            const TField* b = source.FFields[i];
            if (a->FieldKind() != fkData || b->FieldKind() != fkData || a->DataType() != b->DataType() || a->Size() != b->Size()
                || a->FieldName() != b->FieldName())
                return false;
        }
        FBulkShareSource = &source;
    }
    const TRecordData* from = source.ViewAt(row);
    if (from->Values.size() != count) return false;
    // A row in source's storage is read where it lies: it lies in source's current storage, rows
    // source reads of others in storage it keeps alive, and this dataset keeps all of it. Any
    // other row (one edited) is copied whole into this dataset's storage, where a later load may
    // share it in turn; one holding boxed values gets a block of its own.
    if (!from->Values.Shareable()) {
        AddPostedRow(FRowArena->CopyRow(from->Values));
        return true;
    }
    if (std::find(FSharedArenas.begin(), FSharedArenas.end(), source.FRowArena) == FSharedArenas.end()) {
        for (const std::shared_ptr<const TRowArena>& a : source.FSharedArenas)
            if (std::find(FSharedArenas.begin(), FSharedArenas.end(), a) == FSharedArenas.end()) FSharedArenas.push_back(a);
        FSharedArenas.push_back(source.FRowArena);
    }
    AddPostedRow(TRowValues::Share(from->Values));
    return true;
}

TRecordData* TDataSet::AddPostedRow(TRowValues values)
{
    TRecordPtr rec(new (FRowArena->Allocate(sizeof(TRecordData))) TRecordData);
    rec->InArena = true;
    rec->Values = std::move(values);
    rec->Status = usInserted;
    // What Post does for a new record.
    for (TField* f : FFields) {
        if (f->FieldKind() != fkData || !f->Required() || f->DataType() == ftAutoInc || !CanModifyField(f)) continue;
        if (ReadValue(f, rec.get()).isNull())
            internal::DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    }
    InternalPost(*rec, true);
    CalculateFields(rec.get());
    rec->Id = NextRecordId();
    FRecords.push_back(std::move(rec));
    IndexRecord(FRecords.back());
    return FRecords.back();
}

void TDataSet::AbandonFetchedRow()
{
    if (FFetchPacking) FRowArena->AbandonRow();
    FFetchValues.clear();
}

} // namespace db
