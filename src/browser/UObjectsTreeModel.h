#pragma once
// The object browser's tree: the data of one node (TtnData) and the item model the browser's
// QTreeView shows. Nodes hold their data by value; a node's children live in its own list. The
// model never loads anything: the browser fills a node between BeginLoad and EndLoad, which
// inserts the loaded children as one row insertion.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QTreeView>
#include <memory>
#include <vector>

#include "core/UObjectTypes.h"

namespace vcl {
class TImageList;
}
class QMimeData;

// What one browser node stands for.
struct TtnData {
    QString Caption;
    bool bRefreshed = false;
    int ImageIndex = -1;
    QString FolderName;
    TObjectTypeIg ObjectType = igUnknown;
    TObjectStateIg ObjectState = osigNormal;
    QString ObjectParent;
    QString ObjectOwner;
    QString ObjectName;
    QString ObjectDopInf;
    QString ObjectDBLink;
    int IDUserDefined = 0;

    // Every field but Caption and ImageIndex.
    void Assign(const TtnData& Source);
    QString GetObjectTypeStr() const;
    QString ObjectOwnerEng() const;
    QString ObjectNameEng() const;
};

// The children and the caption lie in one cache line: a walk over the tree (the search box)
// reads both of every node.
struct TObjNode {
    std::vector<std::unique_ptr<TObjNode>> Children;
    TObjNode* Parent = nullptr;
    int Row = 0;
    // The expand button: every node but a column has one until a load finds nothing.
    bool HasButton = true;
    TtnData Data;
};

class TObjectsTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TObjectsTreeModel(QObject* parent = nullptr);

    TObjNode* Root() { return &FRoot; }
    // The node of an index; the root for an invalid one.
    TObjNode* Node(const QModelIndex& index) const;
    QModelIndex Index(const TObjNode* node) const;

    void Clear();
    // A new last child of parent (the root when null).
    TObjNode* Add(TObjNode* parent);
    void DeleteChildren(TObjNode* node);
    // Deletes one node (not the root) with its children.
    void Delete(TObjNode* node);
    // Children added under node until EndLoad are inserted at once by EndLoad.
    void BeginLoad(TObjNode* node);
    void EndLoad();
    // Repaints one node after a change of its caption, image or button.
    void Changed(TObjNode* node);

    void SetImages(const vcl::TImageList* images) { FImages = images; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Drags carry UObjectsOperations::ObjectTreeDragType: kind, owner, name, link and extra
    // information of each dragged node, in the order given.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The nodes a drag of the tree carries (empty for other data).
    static std::vector<TtnData> DraggedObjects(const QMimeData* data);

private:
    TObjNode FRoot;
    TObjNode* FLoading = nullptr;
    // Children of FLoading added by the running load, not yet shown.
    std::vector<std::unique_ptr<TObjNode>> FPending;
    const vcl::TImageList* FImages = nullptr;
};

// The browser's tree view: type-ahead over the captions of the visible nodes, the keys typed
// within 500 ms of each other making one prefix.
class TObjectsTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    void keyboardSearch(const QString& search) override;

private:
    QString FPrefix;
    QElapsedTimer FLastKey;
};
