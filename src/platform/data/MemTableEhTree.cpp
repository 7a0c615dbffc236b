// Tree mode of a memory table: shaping its view into tree order (see MemTableEhTree.h).

#include "platform/data/MemTableEhTree.h"

#include "platform/data/MemTableEh.h"

#include <algorithm>
#include <numeric>

namespace db {

namespace {

bool IsNullKey(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Keys in one order whatever their kind: nulls first, then by value (numbers as numbers).
bool KeyLess(const QVariant& a, const QVariant& b)
{
    if (IsNullKey(a) || IsNullKey(b)) return IsNullKey(a) && !IsNullKey(b);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Unordered) return a.typeId() < b.typeId();
    return o == QPartialOrdering::Less;
}

bool KeyEqual(const QVariant& a, const QVariant& b) { return !KeyLess(a, b) && !KeyLess(b, a); }

} // namespace

void TMemTreeList::SetActive(bool v)
{
    if (v == FActive) return;
    FActive = v;
    FToggled.clear();
    FAllExpanded = FDefaultNodeExpanded;
    FRows.clear();
    Reshape();
}

void TMemTreeList::SetKeyFieldName(const QString& v)
{
    if (v == FKeyFieldName) return;
    FKeyFieldName = v;
    FToggled.clear();
    Reshape();
}

void TMemTreeList::SetRefParentFieldName(const QString& v)
{
    if (v == FRefParentFieldName) return;
    FRefParentFieldName = v;
    Reshape();
}

void TMemTreeList::SetDefaultNodeExpanded(bool v)
{
    FDefaultNodeExpanded = v;
    FAllExpanded = v;
    FToggled.clear();
    Reshape();
}

void TMemTreeList::FullExpand()
{
    FAllExpanded = true;
    FToggled.clear();
    Reshape();
}

void TMemTreeList::FullCollapse()
{
    const TRecordData* current = FTable.ViewRecord(FTable.Active() ? FTable.RecNo() - 1 : -1);
    FAllExpanded = false;
    FToggled.clear();
    // The current record's root stays current when the collapse hides it.
    const TRecordData* root = nullptr;
    if (current)
        for (const TRowInfo& info : FRows) {
            if (info.Level == 1) root = info.Record;
            if (info.Record == current) break;
        }
    Reshape(root);
}

void TMemTreeList::Reshape(const TRecordData* fallback)
{
    if (FTable.Active()) FTable.ReshapeView(fallback);
}

const TMemTreeList::TRowInfo* TMemTreeList::RowInfo(int row) const
{
    if (!FActive) return nullptr;
    const TRecordData* record = FTable.ViewRecord(row);
    if (!record) return nullptr;
    // A row inserted or deleted since the shaping moves the rows after it by one.
    for (const int at : {row, row - 1, row + 1})
        if (at >= 0 && size_t(at) < FRows.size() && FRows[size_t(at)].Record == record) return &FRows[size_t(at)];
    return nullptr;
}

int TMemTreeList::Level(int row) const
{
    const TRowInfo* info = RowInfo(row);
    return info ? info->Level : 0;
}

bool TMemTreeList::HasChildren(int row) const
{
    const TRowInfo* info = RowInfo(row);
    return info && info->HasChildren;
}

bool TMemTreeList::Expanded(int row) const
{
    const TRowInfo* info = RowInfo(row);
    return info && info->Expanded;
}

bool TMemTreeList::NodeExpanded(const QVariant& key) const
{
    const auto it = std::lower_bound(FToggled.begin(), FToggled.end(), key, KeyLess);
    const bool toggled = it != FToggled.end() && KeyEqual(*it, key);
    return FAllExpanded != toggled;
}

void TMemTreeList::SetExpanded(int row, bool expanded)
{
    const TRowInfo* info = RowInfo(row);
    if (!info || !info->HasChildren || info->Expanded == expanded) return;
    const TField* keyField = FTable.FindField(FKeyFieldName);
    if (!keyField) return;
    const TRecordData* record = info->Record;
    const QVariant key = FTable.RecordValue(keyField, const_cast<TRecordData*>(record));
    const auto it = std::lower_bound(FToggled.begin(), FToggled.end(), key, KeyLess);
    if (it != FToggled.end() && KeyEqual(*it, key)) FToggled.erase(it);
    else FToggled.insert(it, key);
    Reshape(record);
}

void TMemTreeList::Shape(std::vector<TRecordData*>& view)
{
    FRows.clear();
    const size_t n = view.size();
    FRows.reserve(n);
    const TField* keyField = FTable.FindField(FKeyFieldName);
    const TField* parentField = FTable.FindField(FRefParentFieldName);
    if (!keyField || !parentField) {
        for (const TRecordData* r : view) FRows.push_back({r, 1, false, false});
        return;
    }
    // Each record's key and parent key, read once; the records in the order of their keys.
    std::vector<QVariant> keys(n), parents(n);
    for (size_t i = 0; i < n; ++i) {
        keys[i] = FTable.RecordValue(keyField, view[i]);
        parents[i] = FTable.RecordValue(parentField, view[i]);
    }
    std::vector<int> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::stable_sort(byKey.begin(), byKey.end(), [&keys](int a, int b) { return KeyLess(keys[size_t(a)], keys[size_t(b)]); });
    const auto find = [&](const QVariant& key) {
        if (IsNullKey(key)) return -1;
        const auto it = std::lower_bound(byKey.begin(), byKey.end(), key,
                                         [&keys](int a, const QVariant& k) { return KeyLess(keys[size_t(a)], k); });
        return it != byKey.end() && KeyEqual(keys[size_t(*it)], key) ? *it : -1;
    };
    // Children of each record in the view's order, as ranges of one list.
    std::vector<int> parentOf(n), first(n + 1, 0), children(n);
    for (size_t i = 0; i < n; ++i) {
        const int p = find(parents[i]);
        parentOf[i] = p == int(i) ? -1 : p;
        if (parentOf[i] >= 0) ++first[size_t(parentOf[i]) + 1];
    }
    std::partial_sum(first.begin(), first.end(), first.begin());
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (parentOf[i] >= 0) children[size_t(fill[size_t(parentOf[i])]++)] = int(i);
    }
    // Depth first from each root; the nodes under a collapsed one are passed (marked) unshown.
    struct TVisit {
        int Node, Level;
        bool Shown;
    };
    std::vector<TVisit> stack;
    std::vector<char> seen(n, 0);
    std::vector<TRecordData*> shaped;
    shaped.reserve(n);
    const auto walk = [&](int root) {
        stack.push_back({root, 1, true});
        while (!stack.empty()) {
            const TVisit v = stack.back();
            stack.pop_back();
            const size_t node = size_t(v.Node);
            if (seen[node]) continue;
            seen[node] = 1;
            // Children met already (a loop back to an ancestor) are not this node's to show.
            bool hasChildren = false;
            for (int c = first[node]; c < first[node + 1] && !hasChildren; ++c) hasChildren = !seen[size_t(children[size_t(c)])];
            const bool expanded = hasChildren && NodeExpanded(keys[node]);
            if (v.Shown) {
                shaped.push_back(view[node]);
                FRows.push_back({view[node], v.Level, hasChildren, expanded});
            }
            for (int c = first[node + 1] - 1; c >= first[node] && hasChildren; --c)
                stack.push_back({children[size_t(c)], v.Level + 1, v.Shown && expanded});
        }
    };
    for (size_t i = 0; i < n; ++i)
        if (parentOf[i] < 0) walk(int(i));
    for (size_t i = 0; i < n; ++i)
        if (!seen[i]) walk(int(i));
    view = std::move(shaped);
}

} // namespace db
