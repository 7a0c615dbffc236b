// The dataset's view of its records: filter and local sort, bookmarks,
// searching and reading any row of the view.

#include "platform/data/DB.h"
#include "platform/data/DBInternal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <exception>
#include <thread>
#include <unordered_set>

#include "platform/data/DataSetFilter.h"
#include "platform/data/SortKeys.h"

namespace db {

using namespace internal;

// --- filter and sort of the view

bool TDataSet::RecordMatchesFilter(TRecordData* record)
{
    if (!FFiltered) return true;
    if (!FFilterExpr && !OnFilterRecord) return true;
    // The expression reads the record itself: the dataset's state changes only for a handler
    // (so a worker filtering without one writes nothing the main thread reads).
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
    if (OnFilterRecord) {
        TRestore<TRecordData*> rec(FCalcRecord, record);
        TRestore<TDataSetState> st(FState, dsFilter);
        OnFilterRecord(this, accept);
    }
    return accept;
}

internal::TSortKeys TDataSet::SortKeys() const
{
    std::vector<internal::TSortColumn> columns;
    for (const TSortKey& k : FSortKeys)
        columns.push_back({k.FieldIndex, ValueKindOf(FFields[k.FieldIndex]->DataType()), k.Descending});
    // Values without a compact key are read as the fields read them (deferred values load here).
    return internal::TSortKeys(std::move(columns), [this](int field, TRecordData* record) {
        return ReadValue(FFields[field], record);
    });
}

std::vector<TRecordData*> TDataSet::ComputeView(quint64 keepId, int& keepRow)
{
    // Room for every record at once (no doubling); a filter keeping few gives the rest back.
    std::vector<TRecordData*> view;
    view.reserve(FRecords.size());
    keepRow = -1;
    for (TRecordData* r : FRecords)
        if (RecordMatchesFilter(r)) {
            // Found here, in the records' order, not by a look at every record sorted.
            if (r->Id == keepId && keepId != 0) keepRow = int(view.size());
            view.push_back(r);
        }
    if (view.size() < view.capacity() / 2) view.shrink_to_fit();
    // The keys are read once per record and sorted with the records' places.
    if (!FSortKeys.empty()) keepRow = int(SortKeys().Sort(view.data(), view.size(), keepRow));
    return view;
}

namespace {
int GViewWorkerRows = 100000;   // a sort of this many rows takes some 30 ms
}

void TDataSet::SetViewWorkerRows(int rows) { GViewWorkerRows = rows; }
int TDataSet::ViewWorkerRows() { return GViewWorkerRows; }

bool TDataSet::ViewFitsWorker() const
{
    if (GViewWorkerRows <= 0 || FRecords.size() < size_t(GViewWorkerRows)) return false;
    // Only a shown dataset in its idle state on the main thread, whose view reads no value from
    // the server and runs no handler.
    const QCoreApplication* app = QCoreApplication::instance();
    if (FViews == 0 || FState != dsBrowse || FInFetch || FViewBusy || !app || QThread::currentThread() != app->thread())
        return false;
    const auto local = [](const TField* f) { return f && f->Placeholder().isEmpty(); };
    for (const TSortKey& k : FSortKeys)
        if (!local(FFields[k.FieldIndex])) return false;
    if (FFiltered) {
        if (OnFilterRecord) return false;
        if (FFilterExpr)
            for (const QString& name : FFilterExpr->FieldNames())
                if (!local(FindField(name))) return false;
    }
    return true;
}

std::vector<TRecordData*> TDataSet::ComputeViewOnWorker(quint64 keepId, int& keepRow)
{
    std::vector<TRecordData*> view;
    std::exception_ptr failure;
    QEventLoop loop;
    FViewBusy = true;
    emit ViewBusyChanged(true);
    const auto done = qScopeGuard([this] {
        FViewBusy = false;
        emit ViewBusyChanged(false);
    });
    std::thread worker([&] {
        try {
            view = ComputeView(keepId, keepRow);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Paint and timers go on; input waits, so no handler of the user's reaches the dataset.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return view;
}

void TDataSet::MergeFetched()
{
    if (FMergeFrom < 0) return;
    if (ViewShaped()) {
        // A fetched page may hold any row's children: the view is shaped again whole.
        FMergeFrom = -1;
        const TRecordData* current = CurrentRecord();
        RebuildView(current ? current->Id : 0);
        return;
    }
    if (!FHasView) {
        FMergeFrom = -1;
        return;
    }
    const auto from = FViewList.begin() + std::min<qsizetype>(FMergeFrom, qsizetype(FViewList.size()));
    FMergeFrom = -1;
    const TRecordData* current = CurrentRecord();
    const TRecordData* inserting = FInsertRow >= 0 && FInsertRow < ViewSize() ? ViewAt(FInsertRow) : nullptr;
    const internal::TSortKeys keys = SortKeys();
    const auto less = [&keys](TRecordData* a, TRecordData* b) { return keys.Less(a, b); };
    std::stable_sort(from, FViewList.end(), less);
    // Stable: a fetched row goes after the rows it equals, as one appended alone would.
    std::inplace_merge(FViewList.begin(), from, FViewList.end(), less);
    for (size_t i = 0; i < FViewList.size() && (current || inserting); ++i) {
        if (FViewList[i] == current) { FCurrent = int(i); current = nullptr; }
        if (FViewList[i] == inserting) { FInsertRow = int(i); inserting = nullptr; }
    }
}

void TDataSet::RebuildView(quint64 keepId)
{
    const int oldCurrent = FCurrent;
    // Without sort or filter the records are the view: no second list.
    const bool shaped = ViewShaped();
    const bool hasView = FFiltered || !FSortKeys.empty() || shaped;
    FMergeFrom = -1;
    int keepRow = -1;
    if (hasView) {
        // The old view stays what the views read until the new one is complete.
        std::vector<TRecordData*> view = ViewFitsWorker() ? ComputeViewOnWorker(keepId, keepRow) : ComputeView(keepId, keepRow);
        if (shaped) {
            ShapeView(view);
            keepRow = -1;
            for (size_t i = 0; i < view.size() && keepId != 0; ++i)
                if (view[i]->Id == keepId) { keepRow = int(i); break; }
        }
        FViewList = std::move(view);
    } else {
        FViewList.clear();
        FViewList.shrink_to_fit();
        for (size_t i = 0; i < FRecords.size() && keepId != 0; ++i)
            if (FRecords[i]->Id == keepId) { keepRow = int(i); break; }
    }
    FHasView = hasView;
    FCurrent = keepRow;
    const int count = ViewSize();
    if (FCurrent < 0 && count > 0) FCurrent = std::clamp(oldCurrent, 0, count - 1);
    FBof = count == 0 || FCurrent == 0;
    FEof = count == 0;
}

void TDataSet::ReshapeView(const TRecordData* fallback)
{
    if (!FActive || FState == dsOpening) return;
    CheckBrowseMode();
    const TRecordData* current = CurrentRecord();
    RebuildView(current ? current->Id : 0);
    if (current && fallback && (FCurrent < 0 || ViewAt(FCurrent) != current)) {
        const int row = RowOfBookmark(TBookmark{fallback->Id});
        if (row >= 0) FCurrent = row;
    }
    FBof = ViewSize() == 0 || FCurrent == 0;
    NotifyReset();
    NotifyCurrent();
}

void TDataSet::MoveRecords(const std::vector<TBookmark>& records, const TBookmark& before)
{
    CheckActive();
    CheckBrowseMode();
    if (records.empty()) return;
    if (!FSortKeys.empty()) {
        // The order shown becomes the records' own; rows a filter hides keep theirs after them.
        std::vector<TRecordData*> order;
        order.reserve(FRecords.size());
        std::unordered_set<quint64> shown;
        for (int r = 0; r < ViewSize(); ++r) {
            order.push_back(ViewAt(r));
            shown.insert(ViewAt(r)->Id);
        }
        for (TRecordData* rec : FRecords)
            if (!shown.count(rec->Id)) order.push_back(rec);
        FRecords.Reorder(order);
        SetIndexFieldNames(QString());
    }
    std::unordered_set<quint64> moving;
    for (const TBookmark& bm : records)
        if (bm.IsValid()) moving.insert(bm.Id);
    std::vector<TRecordData*> moved, rest;
    rest.reserve(FRecords.size());
    for (TRecordData* rec : FRecords) (moving.count(rec->Id) ? moved : rest).push_back(rec);
    if (moved.empty()) return;
    auto at = rest.end();
    if (before.IsValid() && !moving.count(before.Id))
        at = std::find_if(rest.begin(), rest.end(), [&](const TRecordData* r) { return r->Id == before.Id; });
    rest.insert(at, moved.begin(), moved.end());
    FRecords.Reorder(rest);
    Resync();
}

void TDataSet::Resync()
{
    const TRecordData* current = CurrentRecord();
    RebuildView(current ? current->Id : 0);
    NotifyReset();
    NotifyCurrent();
}

// --- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    if (!FActive || FState == dsInsert || FCurrent < 0) return TBookmark();
    return TBookmark{ViewAt(FCurrent)->Id};
}

int TDataSet::RowOfBookmark(const TBookmark& bookmark) const
{
    if (!bookmark.IsValid()) return -1;
    // The index is checked on every use and built again when the view moved
    // under it: views change in many places, lookups come in runs (select-all).
    auto found = [&]() -> int {
        const auto it = FRowOfId.constFind(bookmark.Id);
        if (it == FRowOfId.cend() || *it >= ViewSize() || ViewAt(*it)->Id != bookmark.Id) return -2;
        return *it;
    };
    int row = found();
    if (row >= 0) return row;
    // Rows fetched or appended lie in the order of their ids unless a sort, a filter or an
    // insert moved them: a search by halves finds the row without building the index again
    // (after every delete it would be stale). Ids are unique, so a row it finds is the one.
    const int count = ViewSize();
    if (count > 0) {
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (ViewAt(mid)->Id < bookmark.Id) lo = mid + 1;
            else hi = mid;
        }
        if (lo < count && ViewAt(lo)->Id == bookmark.Id) return lo;
    }
    FRowOfId.clear();
    FRowOfId.reserve(count);
    for (int i = 0; i < count; ++i) FRowOfId.insert(ViewAt(i)->Id, i);
    row = found();
    return row >= 0 ? row : -1;
}

TBookmark TDataSet::RowBookmark(int row) const
{
    if (row < 0 || row >= ViewSize()) return TBookmark();
    return TBookmark{ViewAt(row)->Id};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    if (!FActive) return false;
    const int row = RowOfBookmark(bookmark);
    return row >= 0 && ViewAt(row) != FInsertRecord;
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

// --- searching

namespace {

// A hash of a text that equal texts share, whatever their case: each code point folded as a
// comparison ignoring case folds it.
size_t FoldedHash(QStringView text)
{
    size_t h = 1469598103934665603ull;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        h = (h ^ QChar::toCaseFolded(c)) * 1099511628211ull;
    }
    return h;
}

// Whether a located field's values go into the index's hash: text read in place (a Locate
// compares text fields as text; values loaded from the server are not read for an index).
bool Hashed(const TField* field)
{
    return ValueKindOf(field->DataType()) == TValueKind::Text && !field->IsBlob();
}

size_t CombineHash(size_t h, size_t part) { return h ^ (part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

} // namespace

size_t TDataSet::LocateHash(const TRecordData* record) const
{
    size_t h = 0;
    for (int index : FLocateIndex->Fields) {
        const TField* f = FFields[index];
        if (Hashed(f)) h = CombineHash(h, FoldedHash(ReadValue(f, const_cast<TRecordData*>(record)).toString()));
    }
    return h;
}

void TDataSet::IndexRecord(const TRecordData* record)
{
    if (FLocateIndex) FLocateIndex->Ids.emplace(LocateHash(record), quint64(record->Id));
}

void TDataSet::UnindexRecord(const TRecordData* record, size_t hash)
{
    if (!FLocateIndex) return;
    auto [it, end] = FLocateIndex->Ids.equal_range(hash);
    for (; it != end; ++it)
        if (it->second == record->Id) {
            FLocateIndex->Ids.erase(it);
            return;
        }
}

void TDataSet::ReindexRecord(const TRecordData* record, size_t oldHash)
{
    if (!FLocateIndex) return;
    if (LocateHash(record) == oldHash) return;
    UnindexRecord(record, oldHash);
    IndexRecord(record);
}

const TDataSet::TLocateIndex* TDataSet::LocateIndexFor(const std::vector<TField*>& fields)
{
    // Rows still to fetch are found by the walk that fetches them; a forward-only cursor's
    // rows come and go.
    if (!FCursorExhausted || FUniDirectional) return nullptr;
    std::vector<int> indexes;
    bool hashed = false;
    for (const TField* f : fields) {
        if (f->FieldKind() != fkData) return nullptr;
        hashed = hashed || Hashed(f);
        indexes.push_back(f->Index());
    }
    if (!hashed) return nullptr;
    if (FLocateIndex && FLocateIndex->Fields == indexes) return FLocateIndex.get();
    if (FLastLocateFields != indexes) {
        // One Locate on these fields is walked; the next builds the index.
        FLastLocateFields = std::move(indexes);
        return nullptr;
    }
    FLocateIndex = std::make_unique<TLocateIndex>();
    FLocateIndex->Fields = std::move(indexes);
    FLocateIndex->Ids.reserve(FRecords.size());
    // A record being inserted joins when it is posted.
    for (const TRecordData* r : FRecords)
        if (r != FInsertRecord) IndexRecord(r);
    return FLocateIndex.get();
}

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
    if (const TLocateIndex* index = partial ? nullptr : LocateIndexFor(fields)) {
        size_t h = 0;
        for (size_t i = 0; i < fields.size(); ++i)
            if (Hashed(fields[i])) h = CombineHash(h, FoldedHash(values[int(i)].toString()));
        // The first row of the view among the records the hash names that match.
        int found = -1;
        for (auto [it, end] = index->Ids.equal_range(h); it != end; ++it) {
            const int row = RowOfBookmark(TBookmark{it->second});
            if (row < 0 || (found >= 0 && row >= found)) continue;
            TRecordData* rec = ViewAt(row);
            if (rec != FInsertRecord && matches(rec)) found = row;
        }
        return found;
    }
    for (int row = 0;; ++row) {
        if (row >= ViewSize()) {
            const int offset = FRecNoOffset;
            if (!EnsureRows(offset + row + 1)) return -1;
            // A forward-only cursor may have dropped rows while fetching.
            row = std::max(0, row - (FRecNoOffset - offset));
            if (row >= ViewSize()) return -1;
        }
        TRecordData* rec = ViewAt(row);
        if (rec == FInsertRecord) continue;
        if (matches(rec)) return row;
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
    if (names.size() == 1) return ReadValue(FieldByName(names[0].trimmed()), ViewAt(row));
    QVariantList out;
    for (const QString& n : names) out << ReadValue(FieldByName(n.trimmed()), ViewAt(row));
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
    if (!FActive || !field || row < 0 || row >= ViewSize()) return QVariant();
    TRecordData* rec = ViewAt(row);
    if (row == FCurrent && FState == dsEdit && FEditBuffer) rec = FEditBuffer.get();
    return ReadValue(field, rec);
}

void TDataSet::RowCells(int row, TCellView* cells, int count) const
{
    if (!FActive || row < 0 || row >= ViewSize()) {
        std::fill(cells, cells + count, TCellView());
        return;
    }
    const TRecordData* rec = ViewAt(row);
    if (row == FCurrent && FState == dsEdit && FEditBuffer) rec = FEditBuffer.get();
    rec->Values.cells(cells, count);
}

QString TDataSet::RowText(int row, const TField* field, bool display) const
{
    if (!FActive || !field || row < 0 || row >= ViewSize()) return QString();
    TRecordData* rec = ViewAt(row);
    if (row == FCurrent && FState == dsEdit && FEditBuffer) rec = FEditBuffer.get();
    if (display && field->Index() >= 0 && field->Index() < rec->Values.size()) {
        // Views never read server-side values (LOBs, LONG, cursors) to paint them.
        const QString placeholder = field->Placeholder();
        if (!placeholder.isEmpty()) {
            return rec->Values.isNull(field->Index()) ? QString() : placeholder;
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

} // namespace db
