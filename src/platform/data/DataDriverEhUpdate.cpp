// The data driver's writing back: a driven table's post or delete goes to the
// provider row the record was read from (or appended as), never to a row found by
// position or by equal values, so sorted, filtered or duplicate rows cannot mix up.

#include "platform/data/DataDriverEh.h"

#include "platform/data/MemTableEh.h"

#include <algorithm>

namespace db {

void TDataSetDriverEh::NoteProviderRow(quint64 recordId, quint64 providerId)
{
    if (!FRowRuns.empty()) {
        TRowRun& last = FRowRuns.back();
        if (last.RecordId + last.Count == recordId && last.ProviderId + last.Count == providerId) {
            ++last.Count;
            return;
        }
    }
    FRowRuns.push_back({recordId, providerId, 1});
}

TBookmark TDataSetDriverEh::ProviderRowOf(const TRecordData* record) const
{
    return record ? ProviderRowOf(TBookmark{record->Id}) : TBookmark();
}

TBookmark TDataSetDriverEh::ProviderRowOf(const TBookmark& tableRecord) const
{
    if (!tableRecord.IsValid()) return {};
    const quint64 id = tableRecord.Id;
    const auto written = FWrittenRows.constFind(id);
    if (written != FWrittenRows.cend()) return TBookmark{*written};
    // Runs are in the order of their record ids (fetched records get rising ids).
    auto it = std::upper_bound(FRowRuns.begin(), FRowRuns.end(), id,
                               [](quint64 v, const TRowRun& run) { return v < run.RecordId; });
    if (it == FRowRuns.begin()) return {};
    --it;
    if (id >= it->RecordId + it->Count) return {};
    return TBookmark{it->ProviderId + (id - it->RecordId)};
}

bool TDataSetDriverEh::Resolving() const
{
    return ResolveToDataSet && FProvider;
}

void TDataSetDriverEh::UpdateRecord(TMemTableEh* table, TRecordData& record, TUpdateStatus status)
{
    TDriverUpdateEh update;
    update.Status = status;
    update.Record = &record;
    update.ProviderRow = ProviderRowOf(&record);
    if (OnUpdateRecord) OnUpdateRecord(this, table, update);
    else DefaultUpdateRecord(table, update);
}

bool TDataSetDriverEh::GotoProviderRow(const TDriverUpdateEh& update)
{
    TDataSet* p = FProvider;
    if (!p || !p->Active() || !update.ProviderRow.IsValid() || !p->BookmarkValid(update.ProviderRow)) return false;
    p->GotoBookmark(update.ProviderRow);
    return true;
}

void TDataSetDriverEh::ProviderRowDeleting(const TBookmark& row)
{
    if (row != FLastRead) return;
    // The next read goes on after the row before it (from the first row when there is none).
    const int at = FProvider->RowOfBookmark(row);
    FLastRead = at > 0 ? FProvider->RowBookmark(at - 1) : TBookmark();
    FNextRow = std::max(at, 0);
}

void TDataSetDriverEh::DefaultUpdateRecord(TMemTableEh* table, TDriverUpdateEh& update)
{
    TDataSet* p = FProvider;
    if (!p || !p->Active()) throw EDatabaseError(QStringLiteral("The data driver's provider dataset is closed"));
    if (update.Status == usDeleted) {
        if (!GotoProviderRow(update)) throw EDatabaseError(QStringLiteral("Record not found"));
        ProviderRowDeleting(update.ProviderRow);
        p->Delete();
        update.Applied = true;
        return;
    }
    if (update.Status == usModified) {
        if (!GotoProviderRow(update)) throw EDatabaseError(QStringLiteral("Record not found"));
        p->Edit();
    } else {
        // A new provider row goes among the rows read already, so no read takes it again.
        if (FLastRead.IsValid() && p->BookmarkValid(FLastRead)) p->GotoBookmark(FLastRead);
        p->Insert();
    }
    try {
        for (TField* mf : table->Fields()) {
            if (mf->FieldKind() != fkData || !table->FieldSet(mf)) continue;
            TField* pf = p->FindField(mf->FieldName());
            if (!pf || pf->ReadOnly() || !pf->CanModify()) continue;
            if (OnAssignProviderField) OnAssignProviderField(this, mf, pf);
            else pf->SetValue(mf->Value());
        }
        p->Post();
    } catch (...) {
        const TDataSetState st = p->State();
        if (st == dsEdit || st == dsInsert || st == dsSetKey) p->Cancel();
        throw;
    }
    CopyFromProvider(table, update);
    update.Applied = true;
}

void TDataSetDriverEh::CopyFromProvider(TMemTableEh* table, TDriverUpdateEh& update)
{
    TDataSet* p = FProvider;
    if (!p || !p->Active() || p->CurrentRow() < 0 || !update.Record) return;
    const int row = p->CurrentRow();
    const TFieldDefs& defs = table->FieldDefs();
    const int n = std::min(defs.Count(), int(FSourceFields.size()));
    const TFields& sourceFields = p->Fields();
    for (int i = 0; i < n; ++i) {
        const int at = FSourceFields[size_t(i)];
        TField* target = table->FindField(defs[i].Name);
        if (at >= sourceFields.Count() || !target) continue;
        const TField* source = sourceFields[at];
        QVariant value;
        bool processed = false;
        if (OnAssignFieldValue) OnAssignFieldValue(this, target, source, value, processed);
        if (!processed) value = p->RowValue(row, source);
        update.Record->Values.set(target->Index(), target->ConvertValue(value));
    }
    const TBookmark written = p->RowBookmark(row);
    update.ProviderRow = written;
    FWrittenRows.insert(update.Record->Id, written.Id);
}

} // namespace db
