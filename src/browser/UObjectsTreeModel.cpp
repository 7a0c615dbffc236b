/*
 * Keeps the object browser's nodes as an owning tree and shows it to Qt as a one-column item
 * model. An index carries the node's pointer and its Row, so Row has to equal the node's position
 * in its parent's list whenever the view may ask. Between BeginLoad and EndLoad the new children
 * of the loading node wait in FPending and reach the view together. Dragging writes and reads the
 * nodes in one fixed field order, and the view's key search walks the visible captions.
 */
#include "browser/UObjectsTreeModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "platform/vcl/ImgList.h"

// A field added to TtnData has to be added here by hand, or a node filled through Assign keeps its
// old value.
void TtnData::Assign(const TtnData& Source)
{
    bRefreshed = Source.bRefreshed;
    ObjectType = Source.ObjectType;
    ObjectState = Source.ObjectState;
    FolderName = Source.FolderName;
    ObjectParent = Source.ObjectParent;
    ObjectOwner = Source.ObjectOwner;
    ObjectName = Source.ObjectName;
    ObjectDBLink = Source.ObjectDBLink;
    ObjectDopInf = Source.ObjectDopInf;
    IDUserDefined = Source.IDUserDefined;
}

QString TtnData::GetObjectTypeStr() const { return UObjectTypes::GetObjectTypeAsTextLower(ObjectType); }
QString TtnData::ObjectOwnerEng() const { return UFunc::GetEngName(ObjectOwner); }
QString TtnData::ObjectNameEng() const { return UFunc::GetEngName(ObjectName); }

TObjectsTreeModel::TObjectsTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TObjNode* TObjectsTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TObjNode*>(index.internalPointer()) : const_cast<TObjNode*>(&FRoot);
}

// The root has no index of its own: it maps to the invalid index, which is Qt's parent of the top
// level. parent() relies on this for top-level nodes.
QModelIndex TObjectsTreeModel::Index(const TObjNode* node) const
{
    if (!node || node == &FRoot) return {};
    return createIndex(node->Row, 0, const_cast<TObjNode*>(node));
}

void TObjectsTreeModel::Clear()
{
    beginResetModel();
    FPending.clear();
    // Dropped together with the nodes it may point into, so an EndLoad that follows a Clear finds
    // nothing to insert.
    FLoading = nullptr;
    FRoot.Children.clear();
    endResetModel();
}

TObjNode* TObjectsTreeModel::Add(TObjNode* parent)
{
    if (!parent) parent = &FRoot;
    auto node = std::make_unique<TObjNode>();
    node->Parent = parent;
    TObjNode* result = node.get();
    // A child of the loading node goes to FPending without telling the view. Its Row counts within
    // FPending only and is replaced by EndLoad.
    if (parent == FLoading) {
        node->Row = int(FPending.size());
        FPending.push_back(std::move(node));
        return result;
    }
    const int row = int(parent->Children.size());
    node->Row = row;
    beginInsertRows(Index(parent), row, row);
    parent->Children.push_back(std::move(node));
    endInsertRows();
    return result;
}

void TObjectsTreeModel::DeleteChildren(TObjNode* node)
{
    // An empty node returns early because its last row would be -1, which is no range for
    // beginRemoveRows.
    if (node->Children.empty()) return;
    beginRemoveRows(Index(node), 0, int(node->Children.size()) - 1);
    node->Children.clear();
    endRemoveRows();
}

void TObjectsTreeModel::Delete(TObjNode* node)
{
    TObjNode* parent = node->Parent;
    if (!parent) return;
    const int row = node->Row;
    beginRemoveRows(Index(parent), row, row);
    parent->Children.erase(parent->Children.begin() + row);
    // Later siblings move up by one: when row 1 of four goes, the old rows 2 and 3 become 1 and 2.
    // This is done before endRemoveRows, since the view may build indexes from Row as soon as that
    // is called.
    for (int k = row; k < int(parent->Children.size()); ++k) parent->Children[size_t(k)]->Row = k;
    endRemoveRows();
}

// Children still pending from an earlier load are discarded. Only the pointer is kept, so node has
// to stay alive until EndLoad.
void TObjectsTreeModel::BeginLoad(TObjNode* node)
{
    FLoading = node;
    FPending.clear();
}

void TObjectsTreeModel::EndLoad()
{
    // Reset first, so the load is over even when it found nothing, and Add inserts directly again.
    TObjNode* node = std::exchange(FLoading, nullptr);
    if (!node || FPending.empty()) return;
    // Children already present stay in front: with 2 present and 3 pending, rows 2 to 4 are
    // announced and the new nodes are numbered 2, 3 and 4.
    const int first = int(node->Children.size());
    beginInsertRows(Index(node), first, first + int(FPending.size()) - 1);
    node->Children.reserve(node->Children.size() + FPending.size());
    for (auto& child : FPending) {
        child->Row = int(node->Children.size());
        node->Children.push_back(std::move(child));
    }
    FPending.clear();
    endInsertRows();
}

void TObjectsTreeModel::Changed(TObjNode* node)
{
    const QModelIndex i = Index(node);
    if (i.isValid()) emit dataChanged(i, i);
}

QModelIndex TObjectsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TObjNode* p = Node(parent);
    if (column != 0 || row < 0 || row >= int(p->Children.size())) return {};
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TObjectsTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return Index(Node(child)->Parent);
}

int TObjectsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    return int(Node(parent)->Children.size());
}

int TObjectsTreeModel::columnCount(const QModelIndex&) const { return 1; }

// HasButton makes a node expandable before its children are loaded, so this may be true while
// rowCount is still 0.
bool TObjectsTreeModel::hasChildren(const QModelIndex& parent) const
{
    const TObjNode* n = Node(parent);
    if (n == &FRoot) return !n->Children.empty();
    return n->HasButton || !n->Children.empty();
}

QVariant TObjectsTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TObjNode* n = Node(index);
    switch (role) {
    case Qt::DisplayRole:
        return n->Data.Caption;
    case Qt::DecorationRole:
        if (FImages && n->Data.ImageIndex >= 0) return FImages->Icon(n->Data.ImageIndex);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TObjectsTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TObjectsTreeModel::mimeTypes() const { return {QString::fromLatin1(UObjectsOperations::ObjectTreeDragType())}; }

// Writes the number of nodes, then five fields for each; DraggedObjects has to read them in
// exactly this order. The caller owns the returned object.
QMimeData* TObjectsTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(indexes.size());
    for (const QModelIndex& i : indexes) {
        const TtnData& d = Node(i)->Data;
        out << qint32(d.ObjectType) << d.ObjectOwner << d.ObjectName << d.ObjectDBLink << d.ObjectDopInf;
    }
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(UObjectsOperations::ObjectTreeDragType()), bytes);
    return data;
}

std::vector<TtnData> TObjectsTreeModel::DraggedObjects(const QMimeData* data)
{
    std::vector<TtnData> out;
    if (!data) return out;
    QDataStream in(data->data(QString::fromLatin1(UObjectsOperations::ObjectTreeDragType())));
    qint32 n = 0;
    in >> n;
    // The count comes from the data itself, so the loop also ends at the first failed read, and a
    // node read only in part is dropped.
    for (qint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        TtnData d;
        qint32 kind = 0;
        in >> kind >> d.ObjectOwner >> d.ObjectName >> d.ObjectDBLink >> d.ObjectDopInf;
        if (in.status() != QDataStream::Ok) break;
        // A number no kind has (data of another program) is no kind.
        d.ObjectType = kind >= 0 && kind <= igPercentSymbolAfterColumn ? TObjectTypeIg(kind) : igUnknown;
        out.push_back(std::move(d));
    }
    return out;
}

// Typing "t", "a" quickly looks for "ta", while "t", "t" moves on to the next caption that starts
// with "t". After a pause of more than 500 ms the prefix starts afresh.
void TObjectsTreeView::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || !model()) return;
    if (!FLastKey.isValid() || FLastKey.elapsed() > 500) FPrefix.clear();
    FLastKey.start();
    // A repeated single letter steps to the next match; a longer prefix keeps the current one
    // while it still matches.
    const bool step = FPrefix.size() == 1 && search == FPrefix;
    if (!step) FPrefix += search;
    QModelIndex start = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
    if (step || !start.data().toString().startsWith(FPrefix, Qt::CaseInsensitive)) start = indexBelow(start);
    // The first pass runs from the start to the last visible node and the second from the top, so
    // the search wraps around. Without a match the current node stays.
    for (int pass = 0; pass < 2; ++pass) {
        for (QModelIndex i = start; i.isValid(); i = indexBelow(i))
            if (i.data().toString().startsWith(FPrefix, Qt::CaseInsensitive)) {
                setCurrentIndex(i);
                return;
            }
        start = model()->index(0, 0);
    }
}
