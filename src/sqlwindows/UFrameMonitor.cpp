#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrameMonitor_HtmlView.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

const QString TFrameMonitor::ReportSQL = QStringLiteral(
    "declare\n"
    "  ss integer;\n"
    "begin\n"
    "  select serial# into ss from v$session where sid = :s;\n"
    "  :o := dbms_sqltune.report_sql_monitor(session_id => :s, session_serial => ss, type => :t, report_level => 'ALL');\n"
    "end;");
const QString TFrameMonitor::LongOpsSQL = QStringLiteral(
    "select * from v$session_longops\n"
    "where sid = :s\n"
    "and time_remaining > 0\n"
    "and serial# in (select serial# from v$session where sid = :s)\n"
    "order by time_remaining desc");
const QString TFrameMonitor::LongOpsPrivilegeText =
    QStringLiteral("You need privilege SELECT for v$session, v$session_longops views");

namespace {

const char* const kLongOpsColumns[] = {
    "OPNAME", "TARGET", "TARGET_DESC", "SOFAR", "TOTALWORK", "UNITS", "START_TIME", "LAST_UPDATE_TIME", "TIMESTAMP",
    "TIME_REMAINING", "ELAPSED_SECONDS", "CONTEXT", "MESSAGE", "SQL_ID", "SQL_EXEC_START", "SQL_PLAN_OPERATION",
    "SQL_PLAN_OPTIONS", "QCSID", "CON_ID"};

constexpr int kMaxColumnWidth = 450;

} // namespace

// One refresh: what it asks, the objects it runs, and what came back. Its objects belong to
// whichever thread holds the call, and are freed on the user-interface thread.
struct TFrameMonitor::TCall {
    bool Report = true;
    bool Html = false;
    int Sid = 0;
    dac::TOraSession* Session = nullptr;
    std::unique_ptr<dac::TOraSQL> Sql;
    std::unique_ptr<dac::TOraQuery> Query;
    QString Text;    // the report
    QString Error;   // empty: the call succeeded
};

TFrameMonitor::TFrameMonitor(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameMonitor"));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelMonitorTop"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    sbRefresh = new QToolButton(bar);
    sbRefresh->setObjectName(QStringLiteral("sbRefresh"));
    sbRefresh->setText(QStringLiteral("Refresh (F5)"));
    sbRefresh->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CBSessionsRefresh = new QCheckBox(QStringLiteral("Auto Refresh (sec)"), bar);
    CBSessionsRefresh->setObjectName(QStringLiteral("CBSessionsRefresh"));
    SESessionsSec = new QSpinBox(bar);
    SESessionsSec->setObjectName(QStringLiteral("SESessionsSec"));
    SESessionsSec->setRange(1, 99999);
    SESessionsSec->setSingleStep(5);
    SESessionsSec->setValue(60);
    SESessionsSec->setKeyboardTracking(false);
    SESessionsSec->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    PanelReport_SQL_Monitor_Type = new QWidget(bar);
    PanelReport_SQL_Monitor_Type->setObjectName(QStringLiteral("PanelReport_SQL_Monitor_Type"));
    auto* typeLayout = new QHBoxLayout(PanelReport_SQL_Monitor_Type);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    RBReportSQLMonitorHTML = new QRadioButton(QStringLiteral("HTML"), PanelReport_SQL_Monitor_Type);
    RBReportSQLMonitorHTML->setObjectName(QStringLiteral("RBReportSQLMonitorHTML"));
    RBReportSQLMonitorTEXT = new QRadioButton(QStringLiteral("Text"), PanelReport_SQL_Monitor_Type);
    RBReportSQLMonitorTEXT->setObjectName(QStringLiteral("RBReportSQLMonitorTEXT"));
    RBReportSQLMonitorTEXT->setChecked(true);
    typeLayout->addWidget(RBReportSQLMonitorHTML);
    typeLayout->addWidget(RBReportSQLMonitorTEXT);
    barLayout->addWidget(sbRefresh);
    barLayout->addWidget(CBSessionsRefresh);
    barLayout->addWidget(SESessionsSec);
    barLayout->addWidget(PanelReport_SQL_Monitor_Type);
    barLayout->addStretch(1);

    PCMonitor = new QTabWidget(this);
    PCMonitor->setObjectName(QStringLiteral("PCMonitor"));
    TSDBMS_SQLTUNE = new QWidget;
    TSDBMS_SQLTUNE->setObjectName(QStringLiteral("TSDBMS_SQLTUNE"));
    auto* reportLayout = new QVBoxLayout(TSDBMS_SQLTUNE);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    SynMemoMonitorText = new editor::TSyntaxMemo(TSDBMS_SQLTUNE);
    SynMemoMonitorText->setObjectName(QStringLiteral("SynMemoMonitorText"));
    SynMemoMonitorText->SetReadOnly(true);
    HtmlViewer1 = new TMonitorHtmlViewer(TSDBMS_SQLTUNE);
    HtmlViewer1->setObjectName(QStringLiteral("HtmlViewer1"));
    HtmlViewer1->hide();
    reportLayout->addWidget(SynMemoMonitorText);
    reportLayout->addWidget(HtmlViewer1);
    PCMonitor->addTab(TSDBMS_SQLTUNE, QStringLiteral("report_sql_monitor"));
    TSLongOps = new QWidget;
    TSLongOps->setObjectName(QStringLiteral("TSLongOps"));
    auto* longOpsLayout = new QVBoxLayout(TSLongOps);
    longOpsLayout->setContentsMargins(0, 0, 0, 0);
    DS_LongOps = new db::TDataSource(this);
    DS_LongOps->setObjectName(QStringLiteral("DS_LongOps"));
    DBGridLongOps = new grid::TDBGridEh(TSLongOps);
    DBGridLongOps->setObjectName(QStringLiteral("DBGridLongOps"));
    DBGridLongOps->SetReadOnly(true);
    DBGridLongOps->Columns().BeginUpdate();
    grid::TColumnEh* percent = DBGridLongOps->Columns().Add();
    percent->Title().SetCaption(QStringLiteral("PERCENT"));
    percent->SetWidth(120);
    percent->OnAdvDrawDataCell = [this](grid::TColumnEh*, QPainter* painter, const QRect& rect, int row) {
        DrawPercentCell(painter, rect, row);
    };
    for (const char* name : kLongOpsColumns) DBGridLongOps->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    DBGridLongOps->Columns().EndUpdate();
    DBGridLongOps->SetDataSource(DS_LongOps);
    longOpsLayout->addWidget(DBGridLongOps);
    PCMonitor->addTab(TSLongOps, QStringLiteral("LongOps"));

    TimerMonitorRefresh = new QTimer(this);
    TimerMonitorRefresh->setObjectName(QStringLiteral("TimerMonitorRefresh"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(PCMonitor, 1);

    connect(sbRefresh, &QToolButton::clicked, this, [this] { RefreshInfo(); });
    connect(CBSessionsRefresh, &QCheckBox::clicked, this, [this] { CBSessionsRefreshClick(); });
    connect(SESessionsSec, &QSpinBox::editingFinished, this, [this] { SESessionsSecExit(); });
    connect(TimerMonitorRefresh, &QTimer::timeout, this, [this] { TimerMonitorRefreshTimer(); });
    connect(PCMonitor, &QTabWidget::currentChanged, this, [this] { PCMonitorChange(); });
    connect(RBReportSQLMonitorHTML, &QRadioButton::clicked, this, [this] { RBReportSQLMonitorHTMLClick(); });
    connect(RBReportSQLMonitorTEXT, &QRadioButton::clicked, this, [this] { RBReportSQLMonitorTEXTClick(); });
}

TFrameMonitor::~TFrameMonitor() = default;

void TFrameMonitor::InitFrame()
{
    PCMonitor->setCurrentWidget(TSDBMS_SQLTUNE);
    RBReportSQLMonitorTEXT->setChecked(true);
    RBReportSQLMonitorTEXTClick();
    PCMonitorChange();
}

TFrameMonitor::TBar TFrameMonitor::PercentBar(const QVariant& soFar, const QVariant& totalWork)
{
    TBar bar;
    if (!totalWork.isValid() || totalWork.isNull() || !soFar.isValid() || soFar.isNull()) return bar;
    const qint64 total = totalWork.toLongLong();
    // A total of 0 units leaves the bar as good as empty.
    bar.Max = total <= 0 ? 2147483647 : total;
    bar.Position = std::clamp<qint64>(soFar.toLongLong(), 0, bar.Max);
    return bar;
}

void TFrameMonitor::DrawPercentCell(QPainter* painter, const QRect& rect, int row) const
{
    db::TDataSet* ds = DBGridLongOps->DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= ds->ViewRowCount()) return;
    db::TField* soFar = ds->FindField(QStringLiteral("SOFAR"));
    db::TField* total = ds->FindField(QStringLiteral("TOTALWORK"));
    if (!soFar || !total) return;
    const TBar bar = PercentBar(ds->RowValue(row, soFar), ds->RowValue(row, total));
    QStyleOptionProgressBar o;
    o.initFrom(DBGridLongOps);
    o.state |= QStyle::State_Horizontal;
    o.rect = rect.adjusted(1, 1, -1, -1);
    o.minimum = 0;
    o.maximum = 1000;   // the style's range is an int: the bar keeps its proportion
    o.progress = int(bar.Position * 1000 / bar.Max);
    o.textVisible = true;
    o.text = QStringLiteral("%1%").arg(bar.Position * 100 / bar.Max);
    o.textAlignment = Qt::AlignCenter;
    const QColor color = vcl::ColorToQColor(Prefs().Get(Pref::PanelProfilerGraphicalTimeDisplayColor));
    o.palette.setColor(QPalette::Highlight, color);
    o.palette.setColor(QPalette::Base, Qt::white);
    o.palette.setColor(QPalette::Window, Qt::white);
    o.palette.setColor(QPalette::Text, Qt::black);
    painter->fillRect(o.rect, Qt::white);
    painter->setFont(DBGridLongOps->font());
    DBGridLongOps->style()->drawControl(QStyle::CE_ProgressBar, &o, painter, DBGridLongOps);
    painter->setPen(color);
    painter->drawRect(o.rect.adjusted(0, 0, -1, -1));
}

void TFrameMonitor::RefreshInfo()
{
    ++RefreshCount;
    // 1.
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    if (MonitorSID == 0) {
        UFunc::ShowErrorMsg(QStringLiteral("SID not init."));
        return;
    }
    if (FPending) return;
    auto call = std::make_shared<TCall>();
    call->Report = PCMonitor->currentWidget() == TSDBMS_SQLTUNE;
    call->Html = RBReportSQLMonitorHTML->isChecked();
    call->Sid = MonitorSID;
    call->Session = DM->OraSessionMain;
    if (call->Report) {
        call->Sql = std::make_unique<dac::TOraSQL>();
        call->Sql->setObjectName(QStringLiteral("OraSQLReportSqLMonitor"));
        call->Sql->SetSession(call->Session);
        call->Sql->SetAutoCommit(false);
        call->Sql->SetSQL(ReportSQL);
        dac::TOraParam* s = call->Sql->ParamByName(QStringLiteral("s"));
        s->SetDataType(db::ftInteger);
        s->SetAsInteger(call->Sid);
        dac::TOraParam* o = call->Sql->ParamByName(QStringLiteral("o"));
        o->SetDataType(db::ftOraClob);
        o->SetParamType(db::ptOutput);
        dac::TOraParam* t = call->Sql->ParamByName(QStringLiteral("t"));
        t->SetDataType(db::ftString);
        t->SetSize(30);
        t->SetAsString(call->Html ? QStringLiteral("HTML") : QStringLiteral("TEXT"));
    } else {
        call->Query = std::make_unique<dac::TOraQuery>();
        call->Query->setObjectName(QStringLiteral("OraQ_LongOps"));
        call->Query->SetSession(call->Session);
        call->Query->SetSQL(LongOpsSQL);
        call->Query->SetFetchAll(true);
        dac::TOraParam* s = call->Query->ParamByName(QStringLiteral("s"));
        s->SetDataType(db::ftInteger);
        s->SetAsInteger(call->Sid);
    }
    // A transaction question without waiting has no answer exactly while another thread's call
    // holds the session.
    if (call->Session->InTransactionIfIdle().has_value()) {
        RunCall(*call);
        ShowCall(*call);
        return;
    }
    // The main session runs another call (the window's own in single-session mode): the
    // refresh waits for it on a worker, never here.
    FPending = true;
    QPointer<TFrameMonitor> self(this);
    (void)QtConcurrent::run([call = std::move(call), self]() mutable {
        RunCall(*call);
        QMetaObject::invokeMethod(qApp, [call = std::move(call), self]() mutable {
            if (!self) return;   // the window went; the call's objects go with this lambda
            self->FPending = false;
            self->ShowCall(*call);
        });
    });
}

void TFrameMonitor::RunCall(TCall& call)
{
    try {
        if (call.Sql) {
            call.Sql->Execute();
            call.Text = call.Sql->ParamByName(QStringLiteral("o"))->AsString();
        } else {
            call.Query->Open();
        }
    } catch (const rtl::Exception& e) {
        call.Error = e.Message();
        if (call.Query) call.Query->Close();
    } catch (const std::exception& e) {
        call.Error = QString::fromUtf8(e.what());
    }
}

void TFrameMonitor::ShowCall(TCall& call)
{
    // 2.
    if (call.Report) {
        if (!call.Error.isEmpty()) {
            UFunc::ShowErrorMsg(ReportSQL + QStringLiteral("\r\n") + call.Error);
            return;
        }
        delete OraSQLReportSqLMonitor;
        OraSQLReportSqLMonitor = call.Sql.release();
        OraSQLReportSqLMonitor->setParent(this);
        if (call.Html) {
            if (call.Text == HtmlViewer1->toHtml()) return;
            const int v = HtmlViewer1->verticalScrollBar()->value();
            const int h = HtmlViewer1->horizontalScrollBar()->value();
            // The view lays out at once, so the scroll bars can go back to their places.
            HtmlViewer1->setHtml(call.Text);
            HtmlViewer1->verticalScrollBar()->setValue(v);
            HtmlViewer1->horizontalScrollBar()->setValue(h);
        } else {
            if (call.Text == FShownText) return;
            const int top = SynMemoMonitorText->firstVisibleLine();
            const long x = SynMemoMonitorText->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
            SynMemoMonitorText->SetText(call.Text);
            FShownText = call.Text;
            SynMemoMonitorText->setFirstVisibleLine(top);
            SynMemoMonitorText->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, x);
        }
        return;
    }
    // 3.
    if (!call.Error.isEmpty()) {
        UFunc::ShowErrorMsg(call.Error + QStringLiteral("\r\n") + LongOpsPrivilegeText);
        return;
    }
    dac::TOraQuery* old = OraQ_LongOps;
    OraQ_LongOps = call.Query.release();
    OraQ_LongOps->setParent(this);
    DS_LongOps->SetDataSet(OraQ_LongOps);
    delete old;
    TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridLongOps, kMaxColumnWidth);
}

void TFrameMonitor::CBSessionsRefreshClick()
{
    if (CBSessionsRefresh->isChecked()) {
        TimerMonitorRefresh->setInterval(SESessionsSec->value() * 1000);
        TimerMonitorRefresh->start();
    } else {
        TimerMonitorRefresh->stop();
    }
}

void TFrameMonitor::SESessionsSecExit()
{
    // A typed value outside the range is brought to its nearest end by the spin box.
    TimerMonitorRefresh->setInterval(SESessionsSec->value() * 1000);
}

void TFrameMonitor::TimerMonitorRefreshTimer()
{
    TimerMonitorRefresh->stop();
    if (MonitorSID == 0) return;
    RefreshInfo();
    TimerMonitorRefresh->start();
}

void TFrameMonitor::PCMonitorChange()
{
    PanelReport_SQL_Monitor_Type->setVisible(PCMonitor->currentWidget() == TSDBMS_SQLTUNE);
}

void TFrameMonitor::RBReportSQLMonitorHTMLClick()
{
    HtmlViewer1->show();
    SynMemoMonitorText->hide();
}

void TFrameMonitor::RBReportSQLMonitorTEXTClick()
{
    SynMemoMonitorText->show();
    HtmlViewer1->hide();
}
