#include "editors/UFrmSelectColumns.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UIndexesFunc.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/vcl/Dialogs.h"

namespace {

const QString kName = QStringLiteral("COLUMN_NAME");
const QString kComm = QStringLiteral("COMM");

db::TMemTableEh* MakeColumnsTable(QObject* owner, const char* name)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    t->FieldDefs().Add(QStringLiteral("COLUMN_ID"), db::ftFloat);
    // Wide enough for an expression of an index list, which is kept whole.
    t->FieldDefs().Add(kName, db::ftString, 4000);
    t->FieldDefs().Add(QStringLiteral("NPP"), db::ftInteger);
    t->FieldDefs().Add(kComm, db::ftString, 1000);
    t->CreateDataSet();
    return t;
}

grid::TDBGridEh* MakeColumnsGrid(QWidget* parent, const char* name, db::TMemTableEh* table, const QString& title)
{
    auto* ds = new db::TDataSource(parent);
    ds->SetDataSet(table);
    auto* g = new grid::TDBGridEh(parent);
    g->setObjectName(QLatin1String(name));
    UPreferences::LoadGridPreferences(g);
    g->SetOptions(grid::dgTitles | grid::dgIndicator | grid::dgColumnResize | grid::dgColLines | grid::dgRowLines
                  | grid::dgRowSelect | grid::dgAlwaysShowSelection | grid::dgMultiSelect);
    g->SetOptionsEh(g->OptionsEh() | grid::dghAutoSortMarking | grid::dghShowRecNo);
    g->SetReadOnly(true);
    g->SetSortLocal(true);
    g->SearchPanel().SetVisible(true);
    g->SetDataSource(ds);
    grid::TColumnEh* n = g->Columns().Add();
    n->SetFieldName(kName);
    n->Title().SetCaption(title);
    n->SetWidth(150);
    grid::TColumnEh* c = g->Columns().Add();
    c->SetFieldName(kComm);
    c->Title().SetCaption(QStringLiteral("Comment"));
    c->SetWidth(150);
    g->SetRowsDraggable(true);
    g->SetRowsMovable(true);
    return g;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmSelectColumns::TFrmSelectColumns(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSelectColumns"));
    setWindowTitle(QStringLiteral("Select key columns"));
    setMinimumSize(400, 400);
    resize(714, 400);
    MT_AllCol = MakeColumnsTable(this, "MT_AllCol");
    MT_KeyCol = MakeColumnsTable(this, "MT_KeyCol");
    DBGridAllCol = MakeColumnsGrid(this, "DBGridAllCol", MT_AllCol, QStringLiteral("All columns"));
    DBGridKeyCol = MakeColumnsGrid(this, "DBGridKeyCol", MT_KeyCol, QStringLiteral("Key columns"));
    DBGridAllCol->SetRowsDropSources({DBGridKeyCol});
    DBGridKeyCol->SetRowsDropSources({DBGridAllCol});

    auto* box = new QVBoxLayout(this);
    auto* panel = new QGridLayout;
    panel->addWidget(DBGridAllCol, 0, 0);
    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(42);
    auto* bl = new QVBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bMoveToRight = MakeButton(buttons, "bMoveToRight", QStringLiteral(">"));
    bMoveToLeft = MakeButton(buttons, "bMoveToLeft", QStringLiteral("<"));
    bMoveAllToRight = MakeButton(buttons, "bMoveAllToRight", QStringLiteral("> >"));
    bMoveAllToLeft = MakeButton(buttons, "bMoveAllToLeft", QStringLiteral("< <"));
    bl->addStretch();
    for (QPushButton* b : {bMoveToRight, bMoveToLeft, bMoveAllToRight, bMoveAllToLeft}) bl->addWidget(b);
    bl->addStretch();
    panel->addWidget(buttons, 0, 1);
    panel->addWidget(DBGridKeyCol, 0, 2);
    panel->setColumnStretch(0, 1);
    panel->setColumnStretch(2, 1);
    box->addLayout(panel, 1);

    auto* bottom = new QHBoxLayout;
    btnSetup = MakeButton(this, "btnSetup", QStringLiteral("Setup"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"));
    bottom->addWidget(btnSetup);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    box->addLayout(bottom);

    PopupMenuSetup = new QMenu(this);
    PopupMenuSetup->setObjectName(QStringLiteral("PopupMenuSetup"));
    QAction* caption = PopupMenuSetup->addAction(QStringLiteral("Show columns comments:"));
    caption->setEnabled(false);
    PopupMenuSetup->addSeparator();
    auto* group = new QActionGroup(this);
    const auto mode = [&](const char* name, const QString& text) {
        QAction* a = PopupMenuSetup->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, &TFrmSelectColumns::ApplyCommentsMode);
        return a;
    };
    miCommentsNo = mode("miCommentsNo", QStringLiteral("No"));
    miCommentsAsColumn = mode("miCommentsAsColumn", QStringLiteral("As Column"));
    miCommentsAsHint = mode("miCommentsAsHint", QStringLiteral("As Hint"));
    miCommentsAsColumn->setChecked(true);
    connect(btnSetup, &QPushButton::clicked, this,
            [this] { PopupMenuSetup->popup(btnSetup->mapToGlobal(QPoint(0, btnSetup->height()))); });

    connect(bMoveToRight, &QPushButton::clicked, this, &TFrmSelectColumns::bMoveToRightClick);
    connect(bMoveToLeft, &QPushButton::clicked, this, &TFrmSelectColumns::bMoveToLeftClick);
    connect(bMoveAllToRight, &QPushButton::clicked, this, &TFrmSelectColumns::bMoveAllToRightClick);
    connect(bMoveAllToLeft, &QPushButton::clicked, this, &TFrmSelectColumns::bMoveAllToLeftClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridAllCol, &QAbstractItemView::doubleClicked, this, [this] { bMoveToRightClick(); });
    connect(DBGridKeyCol, &QAbstractItemView::doubleClicked, this, [this] { bMoveToLeftClick(); });
    for (grid::TDBGridEh* g : {DBGridAllCol, DBGridKeyCol}) {
        g->installEventFilter(this);
        g->OnSelectionChanged = [this](grid::TDBGridEh*) { UpdateMoveButton(); };
        g->OnRowsReordered = [this](grid::TDBGridEh*) { UpdateMoveButton(); };
        g->OnRowsDropped = [this](grid::TDBGridEh* to, grid::TDBGridEh* from, const std::vector<db::TBookmark>& rows, int dropRow) {
            MoveRows(from, to, rows, dropRow);
        };
    }
}

TFrmSelectColumns::~TFrmSelectColumns()
{
    // The grids outlive this part of the form: their handlers must not reach it.
    for (grid::TDBGridEh* g : {DBGridAllCol, DBGridKeyCol}) {
        g->OnSelectionChanged = nullptr;
        g->OnRowsReordered = nullptr;
        g->OnRowsDropped = nullptr;
        g->removeEventFilter(this);
    }
}

bool TFrmSelectColumns::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == DBGridAllCol || watched == DBGridKeyCol) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateMoveButton();
    return TBaseForm::eventFilter(watched, event);
}

void TFrmSelectColumns::showEvent(QShowEvent* e)
{
    for (grid::TDBGridEh* g : {DBGridAllCol, DBGridKeyCol}) {
        g->OptimizeAllColsWidth();
        if (grid::TColumnEh* n = g->FindFieldColumn(kName); n && n->Width() < 100) n->SetWidth(100);
        if (grid::TColumnEh* c = g->FindFieldColumn(kComm); c && c->Width() < 150) c->SetWidth(150);
    }
    ApplyCommentsMode();
    UpdateMoveButton();
    if (QMainWindow* main = UMainWindow::Form(); main && main->isVisible()) {
        QRect r = frameGeometry();
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }
    TBaseForm::showEvent(e);
}

void TFrmSelectColumns::ApplyCommentsMode()
{
    const bool asColumn = miCommentsAsColumn->isChecked();
    const bool asHint = miCommentsAsHint->isChecked();
    if (asColumn && width() < 730) resize(730, height());
    for (grid::TDBGridEh* g : {DBGridAllCol, DBGridKeyCol}) {
        grid::TColumnEh* n = g->FindFieldColumn(kName);
        grid::TColumnEh* c = g->FindFieldColumn(kComm);
        c->SetVisible(asColumn);
        n->SetHintFieldName(asHint ? kComm : QString());
        if (asColumn) n->SetWidth(std::max(100, n->ContentWidth()));
        else n->SetWidth(std::max(100, g->viewport()->width() - 1));
    }
}

std::vector<db::TBookmark> TFrmSelectColumns::RowsToMove(grid::TDBGridEh* From) const
{
    std::vector<db::TBookmark> rows;
    db::TDataSet* ds = From->DataSet();
    if (!ds->Active() || ds->IsEmpty()) return rows;
    for (const int r : From->Selection().ViewRows()) rows.push_back(ds->RowBookmark(r));
    if (rows.empty() && ds->CurrentRow() >= 0) rows.push_back(ds->RowBookmark(ds->CurrentRow()));
    return rows;
}

namespace {

// A sorted table takes appended rows with its order set aside, sorted once when it comes back
// rather than once a row.
class TUnsorted {
public:
    explicit TUnsorted(db::TDataSet* Table) : FTable(static_cast<db::TMemTableEh*>(Table)), FOrder(FTable->SortOrder())
    {
        if (!FOrder.isEmpty()) FTable->SetSortOrder(QString());
    }
    ~TUnsorted()
    {
        if (!FOrder.isEmpty()) FTable->SetSortOrder(FOrder);
    }
    TUnsorted(const TUnsorted&) = delete;
    TUnsorted& operator=(const TUnsorted&) = delete;

private:
    db::TMemTableEh* FTable;
    QString FOrder;
};

} // namespace

void TFrmSelectColumns::MoveRows(grid::TDBGridEh* From, grid::TDBGridEh* To, const std::vector<db::TBookmark>& Rows, int DropRow)
{
    db::TDataSet* src = From->DataSet();
    db::TDataSet* dst = To->DataSet();
    if (Rows.empty()) return;
    const db::TBookmark before = DropRow >= 0 ? dst->RowBookmark(DropRow) : db::TBookmark();
    const db::TBookmark at = dst->GetBookmark();
    src->DisableControls();
    dst->DisableControls();
    std::vector<db::TBookmark> added;
    {
        TUnsorted unsorted(dst);
        for (const db::TBookmark& bm : Rows) {
            const int row = src->RowOfBookmark(bm);
            if (row < 0) continue;
            QVariantList values;
            for (db::TField* f : src->Fields()) values << src->RowValue(row, f);
            dst->AppendRecord(values);
            added.push_back(dst->GetBookmark());
        }
    }
    From->Selection().Clear();
    for (const db::TBookmark& bm : Rows) {
        if (!src->BookmarkValid(bm)) continue;
        src->GotoBookmark(bm);
        src->Delete();
    }
    if (before.IsValid()) dst->MoveRecords(added, before);
    if (at.IsValid() && dst->BookmarkValid(at)) dst->GotoBookmark(at);
    dst->EnableControls();
    src->EnableControls();
    UpdateMoveButton();
}

void TFrmSelectColumns::MoveAll(grid::TDBGridEh* From, grid::TDBGridEh* To)
{
    auto* src = static_cast<db::TMemTableEh*>(From->DataSet());
    db::TDataSet* dst = To->DataSet();
    if (src->IsEmpty()) return;
    const db::TBookmark at = dst->GetBookmark();
    src->DisableControls();
    dst->DisableControls();
    const int count = src->ViewRowCount();
    {
        TUnsorted unsorted(dst);
        for (int row = 0; row < count; ++row) {
            QVariantList values;
            for (db::TField* f : src->Fields()) values << src->RowValue(row, f);
            dst->AppendRecord(values);
        }
    }
    From->Selection().Clear();
    src->EmptyTable();
    if (at.IsValid() && dst->BookmarkValid(at)) dst->GotoBookmark(at);
    dst->EnableControls();
    src->EnableControls();
    UpdateMoveButton();
}

void TFrmSelectColumns::bMoveToRightClick()
{
    MoveRows(DBGridAllCol, DBGridKeyCol, RowsToMove(DBGridAllCol));
}

void TFrmSelectColumns::bMoveToLeftClick()
{
    MoveRows(DBGridKeyCol, DBGridAllCol, RowsToMove(DBGridKeyCol));
}

void TFrmSelectColumns::bMoveAllToRightClick()
{
    MoveAll(DBGridAllCol, DBGridKeyCol);
}

void TFrmSelectColumns::bMoveAllToLeftClick()
{
    MoveAll(DBGridKeyCol, DBGridAllCol);
}

void TFrmSelectColumns::UpdateMoveButton()
{
    bMoveToRight->setEnabled(!RowsToMove(DBGridAllCol).empty());
    bMoveAllToRight->setEnabled(!MT_AllCol->IsEmpty());
    bMoveToLeft->setEnabled(!RowsToMove(DBGridKeyCol).empty());
    bMoveAllToLeft->setEnabled(!MT_KeyCol->IsEmpty());
}

namespace UFrmSelectColumns {

bool ShowFrmSelectColumns(db::TDataSet* MT, QString& ExistsColumns, TFrmSelectColumnsType scType)
{
    const db::TBookmark at = MT->GetBookmark();
    const QString filter = MT->Filter();
    const bool filtered = MT->Filtered();
    if (filtered) MT->SetFiltered(false);

    TFrmSelectColumns frm;
    QString caption = QStringLiteral("Select key columns"), title = QStringLiteral("Key columns");
    switch (scType) {
    case scIndexes:
        caption = QStringLiteral("Select index columns");
        title = QStringLiteral("Index columns");
        break;
    case scPartitions:
        caption = QStringLiteral("Select partition columns");
        title = QStringLiteral("Partition columns");
        break;
    case scSubpartitions:
        caption = QStringLiteral("Select subpartition columns");
        title = QStringLiteral("Subpartition columns");
        break;
    case scKeys:
        break;
    }
    frm.setWindowTitle(caption);
    frm.DBGridKeyCol->FindFieldColumn(kName)->Title().SetCaption(title);

    // The current list's entries: a column (perhaps with its sort word) or anything else.
    struct TEntry {
        QString Text;     // as written, trimmed
        QString Body, Word;
        QVariant Id;
        QString Name;     // the right-hand text once matched
        QString Comment;
        bool Matched = false;
    };
    QStringList pieces;
    UIndexesFunc::DivideString(ExistsColumns, u',', pieces);
    std::vector<TEntry> entries;
    QHash<QString, int> quoted, plain;
    for (const QString& p : pieces) {
        if (p.isEmpty()) continue;
        TEntry e;
        e.Text = p;
        UIndexesFunc::SplitSortWord(p, e.Body, e.Word);
        const int i = int(entries.size());
        if (e.Body.startsWith(u'"')) {
            if (!quoted.contains(e.Body)) quoted.insert(e.Body, i);
        } else if (!plain.contains(e.Body.toUpper())) {
            plain.insert(e.Body.toUpper(), i);
        }
        entries.push_back(e);
    }

    db::TField* fId = MT->FieldByName(QStringLiteral("COLUMN_ID"));
    db::TField* fName = MT->FieldByName(kName);
    db::TField* fComments = MT->FieldByName(QStringLiteral("COMMENTS"));
    db::TMemTableEh* all = frm.MT_AllCol;
    db::TMemTableEh* keys = frm.MT_KeyCol;
    all->DisableControls();
    keys->DisableControls();
    const int count = MT->ViewRowCount();
    for (int r = 0; r < count; ++r) {
        const QString stored = MT->RowText(r, fName, false).trimmed();
        if (stored.isEmpty()) continue;
        int i = -1;
        QString name;
        if (stored.startsWith(u'"')) {
            i = quoted.value(stored, -1);
            name = stored;
        } else if ((i = plain.value(stored.toUpper(), -1)) >= 0) {
            name = stored.toUpper();
        } else if ((i = quoted.value(u'"' + stored + u'"', -1)) >= 0) {
            name = u'"' + stored + u'"';
        }
        if (i >= 0 && !entries[size_t(i)].Matched) {
            TEntry& e = entries[size_t(i)];
            e.Matched = true;
            e.Id = MT->RowValue(r, fId);
            e.Name = e.Word.isEmpty() ? name : name + u' ' + e.Word;
            e.Comment = MT->RowText(r, fComments, false);
        } else {
            all->AppendRecord({MT->RowValue(r, fId), stored, QVariant(), MT->RowText(r, fComments, false)});
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry& e = entries[i];
        keys->AppendRecord({e.Id, e.Matched ? e.Name : e.Text, int(i) + 1, e.Comment});
    }
    if (filtered) {
        MT->SetFilter(filter);
        MT->SetFiltered(true);
    }
    if (at.IsValid() && MT->BookmarkValid(at)) MT->GotoBookmark(at);
    all->SetSortOrder(QStringLiteral("COLUMN_ID"));
    all->First();
    keys->First();
    keys->EnableControls();
    all->EnableControls();

    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return false;
    QStringList names;
    db::TField* fKey = keys->FieldByName(kName);
    for (int r = 0; r < keys->ViewRowCount(); ++r) names << keys->RowText(r, fKey, false);
    ExistsColumns = names.join(QStringLiteral(", "));
    return true;
}

} // namespace UFrmSelectColumns
