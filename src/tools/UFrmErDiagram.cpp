/*
 * Turns tables dropped on a window into boxes of columns and draws the foreign keys between them.
 * An accepted drop goes out through a route, comes back to InitTableData and waits in a queue;
 * StartRead takes one drop at a time and reads columns, keys and key columns on a worker thread.
 * FinishRead then runs on the GUI thread, makes boxes, key marks and lines, and starts the next
 * drop. Lines hold bare pointers to boxes, so a line has to leave FLinesERDiag before its box is
 * deleted. Painting works out line positions afresh from the boxes, so a moved box needs no more
 * than a repaint.
 */
#include "tools/UFrmErDiagram.h"

#include <QCheckBox>
#include <algorithm>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectTypes.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "tools/UERDiagramLines.h"
#include "tools/UFrmERDiagramTable.h"

namespace {

// More pairs in one IN list than Oracle takes (ORA-01795).
constexpr int kPairsPerStatement = 1000;
// Sizes of a box without its frame. The width is both the cap and the point where sideways
// scrolling starts; the scroll bar's height is added to the box when that happens.
constexpr int kDesignClientWidth = 275;
constexpr int kDesignClientHeight = 235;
constexpr int kEmptyClientHeight = 30;
constexpr int kScrollBarHeight = 18;
// Box i of a drop goes to (20 * i, 20 * i), so the third one sits at (40, 40).
constexpr int kCascade = 20;

using TPair = std::pair<QString, QString>;

// Joins two names into one hash key. The separator keeps pairs apart that would run together
// without it: ("AB", "C") and ("A", "BC") would both give "ABC".
QString Key(const QString& a, const QString& b)
{
    return a + QChar(0x1F) + b;
}

// FinishRead reads these fields by position (2 is the column name, 7 nullable, 11 the comment), so
// a change to the select list must be carried through there and to the count of 12 in StartRead.
// The outer join keeps columns without a comment. Ordering by column_id sets the row order of a
// box, which the line ends rely on.
const char* const kColumnsSql =
    "select\n  c.owner,\n  c.table_name,\n  c.column_name,\n  c.data_type,\n  c.data_length,\n  c.data_precision,\n"
    "  c.data_scale,\n  c.nullable,\n  c.char_col_decl_length,\n  c.char_used,\n  c.char_length,\n  cc.comments\n"
    "from\n  sys.all_tab_columns c,\n  sys.all_col_comments cc\nwhere\n  (c.owner, c.table_name) in (%1)\n"
    "  and cc.owner(+) = c.owner\n  and cc.table_Name(+) = c.table_name\n  and cc.column_Name(+) = c.column_Name\n"
    "order by c.owner, c.table_name, c.column_id";
// The constraint is joined to the one it references, so a foreign key's row carries both ends: 0
// and 1 are the referencing table, 2 and 3 the referenced one, 4 and 6 the two constraint names, 5
// the type. The join is outer, since a primary key references nothing and would otherwise drop
// out.
const char* const kKeysSql =
    "select\n  t.owner,\n  t.table_name,\n  c.owner r_owner,\n  c.table_name r_table,\n  c.constraint_name r_constraint_name,\n"
    "  t.constraint_type,\n  t.constraint_name,\n  t.status\nfrom\n  sys.all_constraints t,\n  sys.all_constraints c\n"
    "where\n(t.owner, t.table_name) in (%1)\nand t.constraint_type in ('P', 'U', 'R', 'C')\n"
    "and c.CONSTRAINT_NAME(+) = t.R_CONSTRAINT_NAME and c.OWNER(+) = t.R_OWNER";
// The rows come in no set order, so readers go by the position field and not by the order of
// arrival.
const char* const kKeyColumnsSql =
    "select\n  owner,\n  constraint_name,\n  column_name,\n  position\nfrom\n  sys.all_cons_columns\nwhere\n"
    "  (owner,constraint_name) in (%1)";

// Runs the statement once per 1,000 pairs, the pairs bound (:o1, :n1), ...; each row's fields as text.
void ReadInChunks(const QString& sqlTemplate, const QList<TPair>& pairs, int fieldCount, QList<QStringList>& rows)
{
    // With 2,500 pairs the passes start at 0, 1000 and 2000 and take 1000, 1000 and 500. An empty
    // list runs no statement at all, which avoids an invalid "in ()".
    for (int start = 0; start < pairs.size(); start += kPairsPerStatement) {
        const int count = std::min<int>(kPairsPerStatement, pairs.size() - start);
        QStringList list;
        // Both %1 marks are replaced by the same number, so i = 2 gives "(:o2, :n2)".
        for (int i = 1; i <= count; ++i) list << QStringLiteral("(:o%1, :n%1)").arg(i);
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sqlTemplate.arg(list.join(QStringLiteral(", "))));
        q.SetFetchAll(true);
        q.SetFetchRows(1000);
        for (int i = 1; i <= count; ++i) {
            // Parameter numbers restart at 1 in every pass, while the index runs through the whole
            // list: o1 of the second pass is pairs[1000].
            q.ParamByName(QStringLiteral("o%1").arg(i))->SetAsString(pairs[start + i - 1].first);
            q.ParamByName(QStringLiteral("n%1").arg(i))->SetAsString(pairs[start + i - 1].second);
        }
        // Declared after q, so it is destroyed before it, and it stays in place through the open,
        // the fetch and the close.
        dac::TOraSession::TRun run(q.Session(), &q);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            row.reserve(fieldCount);
            for (int f = 0; f < fieldCount; ++f) row << q.Fields().Fields(f)->AsString();
            rows << row;
        }
        q.Close();
    }
}

// Drops repeated pairs and keeps the first of each in its place: A, B, A becomes A, B.
QList<TPair> Distinct(const QList<TPair>& pairs)
{
    QList<TPair> out;
    QSet<QString> seen;
    for (const TPair& p : pairs)
        if (!seen.contains(Key(p.first, p.second))) {
            seen.insert(Key(p.first, p.second));
            out << p;
        }
    return out;
}

} // namespace

// What a drop's worker read.
struct TFrmErDiagram::TReadResult {
    QStringList Types, Owners, Names;   // the dropped entries
    QList<QStringList> Columns;         // as kColumnsSql selects them
    QList<QStringList> Keys;            // as kKeysSql
    QList<QStringList> KeyColumns;      // as kKeyColumnsSql
    // Empty when the read went through. The worker fills the whole structure before it posts the
    // call that hands it to the GUI thread, so the fields need no lock.
    QString Error;
};

// ---------------------------------------------------------------------------------------------
// The area

TERDiagramArea::TERDiagramArea(TFrmErDiagram* diagram) : QMdiArea(diagram), FDiagram(diagram)
{
    setAcceptDrops(true);
    // Inside the frame the pointer is over the viewport, so the viewport has to take drops as well
    // as the area.
    viewport()->setAcceptDrops(true);
    // QMdiArea has its scroll bars off by default; without these two lines a box moved past the
    // edge would be out of reach.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setBackground(Qt::white);
}

void TERDiagramArea::paintEvent(QPaintEvent* e)
{
    // The base class fills the background, so it has to go first or it would paint over the lines.
    // The boxes are child widgets of the viewport and come out on top of both.
    QMdiArea::paintEvent(e);
    FDiagram->PBErDiagPaint(viewport());
}

void TERDiagramArea::dragEnterEvent(QDragEnterEvent* e)
{
    if (TFrmErDiagram::AcceptsDrag(e->mimeData())) e->acceptProposedAction();
    else e->ignore();
}

void TERDiagramArea::dragMoveEvent(QDragMoveEvent* e)
{
    if (TFrmErDiagram::AcceptsDrag(e->mimeData())) e->acceptProposedAction();
    else e->ignore();
}

void TERDiagramArea::dropEvent(QDropEvent* e)
{
    if (!TFrmErDiagram::AcceptsDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The lambda holds the bare event pointer, which is good only while this handler runs, so the
    // work must not be put off to a later event.
    vcl::RunHandled(this, [this, e] { FDiagram->PBErDiagDragDrop(e->mimeData()); });
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmErDiagram::TFrmErDiagram(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("ER-Diagram Window"))
{
    setObjectName(QStringLiteral("FrmErDiagram"));
    setWindowTitle(QStringLiteral("ER-Diagram Window"));
    resize(783, 448);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    PanelSwitches = new QWidget(this);
    PanelSwitches->setObjectName(QStringLiteral("PanelSwitches"));
    PanelSwitches->setFixedHeight(33);
    auto* top = new QHBoxLayout(PanelSwitches);
    top->setContentsMargins(6, 2, 6, 2);
    CBRelations = new QCheckBox(QStringLiteral("Relations"), PanelSwitches);
    CBRelations->setObjectName(QStringLiteral("CBRelations"));
    CBRelations->setChecked(true);
    CBFKNames = new QCheckBox(QStringLiteral("FK names"), PanelSwitches);
    CBFKNames->setObjectName(QStringLiteral("CBFKNames"));
    CBFKNames->setChecked(true);
    btnClear = new QPushButton(QStringLiteral("Clear"), PanelSwitches);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    top->addWidget(CBRelations);
    top->addWidget(CBFKNames);
    top->addWidget(btnClear);
    top->addStretch(1);
    main->addWidget(PanelSwitches);
    SBDiagram = new TERDiagramArea(this);
    SBDiagram->setObjectName(QStringLiteral("SBDiagram"));
    // The same widget under a second name. Repaints are asked for on it and not on the area, since
    // it is the viewport that shows the lines.
    PBErDiag = SBDiagram->viewport();
    PBErDiag->setObjectName(QStringLiteral("PBErDiag"));
    main->addWidget(SBDiagram, 1);

    // The clicked signal comes from the user's clicks and not from setChecked, so code that ticks
    // a box must call the setter itself.
    connect(CBRelations, &QCheckBox::clicked, this, [this](bool on) { SetShowRelations(on); });
    connect(CBFKNames, &QCheckBox::clicked, this, [this](bool on) { SetShowFKNames(on); });
    connect(btnClear, &QPushButton::clicked, this, [this] { ClearERDiagram(); });

    FormCreate();
    // Read after FormCreate, so the flags match the state the check boxes have by then.
    FShowRelations = CBRelations->isChecked();
    FShowFKNames = CBFKNames->isChecked();
}

// The boxes are child widgets, deleted by the base class after this class's members are gone. A
// box that still called back at that point would reach destroyed lists, so its links are cut here
// first.
TFrmErDiagram::~TFrmErDiagram()
{
    // The boxes go with the area; none may call back meanwhile.
    for (TFrmERDiagramObj* b : FERDiagObjectList) {
        b->FFrmOwner = nullptr;
        b->FrmERDiagramObjOnMove = nullptr;
    }
    FLinesERDiag.clear();
}

bool TFrmErDiagram::AcceptsDrag(const QMimeData* Data)
{
    // Null data is refused before it is looked at. A drag is also refused while the route is
    // unfilled, which is what lets PBErDiagDragDrop call the route without a check of its own.
    return Data && Data->hasFormat(QLatin1String(UObjectsOperations::ObjectTreeDragType()))
           && UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::DragDropOnERDiagram);
}

void TFrmErDiagram::PBErDiagDragDrop(const QMimeData* Data)
{
    if (!AcceptsDrag(Data)) return;
    // The route gets the diagram alone, not the drag's data; the tables come back through
    // InitTableData.
    UObjectsOperations::Routes().DragDropOnERDiagram(this);
}

// Changes what is painted and nothing else: the lines stay in FLinesERDiag, so switching them on
// again needs no new read.
void TFrmErDiagram::SetShowRelations(bool Value)
{
    if (FShowRelations == Value) return;
    FShowRelations = Value;
    PBErDiag->update();
}

void TFrmErDiagram::SetShowFKNames(bool Value)
{
    if (FShowFKNames == Value) return;
    FShowFKNames = Value;
    PBErDiag->update();
}

void TFrmErDiagram::FrmERDiagramObjOnMove(QObject*)
{
    PBErDiag->update();
}

void TFrmErDiagram::ClearERDiagram()
{
    // Lines go first because they point at the boxes. The list is then swapped into a local one,
    // so the diagram is already empty while the boxes are being hidden; hiding them at once
    // matters because deleteLater waits for the event loop.
    FLinesERDiag.clear();
    std::vector<TFrmERDiagramObj*> boxes;
    boxes.swap(FERDiagObjectList);
    for (TFrmERDiagramObj* b : boxes) {
        b->FFrmOwner = nullptr;
        b->FrmERDiagramObjOnMove = nullptr;
        b->hide();
        b->deleteLater();
    }
    PBErDiag->update();
}

void TFrmErDiagram::DeleteObjectFromER(TFrmERDiagramObj* Box)
{
    // Runs from the back, so an erase does not shift the entries still to be looked at. A key from
    // a table to itself has the box at both ends and is erased once.
    for (int i = int(FLinesERDiag.size()) - 1; i >= 0; --i)
        if (FLinesERDiag[size_t(i)]->FromPoint == Box || FLinesERDiag[size_t(i)]->ToPoint == Box)
            FLinesERDiag.erase(FLinesERDiag.begin() + i);
    // A box that is not in the list is left alone, so a second call for the same box does not
    // delete it twice.
    const auto it = std::find(FERDiagObjectList.begin(), FERDiagObjectList.end(), Box);
    if (it != FERDiagObjectList.end()) {
        FERDiagObjectList.erase(it);
        Box->FFrmOwner = nullptr;
        Box->FrmERDiagramObjOnMove = nullptr;
        // Never during its own close: the box is deleted once its events are done.
        Box->deleteLater();
    }
    PBErDiag->update();
}

void TFrmErDiagram::PBErDiagPaint(QPaintDevice* Device)
{
    if (!FShowRelations || FLinesERDiag.empty()) return;
    QPainter p(Device);
    const QPen red(QColor(255, 0, 0), 2);
    // Names are written in the viewport's own text colour and font.
    const QPen text(PBErDiag->palette().color(QPalette::WindowText));
    const QFontMetrics fm(PBErDiag->font());
    for (const auto& l : FLinesERDiag) {
        UERDiagramLines::TLineInput in;
        // Sub-windows are children of the viewport, so their geometry is already in the
        // coordinates being painted and needs no scroll offset.
        in.From = l->FromPoint->geometry();
        in.To = l->ToPoint->geometry();
        in.FromRow = l->FromColumnPosition;
        in.ToRow = l->ToColumnPosition;
        // Row height, band and caption middle are taken from the referencing box and serve for
        // both ends of the line.
        in.RowHeight = l->FromPoint->RowHeight();
        in.Band = l->FromPoint->BandHeight();
        in.CaptionMiddle = l->FromPoint->CaptionMiddle();
        const bool named = FShowFKNames && !l->KeyName.isEmpty();
        // Must be set before Compute, which returns the point where a name of this size goes.
        if (named) in.NameSize = QSize(fm.horizontalAdvance(l->KeyName), fm.height());
        const UERDiagramLines::TLineGeometry g = UERDiagramLines::Compute(in);
        p.setPen(red);
        p.drawLines(g.Segments);
        p.setPen(text);
        if (named) p.drawText(QRect(g.NamePoint, in.NameSize), Qt::AlignLeft | Qt::AlignTop, l->KeyName);
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void TFrmErDiagram::InitTableData(const QStringList& Types, const QStringList& Owners, const QStringList& Names)
{
    // The three lists run in parallel, entry i of each describing one table. Empty lists or lists
    // of different lengths are dropped without a message.
    if (Owners.isEmpty() || Owners.size() != Names.size() || Types.size() != Names.size()) return;
    FPending.push_back({Types, Owners, Names});
    if (!FLoading) StartRead();
}

// Starts the read for the oldest waiting drop. It runs on the GUI thread, so the box list can be
// read here; the worker gets copies of the names and does not touch the boxes. FLoading stays set
// until FinishRead is done, which keeps it to one read at a time.
void TFrmErDiagram::StartRead()
{
    if (FPending.empty()) return;
    TDrop drop = std::move(FPending.front());
    FPending.erase(FPending.begin());
    FLoading = true;

    QList<TPair> dropped;
    for (int i = 0; i < drop.Owners.size(); ++i) dropped << TPair(drop.Owners[i], drop.Names[i]);
    // Keys of every table on the diagram: a foreign key of an earlier box may point at a new one.
    QList<TPair> all;
    for (TFrmERDiagramObj* b : FERDiagObjectList) all << TPair(b->FOwner, b->FName);
    // With A and B on the diagram and C dropped, the columns are read for C alone but the keys for
    // A, B and C.
    all << dropped;
    auto result = std::make_shared<TReadResult>();
    result->Types = drop.Types;
    result->Owners = drop.Owners;
    result->Names = drop.Names;
    // The window may be closed during the read. This pointer turns null then, and it is tested on
    // the GUI thread, where the window is deleted.
    QPointer<TFrmErDiagram> self(this);
    (void)QtConcurrent::run([result, newPairs = Distinct(dropped), allPairs = Distinct(all), self]() {
        try {
            ReadInChunks(QString::fromLatin1(kColumnsSql), newPairs, 12, result->Columns);
            ReadInChunks(QString::fromLatin1(kKeysSql), allPairs, 8, result->Keys);
            // The columns of the new tables' primary keys, and of each foreign key between two
            // tables on the diagram with its referenced key.
            QSet<QString> onDiagram, isNew;
            for (const TPair& p : allPairs) onDiagram.insert(Key(p.first, p.second));
            for (const TPair& p : newPairs) isNew.insert(Key(p.first, p.second));
            QList<TPair> keys;
            // Picks the constraints whose columns are needed. A foreign key FK_DEPT from EMP to
            // DEPT adds two pairs, FK_DEPT and the key it references, PK_DEPT; if DEPT is not on
            // the diagram it adds none.
            for (const QStringList& k : result->Keys) {
                const QString type = k[5];
                if (type.startsWith(QLatin1Char('P')) && isNew.contains(Key(k[0], k[1]))) keys << TPair(k[0], k[6]);
                else if (type.startsWith(QLatin1Char('R')) && onDiagram.contains(Key(k[0], k[1]))
                         && onDiagram.contains(Key(k[2], k[3])))
                    keys << TPair(k[0], k[6]) << TPair(k[2], k[4]);
            }
            // A key referenced by two foreign keys is listed twice above. If the copies fell into
            // different statements its columns would come back twice, and FinishRead would take a
            // one-column key for a two-column one.
            ReadInChunks(QString::fromLatin1(kKeyColumnsSql), Distinct(keys), 4, result->KeyColumns);
        } catch (const rtl::Exception& e) {
            result->Error = e.Message();
        } catch (const std::exception& e) {
            result->Error = QString::fromUtf8(e.what());
        }
        // Reached after a good read and after a caught error alike, since FinishRead is what
        // clears FLoading and lets the queue move on. It is posted to the application object,
        // which does not depend on this window still being there.
        QMetaObject::invokeMethod(qApp, [result, self]() {
            if (self) self->FinishRead(result);
        });
    });
}

// Builds a drop's boxes, then marks their primary keys, then adds the lines. The order matters:
// marks and line ends are found through RowOfColumn, which needs the rows filled in.
void TFrmErDiagram::FinishRead(const std::shared_ptr<TReadResult>& r)
{
    // Runs on every way out, the error return included, so a failed drop does not block the ones
    // behind it. By then the new boxes are in the list and the next read takes their keys into
    // account.
    const auto next = qScopeGuard([this] {
        FLoading = false;
        if (!FPending.empty()) StartRead();
    });
    if (!r->Error.isEmpty()) {
        // Nothing of the drop is added.
        UFunc::ShowErrorMsg(r->Error);
        return;
    }
    // The hash holds pointers to the rows of r->Columns, so that list must not change while they
    // are in use. Rows keep the order of the query.
    QHash<QString, QList<const QStringList*>> columnsOf;
    for (const QStringList& c : r->Columns) columnsOf[Key(c[0], c[1])] << &c;

    std::vector<TFrmERDiagramObj*> added;

    for (int i = 0; i < r->Owners.size(); ++i) {
        // There is no check for a table already shown: dropping it again gives a second box, with
        // rows and lines of its own.
        auto* box = new TFrmERDiagramObj();
        box->FOwner = r->Owners[i];
        box->FName = r->Names[i];
        box->FObjTypeIg = UObjectTypes::GetObjectTypeFromText(r->Types[i]);
        box->FFrmOwner = this;
        box->FrmERDiagramObjOnMove = [this](QObject* sender) { FrmERDiagramObjOnMove(sender); };
        FERDiagObjectList.push_back(box);
        added.push_back(box);
        box->setWindowTitle(box->FOwner + QLatin1Char('.') + box->FName);
        // The area looks for a free place among the shown boxes at every add: the new boxes
        // are shown once all are in.
        SBDiagram->addSubWindow(box, box->windowFlags());

        db::TMemTableEh* t = box->MT_Table;
        bool anyComment = false;
        t->DisableControls();
        for (const QStringList* c : columnsOf.value(Key(box->FOwner, box->FName))) {
            const QStringList& row = *c;
            t->Append();
            t->FieldByName(QStringLiteral("Column"))->SetAsString(row[2]);
            // The arguments are not in select order: type, precision, scale, declared length, data
            // length, char_used and char_length.
            t->FieldByName(QStringLiteral("Datatype"))
                ->SetAsString(UFunc::GetFieldTypeLabel(row[3], row[5], row[6], row[8], row[4], row[9], row[10]));
            t->FieldByName(QStringLiteral("Nullable"))->SetAsBoolean(row[7] == QLatin1String("Y"));
            t->FieldByName(QStringLiteral("Comment"))->SetAsString(row[11]);
            t->Post();
            anyComment = anyComment || !row[11].isEmpty();
        }
        t->First();
        t->EnableControls();
        grid::TDBGridEh* g = box->DBGridTable;
        // Set before the widths are added up, so a hidden comment column takes no room.
        g->FieldColumns(QStringLiteral("Comment"))->SetVisible(anyComment);
        TDBGridEhHelper::OptimizeAllColsWidthPlus(g, 300);
        int width = 0;
        for (const auto& col : g->Columns())
            if (col->Visible()) width += col->Width() + 1;
        // Visible widths 60, 120 and 94 add up to 61 + 121 + 95 = 277, above 274, so the box is
        // held at 275 wide and grows to 235 + 18 = 253 high. Widths 50, 80 and 60 give 193, which
        // is used as it is with a height of 235.
        const bool scrolls = width > kDesignClientWidth - 1;
        if (scrolls) width = kDesignClientWidth;
        int height = kDesignClientHeight;
        // Tested first, so a box without rows stays at the small height even when its columns are
        // too wide.
        if (t->RecordCount() == 0) height = kEmptyClientHeight;
        else if (scrolls) height += kScrollBarHeight;
        // The margins depend on the style, which has to be applied before they are read; they are
        // then added because resize takes the size with the frame.
        box->ensurePolished();
        const QMargins m = box->contentsMargins();
        box->resize(width + m.left() + m.right(), height + m.top() + m.bottom());
    }

    for (size_t i = 0; i < added.size(); ++i) {
        added[i]->show();
        // The area places a box it shows; each drop cascades from the top left.
        added[i]->move(int(i) * kCascade, int(i) * kCascade);
    }

    // Primary-key marks on the new boxes.
    QHash<QString, QList<const QStringList*>> columnsOfKey;
    for (const QStringList& kc : r->KeyColumns) columnsOfKey[Key(kc[0], kc[1])] << &kc;
    // The keys read cover the older boxes too, but marks are set on this drop's boxes alone.
    for (const QStringList& k : r->Keys) {
        if (!k[5].startsWith(QLatin1Char('P'))) continue;
        const QList<const QStringList*> cols = columnsOfKey.value(Key(k[0], k[6]));
        for (TFrmERDiagramObj* box : added) {
            if (box->FOwner != k[0] || box->FName != k[1]) continue;
            for (const QStringList* kc : cols) {
                const int row = box->RowOfColumn((*kc)[2]);
                if (row == 0) continue;
                box->MT_Table->SetRecNo(row);
                box->MT_Table->Edit();
                // A single-column key is marked "PK"; a key of two columns gives "PK 1" and "PK
                // 2", numbered by position in the key and not by row.
                box->MT_Table->FieldByName(QStringLiteral("Key"))
                    ->SetAsString(cols.size() == 1 ? QStringLiteral("PK") : QStringLiteral("PK ") + (*kc)[3]);
                box->MT_Table->Post();
            }
            box->MT_Table->First();
        }
    }

    // A line for every foreign key between two boxes that has none yet.
    const auto firstColumn = [&columnsOfKey](const QString& owner, const QString& name) {
        for (const QStringList* kc : columnsOfKey.value(Key(owner, name)))
            if ((*kc)[3] == QLatin1String("1")) return (*kc)[2];
        return QString();
    };
    // Each read returns the keys of all tables on the diagram, so lines drawn earlier turn up
    // again and are filtered here. The two box pointers are part of the identity, as one table may
    // have several boxes, and so is the key, as two tables may be linked by several.
    QSet<QString> drawn;
    for (const auto& l : FLinesERDiag)
        drawn.insert(Key(QString::number(quintptr(l->FromPoint)) + QLatin1Char('>') + QString::number(quintptr(l->ToPoint)),
                         Key(l->KeyOwner, l->KeyName)));
    for (const QStringList& k : r->Keys) {
        if (!k[5].startsWith(QLatin1Char('R'))) continue;
        const QString fromColumn = firstColumn(k[0], k[6]);
        const QString toColumn = firstColumn(k[2], k[4]);
        // Boxes are looked up in the current list and not among the names that were read, since
        // one may have been closed meanwhile. Both loops may reach the same box, which gives a
        // table that references itself its line.
        for (TFrmERDiagramObj* from : FERDiagObjectList) {
            if (from->FOwner != k[0] || from->FName != k[1]) continue;
            for (TFrmERDiagramObj* to : FERDiagObjectList) {
                if (to->FOwner != k[2] || to->FName != k[3]) continue;
                const QString id = Key(QString::number(quintptr(from)) + QLatin1Char('>') + QString::number(quintptr(to)),
                                       Key(k[0], k[6]));
                if (drawn.contains(id)) continue;
                drawn.insert(id);
                auto line = std::make_unique<TLineERDiag>();
                line->FromPoint = from;
                line->ToPoint = to;
                line->KeyName = k[6];
                line->KeyOwner = k[0];
                // Found once and kept in the line; painting uses these row numbers and does not
                // search again.
                line->FromColumnPosition = fromColumn.isEmpty() ? 0 : from->RowOfColumn(fromColumn);
                line->ToColumnPosition = toColumn.isEmpty() ? 0 : to->RowOfColumn(toColumn);
                FLinesERDiag.push_back(std::move(line));
            }
        }
    }
    PBErDiag->update();
}

// ---------------------------------------------------------------------------------------------

namespace UFrmErDiagram {

TFrmErDiagram* NewERDiagramWindow()
{
    auto* w = new TFrmErDiagram(UMainWindow::Form());
    w->show();
    return w;
}

// Must run before a drop can bring its tables back here. The route passes a plain QWidget, so its
// caller need not know this class; a null or a different widget fails the cast and nothing
// happens.
void RegisterRoutes()
{
    UObjectsOperations::Routes().InitErDiagramTableData = [](QWidget* diagram, const QStringList& types,
                                                             const QStringList& owners, const QStringList& names) {
        if (auto* d = qobject_cast<TFrmErDiagram*>(diagram)) d->InitTableData(types, owners, names);
    };
}

} // namespace UFrmErDiagram
