#include "platform/data/MemTableEh.h"

#include "platform/data/DataDriverEh.h"
#include <QScopeGuard>

namespace db {

TMemTableEh::TMemTableEh(QObject* owner) : TDataSet(owner) {}

TMemTableEh::~TMemTableEh() = default;

void TMemTableEh::SetDataDriver(TDataSetDriverEh* driver)
{
    CheckInactive();
    FDataDriver = driver;
}

bool TMemTableEh::Driven() const
{
    return FDataDriver && FDataDriver->ProviderDataSet();
}

int TMemTableEh::FetchRecords(int maxCount)
{
    if (!Driven()) return 0;
    // Opening with fetch-all reads every row at once.
    const bool all = FFetchAllOnOpen && State() == dsOpening;
    int added = 0;
    while ((all || added < maxCount) && !FDataDriver->ProviderEOF()) {
        if (!FDataDriver->ReadRecord(this)) break;
        ++added;
    }
    if (FDataDriver->ProviderEOF()) SetCursorExhausted(true);
    return added;
}

int TMemTableEh::FetchProviderRows(int count)
{
    if (!Active() || !Driven()) return 0;
    ResumeDriverReads();
    const int pageRows = FetchRows();
    SetFetchRows(std::max(1, count));
    const auto restore = qScopeGuard([&] { SetFetchRows(pageRows); });
    return FetchMore();
}

void TMemTableEh::ResumeDriverReads()
{
    if (Active() && Driven()) SetCursorExhausted(FDataDriver->ProviderEOF());
}

void TMemTableEh::InternalRefresh()
{
    FRefreshKeyFields.clear();
    FRefreshKeyValues.clear();
    if (!Driven()) return;
    const int held = int(AllRecords().size());
    if (!IsEmpty()) {
        for (const QString& name : FDataDriver->KeyFields.split(u';', Qt::SkipEmptyParts)) {
            const TField* f = FindField(name.trimmed());
            if (!f) {
                FRefreshKeyFields.clear();
                break;
            }
            FRefreshKeyFields.push_back(f->Index());
            FRefreshKeyValues << f->Value();
        }
    }
    // The provider first: when it fails the rows held stay.
    TDataSet* provider = FDataDriver->ProviderDataSet();
    if (provider->Active()) provider->Refresh();
    else provider->Open();
    FDataDriver->Restart();
    ClearRecords();
    SetCursorExhausted(false);
    while (int(AllRecords().size()) < held && !FDataDriver->ProviderEOF())
        if (!FDataDriver->ReadRecord(this)) break;
    if (FDataDriver->ProviderEOF()) SetCursorExhausted(true);
}

quint64 TMemTableEh::RefreshedCurrentId(quint64 oldId)
{
    if (FRefreshKeyFields.empty()) return oldId;
    for (const TRecordData* r : AllRecords()) {
        bool same = true;
        for (size_t k = 0; same && k < FRefreshKeyFields.size(); ++k)
            same = r->Values.value(FRefreshKeyFields[k]) == FRefreshKeyValues[int(k)];
        if (same) return r->Id;
    }
    return oldId;
}

void TMemTableEh::InternalOpen()
{
    FAutoInc = 1;
    if (Driven()) {
        // The structure comes from the provider on every open; rows are read on demand.
        FDataDriver->OpenForTable(this);
        SetFetchRows(FDataDriver->ProviderDataSet()->FetchRows());
        SetCursorExhausted(FDataDriver->ProviderEOF());
        return;
    }
    if (FieldDefs().Count() == 0) {
        if (Fields().Count() == 0)
            throw EDatabaseError(QStringLiteral("Cannot create a table without field definitions"));
        // Fields made in code describe the table.
        for (TField* f : Fields()) {
            if (f->FieldKind() != fkData) continue;
            TFieldDef& d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
            d.Precision = f->Precision();
            d.Scale = f->Scale();
        }
    }
    FAutoInc = 1;
}

void TMemTableEh::CreateDataSet()
{
    if (Active()) Close();
    Open();
}

void TMemTableEh::EmptyTable()
{
    CheckActive();
    if (State() == dsEdit || State() == dsInsert) Cancel();
    ClearRecords();
    FAutoInc = 1;
    Resync();
}

void TMemTableEh::InternalPost(TRecordData& record, bool isInsert)
{
    for (TField* f : Fields()) {
        if (f->DataType() != ftAutoInc || f->FieldKind() != fkData) continue;
        const QVariant v = record.Values.value(f->Index());
        if (v.isNull()) {
            if (isInsert) record.Values.set(f->Index(), int(FAutoInc++));
        } else if (v.toLongLong() >= FAutoInc) {
            // Values given explicitly (loaded rows) keep the counter ahead of them.
            FAutoInc = v.toLongLong() + 1;
        }
    }
    if (Driven() && FDataDriver->Resolving()) FDataDriver->UpdateRecord(this, record, isInsert ? usInserted : usModified);
}

void TMemTableEh::InternalDelete(TRecordData& record)
{
    if (Driven() && FDataDriver->Resolving()) FDataDriver->UpdateRecord(this, record, usDeleted);
}

void TMemTableEh::ReplaceRecords(const std::function<void()>& append)
{
    BeginBulkAppend();
    const qint64 autoInc = FAutoInc;
    FAutoInc = 1;
    try {
        append();
    } catch (...) {
        FAutoInc = autoInc;
        EndBulkAppend(TBulkEnd::Drop);
        throw;
    }
    EndBulkAppend(TBulkEnd::Replace);
}

bool TMemTableEh::CanLoadPacked() const
{
    if (!Active() || State() != dsBrowse || Driven() || !CanModify() || !FetchPacksInPlace()) return false;
    if (BeforeInsert || AfterInsert || OnNewRecord || BeforePost || AfterPost || BeforeScroll || AfterScroll || OnCalcFields)
        return false;
    for (const TField* f : Fields()) {
        if (f->FieldKind() != fkData) continue;
        if (f->ReadOnly() || !CanModifyField(f) || f->OnValidate || f->OnChange) return false;
    }
    return true;
}

int TMemTableEh::LoadFromDataSet(TDataSet* source, int recordCount, TLoadMode mode, bool)
{
    if (!source || !source->Active()) return 0;
    if (source == this) throw EDatabaseError(QStringLiteral("A table cannot be loaded from itself"));
    if (!Active()) Open();
    CheckBrowseMode();
    if (mode == lmCopy) EmptyTable();

    std::vector<std::pair<TField*, TField*>> pairs;   // target, source
    for (TField* f : Fields()) {
        if (f->FieldKind() != fkData) continue;
        if (TField* s = source->FindField(f->FieldName())) pairs.emplace_back(f, s);
    }

    int added = 0;
    DisableControls();
    try {
        // Rows are read where they stand: the source does not move.
        for (int row = 0; recordCount < 0 || added < recordCount; ++row) {
            while (row >= source->ViewRowCount() && !source->IsFetchedAll())
                if (source->FetchMore() == 0 && source->IsFetchedAll()) break;
            if (row >= source->ViewRowCount()) break;
            if (source->State() == dsInsert && row == source->CurrentRow()) continue;   // not a stored record
            Append();
            try {
                for (const auto& [target, src] : pairs) {
                    const QVariant v = source->RowValue(row, src);
                    if (!v.isNull()) target->SetValue(v);
                }
                Post();
            } catch (...) {
                Cancel();
                throw;
            }
            ++added;
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    return added;
}

} // namespace db
