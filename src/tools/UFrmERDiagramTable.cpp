/*
 * Shows one table of the ER diagram as an MDI box whose grid lists the columns held in an
 * in-memory dataset. The popup menu acts on the object named by FObjTypeIg, FOwner and FName, so
 * these must be set before a command runs. Moves and resizes pass through Notify to the diagram's
 * callback, and closing hands the box to FFrmOwner. The row and height methods supply the numbers
 * from which a link's anchor on a column's row is worked out.
 */
#include "tools/UFrmERDiagramTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Forms.h"
#include "tools/UFrmErDiagram.h"

using UObjectsOperations::IsRouted;
using UObjectsOperations::Routes;
using UObjectsOperations::TRoutes;

TFrmERDiagramObj::TFrmERDiagramObj(QWidget* parent)
    : QMdiSubWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmERDiagramObj"));
    // Closing only hides the box, so what becomes of the object is left to the owner told in
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSystemMenu(nullptr);
    // Only the close button: no system menu and no icon in the caption.
    QPixmap none(1, 1);
    // A new pixmap has undefined pixels until filled; without an icon of its own the window would
    // fall back to an inherited one.
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));

    MT_Table = new db::TMemTableEh(this);
    MT_Table->setObjectName(QStringLiteral("MT_Table"));
    MT_Table->CreateField(QStringLiteral("Column"), db::ftString, 30);
    MT_Table->CreateField(QStringLiteral("Datatype"), db::ftString, 30);
    MT_Table->CreateField(QStringLiteral("Nullable"), db::ftBoolean, 0);
    MT_Table->CreateField(QStringLiteral("Key"), db::ftString, 10);
    MT_Table->CreateField(QStringLiteral("Comment"), db::ftString, 4000);
    MT_Table->CreateDataSet();
    DS_Table = new db::TDataSource(this);
    DS_Table->SetDataSet(MT_Table);

    DBGridTable = new grid::TDBGridEh(this);
    DBGridTable->setObjectName(QStringLiteral("DBGridTable"));
    DBGridTable->SetDataSource(DS_Table);
    DBGridTable->SetOptions((grid::DefaultGridOptions & ~grid::dgIndicator & ~grid::dgEditing) | grid::dgRowSelect);
    DBGridTable->SetReadOnly(true);
    DBGridTable->setFrameShape(QFrame::NoFrame);
    grid::TDBGridColumnsEh& cols = DBGridTable->Columns();
    cols.BeginUpdate();
    cols.Clear();
    // The order here is the display order and differs from the dataset's. Each name must match a
    // field created above, and it also serves as the caption.
    for (const auto& [field, width] : std::initializer_list<std::pair<const char*, int>>{
             {"Key", 31}, {"Column", 150}, {"Datatype", 150}, {"Nullable", 43}, {"Comment", 200}}) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(field));
        c->SetWidth(width);
        c->SetReadOnly(true);
    }
    cols.EndUpdate();
    setWidget(DBGridTable);
    setFocusProxy(DBGridTable);

    PopupMenuObj = new QMenu(this);
    PopupMenuObj->setObjectName(QStringLiteral("PopupMenuObj"));
    // The click handler is captured by value because the connection outlives this constructor.
    const auto item = [this](const char* name, const QString& caption, auto click) {
        QAction* a = PopupMenuObj->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, [this, click] { click(); }); });
        return a;
    };
    erdQuery1 = item("erdQuery1", QStringLiteral("Query"), [this] { erdQuery1Click(); });
    erdEdit1 = item("erdEdit1", QStringLiteral("Edit"), [this] { erdEdit1Click(); });
    erdLinks1 = item("erdLinks1", QStringLiteral("Links"), [this] { erdLinks1Click(); });
    PopupMenuObj->addSeparator();
    erdDrop1 = item("erdDrop1", QStringLiteral("Drop"), [this] { erdDropClick(false); });
    erdDropWithPurge1 = item("erdDropWithPurge1", QStringLiteral("Drop with purge"), [this] { erdDropClick(true); });
    PopupMenuObj->addSeparator();
    // Hiding goes through close() rather than hide(), so that closeEvent runs and the owner learns
    // of it.
    erdCHide1 = item("erdCHide1", QStringLiteral("Hide"), [this] { close(); });
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(DBGridTable)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
            PopupMenuObjPopup();
            PopupMenuObj->popup(w->mapToGlobal(pos));
        });
    }
    PopupMenuObjPopup();
}

TFrmERDiagramObj::~TFrmERDiagramObj() = default;

// Returns the 1-based row of the first exact, case-sensitive match, or 0 if there is none: with
// rows ID and NAME, "NAME" gives 2 and "name" gives 0.
int TFrmERDiagramObj::RowOfColumn(const QString& column) const
{
    db::TField* f = MT_Table->FieldByName(QStringLiteral("Column"));
    // The scan moves the cursor the grid shares, so the current record is remembered and put back
    // afterwards.
    const int saved = MT_Table->RecNo();
    int found = 0;
    int row = 0;
    for (MT_Table->First(); !MT_Table->Eof(); MT_Table->Next()) {
        ++row;
        if (f->AsString() == column) {
            found = row;
            break;
        }
    }
    if (saved > 0) MT_Table->SetRecNo(saved);
    return found;
}

void TFrmERDiagramObj::PopupMenuObjPopup()
{
    erdQuery1->setEnabled(IsRouted(&TRoutes::QueryObject));
    erdEdit1->setEnabled(IsRouted(&TRoutes::GlobOpenObjectEditor));
    erdLinks1->setEnabled(IsRouted(&TRoutes::ShowLinksObjectsFor));
    erdDrop1->setEnabled(IsRouted(&TRoutes::DropObject));
    erdDropWithPurge1->setEnabled(IsRouted(&TRoutes::DropObject));
    // The route is tested first because the && then skips the call when CheckMenuItem is not
    // routed. An unsuitable type hides the item instead of greying it.
    erdDropWithPurge1->setVisible(IsRouted(&TRoutes::CheckMenuItem)
                                  && Routes().CheckMenuItem(QStringLiteral("DropWithPurge"), FObjTypeIg));
}

void TFrmERDiagramObj::erdQuery1Click()
{
    UObjectsOperations::QueryObject(FObjTypeIg, FOwner, FName, false, QString(), QString());
}

void TFrmERDiagramObj::erdEdit1Click()
{
    UObjectsOperations::GlobOpenObjectEditor(FObjTypeIg, FOwner, FName, QString(), QString(), false);
}

void TFrmERDiagramObj::erdLinks1Click()
{
    UObjectsOperations::ShowLinksObjectsFor(FOwner + QLatin1Char('.') + FName);
}

// Both drop items end here. A missing route, a declined question or a refused permission each
// stops it before anything is dropped, and the type is refreshed only after a successful drop.
void TFrmERDiagramObj::erdDropClick(bool Purge)
{
    if (!IsRouted(&TRoutes::DropObject)) return;
    const QString question = QStringLiteral("Drop ") + UObjectTypes::GetObjectTypeAsTextLower(FObjTypeIg) + QLatin1Char(' ')
                             + UObjectsOperations::GetFullVariantObjName(FOwner, FName, QString())
                             + (Purge ? QStringLiteral(" with purge?") : QStringLiteral("?"));
    if (!UFunc::UserQ(question)) return;
    if (!UMainWindow::DropPermitted()) return;
    // The box stays: the diagram shows what was dropped until the user hides it.
    if (Routes().DropObject(FObjTypeIg, FOwner, FName, QString(), Purge)) UObjectsOperations::RefreshObjectType(FObjTypeIg);
}

int TFrmERDiagramObj::CaptionMiddle() const
{
    // The inner widget starts below the caption, so half its y is the caption's middle: y 26 gives
    // 13, which is also the fallback without a widget.
    return widget() ? widget()->y() / 2 : 13;
}

// With the grid at y 26, its viewport at 20 and rows of 18, the band is 46 - 9 = 37; row 1 then
// anchors at 18 + 37 = 55, the middle of 46 to 64.
int TFrmERDiagramObj::BandHeight() const
{
    // Row n's anchor (n x row height + band) falls on the middle of row n.
    return DBGridTable->y() + DBGridTable->viewport()->y() - RowHeight() / 2;
}

int TFrmERDiagramObj::RowHeight() const
{
    // This is the default height, so the anchors fit only rows that keep it.
    return DBGridTable->verticalHeader()->defaultSectionSize();
}

void TFrmERDiagramObj::closeEvent(QCloseEvent* e)
{
    e->accept();
    QMdiSubWindow::closeEvent(e);
    // The owner is called last, once the base class has finished with the close.
    if (FFrmOwner) FFrmOwner->DeleteObjectFromER(this);
}

// Stays silent until the box has an owner, is visible and has a callback, so geometry changes
// during construction go unreported.
void TFrmERDiagramObj::Notify()
{
    if (FFrmOwner && isVisible() && FrmERDiagramObjOnMove) FrmERDiagramObjOnMove(this);
}

void TFrmERDiagramObj::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    Notify();
}

// A resize is reported like a move because it can shift the box's edges while its position stays
// the same.
void TFrmERDiagramObj::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    Notify();
}
