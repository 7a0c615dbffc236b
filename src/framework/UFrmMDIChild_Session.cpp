// The window's session: which one by the session mode, its connect at creation or
// in the background, its connect and lost-connection work, and the SQL routines on it.

#include "framework/UFrmMDIChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UObjectsOperations.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "core/UPreferences.h"

namespace {

bool IsMainThread()
{
    // A connect left running by a window that closed may end while the application itself goes:
    // there is no main thread's work to do then.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString ConnectText(dac::TOraSession* s)
{
    return s->Username() + QStringLiteral("@") + s->Server();
}

// Background connects not yet seen to their end on the main thread: the program's end waits
// for them, since a connect must not run on while the sessions and the server go away.
struct TPendingConnect {
    QFuture<void> Task;
    std::shared_ptr<TFrmMDIChildConnectState> State;
};
QList<TPendingConnect>& PendingConnects()
{
    static QList<TPendingConnect> pending;
    return pending;
}

void FreeOrphan(TFrmMDIChildConnectState& state)
{
    if (!state.Orphan) return;
    state.Orphan->AfterConnect = nullptr;
    state.Orphan->AfterDisconnect = nullptr;
    state.Orphan->OnConnectionLost = nullptr;
    delete state.Orphan;
    state.Orphan = nullptr;
}

// Binds a query to a session for one call and puts the former session back.
class TBindFor {
public:
    TBindFor(dac::TOraQuery* query, dac::TOraSession* session) : FQuery(query), FOld(query->Session())
    {
        FQuery->Close();
        FQuery->SetSession(session);
    }
    ~TBindFor()
    {
        try {
            FQuery->Close();
        } catch (...) {
            UFunc::pNull();
        }
        FQuery->SetSession(FOld);
    }
    TBindFor(const TBindFor&) = delete;
    TBindFor& operator=(const TBindFor&) = delete;

private:
    dac::TOraQuery* FQuery;
    dac::TOraSession* FOld;
};

} // namespace

void TFrmMDIChild::SetupSessionHandlers()
{
    // Off the main thread (a background connect) the completion runs this work.
    OraSessionMdiChild->AfterConnect = [this](dac::TOraSession*) {
        if (IsMainThread()) OraSessionMdiChildAfterConnect();
    };
    OraSessionMdiChild->AfterDisconnect = [this](dac::TOraSession*) {
        if (IsMainThread()) OraSessionMdiChildAfterDisconnect();
        else QMetaObject::invokeMethod(this, [this] { OraSessionMdiChildAfterDisconnect(); });
    };
    OraSessionMdiChild->OnConnectionLost = [this](dac::TOraSession* s, QObject* c,
                                                  dac::TConnLostCause cause, dac::TRetryMode& mode) {
        OraSessionMdiChildConnectionLost(s, c, cause, mode);
    };
}

dac::TOraSession* TFrmMDIChild::GetSessionLincWithConnectionsModeParam()
{
    if (Prefs().Get(Pref::RBMultiSession)) return OraSessionMdiChild;
    if (DM && Prefs().Get(Pref::RBDualSession)) return DM->OraSessionDual;
    if (DM && Prefs().Get(Pref::RBSingleSession)) return DM->OraSessionMain;
    throw rtl::Exception(QStringLiteral("GetSessionLincWithConnectionsModeParam return nil"));
}

TCreateFormTypeConnect TFrmMDIChild::ConnectOnCreateForm() const
{
    if (!FOwner) return cftNone;
    return UFrmMDIChild::ConnectRuleOfClass(WindowClassName());
}

bool TFrmMDIChild::SessionConnectRunning() const
{
    return FConnectTask.isRunning() || !FSessionConnected;
}

void TFrmMDIChild::SetConnectionsModeParams()
{
    FSessionConnected = true;
    ConnectSctring = QStringLiteral("Not logged on");
    SetSession();
    if (!DM || !DM->OraSessionMain->Connected()) return;
    if (OraSession1 == DM->OraSessionMain) return;
    if (OraSession1 == DM->OraSessionDual && OraSession1->Connected()) {
        ConnectSctring = ConnectText(OraSession1);
        PaintSID();
        return;
    }
    ConnectWindowSession();
}

void TFrmMDIChild::SetSession()
{
    if (DM && OraSession1 == DM->OraSessionMain) {
        TComponentHelper::SetSession(this, DM->OraSessionMain, {OraQueryAsync});
    } else if (DM && OraSession1 == DM->OraSessionDual) {
        TComponentHelper::SetSession(this, DM->OraSessionDual, {OraQueryAsync});
        connect(DM, &TDM::DualSessionConnected, this, [this] {
            CurrentSID = 0;
            PaintSID();
        });
    }
}

void TFrmMDIChild::ConnectWindowSession()
{
    if (!DM || !OraSession1 || OraSession1 == DM->OraSessionMain || OraSession1->Connected()) return;
    if (SessionConnectRunning()) return;
    switch (ConnectOnCreateForm()) {
    case cftImmediately:
        UDM::CopySessionParams(DM->OraSessionMain, OraSession1);
        try {
            OraSession1->Connect();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(QStringLiteral("Oracle connection error:\r\n") + e.Message());
        }
        ConnectSctring = ConnectText(OraSession1);
        break;
    case cftInSecondThread:
        UDM::CopySessionParams(DM->OraSessionMain, OraSession1);
        ConnectSctring = ConnectText(OraSession1);
        RunSecondThreadSessionConnect();
        break;
    case cftNone:
        break;
    }
}

void TFrmMDIChild::RunSecondThreadSessionConnect()
{
    FSessionConnected = false;
    // The date format is read here, on the main thread; the connect applies it.
    UDM::UpdateSessionNLSOptions(OraSession1);
    auto state = std::make_shared<TFrmMDIChildConnectState>();
    FConnectState = state;
    dac::TOraSession* session = OraSession1;
    FConnectTask = QtConcurrent::run([session, state] {
        try {
            session->Connect();
        } catch (const rtl::Exception& e) {
            state->Failed = true;
            state->Error = e.Message();
        } catch (...) {
            state->Failed = true;
            state->Error = QStringLiteral("Unknown error");
        }
    });
    auto* watcher = new QFutureWatcher<void>();
    QPointer<TFrmMDIChild> self(this);
    PendingConnects().append({FConnectTask, state});
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, self, session, state] {
        watcher->deleteLater();
        PendingConnects().removeIf([&state](const TPendingConnect& p) { return p.State == state; });
        if (state->Orphan) {
            // The window closed while the task connected: the session goes now.
            FreeOrphan(*state);
            return;
        }
        if (state->Abandoned || !self) return;
        if (state->Failed) {
            self->FSessionConnected = true;
            emit self->SessionConnectEnded();
            UFunc::ShowErrorMsg(QStringLiteral("Oracle connection error:\r\n") + state->Error);
            return;
        }
        // The after-connect work touches widgets and may show errors: it runs here.
        if (session->Connected()) {
            if (DM && session == DM->OraSessionDual) DM->OraSessionDualAfterConnect();
            else if (self) self->OraSessionMdiChildAfterConnect();
        }
        if (!self) return;
        self->FSessionConnected = true;
        emit self->SessionConnectEnded();
    });
    watcher->setFuture(FConnectTask);
    QCoreApplication::processEvents();
}

void TFrmMDIChild::FinishBackgroundConnects()
{
    QList<TPendingConnect> pending = std::exchange(PendingConnects(), {});
    for (TPendingConnect& p : pending) {
        p.Task.waitForFinished();
        // A completion that comes after this finds nothing left to do.
        p.State->Abandoned = true;
        FreeOrphan(*p.State);
    }
}

void TFrmMDIChild::WaitForSessionConnect(int limitMs)
{
    if (FSessionConnected) return;
    // A second wait from a nested event (a click while waiting) is refused.
    if (FWaitingForSession) throw rtl::EAbort();
    QPointer<TFrmMDIChild> self(this);
    FWaitingForSession = true;
    QEventLoop loop;
    QObject::connect(this, &TFrmMDIChild::SessionConnectEnded, &loop, &QEventLoop::quit);
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer limit;
    if (limitMs >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
    }
    if (!FSessionConnected) loop.exec();
    if (!self) throw rtl::EAbort();
    FWaitingForSession = false;
}

void TFrmMDIChild::OraSessionMdiChildAfterConnect()
{
    CurrentSID = 0;
    UDM::UpdateSessionNLSOptions(OraSession1);
    AfterConnectMDIChild();
    PaintSID();
}

void TFrmMDIChild::OraSessionMdiChildAfterDisconnect()
{
    CurrentSID = 0;
}

void TFrmMDIChild::OraSessionMdiChildConnectionLost(dac::TOraSession* Sender, QObject* Component,
                                                    dac::TConnLostCause ConnLostCause,
                                                    dac::TRetryMode& RetryMode)
{
    // One rule for every session: reads run again, changes only reconnect; the
    // session itself never runs a call again inside an open transaction.
    if (DM) DM->OraSessionMainConnectionLost(Sender, Component, ConnLostCause, RetryMode);
    else RetryMode = dac::rmReconnect;
    // Said in the past: the report may reach the window after the call has ended.
    const QString text = RetryMode == dac::rmReconnectExecute
        ? QStringLiteral("Database session connection was lost; reconnected and the read was run again")
        : RetryMode == dac::rmReconnect
        ? QStringLiteral("Database session connection was lost; reconnected, the statement was not run again")
        : QStringLiteral("Database session connection was lost");
    auto report = [this, text] {
        CurrentSID = 0;
        // Whatever was open is gone with the connection.
        SetCanCommitRollback(false);
        SetStatusBarStatus(text);
    };
    if (IsMainThread()) report();
    else QMetaObject::invokeMethod(this, report);
}

void TFrmMDIChild::AfterConnectMDIChild()
{
    const QString folder = DM ? DM->ProgramFolder : QCoreApplication::applicationDirPath();
    const QString fileName = QDir(folder).filePath(QStringLiteral("AfterConnect.sql"));
    if (!QFileInfo(fileName).isFile()) return;
    try {
        if (OraScriptMDIChild->Session() != OraSession1 && OraSession1 == OraSessionMdiChild)
            OraScriptMDIChild->SetSession(OraSession1);
        OraScriptMDIChild->LoadFromFile(fileName);
        OraScriptMDIChild->Execute();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(QStringLiteral("AfterConnect.sql\r\n\r\n") + e.Message());
    }
}

void TFrmMDIChild::PaintSID()
{
    InitSID(OraSession1);
}

void TFrmMDIChild::InitSID(dac::TOraSession* Session)
{
    if (CurrentSID != 0 || !Session) return;
    TBindFor bind(OraQuery1, Session);
    OraQuery1->SetSQL(UDM::GetOracleVersion() > 9
                          ? QStringLiteral("select userenv('sid') from dual")
                          : QStringLiteral("select sid from v$session where audsid = userenv('SESSIONID')"));
    try {
        OraQuery1->Open();
        if (!OraQuery1->Eof() && OraQuery1->FieldCount() > 0)
            CurrentSID = OraQuery1->Fields().Fields(0)->AsInteger();
    } catch (const rtl::Exception&) {
        UFunc::pNull();
    }
}

// ---------------------------------------------------------------------------------------------
// SQL routines

void TFrmMDIChild::ExecuteSQLCommand(const QString& Command, dac::TOraSession* Session)
{
    dac::TOraSession* session = Session ? Session : OraSession1;
    TBindFor bind(OraQuery1, session);
    OraQuery1->SetSQL(Command);
    try {
        OraQuery1->ExecSQL();
    } catch (const rtl::EOraError& e) {
        UDM::RethrowExplained(e, session);
    }
}

QString TFrmMDIChild::SelectSQLText(const QString& SQL)
{
    QString result;
    OraQuery1->Close();
    OraQuery1->SetSQL(SQL);
    try {
        OraQuery1->Open();
        if (!OraQuery1->Eof() && OraQuery1->FieldCount() > 0) result = OraQuery1->Fields().Fields(0)->AsString();
    } catch (...) {
        OraQuery1->Close();
        throw;
    }
    OraQuery1->Close();
    return result;
}

QString TFrmMDIChild::SelectSQLText(const QString& SQL, const QStringList& Names, const QVariantList& Values,
                                    dac::TOraSession* Session, dac::TOraQuery* Query)
{
    dac::TOraQuery* q = Query ? Query : OraQuery1;
    dac::TOraSession* session = Session ? Session : OraSession1;
    if (!FOwner && DM) session = DM->OraSessionMain;
    TBindFor bind(q, session);
    q->SetSQL(SQL);
    UDM::SetQueryParams(q, Names, Values);
    try {
        q->Open();
    } catch (const rtl::EOraError& e) {
        UDM::RethrowExplained(e, session);
    }
    return !q->Eof() && q->FieldCount() > 0 ? q->Fields().Fields(0)->AsString() : QString();
}

QString TFrmMDIChild::SelectSQLTextFull(const QString& SQL, const QStringList& Names, const QVariantList& Values,
                                        const QString& Separator, dac::TOraQuery* Query)
{
    dac::TOraQuery* q = Query ? Query : OraQuery1;
    TBindFor bind(q, q->Session());
    q->SetSQL(SQL);
    UDM::SetQueryParams(q, Names, Values);
    q->Open();
    QString result;
    for (q->First(); !q->Eof(); q->Next()) result += Separator + q->Fields().Fields(0)->AsString();
    return result.mid(Separator.size());
}

QString TFrmMDIChild::GetObjectScriptText(const QString& ObjType, const QString& Owner, const QString& Name,
                                          const QString& DBLink)
{
    if (ObjType.isEmpty() || Owner.isEmpty() || Name.isEmpty() || !DM) return QString();
    dac::TOraQuery* q = ObjType == QLatin1String("PACKAGE") || ObjType == QLatin1String("PACKAGE BODY")
                            ? DM->Q_PackageScripts
                            : OraQuery1;
    QString sql;
    QStringList names;
    QVariantList values;
    const bool other = Owner != DM->User || !DBLink.isEmpty();
    if (other) {
        sql = DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceText"));
        names = {QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")};
        values = {ObjType, Owner, Name, DBLink};
    } else {
        sql = DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceTextUser"));
        names = {QStringLiteral("t"), QStringLiteral("n")};
        values = {ObjType, Name};
    }
    QString text = SelectSQLTextFull(sql, names, values, QString(), q);
    if (text.isEmpty() && UseDBAViews.GetDBA_Source_available()) {
        QString dbaSql = DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceText"));
        dbaSql.replace(QLatin1String("all_source"), QLatin1String("dba_source"));
        try {
            text = SelectSQLTextFull(dbaSql,
                                     {QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("n"),
                                      QStringLiteral("DBLink")},
                                     {ObjType, Owner, Name, DBLink}, QString(), q);
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            // A user without the privilege reads the ALL view from now on.
            if (e.Message().contains(QLatin1String("ORA-00942"))) UseDBAViews.FDBA_Source_available = false;
            text.clear();
        }
    }
    if (text.isEmpty()) return QString();
    if (ObjType != QLatin1String("JAVA SOURCE")) text.remove(0, ObjType.size());
    const QString prefix = UObjectsOperations::NeedAddOwner(Owner) ? Owner : QString();
    return UObjectsOperations::GetFullCreateOrReplaceScript(ObjType, prefix, Name, text);
}

void TFrmMDIChild::GetErrors(db::TMemTableEh* Table, editor::TSyntaxMemo* Editor, const QString& ObjType,
                             const QString& Owner, const QString& Name, dac::TOraSession* Session)
{
    if (!DM) return;
    QString sql = DM->TS->TextsCollection()->GetText(UDM::GetOracleVersion() > 9 ? QStringLiteral("GetErrors")
                                                               : QStringLiteral("GetErrorsOra9"));
    if (Owner != DM->User) {
        sql.replace(QLatin1String("&owner"), QLatin1String("owner = :o and "));
        sql.replace(QLatin1String("sys.&view_errors"), QLatin1String("sys.all_errors"));
    } else {
        sql.replace(QLatin1String("&owner"), QString());
        sql.replace(QLatin1String("sys.&view_errors"), QLatin1String("sys.user_errors"));
    }
    TBindFor bind(OraQuery1, Session ? Session : OraQuery1->Session());
    OraQuery1->SetSQL(sql);
    OraQuery1->ParamByName(QStringLiteral("t"))->SetAsString(ObjType);
    if (dac::TOraParam* o = OraQuery1->FindParam(QStringLiteral("o"))) o->SetAsString(Owner);
    OraQuery1->ParamByName(QStringLiteral("n"))->SetAsString(Name);
    try {
        OraQuery1->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    const int shift = Editor && ObjType == QLatin1String("TRIGGER") && !OraQuery1->Eof() ? TriggerLineShift(Editor) : 0;
    TMemTableEhHelper::LoadFromDS(Table, OraQuery1);
    for (Table->First(); !Table->Eof(); Table->Next()) {
        Table->Edit();
        db::TField* attr = Table->FieldByName(QStringLiteral("ATTRIBUTE"));
        attr->SetAsString(attr->AsString().toLower());
        if (shift) {
            db::TField* line = Table->FieldByName(QStringLiteral("LINE"));
            line->SetAsInteger(line->AsInteger() + shift);
        }
        Table->Post();
    }
    Table->First();
}

int TFrmMDIChild::TriggerLineShift(editor::TSyntaxMemo* Editor)
{
    // Comments and quoted text are blanked (line breaks kept), so only the
    // keywords of the code itself are found.
    QString text = Editor->Text();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        int end = -1;
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0) end = text.size();
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? text.size() : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = text.indexOf(c, i + 1);
            end = end < 0 ? text.size() : end + 1;
        }
        if (end < 0) continue;
        for (int k = i; k < end; ++k)
            if (text.at(k) != QLatin1Char('\n') && text.at(k) != QLatin1Char('\r')) text[k] = QLatin1Char(' ');
        i = end - 1;
    }
    auto first = [&](const QString& word) {
        for (int from = 1;;) {
            const int at = UFunc::FindText(text, word, false, true, from);
            if (at < 0) return -1;
            if (at > 1) return at;
            from = at + 1;
        }
    };
    const int declare = first(QStringLiteral("declare"));
    const int begin = first(QStringLiteral("begin"));
    int pos = declare;
    if (pos < 0 || (begin >= 0 && begin < pos)) pos = begin;
    if (pos < 0) return 0;
    return int(text.left(pos - 1).count(QLatin1Char('\n')));
}
