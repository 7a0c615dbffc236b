/*
 * Lets the user tick which columns of a grid are shown. A modal dialog edits a memory table
 * holding one row per grid column, with its tick, title and position; the grid itself changes only
 * after OK. Typing in the search panel filters those rows by title, and the "Choose all" box walks
 * the rows the filter lets through. After OK a pending edit is posted and the filter lifted before
 * the ticks are copied back.
 */
#include "framework/UFrmVisibleColumns.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/vcl/Dialogs.h"

TFrmVisibleColumns::TFrmVisibleColumns(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmVisibleColumns"));
    setWindowTitle(QStringLiteral("Select Visible Columns"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(300, 420);
    MT_VisColumns = new db::TMemTableEh(this);
    MT_VisColumns->FieldDefs().Add(QStringLiteral("Vis"), db::ftBoolean);
    MT_VisColumns->FieldDefs().Add(QStringLiteral("Name"), db::ftString, 200);
    // The column's position in the grid ties a row to its column: the rows are sorted by title,
    // and two columns may share one.
    MT_VisColumns->FieldDefs().Add(QStringLiteral("ColIndex"), db::ftInteger);
    DS_VisColumns = new db::TDataSource(this);
    DS_VisColumns->SetDataSet(MT_VisColumns);

    auto* box = new QVBoxLayout(this);
    DBGridEhVisColumns = new grid::TDBGridEh(this);
    DBGridEhVisColumns->setObjectName(QStringLiteral("DBGridEhVisColumns"));
    DBGridEhVisColumns->SetOptions(grid::dgEditing | grid::dgTitles | grid::dgColLines | grid::dgRowLines
                                   | grid::dgAlwaysShowSelection);
    DBGridEhVisColumns->SearchPanel().SetVisible(true);
    DBGridEhVisColumns->SetDataSource(DS_VisColumns);
    box->addWidget(DBGridEhVisColumns, 1);
    auto* row = new QHBoxLayout;
    CBChooseAll = new QCheckBox(QStringLiteral("Choose all"), this);
    CBChooseAll->setObjectName(QStringLiteral("CBChooseAll"));
    row->addWidget(CBChooseAll, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    box->addLayout(row);
    connect(CBChooseAll, &QCheckBox::clicked, this, &TFrmVisibleColumns::CBChooseAllClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEhVisColumns->SearchPanel().Edit(), &QLineEdit::textChanged, this, &TFrmVisibleColumns::SearchChanged);
    // Matches anywhere in the title, ignoring case: "dat" keeps both "Date" and "Last update".
    // Empty text accepts every row.
    MT_VisColumns->OnFilterRecord = [this](db::TDataSet* ds, bool& accept) {
        const QString text = DBGridEhVisColumns->SearchPanel().SearchText();
        accept = text.isEmpty() || ds->FieldByName(QStringLiteral("Name"))->AsString().contains(text, Qt::CaseInsensitive);
    };
}

TFrmVisibleColumns::~TFrmVisibleColumns() = default;

void TFrmVisibleColumns::SearchChanged()
{
    MT_VisColumns->SetFiltered(!DBGridEhVisColumns->SearchPanel().SearchText().isEmpty());
    // Going from "a" to "ab" leaves the filter switched on, so the rows must be tested again
    // explicitly.
    MT_VisColumns->RefilterRecords();
}

void TFrmVisibleColumns::CBChooseAllClick()
{
    db::TMemTableEh* t = MT_VisColumns;
    // A tick still being edited is stored before the walk moves off its row.
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    const db::TBookmark at = t->GetBookmark();
    const bool on = CBChooseAll->isChecked();
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        // Rows that already have the wanted tick are not edited.
        if (t->FieldByName(QStringLiteral("Vis"))->AsBoolean() == on) continue;
        t->Edit();
        t->FieldByName(QStringLiteral("Vis"))->SetAsBoolean(on);
        t->Post();
    }
    // Puts the user back on the row they were on before the walk.
    if (t->BookmarkValid(at)) t->GotoBookmark(at);
    t->EnableControls();
}

namespace UFrmVisibleColumns {

// Returns true once the ticks are applied, false on Cancel with the columns untouched. Grid must
// not be null.
bool ShowSelectVisibleColumnsDlg(grid::TDBGridEh* Grid)
{
    TFrmVisibleColumns frm;
    db::TMemTableEh* t = frm.MT_VisColumns;
    t->CreateDataSet();
    t->DisableControls();
    const grid::TDBGridColumnsEh& cols = Grid->Columns();
    for (int i = 0; i < cols.Count(); ++i)
        t->AppendRecord({cols[i]->Visible(), cols[i]->Title().Caption(), i});
    t->SetIndexFieldNames(QStringLiteral("Name"));
    t->First();
    t->EnableControls();
    grid::TDBGridEh* g = frm.DBGridEhVisColumns;
    if (grid::TColumnEh* c = g->FindFieldColumn(QStringLiteral("ColIndex"))) c->SetVisible(false);
    if (grid::TColumnEh* c = g->FindFieldColumn(QStringLiteral("Vis"))) {
        c->SetWidth(30);
        c->SetCheckboxes(true);
        c->Title().SetCaption(QStringLiteral("Vis"));
    }
    if (grid::TColumnEh* c = g->FindFieldColumn(QStringLiteral("Name"))) {
        c->SetWidth(200);
        c->SetReadOnly(true);
    }
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return false;
    // OK can be pressed while the last tick is still in edit state; unposted, it could be missed
    // below.
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    frm.DBGridEhVisColumns->SearchPanel().SetSearchText(QString());
    // Rows hidden by a search must be in the walk too, or their changed ticks would not reach the
    // grid.
    t->SetFiltered(false);
    // Every row, in one walk: its column gets its tick.
    std::vector<int> vis(size_t(cols.Count()), -1);
    db::TField* fVis = t->FieldByName(QStringLiteral("Vis"));
    db::TField* fIndex = t->FieldByName(QStringLiteral("ColIndex"));
    for (int r = 0; r < t->ViewRowCount(); ++r) {
        const int i = t->RowText(r, fIndex, false).toInt();
        // With ticks on columns 0 and 2 of three, vis becomes 1, 0, 1 whatever the sort order.
        if (i >= 0 && i < cols.Count()) vis[size_t(i)] = t->RowValue(r, fVis).toBool() ? 1 : 0;
    }
    Grid->Columns().BeginUpdate();
    // A column that no row named still holds -1 and keeps its visibility.
    for (int i = 0; i < cols.Count(); ++i)
        if (vis[size_t(i)] >= 0) cols[i]->SetVisible(vis[size_t(i)] == 1);
    Grid->Columns().EndUpdate();
    return true;
}

} // namespace UFrmVisibleColumns
