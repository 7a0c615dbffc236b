#include "framework/UFrmMDIChild.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/TextsStore.h"
#include "core/UColorfulPanelIg.h"
#include "core/UCompletionList.h"
#include "core/UDM_Pref.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "framework/UFrmWindowList.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/AutoReplace.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/SyntaxMemo.h"
#include "core/UPreferences.h"

// ---------------------------------------------------------------------------------------------

TCreateFormTypeConnect UFrmMDIChild::ConnectRuleOfClass(const QString& ClassName)
{
    static const QStringList none = {
        QStringLiteral("TFrmProcWindow"), QStringLiteral("TFrmCursorResult"), QStringLiteral("TFrmWrapUtility")};
    static const QStringList background = {
        QStringLiteral("TFrmSQLWindow"), QStringLiteral("TFrmTestWindow"),
        QStringLiteral("TFrmExplainPlanWindow"), QStringLiteral("TFrmSessions"),
        QStringLiteral("TFrmInvalidObjects"), QStringLiteral("TFrmFindDatabaseObjects"), QStringLiteral("TFrmLinksForObject"),
        QStringLiteral("TFrmDDLHistory"), QStringLiteral("TFrmCompareSchemas"),
        QStringLiteral("TFrmCompareData"), QStringLiteral("TFrmEventMonitor")};
    if (none.contains(ClassName)) return cftNone;
    if (background.contains(ClassName)) return cftInSecondThread;
    return cftImmediately;
}

TFrmMDIChild::TFrmMDIChild(QWidget* owner, const QString& ACaption) : QWidget(nullptr), FOwner(owner)
{
    setObjectName(QStringLiteral("FrmMDIChild"));
    setWindowTitle(ACaption.isEmpty() ? QStringLiteral("FrmMDIChild") : ACaption);
    resize(573, 428);

    OraSessionMdiChild = new dac::TOraSession(this);
    OraSessionMdiChild->setObjectName(QStringLiteral("OraSessionMdiChild"));
    OraSessionMdiChild->SetAllowImplicitConnect(false);
    OraSessionMdiChild->SetLocalFailover(true);
    OraSessionMdiChild->SetAutoCommit(false);

    OraQuery1 = new dac::TOraQuery(this);
    OraQuery1->setObjectName(QStringLiteral("OraQuery1"));
    OraQuery1->SetSession(OraSessionMdiChild);
    OraQuery1->SetAutoCommit(false);
    OraQuery1->Options().RequiredFields = false;

    OraQueryAsync = new dac::TOraQuery(this);
    OraQueryAsync->setObjectName(QStringLiteral("OraQueryAsync"));
    OraQueryAsync->SetSession(DM ? DM->OraSessionMain : nullptr);
    OraQueryAsync->SetFetchRows(70);
    OraQueryAsync->SetFetchAll(true);
    OraQueryAsync->SetAutoCommit(false);

    MT_PopupData = new db::TMemTableEh(this);
    MT_PopupData->setObjectName(QStringLiteral("MT_PopupData"));
    MT_PopupData->FieldDefs().Add(QStringLiteral("Name"), db::ftString, 100);
    MT_PopupData->FieldDefs().Add(QStringLiteral("Type"), db::ftString, 100);
    MT_PopupData->FieldDefs().Add(QStringLiteral("Comment"), db::ftString, 1000);
    MT_PopupData->FieldDefs().Add(QStringLiteral("ImgInd"), db::ftInteger);
    MT_PopupData->FieldDefs().Add(QStringLiteral("Template"), db::ftString, 1000);
    MT_PopupData->SetFiltered(true);
    MT_PopupData->SetFilterOptions(db::foCaseInsensitive);
    DS_PopupData = new db::TDataSource(this);
    DS_PopupData->setObjectName(QStringLiteral("DS_PopupData"));
    DS_PopupData->SetDataSet(MT_PopupData);

    PanelDropDownList = new TCompletionList(this, MT_PopupData, DS_PopupData);

    TimerDropDown = new QTimer(this);
    TimerDropDown->setObjectName(QStringLiteral("TimerDropDown"));
    TimerDropDown->setInterval(500);
    TimerDropDown->setSingleShot(true);
    connect(TimerDropDown, &QTimer::timeout, this, &TFrmMDIChild::TimerDropDownTimer);
    TimerSQLExecute = new QTimer(this);
    TimerSQLExecute->setObjectName(QStringLiteral("TimerSQLExecute"));
    TimerSQLExecute->setInterval(1000);
    connect(TimerSQLExecute, &QTimer::timeout, this, &TFrmMDIChild::TimerSQLExecuteTimer);

    OraScriptMDIChild = new dac::TOraScript(this);
    OraScriptMDIChild->setObjectName(QStringLiteral("OraScriptMDIChild"));
    OraScriptMDIChild->SetSession(OraSessionMdiChild);
    OraScriptMDIChild->OnError = [](dac::TOraScript*, const rtl::Exception&, const QString&,
                                    dac::TErrorAction& action) { action = dac::eaFail; };

    SetupSessionHandlers();
    FCanCommitRollback = false;
    FCanBreak = false;
}

TFrmMDIChild::~TFrmMDIChild()
{
    // The list panel has no owner: a window freed without its close frees it here.
    delete pPanelWindow;
    pPanelWindow = nullptr;
    // Nor does its frame in the main window stay behind empty, listed among the windows.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->deleteLater();
    // The handlers of a shared session must never reach a freed window.
    if (DM && OraSession1 && OraSession1 != OraSessionMdiChild) {
        if (OraSession1->OnConnectionLost && OraSession1 != DM->OraSessionMain
            && OraSession1 != DM->OraSessionDual)
            OraSession1->OnConnectionLost = nullptr;
    }
    if (FConnectState && !FConnectState->Abandoned && SessionConnectRunning()) {
        // The task still connects: the session lives until it ends.
        if (OraSession1 == OraSessionMdiChild) {
            OraSessionMdiChild->setParent(nullptr);
            FConnectState->Orphan = OraSessionMdiChild;
            // Its datasets die with the window now.
            OraQuery1->SetSession(nullptr);
            OraScriptMDIChild->SetSession(nullptr);
        }
        return;
    }
    OraSessionMdiChild->AfterConnect = nullptr;
    OraSessionMdiChild->AfterDisconnect = nullptr;
    OraSessionMdiChild->OnConnectionLost = nullptr;
}

QString TFrmMDIChild::WindowClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}


// ---------------------------------------------------------------------------------------------
// Creation, activation, closing

void TFrmMDIChild::FormCreate()
{
    if (!FOwner) setVisible(false);
    OraSession1 = GetSessionLincWithConnectionsModeParam();
    if (!FPlaceLater) AddSubWindow();

    FPanelColor = -1;
    SetCanCommitRollback(false);
    SetCanBreak(false);
    FetchAllRecordsStarted = false;
    FetchAllRecordsContinue = false;
    CurrentSID = 0;
    TraceInfo = TTraceInfo();

    // A failed immediate connect leaves a complete, unconnected window: the error
    // has been shown and the creation goes on.
    try {
        SetConnectionsModeParams();
    } catch (const rtl::EAbort&) {
        UFunc::pNull();
    }

    if (!FPlaceLater) AddWindowPanel();

    for (QObject* child : children()) {
        if (auto* ds = qobject_cast<dac::TOraDataSet*>(child)) TOraDataSetHelper::MinSQL(ds);
        else if (auto* sql = qobject_cast<dac::TOraSQL*>(child)) TOraSQLHelper::MinSQL(sql);
    }
    FCreated = true;
    if (IsActiveChild()) FormActivate();
}

void TFrmMDIChild::PlaceInMainWindow()
{
    if (!FPlaceLater) return;
    FPlaceLater = false;
    AddSubWindow();
    AddWindowPanel();
    if (IsActiveChild()) FormActivate();
}

void TFrmMDIChild::AddSubWindow()
{
    QMdiSubWindow* sub = nullptr;
    TMainWindow* main = UMainWindow::Get();
    if (FOwner && main && !parentWidget()) {
        sub = main->MdiArea()->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(main->MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
            if (active && active->widget() == this && FCreated) FormActivate();
        });
    }
    if (FOwner && main && main->MdiArea()->subWindowList().size() == 1 && sub)
        sub->showMaximized();
    else if (sub)
        sub->show();
}

void TFrmMDIChild::AddWindowPanel()
{
    if (!FOwner || !FrmWindowList) return;
    StrPanelWindowID = QString::number(FrmWindowList->PanelWindowCount);
    ++FrmWindowList->PanelWindowCount;
    auto* panel = new QFrame(nullptr);
    panel->setObjectName(QStringLiteral("PanelWindow_") + StrPanelWindowID);
    pLWindow = new QLabel(panel);
    pLWindow->setObjectName(QStringLiteral("LWindow_") + StrPanelWindowID);
    pLWindow->move(26, 4);
    auto* indicator = new TColorfulPanelIg(panel);
    indicator->setObjectName(QStringLiteral("PPanelSbExecIndicator_") + StrPanelWindowID);
    indicator->setGeometry(4, 6, 18, 10);
    indicator->SetColor(QColor(0, 0, 0));
    panel->setFixedHeight(22);
    panel->setProperty("kestrinWindow", QVariant::fromValue<QObject*>(this));
    FrmWindowList->AddPanel(panel);
    pPanelWindow = panel;
    SetPanelCaption(windowTitle(), false);
    pLWindow->show();
    indicator->show();
    panel->setToolTip(windowTitle());
    panel->show();
    UpdatePanelWindowProperty();
    FrmWindowList->SetActivePanel(panel);
    LoadPreferences();
}

bool TFrmMDIChild::IsActiveChild() const
{
    TMainWindow* main = UMainWindow::Get();
    if (!main) return false;
    QMdiSubWindow* active = main->MdiArea()->activeSubWindow();
    return active && active->widget() == this;
}

void TFrmMDIChild::FormActivate()
{
    if (FrmWindowList && pPanelWindow) FrmWindowList->SetActivePanel(pPanelWindow);
    TMainWindow* main = UMainWindow::Get();
    if (!main) return;
    // Commit and Rollback follow the window there (its flag or its session's open transaction).
    main->UpdateMainActionsState(this);
    main->actBreak->setEnabled(FCanBreak);
    main->actExecute->setEnabled(FCanExecute);
    main->actExecuteNonStop->setEnabled(CanExecuteNonStopCurSQL());
    main->actExecuteCurrentSQL->setEnabled(CanExecuteNonStopCurSQL());
    if (auto* memo = qobject_cast<editor::TSyntaxMemo*>(focusWidget())) SetCurrentSynMemo(memo);
}

void TFrmMDIChild::closeEvent(QCloseEvent* e)
{
    if (HasCloseQuery && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool TFrmMDIChild::FormCloseQuery()
{
    if (FCanBreak) {
        if (UFunc::UserQ(QStringLiteral("Script is still executing.\r\nDo you want terminate execution?")))
            BreakSQL();
        return false;
    }
    return CloseSessionWhenCloseWindow();
}

bool TFrmMDIChild::CloseSessionWhenCloseWindow()
{
    WaitForSessionConnect(5000);
    dac::TOraSession* session = OraSession1;
    const bool shared = DM && session == DM->OraSessionMain;
    const bool own = session == OraSessionMdiChild;
    if (session && own) session->OnConnectionLost = nullptr;
    if (!session || !session->Connected() || SessionConnectRunning()) return true;
    if (!ResolveOpenTransaction()) {
        if (own) SetupSessionHandlers();
        return false;
    }
    const bool multi = !(Prefs().Get(Pref::RBDualSession) || Prefs().Get(Pref::RBSingleSession));
    if (multi && !shared) {
        try {
            session->Disconnect();
        } catch (const rtl::Exception&) {
            UFunc::pNull();
        }
    }
    return true;
}

bool TFrmMDIChild::ResolveOpenTransaction()
{
    dac::TOraSession* session = OraSession1;
    if (!session || !session->Connected()) return true;
    try {
        session->Ping();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // Nothing can be committed on a dead connection; the window may go.
        if (FCanCommitRollback)
            UFunc::ShowWarningMsg(QStringLiteral("The database session of the window was lost; "
                                                 "its open transaction was rolled back.\r\n\r\n")
                                  + e.Message());
        SetCanCommitRollback(false);
        return true;
    }
    if (!UFrmMDIChild::SettleOpenTransaction(session, FCanCommitRollback, windowTitle())) return false;
    SetCanCommitRollback(false);
    return true;
}

bool UFrmMDIChild::SettleOpenTransaction(dac::TOraSession* Session, bool KnownOpen, const QString& Caption)
{
    try {
        // The server is asked too, so statements that open a transaction under
        // other codes (LOCK TABLE, ...) are not missed.
        if (!KnownOpen && !Session->InTransaction()) return true;
        switch (Prefs().Get(Pref::CBLogoffWithOpenTransaction)) {
        case 1: Session->Commit(); break;
        case 2: Session->Rollback(); break;
        default:
            switch (UFunc::UserQ_Confirm(QStringLiteral("Commit transaction of ") + Caption + QStringLiteral("?"))) {
            case vcl::mrYes: Session->Commit(); break;
            case vcl::mrNo: Session->Rollback(); break;
            default: return false;
            }
        }
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // A failing commit or rollback keeps the transaction and what holds it open.
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    return true;
}

void TFrmMDIChild::FormClose()
{
    Closing = true;
    if (pPanelWindow) {
        QFrame* panel = pPanelWindow;
        pPanelWindow = nullptr;
        pLWindow = nullptr;
        delete panel;
    }
    if (TMainWindow* main = UMainWindow::Get()) main->UpdateMainActionsState(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Operations

void TFrmMDIChild::ExecuteSQL()
{
    UDM::CheckMainSessionConn_Abort();
    WaitForSessionConnect(-1);
    SetCanExecute(false);
    SetCanBreak(true);
}

void TFrmMDIChild::RunCommand(void (TFrmMDIChild::*Command)())
{
    const QPointer<TFrmMDIChild> self(this);
    ++FRunDepth;
    const auto leave = qScopeGuard([self] {
        if (!self) return;
        --self->FRunDepth;
        if (self->FRunDepth == 0) emit self->RunCommandEnded();
    });
    (this->*Command)();
}

void TFrmMDIChild::ExecuteNonStop() { ExecuteSQL(); }
void TFrmMDIChild::ExecuteCurrentSQL() { ExecuteSQL(); }
void TFrmMDIChild::BreakSQL() {}
void TFrmMDIChild::PrintPage() {}
void TFrmMDIChild::SetStatusBarStatus(const QString&) {}
void TFrmMDIChild::SetStatusBarTimer(double) {}

void TFrmMDIChild::LoadPreferences()
{
    TimerDropDown->setInterval(Prefs().Get(Pref::SECodeAssistantDelay));
}

void TFrmMDIChild::TimerSQLExecuteTimer()
{
    ++InsideTimerTimeSec;
    SetStatusBarTimer(double(InsideTimerTimeSec));
}

// ---------------------------------------------------------------------------------------------
// State

void TFrmMDIChild::SetCanExecute(bool Value)
{
    if (FCanExecute == Value) return;
    FCanExecute = Value;
    if (IsActiveChild()) {
        TMainWindow* main = UMainWindow::Get();
        main->actExecute->setEnabled(Value);
        main->actExecuteNonStop->setEnabled(CanExecuteNonStopCurSQL());
        main->actExecuteCurrentSQL->setEnabled(CanExecuteNonStopCurSQL());
    }
    SetExecutonStatus(Value ? etNoExecute : etExecuting);
}

void TFrmMDIChild::SetCanBreak(bool Value)
{
    if (FCanBreak == Value) return;
    FCanBreak = Value;
    if (IsActiveChild()) {
        TMainWindow* main = UMainWindow::Get();
        main->actBreak->setEnabled(Value);
        main->actCommit->setEnabled(CanEndTransaction());
        main->actRollback->setEnabled(CanEndTransaction());
    }
}

bool TFrmMDIChild::CanEndTransaction() const
{
    // The session is the running call's until it ends: a commit would wait on its lock.
    return FCanCommitRollback && !FCanBreak;
}

void TFrmMDIChild::SetCanCommitRollback(bool Value)
{
    if (OraSession1 && OraSession1->AutoCommit()) Value = false;
    if (FCanCommitRollback == Value) return;
    FCanCommitRollback = Value;
    if (IsActiveChild()) {
        TMainWindow* main = UMainWindow::Get();
        main->actCommit->setEnabled(CanEndTransaction());
        main->actRollback->setEnabled(CanEndTransaction());
    }
}

void TFrmMDIChild::SetNeedSave(bool Value)
{
    if (FNeedSave == Value) return;
    FNeedSave = Value;
    if (PanelStatusbarExecutionIndicator) PanelStatusbarExecutionIndicator->SetNeedSave(Value);
    if (TColorfulPanelIg* p = GetPointerToPPanelSbExecIndicator()) p->SetNeedSave(Value);
    if (TMainWindow* main = UMainWindow::Get()) main->SaveAction->setEnabled(Value);
}

void TFrmMDIChild::SetNeedCompile(bool Value)
{
    if (FNeedCompile == Value) return;
    FNeedCompile = Value;
    if (PanelStatusbarExecutionIndicator) PanelStatusbarExecutionIndicator->SetNeedCompile(Value);
    if (TColorfulPanelIg* p = GetPointerToPPanelSbExecIndicator()) p->SetNeedCompile(Value);
}

void TFrmMDIChild::SetExecutonStatus(TExecutingTypes Value)
{
    if (!FOwner || ExecuteStatus == Value) return;
    ExecuteStatus = Value;
    const TColorfulPanelStateIg state = Value == etExecuting ? cpsExecuting : cpsBasic;
    if (PanelStatusbarExecutionIndicator) PanelStatusbarExecutionIndicator->SetStateIg(state);
    if (TColorfulPanelIg* p = GetPointerToPPanelSbExecIndicator()) p->SetStateIg(state);
}

bool TFrmMDIChild::CanExecuteNonStopCurSQL() const
{
    return FCanExecute && WindowClassName() == QLatin1String("TFrmSQLWindow");
}

void TFrmMDIChild::StartFetchAllRecords()
{
    FetchAllRecordsStarted = true;
    FetchAllRecordsContinue = true;
    SetCanExecute(false);
    SetCanBreak(true);
}

void TFrmMDIChild::SetCurrentSynMemo(editor::TSyntaxMemo* Editor)
{
    // The shared auto-replace and parameter hints serve the editor in use.
    if (DM_Pref) {
        DM_Pref->SyntAutoReplace1->Editor = Editor;
        DM_Pref->ParamCompletion1->Editor = Editor;
    }
    FCurrentSynMemo = Editor;
    PanelDropDownList->SetEditor(Editor);
}

// ---------------------------------------------------------------------------------------------
// Indicators and captions

void TFrmMDIChild::CreateStatusbarExecutionIndicator(QStatusBar* StatusBar)
{
    auto* p = new TColorfulPanelIg(StatusBar);
    p->setObjectName(QStringLiteral("PanelStatusbarExecutionIndicator"));
    // A panel of the bar's own, before the others: drawn beside their texts, never over them.
    p->setFixedSize(18, 10);
    p->SetColor(QColor(0, 0, 0));
    StatusBar->addWidget(p);
    p->show();
    PanelStatusbarExecutionIndicator = p;
}

TColorfulPanelIg* TFrmMDIChild::GetPointerToPPanelSbExecIndicator() const
{
    if (!pPanelWindow) return nullptr;
    return pPanelWindow->findChild<TColorfulPanelIg*>(QStringLiteral("PPanelSbExecIndicator_") + StrPanelWindowID);
}

int TFrmMDIChild::GetPanelIndex() const
{
    return pPanelWindow ? pPanelWindow->y() + pPanelWindow->x() : 0;
}

void TFrmMDIChild::UpdatePanelWindowProperty()
{
    if (!pPanelWindow) return;
    QPalette pal = pPanelWindow->palette();
    pal.setColor(QPalette::Window, vcl::ColorToQColor(FPanelColor == -1 ? vcl::clBtnFace : vcl::TColor(FPanelColor)));
    pPanelWindow->setPalette(pal);
    pPanelWindow->setAutoFillBackground(true);
}

QString TFrmMDIChild::GetTitleSID() const
{
    if (CurrentSID == 0 || !(Prefs().Get(Pref::CBShowSIDWindowTitle))) return QString();
    return QStringLiteral("[") + QString::number(CurrentSID) + QStringLiteral("] ");
}

QString TFrmMDIChild::GetWindowPanelCaptionSID() const
{
    if (CurrentSID == 0 || !(Prefs().Get(Pref::CBShowSIDWindowListCaption))) return QString();
    return QStringLiteral("[") + QString::number(CurrentSID) + QStringLiteral("] ");
}

QString TFrmMDIChild::PanelCaptionText(const QString& ANewCaption)
{
    int start = 0;
    while (start < ANewCaption.size() && ANewCaption.at(start).isSpace()) ++start;
    QString text = ANewCaption.mid(start, 114);
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (text.size() > 110) text = text.left(110) + QStringLiteral(" ...");
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (text.contains(QLatin1String("  "))) text.replace(QLatin1String("  "), QLatin1String(" "));
    return text;
}

void TFrmMDIChild::SetPanelCaption(const QString& ANewCaption, bool AFileName)
{
    const QString text = AFileName ? QFileInfo(QString(ANewCaption).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName()
                                   : PanelCaptionText(ANewCaption);
    auto withoutDash = [](const QString& prefix) {
        const int at = prefix.indexOf(QLatin1String(" - "));
        return at >= 0 && at + 3 == prefix.size() ? prefix.left(at) : prefix;
    };
    if (!text.isEmpty() && text + QStringLiteral(" - ") != sWindowCaptionFull) {
        FPanelCaptionFull = sWindowCaptionFull + text;
        FPanelCaptionShort = sWindowCaptionShort + text;
    } else {
        FPanelCaptionFull = withoutDash(sWindowCaptionFull);
        FPanelCaptionShort = withoutDash(sWindowCaptionShort);
    }
    ResetPanelCaption(true);
    const QString title = AFileName ? GetTitleSID() + sWindowCaptionFull + ANewCaption
                                    : GetTitleSID() + FPanelCaptionFull;
    setWindowTitle(title);
    if (pLWindow) pLWindow->setToolTip(title);
    if (pPanelWindow) pPanelWindow->setToolTip(title);
}

void TFrmMDIChild::ResetPanelCaption(bool AUpdateAppersand)
{
    if (!pLWindow) return;
    QString caption = FrmWindowList && FrmWindowList->ShortText1->isChecked() ? FPanelCaptionShort
                                                                              : FPanelCaptionFull;
    // The list label shows "&" as it is (no mnemonics), so it needs no doubling here.
    Q_UNUSED(AUpdateAppersand);
    pLWindow->setText(GetWindowPanelCaptionSID() + caption);
    pLWindow->adjustSize();
}

void TFrmMDIChild::SetPanelCaptionAbsolute(const QString& ANewCaption)
{
    FPanelCaptionFull = ANewCaption;
    FPanelCaptionShort = ANewCaption;
    setWindowTitle(GetTitleSID() + ANewCaption);
    if (pLWindow) {
        pLWindow->setText(ANewCaption);
        pLWindow->setToolTip(ANewCaption);
        pLWindow->adjustSize();
    }
}
