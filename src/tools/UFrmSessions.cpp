#include "tools/UFrmSessions.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tools/UAWRQueryWorker.h"

namespace {

// The height (or width) of the detail tabs while "Hide" is active: the tab row alone.
constexpr int kHiddenDetail = 26;

QToolButton* NewButton(QToolBar* bar, const char* name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

grid::TDBGridEh* NewDetailGrid(QWidget* page, const char* name, db::TDataSource* source)
{
    auto* g = new grid::TDBGridEh(page);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(source);
    g->SetReadOnly(true);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(g);
    return g;
}

// A value of the list as the statements take it: a whole number as its digits, never in the
// grouped display format.
QString StatementText(db::TField* field)
{
    const QVariant v = field->Value();
    bool whole = false;
    const qlonglong n = v.toLongLong(&whole);
    return whole ? QString::number(n) : field->AsString();
}

} // namespace

TFrmSessions::TFrmSessions(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Sessions"))
{
    setObjectName(QStringLiteral("FrmSessions"));
    setWindowTitle(QStringLiteral("Sessions"));
    resize(900, 560);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    tbarSessions = new QToolBar(this);
    tbarSessions->setObjectName(QStringLiteral("tbarSessions"));
    tbRefresh = NewButton(tbarSessions, "tbRefresh", QStringLiteral("Refresh (F5)"));
    tbKill = NewButton(tbarSessions, "tbKill", QStringLiteral("Kill Sessions"));
    main->addWidget(tbarSessions);

    MT_Sessions = new db::TMemTableEh(this);
    MT_Sessions->setObjectName(QStringLiteral("MT_Sessions"));
    DS_Sessions = new db::TDataSource(this);
    DS_Sessions->SetDataSet(MT_Sessions);
    SplitterSessions = new QSplitter(Qt::Vertical, this);
    SplitterSessions->setObjectName(QStringLiteral("SplitterSessions"));
    SplitterSessions->setChildrenCollapsible(false);
    DBGridSesseions = new grid::TDBGridEh(SplitterSessions);
    DBGridSesseions->setObjectName(QStringLiteral("DBGridSesseions"));
    DBGridSesseions->SetDataSource(DS_Sessions);
    DBGridSesseions->SetReadOnly(true);
    DBGridSesseions->SetOptions((DBGridSesseions->Options() | grid::dgMultiSelect) & ~grid::dgEditing);

    PCSessionInfo = new QTabWidget(SplitterSessions);
    PCSessionInfo->setObjectName(QStringLiteral("PCSessionInfo"));
    TSHide = new QWidget;
    TSHide->setObjectName(QStringLiteral("TSHide"));
    TSSQLText = new QWidget;
    TSSQLText->setObjectName(QStringLiteral("TSSQLText"));
    PCSessionInfo->addTab(TSHide, QStringLiteral("Hide"));
    PCSessionInfo->addTab(TSSQLText, QStringLiteral("SQL Text"));
    FSQLText = std::make_shared<dac::TOraQuery>();
    QSQLText = FSQLText.get();
    QSQLText->setObjectName(QStringLiteral("QSQLText"));
    QSQLText->SetSQL(QStringLiteral("select sql_text from v$sqltext_with_newlines\n"
                                    "where address = hextoraw(:sql_address)\n"
                                    "and hash_value = :sql_hash_value\n"
                                    "order by piece"));
    QSQLText->ParamByName(QStringLiteral("sql_address"))->SetDataType(db::ftString);
    QSQLText->ParamByName(QStringLiteral("sql_hash_value"))->SetDataType(db::ftString);
    QSQLText->SetFetchAll(true);
    DS_SQLText = new db::TDataSource(this);
    DBGridSQLText = NewDetailGrid(TSSQLText, "DBGridSQLText", DS_SQLText);
    main->addWidget(SplitterSessions, 1);

    FSessions = std::make_shared<dac::TOraQuery>();
    QSessions = FSessions.get();
    QSessions->setObjectName(QStringLiteral("QSessions"));
    QSessions->Options().RawAsString = true;
    QSessions->SetFetchAll(true);
    FKill = std::make_shared<dac::TOraQuery>();

    const auto click = [this](QToolButton* b, void (TFrmSessions::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(tbRefresh, &TFrmSessions::tbRefreshClick);
    click(tbKill, &TFrmSessions::tbKillClick);
    connect(PCSessionInfo, &QTabWidget::currentChanged, this,
            [this](int index) { vcl::RunHandled(this, [this, index] { PCSessionInfoChange(index); }); });
    // The list's refresh waits for the background connect of the window's session.
    connect(this, &TFrmMDIChild::SessionConnectEnded, this, [this] {
        if (!FRefreshAfterConnect) return;
        FRefreshAfterConnect = false;
        vcl::RunHandled(this, [this] { Refresh(); });
    });
    MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };

    sWindowCaptionFull = QStringLiteral("Sessions - ");
    sWindowCaptionShort = QStringLiteral("SS - ");
    FormCreate();
    SetCanExecute(false);
    PCSessionInfo->setCurrentWidget(TSHide);
    SplitterSessions->setSizes({height() - kHiddenDetail, kHiddenDetail});
    LoadPreferences();
}

TFrmSessions::~TFrmSessions()
{
    MT_Sessions->AfterScroll = nullptr;
    // A statement still running on its worker is broken; the worker keeps its query until then.
    for (const auto& q : {FSessions, FSQLText, FKill})
        if (q->Session()) q->Session()->BreakExec(q.get());
}

void TFrmSessions::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridSesseions);
    UPreferences::LoadGridPreferences(DBGridSQLText);
}

void TFrmSessions::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        vcl::RunHandled(this, [this] { tbRefreshClick(); });
        return;
    }
    TFrmMDIChild::keyPressEvent(e);
}

void TFrmSessions::tbRefreshClick()
{
    // A refresh under way, a kill going on or its question open: this one is not needed.
    if (FRefreshing || FKilling || FAsking) return;
    if (!FSessionConnected) {
        FRefreshAfterConnect = true;
        return;
    }
    Refresh();
}

void TFrmSessions::Refresh()
{
    FRememberedSid = MT_Sessions->Active() && !MT_Sessions->IsEmpty() ? MT_Sessions->FieldByName(QStringLiteral("SID"))->Value()
                                                                       : QVariant(-10000);
    MT_Sessions->Close();
    MT_SessionsAfterScroll();
    UDM::CheckMainSessionConn_Abort();
    QSessions->SetSession(OraSession1);
    QSessions->SetSQL(QStringLiteral("select * from v$session where username is not null order by username, sid"));
    FRefreshing = true;
    DBGridSesseions->StartLoadingStatus();
    UAWRQueryWorker::Open(this, FSessions, {}, [this](const QString& error) {
        vcl::RunHandled(this, [this, error] { RefreshEnded(error); });
    });
}

void TFrmSessions::RefreshEnded(const QString& error)
{
    FRefreshing = false;
    DBGridSesseions->FinishLoadingStatus();
    const int recNo = std::exchange(FRecNoAfterRefresh, -1);
    if (!error.isEmpty()) {
        if (error.startsWith(QLatin1String("ORA-00942")))
            UFunc::ShowErrorMsg(QStringLiteral("To view session information you must have access to the v$session view."));
        UFunc::ShowErrorMsg(error);
        return;
    }
    MT_Sessions->AfterScroll = nullptr;
    // The rows chosen before are other records now.
    DBGridSesseions->SelectedRows().Clear();
    MT_Sessions->DisableControls();
    try {
        // The list takes the query's columns as they come, so a column the server lacks is absent.
        MT_Sessions->FieldDefs().Clear();
        const db::TFieldDefs& defs = QSessions->FieldDefs();
        for (int i = 0; i < defs.Count(); ++i) {
            db::TFieldDef& d = MT_Sessions->FieldDefs().Add(defs[i].Name, defs[i].DataType, defs[i].Size);
            d.Precision = defs[i].Precision;
            d.Scale = defs[i].Scale;
        }
        MT_Sessions->CreateDataSet();
        MT_Sessions->LoadFromDataSet(QSessions, -1, db::lmCopy);
        QSessions->Close();
        MT_Sessions->First();
        if (recNo > 0 && recNo <= MT_Sessions->RecordCount()) MT_Sessions->SetRecNo(recNo);
        else MT_Sessions->Locate(QStringLiteral("SID"), FRememberedSid);
    } catch (...) {
        MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
        MT_Sessions->EnableControls();
        throw;
    }
    MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
    MT_Sessions->EnableControls();
    MT_SessionsAfterScroll();
}

void TFrmSessions::MT_SessionsAfterScroll()
{
    if (!MT_Sessions->Active() || MT_Sessions->IsEmpty()) {
        if (!FDetailLoading) {
            DS_SQLText->SetDataSet(nullptr);
            QSQLText->Close();
        }
        return;
    }
    LoadDetail();
}

void TFrmSessions::LoadDetail()
{
    if (PCSessionInfo->currentWidget() != TSSQLText) return;
    // The query belongs to the worker until it comes back; it is read again then.
    if (FDetailLoading) {
        FDetailAgain = true;
        return;
    }
    DS_SQLText->SetDataSet(nullptr);
    QSQLText->Close();
    db::TField* address = MT_Sessions->FindField(QStringLiteral("SQL_ADDRESS"));
    db::TField* hash = MT_Sessions->FindField(QStringLiteral("SQL_HASH_VALUE"));
    QSQLText->ParamByName(QStringLiteral("sql_address"))->SetAsString(address ? address->AsString() : QString());
    QSQLText->ParamByName(QStringLiteral("sql_hash_value"))->SetAsString(hash ? StatementText(hash) : QString());
    QSQLText->SetSession(OraSession1);
    FDetailLoading = true;
    UAWRQueryWorker::Open(this, FSQLText, {}, [this](const QString& error) {
        FDetailLoading = false;
        if (std::exchange(FDetailAgain, false) && MT_Sessions->Active() && !MT_Sessions->IsEmpty()) {
            vcl::RunHandled(this, [this] { LoadDetail(); });
            return;
        }
        if (!error.isEmpty()) {
            vcl::RunHandled(this, [this, error] { UFunc::ShowErrorMsg(error + QStringLiteral("\n\n") + QSQLText->SQL()); });
            return;
        }
        DS_SQLText->SetDataSet(QSQLText);
    });
}

void TFrmSessions::PCSessionInfoChange(int index)
{
    const bool fromHide = FPreviousTab == 0 && index != 0;
    FPreviousTab = index;
    const int total = SplitterSessions->height();
    if (fromHide) SplitterSessions->setSizes({total - height() / 2, height() / 2});
    else if (index == 0) SplitterSessions->setSizes({total - kHiddenDetail, kHiddenDetail});
    MT_SessionsAfterScroll();
}

void TFrmSessions::tbKillClick()
{
    if (FKilling || FAsking || FRefreshing || !MT_Sessions->Active() || MT_Sessions->IsEmpty()) return;
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // The pairs are read before the question, so what is asked about is what is killed.
    std::vector<TKillTarget> targets;
    QStringList lines;
    const auto take = [&] {
        const auto text = [this](const char* name) {
            db::TField* f = MT_Sessions->FindField(QLatin1String(name));
            return f ? StatementText(f) : QString();
        };
        targets.push_back({text("SID"), text("SERIAL#")});
        lines << QStringLiteral("SID %1, SERIAL# %2, USERNAME %3, MACHINE %4")
                     .arg(text("SID"), text("SERIAL#"), text("USERNAME"), text("MACHINE"));
    };
    const grid::TBMListEh& selected = DBGridSesseions->SelectedRows();
    const int recNo = MT_Sessions->RecNo();
    if (selected.Count() > 0) {
        const db::TBookmark current = MT_Sessions->GetBookmark();
        MT_Sessions->AfterScroll = nullptr;
        MT_Sessions->DisableControls();
        // The list's order, not the order of selecting.
        std::vector<std::pair<int, db::TBookmark>> rows;
        for (int i = 0; i < selected.Count(); ++i) {
            MT_Sessions->GotoBookmark(selected[i]);
            rows.emplace_back(MT_Sessions->RecNo(), selected[i]);
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [no, bookmark] : rows) {
            MT_Sessions->GotoBookmark(bookmark);
            take();
        }
        MT_Sessions->GotoBookmark(current);
        MT_Sessions->EnableControls();
        MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
    } else {
        take();
    }
    FAsking = true;
    const bool yes = UFunc::UserQ(QStringLiteral("Do you really want to kill selected session") + (selected.Count() > 1 ? QStringLiteral("s") : QString())
                                  + QStringLiteral("?\n\n") + lines.join(QLatin1Char('\n')));
    FAsking = false;
    if (!yes) return;
    FKillTargets = std::move(targets);
    FKillAt = 0;
    FRecNoAfterRefresh = recNo;
    FKilling = true;
    KillNext();
}

void TFrmSessions::KillNext()
{
    if (FKillAt >= FKillTargets.size()) {
        FKilling = false;
        Refresh();
        return;
    }
    const TKillTarget& t = FKillTargets[FKillAt++];
    const QString statement = QStringLiteral("alter system kill session '") + t.Sid + QStringLiteral(", ") + t.Serial + u'\'';
    FKill->SetSession(OraSession1);
    FKill->SetSQL(statement);
    UAWRQueryWorker::Execute(this, FKill, [this, statement](const QString& error) {
        vcl::RunHandled(this, [this, statement, error] {
            if (!error.isEmpty()) {
                FAsking = true;
                const int answer = vcl::UI().MessageBox(statement + QStringLiteral("\n\n") + error, QStringLiteral("Error"),
                                                        vcl::MB_OKCANCEL | vcl::MB_ICONSTOP);
                FAsking = false;
                if (answer != vcl::IDOK) {
                    FKilling = false;
                    FRecNoAfterRefresh = -1;
                    return;
                }
            }
            KillNext();
        });
    });
}

namespace UFrmSessions {

TFrmSessions* NewSessionsWindow()
{
    auto* w = new TFrmSessions(UMainWindow::Form());
    w->show();
    QCoreApplication::processEvents();
    w->tbRefreshClick();
    return w;
}

} // namespace UFrmSessions
