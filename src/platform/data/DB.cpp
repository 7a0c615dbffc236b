// The dataset (fields, records, fetching, notifications, opening, navigation) and the data source.

#include "platform/data/DB.h"

#include <QSet>
#include "platform/data/DBInternal.h"
#include "platform/data/SortKeys.h"

#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <utility>

#include "platform/data/DataSetFilter.h"

namespace db {

using namespace internal;

// ---------------------------------------------------------------------------
// Dataset

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    // No events from a dataset being destroyed.
    FViewList.clear();
    FRecords.clear();
    FSharedArenas.clear();
    for (TField* f : FFields.FItems) delete f;
    FFields.FItems.clear();
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    for (TField* f : FFields) out << f->FieldName();
    return out;
}

TField* TDataSet::CreateFieldObject(const TFieldDef& def, TFieldKind kind)
{
    return new TField(this, def.Name, def.DataType, def.Size, kind);
}

TField* TDataSet::AddFieldObject(TField* field)
{
    field->FIndex = int(FFields.FItems.size());
    FFields.FItems.push_back(field);
    FFieldsBound = false;
    FFilterFields.clear();
    return field;
}

TField* TDataSet::CreateField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    CheckInactive();
    if (FindField(name)) DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    TFieldDef def(name, type, size);
    TField* f = AddFieldObject(CreateFieldObject(def, kind));
    f->FDefault = false;
    return f;
}

void TDataSet::ClearFields()
{
    CheckInactive();
    for (TField* f : FFields.FItems) delete f;
    FFields.FItems.clear();
    FFieldsBound = false;
    FFilterFields.clear();
}

void TDataSet::CreateFieldsFromDefs()
{
    // Default fields come first; calculated fields made in code follow them.
    std::vector<TField*> made;
    // A list's names stay unique (a look-up by name relies on it): a name taken by a field made
    // in code, or by a definition before this one, makes no second field.
    QSet<QString> names;
    names.reserve(FFieldDefs.Count());
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& d = FFieldDefs[i];
        if (FindField(d.Name)) continue;
        const QString folded = d.Name.toCaseFolded();
        if (names.contains(folded)) continue;
        names.insert(folded);
        TField* f = CreateFieldObject(d, fkData);
        f->FDefault = true;
        f->FRequired = d.Required;
        f->FPrecision = d.Precision;
        f->FScale = d.Scale;
        made.push_back(f);
    }
    FFields.FItems.insert(FFields.FItems.begin(), made.begin(), made.end());
    FFieldsBound = false;
    FFilterFields.clear();
}

void TDataSet::RemoveDefaultFields()
{
    std::vector<TField*> keep;
    for (TField* f : FFields.FItems) {
        if (f->FDefault) delete f;
        else keep.push_back(f);
    }
    FFields.FItems = keep;
    FFieldsBound = false;
    FFilterFields.clear();
}

void TDataSet::BindFields()
{
    int no = 0;
    for (size_t i = 0; i < FFields.FItems.size(); ++i) {
        TField* f = FFields.FItems[i];
        f->FIndex = int(i);
        f->FFieldNo = f->FieldKind() == fkData ? ++no : 0;
    }
    FFetchMap.clear();
    if (FFieldDefs.Count() > 0) {
        for (int i = 0; i < FFieldDefs.Count(); ++i) {
            TField* f = FindField(FFieldDefs[i].Name);
            FFetchMap.push_back(f && f->FieldKind() == fkData ? f->Index() : -1);
        }
    } else {
        for (TField* f : FFields.FItems)
            if (f->FieldKind() == fkData) FFetchMap.push_back(f->Index());
    }
    const int n = FFields.Count();
    for (auto& r : FRecords) r->Values.resize(n);
    BindFetchKinds();
    FFilterFields.clear();
    FFieldsBound = true;
}

void TDataSet::EnsureFieldsBound()
{
    const bool anyData = std::any_of(FFields.begin(), FFields.end(), [](TField* f) { return f->FieldKind() == fkData; });
    if (!anyData && FFieldDefs.Count() > 0) CreateFieldsFromDefs();
    if (!FFieldsBound) BindFields();
}

void TDataSet::CheckActive() const
{
    if (!FActive) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    CheckViewThread();
}

bool TDataSet::CanModifyField(const TField*) const { return true; }

void TDataSet::CheckViewThread() const
{
    if (FViewBusy)
        DatabaseError(QStringLiteral("Dataset '%1' is being sorted or filtered").arg(objectName()));
    if (FViews > 0 && QThread::currentThread() != FViewThread)
        DatabaseError(QStringLiteral("Dataset '%1' is shown in a view and can only be changed on the view's thread")
                          .arg(objectName()));
}

void TDataSet::AttachView(const QObject* view)
{
    if (FViews > 0 && view->thread() != FViewThread)
        DatabaseError(QStringLiteral("Dataset '%1' is shown in views of two threads").arg(objectName()));
    FViewThread = view->thread();
    ++FViews;
}

void TDataSet::DetachView()
{
    if (FViews > 0 && --FViews == 0) FViewThread = nullptr;
}

void TDataSet::CheckInactive() const
{
    if (FActive) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TDataSet::Fire(const TDataSetNotifyEvent& event)
{
    if (event) event(this);
}

void TDataSet::SetState(TDataSetState state)
{
    if (FState == state) return;
    FState = state;
    NotifyState();
}

// --- hooks (defaults)

void TDataSet::InternalOpen() {}
void TDataSet::InternalClose() {}
int TDataSet::FetchRecords(int) { return 0; }
void TDataSet::InternalPost(TRecordData&, bool) {}
void TDataSet::InternalDelete(TRecordData&) {}
void TDataSet::InternalRefreshRecord(TRecordData&) {}
void TDataSet::InternalRefresh() {}
void TDataSet::InternalInitRecord(TRecordData&) {}
void TDataSet::InternalEdit(TRecordData&) {}

QVariant TDataSet::LoadDeferredValue(const TField*, const TRecordData&, const QVariant&) { return QVariant(); }

// --- records

TRecordData* TDataSet::NewRecord()
{
    auto* r = new TRecordData;
    r->Id = NextRecordId();
    r->Values.resize(FFields.Count());
    return r;
}

TRecordData* TDataSet::AppendFetchedRow(const QVariantList& values)
{
    EnsureFieldsBound();
    // The row is packed once, in field order, straight from the converted values.
    const int count = FFields.Count();
    QVarLengthArray<QVariant, 32> row(count);
    const int n = std::min(int(values.size()), int(FFetchMap.size()));
    for (int i = 0; i < n; ++i) {
        const int idx = FFetchMap[size_t(i)];
        if (idx >= 0) row[idx] = FFields[idx]->ConvertValue(values[i]);
    }
    TRecordPtr rec(new TRecordData);
    rec->Values = TRowValues(row.constData(), count);
    return AddFetchedRecord(std::move(rec));
}

TRecordData* TDataSet::AddFetchedRecord(TRecordPtr rec)
{
    rec->Id = NextRecordId();
    TRecordData* r = rec.get();
    FRecords.push_back(std::move(rec));
    CalculateFields(r);
    IndexRecord(r);
    if (!FActive || FState == dsOpening) return r;   // the view is built when opening ends
    if (!FHasView) {
        // The records are the view: the row is in it already.
        if (!FInFetch) NotifyRowsInserted(int(FRecords.size()) - 1, 1);
        return r;
    }
    if (!RecordMatchesFilter(r)) return r;
    if ((!FSortKeys.empty() || ViewShaped()) && FInFetch) {
        // A page is merged into the sorted (or shaped) view once it is read (MergeFetched).
        if (FMergeFrom < 0) FMergeFrom = int(FViewList.size());
        FViewList.push_back(r);
    } else if (!FSortKeys.empty()) {
        // Keep the sort: the row goes after its equals.
        const internal::TSortKeys keys = SortKeys();
        auto it = std::upper_bound(FViewList.begin(), FViewList.end(), r,
                                   [&keys](TRecordData* a, TRecordData* b) { return keys.Less(a, b); });
        const int pos = int(it - FViewList.begin());
        if (!FInFetch) NotifyRowsAboutToBeInserted(pos, 1);
        FViewList.insert(it, r);
        if (FCurrent >= pos) ++FCurrent;
        if (FInsertRow >= pos) ++FInsertRow;
        if (!FInFetch) NotifyRowsInserted(pos, 1);
    } else {
        FViewList.push_back(r);
        if (!FInFetch) NotifyRowsInserted(int(FViewList.size()) - 1, 1);
    }
    return r;
}

void TDataSet::ClearRecords()
{
    FInsertRecord = nullptr;
    FEditBuffer.reset();
    FInsertRow = -1;
    FViewList.clear();
    FRecords.clear();
    FLocateIndex.reset();
    // Rows other datasets still read stay with them.
    if (FRowArena.use_count() > 1) FRowArena = std::make_shared<TRowArena>();
    else FRowArena->Clear();
    FSharedArenas.clear();
    FBulkArena.reset();   // its records are gone too
    FCurrent = -1;
    FRecNoOffset = 0;
    FMergeFrom = -1;
}

void TDataSet::BeginBulkAppend()
{
    CheckActive();
    CheckBrowseMode();
    FBulk = true;
    FBulkShareSource = nullptr;
    FBulkMark = FRecords.size();
    const TRecordData* current = CurrentRecord();
    FBulkCurrentId = current ? current->Id : 0;
    FBulkArena = std::exchange(FRowArena, std::make_shared<TRowArena>());
}

void TDataSet::EndBulkAppend(TBulkEnd how)
{
    if (!FBulk) return;
    FBulk = false;
    FBulkShareSource = nullptr;
    if (FState == dsEdit || FState == dsInsert) DropEdit();
    const auto mark = FRecords.begin() + qsizetype(std::min(FBulkMark, FRecords.size()));
    quint64 keepId = how == TBulkEnd::Replace ? 0 : FBulkCurrentId;
    if (how != TBulkEnd::Keep) FLocateIndex.reset();
    if (how == TBulkEnd::Drop) {
        FViewList.clear();   // holds records about to go
        FRecords.erase(mark, FRecords.end());
        if (FBulkArena) FRowArena = std::move(FBulkArena);
    } else if (how == TBulkEnd::Replace) {
        FViewList.clear();
        FRecords.erase(FRecords.begin(), mark);
        FBulkArena.reset();
    } else if (FBulkArena) {
        FSharedArenas.push_back(std::move(FBulkArena));   // the records held before stay
    }
    FState = dsBrowse;
    FModified = false;
    RebuildView(keepId);
    NotifyState();
    NotifyReset();
    NotifyCurrent();
}

TRecordData* TDataSet::ActiveRecord() const
{
    if (FCalcRecord) return FCalcRecord;
    if (FState == dsEdit && FEditBuffer) return FEditBuffer.get();
    if (FState == dsInsert && FInsertRecord) return FInsertRecord;
    return CurrentRecord();
}

const TRecordData* TDataSet::EditOriginal() const
{
    return FState == dsEdit ? CurrentRecord() : nullptr;
}

bool TDataSet::FieldModified(const TField* field) const
{
    const int i = field ? field->Index() : -1;
    return (FState == dsEdit || FState == dsInsert) && i >= 0 && size_t(i) < FChangedFields.size()
           && FChangedFields[size_t(i)];
}

QVariant TDataSet::ReadValue(const TField* field, TRecordData* record) const
{
    if (!record || field->Index() < 0 || field->Index() >= record->Values.size()) return QVariant();
    const QVariant v = record->Values.value(field->Index());
    if (IsDeferred(v)) {
        const QVariant locator = v.value<TDeferredValue>().Locator;
        QVariant loaded = const_cast<TDataSet*>(this)->LoadDeferredValue(field, *record, locator);
        if (!IsDeferred(loaded)) loaded = field->ConvertValue(loaded);
        record->Values.set(field->Index(), loaded);
        return loaded;
    }
    return v;
}

QVariant TDataSet::GetFieldData(const TField* field) const
{
    if (!FActive && !FCalcRecord) return QVariant();
    return ReadValue(field, ActiveRecord());
}

void TDataSet::SetFieldData(TField* field, const QVariant& value)
{
    if (FState == dsCalcFields) {
        if (!field->Calculated()) DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
        FCalcRecord->Values.set(field->Index(), field->ConvertValue(value));
        return;
    }
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->Calculated() || field->ReadOnly() || !CanModifyField(field))
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    const QVariant converted = field->ConvertValue(value);
    TRecordData* rec = ActiveRecord();
    if (field->OnValidate) {
        // Kept for a refusal only: reading it makes a value.
        const QVariant old = rec->Values.value(field->Index());
        rec->Values.set(field->Index(), converted);
        try {
            field->OnValidate(field);
        } catch (...) {
            rec->Values.set(field->Index(), old);
            throw;
        }
    } else {
        rec->Values.set(field->Index(), converted);
    }
    FModified = true;
    if (FChangedFields.size() < size_t(FFields.Count())) FChangedFields.resize(size_t(FFields.Count()));
    FChangedFields[size_t(field->Index())] = true;
    if (AutoCalcFields) CalculateFields(rec);
    if (field->OnChange) field->OnChange(field);
    NotifyField(field);
    NotifyRowChanged(FCurrent);
}

void TDataSet::CalculateFields(TRecordData* record)
{
    bool any = false;
    for (TField* f : FFields)
        if (f->Calculated()) { any = true; record->Values.set(f->Index(), QVariant()); }
    if (!any || !OnCalcFields) return;
    TRestore<TRecordData*> rec(FCalcRecord, record);
    TRestore<TDataSetState> st(FState, dsCalcFields);
    OnCalcFields(this);
}

// --- fetching

bool TDataSet::FetchPage()
{
    if (!FActive || FCursorExhausted) return false;
    CheckViewThread();
    if (FUniDirectional && FCurrent > 0 && FState == dsBrowse && FSortKeys.empty()) {
        // A forward-only cursor keeps only the current record of what was read before.
        TRecordData* keep = ViewAt(FCurrent);
        const int dropped = FCurrent;
        NotifyRowsAboutToBeRemoved(0, dropped);
        const auto at = std::find(FRecords.begin(), FRecords.end(), keep);
        if (at != FRecords.end()) FRecords.erase(std::next(at), FRecords.end());
        FRecords.erase(FRecords.begin(), std::find(FRecords.begin(), FRecords.end(), keep));
        if (FHasView) FViewList.assign(1, keep);
        FRecNoOffset += dropped;
        FCurrent = 0;
        NotifyRowsRemoved(0, dropped);
    }
    const int before = ViewSize();
    int added = 0;
    {
        // Rows read before a failing read stay, and views are told of them.
        auto tell = qScopeGuard([this, before] {
            const int now = ViewSize();
            if (now <= before || FState == dsOpening) return;
            if (!FSortKeys.empty()) NotifyReset();    // the rows went to their sorted places
            else NotifyRowsInserted(before, now - before);
        });
        TRestore<bool> inFetch(FInFetch, true);
        auto merge = qScopeGuard([this] { MergeFetched(); });
        added = FetchRecords(FFetchRows);
    }
    // A fetch that brings nothing ends the cursor, so that callers never loop.
    if (added <= 0) FCursorExhausted = true;
    return added > 0;
}

bool TDataSet::EnsureRows(int count)
{
    while (FRecNoOffset + ViewSize() < count && !FCursorExhausted) FetchPage();
    return FRecNoOffset + ViewSize() >= count;
}

void TDataSet::FetchAll()
{
    CheckActive();
    while (!FCursorExhausted) FetchPage();
}

void TDataSet::LoadDeferredValues()
{
    for (TRecordData* record : FRecords)
        for (const TField* f : FFields) {
            if (f->FieldKind() != fkData || f->Index() < 0 || f->Index() >= record->Values.size()) continue;
            const TCellView c = record->Values.cell(f->Index());
            if (c.Form == TCellView::Other && c.Boxed && IsDeferred(*c.Boxed)) ReadValue(f, record);
        }
}

int TDataSet::FetchMore()
{
    if (!FActive || FCursorExhausted) return 0;
    const int before = ViewSize();
    FetchPage();
    return ViewSize() - before;
}

void TDataSet::SetUniDirectional(bool v)
{
    CheckInactive();
    FUniDirectional = v;
}

// --- notifications

void TDataSet::NotifyReset()
{
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit DataSetReset();
}

void TDataSet::NotifyCurrent()
{
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit CurrentChanged(FCurrent);
}

void TDataSet::NotifyRowsAboutToBeInserted(int first, int count)
{
    if (count <= 0 || ControlsDisabled()) return;
    emit RowsAboutToBeInserted(first, count);
}

void TDataSet::NotifyRowsAboutToBeRemoved(int first, int count)
{
    if (count <= 0 || ControlsDisabled()) return;
    emit RowsAboutToBeRemoved(first, count);
}

void TDataSet::NotifyRowsInserted(int first, int count)
{
    if (count <= 0) return;
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit RowsInserted(first, count);
}

void TDataSet::NotifyRowsRemoved(int first, int count)
{
    if (count <= 0) return;
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit RowsRemoved(first, count);
}

void TDataSet::NotifyRowChanged(int row)
{
    if (row < 0) return;
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit RowChanged(row);
}

void TDataSet::NotifyField(TField* field)
{
    if (ControlsDisabled()) return;
    emit FieldChanged(field);
}

void TDataSet::NotifyState()
{
    if (ControlsDisabled()) { FPendingReset = true; return; }
    emit StateChanged(int(FState));
}

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls()
{
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    FPendingReset = false;
    if (FNotifiedActive != FActive) {
        FNotifiedActive = FActive;
        emit ActiveChanged(FActive);
    }
    emit StateChanged(int(FState));
    emit DataSetReset();
    emit CurrentChanged(FCurrent);
}

// --- open and close

void TDataSet::ResolveSort()
{
    FSortKeys.clear();
    for (const auto& [name, desc] : FSortSpec) {
        TField* f = FieldByName(name);
        FSortKeys.push_back({f->Index(), desc});
    }
}

void TDataSet::CheckFilterFields() const
{
    if (!FFilterExpr) return;
    for (const QString& name : FFilterExpr->FieldNames()) FieldByName(name);
}

void TDataSet::SetActive(bool value)
{
    if (value == FActive) return;
    CheckViewThread();
    if (!value) {
        DoClose(false);
        return;
    }
    {
        Fire(BeforeOpen);
        ClearRecords();
        FCursorExhausted = true;
        FState = dsOpening;
        try {
            InternalOpen();
            EnsureFieldsBound();
            ResolveSort();
            if (FFiltered) CheckFilterFields();
            FActive = true;
            // While opening, fetched rows only go to the records; the view is built after.
            if (!FCursorExhausted) FetchPage();
            if (!FSortKeys.empty())
                while (!FCursorExhausted) FetchPage();
            RebuildView(0);
            FCurrent = ViewSize() == 0 ? -1 : 0;
        } catch (...) {
            FActive = false;
            FState = dsInactive;
            ClearRecords();
            try { InternalClose(); } catch (...) {}
            RemoveDefaultFields();
            throw;
        }
        FState = dsBrowse;
        FBof = true;
        FEof = ViewSize() == 0;
        NotifyActive();
        Fire(AfterOpen);
        Fire(AfterScroll);
    }
}

void TDataSet::CloseSilently()
{
    if (!FActive) return;
    DoClose(true);
}

void TDataSet::DoClose(bool silent)
{
    if (!silent) Fire(BeforeClose);
    {
        // A silent close tells no view either: the views learn of it by the
        // dataset's destruction or the next EnableControls.
        if (silent) ++FDisableCount;
        auto enable = qScopeGuard([&] { if (silent) --FDisableCount; });
        DropEdit();
    }
    std::exception_ptr error;
    try {
        InternalClose();
    } catch (...) {
        error = std::current_exception();
    }
    ClearRecords();
    FActive = false;
    FState = dsInactive;
    FModified = false;
    FBof = FEof = true;
    FCursorExhausted = true;
    RemoveDefaultFields();
    BindFields();
    if (!silent) NotifyActive();
    if (error && !silent) std::rethrow_exception(error);
    if (!silent) Fire(AfterClose);
}

void TDataSet::NotifyActive()
{
    if (ControlsDisabled()) { FPendingReset = true; return; }
    FNotifiedActive = FActive;
    emit ActiveChanged(FActive);
    emit StateChanged(int(FState));
    emit DataSetReset();
    emit CurrentChanged(FCurrent);
}

// --- navigation

bool TDataSet::IsEmpty() const
{
    if (!FActive) return true;
    return RecordCount() == 0 && FState != dsInsert;
}

int TDataSet::RecordCount() const
{
    if (!FActive) return 0;
    int n = ViewSize();
    if (FState == dsInsert && FInsertRecord) --n;
    return n + FRecNoOffset;
}

int TDataSet::RecNo() const
{
    if (!FActive) return -1;
    if (FCurrent < 0) return 0;
    return FRecNoOffset + FCurrent + 1;
}

void TDataSet::MoveTo(int row, bool events)
{
    if (events) Fire(BeforeScroll);
    FCurrent = row;
    NotifyCurrent();
    if (events) Fire(AfterScroll);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    if (FRecNoOffset > 0) DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    Fire(BeforeScroll);
    if (ViewSize() == 0) EnsureRows(1);
    FCurrent = ViewSize() == 0 ? -1 : 0;
    FBof = true;
    FEof = ViewSize() == 0;
    NotifyCurrent();
    Fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    FetchAll();
    FCurrent = ViewSize() - 1;
    FEof = true;
    FBof = ViewSize() == 0;
    NotifyCurrent();
    Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    if ((distance > 0 && FEof) || (distance < 0 && FBof)) return 0;
    if (distance < 0 && FCurrent + distance < 0 && FRecNoOffset > 0)
        DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    Fire(BeforeScroll);
    // Absolute positions: a forward-only cursor may drop rows while fetching.
    const int fromAbs = FRecNoOffset + FCurrent;
    int targetAbs = fromAbs + distance;
    if (distance > 0) {
        EnsureRows(targetAbs + 1);
        FBof = false;
        const int lastAbs = FRecNoOffset + ViewSize() - 1;
        if (targetAbs > lastAbs) {
            targetAbs = lastAbs;
            FEof = true;
        }
    } else {
        FEof = false;
        if (targetAbs < FRecNoOffset) {
            targetAbs = FRecNoOffset;
            FBof = true;
        }
    }
    FCurrent = targetAbs - FRecNoOffset;
    if (targetAbs != fromAbs) NotifyCurrent();
    Fire(AfterScroll);
    return targetAbs - fromAbs;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int value)
{
    CheckActive();
    CheckBrowseMode();
    if (value < 1) value = 1;
    if (value - FRecNoOffset - 1 < 0) DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    EnsureRows(value);
    if (ViewSize() == 0) return;
    const int target = std::min(value - FRecNoOffset - 1, ViewSize() - 1);
    if (target == FCurrent) return;
    Fire(BeforeScroll);
    FCurrent = target;
    FBof = FEof = false;
    NotifyCurrent();
    Fire(AfterScroll);
}

void TDataSet::MoveToRow(int row)
{
    CheckActive();
    if (row < 0 || row >= ViewSize()) return;
    if (row == FCurrent) return;
    const quint64 id = ViewAt(row)->Id;
    CheckBrowseMode();
    int target = row < ViewSize() && ViewAt(row)->Id == id ? row : RowOfBookmark(TBookmark{id});
    if (target < 0) target = std::min(row, ViewSize() - 1);
    if (target < 0 || target == FCurrent) return;
    Fire(BeforeScroll);
    FCurrent = target;
    FBof = FEof = false;
    NotifyCurrent();
    Fire(AfterScroll);
}

// ---------------------------------------------------------------------------
// Data source

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    for (const auto& c : FConnections) disconnect(c);
    if (FDataSet) FDataSet->DetachView();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (FDataSet == dataSet) return;
    for (const auto& c : FConnections) disconnect(c);
    FConnections.clear();
    if (FDataSet) FDataSet->DetachView();
    FDataSet = nullptr;
    if (dataSet) dataSet->AttachView(this);
    FDataSet = dataSet;
    if (dataSet) {
        auto change = [this] {
            if (FEnabled) emit OnDataChange(this, nullptr);
        };
        FConnections << connect(dataSet, &TDataSet::DataSetReset, this, change);
        FConnections << connect(dataSet, &TDataSet::CurrentChanged, this, change);
        FConnections << connect(dataSet, &TDataSet::RowChanged, this, [this](int row) {
            if (FEnabled && FDataSet && row == FDataSet->CurrentRow()) emit OnDataChange(this, nullptr);
        });
        FConnections << connect(dataSet, &TDataSet::FieldChanged, this, [this](TField* f) {
            if (FEnabled) emit OnDataChange(this, f);
        });
        FConnections << connect(dataSet, &TDataSet::StateChanged, this, [this](int) {
            if (FEnabled) emit OnStateChange(this);
        });
        FConnections << connect(dataSet, &QObject::destroyed, this, [this] {
            FConnections.clear();
            emit DataSetChanged();
        });
    }
    emit DataSetChanged();
    if (FEnabled) {
        emit OnStateChange(this);
        emit OnDataChange(this, nullptr);
    }
}

void TDataSource::SetEnabled(bool v)
{
    if (FEnabled == v) return;
    FEnabled = v;
    emit DataSetChanged();
    emit OnStateChange(this);
}

TDataSetState TDataSource::State() const
{
    return (FDataSet && FEnabled) ? FDataSet->State() : dsInactive;
}

} // namespace db
