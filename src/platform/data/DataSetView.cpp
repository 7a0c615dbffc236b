// The dataset's view of its records: filter and local sort, bookmarks,
// searching and reading any row of the view.

#include "platform/data/DB.h"
#include "platform/data/DBInternal.h"

#include <algorithm>

#include "platform/data/DataSetFilter.h"

namespace db {

using namespace internal;

// --- filter and sort of the view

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
    // The keys are read once per record (deferred values load here).
    const size_t keyCount = FSortKeys.size();
    std::vector<const TField*> fields;
    std::vector<TValueKind> kinds;
    for (const TSortKey& k : FSortKeys) {
        fields.push_back(FFields[k.FieldIndex]);
        kinds.push_back(ValueKindOf(fields.back()->DataType()));
    }
    std::vector<QVariant> keys(FViewList.size() * keyCount);
    for (size_t r = 0; r < FViewList.size(); ++r) {
        TRecordData* rec = FViewList[r];
        for (size_t j = 0; j < keyCount; ++j) keys[r * keyCount + j] = ReadValue(fields[j], rec);
    }
    std::vector<quint32> order(FViewList.size());
    for (size_t r = 0; r < order.size(); ++r) order[r] = quint32(r);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        for (size_t j = 0; j < keyCount; ++j) {
            const int c = CompareSortValues(keys[a * keyCount + j], keys[b * keyCount + j], kinds[j]);
            if (c != 0) return FSortKeys[j].Descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<TRecordData*> sorted(FViewList.size());
    for (size_t r = 0; r < order.size(); ++r) sorted[r] = FViewList[order[r]];
    FViewList = std::move(sorted);
}

void TDataSet::MergeFetched()
{
    if (FMergeFrom < 0) return;
    if (!FHasView) {
        FMergeFrom = -1;
        return;
    }
    const auto from = FViewList.begin() + std::min<qsizetype>(FMergeFrom, qsizetype(FViewList.size()));
    FMergeFrom = -1;
    const TRecordData* current = CurrentRecord();
    const TRecordData* inserting = FInsertRow >= 0 && FInsertRow < ViewSize() ? ViewAt(FInsertRow) : nullptr;
    const auto less = [this](const TRecordData* a, const TRecordData* b) { return LessThan(a, b); };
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
    FHasView = FFiltered || !FSortKeys.empty();
    FMergeFrom = -1;
    FViewList.clear();
    if (FHasView) {
        // Room for every record at once (no doubling); a filter keeping few gives the rest back.
        FViewList.reserve(FRecords.size());
        for (auto& r : FRecords)
            if (RecordMatchesFilter(r.get())) FViewList.push_back(r.get());
        if (FViewList.size() < FViewList.capacity() / 2) FViewList.shrink_to_fit();
        SortView();
    } else {
        FViewList.shrink_to_fit();
    }
    const int count = ViewSize();
    FCurrent = -1;
    for (int i = 0; i < count; ++i)
        if (ViewAt(i)->Id == keepId) { FCurrent = i; break; }
    if (FCurrent < 0 && count > 0) FCurrent = std::clamp(oldCurrent, 0, count - 1);
    FBof = count == 0 || FCurrent == 0;
    FEof = count == 0;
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
    FRowOfId.clear();
    const int count = ViewSize();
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
