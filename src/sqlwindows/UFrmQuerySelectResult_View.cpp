// The result page's refresh and view commands: refresh and timed auto refresh, the titles'
// popup (sort, hide, show, group), the grid's popup (find column, filter row, group panel),
// the one-record view's sort, record navigation and the links of the query's tables. None of
// them changes data.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UPreferences.h"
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
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"
#include "framework/UFrmFindColumn.h"

namespace {

// The busy cursor for the length of a command.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

QString NoAmpersands(QString text)
{
    return text.remove(u'&');
}

} // namespace

void TFrmQuerySelectResult::CreateViewCommands()
{
    for (QAction* a : {tbRefresh, tbFindColumn, tbPreviousRecord, tbNextRecord, tbLinks}) a->setEnabled(true);
    connect(tbRefresh, &QAction::triggered, this, [this] { tbRefreshClick(); });
    connect(tbFindColumn, &QAction::triggered, this, [this] { ShowFindColumnWnd(); });
    connect(tbPreviousRecord, &QAction::triggered, this, [this] { tbPreviousRecordClick(); });
    connect(tbNextRecord, &QAction::triggered, this, [this] { tbNextRecordClick(); });
    connect(tbSortByTitleCaption, &QAction::triggered, this, [this] { tbSortByTitleCaptionClick(); });
    connect(TimerRefresh, &QTimer::timeout, this, [this] { TimerRefreshTimer(); });

    // The refresh button's drop-down: Start/Stop, Config, then the delays.
    QMenu* refresh = tbRefresh->menu();
    QAction* start = AddItem(refresh, "mStartStopAutoRefresh1", "Start");
    start->setProperty("ImageIndex", 113);
    if (DM) start->setIcon(DM->ImageList16_Object.Icon(113));
    QAction* config = AddItem(refresh, "mConfigRefresh1", "Config");
    config->setProperty("ImageIndex", 10);
    if (DM) config->setIcon(DM->ImageList16_Object.Icon(10));
    refresh->addSeparator();
    connect(start, &QAction::triggered, this, [this] { mStartStopAutoRefresh1Click(); });
    connect(config, &QAction::triggered, this, [this] { mConfigRefresh1Click(); });
    connect(refresh, &QMenu::aboutToShow, this, [this] { PopupMenuRefreshPopup(); });

    // The titles' popup; hot keys are not added to the captions.
    PopupMenuTitle = new QMenu(this);
    PopupMenuTitle->setObjectName(QStringLiteral("PopupMenuTitle"));
    connect(AddItem(PopupMenuTitle, "miTitleGridCopySelectedColumnsHeading1", "Copy selected columns headings"),
            &QAction::triggered, this, [this] { CopySelectedColumnsHeadings(); });
    QMenu* sort = PopupMenuTitle->addMenu(QStringLiteral("Sort"));
    sort->menuAction()->setObjectName(QStringLiteral("miTitleGridSort1"));
    auto* sortGroup = new QActionGroup(sort);
    const std::pair<const char*, const char*> sorts[] = {
        {"miTitleGridSortNone1", "None"}, {"miTitleGridSortAsc1", "Asc"}, {"miTitleGridSortDesc1", "Desc"}};
    for (const auto& [name, caption] : sorts) {
        QAction* a = AddItem(sort, name, caption);
        a->setCheckable(true);
        sortGroup->addAction(a);
    }
    connect(sort->actions()[0], &QAction::triggered, this, [this] { miTitleGridSortNone1Click(); });
    connect(sort->actions()[1], &QAction::triggered, this, [this] { miTitleGridSortAsc1Click(); });
    connect(sort->actions()[2], &QAction::triggered, this, [this] { miTitleGridSortDesc1Click(); });
    PopupMenuTitle->addSeparator();
    connect(AddItem(PopupMenuTitle, "miTitleGridHideThisColumns1", "Hide selected columns"), &QAction::triggered, this,
            [this] { miTitleGridHideThisColumns1Click(); });
    connect(AddItem(PopupMenuTitle, "Hidecolumnswhereallvaluesisnull1", "Hide columns where all values are null"),
            &QAction::triggered, this, [this] { HideColumnsWhereAllValues(false); });
    connect(AddItem(PopupMenuTitle, "Hidecolumnswhereallvaluesosnull1", "Hide columns where all values are the same"),
            &QAction::triggered, this, [this] { HideColumnsWhereAllValues(true); });
    QMenu* show = PopupMenuTitle->addMenu(QStringLiteral("Show column"));
    show->setObjectName(QStringLiteral("miTitleGridShowColumn1"));
    show->menuAction()->setObjectName(QStringLiteral("miTitleGridShowColumn1"));
    PopupMenuTitle->addSeparator();
    connect(AddItem(PopupMenuTitle, "miTitleGridGroupByThisColumn1", "Group by this column"), &QAction::triggered,
            this, [this] { miTitleGridGroupByThisColumn1Click(); });
    connect(AddItem(PopupMenuTitle, "miTitleGridResetGrouping1", "Reset Grouping"), &QAction::triggered, this,
            [this] { miTitleGridResetGrouping1Click(); });
    connect(PopupMenuTitle, &QMenu::aboutToShow, this, [this] { PopupMenuTitlePopup(); });

    // The grid's popup.
    PopupMenuQGrid = new QMenu(this);
    PopupMenuQGrid->setObjectName(QStringLiteral("PopupMenuQGrid"));
    connect(AddItem(PopupMenuQGrid, "QSGridFindColumn1", "Find column in grid"), &QAction::triggered, this,
            [this] { ShowFindColumnWnd(); });
    QMenu* filter = PopupMenuQGrid->addMenu(QStringLiteral("Filter"));
    filter->menuAction()->setObjectName(QStringLiteral("QSGridFilter1"));
    auto* filterGroup = new QActionGroup(filter);
    const std::pair<const char*, const char*> filters[] = {{"QSGridFilterNone1", "None"},
                                                           {"QSGridFilterOnServerwithsql1", "On server (with sql)"},
                                                           {"QSGridFilterLocal1", "Local (only for fetched records)"}};
    for (const auto& [name, caption] : filters) {
        QAction* a = AddItem(filter, name, caption);
        a->setCheckable(true);
        filterGroup->addAction(a);
    }
    filter->actions()[0]->setChecked(true);
    connect(filter->actions()[0], &QAction::triggered, this, [this] { QSGridFilterNone1Click(); });
    connect(filter->actions()[1], &QAction::triggered, this, [this] { QSGridFilterOnServerwithsql1Click(); });
    connect(filter->actions()[2], &QAction::triggered, this, [this] { QSGridFilterLocal1Click(); });
    QAction* groupPanel = AddItem(PopupMenuQGrid, "QSGridGroupPanel1", "Group panel");
    groupPanel->setCheckable(true);
    connect(groupPanel, &QAction::triggered, this, [this](bool on) { QSGridGroupPanel1Click(on); });

    PopupMenuQVGrid = new QMenu(this);
    PopupMenuQVGrid->setObjectName(QStringLiteral("PopupMenuQVGrid"));
    connect(AddItem(PopupMenuQVGrid, "QSVGridFindColumn1", "Find column in grid"), &QAction::triggered, this,
            [this] { ShowFindColumnWnd(); });

    QHeaderView* titles = DBGridSelectResult->horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QWidget::customContextMenuRequested, this, [this, titles](const QPoint& pos) {
        PopupColumn = DBGridSelectResult->ColumnOfModelColumn(titles->logicalIndexAt(pos));
        PopupMenuTitle->popup(titles->mapToGlobal(pos));
    });
    DBGridSelectResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridSelectResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupColumn = DBGridSelectResult->ColumnOfModelColumn(DBGridSelectResult->columnAt(pos.x()));
        PopupMenuQGrid->popup(DBGridSelectResult->viewport()->mapToGlobal(pos));
    });
    DBVertGridSelectResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBVertGridSelectResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuQVGrid->popup(DBVertGridSelectResult->viewport()->mapToGlobal(pos));
    });
    connect(tbLinks->menu(), &QMenu::aboutToShow, this, [this] { PMLinksPopup(); });
    CreateColumnsCommands();
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TFrmQuerySelectResult::tbRefreshClick()
{
    if (FRunOwned) return;
    if (WaitForSession(QStringLiteral("Refresh"), [this] { tbRefreshClick(); })) return;
    if (FrmSQLWindow) {
        FrmSQLWindow->SetStatusBarStatus(QString());
        FrmSQLWindow->SetStatusBarTimer(-1);
    }
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    TBusyCursor busy;
    try {
        if (SmartQuery->Active() && pOraQuery->Active()) {
            SmartQuery->Refresh();
        } else {
            SmartQuery->Close();
            pOraQuery->Close();
            SmartQuery->Open();
            InitVisibleFields(Prefs().Get(Pref::CBHideROWIDColumn));
            UpdateSelectAttrib();
            InitQueryColumnsInfo();
        }
        SetFetchButtons(CanFetchMore());
        ShowRowCount(SmartQuery->RecordCount());
    } catch (const std::exception& e) {
        UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
    }
    // The record numbers' column fits the new count.
    const grid::TDBGridEhOptions options = DBGridSelectResult->OptionsEh();
    if (options & grid::dghShowRecNo) {
        DBGridSelectResult->SetOptionsEh(options & ~grid::dghShowRecNo);
        DBGridSelectResult->SetOptionsEh(options);
    }
}

QAction* FindAction(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QLatin1String(name));
}

bool TFrmQuerySelectResult::AutoRefreshRunning() const
{
    return TimerRefresh->isActive();
}

void TFrmQuerySelectResult::mStartStopAutoRefresh1Click()
{
    QAction* item = FindAction(tbRefresh->menu(), "mStartStopAutoRefresh1");
    if (NoAmpersands(item->text()) != QLatin1String("Start")) {
        StopTimerRefreshDS();
        return;
    }
    if (!SmartQuery->Active() || !pOraQuery->Active() || FRunOwned) {
        UFunc::ShowErrorMsg(QStringLiteral("Query wasn't executed."));
        return;
    }
    item->setText(QStringLiteral("Stop"));
    item->setProperty("ImageIndex", 95);
    if (DM) item->setIcon(DM->ImageList16_Object.Icon(95));
    tbRefresh->setProperty("ImageIndex", 219);
    if (DM) tbRefresh->setIcon(DM->ImageList16_Object.Icon(219));
    TimerRefresh->setInterval(v_RefreshDelaySec * 1000);
    TimerRefresh->start();
}

void TFrmQuerySelectResult::TimerRefreshTimer()
{
    TimerRefresh->stop();
    // A tick while a run owns the page or holds the window's session is skipped.
    if (FRunOwned || FSessionBusy) {
        TimerRefresh->start();
        return;
    }
    if (!SmartQuery->Active() && !pOraQuery->Active()) {
        StopTimerRefreshDS();
        return;
    }
    // A row being typed is neither posted nor dropped by a tick.
    if (SmartQuery->State() == db::dsEdit || SmartQuery->State() == db::dsInsert) {
        TimerRefresh->start();
        return;
    }
    try {
        SmartQuery->Refresh();
    } catch (const std::exception& e) {
        // The timer stays stopped; the rows shown stay.
        UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
        StopTimerRefreshDS();
        return;
    }
    SetFetchButtons(CanFetchMore());
    TimerRefresh->start();
}

void TFrmQuerySelectResult::StopTimerRefreshDS()
{
    TimerRefresh->stop();
    if (QAction* item = FindAction(tbRefresh->menu(), "mStartStopAutoRefresh1")) {
        item->setText(QStringLiteral("Start"));
        item->setProperty("ImageIndex", 113);
        if (DM) item->setIcon(DM->ImageList16_Object.Icon(113));
    }
    tbRefresh->setProperty("ImageIndex", 98);
    if (DM) tbRefresh->setIcon(DM->ImageList16_Object.Icon(98));
}

void TFrmQuerySelectResult::PopupMenuRefreshPopup()
{
    QMenu* menu = tbRefresh->menu();
    for (QAction* a : menu->actions())
        if (a->property("DelaySec").toInt() > 0) {
            menu->removeAction(a);
            a->deleteLater();
        }
    auto* group = new QActionGroup(menu);
    bool first = true;
    const QStringList parts =
        UFrmConfigRefreshGridDataSet::v_RefreshDelayList.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int sec = part.toInt(&ok);
        // Not a number, or no pause at all (a 0 ms timer would refresh without end): skipped.
        if (!ok || sec < 1) continue;
        QAction* a = menu->addAction(first ? part + QStringLiteral(" (sec)") : part);
        a->setObjectName(QStringLiteral("NPopupMenuRefresh___item") + UFunc::GetNewGUID_OnlySymbol());
        a->setProperty("DelaySec", sec);
        a->setCheckable(true);
        a->setChecked(sec == v_RefreshDelaySec);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { mRefreshDelayClick(a); });
        first = false;
    }
}

void TFrmQuerySelectResult::mRefreshDelayClick(QAction* item)
{
    v_RefreshDelaySec = item->property("DelaySec").toInt();
    if (TimerRefresh->isActive()) {
        TimerRefresh->stop();
        TimerRefresh->setInterval(v_RefreshDelaySec * 1000);
        TimerRefresh->start();
    }
}

void TFrmQuerySelectResult::mConfigRefresh1Click()
{
    TFrmConfigRefreshGridDataSet frm(this);
    frm.ERefreshDelays->setText(UFrmConfigRefreshGridDataSet::v_RefreshDelayList);
    if (vcl::UI().ExecDialog(&frm) == vcl::mrOk)
        UFrmConfigRefreshGridDataSet::v_RefreshDelayList = frm.ERefreshDelays->text();
}
