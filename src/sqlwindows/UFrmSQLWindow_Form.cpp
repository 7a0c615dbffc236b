#include "sqlwindows/UFrmSQLWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UObjectTypes.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UStatusPanelHolder.h"

namespace {
QLabel* NewPanel(QStatusBar* bar, const char* name, int width)
{
    auto* l = new QLabel(bar);
    l->setObjectName(QLatin1String(name));
    if (width > 0) {
        l->setMinimumWidth(width);
        bar->addWidget(l);
    } else {
        bar->addWidget(l, 1);
    }
    return l;
}

} // namespace

TFrmSQLWindow::TFrmSQLWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmSQLWindow"));
    setWindowTitle(QStringLiteral("SQL Window"));
    resize(780, 450);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    PageControlSqlWin = new QTabWidget(this);
    PageControlSqlWin->setObjectName(QStringLiteral("PageControlSqlWin"));
    main->addWidget(PageControlSqlWin, 1);

    TSSQL = new QWidget;
    TSSQL->setObjectName(QStringLiteral("TSSQL"));
    auto* sqlLayout = new QVBoxLayout(TSSQL);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    SplitterSQLWin = new QSplitter(Qt::Vertical, TSSQL);
    SplitterSQLWin->setObjectName(QStringLiteral("SplitterSQLWin"));
    SplitterSQLWin->setHandleWidth(5);
    sqlLayout->addWidget(SplitterSQLWin);
    PanelForMemo = new QWidget(SplitterSQLWin);
    PanelForMemo->setObjectName(QStringLiteral("PanelForMemo"));
    auto* memoLayout = new QHBoxLayout(PanelForMemo);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    SMSQLWin = new editor::TSyntaxMemo(PanelForMemo);
    SMSQLWin->setObjectName(QStringLiteral("SMSQLWin"));
    memoLayout->addWidget(SMSQLWin);
    PanelSingleQuery = new QWidget(SplitterSQLWin);
    PanelSingleQuery->setObjectName(QStringLiteral("PanelSingleQuery"));
    auto* singleLayout = new QVBoxLayout(PanelSingleQuery);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    // The single result page is made by the first one-statement run.
    FrmQuerySelectResult = nullptr;
    PCQueryResults = new vcl::TPageControl(PanelSingleQuery);
    PCQueryResults->setObjectName(QStringLiteral("PCQueryResults"));
    PCQueryResults->setVisible(false);
    singleLayout->addWidget(PCQueryResults);
    // The result area stays hidden until a run has something to show.
    PanelSingleQuery->setVisible(false);
    PageControlSqlWin->addTab(TSSQL, QStringLiteral("SQL"));

    TSOutput = new QWidget;
    TSOutput->setObjectName(QStringLiteral("TSOutput"));
    auto* outLayout = new QVBoxLayout(TSOutput);
    outLayout->setContentsMargins(0, 0, 0, 0);
    auto* outBar = new QWidget(TSOutput);
    outBar->setObjectName(QStringLiteral("PanelOutputControl"));
    auto* outBarLayout = new QHBoxLayout(outBar);
    outBarLayout->setContentsMargins(2, 2, 2, 2);
    CBOutputEnabled = new QCheckBox(QStringLiteral("Enabled"), outBar);
    CBOutputEnabled->setObjectName(QStringLiteral("CBOutputEnabled"));
    outBarLayout->addWidget(CBOutputEnabled);
    outBarLayout->addStretch(1);
    outLayout->addWidget(outBar);
    SMOutput = new editor::TSyntaxMemo(TSOutput);
    SMOutput->setObjectName(QStringLiteral("SMOutput"));
    outLayout->addWidget(SMOutput, 1);
    PageControlSqlWin->addTab(TSOutput, QStringLiteral("Output"));

    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);

    sWindowCaptionFull = QStringLiteral("SQL Window - ");
    sWindowCaptionShort = QStringLiteral("S - ");
    FormCreate();
    OraScript1 = new dac::TOraScript(this);
    OraScript1->setObjectName(QStringLiteral("OraScript1"));
    OraScript1->SetSession(OraSession1);
    SetCanAddDelComments(true);
    SetCanExecute(true);
    PageControlSqlWin->setCurrentWidget(TSSQL);
    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    NewPanel(StatusBarSQLWindow, "StatusPanelCaret", 220);
    new TStatusPanelHolder(StatusBarSQLWindow, "StatusPanelTime", 120);
    new TStatusPanelHolder(StatusBarSQLWindow, "StatusPanelStatus", 0);
    InitSynMemoEvents(SMSQLWin, true);
    InitSynMemoEvents(SMOutput, false);
    // An edit of the script is a change to save.
    connect(SMSQLWin, &QsciScintilla::textChanged, this, [this] { SetNeedSave(true); });
    SetTextPopupMenu(SMSQLWin);
    SetCurrentSynMemo(SMSQLWin);
    // The caret panel follows the caret and selection of either editor.
    for (editor::TSyntaxMemo* memo : {SMSQLWin, SMOutput}) {
        connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, memo] { ChangeSMSQLWinCaretPosition(memo); });
        connect(memo, &QsciScintilla::selectionChanged, this, [this, memo] { ChangeSMSQLWinCaretPosition(memo); });
    }
    // The gutter: line numbers and the band of line states.
    const bool gutter = Prefs().Get(Pref::CBSQLWindowShowGutter);
    SMSQLWin->setMarginWidth(0, gutter ? 40 : 0);
    SMSQLWin->setMarginWidth(editor::TSyntaxMemo::LineStateMargin, gutter ? 4 : 0);
    CBOutputEnabled->setChecked(Prefs().Get(Pref::CBOracleOutputEnabled));
    InitScriptRun();
    InitFormPieces();
}

TFrmSQLWindow::~TFrmSQLWindow()
{
    // The pages end their dictionary reads while the window's session still exists: the
    // session, made first, goes before them when the children are deleted.
    for (TFrmQuerySelectResult* page : findChildren<TFrmQuerySelectResult*>()) page->FormClose();
    delete SQLExecThread;
}

QString TFrmSQLWindow::StatusText() const
{
    return StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"))->text();
}

QString TFrmSQLWindow::TimeText() const
{
    return StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelTime"))->text();
}

QString TFrmSQLWindow::CaretText() const
{
    return StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelCaret"))->text();
}

void TFrmSQLWindow::ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* memo)
{
    // Editors may still move their caret while the window is taken down.
    QLabel* l = StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelCaret"));
    if (!l) return;
    const QString text = UFunc::GetUsefulTextInfo(memo);
    if (l->text() != text) l->setText(text);
}

void TFrmSQLWindow::showEvent(QShowEvent* e)
{
    TFrmMDIChildWithScript::showEvent(e);
    if (e->spontaneous()) return;
    ChangeSMSQLWinCaretPosition(SMSQLWin);
    SMSQLWin->setFocus();
}

void TFrmSQLWindow::SetStatusBarStatus(const QString& text)
{
    QLabel* l = StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"));
    // Painted with the window's next paint: a repaint here paints whatever else of the window
    // is waiting too (a grid in the middle of a change paints twice).
    if (l->text() == text) return;
    l->setText(text);
}

void TFrmSQLWindow::SetStatusBarTimer(double seconds)
{
    QLabel* l = StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelTime"));
    const QString text = seconds == -1 ? QString() : UFunc::SecondsToStr(seconds);
    if (l->text() != text) l->setText(text);
}

void TFrmSQLWindow::RefreshObjectForRefreshAfterScript()
{
    if (FObjectForRefreshAfterScript.isEmpty()) return;
    // The list is spent before the browser works, so a failing refresh cannot repeat it.
    QStringList kinds = std::exchange(FObjectForRefreshAfterScript, {});
    UFunc::RemoveDuplicatesStringList(kinds);
    for (const QString& kind : kinds)
        UObjectsOperations::RefreshObjectType(UObjectTypes::GetObjectTypeFromText(kind));
}

void TFrmSQLWindow::LoadFromFile(const QString& FileName)
{
    const int top = SMSQLWin->firstVisibleLine();
    SMSQLWin->LoadFromFile(FileName);
    SMSQLWin->ResetLineStates();
    FileInfo->SetFileName(FileName);
    FileInfo->FalseChanged();
    SMSQLWin->setFirstVisibleLine(top);
    SetPanelCaption(FileName, true);
    show();
    SetNeedSave(false);
}

QString TFrmSQLWindow::WatchedEditorText(int) const
{
    return SMSQLWin->Text();
}

bool TFrmSQLWindow::FormCloseQuery()
{
    FetchAllRecordsStarted = false;
    FetchAllRecordsContinue = false;
    try {
        CheckForSave();
    } catch (const rtl::EAbort&) {
        return false;
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmSQLWindow::FormClose()
{
    TComponentHelper::CloseDataSetsSafe(this);
    for (QWidget* frame : {static_cast<QWidget*>(frmStatistics), static_cast<QWidget*>(frmMonitor)})
        if (frame) TComponentHelper::CloseDataSetsSafe(frame);
    // A run on the stack still holds its page; the window's end frees them then.
    if (RunDepth() == 0 && !FCanBreak) {
        DestroyPCQueryResults();
        delete std::exchange(FrmQuerySelectResult, nullptr);
    }
    TFrmMDIChildWithScript::FormClose();
}

void TFrmSQLWindow::PaintErrorPosition(int position)
{
    if (position < 0) return;
    // An offset beyond the text marks its last character.
    position = qMax(0, qMin(position, SMSQLWin->CharCount() - 1));
    if (SMSQLWin->HasUserStyle(QStringLiteral("StyleSQLTextError")))
        SMSQLWin->AddUserRange(position, 1, QStringLiteral("StyleSQLTextError"));
    SMSQLWin->SetCaretCharPos(position);
    SMSQLWin->CenterCaretLine();
}

void TFrmSQLWindow::ClearUserRangesErrorSQL()
{
    SMSQLWin->ClearUserRanges(QStringLiteral("StyleSQLTextError"));
    SMSQLWin->viewport()->update();
}

namespace UFrmSQLWindow {

namespace {

TFrmSQLWindow* NewSQLWindowWithText(const QString& Text, const QString& Caption)
{
    auto* w = new TFrmSQLWindow(UMainWindow::Form());
    if (!Caption.isEmpty()) w->SetPanelCaption(Caption, false);
    w->SMSQLWin->SetText(Text);
    w->SMSQLWin->ResetLineStates();
    w->SetNeedSave(false);
    w->show();
    w->SMSQLWin->setFocus();
    return w;
}

} // namespace

void RegisterRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    r.NewSQLWindowWithText = [](const QString& Text, const QString& Caption) { NewSQLWindowWithText(Text, Caption); };
    r.NewSQLWindowWithTextAndExecute = [](const QString& Text, const QString& Caption) {
        NewSQLWindowWithText(Text, Caption)->ExecuteSQL();
    };
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmSQLWindow"), QStringLiteral("SQL Window"),
                                                      [](QWidget* owner) { return new TFrmSQLWindow(owner); });
    // Its row in session restore and the closed-window store.
    UFrmRestoreWindows::TWindowKind kind;
    kind.ClassWord = QStringLiteral("SQL Window");
    kind.ClassName = QStringLiteral("TFrmSQLWindow");
    kind.MainText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmSQLWindow*>(w)->SMSQLWin->Text(); };
    kind.MainTextUtf8 = [](TFrmMDIChildWithScript* w) {
        return static_cast<TFrmSQLWindow*>(w)->SMSQLWin->BytesInPlace();
    };
    kind.Create = [](const QString& Caption, const QString& Text) -> TFrmMDIChildWithScript* {
        auto* w = new TFrmSQLWindow(UMainWindow::Form());
        w->SetPanelCaption(Caption, false);
        w->SMSQLWin->SetText(Text);
        w->SMSQLWin->ResetLineStates();
        return w;
    };
    UFrmRestoreWindows::RegisterWindowKind(kind);
}

} // namespace UFrmSQLWindow

void TFrmSQLWindow::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
    UPreferences::LoadSynMemoPreferences(SMOutput);
    if (frmStatistics) UPreferences::LoadGridPreferences(frmStatistics->DBGridStatistics);
    if (frmMonitor) UPreferences::LoadGridPreferences(frmMonitor->DBGridLongOps);
    if (FrmQuerySelectResult) FrmQuerySelectResult->LoadPreferences();
    if (PCQueryResults->isVisibleTo(this))
        for (TTabSheetIg* tab : ResultTabs())
            if (tab->Tag) tab->Tag->LoadPreferences();
}
