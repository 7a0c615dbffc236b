#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/UDM.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/ColumnTagEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"

using db::TField;

namespace {
// How long Fetch all records reads before it lets the window handle its events.
constexpr qint64 kFetchAllSliceMs = 10;
// Fetch all records adds rows to the page in steps of a few milliseconds, each step many of
// the query's round trips: the grid hears of a step once, not of every round trip (its row
// header's cost grows with the rows it holds), and a step stays well within a slice.
constexpr qint64 kFetchAllStepNs = 4000000;
constexpr int kFetchAllMaxStepRows = 32768;
} // namespace

TFrmQuerySelectResult::TFrmQuerySelectResult(QWidget* owner, TTypeQSelResWnd kind)
    : QWidget(owner), FAlive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("FrmQuerySelectResult"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ACustomSmartQuery = new dac::TOraQuery(this);
    ACustomSmartQuery->setObjectName(QStringLiteral("ACustomSmartQuery"));
    ACustomSmartQuery->SetFetchRows(25);
    pOraQuery = ACustomSmartQuery;

    DataSetDriverEh1 = new db::TDataSetDriverEh(this);
    DataSetDriverEh1->setObjectName(QStringLiteral("DataSetDriverEh1"));
    DataSetDriverEh1->SetProviderDataSet(ACustomSmartQuery);
    DataSetDriverEh1->OnReadRecord = [this](db::TDataSetDriverEh* d, db::TMemTableEh* t) { DataSetDriverEh1ReadRecord(d, t); };
    DataSetDriverEh1->OnAssignFieldValue = [this](db::TDataSetDriverEh*, const TField* m, const TField* p, QVariant& v,
                                                  bool& processed) { DataSetDriverEh1AssignFieldValue(m, p, v, processed); };

    SmartQuery = new db::TMemTableEh(this);
    SmartQuery->setObjectName(QStringLiteral("SmartQuery"));
    SmartQuery->SetDataDriver(DataSetDriverEh1);

    OraDataSource = new db::TDataSource(this);
    OraDataSource->setObjectName(QStringLiteral("OraDataSource"));

    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolbar();
    layout->addWidget(tbarSelectButtons);

    DBGridSelectResult = new grid::TDBGridEh(this);
    DBGridSelectResult->setObjectName(QStringLiteral("DBGridSelectResult"));
    DBGridSelectResult->SetOptions(DBGridSelectResult->Options() | grid::dgMultiSelect);
    DBGridSelectResult->SetOptionsEh(grid::dghFixed3D | grid::dghAutoSortMarking | grid::dghMultiSortMarking
                                     | grid::dghDblClickOptimizeColWidth);
    DBGridSelectResult->SetSortLocal(true);
    layout->addWidget(DBGridSelectResult, 1);
    DBVertGridSelectResult = new grid::TDBVertGridEh(this);
    DBVertGridSelectResult->setObjectName(QStringLiteral("DBVertGridSelectResult"));
    DBVertGridSelectResult->SetDataColWidth(200);
    DBVertGridSelectResult->setVisible(false);
    layout->addWidget(DBVertGridSelectResult, 1);
    SetupEditing();

    pProcClosePage = nullptr;
    pProcLocateDMLRec = nullptr;
    CreateViewCommands();
    SetTypeQSelResWnd(kind);
    InitExportCommands();
    // The commands that call the session (a change starts with the rows' identity and the row's
    // lock); disabled as one while the window's session is busy, each keeping its own state for
    // when it is free again.
    FSessionCommands = new QActionGroup(this);
    FSessionCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* a : {tbRefresh, tbInsert, tbDelete, tbPost, tbCopyRow, tbFetchNextPage, tbFetchAllRecords, tbLinks,
                       tbSelectDropdownLists})
        FSessionCommands->addAction(a);
}

TFrmQuerySelectResult::~TFrmQuerySelectResult()
{
    FormClose();
}

void TFrmQuerySelectResult::CreateToolbar()
{
    tbarSelectButtons = new QToolBar(this);
    tbarSelectButtons->setObjectName(QStringLiteral("tbarSelectButtons"));
    tbarSelectButtons->setIconSize(QSize(16, 16));
    tbarSelectButtons->setContextMenuPolicy(Qt::CustomContextMenu);
    auto add = [this](QAction*& action, const char* name, const char* hint, int image, const char* caption = nullptr) {
        action = tbarSelectButtons->addAction(QLatin1String(caption ? caption : hint));
        action->setObjectName(QLatin1String(name));
        action->setToolTip(QLatin1String(hint));
        action->setProperty("ImageIndex", image);
        if (DM) action->setIcon(DM->ImageList16_Object.Icon(image));
        return action;
    };
    add(tbEditData, "tbEditData", "Edit data", 10)->setVisible(false);
    add(tbRefresh, "tbRefresh", "Refresh", 98);
    add(tbInsert, "tbInsert", "Insert", 86);
    add(tbDelete, "tbDelete", "Delete", 87);
    add(tbPost, "tbPost", "Post", 94);
    add(tbCancel, "tbCancel", "Cancel", 95);
    add(tbCopyRow, "tbCopyRow", "Copy Row", 204);
    tbarSelectButtons->addSeparator();
    add(tbFetchNextPage, "tbFetchNextPage", "Fetch next page", 92);
    add(tbFetchAllRecords, "tbFetchAllRecords", "Fetch all records", 93);
    tbarSelectButtons->addSeparator();
    add(tbTranspose, "tbTranspose", "Row as List", 205)->setCheckable(true);
    add(tbFindColumn, "tbFindColumn", "Find Column", 215);
    add(tbPreviousRecord, "tbPreviousRecord", "Previous record", 105);
    add(tbNextRecord, "tbNextRecord", "Next record", 106);
    tbarSelectButtons->addSeparator();
    add(tbExport, "tbExport", "Export Query Result", 107, "Export");
    tbarSelectButtons->addSeparator();
    add(tbLinks, "tbLinks", "Links", 102);
    add(tbChart, "tbChart", "Chart", 103)->setVisible(false);
    add(tbSelectDropdownLists, "tbSelectDropdownLists", "Select Dropdown Lists", 104);
    add(tbSortByTitleCaption, "tbSortByTitleCaption", "Sort by title caption", 97, "Sort")->setCheckable(true);
    tbSortByTitleCaption->setVisible(false);
    // The drop-down buttons' menus; their commands come with the refresh, export and link pieces.
    const std::pair<QAction*, const char*> dropDowns[] = {
        {tbRefresh, "PopupMenuRefresh"}, {tbExport, "PMExport"}, {tbLinks, "PMLinks"}};
    for (const auto& [action, menuName] : dropDowns) {
        auto* menu = new QMenu(tbarSelectButtons);
        menu->setObjectName(QLatin1String(menuName));
        action->setMenu(menu);
        if (auto* b = qobject_cast<QToolButton*>(tbarSelectButtons->widgetForAction(action)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Editing, refresh, view, export, link and drop-down-list commands come with
    // their own pieces of the page; until then they are shown disabled.
    for (QAction* later : {tbRefresh, tbInsert, tbDelete, tbPost, tbCancel, tbCopyRow, tbFindColumn,
                           tbPreviousRecord, tbNextRecord, tbExport, tbLinks, tbSelectDropdownLists})
        later->setEnabled(false);
    tbFetchNextPage->setEnabled(false);
    tbFetchAllRecords->setEnabled(false);
    connect(tbFetchNextPage, &QAction::triggered, this, [this] { tbFetchNextPageClick(); });
    connect(tbFetchAllRecords, &QAction::triggered, this, [this] { tbFetchAllRecordsClick(); });
    connect(tbTranspose, &QAction::triggered, this, [this] { tbTransposeClick(); });

    PopupMenuToolBar = new QMenu(tbarSelectButtons);
    PopupMenuToolBar->setObjectName(QStringLiteral("PopupMenuToolBar"));
    miClose = PopupMenuToolBar->addAction(QStringLiteral("Close"));
    miClose->setObjectName(QStringLiteral("miClose"));
    connect(PopupMenuToolBar, &QMenu::aboutToShow, this,
            [this] { miClose->setVisible(FrmSQLWindow && pProcClosePage); });
    connect(miClose, &QAction::triggered, this, [this] {
        if (pProcClosePage) pProcClosePage(miClose);
    });
    connect(tbarSelectButtons, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuToolBar->popup(tbarSelectButtons->mapToGlobal(pos)); });
}

// ---------------------------------------------------------------------------------------------
// Kinds and preferences

void TFrmQuerySelectResult::SetTypeQSelResWnd(TTypeQSelResWnd kind)
{
    if (kind == FTypeQSelResWnd) return;
    FTypeQSelResWnd = kind;
    if (kind != tqsrSelect) {
        if (kind == tqsrUnknown) return;   // nothing is shown yet
        CreateDMLLog();
        DBGridSelectResult->setVisible(false);
        DBVertGridSelectResult->setVisible(false);
        tbarSelectButtons->setVisible(false);
        DBGridSelectResult->SetDataSource(nullptr);
        DBVertGridSelectResult->SetDataSource(nullptr);
        OraDataSource->SetDataSet(MTDMLSQL);
        DBGridDML->SetDataSource(OraDataSource);
        TMemTableEhHelper::CloseAndCreateDataSet(MTDMLSQL);
        DBGridDML->setVisible(true);
        return;
    }
    // Back from the statement log: the row grid and its preferences return; the
    // data source is pointed at the rows again by UpdateSelectAttrib.
    if (DBGridDML && DBGridDML->isVisibleTo(this)) {
        DBGridDML->setVisible(false);
        DBGridDML->SetDataSource(nullptr);
        tbarSelectButtons->setVisible(true);
        DBGridSelectResult->setVisible(!tbTranspose->isChecked());
        DBVertGridSelectResult->setVisible(tbTranspose->isChecked());
        LoadPreferences();
    }
}

void TFrmQuerySelectResult::CreateDMLLog()
{
    if (MTDMLSQL) return;
    MTDMLSQL = new db::TMemTableEh(this);
    MTDMLSQL->setObjectName(QStringLiteral("MTDMLSQL"));
    MTDMLSQL->FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("Picture"), db::ftInteger);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("Status"), db::ftString, 99999);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("SQL"), db::ftString, 99999);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("Time"), db::ftString, 20);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("RowsProcessed"), db::ftString, 4000);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("ScriptStartLine"), db::ftInteger);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("ScriptEndLine"), db::ftInteger);
    MTDMLSQL->FieldDefs().Add(QStringLiteral("HaveError"), db::ftBoolean);
    DBGridDML = new grid::TDBGridEh(this);
    DBGridDML->setObjectName(QStringLiteral("DBGridDML"));
    DBGridDML->SetReadOnly(true);
    DBGridDML->SetOptions((DBGridDML->Options() & ~(grid::dgEditing | grid::dgConfirmDelete)) | grid::dgRowSelect);
    const struct {
        const char* Field;
        const char* Title;   // nullptr: the field name
        int Width;           // 0: the rest
    } columns[] = {
        {"ID", nullptr, 40},      {"Picture", " ", 26},
        {"Status", nullptr, 85},  {"Time", nullptr, 80},
        {"RowsProcessed", "Rows Processed", 120}, {"SQL", nullptr, 0},
    };
    DBGridDML->Columns().BeginUpdate();
    for (const auto& c : columns) {
        grid::TColumnEh* col = DBGridDML->Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        if (c.Title) col->Title().SetCaption(QLatin1String(c.Title));
        if (c.Width > 0) col->SetWidth(c.Width);
        // The running, done and failed pictures of the shared object image list.
        if (DM && col->FieldName() == QLatin1String("Picture")) col->SetImageList(&DM->ImageList16_Object);
    }
    // The whole status text and statement open read-only from their cells' buttons.
    grid::TColumnEh* status = DBGridDML->FieldColumns(QStringLiteral("Status"));
    status->SetButtonStyle(grid::cbsEllipsis);
    status->OnEditButtonClick = [this](grid::TColumnEh*) { DBGridDMLStatusEditButtonClick(); };
    grid::TColumnEh* sql = DBGridDML->FieldColumns(QStringLiteral("SQL"));
    sql->SetButtonStyle(grid::cbsEllipsis);
    sql->OnEditButtonClick = [this](grid::TColumnEh*) { DBGridDMLSQLEditButtonClick(); };
    DBGridDML->Columns().EndUpdate();
    DBGridDML->horizontalHeader()->setStretchLastSection(true);
    DBGridDML->setVisible(false);
    layout()->addWidget(DBGridDML);
    connect(DBGridDML, &QAbstractItemView::doubleClicked, this, [this] { DBGridDMLDblClick(); });
}

void TFrmQuerySelectResult::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridSelectResult);
    UPreferences::LoadVertGridPreferences(DBVertGridSelectResult);
    // Odd and even rows in the preference's colours, or both in the grid's own.
    const bool rowColours = Prefs().Get(Pref::CBGridRowsColors);
    const QColor odd = rowColours ? vcl::ColorToQColor(Prefs().Get(Pref::PanelGridColor1)) : QColor();
    const QColor even = rowColours ? vcl::ColorToQColor(Prefs().Get(Pref::PanelGridColor2)) : QColor();
    DBGridSelectResult->OnGetCellParams = [odd, even](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        // Rows count from 1 for the user: the first row is odd.
        const QColor& c = (p.Row % 2 == 0) ? odd : even;
        if (c.isValid()) p.Background = c;
    };
    DBGridSelectResult->viewport()->update();
    // The fetch settings are the query's: not while a run owns it, nor once it is open.
    if (RunOwnsPage() || pOraQuery->Active()) return;
    pOraQuery->SetFetchRows(std::max(1, Prefs().Get(Pref::SERecordsPerPage)));
    const bool all = Prefs().Get(Pref::CBSQLWindowFetchAllRecords);
    pOraQuery->SetFetchAll(all);
    SmartQuery->SetFetchAllOnOpen(all);
}

// ---------------------------------------------------------------------------------------------
// Columns (least: which fields show, ROWID as key, binding)

bool TFrmQuerySelectResult::IsPlaceholderType(int fieldType)
{
    return grid::IsPlaceholderFieldType(fieldType);
}

void TFrmQuerySelectResult::InitVisibleFields(bool hideRowId)
{
    if (!hideRowId && pOraQuery->Active())
        for (TField* f : pOraQuery->Fields())
            if (!f->Visible()) {
                f->SetVisible(true);
                f->SetReadOnly(true);
            }
    bExistROWID = false;
    for (TField* f : SmartQuery->Fields()) {
        if (!hideRowId && !f->Visible()) {
            f->SetVisible(true);
            f->SetReadOnly(true);
        }
        if (f->FieldName().compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) bExistROWID = true;
    }
    // How the rows name rows of their table is asked of the dictionary at the first change
    // (KnowRowIdentity): a query that is only read sends nothing more than itself.
    FRowIdentityKnown = false;
    bExistKeyFields = false;
    DataSetDriverEh1->KeyFields = bExistROWID ? QStringLiteral("rowid") : QString();
    FNotEditableReason.clear();
}

void TFrmQuerySelectResult::KnowRowIdentity()
{
    if (FRowIdentityKnown || !pOraQuery->Active()) return;
    FRowIdentityKnown = true;
    // The rows are editable only where each names one row of the updating table: by its ROWID,
    // else by all columns of one of its keys, which then also find rows again on refresh.
    const dac::TOraRowIdentity id = pOraQuery->IdentifyRows();
    bExistKeyFields = id.By == dac::TOraRowIdentity::Key;
    DataSetDriverEh1->KeyFields = id.KeyFields;
    FNotEditableReason = id.Reason;
}

// ---------------------------------------------------------------------------------------------
// Reading rows

qint64 TFrmQuerySelectResult::TickCount()
{
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

bool TFrmQuerySelectResult::AFetchedAll() const
{
    return DataSetDriverEh1->ProviderEOF();
}

bool TFrmQuerySelectResult::CanFetchMore() const
{
    return !FRunOwned && FFetchError.isEmpty() && SmartQuery->Active()
        && DataSetDriverEh1->ProviderDataSet() == pOraQuery && !AFetchedAll();
}

void TFrmQuerySelectResult::RepeatFetchError()
{
    StatusBarText = FFetchError;
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
    UFunc::ShowErrorMsg(FFetchError);
}

void TFrmQuerySelectResult::WidenColumnsAfterFetchAll()
{
    if (DBGridSelectResult->DataSource() && DBGridSelectResult->Columns().Count() > 0)
        TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridSelectResult, 450, true);
}

void TFrmQuerySelectResult::SetFetchButtons(bool enabled)
{
    tbFetchNextPage->setEnabled(enabled);
    tbFetchAllRecords->setEnabled(enabled);
}

void TFrmQuerySelectResult::AddElapsed()
{
    const qint64 now = TickCount();
    TimeOfExecution += double(now - QueryStartTime) / 1000.0;
    QueryStartTime = now;
}

void TFrmQuerySelectResult::ShowTime()
{
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarTimer(TimeOfExecution);
}

void TFrmQuerySelectResult::ShowRowCount(int count)
{
    StatusBarText = UFunc::GetStrRowsSelected(count);
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
}

void TFrmQuerySelectResult::DataSetDriverEh1AssignFieldValue(const TField*, const TField* providerField,
                                                             QVariant& value, bool& processed)
{
    // Large values stay in the query: the table holds their placeholder text.
    if (!IsPlaceholderType(providerField->DataType())) return;
    value = UFunc::GetBlobDisplayText(providerField->DataType());
    processed = true;
}

void TFrmQuerySelectResult::DataSetDriverEh1ReadRecord(db::TDataSetDriverEh* driver, db::TMemTableEh* table)
{
    if (FetchOnWorker && bCanFetchRecordsOnScroll && !FTakingWorkerRows) {
        // The provider is the worker's while it reads; rows it does not hold yet are read there.
        if (FFetchJob) return;
        if (!ProviderRowsWaiting() && !driver->ProviderDataSet()->IsFetchedAll()) {
            AskWorkerForRows();
            return;
        }
    }
    // While a run of the window holds the session the rows the provider holds are taken and the
    // round trip for more waits: the table then ends its rows for now, and SetSessionBusy(false)
    // lets it read on (the rows are not complete, and nothing says they are). Not during the
    // page's own run's open, which reads on the worker (bCanFetchRecordsOnScroll is off then).
    if (bCanFetchRecordsOnScroll && FSessionBusy && !ProviderRowsWaiting() && !driver->ProviderEOF()
        && !driver->ProviderDataSet()->IsFetchedAll()) {
        FReadsPutOff = true;
        return;
    }
    // Until EndRun the read runs on the worker: the window is not looked at. Rows a worker
    // read are counted once they are all taken.
    const bool bookkeeping = bCanFetchRecordsOnScroll && !FTakingWorkerRows
                             && !(FrmSQLWindow && FrmSQLWindow->FetchAllRecordsStarted);
    // A failed cursor gives no more rows (and no second message while scrolling); the
    // fetch commands repeat its error.
    if (bCanFetchRecordsOnScroll && !FFetchError.isEmpty()) return;
    if (bookkeeping) QueryStartTime = TickCount();
    try {
        driver->DefaultReadRecord(table);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The worker's open reports the error itself.
        if (!bCanFetchRecordsOnScroll) throw;
        // The rows read stay; the result is not complete, and nothing says it is.
        FFetchError = e.Message();
        SetFetchButtons(true);
        StatusBarText = FFetchError;
        if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
        UFunc::ShowError(FFetchError);
    }
    if (!bookkeeping) return;
    AddElapsed();
    // The window shows the count, time and buttons once a page: at the last row the provider
    // holds (a status shown row by row would repaint the window for every row).
    if (ProviderRowsWaiting()) return;
    ShowTime();
    SetFetchButtons(CanFetchMore());
    const QString text = UFunc::GetStrRowsSelected(pOraQuery->RecordCount());
    if (text != StatusBarText) {
        StatusBarText = text;
        if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
    }
}

void TFrmQuerySelectResult::tbFetchNextPageClick()
{
    if (FRunOwned) return;
    if (WaitForSession(QStringLiteral("Fetch next page"), [this] { tbFetchNextPageClick(); })) return;
    if (!FFetchError.isEmpty()) {
        RepeatFetchError();
        return;
    }
    if (!SmartQuery->Active()) {
        SetFetchButtons(false);
        return;
    }
    if (FetchOnWorker) {
        if (CanFetchMore()) FetchNextPageOnWorker();
        else SetFetchButtons(false);
        return;
    }
    if (CanFetchMore()) {
        SetFetchButtons(false);
        QueryStartTime = TickCount();
        SmartQuery->FetchMore();
        AddElapsed();
        ShowTime();
    }
    SetFetchButtons(CanFetchMore());
    ShowRowCount(SmartQuery->RecordCount());
}

void TFrmQuerySelectResult::tbFetchAllRecordsClick()
{
    if (FRunOwned) return;
    if (WaitForSession(QStringLiteral("Fetch all records"), [this] { tbFetchAllRecordsClick(); })) return;
    if (!FFetchError.isEmpty()) {
        RepeatFetchError();
        return;
    }
    if (!SmartQuery->Active()) {
        SetFetchButtons(false);
        return;
    }
    if (FetchOnWorker) {
        if (CanFetchMore()) FetchAllOnWorker();
        else SetFetchButtons(false);
        return;
    }
    // What the loop may touch after processing messages: the page or its window
    // may be gone by then.
    const QPointer<TFrmQuerySelectResult> self(this);
    const std::shared_ptr<bool> alive = FAlive;
    const QPointer<TFrmMDIChild> owner = FrmSQLWindow.data();
    const auto ownerIdle = [owner] {
        if (!owner) return;
        owner->FetchAllRecordsStarted = false;
        owner->FetchAllRecordsContinue = false;
        owner->SetCanBreak(false);
        owner->SetCanExecute(true);
    };
    const auto pageGone = [&] { return !*alive || !self || (owner && !owner->FetchAllRecordsContinue); };
    bool aborted = false;
    if (CanFetchMore()) {
        SetFetchButtons(false);
        if (owner) owner->StartFetchAllRecords();
        QueryStartTime = TickCount();
        const auto running = [&] { return !owner || (owner->FetchAllRecordsStarted && owner->FetchAllRecordsContinue); };
        const int pageRows = SmartQuery->FetchRows();
        int stepRows = pageRows;
        QElapsedTimer step;
        try {
            while (running() && !AFetchedAll()) {
                try {
                    step.start();
                    SmartQuery->SetFetchRows(stepRows);
                    const auto restore = qScopeGuard([&] { SmartQuery->SetFetchRows(pageRows); });
                    // A read that brings nothing without ending the rows ends the loop: it never spins.
                    if (SmartQuery->FetchMore() == 0 && !AFetchedAll()) break;
                    const qint64 took = step.nsecsElapsed();
                    if (took < kFetchAllStepNs / 2) stepRows = std::min(stepRows * 2, kFetchAllMaxStepRows);
                    else if (took > kFetchAllStepNs * 2) stepRows = std::max(stepRows / 2, pageRows);
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (const rtl::Exception& e) {
                    UFunc::ShowErrorMsg(e.Message());
                    break;
                }
                // The window answers every slice: a stall is a slice plus one fetch.
                if (TickCount() - QueryStartTime <= kFetchAllSliceMs) continue;
                QCoreApplication::processEvents();
                if (pageGone()) {
                    ownerIdle();
                    return;
                }
                AddElapsed();
                ShowTime();
                ShowRowCount(SmartQuery->RecordCount());
            }
        } catch (const rtl::EAbort&) {
            // A read error was shown already; the rows read so far stay.
            aborted = true;
        }
        if (pageGone()) {
            ownerIdle();
            if (aborted) throw rtl::EAbort();
            return;
        }
        if (owner) owner->BreakSQL();
        AddElapsed();
        ShowTime();
        WidenColumnsAfterFetchAll();
    }
    SetFetchButtons(CanFetchMore() || !FFetchError.isEmpty());
    // A failed cursor keeps its error in the status, never a count that looks complete.
    if (FFetchError.isEmpty()) ShowRowCount(SmartQuery->RecordCount());
    else if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText = FFetchError);
    ownerIdle();
    if (aborted) throw rtl::EAbort();
}

void TFrmQuerySelectResult::tbTransposeClick()
{
    const bool list = tbTranspose->isChecked();
    DBVertGridSelectResult->setVisible(list);
    DBGridSelectResult->setVisible(!list);
    if (list) DBVertGridSelectResult->OptimizeColsWidth(450);
    tbSortByTitleCaption->setVisible(list);
}

// ---------------------------------------------------------------------------------------------
// Statement log commands

void TFrmQuerySelectResult::DBGridDMLStatusEditButtonClick()
{
    if (!MTDMLSQL || !MTDMLSQL->Active() || MTDMLSQL->IsEmpty()) return;
    if (!MTDMLSQL->FieldByName(QStringLiteral("HaveError"))->AsBoolean()) return;
    QString text = MTDMLSQL->FieldByName(QStringLiteral("Status"))->AsString();
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QString());
}

void TFrmQuerySelectResult::DBGridDMLSQLEditButtonClick()
{
    if (!MTDMLSQL || !MTDMLSQL->Active() || MTDMLSQL->IsEmpty()) return;
    QString text = MTDMLSQL->FieldByName(QStringLiteral("SQL"))->AsString();
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QString());
}

void TFrmQuerySelectResult::DBGridDMLDblClick()
{
    if (!MTDMLSQL || !MTDMLSQL->Active() || MTDMLSQL->IsEmpty()) return;
    if (pProcLocateDMLRec) pProcLocateDMLRec(DBGridDML);
}

// ---------------------------------------------------------------------------------------------
// Size and closing

void TFrmQuerySelectResult::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows the grid read while growing may have reached the end. Not while a run owns
    // the query: its worker changes what these read; nor while the session's commands are
    // disabled as one, when the buttons do not show their own state.
    if (!FRunOwned && !FSessionBusy && pOraQuery->Active()) {
        const bool more = !AFetchedAll();
        tbFetchNextPage->setEnabled(tbFetchNextPage->isEnabled() && more);
        tbFetchAllRecords->setEnabled(tbFetchAllRecords->isEnabled() && more);
    }
}

void TFrmQuerySelectResult::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmQuerySelectResult::FormClose()
{
    if (!*FAlive) return;
    *FAlive = false;
    StopFetchWorker();
    StopQueryColumnsInfo();
    TimerRefresh->stop();
    if (FrmSQLWindow) {
        FrmSQLWindow->FetchAllRecordsStarted = false;
        FrmSQLWindow->FetchAllRecordsContinue = false;
    }
    OraDataSource->SetDataSet(nullptr);
    TComponentHelper::CloseDataSetsSafe(this);
}

// ---------------------------------------------------------------------------------------------
// The window's session busy

void TFrmQuerySelectResult::SetSessionBusy(bool busy)
{
    if (busy == FSessionBusy) return;
    FSessionBusy = busy;
    FSessionCommands->setEnabled(!busy);
    if (!busy && FReadsPutOff) {
        FReadsPutOff = false;
        SmartQuery->ResumeDriverReads();
    }
    // From the event loop, not inside the end of the run that freed the session.
    if (!busy && !FWaitingCommands.empty())
        QMetaObject::invokeMethod(this, [this] { RunCommandsWaitingForSession(); }, Qt::QueuedConnection);
}

QStringList TFrmQuerySelectResult::CommandsWaitingForSession() const
{
    QStringList names;
    for (const auto& c : FWaitingCommands) names << c.first;
    return names;
}

bool TFrmQuerySelectResult::WaitForSession(const QString& name, std::function<void()> command)
{
    if (!FSessionBusy) return false;
    const bool waiting = std::any_of(FWaitingCommands.cbegin(), FWaitingCommands.cend(),
                                     [&](const auto& c) { return c.first == name; });
    if (!waiting) FWaitingCommands.emplace_back(name, std::move(command));
    return true;
}

void TFrmQuerySelectResult::RunCommandsWaitingForSession()
{
    const QPointer<TFrmQuerySelectResult> self(this);
    while (self && !FSessionBusy && !FWaitingCommands.empty()) {
        const std::function<void()> command = std::move(FWaitingCommands.front().second);
        FWaitingCommands.erase(FWaitingCommands.begin());
        vcl::RunHandled(this, command);
    }
}

void TFrmQuerySelectResult::BeginRun()
{
    FRunOwned = true;
    // What waited for the session was meant for the rows this statement replaces.
    FWaitingCommands.clear();
    SetFetchButtons(false);
    // The run's open reads on the worker: no bookkeeping (which reaches widgets) until EndRun.
    bCanFetchRecordsOnScroll = false;
    FFetchError.clear();
    TDataSetHelper::CloseSafe(SmartQuery);
    TDataSetHelper::CloseSafe(ACustomSmartQuery);
    // A new statement starts with no sort, no filter and no server condition of the last one.
    ACustomSmartQuery->SetIndexFieldNames(QString());
    ACustomSmartQuery->SetFilterSQL(QString());
    ACustomSmartQuery->SetOrderSQL(QString());
    SmartQuery->SetIndexFieldNames(QString());
    SmartQuery->SetFiltered(false);
    SmartQuery->SetFilter(QString());
    if (!DBGridSelectResult->STFilter().Empty()) DBGridSelectResult->STFilter().Clear();
    DBGridSelectResult->ClearSortMarks();
    DataSetDriverEh1->KeyFields.clear();
    DBGridSelectResult->SetDataSource(nullptr);
    DBVertGridSelectResult->SetDataSource(nullptr);
    if (OraDataSource->DataSet() == SmartQuery) OraDataSource->SetDataSet(nullptr);
    bExistROWID = false;
    bCheckExistForKeyFields = false;
    bExistKeyFields = false;
    FNotEditableReason.clear();
    FRowIdentityKnown = false;
}

void TFrmQuerySelectResult::EndRun(bool opened)
{
    FRunOwned = false;
    bCanFetchRecordsOnScroll = opened;
    FollowEditState();
}
