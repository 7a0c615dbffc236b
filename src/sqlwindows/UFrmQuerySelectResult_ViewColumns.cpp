// The result page's column view commands: the titles' popup (sort, hide, show, group), the
// filter row's modes, the one-record view's sort, record navigation, finding a column and
// the links of the query's tables.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/ColumnTagEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "framework/UFrmFindColumn.h"

namespace {

QAction* Item(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QLatin1String(name));
}

} // namespace

void TFrmQuerySelectResult::PopupMenuTitlePopup()
{
    grid::TDBGridEh* g = DBGridSelectResult;
    Item(PopupMenuTitle, "miTitleGridResetGrouping1")->setEnabled(!g->DataGrouping().GroupLevels().empty());
    const db::TField* f = PopupColumn ? PopupColumn->Field() : nullptr;
    QAction* sort = Item(PopupMenuTitle, "miTitleGridSort1");
    sort->setEnabled(f && grid::ColumnCanSort(f->DataType()) && PopupColumn->Title().TitleButton());
    const grid::TSortMarkerEh marker = PopupColumn ? PopupColumn->Title().SortMarker() : grid::smNoneEh;
    // smDownEh is the grid's ascending marker, smUpEh its descending one.
    Item(PopupMenuTitle, "miTitleGridSortNone1")->setChecked(marker == grid::smNoneEh);
    Item(PopupMenuTitle, "miTitleGridSortAsc1")->setChecked(marker == grid::smDownEh);
    Item(PopupMenuTitle, "miTitleGridSortDesc1")->setChecked(marker == grid::smUpEh);
    QMenu* show = sort->parent() ? PopupMenuTitle->findChild<QMenu*>(QStringLiteral("miTitleGridShowColumn1")) : nullptr;
    if (!show) return;
    show->clear();
    int visible = 0;
    for (const auto& c : g->Columns()) {
        if (c->Visible()) {
            ++visible;
            continue;
        }
        QAction* a = show->addAction(c->FieldName());
        const QString field = c->FieldName();
        connect(a, &QAction::triggered, this, [this, field] { miTitleGridShowColumn1Click(field); });
    }
    show->menuAction()->setEnabled(visible < g->Columns().Count());
}

void TFrmQuerySelectResult::ClearSortMarkets()
{
    DBGridSelectResult->ClearSortMarks();
}

void TFrmQuerySelectResult::miTitleGridSortNone1Click()
{
    ClearSortMarkets();
    SmartQuery->SetSortOrder(QString());
}

void TFrmQuerySelectResult::miTitleGridSortAsc1Click()
{
    if (!PopupColumn) return;
    ClearSortMarkets();
    PopupColumn->Title().SetSortMarker(grid::smDownEh);
    SmartQuery->SetSortOrder(PopupColumn->FieldName());
}

void TFrmQuerySelectResult::miTitleGridSortDesc1Click()
{
    if (!PopupColumn) return;
    ClearSortMarkets();
    PopupColumn->Title().SetSortMarker(grid::smUpEh);
    SmartQuery->SetSortOrder(PopupColumn->FieldName() + QStringLiteral(" DESC"));
}

void TFrmQuerySelectResult::miTitleGridHideThisColumns1Click()
{
    const std::vector<grid::TColumnEh*> selected = DBGridSelectResult->Selection().SelectedColumnsList();
    if (selected.empty()) {
        if (PopupColumn) PopupColumn->SetVisible(false);
        return;
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) (*it)->SetVisible(false);
}

void TFrmQuerySelectResult::HideColumnsWhereAllValues(bool sameValues)
{
    if (FRunOwned || !SmartQuery->Active()) return;
    if (tbFetchAllRecords->isEnabled() && UFunc::UserQ(QStringLiteral("Fetch all data?"))) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            SmartQuery->FetchAll();
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
            return;
        }
        QApplication::restoreOverrideCursor();
        SetFetchButtons(CanFetchMore());
        ShowRowCount(SmartQuery->RecordCount());
    }
    const int rows = SmartQuery->ViewRowCount();
    if (rows == 0) {
        UFunc::ShowErrorMsg(QStringLiteral("Dataset is empty."));
        return;
    }
    if (sameValues && rows == 1) {
        UFunc::ShowErrorMsg(QStringLiteral("This function is not available for 1 record."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Candidates: visible columns of values held in the table.
    struct TCandidate { grid::TColumnEh* Column; const db::TField* Field; QString First; };
    std::vector<TCandidate> candidates;
    for (const auto& c : DBGridSelectResult->Columns()) {
        const db::TField* f = c->Field();
        if (!c->Visible() || !f || c->Tag.toInt() != grid::ColumnTagNone || IsPlaceholderType(f->DataType())) continue;
        candidates.push_back({c.get(), f, sameValues ? SmartQuery->RowText(0, f) : QString()});
    }
    // Row by row from the first; a candidate leaves at its first value that disqualifies it,
    // and the scan stops when none is left.
    for (int r = 0; r < rows && !candidates.empty(); ++r) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const TCandidate& c) {
                                            // The text held: empty for null and for an empty text.
                                            const QString v = SmartQuery->RowText(r, c.Field);
                                            return sameValues ? v != c.First : !v.isEmpty();
                                        }),
                         candidates.end());
    }
    DBGridSelectResult->Columns().BeginUpdate();
    for (const TCandidate& c : candidates) c.Column->SetVisible(false);
    DBGridSelectResult->Columns().EndUpdate();
    QApplication::restoreOverrideCursor();
}

void TFrmQuerySelectResult::miTitleGridShowColumn1Click(const QString& fieldName)
{
    for (const auto& c : DBGridSelectResult->Columns())
        if (c->FieldName() == fieldName) c->SetVisible(true);
}

void TFrmQuerySelectResult::miTitleGridGroupByThisColumn1Click()
{
    if (!PopupColumn) return;
    grid::TGridDataGroupingEh& g = DBGridSelectResult->DataGrouping();
    g.AddGroupLevel(PopupColumn->FieldName());
    g.SetGroupPanelVisible(true);
    g.SetActive(true);
    Item(PopupMenuQGrid, "QSGridGroupPanel1")->setChecked(true);
}

void TFrmQuerySelectResult::miTitleGridResetGrouping1Click()
{
    DBGridSelectResult->DataGrouping().ClearGroupLevels();
}

void TFrmQuerySelectResult::QSGridGroupPanel1Click(bool checked)
{
    grid::TGridDataGroupingEh& g = DBGridSelectResult->DataGrouping();
    g.SetGroupPanelVisible(checked);
    g.SetActive(checked);
}

void TFrmQuerySelectResult::QSGridFilterNone1Click()
{
    grid::TDBGridEhSTFilter& f = DBGridSelectResult->STFilter();
    f.Clear();
    try {
        DBGridSelectResult->ApplyFilter();
    } catch (const std::exception& e) {
        UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
    }
    f.SetLocal(false);
    f.SetVisible(false);
}

void TFrmQuerySelectResult::QSGridFilterOnServerwithsql1Click()
{
    DBGridSelectResult->STFilter().SetLocal(false);
    DBGridSelectResult->STFilter().SetVisible(true);
}

void TFrmQuerySelectResult::QSGridFilterLocal1Click()
{
    DBGridSelectResult->STFilter().SetLocal(true);
    DBGridSelectResult->STFilter().SetVisible(true);
}

void TFrmQuerySelectResult::tbSortByTitleCaptionClick()
{
    DBVertGridSelectResult->SetRowsSortedByCaption(tbSortByTitleCaption->isChecked());
}

void TFrmQuerySelectResult::tbPreviousRecordClick()
{
    db::TDataSet* ds = OraDataSource->DataSet();
    if (FRunOwned || !ds || !ds->Active() || ds->IsEmpty()) return;
    ds->Prior();
}

void TFrmQuerySelectResult::tbNextRecordClick()
{
    db::TDataSet* ds = OraDataSource->DataSet();
    if (FRunOwned || !ds || !ds->Active() || ds->IsEmpty()) return;
    ds->Next();
}

void TFrmQuerySelectResult::ShowFindColumnWnd()
{
    TFrmFindColumn frm(this);
    frm.CreateColumns();
    for (const auto& c : DBGridSelectResult->Columns()) frm.AddColumn(c->Title().Caption());
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return;
    const QString name = frm.CBColumns->currentText();
    if (DBVertGridSelectResult->isVisibleTo(this)) {
        grid::TFieldRowEh* row = DBVertGridSelectResult->Rows().FindFieldRow(name);
        if (row && row->Visible()) {
            DBVertGridSelectResult->SetSelectedRow(row);
            DBVertGridSelectResult->setFocus();
            return;
        }
    } else {
        grid::TColumnEh* column = DBGridSelectResult->FindFieldColumn(name);
        if (column && column->Visible() && DBGridSelectResult->SetSelectedColumn(column)) {
            DBGridSelectResult->setFocus();
            return;
        }
    }
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(QStringLiteral("Column \"%1\" not found.").arg(name));
}

void TFrmQuerySelectResult::PMLinksPopup()
{
    QMenu* menu = tbLinks->menu();
    menu->clear();
    if (FRunOwned || FSessionBusy || !pOraQuery->Active()) return;
    std::vector<dac::TOraTableInfo> tables;
    try {
        tables = pOraQuery->TablesInfoWithViews();
    } catch (const std::exception&) {
        tables = pOraQuery->TablesInfo();   // without the dictionary every table is offered
    }
    QStringList captions;
    for (const dac::TOraTableInfo& t : tables) {
        if (t.IsView) continue;
        const QString name = t.TableName.toLower();
        const QString caption = QStringLiteral("for ") + name;
        if (captions.contains(caption)) continue;
        captions << caption;
        QAction* a = menu->addAction(caption);
        a->setObjectName(QStringLiteral("LinkFor%1").arg(captions.size()));
        a->setToolTip(name);
        // Shown disabled while no links window takes them.
        a->setEnabled(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::ShowLinksObjectsFor));
        connect(a, &QAction::triggered, this, [name] { UObjectsOperations::ShowLinksObjectsFor(name); });
    }
}
