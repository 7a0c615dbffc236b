// The ER diagram with the real object browser: nodes selected in the tree and dragged onto the
// diagram become boxes through the browser's drop route; nodes of other kinds are left out.

#include "browser/ObjectBrowserFixture.h"

#include <QDropEvent>
#include <QMimeData>

#include <memory>

#include "core/UObjectsOperations.h"
#include "support/Waiting.h"
#include "tools/UFrmERDiagramTable.h"
#include "tools/UFrmErDiagram.h"

namespace {

// Drives the diagram form with Qt drag events that carry the browser model's own mime data. SetUp
// fills the tree from the demo schema plus one procedure, and DragAndDrop sends the enter and the
// drop, then waits until the form has stopped loading. The tests read the boxes and lines only
// after that wait.
class ERDiagramBrowser : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        Frm->DrawObjectsTree();
        ConnectMain();
        RunDemoSchema();
        Run({"create or replace procedure p is begin null; end;"});
        Frm->UpdateUsersListCB();
        Frm->resize(300, 600);
        Frm->show();
        Expand(Root("Tables"));
        Expand(Root("Procedures"));
        W = new TFrmErDiagram(FrmMain);
        W->show();
    }
    void TearDown() override
    {
        // A load may still be running when a test ends early, so it is waited for before the form
        // is deleted.
        if (W) { EXPECT_TRUE(testsupport::WaitUntil([this] { return !W->Loading(); })); }
        delete W;
        TObjectBrowserFixture::TearDown();
    }
    // Selects the nodes, drags them from the tree and drops them on the diagram.
    void DragAndDrop(std::initializer_list<TObjNode*> nodes)
    {
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        QModelIndexList indexes;
        for (TObjNode* n : nodes) {
            const QModelIndex i = Frm->Model->Index(n);
            s->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            indexes << i;
        }
        // The caller owns what mimeData returns, and the events keep only a raw pointer, so it
        // must outlive both of them.
        std::unique_ptr<QMimeData> data(Frm->Model->mimeData(indexes));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W->PBErDiag, &enter);
        // The enter must be accepted whatever kinds are dragged; unsuitable nodes are sorted out
        // at the drop.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W->PBErDiag, &drop);
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->Loading(); }));
    }
    QStringList Captions() const
    {
        QStringList out;
        for (TFrmERDiagramObj* b : W->Boxes()) out << b->windowTitle();
        return out;
    }

    TFrmErDiagram* W = nullptr;
};

TEST_F(ERDiagramBrowser, DraggedTablesBecomeBoxesAndOtherKindsAreLeftOut)
{
    TObjNode* customers = Child(Root("Tables"), QStringLiteral("CUSTOMERS"));
    TObjNode* orders = Child(Root("Tables"), QStringLiteral("ORDERS"));
    TObjNode* p = Child(Root("Procedures"), QStringLiteral("P"));
    ASSERT_TRUE(customers && orders && p);
    DragAndDrop({p});
    EXPECT_TRUE(W->Boxes().empty());
    // P stands between the tables to show that a skipped node does not stop the ones after it.
    DragAndDrop({customers, p, orders});
    EXPECT_EQ(Captions(), (QStringList{"SCOTT.CUSTOMERS", "SCOTT.ORDERS"}));
    ASSERT_EQ(W->Lines().size(), 1u);
    EXPECT_EQ(W->Lines().front()->KeyName, QStringLiteral("ORDERS_CUSTOMERS_FK"));
    // CUSTOMERS was dropped first, yet the line starts at ORDERS: its direction follows the
    // foreign key, not the drop order.
    EXPECT_EQ(W->Lines().front()->FromPoint->FName, QStringLiteral("ORDERS"));
    EXPECT_EQ(W->Lines().front()->ToPoint->FName, QStringLiteral("CUSTOMERS"));
}

} // namespace
