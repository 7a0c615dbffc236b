// Compiling a program window's unit: the protection level, the session, the
// specification and body texts, the error grids and the jump to an error.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QScopeGuard>
#include <QTabWidget>
#include <QThread>
#include <memory>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UParse.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "plsql/UFrmProcWindow.h"

namespace {
const QString kCancelled = QStringLiteral("ORA-01013: user requested cancel of current operation");

// What the compile worker hands back after its end.
struct TCompileTask {
    std::atomic<bool> Done{false};
    QString ErrorMessage;
};

bool IsErrorRow(db::TMemTableEh* t)
{
    return t->FieldByName(QStringLiteral("ATTRIBUTE"))->AsString().compare(QLatin1String("error"), Qt::CaseInsensitive)
           == 0;
}
} // namespace

bool TFrmProcWindow::CheckProgExecPermission()
{
    return UMainWindow::ExecPermitted(UMainWindow::Get() ? UMainWindow::Get()->ActiveConnectionSettings.ProtExecProgWnd : 0);
}

QString TFrmProcWindow::CompileText(const QString& Text)
{
    QString t = Text;
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    if (t.size() >= 3 && t.back() == QLatin1Char('/')
        && (t.at(t.size() - 2) == QLatin1Char('\r') || t.at(t.size() - 2) == QLatin1Char('\n')))
        return t.left(t.size() - 1);
    return Text;
}

bool TFrmProcWindow::ExistSecondScript() const
{
    return PageControl1->isTabVisible(1) && !SynMemo2->Text().trimmed().isEmpty();
}

void TFrmProcWindow::ChooseSessionForExecute()
{
    FCompileInBackground = Prefs().Get(Pref::CBProcWindowCompileInBackground);
}

QString TFrmProcWindow::ExecuteScriptInThread(const QString& Text)
{
    if (!DM) return QString();
    OraSQLSrc->SetParamCheck(false);
    OraSQLSrc->SetSQL(CompileText(Text));
    if (!FCompileInBackground) {
        // On the window's own session, the window waiting for the call.
        OraSQLSrc->SetSession(OraSession1);
        try {
            OraSQLSrc->Execute();
            return OraSQLSrc->LastWarning().IsSet() ? OraSQLSrc->LastWarning().Message : QString();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
    }
    dac::TOraSession* dop = DM->OraSessionMainDop;
    OraSQLSrc->SetSession(dop);
    // The main session's logon as it is now, for the worker to log the secondary session on with.
    auto logon = std::make_shared<dac::TOraSession>();
    UDM::CopySessionParams(DM->OraSessionMain, logon.get());
    const QString edition = DM->SessionEdition;
    auto task = std::make_shared<TCompileTask>();
    QMutex* lock = &DM->DopSessionLock();
    dac::TOraSQL* sql = OraSQLSrc;
    std::atomic<bool>* broken = &FBreakRequested;
    QThread* worker = QThread::create([task, lock, dop, logon, edition, sql, broken] {
        const auto done = qScopeGuard([task] { task->Done = true; });
        // A Break ends the wait for the session as it ends the call.
        while (!lock->tryLock(20))
            if (*broken) {
                task->ErrorMessage = kCancelled;
                return;
            }
        const auto release = qScopeGuard([lock] { lock->unlock(); });
        try {
            // The session may be down (the background load leaves it so) or logged on by the
            // logon dialog's Test as someone else: a unit goes only to the main session's schema.
            if (!dop->Connected() || dop->Username() != logon->Username() || dop->Server() != logon->Server()
                || dop->HomeName() != logon->HomeName()) {
                dop->Disconnect();
                UDM::CopySessionParams(logon.get(), dop);
                dop->Connect();
                if (!edition.isEmpty()) dop->ExecSQL(QStringLiteral("ALTER SESSION SET EDITION = ") + edition);
            }
            if (*broken) throw rtl::Exception(kCancelled);
            sql->Execute();
            if (sql->LastWarning().IsSet()) task->ErrorMessage = sql->LastWarning().Message;
        } catch (const rtl::Exception& e) {
            task->ErrorMessage = e.Message();
        } catch (const std::exception& e) {
            task->ErrorMessage = QString::fromUtf8(e.what());
        }
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!task->Done) loop.exec();
    worker->wait();
    delete worker;
    return task->ErrorMessage;
}

void TFrmProcWindow::RunCompileText(editor::TSyntaxMemo* Memo, QWidget* Tab)
{
    const QString error = ExecuteScriptInThread(Memo->Text());
    if (error.isEmpty()) return;
    bOKExec = false;
    PageControl1->setCurrentWidget(Tab);
    SetStatusBarStatus(QString());
    // Compile errors go to the grids only; anything else is shown with the server's text,
    // but for the user's own Break.
    if (FBreakRequested) return;
    if ((!error.contains(QLatin1String("ORA-24344")) && !error.contains(QLatin1String("PLS-")))
        || error.contains(QLatin1String("ORA-06545")))
        UFunc::ShowErrorMsg(error);
}

void TFrmProcWindow::ExecuteSQL()
{
    if (FCompiling || !CheckProgExecPermission()) return;
    TFrmMDIChildWithScript::ExecuteSQL();
    FCompiling = true;
    FBreakRequested = false;
    const auto idle = qScopeGuard([this] {
        FCompiling = false;
        SetCanExecute(true);
        SetCanBreak(false);
    });
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    // 4, 5.
    if (Prefs().Get(Pref::CBCheckForUpdatesBeforeCompiling) && !MergeCode()) {
        SetStatusBarStatus(QString());
        return;
    }
    ChooseSessionForExecute();
    bOKExec = true;
    SetStatusBarStatus(QStringLiteral("Executing..."));
    MT_Err1->EmptyTable();
    MT_Err2->EmptyTable();
    ShowErrorGrids();
    QElapsedTimer timer;
    timer.start();
    // 7, 8: the specification, then the body only when the specification compiled.
    // An empty specification tab has nothing to send.
    bFGMustCompileSpec = !SynMemo1->Text().trimmed().isEmpty() && MustCompileSpecific();
    if (bFGMustCompileSpec) RunCompileText(SynMemo1, TabSheet1);
    bFGMustCompileBody = bOKExec && PageControl1->isTabVisible(1) && !SynMemo2->Text().trimmed().isEmpty();
    if (bFGMustCompileBody) RunCompileText(SynMemo2, TabSheet2);
    // 9, 10: what the database holds now, and the unit the text names.
    SourceCode1 = SynMemo1->Text();
    SourceCode2 = SynMemo2->Text();
    const TOraObjectIg parsed = UParse::GetOraObjectIgFromScript(SourceCode1, false);
    if (parsed.ObjectType != igUnknown && !parsed.ObjectName.isEmpty()) {
        FObjectOwner = parsed.ObjectOwner.isEmpty() ? (DM ? DM->User : FObjectOwner) : parsed.ObjectOwner;
        FObjectName = parsed.ObjectName;
        FObjectType = UObjectTypes::GetIgObjectCommon(parsed.ObjectType, ExistSecondScript());
        FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(parsed.ObjectType);
    }
    // 11: a failing recompile is shown, and the rest still runs.
    if (bOKExec && Prefs().Get(Pref::CBAddDebugInfoWhenCompiling)) {
        try {
            CompileWithDebug();
        } catch (const rtl::EAbort&) {
        }
    }
    // 12, 13.
    CheckForJavaSource();
    ShowError12();
    if (!UObjectsOperations::RefreshObjectState(FObjectType, FObjectOwner, FObjectName, HaveErrors()))
        UObjectsOperations::RefreshObjectType(FObjectType);
    // 14-16.
    bNewObject = false;
    SetErrorLine(SynMemo1, -1);
    SetErrorLine(SynMemo2, -1);
    if (FBreakRequested) SetStatusBarStatus(QStringLiteral("Execution was cancelled by user"));
    else if (bOKExec)
        SetStatusBarStatus(QStringLiteral("Done in %1 seconds").arg(QLocale().toString(timer.elapsed() / 1000.0)));
    if (!bReadOnly) {
        InitCaptionInfo();
        SetPanelCaption(QStringLiteral("Edit ") + FObjectTypeStr.toLower() + QLatin1Char(' ')
                            + UObjectsOperations::GetFullVariantObjName(FObjectOwner, FObjectName, QString()),
                        false);
    }
    // 17, 18.
    SynMemo1->MarkLinesSaved();
    if (PageControl1->isTabVisible(1)) SynMemo2->MarkLinesSaved();
    RefreshNotFullCompile(true);
    SetNeedCompile(false);
}

void TFrmProcWindow::BreakSQL()
{
    TFrmMDIChildWithScript::BreakSQL();
    if (!FCompiling) return;
    FBreakRequested = true;
    OraSQLSrc->BreakExec();
    SetCanExecute(true);
    SetCanBreak(false);
    SetStatusBarStatus(QStringLiteral("Execution was cancelled by user"));
}

// ---- the unchanged specification

QString TFrmProcWindow::SpecDateSQL() const
{
    const QString t = FObjectType == igPackage ? QStringLiteral("PACKAGE") : QStringLiteral("TYPE");
    if (DM && FObjectOwner == DM->User)
        return QStringLiteral("select object_type, last_ddl_time from SYS.USER_OBJECTS where object_name = :n "
                              "and object_type = '%1' order by 1").arg(t);
    return QStringLiteral("select object_type, last_ddl_time from SYS.ALL_OBJECTS where owner = :o and "
                          "object_name = :n and object_type = '%1' order by 1").arg(t);
}

bool TFrmProcWindow::SpecDate(QString& Date)
{
    if (!DM) return false;
    dac::TOraQuery* q = DM->OraQuery1;
    const auto close = qScopeGuard([q] { TDataSetHelper::CloseSafe(q); });
    try {
        q->Close();
        q->SetSQL(SpecDateSQL());
        if (dac::TOraParam* o = q->FindParam(QStringLiteral("o"))) o->SetAsString(FObjectOwner);
        q->ParamByName(QStringLiteral("n"))->SetAsString(FObjectName);
        q->Open();
        q->Last();
        if (q->RecordCount() != 1) return false;
        Date = q->FieldByName(QStringLiteral("LAST_DDL_TIME"))->AsString();
        return true;
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception&) {
        // The rule only saves a compile; without the date the specification is sent.
        return false;
    }
}

bool TFrmProcWindow::MustCompileSpecific()
{
    if (!NotFullCompile.Enabled || !PageControl1->isTabVisible(1) || SynMemo1->Text().isEmpty()
        || SynMemo2->Text().isEmpty())
        return true;
    if ((FObjectType != igPackage && FObjectType != igType) || FObjectOwner.isEmpty() || FObjectName.isEmpty())
        return true;
    if (NotFullCompile.ObjOwner != FObjectOwner || NotFullCompile.ObjName != FObjectName
        || NotFullCompile.ObjType != FObjectTypeStr || SynMemo1->Text() != SourceCode1)
        return true;
    QString date;
    return !(SpecDate(date) && date == NotFullCompile.SpecDate);
}

void TFrmProcWindow::RefreshNotFullCompile(bool OnlyWhenEnabled)
{
    if (OnlyWhenEnabled && !NotFullCompile.Enabled) return;
    NotFullCompile.Enabled = (FObjectType == igPackage || FObjectType == igType) && PageControl1->isTabVisible(0)
                             && PageControl1->isTabVisible(1) && !SourceCode1.isEmpty() && !SourceCode2.isEmpty()
                             && !FObjectOwner.isEmpty() && !FObjectName.isEmpty();
    if (!NotFullCompile.Enabled) return;
    NotFullCompile.ObjOwner = FObjectOwner;
    NotFullCompile.ObjName = FObjectName;
    NotFullCompile.ObjType = FObjectTypeStr;
    NotFullCompile.Enabled = SpecDate(NotFullCompile.SpecDate);
}

// ---- debug information

void TFrmProcWindow::CompileWithDebug()
{
    const bool named = !FObjectOwner.isEmpty() && !FObjectName.isEmpty();
    const auto send = [](const QString& type, const QString& owner, const QString& name) {
        UDM::ExecuteSQLCommandDM_Safe(UFunc::GetReCompileObjectScript(type, owner, name, true));
    };
    if (bFGMustCompileSpec && bFGMustCompileBody && FObjectTypeStr == QLatin1String("PACKAGE") && named) {
        send(QStringLiteral("PACKAGE "), FObjectOwner, FObjectName);
        return;
    }
    if (bFGMustCompileSpec && !FObjectTypeStr.isEmpty() && named) send(FObjectTypeStr, FObjectOwner, FObjectName);
    if (bFGMustCompileBody && !FObjectType2Str.isEmpty() && named) send(FObjectType2Str, FObjectOwner, FObjectName);
}

void TFrmProcWindow::mAdddebuginformation1Click()
{
    if (FObjectTypeStr.isEmpty() || FObjectOwner.isEmpty() || FObjectName.isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Please Compile before add debug information."));
        return;
    }
    // A failing recompile is shown; the grids still show what the server holds after it.
    const auto reload = qScopeGuard([this] { ShowError12(); });
    CompileWithDebug();
}

// ---- errors

void TFrmProcWindow::ShowError12()
{
    if (FObjectName.isEmpty()) return;
    if (!PageControl1->isTabVisible(1)) {
        ShowError1();
        ShowErrorGrids();
        return;
    }
    QString sql = DM->TS->TextsCollection()->GetText(UDM::GetOracleVersion() > 9 ? QStringLiteral("GetErrors2")
                                                                                : QStringLiteral("GetErrors2Ora9"));
    const bool other = FObjectOwner != DM->User;
    sql.replace(QLatin1String("&owner"), other ? QStringLiteral("owner = :o and ") : QString());
    sql.replace(QLatin1String("sys.&view_errors"), other ? QStringLiteral("sys.all_errors") : QStringLiteral("sys.user_errors"));
    dac::TOraQuery* q = OraQuery1;
    q->Close();
    q->SetSQL(sql);
    q->MacroByName(QStringLiteral("t1"))->SetValue(QLatin1Char('\'') + FObjectTypeStr + QLatin1Char('\''));
    q->MacroByName(QStringLiteral("t2"))->SetValue(QLatin1Char('\'') + FObjectType2Str + QLatin1Char('\''));
    if (dac::TOraParam* o = q->FindParam(QStringLiteral("o"))) o->SetAsString(FObjectOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(FObjectName);
    try {
        q->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    MT_Err1->EmptyTable();
    MT_Err2->EmptyTable();
    for (q->First(); !q->Eof(); q->Next()) {
        db::TMemTableEh* t = q->FieldByName(QStringLiteral("T"))->AsInteger() == 1 ? MT_Err1 : MT_Err2;
        t->Append();
        for (const char* f : {"ATTRIBUTE", "LINE", "POSITION", "TEXT"})
            t->FieldByName(QLatin1String(f))->SetValue(q->FieldByName(QLatin1String(f))->Value());
        t->Post();
    }
    q->Close();
    MT_Err1->First();
    MT_Err2->First();
    ShowErrorGrids();
}

void TFrmProcWindow::ShowError1()
{
    if (!FObjectName.isEmpty()) GetErrors(MT_Err1, SynMemo1, FObjectTypeStr, FObjectOwner, FObjectName);
}

void TFrmProcWindow::ShowErrorGrids()
{
    for (auto [grid, table] : {std::pair{DBGridErr1, MT_Err1}, std::pair{DBGridErr2, MT_Err2}}) {
        const bool rows = !table->IsEmpty();
        grid->setVisible(rows);
        if (rows) grid->OptimizeAllColsWidth();
    }
}

bool TFrmProcWindow::HaveErrors() const
{
    for (db::TMemTableEh* t : {MT_Err1, MT_Err2}) {
        bool found = false;
        const int at = t->RecNo();
        for (t->First(); !found && !t->Eof(); t->Next()) found = IsErrorRow(t);
        if (!t->IsEmpty()) t->SetRecNo(at);
        if (found) return true;
    }
    return false;
}

void TFrmProcWindow::JumpToError(grid::TDBGridEh* Grid)
{
    db::TMemTableEh* t = Grid == DBGridErr1 ? MT_Err1 : MT_Err2;
    if (t->IsEmpty()) return;
    editor::TSyntaxMemo* memo = Grid == DBGridErr1 ? SynMemo1 : SynMemo2;
    if (memo == SynMemo2 && t->FieldByName(QStringLiteral("TEXT"))->AsString().startsWith(QLatin1String("PLS-00323"))) {
        memo = SynMemo1;
        PageControl1->setCurrentWidget(TabSheet1);
    }
    db::TField* line = t->FieldByName(QStringLiteral("LINE"));
    db::TField* pos = t->FieldByName(QStringLiteral("POSITION"));
    editor::TPoint caret = memo->CaretPos();
    if (!line->IsNull()) caret.Y = line->AsInteger() - 1;
    if (!pos->IsNull()) caret.X = pos->AsInteger() - 1;
    memo->SetCaretPos(caret);
    SetErrorLine(memo, memo->CaretPos().Y + 1);
    memo->setFocus();
    ChangeSMSQLWinCaretPosition(memo);
}
