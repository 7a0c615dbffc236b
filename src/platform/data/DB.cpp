// The dataset and the data source.

#include "platform/data/DB.h"
#include "platform/data/DBInternal.h"

#include <QScopeGuard>
#include <algorithm>

#include "platform/data/DataSetFilter.h"

namespace db {

using namespace internal;

// ---------------------------------------------------------------------------
// Dataset

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    // No events from a dataset being destroyed.
    FRecords.clear();
    FView.clear();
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
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& d = FFieldDefs[i];
        if (FindField(d.Name)) continue;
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
    std::unique_ptr<TRecordData> rec(NewRecord());
    const int n = std::min(int(values.size()), int(FFetchMap.size()));
    for (int i = 0; i < n; ++i) {
        const int idx = FFetchMap[size_t(i)];
        if (idx >= 0) rec->Values[idx] = FFields[idx]->ConvertValue(values[i]);
    }
    TRecordData* r = rec.get();
    FRecords.push_back(std::move(rec));
    CalculateFields(r);
    if (!FActive || FState == dsOpening) return r;   // the view is built when opening ends
    if (!RecordMatchesFilter(r)) return r;
    if (!FSortKeys.empty() && FInFetch) {
        // A page is merged into the sorted view once it is read (MergeFetched).
        if (FMergeFrom < 0) FMergeFrom = int(FView.size());
        FView.push_back(r);
    } else if (!FSortKeys.empty()) {
        // Keep the sort: the row goes after its equals.
        auto it = std::upper_bound(FView.begin(), FView.end(), r,
                                   [this](const TRecordData* a, const TRecordData* b) { return LessThan(a, b); });
        const int pos = int(it - FView.begin());
        if (!FInFetch) NotifyRowsAboutToBeInserted(pos, 1);
        FView.insert(it, r);
        if (FCurrent >= pos) ++FCurrent;
        if (FInsertRow >= pos) ++FInsertRow;
        if (!FInFetch) NotifyRowsInserted(pos, 1);
    } else {
        FView.push_back(r);
        if (!FInFetch) NotifyRowsInserted(int(FView.size()) - 1, 1);
    }
    return r;
}

void TDataSet::ClearRecords()
{
    FInsertRecord.reset();
    FEditBuffer.reset();
    FInsertRow = -1;
    FView.clear();
    FRecords.clear();
    FCurrent = -1;
    FRecNoOffset = 0;
    FMergeFrom = -1;
}

void TDataSet::BeginBulkAppend()
{
    CheckActive();
    CheckBrowseMode();
    FBulk = true;
    FBulkMark = FRecords.size();
    FBulkCurrentId = FCurrent >= 0 && FCurrent < int(FView.size()) ? FView[size_t(FCurrent)]->Id : 0;
}

void TDataSet::EndBulkAppend(TBulkEnd how)
{
    if (!FBulk) return;
    FBulk = false;
    if (FState == dsEdit || FState == dsInsert) DropEdit();
    const auto mark = FRecords.begin() + qsizetype(std::min(FBulkMark, FRecords.size()));
    quint64 keepId = how == TBulkEnd::Replace ? 0 : FBulkCurrentId;
    if (how == TBulkEnd::Drop) {
        FView.clear();   // holds records about to go
        FRecords.erase(mark, FRecords.end());
    } else if (how == TBulkEnd::Replace) {
        FView.clear();
        FRecords.erase(FRecords.begin(), mark);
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
    if (FState == dsInsert && FInsertRecord) return FInsertRecord.get();
    if (FCurrent >= 0 && FCurrent < int(FView.size())) return FView[size_t(FCurrent)];
    return nullptr;
}

const TRecordData* TDataSet::EditOriginal() const
{
    if (FState == dsEdit && FCurrent >= 0 && FCurrent < int(FView.size())) return FView[size_t(FCurrent)];
    return nullptr;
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
    QVariant& v = record->Values[field->Index()];
    if (IsDeferred(v)) {
        const QVariant locator = v.value<TDeferredValue>().Locator;
        QVariant loaded = const_cast<TDataSet*>(this)->LoadDeferredValue(field, *record, locator);
        if (!IsDeferred(loaded)) loaded = field->ConvertValue(loaded);
        v = loaded;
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
        FCalcRecord->Values[field->Index()] = field->ConvertValue(value);
        return;
    }
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->Calculated() || field->ReadOnly() || !CanModifyField(field))
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    const QVariant converted = field->ConvertValue(value);
    TRecordData* rec = ActiveRecord();
    QVariant& slot = rec->Values[field->Index()];
    const QVariant old = slot;
    slot = converted;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            slot = old;
            throw;
        }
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
        if (f->Calculated()) { any = true; record->Values[f->Index()] = QVariant(); }
    if (!any || !OnCalcFields) return;
    TRestore<TRecordData*> rec(FCalcRecord, record);
    TRestore<TDataSetState> st(FState, dsCalcFields);
    OnCalcFields(this);
}

bool TDataSet::RecordMatchesFilter(TRecordData* record)
{
    if (!FFiltered) return true;
    if (!FFilterExpr && !OnFilterRecord) return true;
    TRestore<TRecordData*> rec(FCalcRecord, record);
    TRestore<TDataSetState> st(FState, dsFilter);
    if (FFilterExpr) {
        const bool ok = FFilterExpr->Evaluate(
            [this, record](const QString& name, TValueKind& kind) {
                // Names are looked up once per filter, not once per row.
                TField* f = nullptr;
                for (const auto& [known, field] : FFilterFields)
                    if (known == name) { f = field; break; }
                if (!f) {
                    f = FieldByName(name);
                    FFilterFields.emplace_back(name, f);
                }
                kind = ValueKindOf(f->DataType());
                return ReadValue(f, record);
            },
            FFilterOptions & foCaseInsensitive, !(FFilterOptions & foNoPartialCompare));
        if (!ok) return false;
    }
    bool accept = true;
    if (OnFilterRecord) OnFilterRecord(this, accept);
    return accept;
}

namespace {

// QString::compare ignoring case, with ASCII letters folded inline: the
// common case of a sort costs no Unicode case lookup.
int CompareIgnoringCase(QStringView x, QStringView y)
{
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = x[i].unicode(), b = y[i].unicode();
        if (a == b) continue;
        if (a >= 128 || b >= 128) return x.mid(i).compare(y.mid(i), Qt::CaseInsensitive);
        if (a >= u'A' && a <= u'Z') a += 32;
        if (b >= u'A' && b <= u'Z') b += 32;
        if (a != b) return a < b ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Order of two sort-key values of one field: texts ignoring case first, then by case.
int CompareSortValues(const QVariant& a, const QVariant& b, TValueKind kind)
{
    if (kind == TValueKind::Text && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const auto& x = *static_cast<const QString*>(a.constData());
        const auto& y = *static_cast<const QString*>(b.constData());
        const int c = CompareIgnoringCase(x, y);
        return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
    }
    int c = CompareTypedValues(a, kind, b, kind, true);
    if (c == 0 && kind == TValueKind::Text) c = CompareTypedValues(a, kind, b, kind, false);
    return c;
}

} // namespace

bool TDataSet::LessThan(const TRecordData* a, const TRecordData* b) const
{
    for (const TSortKey& k : FSortKeys) {
        const TField* f = FFields[k.FieldIndex];
        const int c = CompareSortValues(ReadValue(f, const_cast<TRecordData*>(a)), ReadValue(f, const_cast<TRecordData*>(b)),
                                        ValueKindOf(f->DataType()));
        if (c != 0) return k.Descending ? c > 0 : c < 0;
    }
    return false;
}

void TDataSet::SortView()
{
    if (FSortKeys.empty()) return;
    // The keys are read once per record (deferred values load here) and
    // compared where they are stored, without copies.
    const size_t keyCount = FSortKeys.size();
    std::vector<const TField*> fields;
    std::vector<TValueKind> kinds;
    for (const TSortKey& k : FSortKeys) {
        fields.push_back(FFields[k.FieldIndex]);
        kinds.push_back(ValueKindOf(fields.back()->DataType()));
    }
    static const QVariant null;
    std::vector<const QVariant*> keys(FView.size() * keyCount);
    for (size_t r = 0; r < FView.size(); ++r) {
        TRecordData* rec = FView[r];
        for (size_t j = 0; j < keyCount; ++j) {
            const int i = fields[j]->Index();
            if (i < 0 || i >= rec->Values.size()) {
                keys[r * keyCount + j] = &null;
                continue;
            }
            ReadValue(fields[j], rec);
            keys[r * keyCount + j] = &rec->Values[i];
        }
    }
    std::vector<quint32> order(FView.size());
    for (size_t r = 0; r < order.size(); ++r) order[r] = quint32(r);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        for (size_t j = 0; j < keyCount; ++j) {
            const int c = CompareSortValues(*keys[a * keyCount + j], *keys[b * keyCount + j], kinds[j]);
            if (c != 0) return FSortKeys[j].Descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<TRecordData*> sorted(FView.size());
    for (size_t r = 0; r < order.size(); ++r) sorted[r] = FView[order[r]];
    FView = std::move(sorted);
}

void TDataSet::MergeFetched()
{
    if (FMergeFrom < 0) return;
    const auto from = FView.begin() + std::min<qsizetype>(FMergeFrom, qsizetype(FView.size()));
    FMergeFrom = -1;
    const TRecordData* current = FCurrent >= 0 && FCurrent < int(FView.size()) ? FView[size_t(FCurrent)] : nullptr;
    const TRecordData* inserting = FInsertRow >= 0 && FInsertRow < int(FView.size()) ? FView[size_t(FInsertRow)] : nullptr;
    const auto less = [this](const TRecordData* a, const TRecordData* b) { return LessThan(a, b); };
    std::stable_sort(from, FView.end(), less);
    // Stable: a fetched row goes after the rows it equals, as one appended alone would.
    std::inplace_merge(FView.begin(), from, FView.end(), less);
    for (size_t i = 0; i < FView.size() && (current || inserting); ++i) {
        if (FView[i] == current) { FCurrent = int(i); current = nullptr; }
        if (FView[i] == inserting) { FInsertRow = int(i); inserting = nullptr; }
    }
}

void TDataSet::RebuildView(quint64 keepId)
{
    const int oldCurrent = FCurrent;
    FView.clear();
    for (auto& r : FRecords)
        if (RecordMatchesFilter(r.get())) FView.push_back(r.get());
    SortView();
    FCurrent = -1;
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == keepId) { FCurrent = int(i); break; }
    if (FCurrent < 0 && !FView.empty()) FCurrent = std::clamp(oldCurrent, 0, int(FView.size()) - 1);
    FBof = FView.empty() || FCurrent == 0;
    FEof = FView.empty();
}

void TDataSet::Resync()
{
    quint64 id = 0;
    if (FCurrent >= 0 && FCurrent < int(FView.size())) id = FView[size_t(FCurrent)]->Id;
    RebuildView(id);
    NotifyReset();
    NotifyCurrent();
}

// --- fetching

bool TDataSet::FetchPage()
{
    if (!FActive || FCursorExhausted) return false;
    CheckViewThread();
    if (FUniDirectional && FCurrent > 0 && FState == dsBrowse && FSortKeys.empty()) {
        // A forward-only cursor keeps only the current record of what was read before.
        TRecordData* keep = FView[size_t(FCurrent)];
        const int dropped = FCurrent;
        NotifyRowsAboutToBeRemoved(0, dropped);
        std::vector<std::unique_ptr<TRecordData>> kept;
        for (auto& r : FRecords)
            if (r.get() == keep) kept.push_back(std::move(r));
        FRecords = std::move(kept);
        FView.assign(1, keep);
        FRecNoOffset += dropped;
        FCurrent = 0;
        NotifyRowsRemoved(0, dropped);
    }
    const int before = int(FView.size());
    int added = 0;
    {
        TRestore<bool> inFetch(FInFetch, true);
        auto merge = qScopeGuard([this] { MergeFetched(); });
        added = FetchRecords(FFetchRows);
    }
    const int now = int(FView.size());
    if (now > before) {
        if (!FSortKeys.empty()) NotifyReset();    // the rows went to their sorted places
        else NotifyRowsInserted(before, now - before);
    }
    // A fetch that brings nothing ends the cursor, so that callers never loop.
    if (added <= 0) FCursorExhausted = true;
    return added > 0;
}

bool TDataSet::EnsureRows(int count)
{
    while (FRecNoOffset + int(FView.size()) < count && !FCursorExhausted) FetchPage();
    return FRecNoOffset + int(FView.size()) >= count;
}

void TDataSet::FetchAll()
{
    CheckActive();
    while (!FCursorExhausted) FetchPage();
}

int TDataSet::FetchMore()
{
    if (!FActive || FCursorExhausted) return 0;
    const int before = int(FView.size());
    FetchPage();
    return int(FView.size()) - before;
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
            FCurrent = FView.empty() ? -1 : 0;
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
        FEof = FView.empty();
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
    int n = int(FView.size());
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
    if (FView.empty()) EnsureRows(1);
    FCurrent = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    NotifyCurrent();
    Fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    FetchAll();
    FCurrent = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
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
        const int lastAbs = FRecNoOffset + int(FView.size()) - 1;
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
    if (FView.empty()) return;
    const int target = std::min(value - FRecNoOffset - 1, int(FView.size()) - 1);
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
    if (row < 0 || row >= int(FView.size())) return;
    if (row == FCurrent) return;
    const quint64 id = FView[size_t(row)]->Id;
    CheckBrowseMode();
    int target = row < int(FView.size()) && FView[size_t(row)]->Id == id ? row : RowOfBookmark(TBookmark{id});
    if (target < 0) target = std::min(row, int(FView.size()) - 1);
    if (target < 0 || target == FCurrent) return;
    Fire(BeforeScroll);
    FCurrent = target;
    FBof = FEof = false;
    NotifyCurrent();
    Fire(AfterScroll);
}

// --- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    if (!FActive || FState == dsInsert || FCurrent < 0) return TBookmark();
    return TBookmark{FView[size_t(FCurrent)]->Id};
}

int TDataSet::RowOfBookmark(const TBookmark& bookmark) const
{
    if (!bookmark.IsValid()) return -1;
    // The index is checked on every use and built again when the view moved
    // under it: views change in many places, lookups come in runs (select-all).
    auto found = [&]() -> int {
        const auto it = FRowOfId.constFind(bookmark.Id);
        if (it == FRowOfId.cend() || *it >= int(FView.size()) || FView[size_t(*it)]->Id != bookmark.Id) return -2;
        return *it;
    };
    int row = found();
    if (row >= 0) return row;
    FRowOfId.clear();
    FRowOfId.reserve(qsizetype(FView.size()));
    for (size_t i = 0; i < FView.size(); ++i) FRowOfId.insert(FView[i]->Id, int(i));
    row = found();
    return row >= 0 ? row : -1;
}

TBookmark TDataSet::RowBookmark(int row) const
{
    if (row < 0 || row >= int(FView.size())) return TBookmark();
    return TBookmark{FView[size_t(row)]->Id};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    if (!FActive) return false;
    const int row = RowOfBookmark(bookmark);
    return row >= 0 && FView[size_t(row)] != FInsertRecord.get();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckActive();
    CheckBrowseMode();
    const int row = RowOfBookmark(bookmark);
    if (row < 0) DatabaseError(QStringLiteral("Record not found"));
    Fire(BeforeScroll);
    FCurrent = row;
    FBof = FEof = false;
    NotifyCurrent();
    Fire(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (!a.IsValid() || !b.IsValid()) return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    if (a == b) return 0;
    const int ra = RowOfBookmark(a), rb = RowOfBookmark(b);
    if (ra < 0 || rb < 0) return a.Id < b.Id ? -1 : 1;
    return ra < rb ? -1 : 1;
}

// --- editing

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::DropEdit()
{
    if (FState == dsInsert && FInsertRecord) {
        const int row = FInsertRow;
        NotifyRowsAboutToBeRemoved(row, 1);
        FView.erase(FView.begin() + row);
        FInsertRecord.reset();
        FInsertRow = -1;
        FCurrent = RowOfBookmark(TBookmark{FInsertPrevId});
        if (FCurrent < 0 && !FView.empty()) FCurrent = std::min(row, int(FView.size()) - 1);
        FState = dsBrowse;
        NotifyRowsRemoved(row, 1);
    } else if (FState == dsEdit) {
        FEditBuffer.reset();
        FState = dsBrowse;
        NotifyRowChanged(FCurrent);
    }
    FModified = false;
}

void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (FView.empty()) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    InternalEdit(*FView[size_t(FCurrent)]);
    FEditBuffer = std::make_unique<TRecordData>(*FView[size_t(FCurrent)]);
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
    std::unique_ptr<TRecordData> rec(NewRecord());
    rec->Status = usInserted;
    FChangedFields.assign(size_t(FFields.Count()), false);
    InternalInitRecord(*rec);
    FInsertPrevId = FCurrent >= 0 ? FView[size_t(FCurrent)]->Id : 0;
    FInsertBefore = (!append && FCurrent >= 0) ? FView[size_t(FCurrent)] : nullptr;
    const int row = append ? int(FView.size()) : std::max(FCurrent, 0);
    NotifyRowsAboutToBeInserted(row, 1);
    FView.insert(FView.begin() + row, rec.get());
    FInsertRecord = std::move(rec);
    FInsertRow = row;
    FCurrent = row;
    FBof = FEof = false;
    FState = dsInsert;
    NotifyRowsInserted(row, 1);
    NotifyState();
    NotifyCurrent();
    try {
        if (OnNewRecord) OnNewRecord(this);
        CalculateFields(FInsertRecord.get());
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

void TDataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) return;
    Fire(BeforePost);
    const bool isInsert = FState == dsInsert;
    TRecordData* rec = isInsert ? FInsertRecord.get() : FEditBuffer.get();
    for (TField* f : FFields) {
        // A field the dataset cannot write (e.g. another table's column of a join) is not asked for.
        if (f->FieldKind() != fkData || !f->Required() || f->DataType() == ftAutoInc || !CanModifyField(f)) continue;
        if (ReadValue(f, rec).isNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    }
    InternalPost(*rec, isInsert);
    CalculateFields(rec);
    quint64 id = 0;
    if (isInsert) {
        auto pos = FRecords.end();
        if (FInsertBefore)
            pos = std::find_if(FRecords.begin(), FRecords.end(),
                               [this](const std::unique_ptr<TRecordData>& r) { return r.get() == FInsertBefore; });
        id = rec->Id;
        FRecords.insert(pos, std::move(FInsertRecord));
        FInsertRow = -1;
        FInsertBefore = nullptr;
    } else {
        TRecordData* target = FView[size_t(FCurrent)];
        target->Values = rec->Values;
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
    } else if (FFiltered || !FSortKeys.empty()) {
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

void TDataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FView.empty()) DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    const int row = FCurrent;
    TRecordData* rec = FView[size_t(row)];
    InternalDelete(*rec);
    if (FState == dsEdit) {
        FEditBuffer.reset();
        FState = dsBrowse;
        NotifyState();
    }
    FModified = false;
    NotifyRowsAboutToBeRemoved(row, 1);
    FView.erase(FView.begin() + row);
    FRecords.erase(std::find_if(FRecords.begin(), FRecords.end(),
                                [rec](const std::unique_ptr<TRecordData>& r) { return r.get() == rec; }));
    NotifyRowsRemoved(row, 1);
    EnsureRows(FRecNoOffset + row + 1);
    FCurrent = FView.empty() ? -1 : std::min(row, int(FView.size()) - 1);
    FBof = FView.empty() || FCurrent == 0;
    FEof = FView.empty();
    NotifyCurrent();
    Fire(AfterDelete);
    Fire(AfterScroll);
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
    const quint64 id = FCurrent >= 0 ? FView[size_t(FCurrent)]->Id : 0;
    const int recNo = RecNo();
    InternalRefresh();
    if (!FSortKeys.empty()) FetchAll();
    else EnsureRows(std::max(1, recNo));
    RebuildView(id);
    if (RowOfBookmark(TBookmark{id}) < 0 && !FView.empty())
        FCurrent = std::clamp(recNo - FRecNoOffset - 1, 0, int(FView.size()) - 1);
    NotifyReset();
    NotifyCurrent();
    Fire(AfterRefresh);
}

void TDataSet::RefreshRecord()
{
    CheckActive();
    CheckBrowseMode();
    if (FCurrent < 0) return;
    TRecordData* rec = FView[size_t(FCurrent)];
    InternalRefreshRecord(*rec);
    CalculateFields(rec);
    NotifyRowChanged(FCurrent);
}

// --- searching

int TDataSet::LocateRow(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    std::vector<TField*> fields;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts)) fields.push_back(FieldByName(name.trimmed()));
    if (fields.empty()) DatabaseError(QStringLiteral("No key fields given"));
    QVariantList values;
    if (fields.size() == 1) {
        if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1) values = keyValues.toList();
        else values << keyValues;
    } else {
        values = keyValues.toList();
        if (values.size() != int(fields.size()))
            DatabaseError(QStringLiteral("The number of key values does not match the key fields"));
    }
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    auto matches = [&](TRecordData* rec) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const TField* f = fields[i];
            const QVariant v = ReadValue(f, rec);
            const QVariant& key = values[int(i)];
            if (key.isNull() || !key.isValid()) {
                if (!v.isNull()) return false;
                continue;
            }
            if (v.isNull()) return false;
            const TValueKind kind = ValueKindOf(f->DataType());
            if (kind == TValueKind::Text || partial) {
                const QString text = f->ValueToText(v, false);
                const QString k = key.toString();
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                if (partial ? !text.startsWith(k, cs) : text.compare(k, cs) != 0) return false;
            } else if (CompareTypedValues(v, kind, key, ValueKindOfVariant(key), ci) != 0) {
                return false;
            }
        }
        return true;
    };
    for (int row = 0;; ++row) {
        if (row >= int(FView.size())) {
            const int offset = FRecNoOffset;
            if (!EnsureRows(offset + row + 1)) return -1;
            // A forward-only cursor may have dropped rows while fetching.
            row = std::max(0, row - (FRecNoOffset - offset));
            if (row >= int(FView.size())) return -1;
        }
        if (FView[size_t(row)] == FInsertRecord.get()) continue;
        if (matches(FView[size_t(row)])) return row;
    }
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    const int row = LocateRow(keyFields, keyValues, options);
    if (row < 0) return false;
    FCurrent = row;
    FBof = FEof = false;
    NotifyCurrent();
    Fire(AfterScroll);
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    CheckActive();
    const int row = LocateRow(keyFields, keyValues, 0);
    if (row < 0) return QVariant();
    const QStringList names = resultFields.split(u';', Qt::SkipEmptyParts);
    if (names.size() == 1) return ReadValue(FieldByName(names[0].trimmed()), FView[size_t(row)]);
    QVariantList out;
    for (const QString& n : names) out << ReadValue(FieldByName(n.trimmed()), FView[size_t(row)]);
    return out;
}

// --- filter and sort

void TDataSet::SetFilter(const QString& text)
{
    std::shared_ptr<TFilterExpression> expr;
    if (!text.trimmed().isEmpty()) expr = TFilterExpression::Parse(text);
    if (FActive && FFiltered && expr)
        for (const QString& name : expr->FieldNames()) FieldByName(name);
    if (FActive) CheckBrowseMode();
    FFilter = text;
    FFilterExpr = expr;
    FFilterFields.clear();
    if (FActive && FFiltered) Resync();
}

void TDataSet::SetFiltered(bool value)
{
    if (FFiltered == value) return;
    if (FActive) {
        CheckBrowseMode();
        if (value) CheckFilterFields();
    }
    FFiltered = value;
    if (FActive) Resync();
}

void TDataSet::SetFilterOptions(TFilterOptions v)
{
    FFilterOptions = v;
    if (FActive && FFiltered) {
        CheckBrowseMode();
        Resync();
    }
}

void TDataSet::RefilterRecords()
{
    if (!FActive) return;
    CheckBrowseMode();
    Resync();
}

void TDataSet::ParseSort()
{
    FSortSpec.clear();
    QString text = FIndexFieldNames;
    text.replace(u',', u';');
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        QString item = part.trimmed();
        if (item.isEmpty()) continue;
        bool desc = false;
        const int sp = int(item.lastIndexOf(u' '));
        if (sp > 0) {
            const QString word = item.mid(sp + 1);
            if (word.compare(u"DESC", Qt::CaseInsensitive) == 0) { desc = true; item = item.left(sp).trimmed(); }
            else if (word.compare(u"ASC", Qt::CaseInsensitive) == 0) item = item.left(sp).trimmed();
        }
        if (item.size() >= 2 && item.startsWith(u'[') && item.endsWith(u']')) item = item.mid(1, item.size() - 2);
        FSortSpec.emplace_back(item, desc);
    }
}

void TDataSet::SetIndexFieldNames(const QString& value)
{
    const QString old = FIndexFieldNames;
    const auto oldSpec = FSortSpec;
    FIndexFieldNames = value;
    ParseSort();
    if (!FActive) return;
    try {
        for (const auto& s : FSortSpec) FieldByName(s.first);
        CheckBrowseMode();
    } catch (...) {
        FIndexFieldNames = old;
        FSortSpec = oldSpec;
        throw;
    }
    ResolveSort();
    if (!FSortKeys.empty()) FetchAll();
    Resync();
}

// --- rows of the view

QVariant TDataSet::RowValue(int row, const TField* field) const
{
    if (!FActive || !field || row < 0 || row >= int(FView.size())) return QVariant();
    TRecordData* rec = FView[size_t(row)];
    if (row == FCurrent && FState == dsEdit && FEditBuffer) rec = FEditBuffer.get();
    return ReadValue(field, rec);
}

QString TDataSet::RowText(int row, const TField* field, bool display) const
{
    if (!FActive || !field || row < 0 || row >= int(FView.size())) return QString();
    TRecordData* rec = FView[size_t(row)];
    if (row == FCurrent && FState == dsEdit && FEditBuffer) rec = FEditBuffer.get();
    if (display && field->Index() >= 0 && field->Index() < rec->Values.size()) {
        // Views never read server-side values (LOBs, LONG, cursors) to paint them.
        const QString placeholder = field->Placeholder();
        if (!placeholder.isEmpty()) {
            const QVariant& v = rec->Values[field->Index()];
            return (!v.isValid() || v.isNull()) ? QString() : placeholder;
        }
    }
    QString text = field->ValueToText(ReadValue(field, rec), display);
    if (field->OnGetText) {
        // The handler reads the field: let it see this row.
        auto* self = const_cast<TDataSet*>(this);
        TRestore<TRecordData*> active(self->FCalcRecord, rec);
        field->OnGetText(const_cast<TField*>(field), text, display);
    }
    return text;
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
