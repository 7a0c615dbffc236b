// The result page's columns: titles, tags and edit buttons of both grids, and the
// dictionary's description of the query's columns shown on column entry.
//
// The dictionary is read by a worker on the provider's session with a query of its own (no
// view attached); the query is handed to the main thread when it has all its rows and
// replaces QColumnsInfo there. A read that a newer one overtook is dropped. Column entry
// before the rows arrived shows just the column's name.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/data/DataDriverEh.h"
#include "platform/grid/ColumnTagEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"

using db::TField;

namespace {

const char* const kColumnsInfoSQL =
    "select \n"
    "t.column_name,\n"
    "t.data_type,\n"
    "t.data_precision,\n"
    "t.data_scale,\n"
    "t.data_length,\n"
    "t.char_col_decl_length,\n"
    "t.char_used,\n"
    "t.char_length,\n"
    "t.nullable,\n"
    "c.comments\n"
    "from sys.all_tab_columns t, sys.all_col_comments c\n"
    "where &ot\n"
    "and c.owner(+)=t.owner\n"
    "and c.table_name(+)=t.table_name\n"
    "and c.column_name(+)=t.column_name";

// The provider field a memory-table field is read from (same place), or nullptr.
const TField* ProviderFieldOf(const dac::TOraQuery* provider, const TField* field)
{
    if (!provider || !provider->Active() || !field) return nullptr;
    const int i = field->Index();
    if (i < 0 || i >= provider->FieldCount()) return nullptr;
    return provider->Fields()[i];
}

} // namespace

void TFrmQuerySelectResult::UpdateSelectAttrib()
{
    if (OraDataSource->DataSet() != SmartQuery) {
        if (DBGridDML) DBGridDML->SetDataSource(nullptr);
        OraDataSource->SetDataSet(SmartQuery);
    }
    DBGridSelectResult->SetDataSource(OraDataSource);
    DBVertGridSelectResult->SetDataSource(OraDataSource);
    if (DBGridSelectResult->Columns().Count() > 0) TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridSelectResult, 450);
    if (tbTranspose->isChecked()) DBVertGridSelectResult->OptimizeColsWidth(450);
    SetFetchButtons(CanFetchMore() || !FFetchError.isEmpty());
    DBGridSelectResult->OnColEnter = [this](grid::TDBGridEh*) { DBGridSelectResultColEnter(); };
    DBVertGridSelectResult->OnRowEnter = [this](grid::TDBVertGridEh*) { DBVertGridSelectResultRowEnter(); };

    // A placeholder column keeps its type in its tag (for the cell editors) and shows the
    // type's text, whatever the table holds.
    const dac::TOraQuery* provider = DataSetDriverEh1->ProviderDataSet() == pOraQuery ? pOraQuery : nullptr;
    for (TField* f : SmartQuery->Fields()) {
        const TField* p = ProviderFieldOf(provider, f);
        if (!p || !IsPlaceholderType(p->DataType())) continue;
        const QString text = UFunc::GetBlobDisplayText(p->DataType());
        f->OnGetText = [text](TField* sender, QString& shown, bool) { shown = sender->IsNull() ? QString() : text; };
    }
    grid::TDBGridColumnsEh& columns = DBGridSelectResult->Columns();
    columns.BeginUpdate();
    for (const auto& column : columns) {
        const TField* f = column->Field();
        const TField* p = ProviderFieldOf(provider, f);
        const int type = p ? p->DataType() : f ? f->DataType() : db::ftUnknown;
        column->Tag = grid::PlaceholderTagOf(p ? p->DataType() : db::ftUnknown);
        column->Title().SetTitleButton(grid::ColumnCanSort(type));
        const bool button = OnColumnEditButtonClick
            && (grid::FieldWantsEditButton(f) || column->Tag.toInt() != grid::ColumnTagNone);
        column->SetButtonStyle(button ? grid::cbsEllipsis : grid::cbsNone);
        column->SetAlwaysShowEditButton(button);
        if (button) column->OnEditButtonClick = [this](grid::TColumnEh* c) { OnColumnEditButtonClick(c); };
        else column->OnEditButtonClick = nullptr;
    }
    columns.EndUpdate();
    // The one-record grid: as many rows as the row grid has columns; titles untouched.
    grid::TDBVertGridRowsEh& rows = DBVertGridSelectResult->Rows();
    for (int i = 0; i < rows.Count() && i < columns.Count(); ++i) {
        grid::TFieldRowEh* row = rows[i];
        const TField* p = ProviderFieldOf(provider, row->Field());
        row->Tag = grid::PlaceholderTagOf(p ? p->DataType() : db::ftUnknown);
    }
}

QString TFrmQuerySelectResult::QueryColumnsInfoCondition(const std::vector<dac::TOraTableInfo>& tables,
                                                         const QString& userName)
{
    QStringList pairs;
    for (const dac::TOraTableInfo& t : tables) {
        if (t.TableName.compare(QLatin1String("dual"), Qt::CaseInsensitive) == 0) continue;
        if (t.Name.isEmpty() || t.Name.size() > 2) continue;
        QString owner = t.Name.size() == 2 ? dac::SqlStringLiteral(t.Name.first())
                                           : dac::SqlStringLiteral(userName.toUpper());
        // A proxy logon "a[b]" works in the schema between the brackets.
        const int open = owner.indexOf(u'['), close = owner.indexOf(u']');
        if (open >= 0 && close > open) owner = dac::SqlStringLiteral(owner.mid(open + 1, close - open - 1));
        const QString pair = u'(' + owner + u',' + dac::SqlStringLiteral(t.Name.last()) + u')';
        if (!pairs.contains(pair)) pairs << pair;
    }
    if (pairs.isEmpty()) return QString();
    return QStringLiteral("(t.owner,t.table_name)in(") + pairs.join(u',') + u')';
}

void TFrmQuerySelectResult::InitQueryColumnsInfo()
{
    if (!Prefs().Get(Pref::CBSQLWindowShowDictionaryInfoInResultGrid)) return;
    if (FRunOwned || !pOraQuery->Active()) return;
    dac::TOraSession* session = pOraQuery->Session();
    if (!session || !session->Connected()) return;
    const QString condition = QueryColumnsInfoCondition(pOraQuery->TablesInfo(), session->Username());
    if (condition.isEmpty()) return;
    if (condition == FLastQueryColumnsInfoStr && (FColumnsInfoReading || (QColumnsInfo && QColumnsInfo->Active())))
        return;
    if (QColumnsInfo) {
        try {
            QColumnsInfo->Close();
        } catch (const std::exception& e) {
            UFunc::ShowError(QString::fromUtf8(e.what()));
        }
        QColumnsInfo->SetFilter(QString());
        QColumnsInfo->SetFiltered(false);
    }
    StopQueryColumnsInfo();
    FLastQueryColumnsInfoStr = condition;
    const int generation = ++FColumnsInfoGeneration;
    FColumnsInfoReading = true;
    // The worker's query is its own until it is handed back; errors stay silent.
    auto* q = new dac::TOraQuery();
    q->setObjectName(QStringLiteral("QColumnsInfo"));
    q->SetSession(session);
    q->SetSQL(QLatin1String(kColumnsInfoSQL));
    q->MacroByName(QStringLiteral("ot"))->SetValue(condition);
    q->SetFetchRows(100);
    q->SetFetchAll(true);
    FColumnsInfoQuery = q;
    const QPointer<TFrmQuerySelectResult> self(this);
    FColumnsInfoFuture = QtConcurrent::run([q] {
        try {
            q->Open();
        } catch (...) {
        }
    });
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, q, generation] {
        watcher->deleteLater();
        if (FColumnsInfoQuery != q) return;   // stopped: gone with the page
        FColumnsInfoQuery = nullptr;
        TakeQueryColumnsInfo(generation, q);
    });
    watcher->setFuture(FColumnsInfoFuture);
}

void TFrmQuerySelectResult::StopQueryColumnsInfo()
{
    // A read under way is broken off (also one waiting for the session) and ended here, so
    // that it never outlives the page or its session.
    if (!FColumnsInfoQuery) return;
    if (dac::TOraQuery* q = FColumnsInfoQuery; q && q->Session()) q->Session()->BreakExec(q);
    FColumnsInfoFuture.waitForFinished();
    delete FColumnsInfoQuery;
    FColumnsInfoQuery = nullptr;
    FColumnsInfoReading = false;
}

void TFrmQuerySelectResult::TakeQueryColumnsInfo(int generation, dac::TOraQuery* rows)
{
    if (generation != FColumnsInfoGeneration || !*FAlive) {
        delete rows;
        return;
    }
    FColumnsInfoReading = false;
    rows->setParent(this);
    delete QColumnsInfo;
    QColumnsInfo = rows;
    if (OnQueryColumnsInfoRead) OnQueryColumnsInfoRead(this);
}

void TFrmQuerySelectResult::ShowColumnInfo(const QString& fieldName, bool fullTypeLabel)
{
    QString text = fieldName.toLower();
    if (QColumnsInfo && QColumnsInfo->Active() && !FColumnsInfoReading) {
        QColumnsInfo->SetFilter(QStringLiteral("COLUMN_NAME=") + dac::SqlStringLiteral(fieldName));
        QColumnsInfo->SetFiltered(true);
        if (QColumnsInfo->RecordCount() == 1) {
            QColumnsInfo->First();
            auto value = [this](const char* name) { return QColumnsInfo->FieldByName(QLatin1String(name))->AsString(); };
            QString label;
            if (fullTypeLabel) {
                label = UFunc::GetFieldTypeLabel(value("DATA_TYPE"), value("DATA_PRECISION"), value("DATA_SCALE"),
                                                 value("CHAR_COL_DECL_LENGTH"), value("DATA_LENGTH"), value("CHAR_USED"),
                                                 value("CHAR_LENGTH"));
            } else {
                label = value("DATA_TYPE");
                if (!QColumnsInfo->FieldByName(QStringLiteral("CHAR_COL_DECL_LENGTH"))->IsNull())
                    label += u'(' + value("CHAR_COL_DECL_LENGTH") + u')';
                if (!QColumnsInfo->FieldByName(QStringLiteral("DATA_PRECISION"))->IsNull()) {
                    label += u'(' + value("DATA_PRECISION");
                    const QString scale = value("DATA_SCALE");
                    if (!scale.isEmpty() && scale != QLatin1String("0")) label += u',' + scale;
                    label += u')';
                }
            }
            text += QStringLiteral(", ") + label.toLower();
            text += value("NULLABLE") == QLatin1String("Y") ? QStringLiteral(", optional") : QStringLiteral(", mandatory");
            const QString comment = value("COMMENTS");
            if (!comment.isEmpty()) text += QStringLiteral(", ") + comment;
        }
    }
    StatusBarText = text;
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
}

void TFrmQuerySelectResult::DBGridSelectResultColEnter()
{
    grid::TColumnEh* column = DBGridSelectResult->SelectedColumn();
    if (!column || !column->Field()) return;
    if (!QColumnsInfo || !QColumnsInfo->Active()) {
        // Rows not there yet: just the name.
        if (FColumnsInfoReading) ShowColumnInfo(column->FieldName(), true);
        return;
    }
    ShowColumnInfo(column->FieldName(), true);
}

void TFrmQuerySelectResult::DBVertGridSelectResultRowEnter()
{
    grid::TFieldRowEh* row = DBVertGridSelectResult->SelectedRow();
    if (!row || !row->Field()) return;
    if (!QColumnsInfo || !QColumnsInfo->Active()) {
        if (FColumnsInfoReading) ShowColumnInfo(row->FieldName(), false);
        return;
    }
    ShowColumnInfo(row->FieldName(), false);
}
