#include "sqlwindows/UFrmCommandWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QLabel>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/UCompletionList.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UStatusPanelHolder.h"

namespace {
// The console's text colour (navy).
const QColor kConsoleColor(0, 0, 128);
} // namespace

TFrmCommandWindow::TFrmCommandWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmCommandWindow"));
    setWindowTitle(QStringLiteral("Command Window"));
    resize(780, 450);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    PCCmdWnd = new QTabWidget(this);
    PCCmdWnd->setObjectName(QStringLiteral("PCCmdWnd"));
    main->addWidget(PCCmdWnd, 1);

    TSCommand = new QWidget;
    TSCommand->setObjectName(QStringLiteral("TSCommand"));
    auto* cmdLayout = new QVBoxLayout(TSCommand);
    cmdLayout->setContentsMargins(0, 0, 0, 0);
    SMCmd = CreateSMCmd(TSCommand);
    SMCmd->setObjectName(QStringLiteral("SMCmd"));
    cmdLayout->addWidget(SMCmd);
    PCCmdWnd->addTab(TSCommand, QStringLiteral("Command"));

    TSEditor = new QWidget;
    TSEditor->setObjectName(QStringLiteral("TSEditor"));
    auto* editorLayout = new QVBoxLayout(TSEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    SMSQLWin = new editor::TSyntaxMemo(TSEditor);
    SMSQLWin->setObjectName(QStringLiteral("SMSQLWin"));
    editorLayout->addWidget(SMSQLWin);
    PCCmdWnd->addTab(TSEditor, QStringLiteral("Editor"));

    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);

    sWindowCaptionFull = QStringLiteral("Command Window - ");
    sWindowCaptionShort = QStringLiteral("C - ");
    FormCreate();

    // The console: no gutter, nothing to undo, fixed pitch in navy (the interpreter gives it the
    // style of its red error lines).
    SMCmd->SetTracksLineStates(false);
    for (int m = 0; m < SMCmd->margins(); ++m) SMCmd->setMarginWidth(m, 0);
    SMCmd->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    SMCmd->setTabWidth(4);
    SMCmd->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SMCmd->setColor(kConsoleColor);
    // The script: line numbers and the band of line states.
    SMSQLWin->setMarginWidth(0, 40);
    SMSQLWin->setMarginWidth(editor::TSyntaxMemo::LineStateMargin, 4);

    SetCanAddDelComments(true);
    SetCanExecute(true);
    InitSynMemoEvents(SMSQLWin, true);
    InitSynMemoEventsMouseWheel(SMCmd);
    SetTextPopupMenu(SMSQLWin);
    SetTextPopupMenu(SMCmd);
    // An edit of the script is a change to save.
    connect(SMSQLWin, &QsciScintilla::textChanged, this, [this] { SetNeedSave(true); });
    // Changing the page hides the completion list.
    connect(PCCmdWnd, &QTabWidget::currentChanged, this, [this] {
        PanelDropDownList->hide();
        SetCurrentSynMemo(GetActiveSynMemo());
    });
    PCCmdWnd->setCurrentWidget(TSCommand);
    SetCurrentSynMemo(SMCmd);

    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    PanelCmdControlBtns = new QWidget(StatusBarSQLWindow);
    PanelCmdControlBtns->setObjectName(QStringLiteral("PanelCmdControlBtns"));
    auto* panels = new QHBoxLayout(PanelCmdControlBtns);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    PanelTiming = NewIndicatorPanel("PanelTiming", QStringLiteral("TMG"), QStringLiteral("Timing"));
    PanelEcho = NewIndicatorPanel("PanelEcho", QStringLiteral("ECH"), QStringLiteral("Ehco"));
    PanelFeedback = NewIndicatorPanel("PanelFeedback", QStringLiteral("FDB"), QStringLiteral("Feedback"));
    PanelHeading = NewIndicatorPanel("PanelHeading", QStringLiteral("HDG"), QStringLiteral("Heading"));
    PanelAutoprint = NewIndicatorPanel("PanelAutoprint", QStringLiteral("APR"), QStringLiteral("Autoprint"));
    PanelTermout = NewIndicatorPanel("PanelTermout", QStringLiteral("TRM"), QStringLiteral("Termout"));
    PanelVerify = NewIndicatorPanel("PanelVerify", QStringLiteral("VER"), QStringLiteral("Verify"));
    StatusBarSQLWindow->addWidget(PanelCmdControlBtns);
    new TStatusPanelHolder(StatusBarSQLWindow, "StatusPanelStatus", 0);

    OraQueryCmdWnd = new dac::TOraQuery(this);
    OraQueryCmdWnd->setObjectName(QStringLiteral("OraQueryCmdWnd"));
    OraQueryCmdWnd->SetFetchRows(15);
    OraQueryCmdWnd->SetUniDirectional(true);
    OraQueryCmdWnd->SetAutoCommit(false);
    OraQueryCmdWnd->SetPrefetchRows(0);
    dac::TOraDataSetOptions& options = OraQueryCmdWnd->Options();
    options.DeferredLobRead = true;
    options.RawAsString = true;
    options.RequiredFields = false;
    options.TrimFixedChar = false;
    OraScript1 = new dac::TOraScript(this);
    OraScript1->setObjectName(QStringLiteral("OraScript1"));
    OraQueryCmdWnd->SetSession(OraSession1);
    OraScript1->SetSession(OraSession1);
    // A failing statement is raised to the run, which writes it as a red line.
    OraScript1->OnError = [](dac::TOraScript*, const rtl::Exception&, const QString&, dac::TErrorAction& action) {
        action = dac::eaFail;
    };

    // The interpreter writes the connection lines and the first prompt, and takes both
    // components' after-execute events as its own.
    FCmdEngine = new TCmdEngine(this, SMCmd, OraSession1, OraQuery1, OraQueryCmdWnd, OraScript1);
    // The panels' first colours: timing, echo and verify start off.
    for (QLabel* off : {PanelTiming, PanelEcho, PanelVerify}) FCmdEngine->SetPanelState(off->objectName(), false);
    for (QLabel* on : {PanelFeedback, PanelHeading, PanelAutoprint, PanelTermout})
        FCmdEngine->SetPanelState(on->objectName(), true);
    LoadPreferences();
}

TFrmCommandWindow::~TFrmCommandWindow()
{
    // The interpreter works on the components, which go with the window after this.
    OraQueryCmdWnd->AfterExecute = nullptr;
    OraScript1->AfterExecute = nullptr;
    delete std::exchange(FCmdEngine, nullptr);
}

QLabel* TFrmCommandWindow::NewIndicatorPanel(const char* name, const QString& caption, const QString& hint)
{
    auto* l = new QLabel(caption, PanelCmdControlBtns);
    l->setObjectName(QLatin1String(name));
    l->setToolTip(hint);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedWidth(32);
    PanelCmdControlBtns->layout()->addWidget(l);
    return l;
}

editor::TSyntaxMemo* TFrmCommandWindow::GetActiveSynMemo()
{
    return PCCmdWnd->currentWidget() == TSEditor ? SMSQLWin : SMCmd;
}

void TFrmCommandWindow::showEvent(QShowEvent* e)
{
    TFrmMDIChildWithScript::showEvent(e);
    if (e->spontaneous()) return;
    GetActiveSynMemo()->setFocus();
}

void TFrmCommandWindow::ExecuteSQL()
{
    // The base checks the connection and waits for it; from there the window runs.
    TFrmMDIChildWithScript::ExecuteSQL();
    const auto idle = qScopeGuard([this] {
        SetCanBreak(false);
        SetCanExecute(true);
        CheckAndUpdateCommitRollback();
    });
    if (PCCmdWnd->currentWidget() == TSEditor) {
        PCCmdWnd->setCurrentWidget(TSCommand);
    } else if (SMSQLWin->Text().trimmed().isEmpty()) {
        // Nothing to run: a new prompt.
        FCmdEngine->AddSQLLineConst();
        return;
    }
    RunSMSQLWinText();
}

void TFrmCommandWindow::RunSMSQLWinText()
{
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    const QString text = SMSQLWin->hasSelectedText() ? SMSQLWin->SelText() : SMSQLWin->Text();
    FCmdEngine->RumCmdMain(text, false);
}

void TFrmCommandWindow::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
    UPreferences::LoadSynMemoPreferences(SMCmd);
    // The console stays in fixed pitch, navy, without line numbers.
    SMCmd->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SMCmd->setColor(kConsoleColor);
    SMCmd->setWrapMode(QsciScintilla::WrapNone);
}

void TFrmCommandWindow::SetStatusBarStatus(const QString& text)
{
    QLabel* l = StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"));
    if (!l || l->text() == text) return;
    TFrmMDIChildWithScript::SetStatusBarStatus(text);
    l->setText(text);
    l->repaint();
}

QString TFrmCommandWindow::StatusText() const
{
    return StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"))->text();
}

void TFrmCommandWindow::CheckAndUpdateCommitRollback()
{
    SetCanCommitRollback(OraSession1 && OraSession1->Connected() && GetLocalTransactionNeedCommit());
}

bool TFrmCommandWindow::FormCloseQuery()
{
    try {
        CheckForSave();
    } catch (const rtl::EAbort&) {
        return false;
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmCommandWindow::FormClose()
{
    if (FCmdEngine) FCmdEngine->SpoolStop();
    TComponentHelper::CloseDataSetsSafe(this);
    TFrmMDIChildWithScript::FormClose();
}

namespace UFrmCommandWindow {

namespace {

// A new command window showing its Editor page, not shown yet.
TFrmCommandWindow* NewWindowOnEditorPage(QWidget* Owner, const QString& Caption)
{
    auto* w = new TFrmCommandWindow(Owner);
    if (!Caption.isEmpty()) w->SetPanelCaption(Caption, false);
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    return w;
}

} // namespace

TFrmCommandWindow* NewCmdWindowWithText(const QString& Text)
{
    TFrmCommandWindow* w = NewWindowOnEditorPage(UMainWindow::Form(), QStringLiteral("Command Window"));
    w->SMSQLWin->SetText(Text);
    w->show();
    w->SMSQLWin->setFocus();
    return w;
}

void RegisterRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    r.NewCmdWindowWithText = [](const QString& Text) { NewCmdWindowWithText(Text); };
    // "Change Window to", the Files panel's "Open as" and the DDL target put their text in the
    // new window's active editor: the script's.
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmCommandWindow"), QStringLiteral("Command Window"),
                                                      [](QWidget* owner) { return NewWindowOnEditorPage(owner, QString()); });
    // Its row in session restore and the closed-window store.
    UFrmRestoreWindows::TWindowKind kind;
    kind.ClassWord = QStringLiteral("Command Window");
    kind.ClassName = QStringLiteral("TFrmCommandWindow");
    kind.MainText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmCommandWindow*>(w)->SMSQLWin->Text(); };
    kind.MainTextUtf8 = [](TFrmMDIChildWithScript* w) {
        return static_cast<TFrmCommandWindow*>(w)->SMSQLWin->BytesInPlace();
    };
    kind.Create = [](const QString& Caption, const QString& Text) -> TFrmMDIChildWithScript* {
        TFrmCommandWindow* w = NewWindowOnEditorPage(UMainWindow::Form(), Caption);
        w->SMSQLWin->SetText(Text);
        w->SMSQLWin->ResetLineStates();
        return w;
    };
    UFrmRestoreWindows::RegisterWindowKind(kind);
}

} // namespace UFrmCommandWindow
