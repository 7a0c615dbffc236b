#include "sqlwindows/UFrmCommandWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QLabel>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/UCompletionList.h"
#include "core/UFrmGoToLine.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UCmdUtil.h"
#include "sqlwindows/UStatusPanelHolder.h"
#include "sqlwindows/UWindowEvents.h"

namespace {
// The console's text colour (navy).
const QColor kConsoleColor(0, 0, 128);
// The file kind of command files.
constexpr int kCommandFilesKind = 11;

using UWindowEvents::IsWindowKey;
using UWindowEvents::TFormEvents;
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

    // The panels' double clicks, and the window's keys on both editors before their own.
    const QList<std::pair<QLabel*, void (TFrmCommandWindow::*)()>> clicks = {
        {PanelTiming, &TFrmCommandWindow::PanelTimingDblClick},
        {PanelEcho, &TFrmCommandWindow::PanelEchoDblClick},
        {PanelFeedback, &TFrmCommandWindow::PanelFeedbackDblClick},
        {PanelHeading, &TFrmCommandWindow::PanelHeadingDblClick},
        {PanelAutoprint, &TFrmCommandWindow::PanelAutoprintDblClick},
        {PanelTermout, &TFrmCommandWindow::PanelTermoutDblClick},
        {PanelVerify, &TFrmCommandWindow::PanelVerifyDblClick},
    };
    auto* events = new TFormEvents(this, [this, clicks](QObject* watched, QEvent* e) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            for (const auto& [panel, handler] : clicks)
                if (watched == panel) {
                    (this->*handler)();
                    return true;
                }
            return false;
        }
        if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)
            && (watched == SMCmd || watched == SMSQLWin)) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!IsWindowKey(k)) return false;
            k->accept();
            return e->type() == QEvent::ShortcutOverride ? true : FormKeyDown(k);
        }
        return false;
    });
    for (const auto& click : clicks) click.first->installEventFilter(events);
    SMCmd->installEventFilter(events);
    SMSQLWin->installEventFilter(events);
    LoadPreferences();
}


TFrmCommandWindow::~TFrmCommandWindow()
{
    // A run still under way is ended first (the interpreter's end waits for it); the
    // interpreter works on the components, which go with the window after this.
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
    // One run at a time; Execute is disabled meanwhile.
    if (FCmdEngine->bScriptExecuting) return;
    // The base checks the connection and waits for it; from there the window runs.
    TFrmMDIChildWithScript::ExecuteSQL();
    // Idle again unless a run goes on (its end makes the window idle).
    const auto idle = qScopeGuard([this] {
        if (FCmdEngine->bScriptExecuting) return;
        SetCanBreak(false);
        SetCanExecute(true);
    });
    int start = 0;
    const QString typed = PCCmdWnd->currentWidget() == TSEditor ? QString() : GetLastCommand(start).trimmed();
    if (PCCmdWnd->currentWidget() == TSEditor) {
        // The Editor page runs its text; typed console input stays as it is.
        PCCmdWnd->setCurrentWidget(TSCommand);
    } else if (!typed.isEmpty()) {
        // A command typed at the console runs as Enter would run it; a statement without its
        // terminator gets a numbered "/" line first.
        if (!typed.endsWith(u'/') && !typed.endsWith(u';') && !UCmdUtil::IsSQLPLusCommand(typed)) {
            FCmdEngine->AddSQLLineWithNumber(int(typed.count(u'\n')) + 2);
            SMCmd->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "/");
        }
        SMCmd->SetCaretCharPos(SMCmd->CharCount());
        PressEnter();
        return;
    } else if (SMSQLWin->Text().trimmed().isEmpty()) {
        // Nothing to run: a new prompt.
        FCmdEngine->AddSQLLineConst();
        return;
    }
    RunSMSQLWinText();
}

void TFrmCommandWindow::BreakSQL()
{
    TFrmMDIChildWithScript::BreakSQL();
    SetStatusBarStatus(QStringLiteral("Script cancelling in process..."));
    FCmdEngine->BreakExec();
    CheckAndUpdateCommitRollback();
    SetCanExecute(true);
    SetCanBreak(false);
    SetStatusBarStatus(QStringLiteral("Script cancelled"));
}

bool TFrmCommandWindow::SaveTextToFile(bool SaveAs)
{
    if (PCCmdWnd->currentWidget() == TSEditor) {
        TFrmMDIChildWithScript::SaveTextToFile(SaveAs);
        return true;
    }
    QString fileName = FileInfo->FFileName;
    if ((fileName.isEmpty() || SaveAs) && !ChooseSaveFileName(kCommandFilesKind, fileName, fileName)) return false;
    UMDIChildClassesCustom::SaveBackupFile(fileName);
    // One atomic write: a failed one keeps the old file and names the cause.
    try {
        const QByteArray text = SMCmd->Text().toUtf8();
        rtl::WriteFileAtomically(fileName, [&](QIODevice& to) { rtl::WriteAll(to, text, fileName); });
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    FileInfo->SetFileName(fileName);
    // This write is the program's own: no change to report.
    FileInfo->FalseChanged();
    if (TMainWindow* main = UMainWindow::Get()) main->AddReOpenFile(fileName);
    return true;
}

bool TFrmCommandWindow::FormKeyDown(QKeyEvent* Key)
{
    if (!IsWindowKey(Key)) return false;
    if (Key->key() == Qt::Key_F5) {
        // Nothing while no window takes explain plans.
        if (!UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewExplainPlanWindowWithText)) return true;
        if (PCCmdWnd->currentWidget() == TSEditor)
            UObjectsOperations::NewExplainPlanWndFromSynMemo(SMSQLWin);
        else {
            int start = 0;
            UObjectsOperations::NewExplainPlanWndFromStr(SMCmd->hasSelectedText() ? SMCmd->SelText()
                                                                                  : GetLastCommand(start).trimmed());
        }
        return true;
    }
    int k = Key->key();
    UFrmGoToLine::ShowGoToLineDialog(k, Key->modifiers(), GetActiveSynMemo());
    return true;
}

void TFrmCommandWindow::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e)) return;
    TFrmMDIChildWithScript::keyPressEvent(e);
}

void TFrmCommandWindow::PanelTimingDblClick()
{
    FCmdEngine->FTiming = !FCmdEngine->FTiming;
    FCmdEngine->SetPanelState(PanelTiming->objectName(), FCmdEngine->FTiming);
}

void TFrmCommandWindow::PanelEchoDblClick()
{
    FCmdEngine->FEcho = !FCmdEngine->FEcho;
    FCmdEngine->SetPanelState(PanelEcho->objectName(), FCmdEngine->FEcho);
}

void TFrmCommandWindow::PanelFeedbackDblClick()
{
    FCmdEngine->FFeedBack = FCmdEngine->FFeedBack == -1 ? 2 : -1;
    FCmdEngine->SetPanelState(PanelFeedback->objectName(), FCmdEngine->FFeedBack == 2);
}

void TFrmCommandWindow::PanelHeadingDblClick()
{
    FCmdEngine->FHeading = !FCmdEngine->FHeading;
    FCmdEngine->SetPanelState(PanelHeading->objectName(), FCmdEngine->FHeading);
}

void TFrmCommandWindow::PanelAutoprintDblClick()
{
    FCmdEngine->FAutoPrint = !FCmdEngine->FAutoPrint;
    FCmdEngine->SetPanelState(PanelAutoprint->objectName(), FCmdEngine->FAutoPrint);
}

void TFrmCommandWindow::PanelTermoutDblClick()
{
    FCmdEngine->FTermOut = !FCmdEngine->FTermOut;
    FCmdEngine->SetPanelState(PanelTermout->objectName(), FCmdEngine->FTermOut);
}

void TFrmCommandWindow::PanelVerifyDblClick()
{
    FCmdEngine->FVerify = !FCmdEngine->FVerify;
    FCmdEngine->SetPanelState(PanelVerify->objectName(), FCmdEngine->FVerify);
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
    // A run under way: the base asks whether to break it, and the window stays.
    if (FCanBreak) return TFrmMDIChildWithScript::FormCloseQuery();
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

TFrmCommandWindow* NewCmdWindowWithFileAndExecute(const QString& FilePath)
{
    auto* w = new TFrmCommandWindow(UMainWindow::Form());
    w->SetPanelCaption(QStringLiteral("Command Window"), false);
    QCoreApplication::processEvents();
    w->show();
    QCoreApplication::processEvents();
    QString text = FilePath;
    if (!text.isEmpty() && !text.startsWith(u'@')) text.prepend(u'@');
    w->SMSQLWin->SetText(text);
    w->ExecuteSQL();
    return w;
}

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
    r.NewCmdWindowWithFileAndExecute = [](const QString& FilePath) { NewCmdWindowWithFileAndExecute(FilePath); };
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
