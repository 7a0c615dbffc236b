#pragma once
// Tree mode of a memory table (TMemTableEh::TreeList): records linked by a key field and a
// field holding their parent's key are shown in tree order, each node followed by its children
// in the order filter and sort give them, and the descendants of a collapsed node are left out
// of the view. A record whose parent is null, itself or not among the records is a root (level
// 1); records in a loop are roots where the loop is first met. Nodes are expanded or collapsed
// by key: DefaultNodeExpanded says which, the nodes toggled since say otherwise.
//
// The view's rows know their level, whether they have children and whether they are expanded,
// worked out once per shaping (expand, collapse, post, fetch, refresh), so that a grid drawing
// them asks without reading a value.

#include <QString>
#include <QVariant>

#include <vector>

namespace db {

class TMemTableEh;
struct TRecordData;

class TMemTreeList {
public:
    explicit TMemTreeList(TMemTableEh& table) : FTable(table) {}

    bool Active() const { return FActive; }
    // Switching on or off shapes the view again; the toggled nodes are forgotten.
    void SetActive(bool v);
    const QString& KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const QString& v);
    const QString& RefParentFieldName() const { return FRefParentFieldName; }
    void SetRefParentFieldName(const QString& v);
    bool DefaultNodeExpanded() const { return FDefaultNodeExpanded; }
    // Also forgets the toggled nodes: every node then is as the default says.
    void SetDefaultNodeExpanded(bool v);

    // Of a view row: 0 and false outside the view, while not active, or for a row the view
    // took in since it was last shaped (a record being inserted).
    int Level(int row) const;
    bool HasChildren(int row) const;
    bool Expanded(int row) const;
    // Expanding or collapsing a node with children shapes the view again; a current record a
    // collapse hides gives way to the collapsed node. Rows without children are left alone.
    void SetExpanded(int row, bool expanded);
    void Toggle(int row) { SetExpanded(row, !Expanded(row)); }
    // True when some node is not as DefaultNodeExpanded says (toggled, or a full expand or
    // collapse against the default): switching off and on again would change the view.
    bool NodesToggled() const { return !FToggled.empty() || FAllExpanded != FDefaultNodeExpanded; }
    void FullExpand();
    void FullCollapse();

    // The table's shaping of its view (TMemTableEh::ShapeView).
    void Shape(std::vector<TRecordData*>& view);

private:
    struct TRowInfo {
        const TRecordData* Record = nullptr;
        int Level = 0;
        bool HasChildren = false;
        bool Expanded = false;
    };
    const TRowInfo* RowInfo(int row) const;
    bool NodeExpanded(const QVariant& key) const;
    void Reshape(const TRecordData* fallback = nullptr);

    TMemTableEh& FTable;
    bool FActive = false;
    QString FKeyFieldName;
    QString FRefParentFieldName;
    bool FDefaultNodeExpanded = false;
    bool FAllExpanded = false;            // what an untoggled node is (the default, or a full expand / collapse)
    std::vector<QVariant> FToggled;       // keys of the nodes that are not as FAllExpanded says, in order
    std::vector<TRowInfo> FRows;          // of the shaped view, by row
};

} // namespace db
