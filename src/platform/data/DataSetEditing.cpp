// The dataset's editing: edit, insert and append, post, cancel and delete,
// posting whole records, and refreshing.

#include "platform/data/DB.h"
#include "platform/data/DBInternal.h"

#include <algorithm>
#include <unordered_set>

namespace db {

using namespace internal;

// --- editing

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if ((FState == dsEdit || FState == dsInsert) && OnCheckBrowseMode) OnCheckBrowseMode(this);
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::EraseViewRow(int row)
{
    TRecordData* rec = ViewAt(row);
    if (FLocateIndex) UnindexRecord(rec, LocateHash(rec));
    if (FHasView) {
        FViewList.erase(FViewList.begin() + row);
        FRecords.erase(std::find(FRecords.begin(), FRecords.end(), rec));
    } else {
        FRecords.erase(FRecords.begin() + row);
    }
}

void TDataSet::DropEdit()
{
    if (FState == dsInsert && FInsertRecord) {
        const int row = FInsertRow;
        // The insert ends before the views hear of the row going: a grid moves its current row
        // off it, which would cancel (and erase) the same record again.
        FInsertRecord = nullptr;
        FInsertRow = -1;
        FState = dsBrowse;
        NotifyRowsAboutToBeRemoved(row, 1);
        EraseViewRow(row);
        FCurrent = RowOfBookmark(TBookmark{FInsertPrevId});
        if (FCurrent < 0 && ViewSize() > 0) FCurrent = std::min(row, ViewSize() - 1);
        NotifyRowsRemoved(row, 1);
    } else if (FState == dsEdit) {
        FEditBuffer.reset();
        FState = dsBrowse;
        NotifyRowChanged(FCurrent);
    }
    FModified = false;
}

void TDataSet::WithErrorEvent(const TDataSetErrorEvent& event, void (TDataSet::*action)())
{
    for (;;) {
        try {
            (this->*action)();
            return;
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            if (!event) throw;
            TDataAction answer = daFail;
            event(this, e, answer);
            if (answer == daFail) throw;
            if (answer == daAbort) rtl::Abort();
        }
    }
}

void TDataSet::Edit() { WithErrorEvent(OnEditError, &TDataSet::DoEdit); }
void TDataSet::Post() { WithErrorEvent(OnPostError, &TDataSet::DoPost); }
void TDataSet::Delete() { WithErrorEvent(OnDeleteError, &TDataSet::DoDelete); }

void TDataSet::DoEdit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (ViewSize() == 0) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    InternalEdit(*ViewAt(FCurrent));
    FEditBuffer = std::make_unique<TRecordData>(*ViewAt(FCurrent));
    FChangedFields.assign(size_t(FFields.Count()), false);
    FModified = false;
    SetState(dsEdit);
    Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    if (append) FetchAll();
    TRecordPtr rec(NewRecord());
    rec->Status = usInserted;
    FChangedFields.assign(size_t(FFields.Count()), false);
    InternalInitRecord(*rec);
    TRecordData* const current = CurrentRecord();
    FInsertPrevId = current ? current->Id : 0;
    const int row = append ? ViewSize() : std::max(FCurrent, 0);
    NotifyRowsAboutToBeInserted(row, 1);
    // The new record takes its natural place at once: before the current record, or last.
    FInsertRecord = rec.get();
    if (FHasView) {
        FViewList.insert(FViewList.begin() + row, FInsertRecord);
        auto pos = FRecords.end();
        if (!append && current)
            pos = std::find(FRecords.begin(), FRecords.end(), current);
        FRecords.insert(pos, std::move(rec));
    } else {
        FRecords.insert(FRecords.begin() + row, std::move(rec));
    }
    FInsertRow = row;
    FCurrent = row;
    FBof = FEof = false;
    FState = dsInsert;
    NotifyRowsInserted(row, 1);
    NotifyState();
    NotifyCurrent();
    try {
        if (OnNewRecord) OnNewRecord(this);
        CalculateFields(FInsertRecord);
    } catch (...) {
        DropEdit();
        NotifyState();
        NotifyCurrent();
        throw;
    }
    FModified = false;
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::DoPost()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) return;
    Fire(BeforePost);
    const bool isInsert = FState == dsInsert;
    TRecordData* rec = isInsert ? FInsertRecord : FEditBuffer.get();
    for (TField* f : FFields) {
        // A field the dataset cannot write (e.g. another table's column of a join) is not asked for.
        if (f->FieldKind() != fkData || !f->Required() || f->DataType() == ftAutoInc || !CanModifyField(f)) continue;
        if (ReadValue(f, rec).isNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    }
    InternalPost(*rec, isInsert);
    CalculateFields(rec);
    quint64 id = 0;
    // An edit that leaves every sort key as it was keeps the record's place in a sorted view
    // (neither filtered nor shaped): no rebuild of the view for it.
    bool keepsPlace = !isInsert && !FFiltered && !ViewShaped() && !FSortKeys.empty();
    if (keepsPlace) {
        const TRecordData* stored = ViewAt(FCurrent);
        for (const TSortKey& k : FSortKeys) {
            const TField* f = k.FieldIndex >= 0 && k.FieldIndex < FFields.Count() ? FFields[k.FieldIndex] : nullptr;
            if (!f || f->FieldKind() != fkData || ReadValue(f, const_cast<TRecordData*>(stored)) != ReadValue(f, rec)) {
                keepsPlace = false;
                break;
            }
        }
    }
    if (isInsert) {
        // The record is in place already.
        id = rec->Id;
        FInsertRecord = nullptr;
        FInsertRow = -1;
        IndexRecord(rec);
    } else {
        TRecordData* target = ViewAt(FCurrent);
        const size_t oldHash = FLocateIndex ? LocateHash(target) : 0;
        // The edit buffer goes below: its values move.
        target->Values = std::move(rec->Values);
        ReindexRecord(target, oldHash);
        target->Extra = rec->Extra;
        if (target->Status == usUnmodified) target->Status = usModified;
        id = target->Id;
        FEditBuffer.reset();
    }
    FModified = false;
    FState = dsBrowse;
    if (FBulk) {
        // The view is sorted and filtered once when the bulk append ends.
        NotifyState();
    } else if (!keepsPlace && (FFiltered || !FSortKeys.empty() || ViewShaped())) {
        // The record may have moved or left the view.
        RebuildView(id);
        NotifyState();
        NotifyReset();
        NotifyCurrent();
    } else {
        NotifyState();
        NotifyRowChanged(FCurrent);
    }
    Fire(AfterPost);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) return;
    Fire(BeforeCancel);
    DropEdit();
    NotifyState();
    NotifyCurrent();
    Fire(AfterCancel);
}

void TDataSet::DoDelete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (ViewSize() == 0) DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    const int row = FCurrent;
    TRecordData* rec = ViewAt(row);
    InternalDelete(*rec);
    if (FState == dsEdit) {
        FEditBuffer.reset();
        FState = dsBrowse;
        NotifyState();
    }
    FModified = false;
    NotifyRowsAboutToBeRemoved(row, 1);
    EraseViewRow(row);
    NotifyRowsRemoved(row, 1);
    if (ViewShaped()) {
        // The record's children (shown or not) take other places in a shaped view.
        RebuildView(0);
        NotifyReset();
    }
    EnsureRows(FRecNoOffset + row + 1);
    const int count = ViewSize();
    FCurrent = count == 0 ? -1 : std::min(row, count - 1);
    FBof = count == 0 || FCurrent == 0;
    FEof = count == 0;
    NotifyCurrent();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

int TDataSet::DeleteRecords(const std::function<bool()>& doomed)
{
    CheckActive();
    CheckBrowseMode();
    if (FBulk) DatabaseError(QStringLiteral("Records cannot be deleted during a bulk append"));
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    FetchAll();
    // Which records go is decided first: a failing question deletes nothing.
    std::vector<TRecordData*> gone;
    {
        TRestore<TDataSetState> st(FState, dsFilter);
        for (int row = 0; row < ViewSize(); ++row) {
            TRecordData* rec = ViewAt(row);
            TRestore<TRecordData*> active(FCalcRecord, rec);
            if (doomed()) gone.push_back(rec);
        }
    }
    if (gone.empty()) return 0;
    size_t resolved = 0;
    const auto erase = [&] {
        std::unordered_set<const TRecordData*> erased(gone.begin(), gone.begin() + qsizetype(resolved));
        if (erased.empty()) return;
        const TRecordData* current = CurrentRecord();
        // The current row's place among the rows kept: its own, or that of the next one kept.
        int keptBefore = 0;
        for (int row = 0; row < FCurrent && row < ViewSize(); ++row)
            if (!erased.count(ViewAt(row))) ++keptBefore;
        const quint64 keepId = current && !erased.count(current) ? current->Id : 0;
        for (const TRecordData* rec : erased)
            if (FLocateIndex) UnindexRecord(rec, LocateHash(rec));
        if (FHasView) {
            std::erase_if(FViewList, [&](const TRecordData* r) { return erased.count(r) != 0; });
            FRecords.EraseIf([&](const TRecordData* r) { return erased.count(r) != 0; });
        } else {
            // The records are the view: those to erase come in their order, no lookup needed.
            size_t next = 0;
            FRecords.EraseIf([&](const TRecordData* r) { return next < resolved && gone[next] == r && ++next; });
        }
        // The records' children take other places in a shaped view.
        const bool shaped = ViewShaped();
        if (shaped) RebuildView(keepId);
        const int count = ViewSize();
        if (!shaped || FCurrent < 0) FCurrent = count == 0 ? -1 : std::min(keptBefore, count - 1);
        FBof = count == 0 || FCurrent == 0;
        FEof = count == 0;
        NotifyReset();
        NotifyCurrent();
    };
    try {
        for (; resolved < gone.size(); ++resolved) InternalDelete(*gone[resolved]);
    } catch (...) {
        erase();
        throw;
    }
    erase();
    return int(resolved);
}

void TDataSet::PostRecordValues(const QVariantList& values)
{
    try {
        int i = 0;
        for (TField* f : FFields) {
            if (f->Calculated()) continue;
            if (i >= values.size()) break;
            if (f->CanModify() || !values[i].isNull()) f->SetValue(values[i]);
            ++i;
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    PostRecordValues(values);
}

void TDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    PostRecordValues(values);
}

void TDataSet::Refresh()
{
    CheckActive();
    Fire(BeforeRefresh);
    CheckBrowseMode();
    const TRecordData* current = CurrentRecord();
    const quint64 id = current ? current->Id : 0;
    const int recNo = RecNo();
    {
        // The rows read again reach the views once, by the reset below, not one at a time.
        TRestore<bool> inFetch(FInFetch, true);
        // The rows may be read again in place.
        FLocateIndex.reset();
        InternalRefresh();
    }
    if (!FSortKeys.empty()) FetchAll();
    else EnsureRows(std::max(1, recNo));
    const quint64 keep = RefreshedCurrentId(id);
    RebuildView(keep);
    if (RowOfBookmark(TBookmark{keep}) < 0 && ViewSize() > 0)
        FCurrent = std::clamp(recNo - FRecNoOffset - 1, 0, ViewSize() - 1);
    NotifyReset();
    NotifyCurrent();
    Fire(AfterRefresh);
}

void TDataSet::RefreshRecord()
{
    CheckActive();
    CheckBrowseMode();
    if (FCurrent < 0) return;
    TRecordData* rec = ViewAt(FCurrent);
    const size_t oldHash = FLocateIndex ? LocateHash(rec) : 0;
    InternalRefreshRecord(*rec);
    CalculateFields(rec);
    ReindexRecord(rec, oldHash);
    NotifyRowChanged(FCurrent);
}

} // namespace db
