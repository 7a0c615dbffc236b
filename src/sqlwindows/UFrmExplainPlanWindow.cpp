#include "sqlwindows/UFrmExplainPlanWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFrmGoToLine.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Forms.h"
#include "sqlwindows/UFrameExpPlan.h"
#include "sqlwindows/UStatusPanelHolder.h"

namespace {

const QString kAlreadyExecuting = QStringLiteral("SQL statement already executing.");
const QString kExecuting = QStringLiteral("Executing...");
constexpr int kHistoryLimit = 50;

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    parent->layout()->addWidget(b);
    return b;
}

QStatusBar* NewStatusBar(QWidget* parent, const char* name)
{
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setSizeGripEnabled(false);
    new TStatusPanelHolder(bar, "StatusPanelStatus", 0);
    return bar;
}

QLabel* StatusLabel(QStatusBar* bar)
{
    return bar->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"));
}

} // namespace

TFrmExplainPlanWindow::TFrmExplainPlanWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmExplainPlanWindow"));
    setWindowTitle(QStringLiteral("Explain Plan Window"));
    resize(900, 600);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    SplitterExpPlanPanels = new QSplitter(Qt::Horizontal, this);
    SplitterExpPlanPanels->setObjectName(QStringLiteral("SplitterExpPlanPanels"));
    SplitterExpPlanPanels->setChildrenCollapsible(false);
    main->addWidget(SplitterExpPlanPanels);

    // One side: editor with its tool bar above the plan pane and its status bar.
    const auto makeSide = [this](const char* panel, const char* splitter, const char* script, const char* memo,
                                 const char* bar, const char* optimize, const char* frame, const char* status,
                                 QSplitter*& split, QWidget*& scriptPanel, editor::TSyntaxMemo*& editorOut,
                                 QWidget*& toolbar, QWidget*& optimizePanel, TFrameExpPlan*& frameOut,
                                 QStatusBar*& statusOut) {
        auto* side = new QWidget(SplitterExpPlanPanels);
        side->setObjectName(QLatin1String(panel));
        auto* sideLayout = new QVBoxLayout(side);
        sideLayout->setContentsMargins(0, 0, 0, 0);
        split = new QSplitter(Qt::Vertical, side);
        split->setObjectName(QLatin1String(splitter));
        sideLayout->addWidget(split);
        scriptPanel = new QWidget(split);
        scriptPanel->setObjectName(QLatin1String(script));
        auto* scriptLayout = new QHBoxLayout(scriptPanel);
        scriptLayout->setContentsMargins(0, 0, 0, 0);
        scriptLayout->setSpacing(0);
        editorOut = new editor::TSyntaxMemo(scriptPanel);
        editorOut->setObjectName(QLatin1String(memo));
        editorOut->setMarginWidth(0, 40);
        scriptLayout->addWidget(editorOut, 1);
        toolbar = new QWidget(scriptPanel);
        toolbar->setObjectName(QLatin1String(bar));
        auto* barLayout = new QVBoxLayout(toolbar);
        barLayout->setContentsMargins(0, 0, 0, 0);
        barLayout->setSpacing(0);
        scriptLayout->addWidget(toolbar);
        optimizePanel = new QWidget(split);
        optimizePanel->setObjectName(QLatin1String(optimize));
        auto* optimizeLayout = new QVBoxLayout(optimizePanel);
        optimizeLayout->setContentsMargins(0, 0, 0, 0);
        optimizeLayout->setSpacing(0);
        frameOut = new TFrameExpPlan(optimizePanel);
        frameOut->setObjectName(QLatin1String(frame));
        optimizeLayout->addWidget(frameOut, 1);
        statusOut = NewStatusBar(optimizePanel, status);
        optimizeLayout->addWidget(statusOut);
        split->addWidget(scriptPanel);
        split->addWidget(optimizePanel);
        split->setSizes({233, 367});
        return side;
    };
    PanelMainExpPlan = makeSide("PanelMainExpPlan", "SplitterExpPln", "PanelScript", "SMSQLWin", "tbarPrevNextSQL",
                                "PanelOptimizeGrid", "FrameExpPlan1", "SBExpPlanWnd", SplitterExpPln, PanelScript,
                                SMSQLWin, tbarPrevNextSQL, PanelOptimizeGrid, FrameExpPlan1, SBExpPlanWnd);
    PanelDopExpPlan = makeSide("PanelDopExpPlan", "SplitterExpPln2", "PanelScript2", "SMSQLWin2", "ToolBar1",
                               "PanelOptimizeGrid2", "FrameExpPlan2", "SBExpPlanWnd2", SplitterExpPln2, PanelScript2,
                               SMSQLWin2, ToolBar1, PanelOptimizeGrid2, FrameExpPlan2, SBExpPlanWnd2);
    SplitterExpPlanPanels->addWidget(PanelMainExpPlan);
    SplitterExpPlanPanels->addWidget(PanelDopExpPlan);
    PanelDopExpPlan->hide();

    tbPrevieousSQL = NewToolButton(tbarPrevNextSQL, "tbPrevieousSQL", QStringLiteral("<"), QStringLiteral("Previous SQL"));
    tbNextSQL = NewToolButton(tbarPrevNextSQL, "tbNextSQL", QStringLiteral(">"), QStringLiteral("Next SQL"));
    TBDblExpPlan = NewToolButton(tbarPrevNextSQL, "TBDblExpPlan", QStringLiteral("||"),
                                 QStringLiteral("2 Explain Plans For Compare"));
    TBExecuteLeft = NewToolButton(tbarPrevNextSQL, "TBExecuteLeft", QStringLiteral("L"), QStringLiteral("Explain Left SQL"));
    TBDiffPlans = NewToolButton(tbarPrevNextSQL, "TBDiffPlans", QStringLiteral("D"), QStringLiteral("Diff plans"));
    tbCopySQLRight = NewToolButton(tbarPrevNextSQL, "tbCopySQLRight", QStringLiteral(">>"),
                                   QStringLiteral("Copy SQL to right side"));
    tbCopySQLLeft = NewToolButton(tbarPrevNextSQL, "tbCopySQLLeft", QStringLiteral("<<"),
                                  QStringLiteral("Copy SQL to left side"));
    static_cast<QVBoxLayout*>(tbarPrevNextSQL->layout())->addStretch(1);
    tbPrevieousSQL2 = NewToolButton(ToolBar1, "tbPrevieousSQL2", QStringLiteral("<"), QStringLiteral("Previous SQL"));
    tbNextSQL2 = NewToolButton(ToolBar1, "tbNextSQL2", QStringLiteral(">"), QStringLiteral("Next SQL"));
    TBExecuteRight = NewToolButton(ToolBar1, "TBExecuteRight", QStringLiteral("R"), QStringLiteral("Explain Right SQL"));
    static_cast<QVBoxLayout*>(ToolBar1->layout())->addStretch(1);
    for (QToolButton* b : {tbPrevieousSQL, tbNextSQL, tbPrevieousSQL2, tbNextSQL2}) b->setEnabled(false);
    for (QToolButton* b : {TBExecuteLeft, TBDiffPlans, tbCopySQLRight, tbCopySQLLeft}) b->hide();

    OraSession2 = new dac::TOraSession(this);
    OraSession2->setObjectName(QStringLiteral("OraSession2"));
    OraQuery2 = new dac::TOraQuery(this);
    OraQuery2->setObjectName(QStringLiteral("OraQuery2"));
    OraQuery2->SetSession(OraSession2);
    OraQuery2->SetFetchRows(200);
    OraQuery2->SetAutoCommit(false);

    sWindowCaptionFull = QStringLiteral("Explain Plan Window - ");
    sWindowCaptionShort = QStringLiteral("E - ");
    FormCreate();
    SetCanAddDelComments(true);
    SetCanExecute(true);
    for (editor::TSyntaxMemo* m : {SMSQLWin, SMSQLWin2}) {
        InitSynMemoEvents(m, true);
        SetTextPopupMenu(m);
        connect(m, &QsciScintilla::textChanged, this, [this] { SetNeedSave(true); });
        m->installEventFilter(this);
    }
    for (TFrameExpPlan* f : {FrameExpPlan1, FrameExpPlan2}) {
        InitSynMemoEvents(f->SMXPlan, false);
        SetTextPopupMenu(f->SMXPlan);
    }
    SetCurrentSynMemo(SMSQLWin);
    WireFrame(FrameExpPlan1, false);
    WireFrame(FrameExpPlan2, true);
    RestoreGridLayout(FrameExpPlan1);
    // A click on a panel reaches its bar.
    for (QStatusBar* bar : {SBExpPlanWnd, SBExpPlanWnd2}) bar->installEventFilter(this);

    const auto click = [this](QToolButton* b, void (TFrmExplainPlanWindow::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(tbPrevieousSQL, &TFrmExplainPlanWindow::tbPrevieousSQLClick);
    click(tbNextSQL, &TFrmExplainPlanWindow::tbNextSQLClick);
    click(tbPrevieousSQL2, &TFrmExplainPlanWindow::tbPrevieousSQL2Click);
    click(tbNextSQL2, &TFrmExplainPlanWindow::tbNextSQL2Click);
    click(TBDblExpPlan, &TFrmExplainPlanWindow::TBDblExpPlanClick);
    click(TBExecuteLeft, &TFrmExplainPlanWindow::TBExecuteLeftClick);
    click(TBExecuteRight, &TFrmExplainPlanWindow::TBExecuteRightClick);
    click(TBDiffPlans, &TFrmExplainPlanWindow::TBDiffPlansClick);
    click(tbCopySQLLeft, &TFrmExplainPlanWindow::tbCopySQLLeftClick);
    click(tbCopySQLRight, &TFrmExplainPlanWindow::tbCopySQLRightClick);
    LoadPreferences();
}

TFrmExplainPlanWindow::~TFrmExplainPlanWindow()
{
    // The panes stop their workers before the sessions and queries they use go.
    delete FrameExpPlan1;
    delete FrameExpPlan2;
}

void TFrmExplainPlanWindow::WireFrame(TFrameExpPlan* Frame, bool Right)
{
    Frame->InitExpPlanFrame();
    Frame->pSMSQLWin = Right ? SMSQLWin2 : SMSQLWin;
    Frame->pOraSession1 = Right ? OraSession2 : OraSession1;
    Frame->pOraQuery1 = Right ? OraQuery2 : OraQuery1;
    Frame->pTimerSQLExecute = TimerSQLExecute;
    if (Right) {
        Frame->SetStatusBarStatus = [this](const QString& t) { SetStatusBarStatus2(t); };
        Frame->PaintErrorPosition = [this](int p) { PaintErrorPosition2(p); };
        Frame->ExecExpPlanSQL = [this](bool m) { RunExpPlan2(m); };
    } else {
        Frame->SetStatusBarStatus = [this](const QString& t) { SetStatusBarStatus(t); };
        Frame->PaintErrorPosition = [this](int p) { PaintErrorPosition(p); };
        Frame->ExecExpPlanSQL = [this](bool m) { RunExpPlan(m); };
    }
    Frame->EndExpPln = [this] { EndExpPln(); };
}

void TFrmExplainPlanWindow::RestoreGridLayout(TFrameExpPlan* Frame)
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        Frame->DBGridExpl_plan->RestoreColumnsLayoutIni(rtl::TIniFile(main->IniPropStorageEh.IniFileName),
                                                       TFrameExpPlan::GridLayoutSection());
    } catch (const rtl::Exception&) {
        // An unreadable layout file leaves the grid as it is.
    }
}

editor::TSyntaxMemo* TFrmExplainPlanWindow::GetActiveSynMemo()
{
    QWidget* focus = QApplication::focusWidget();
    const auto within = [focus](QWidget* w) { return focus && (focus == w || w->isAncestorOf(focus)); };
    if (PanelDopExpPlan->isVisible()) {
        if (within(FrameExpPlan2->SMXPlan)) return FrameExpPlan2->SMXPlan;
        if (within(SMSQLWin2) || within(FrameExpPlan2->DBGridExpl_plan)) return SMSQLWin2;
    }
    if (within(FrameExpPlan1->SMXPlan)) return FrameExpPlan1->SMXPlan;
    return SMSQLWin;
}

void TFrmExplainPlanWindow::showEvent(QShowEvent* e)
{
    TFrmMDIChildWithScript::showEvent(e);
    if (!e->spontaneous()) SMSQLWin->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Running

bool TFrmExplainPlanWindow::Explaining() const
{
    return FrameExpPlan1->bExecuting || FrameExpPlan2->bExecuting;
}

TFrmExplainPlanWindow::TSide TFrmExplainPlanWindow::Side(bool Right)
{
    if (Right) return {SMSQLWin2, &FQuerysHistory2, &FQuerysHistoryInd2, tbPrevieousSQL2, tbNextSQL2, FrameExpPlan2};
    return {SMSQLWin, &FQuerysHistory, &FQuerysHistoryInd, tbPrevieousSQL, tbNextSQL, FrameExpPlan1};
}

void TFrmExplainPlanWindow::StartSide(bool Right)
{
    if (Right) {
        SetStatusBarStatus2(kExecuting);
        ClearUserRangesErrorSQL2();
    } else {
        SetStatusBarStatus(kExecuting);
        ClearUserRangesErrorSQL();
    }
    TFrameExpPlan* f = Side(Right).Frame;
    f->DisableControlsForExecute();
    f->ClearMT();
}

void TFrmExplainPlanWindow::ExecuteSQL()
{
    if (Explaining()) {
        UFunc::ShowErrorMsg(kAlreadyExecuting);
        return;
    }
    const bool both = !PanelDopExpPlan->isHidden();
    StartSide(false);
    if (both) StartSide(true);
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    BaseExecuteSQL();
    InternalExecuteExpPlan(false);
    if (both && !SMSQLWin2->Text().trimmed().isEmpty()) InternalExecuteExpPlan2(false);
    else if (both) SetStatusBarStatus2(QString());
}

void TFrmExplainPlanWindow::BaseExecuteSQL()
{
    try {
        TFrmMDIChildWithScript::ExecuteSQL();
    } catch (const rtl::EAbort&) {
        // Refused (no connection): the window is idle again.
        SetStatusBarStatus(QString());
        SetStatusBarStatus2(QString());
        EndExpPln();
        throw;
    }
}

void TFrmExplainPlanWindow::RunExpPlan(bool bForMerge)
{
    if (FrameExpPlan1->bExecuting) {
        UFunc::ShowErrorMsg(kAlreadyExecuting);
        return;
    }
    StartSide(false);
    FrameExpPlan2->DisableControlsForExecute();
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    BaseExecuteSQL();
    InternalExecuteExpPlan(bForMerge);
}

void TFrmExplainPlanWindow::RunExpPlan2(bool bForMerge)
{
    if (FrameExpPlan2->bExecuting) {
        UFunc::ShowErrorMsg(kAlreadyExecuting);
        return;
    }
    StartSide(true);
    FrameExpPlan1->DisableControlsForExecute();
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    BaseExecuteSQL();
    InternalExecuteExpPlan2(bForMerge);
}

void TFrmExplainPlanWindow::InternalExecuteExpPlan(bool bTMergeCompare) { InternalExecute(false, bTMergeCompare); }

void TFrmExplainPlanWindow::InternalExecuteExpPlan2(bool bTMergeCompare) { InternalExecute(true, bTMergeCompare); }

void TFrmExplainPlanWindow::InternalExecute(bool Right, bool bTMergeCompare)
{
    const TSide s = Side(Right);
    const QString cmd = s.Frame->GetExpPlnCmd();
    if (!Right) SetPanelCaption(cmd, false);
    const QString text = s.Editor->Text();
    QStringList& list = *s.History;
    if (!text.isEmpty() && list.isEmpty()) {
        list << text;
        *s.Index = 0;
    } else if (!list.isEmpty() && list.last() != text) {
        list << text;
        s.Previous->setEnabled(true);
        s.Next->setEnabled(false);
        while (list.size() > kHistoryLimit) list.removeFirst();
        *s.Index = int(list.size()) - 1;
    }
    // The left pane works on the window's own session, whatever the base gave the query.
    if (!Right) OraQuery1->SetSession(OraSession1);
    s.Frame->FFromPackageOwner = FFromPackageOwner;
    s.Frame->ExecExpPlan(cmd, bTMergeCompare);
}

void TFrmExplainPlanWindow::EndExpPln()
{
    // A pane still explaining keeps its goal bar off (its session is its worker's) and Break
    // on, so Break can still stop it; Execute comes back at once and is refused while it runs.
    bool running = false;
    for (TFrameExpPlan* f : {FrameExpPlan1, FrameExpPlan2}) {
        if (f->FExpPlnExecThread) running = true;
        else f->FrameEndExpPln();
    }
    SetCanExecute(true);
    SetCanBreak(running);
}

void TFrmExplainPlanWindow::BreakSQL()
{
    SetStatusBarStatus(QString());
    TFrmMDIChildWithScript::BreakSQL();
    // Both panes stop ("Break stops both"): the workers are told first, so that the error of a
    // broken call reaches a worker that knows the user broke it and shows no message.
    FrameExpPlan1->BreakExecSQL();
    FrameExpPlan2->BreakExecSQL();
    for (dac::TOraQuery* q : {OraQuery1, OraQuery2}) {
        try {
            q->BreakExec();
        } catch (const rtl::Exception&) {
            // Nothing running to break: the workers' stop requests do the rest.
        }
    }
    EndExpPln();
    SetCanBreak(false);
}

// ---------------------------------------------------------------------------------------------
// Status, marks, history

void TFrmExplainPlanWindow::SetStatusBarStatus(const QString& text)
{
    QLabel* l = StatusLabel(SBExpPlanWnd);
    const QString shown = u' ' + text;
    if (l->text() == shown) return;
    l->setText(shown);
    l->repaint();
}

void TFrmExplainPlanWindow::SetStatusBarStatus2(const QString& text)
{
    QLabel* l = StatusLabel(SBExpPlanWnd2);
    const QString shown = u' ' + text;
    if (l->text() == shown) return;
    l->setText(shown);
    l->repaint();
}

QString TFrmExplainPlanWindow::StatusText() const { return StatusLabel(SBExpPlanWnd)->text(); }

QString TFrmExplainPlanWindow::StatusText2() const { return StatusLabel(SBExpPlanWnd2)->text(); }

void TFrmExplainPlanWindow::PaintErrorPosition(int pos)
{
    if (pos < 0) return;
    pos = qMax(0, qMin(pos, SMSQLWin->CharCount() - 1));
    if (SMSQLWin->HasUserStyle(QStringLiteral("StyleSQLTextError")))
        SMSQLWin->AddUserRange(pos, 1, QStringLiteral("StyleSQLTextError"));
    SMSQLWin->SetCaretCharPos(pos);
    SMSQLWin->CenterCaretLine();
}

void TFrmExplainPlanWindow::PaintErrorPosition2(int pos)
{
    if (pos < 0) return;
    pos = qMax(0, qMin(pos, SMSQLWin2->CharCount() - 1));
    if (SMSQLWin2->HasUserStyle(QStringLiteral("StyleSQLTextError")))
        SMSQLWin2->AddUserRange(pos, 1, QStringLiteral("StyleSQLTextError"));
    SMSQLWin2->SetCaretCharPos(pos);
    SMSQLWin2->CenterCaretLine();
}

void TFrmExplainPlanWindow::ClearUserRangesErrorSQL()
{
    SMSQLWin->ClearUserRanges(QStringLiteral("StyleSQLTextError"));
    SMSQLWin->viewport()->update();
}

void TFrmExplainPlanWindow::ClearUserRangesErrorSQL2()
{
    SMSQLWin2->ClearUserRanges(QStringLiteral("StyleSQLTextError"));
    SMSQLWin2->viewport()->update();
}

void TFrmExplainPlanWindow::HistoryPrevious(bool Right)
{
    Right ? ClearUserRangesErrorSQL2() : ClearUserRangesErrorSQL();
    const TSide s = Side(Right);
    QStringList& list = *s.History;
    if (list.isEmpty()) return;
    // The edited, unexplained text is kept first, so Next can come back to it.
    if (*s.Index == list.size() - 1 && s.Editor->Text() != list.last()) {
        while (list.size() > kHistoryLimit) list.removeFirst();
        list << s.Editor->Text();
        *s.Index = int(list.size()) - 1;
    }
    if (*s.Index <= 0) return;
    --*s.Index;
    s.Editor->SetText(list.at(*s.Index));
    s.Next->setEnabled(true);
    if (*s.Index == 0) s.Previous->setEnabled(false);
}

void TFrmExplainPlanWindow::HistoryNext(bool Right)
{
    Right ? ClearUserRangesErrorSQL2() : ClearUserRangesErrorSQL();
    const TSide s = Side(Right);
    QStringList& list = *s.History;
    if (*s.Index >= list.size() - 1) return;
    ++*s.Index;
    s.Editor->SetText(list.at(*s.Index));
    if (*s.Index == list.size() - 1) s.Next->setEnabled(false);
    s.Previous->setEnabled(true);
}

void TFrmExplainPlanWindow::tbPrevieousSQLClick() { HistoryPrevious(false); }

void TFrmExplainPlanWindow::tbNextSQLClick() { HistoryNext(false); }

void TFrmExplainPlanWindow::tbPrevieousSQL2Click() { HistoryPrevious(true); }

void TFrmExplainPlanWindow::tbNextSQL2Click() { HistoryNext(true); }

// ---------------------------------------------------------------------------------------------
// Two panes

void TFrmExplainPlanWindow::TBDblExpPlanClick()
{
    if (!PanelDopExpPlan->isHidden()) {
        PanelDopExpPlan->hide();
    } else {
        RestoreGridLayout(FrameExpPlan2);
        SplitterExpPln2->setSizes(SplitterExpPln->sizes());
        PanelDopExpPlan->show();
        const int half = qMax(1, SplitterExpPlanPanels->width() / 2);
        SplitterExpPlanPanels->setSizes({half, half});
    }
    const bool two = !PanelDopExpPlan->isHidden();
    for (QToolButton* b : {TBExecuteLeft, TBDiffPlans, tbCopySQLRight, tbCopySQLLeft}) b->setVisible(two);
}

void TFrmExplainPlanWindow::tbCopySQLRightClick()
{
    if (!TrimRight(SMSQLWin->Text()).isEmpty()) SMSQLWin2->SetText(SMSQLWin->Text());
}

void TFrmExplainPlanWindow::tbCopySQLLeftClick()
{
    if (!TrimRight(SMSQLWin2->Text()).isEmpty()) SMSQLWin->SetText(SMSQLWin2->Text());
}

QString TFrmExplainPlanWindow::PlanBanner()
{
    const QString crlf = QStringLiteral("\r\n");
    const QString stars = u'/' + QString(66, u'*') + u'/';
    const QString plan = u'/' + QString(30, u'*') + QStringLiteral(" PLAN ") + QString(30, u'*') + u'/';
    return crlf + crlf + stars + crlf + plan + crlf + stars + crlf + crlf + crlf;
}

void TFrmExplainPlanWindow::TBDiffPlansClick()
{
    RunExpPlan(true);
    RunExpPlan2(true);
    // Both panes end on their own; the events go on meanwhile.
    if (Explaining()) {
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!Explaining()) loop.quit();
        });
        poll.start(20);
        loop.exec();
    }
    if (FrameExpPlan1->bHaveError || FrameExpPlan2->bHaveError) return;
    if (FrameExpPlan1->TextForCompare.isEmpty() || FrameExpPlan2->TextForCompare.isEmpty()) return;
    UObjectsOperations::ShowMergeWindow2(QStringLiteral("Plan 1"), QStringLiteral("Plan 2"),
                                         FrameExpPlan1->CmdText + PlanBanner() + FrameExpPlan1->TextForCompare,
                                         FrameExpPlan2->CmdText + PlanBanner() + FrameExpPlan2->TextForCompare,
                                         QString());
}

// ---------------------------------------------------------------------------------------------
// Keys, preferences, closing

bool TFrmExplainPlanWindow::WindowKeyDown(QKeyEvent* Key)
{
    const auto mods = Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (Key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
        RunCommand(&TFrmMDIChild::ExecuteSQL);
        return true;
    }
    if (Key->key() == Qt::Key_G && (mods == Qt::ControlModifier || mods == Qt::AltModifier)) {
        int k = Key->key();
        UFrmGoToLine::ShowGoToLineDialog(k, Key->modifiers(), SMSQLWin);
        return true;
    }
    return false;
}

void TFrmExplainPlanWindow::keyPressEvent(QKeyEvent* e)
{
    bool used = false;
    vcl::RunHandled(this, [&] { used = WindowKeyDown(e); });
    if (used) return;
    TFrmMDIChildWithScript::keyPressEvent(e);
}

bool TFrmExplainPlanWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a status bar shows an Oracle message it holds.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == SBExpPlanWnd) UFunc::ShowErrorFromStatusBar(StatusText().trimmed());
        else if (watched == SBExpPlanWnd2) UFunc::ShowErrorFromStatusBar(StatusText2().trimmed());
    }
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && (watched == SMSQLWin || watched == SMSQLWin2)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (k->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            k->accept();
            if (event->type() == QEvent::ShortcutOverride) return true;
            vcl::RunHandled(this, [this, k] { WindowKeyDown(k); });
            return true;
        }
    }
    return TFrmMDIChildWithScript::eventFilter(watched, event);
}

void TFrmExplainPlanWindow::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
    FrameExpPlan1->LoadPreferences();
}

bool TFrmExplainPlanWindow::FormCloseQuery()
{
    try {
        CheckForSave();
    } catch (const rtl::EAbort&) {
        return false;
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmExplainPlanWindow::FormClose()
{
    // The workers hand back their queries before they are closed.
    FrameExpPlan1->StopWorker();
    FrameExpPlan2->StopWorker();
    TComponentHelper::CloseDataSetsSafe(this);
    TFrmMDIChildWithScript::FormClose();
}

// ---------------------------------------------------------------------------------------------

namespace UFrmExplainPlanWindow {

namespace {

TFrmExplainPlanWindow* NewWindow(QWidget* Owner, const QString& Caption)
{
    auto* w = new TFrmExplainPlanWindow(Owner);
    if (!Caption.isEmpty()) w->SetPanelCaption(Caption, false);
    return w;
}

} // namespace

TFrmExplainPlanWindow* NewExplainPlanWnd(const QString& SQL, int SelStart, const QString& FromPackageOwner)
{
    TFrmExplainPlanWindow* w = NewWindow(UMainWindow::Form(), QStringLiteral("New"));
    w->FFromPackageOwner = FromPackageOwner;
    w->SMSQLWin->SetText(SQL);
    w->SMSQLWin->ResetLineStates();
    if (SelStart >= 0) {
        editor::TPoint caret = w->SMSQLWin->CaretPos();
        caret.X = qMax(0, SelStart - 1);
        w->SMSQLWin->SetCaretPos(caret);
    }
    w->SetNeedSave(false);
    w->show();
    return w;
}

void RegisterRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    // Opened with a text and explained at once, by the main window's Execute on the new window.
    r.NewExplainPlanWindowWithText = [](const QString& Text, const QString& FromPackageOwner) {
        NewExplainPlanWnd(Text, -1, FromPackageOwner);
        if (TMainWindow* main = UMainWindow::Get())
            if (main->actExecute) main->actExecute->trigger();
    };
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmExplainPlanWindow"),
                                                      QStringLiteral("Explain Plan Window"),
                                                      [](QWidget* owner) { return NewWindow(owner, QString()); });
    UFrmRestoreWindows::TWindowKind kind;
    kind.ClassWord = QStringLiteral("Explain Plan Window");
    kind.ClassName = QStringLiteral("TFrmExplainPlanWindow");
    kind.MainText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmExplainPlanWindow*>(w)->SMSQLWin->Text(); };
    kind.Create = [](const QString& Caption, const QString& Text) -> TFrmMDIChildWithScript* {
        TFrmExplainPlanWindow* w = NewWindow(UMainWindow::Form(), Caption);
        w->SMSQLWin->SetText(Text);
        w->SMSQLWin->ResetLineStates();
        return w;
    };
    // The right pane's text while it shows.
    kind.WriteMore = [](TFrmMDIChildWithScript* w, TXmlNodeIg* More) {
        auto* e = static_cast<TFrmExplainPlanWindow*>(w);
        if (e->PanelDopExpPlan->isHidden()) return;
        auto* n = new TXmlNodeIg();
        n->Name = QStringLiteral("script2");
        n->Value = UFunc::ReplaceA_To_DA(e->SMSQLWin2->Text());
        More->NodeAdd(n);
    };
    kind.RestoreMore = [](TFrmMDIChildWithScript* w, const TXmlNodeIg* Window) {
        auto* e = static_cast<TFrmExplainPlanWindow*>(w);
        const TXmlNodeIg* n = Window->NodeByName(QStringLiteral("script2"));
        if (!n || n->Value.isEmpty()) return;
        e->SMSQLWin2->SetText(n->Value);
        e->SMSQLWin2->ResetLineStates();
        e->TBDblExpPlan->click();
    };
    UFrmRestoreWindows::RegisterWindowKind(kind);
}

} // namespace UFrmExplainPlanWindow
