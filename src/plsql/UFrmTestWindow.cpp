// The test window's form, its tables, preferences, keys, status bar and life cycle; the
// opener of a new window and the Test command.

#include "plsql/UFrmTestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmGoToLine.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "plsql/UDMTestWGeneral.h"

namespace {

db::TMemTableEh* NewTable(QObject* owner, const char* name,
                          std::initializer_list<std::tuple<const char*, db::TFieldType, int>> fields)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (const auto& [field, type, size] : fields) t->CreateField(QLatin1String(field), type, size);
    t->CreateDataSet();
    return t;
}

grid::TDBGridEh* NewGrid(QWidget* parent, const char* name, db::TMemTableEh* table, QObject* owner)
{
    auto* source = new db::TDataSource(owner);
    source->SetDataSet(table);
    auto* g = new grid::TDBGridEh(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(source);
    return g;
}

QWidget* NewPage(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

TFrmTestWindow::TFrmTestWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmTestWindow"));
    setWindowTitle(QStringLiteral("Test Window"));
    resize(780, 520);
    CreateForm();
    // 1. Caption prefixes and the shared data module.
    sWindowCaptionFull = QStringLiteral("Test Window - ");
    sWindowCaptionShort = QStringLiteral("T - ");
    TDMTestWGeneral::Get();
    // The window's own sessions and statements exist before the framework binds them.
    TARGET_SESSION = OraSessionMdiChild;
    DEBUG_SESSION = new dac::TOraSession(this);
    DEBUG_SESSION->setObjectName(QStringLiteral("DEBUG_SESSION"));
    DEBUG_SESSION->SetAllowImplicitConnect(false);
    DEBUG_SESSION->SetAutoCommit(false);
    // The debugger's session takes the program's date format, and a lost connection is made
    // again as the main session's rules say.
    DEBUG_SESSION->SetLocalFailover(true);
    DEBUG_SESSION->AfterConnect = [](dac::TOraSession* s) { UDM::UpdateSessionNLSOptions(s); };
    DEBUG_SESSION->OnConnectionLost = [](dac::TOraSession* s, QObject* c, dac::TConnLostCause cause, dac::TRetryMode& mode) {
        if (DM) DM->OraSessionMainConnectionLost(s, c, cause, mode);
        else mode = dac::rmReconnect;
    };
    OraTestScript = new dac::TOraSQL(this);
    OraTestScript->setObjectName(QStringLiteral("OraTestScript"));
    OraTestScript->SetAutoCommit(false);
    QTarget = new dac::TOraQuery(this);
    QTarget->setObjectName(QStringLiteral("QTarget"));
    CreateDebugComponents();
    CreateWatchComponents();
    // 2.
    FormCreate();
    TARGET_SESSION->SetAutoCommit(false);
    // 3.
    SetCanAddDelComments(true);
    SetCanExecute(true);
    SetTextPopupMenu(SMSQLWin);
    PCTestScript->setCurrentWidget(TSTestScript);
    PCVariables->setCurrentWidget(TSParams);
    EnableDebugBtn(false);
    // 4. The editors.
    InitSynMemoEvents(SMSQLWin, true);
    InitSynMemoEvents(SMOutput, false);
    SetCurrentSynMemo(SMSQLWin);
    connect(SMSQLWin, &QsciScintilla::textChanged, this, [this] { SetNeedSave(true); });
    for (editor::TSyntaxMemo* memo : {SMSQLWin, SMOutput, SynMemoHtpOutput}) {
        connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, memo] { CaretChanged(memo); });
        connect(memo, &QsciScintilla::selectionChanged, this, [this, memo] { CaretChanged(memo); });
    }
    // 5.
    if (UResultViews::Routes().NewStatistics) {
        frmStatistics = UResultViews::Routes().NewStatistics(TSStatistics);
        TSStatistics->layout()->addWidget(frmStatistics->Widget());
        frmStatistics->SetEnabled(Prefs().Get(Pref::CBOracleStatisticsEnabled));
        frmStatistics->SetExecutionSession([this] { return TARGET_SESSION; });
        frmStatistics->LoadPreferences();
    }
    if (DM) OraQuery1->SetSession(DM->OraSessionMain);
    // 6. The debug actions' keys act only in this window (their shortcut context); their states
    // follow the debug run (EnableDebugBtn).
    LoadPreferences();
}

TFrmTestWindow::~TFrmTestWindow()
{
    FrmQuerySelectResult.reset();
    delete TestExecThread;
    // The window goes only after its threads: a target still running was cancelled by the end
    // of its run; its thread and the debug worker are joined here.
    if (TargetThread) {
        // Freed without its run's end (the program's end): the target's call is cancelled first.
        TargetThread->BreakExec();
        delete TargetThread;
    }
    delete FDebugWorker;
}

void TFrmTestWindow::CreateForm()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    PCTestScript = new QTabWidget(this);
    PCTestScript->setObjectName(QStringLiteral("PCTestScript"));
    main->addWidget(PCTestScript, 1);

    // "Test script": the tool bar, the script and the variables.
    TSTestScript = NewPage(PCTestScript, "TSTestScript", QStringLiteral("Test script"));
    ToolBarDebugScript = new QToolBar(TSTestScript);
    ToolBarDebugScript->setObjectName(QStringLiteral("ToolBarDebugScript"));
    TSTestScript->layout()->addWidget(ToolBarDebugScript);
    const auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        // The debug keys act only in the window that has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    actStartDebugger = action("actStartDebugger", QStringLiteral("Start Debugger"));
    actStepInto = action("actStepInto", QStringLiteral("Step Into"));
    actStepOver = action("actStepOver", QStringLiteral("Step Over"));
    actStepOut = action("actStepOut", QStringLiteral("Step Out"));
    actGotoNextException = action("actGotoNextException", QStringLiteral("Goto Next Exception"));
    actExecuteSQLInDebugSession = action("actExecuteSQLInDebugSession", QStringLiteral("Execute SQL in Debug Session..."));
    ToolBarDebugScript->addActions({actStartDebugger, actStepInto, actStepOver, actStepOut, actGotoNextException});
    tbRun = ToolBarDebugScript->addAction(QStringLiteral("Run"));
    {
        const vcl::TImageList* images = TDMTestWGeneral::Get()->ImageList_Debug;
        const QList<QPair<QAction*, int>> pictures = {{actStartDebugger, 0}, {tbRun, 1}, {actStepInto, 2}, {actStepOver, 3},
                                                      {actStepOut, 4}, {actGotoNextException, 5}, {actExecuteSQLInDebugSession, 6}};
        for (const auto& [a, index] : pictures) a->setIcon(images->Icon(index));
    }
    tbRun->setObjectName(QStringLiteral("tbRun"));
    tbRun->setToolTip(QStringLiteral("Run (F8)"));
    connect(tbRun, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { RunCommand(&TFrmMDIChild::ExecuteSQL); }); });

    SplitterScript = new QSplitter(Qt::Vertical, TSTestScript);
    SplitterScript->setObjectName(QStringLiteral("SplitterScript"));
    TSTestScript->layout()->addWidget(SplitterScript);
    PCDebug = new QTabWidget(SplitterScript);
    PCDebug->setObjectName(QStringLiteral("PCDebug"));
    TS_Script = NewPage(PCDebug, "TS_Script", QStringLiteral("Script"));
    SMSQLWin = new editor::TSyntaxMemo(TS_Script);
    SMSQLWin->setObjectName(QStringLiteral("SMSQLWin"));
    TS_Script->layout()->addWidget(SMSQLWin);

    SplitterSelectResult = new QSplitter(Qt::Horizontal, SplitterScript);
    SplitterSelectResult->setObjectName(QStringLiteral("SplitterSelectResult"));
    PanelParamsAndResult = SplitterSelectResult;
    PanelParamsAndResult->setObjectName(QStringLiteral("PanelParamsAndResult"));
    PCVariables = new QTabWidget(SplitterSelectResult);
    PCVariables->setObjectName(QStringLiteral("PCVariables"));
    SplitterScript->setStretchFactor(0, 3);
    SplitterScript->setStretchFactor(1, 2);

    CreateTables();
    TSParams = NewPage(PCVariables, "TSParams", QStringLiteral("Params"));
    DBGridParams = NewGrid(TSParams, "DBGridParams", MT_Params, this);
    DS_Params = DBGridParams->DataSource();
    TSParams->layout()->addWidget(DBGridParams);
    TSWatchList = NewPage(PCVariables, "TSWatchList", QStringLiteral("Watch list"));
    DBGridWatchList = NewGrid(TSWatchList, "DBGridWatchList", MT_WatchList, this);
    DBGridCallStack = NewGrid(TSWatchList, "DBGridCallStack", MT_CallStack, this);
    TSWatchList->layout()->addWidget(DBGridWatchList);
    TSWatchList->layout()->addWidget(DBGridCallStack);
    TSBreakpoints = NewPage(PCVariables, "TSBreakpoints", QStringLiteral("Breakpoints"));
    DBGridBreakpoints = NewGrid(TSBreakpoints, "DBGridBreakpoints", MT_Breakpoints, this);
    TSBreakpoints->layout()->addWidget(DBGridBreakpoints);
    PanelSetVariable = new QWidget(TSTestScript);
    PanelSetVariable->setObjectName(QStringLiteral("PanelSetVariable"));
    ENewValue = new QLineEdit(PanelSetVariable);
    ENewValue->setObjectName(QStringLiteral("ENewValue"));
    ENewValue->setPlaceholderText(QStringLiteral("New value"));
    PanelSetVariable->hide();

    // The variable grid: the type by its name, the value with its button.
    DBGridParams->Columns().BeginUpdate();
    const auto column = [this](const char* field, const QString& title, int width) {
        grid::TColumnEh* c = DBGridParams->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(title);
        c->SetWidth(width);
        return c;
    };
    column("Variable", QStringLiteral("Variable"), 120);
    grid::TColumnEh* type = column("Type", QStringLiteral("Type"), 80);
    QStringList keys, names;
    for (const auto& [code, name] : TDMTestWGeneral::ParamTypes()) {
        keys << QString::number(code);
        names << name;
    }
    type->SetLookupList(keys, names);
    column("InOut", QStringLiteral("In/Out"), 64)->SetPickList({QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("IN/OUT")});
    grid::TColumnEh* value = column("Value", QStringLiteral("Value"), 250);
    value->SetButtonStyle(grid::cbsEllipsis);
    // A run owns the script's parameters until its end: the button waits for it.
    value->OnEditButtonClick = [this](grid::TColumnEh*) {
        if (!FRunning && !FDebugging) vcl::RunHandled(this, [this] { DBGridParamsColumns3EditButtonClick(); });
    };
    DBGridParams->Columns().EndUpdate();
    DBGridParams->OnGetCellParams = [this](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        if (p.Column && p.Column->FieldName() == QLatin1String("Value") && ValueChanged(p.Row))
            p.Background = QColor(Qt::yellow);
    };
    DBGridParams->viewport()->setAcceptDrops(true);
    DBGridParams->viewport()->installEventFilter(this);
    DBGridParams->installEventFilter(this);
    MT_Params->OnNewRecord = [this](db::TDataSet*) {
        MT_Params->FieldByName(QStringLiteral("CheckedParam"))->SetAsBoolean(true);
        MT_Params->FieldByName(QStringLiteral("InOut"))->SetAsString(QStringLiteral("IN/OUT"));
    };
    PMParams = new QMenu(this);
    PMParams->setObjectName(QStringLiteral("PMParams"));
    ScanVariables1 = PMParams->addAction(QStringLiteral("Scan Variables"));
    ScanVariables1->setObjectName(QStringLiteral("ScanVariables1"));
    Insert1 = PMParams->addAction(QStringLiteral("Insert"));
    Insert1->setObjectName(QStringLiteral("Insert1"));
    Delete1 = PMParams->addAction(QStringLiteral("Delete"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    connect(ScanVariables1, &QAction::triggered, this, [this] {
        if (!FRunning && !FDebugging) vcl::RunHandled(this, [this] { ScanTestScriptVariables(); });
    });
    connect(Insert1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { Insert1Click(); }); });
    connect(Delete1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { Delete1Click(); }); });
    DBGridParams->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridParams, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMParams->popup(DBGridParams->viewport()->mapToGlobal(at)); });

    // "DBMS Output", "HTP Output", "Profiler", "Statistics".
    CreateOutputPages();
    TSProfiler = NewPage(PCTestScript, "TSProfiler", QStringLiteral("Profiler"));
    CreateProfilerPage();
    TSStatistics = NewPage(PCTestScript, "TSStatistics", QStringLiteral("Statistics"));
    connect(PCDebug, &QTabWidget::currentChanged, this, [this] { SetCurrentSynMemo(GetActiveSynMemo()); });
    connect(PCTestScript, &QTabWidget::currentChanged, this, [this] { SetCurrentSynMemo(GetActiveSynMemo()); });

    // The status bar: the indicator (made with the window), caret, time, status.
    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);
    const auto panel = [this](const char* name, int width) {
        auto* l = new QLabel(StatusBarSQLWindow);
        l->setObjectName(QLatin1String(name));
        if (width > 0) {
            l->setFixedWidth(width);
            StatusBarSQLWindow->addWidget(l);
        } else {
            // A long error is cut at the panel rather than widening the window.
            l->setMinimumWidth(50);
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            StatusBarSQLWindow->addWidget(l, 1);
        }
        return l;
    };
    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    PanelCaret = panel("StatusPanelCaret", 220);
    PanelTime = panel("StatusPanelTime", 120);
    PanelStatus = panel("StatusPanelStatus", 0);
    PanelStatus->installEventFilter(this);
}

void TFrmTestWindow::CreateTables()
{
    using db::ftBoolean, db::ftString, db::ftInteger, db::ftFloat, db::ftAutoInc;
    MT_Params = NewTable(this, "MT_Params",
                         {{"CheckedParam", ftBoolean, 0}, {"Variable", ftString, 500}, {"Type", ftInteger, 0},
                          {"InOut", ftString, 10}, {"Value", ftString, 100000}, {"OLDValue", ftString, 100000}});
    MT_WatchList = NewTable(this, "MT_WatchList",
                            {{"VarName", ftString, 500}, {"VarValue", ftString, 16777216}, {"CheckedVar", ftBoolean, 0},
                             {"Format", ftString, 100}, {"ID", ftAutoInc, 0}, {"Parent_ID", ftInteger, 0},
                             {"ExtVarSettings", ftString, 999999}});
    MT_CallStack = NewTable(this, "MT_CallStack",
                            {{"Lines", ftString, 2000}, {"Owner", ftString, 30}, {"Name", ftString, 30}, {"Line", ftInteger, 0}});
    MT_Breakpoints = NewTable(this, "MT_Breakpoints",
                              {{"Type", ftString, 30}, {"Owner", ftString, 30}, {"Name", ftString, 30}, {"Line", ftString, 10},
                               {"Status", ftInteger, 0}, {"StatusCh", ftBoolean, 0}});
    MT_Profiler = NewTable(this, "MT_Profiler",
                           {{"Unit_type", ftString, 32}, {"Unit_owner", ftString, 32}, {"Unit_name", ftString, 32},
                            {"Line#", ftFloat, 0}, {"total_time", ftFloat, 0}, {"total_occur", ftFloat, 0},
                            {"min_time", ftFloat, 0}, {"max_time", ftFloat, 0}, {"Text", ftString, 4000}});
}

QList<QAction*> TFrmTestWindow::DebugActions() const
{
    return {actStartDebugger, actStepInto, actStepOver, actStepOut, actGotoNextException, actExecuteSQLInDebugSession};
}

void TFrmTestWindow::SetSession()
{
    // Everything of the window but the background query runs on the script's session; the
    // debugger's statements keep DEBUG_SESSION.
    // The profiler's runs and lines are read on the main session.
    TComponentHelper::SetSession(this, TARGET_SESSION, {OraQueryAsync, QProfilerTestsList, QProfiler});
}

void TFrmTestWindow::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
    UPreferences::LoadSynMemoPreferences(SMOutput);
    // The debugger's marker band keeps its colour on every editor of PCDebug.
    for (int i = 0; i < PCDebug->count(); ++i) {
        editor::TSyntaxMemo* memo = i == 0 ? SMSQLWin : SourcePage(i) ? SourcePage(i)->pSyntaxMemo : nullptr;
        if (!memo) continue;
        if (i > 0) UPreferences::LoadSynMemoPreferences(memo);
        memo->setMarginBackgroundColor(kMarkerBand, QColor(0xF0, 0xF0, 0xF0));
    }
    for (grid::TDBGridEh* g : {DBGridWatchList, DBGridCallStack, DBGridBreakpoints, DBGridParams, DBGridProfiler})
        UPreferences::LoadGridPreferences(g);
    if (frmStatistics) frmStatistics->LoadPreferences();
    DBGridCallStack->setVisible(Prefs().Get(Pref::CBTestWindowShowCallStack));
    PCVariables->setTabVisible(PCVariables->indexOf(TSBreakpoints), Prefs().Get(Pref::CBTestWindowShowBreakpointsTab));
    CBDBMSOutputEnabled->setChecked(Prefs().Get(Pref::CBOracleOutputEnabled));
    CBHtpOutputEnabled->setChecked(Prefs().Get(Pref::CBTestWindowHTPOutputEnableByDefault));
    InitHotKeys();
}

void TFrmTestWindow::InitHotKeys()
{
    if (!DM_Pref) return;
    const QList<QPair<int, QAction*>> rows = {{22, actStartDebugger}, {23, actStepInto}, {24, actStepOver},
                                              {25, actStepOut}, {26, actGotoNextException}};
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    const int at = t->RecNo();
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        const int id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
        for (const auto& [row, a] : rows)
            if (row == id) a->setShortcut(vcl::ShortCutToKeySequence(vcl::TShortCut(t->FieldByName(QStringLiteral("Keys"))->AsInteger())));
    }
    if (at > 0) t->SetRecNo(at);
    t->EnableControls();
}

void TFrmTestWindow::FormActivate()
{
    TFrmMDIChildWithScript::FormActivate();
    // The debug actions as the run's state has them.
    UpdateDebugActions(FDebugging);
}

editor::TSyntaxMemo* TFrmTestWindow::GetActiveSynMemo()
{
    if (PCTestScript->currentWidget() == TSDBMS_Output) return SMOutput;
    if (PCDebug->currentWidget() == TS_Script) return SMSQLWin;
    QWidget* page = PCDebug->currentWidget();
    if (const auto* source = dynamic_cast<TDebugTabSheetIg*>(page)) return source->pSyntaxMemo;
    return page ? page->findChild<editor::TSyntaxMemo*>() : nullptr;
}

QString TFrmTestWindow::WatchedEditorText(int) const
{
    return SMSQLWin->Text();
}

void TFrmTestWindow::SetStatusBarStatus(const QString& text)
{
    TFrmMDIChildWithScript::SetStatusBarStatus(text);
    PanelStatus->setText(text);
    StatusBarSQLWindow->repaint();
}

void TFrmTestWindow::SetStatusBarTimer(double seconds)
{
    const QString text = seconds < 0 ? QString() : UFunc::SecondsToStr(seconds);
    if (PanelTime->text() == text) return;
    PanelTime->setText(text);
    StatusBarSQLWindow->repaint();
}

QString TFrmTestWindow::StatusText() const
{
    return PanelStatus->text();
}

QString TFrmTestWindow::TimeText() const
{
    return PanelTime->text();
}

void TFrmTestWindow::CaretChanged(editor::TSyntaxMemo* Memo)
{
    const QString text = UFunc::GetUsefulTextInfo(Memo);
    if (PanelCaret->text() != text) PanelCaret->setText(text);
    UpdateSyncEditingCount(Memo);
}

void TFrmTestWindow::showEvent(QShowEvent* e)
{
    TFrmMDIChildWithScript::showEvent(e);
    if (e->spontaneous()) return;
    CaretChanged(SMSQLWin);
    SMSQLWin->setFocus();
}

bool TFrmTestWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelStatus && event->type() == QEvent::MouseButtonPress) {
        UFunc::ShowErrorFromStatusBar(PanelStatus->text());
        return true;
    }
    if (watched == DBGridParams && event->type() == QEvent::FocusOut) PostParamsEdit();
    if (watched == ENewValue) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                vcl::RunHandled(this, [this] { ENewValueKeyPress(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                HidePanelSetVariable();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && PanelSetVariable->isVisible()) {
            HidePanelSetVariable();
        }
    }
    if (watched == DBGridWatchList && event->type() == QEvent::FocusOut && !FCommandRunning)
        vcl::RunHandled(this, [this] { PostWatchEdit(); });
    if (watched == DBGridWatchList->viewport()) {
        // Rows do not move while a command or a refresh walks them.
        if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
            && (FCommandRunning || FWatchPosting)) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() && qobject_cast<editor::TSyntaxMemo*>(e->source()->parent()) && e->mimeData()->hasText()
                && AcceptsVariableDrop(e->mimeData()->text())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasText() && AcceptsVariableDrop(e->mimeData()->text())) {
                vcl::RunHandled(this, [this, text = e->mimeData()->text()] { AddWatchFromDrop(text); });
                e->acceptProposedAction();
                return true;
            }
        }
    }
    if (watched == DBGridParams->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() && qobject_cast<editor::TSyntaxMemo*>(e->source()->parent())
                && e->mimeData()->hasText() && AcceptsVariableDrop(e->mimeData()->text())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasText() && AcceptsVariableDrop(e->mimeData()->text())) {
                AddVariableFromDrop(e->mimeData()->text());
                e->acceptProposedAction();
                return true;
            }
        }
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && qobject_cast<editor::TSyntaxMemo*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            key->accept();
            if (event->type() == QEvent::KeyPress)
                vcl::RunHandled(this, [this] { UObjectsOperations::NewExplainPlanWndFromSynMemo(GetActiveSynMemo()); });
            return true;
        }
        // Ctrl+G and Alt+G: the go-to-line dialog for the active editor.
        if (key->key() == Qt::Key_G && (mods == Qt::ControlModifier || mods == Qt::AltModifier)) {
            key->accept();
            if (event->type() == QEvent::KeyPress) {
                int k = key->key();
                UFrmGoToLine::ShowGoToLineDialog(k, key->modifiers(), GetActiveSynMemo());
            }
            return true;
        }
    }
    return TFrmMDIChildWithScript::eventFilter(watched, event);
}

bool TFrmTestWindow::FormCloseQuery()
{
    // A run holds the window's session and widgets until its end: the window stays.
    if (FRunning) {
        if (UFunc::UserQ(QStringLiteral("The test script is executing.\nBreak it?"))) BreakSQL();
        return false;
    }
    // A paused debug run ends when the user says so, and the window closes after it; one that
    // waits for the server is broken and its end awaited before the window can close.
    if (FDebugging) {
        if (!UFunc::UserQ(QStringLiteral("The test script is executing.\nBreak it?"))) return false;
        BreakSQL();
        if (FDebugging) return false;
    }
    try {
        CheckForSave();
    } catch (const rtl::EAbort&) {
        return false;
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmTestWindow::FormClose()
{
    TFrmMDIChildWithScript::FormClose();
    SaveProfilerGridLayout();
    if (!FRunning && !FDebugging) HideSelectResult();
}

// ---------------------------------------------------------------------------------------------
// Classifiers

bool TFrmTestWindow::cmdIsSelectOrDML(const QString& Text)
{
    QString s = UFunc::DeleteCommentsLeft(Text);
    int i = 0;
    while (i < s.size() && (s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r' || s[i] == u' ' || s[i] == u'(')) ++i;
    const QString head = s.mid(i, 6).toLower();
    return head == QLatin1String("select") || head.startsWith(QLatin1String("with")) || head == QLatin1String("insert")
           || head == QLatin1String("update") || head == QLatin1String("delete") || head.startsWith(QLatin1String("merge"));
}

bool TFrmTestWindow::IsDMLCommand() const
{
    const int kind = OraTestScript->SQLType();
    return kind == 3 || kind == 5 || kind == 9 || kind == 189;
}

bool TFrmTestWindow::IsSelectCommand() const
{
    return OraTestScript->SQLType() == 4
           || (FrmQuerySelectResult && FrmQuerySelectResult->Query()->Active());
}

// ---------------------------------------------------------------------------------------------
// Opening

namespace UFrmTestWindow {

TFrmTestWindow* NewTestWndFromObj(const QString&)
{
    auto* w = new TFrmTestWindow(UMainWindow::Form());
    w->SetPanelCaption(QStringLiteral("New"), false);
    const QString today = rtl::DateToStr(QDate::currentDate());
    w->SMSQLWin->SetText(QStringLiteral("-- Created on ") + today + QStringLiteral(" by ") + UFunc::GetUserFromWindows()
                         + QStringLiteral("\ndeclare\n  -- Local variables here\n  i integer;\nbegin\n"
                                          "  -- Test statements here\n  \nend;\n"));
    w->SMSQLWin->SetCaretPos({2, 6});
    w->SMSQLWin->ResetLineStates();
    w->SetNeedSave(false);
    w->show();
    w->SMSQLWin->setFocus();
    return w;
}

void RegisterRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    r.NewTestWndFromObj = [](const QString& Text) { NewTestWndFromObj(Text); };
    r.GlobTestButton = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& ProcFunc) {
        GlobTestButton(Kind, Owner, Name, ProcFunc);
    };
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmTestWindow"), QStringLiteral("Test Window"),
                                                      [](QWidget* owner) { return new TFrmTestWindow(owner); });
    // Its row in session restore and the closed-window store: the script and its variables.
    UFrmRestoreWindows::TWindowKind kind;
    kind.ClassWord = QStringLiteral("Test Window");
    kind.ClassName = QStringLiteral("TFrmTestWindow");
    kind.MainText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmTestWindow*>(w)->SMSQLWin->Text(); };
    kind.MainTextUtf8 = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmTestWindow*>(w)->SMSQLWin->BytesInPlace(); };
    kind.WriteMore = [](TFrmMDIChildWithScript* w, TXmlNodeIg* Window) {
        db::TMemTableEh* t = static_cast<TFrmTestWindow*>(w)->MT_Params;
        const auto add = [](TXmlNodeIg* parent, const QString& name, const QString& value) {
            auto* n = new TXmlNodeIg;
            n->Name = name;
            n->Value = value;
            parent->NodeAdd(n);
            return n;
        };
        TXmlNodeIg* vars = add(Window, QStringLiteral("variables"), QString());
        const int at = t->RecNo();
        t->DisableControls();
        for (t->First(); !t->Eof(); t->Next()) {
            TXmlNodeIg* v = add(vars, QStringLiteral("variable"), QString());
            for (const char* f : {"Variable", "Type", "InOut", "Value"}) {
                static const QHash<QString, QString> names = {{QStringLiteral("Variable"), QStringLiteral("name")},
                                                              {QStringLiteral("Type"), QStringLiteral("type")},
                                                              {QStringLiteral("InOut"), QStringLiteral("inout")},
                                                              {QStringLiteral("Value"), QStringLiteral("value")}};
                const QString field = QLatin1String(f);
                add(v, names.value(field), t->FieldByName(field)->AsString());
            }
        }
        if (at > 0) t->SetRecNo(at);
        t->EnableControls();
    };
    kind.RestoreMore = [](TFrmMDIChildWithScript* w, const TXmlNodeIg* Window) {
        const TXmlNodeIg* vars = Window->NodeByName(QStringLiteral("variables"));
        if (!vars) return;
        db::TMemTableEh* t = static_cast<TFrmTestWindow*>(w)->MT_Params;
        t->DisableControls();
        for (const TXmlNodeIg* v : vars->Nodes) {
            if (v->Name != QLatin1String("variable")) continue;
            const auto text = [v](const char* name) {
                const TXmlNodeIg* n = v->NodeByName(QLatin1String(name));
                return n ? n->Value : QString();
            };
            t->Append();
            t->FieldByName(QStringLiteral("Variable"))->SetAsString(text("name"));
            if (!text("type").isEmpty()) t->FieldByName(QStringLiteral("Type"))->SetAsString(text("type"));
            t->FieldByName(QStringLiteral("InOut"))->SetAsString(text("inout"));
            t->FieldByName(QStringLiteral("Value"))->SetAsString(text("value"));
            t->Post();
        }
        t->First();
        t->EnableControls();
    };
    kind.Create = [](const QString& Caption, const QString& Text) -> TFrmMDIChildWithScript* {
        auto* w = new TFrmTestWindow(UMainWindow::Form());
        w->SetPanelCaption(Caption, false);
        w->SMSQLWin->SetText(Text);
        w->SMSQLWin->ResetLineStates();
        return w;
    };
    UFrmRestoreWindows::RegisterWindowKind(kind);
}

} // namespace UFrmTestWindow

// ---------------------------------------------------------------------------------------------
// The Test command

namespace UFrmTestWindow {

void GlobTestButton(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                    const QString& AObjectProcFunc)
{
    QString procName, resultType;
    bool isFunction = false;
    QString params;
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        bool cancelled = false;
        params = UObjectsOperations::GetFuncParams(AObjectType, AObjectOwner, AObjectName, AObjectProcFunc, 2, procName,
                                                   resultType, isFunction, &cancelled);
        // No overload chosen: no window either.
        if (cancelled) return;
    }
    QStringList lines;
    if (isFunction && !resultType.isEmpty())
        lines << QStringLiteral("declare") << QStringLiteral("  -- For non-scalar parameters is required additional processing")
              << QStringLiteral("  result ") + resultType + u';';
    lines << QStringLiteral("begin");
    if (isFunction) {
        lines << QStringLiteral("  -- Call the function")
              << QStringLiteral("  ") + (resultType.isEmpty() ? QStringLiteral(":") : QString()) + QStringLiteral("result := ")
                     + procName + params + u';';
    } else {
        lines << QStringLiteral("  -- Call the procedure") << QStringLiteral("  ") + procName + params + u';';
    }
    if (resultType == QLatin1String("boolean"))
        lines << QStringLiteral("  -- Convert result true/false/null to 1/0/null)")
              << QStringLiteral("  :result := sys.diutil.bool_to_int(result);");
    lines << QStringLiteral("end;");

    auto* w = new TFrmTestWindow(UMainWindow::Form());
    w->SetPanelCaption(QStringLiteral("New"), false);
    w->SMSQLWin->SetText(lines.join(u'\n'));
    w->SMSQLWin->ResetLineStates();
    w->ScanTestScriptVariablesFromQParams();
    w->SetNeedSave(false);
    w->show();
    if (Prefs().Get(Pref::CBCheckForDebugInformationInTheTestProcedure)) {
        w->SetStatusBarStatus(QStringLiteral("Checking debug information in the test procedure..."));
        QCoreApplication::processEvents();
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crSQLWait);
        const auto restore = qScopeGuard([w = w, cursor] {
            vcl::SetScreenCursor(cursor);
            w->SetStatusBarStatus(QString());
        });
        UObjectsOperations::CheckDebugInformationInProc(AObjectType, AObjectOwner, AObjectName);
    }
}

} // namespace UFrmTestWindow
