#include "tools/UAWRReport.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tools/UAWRQueryWorker.h"
#include "tools/UFrmAWRSnapshotList.h"

namespace {

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

std::shared_ptr<dac::TOraQuery> MainSessionQuery(const QString& sql)
{
    auto q = std::make_shared<dac::TOraQuery>();
    q->SetSession(DM->OraSessionMain);
    q->SetSQL(sql);
    return q;
}

void BindWhole(dac::TOraQuery& q, const char* name, qint64 value)
{
    dac::TOraParam* p = q.ParamByName(QLatin1String(name));
    p->SetDataType(db::ftLargeint);
    p->SetAsLargeInt(value);
}

} // namespace

TFrmAWRReport::TFrmAWRReport(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmAWRReport"));
    setWindowTitle(QStringLiteral("AWR report"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("TFrmAWRReport { background: white; }"));

    EDBID = Edit(this, "EDBID");
    EInstNum = Edit(this, "EInstNum");
    RBHTML = new QRadioButton(QStringLiteral("HTML"), this);
    RBHTML->setObjectName(QStringLiteral("RBHTML"));
    RBHTML->setChecked(true);
    RBTXT = new QRadioButton(QStringLiteral("TXT"), this);
    RBTXT->setObjectName(QStringLiteral("RBTXT"));
    CBOpenReport = new QCheckBox(QStringLiteral("Open report"), this);
    CBOpenReport->setObjectName(QStringLiteral("CBOpenReport"));
    CBOpenReport->setChecked(true);
    EBeginSnap = Edit(this, "EBeginSnap");
    EBeginSnapButton = SpeedButton(this, "EBeginSnapButton", QStringLiteral("..."));
    EEndSnap = Edit(this, "EEndSnap");
    EEndSnapButton = SpeedButton(this, "EEndSnapButton", QStringLiteral("..."));
    LabelPleaseWait = new QLabel(QStringLiteral("PLEASE WAIT ..."), this);
    LabelPleaseWait->setObjectName(QStringLiteral("LabelPleaseWait"));
    LabelPleaseWait->hide();
    SBRunReport = SpeedButton(this, "SBRunReport", QStringLiteral("Run report"));
    SBClose = SpeedButton(this, "SBClose", QStringLiteral("Close"));
    SBShowFile = SpeedButton(this, "SBShowFile", QStringLiteral("Show File"));
    SBShowFile->hide();

    auto* grid = new QGridLayout;
    const auto labelled = [&](int row, const QString& caption, QWidget* edit, QWidget* button) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(edit, 1);
        if (button) line->addWidget(button);
        grid->addLayout(line, row, 1);
    };
    labelled(0, QStringLiteral("DB ID"), EDBID, nullptr);
    labelled(1, QStringLiteral("Instance number"), EInstNum, nullptr);
    grid->addWidget(new QLabel(QStringLiteral("Format"), this), 2, 0);
    auto* format = new QHBoxLayout;
    format->addWidget(RBHTML);
    format->addWidget(RBTXT);
    format->addStretch(1);
    format->addWidget(CBOpenReport);
    grid->addLayout(format, 2, 1);
    labelled(3, QStringLiteral("Begin Shapshot"), EBeginSnap, EBeginSnapButton);
    labelled(4, QStringLiteral("End Shapshot"), EEndSnap, EEndSnapButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBRunReport);
    buttons->addWidget(SBShowFile);
    buttons->addStretch(1);
    buttons->addWidget(SBClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(LabelPleaseWait, 0, Qt::AlignHCenter);
    main->addLayout(buttons);
    setMinimumWidth(360);

    connect(EBeginSnapButton, &QToolButton::clicked, this, [this] { EBeginSnapEditButtons0Click(); });
    connect(EEndSnapButton, &QToolButton::clicked, this, [this] { EEndSnapEditButtons0Click(); });
    connect(SBRunReport, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SBRunReportClick(); }); });
    connect(SBClose, &QToolButton::clicked, this, [this] { SBCloseClick(); });
    connect(SBShowFile, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SBShowFileClick(); }); });
}

TFrmAWRReport::~TFrmAWRReport()
{
    BreakRun();
}

QString TFrmAWRReport::DefaultDbidSQL()
{
    return QStringLiteral("select DBID from v$database");
}

QString TFrmAWRReport::DefaultSnapshotSQL(bool withDbid)
{
    return QStringLiteral("select DBID, INSTANCE_NUMBER from sys.DBA_HIST_SNAPSHOT where rownum = 1")
           + (withDbid ? QStringLiteral(" and DBID = :dbid") : QString());
}

QString TFrmAWRReport::ReportSQL(bool text)
{
    return QStringLiteral("SELECT OUTPUT FROM TABLE(SYS.DBMS_WORKLOAD_REPOSITORY.AWR_REPORT_%1("
                          " l_dbid => :dbid, l_inst_num => :inst, l_bid => :bid, l_eid => :eid ))")
        .arg(text ? QStringLiteral("TEXT") : QStringLiteral("HTML"));
}

void TFrmAWRReport::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    EBeginSnap->setFocus();
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TFrmAWRReport::FormShow()
{
    if (!DM || Running()) return;
    FQuery = MainSessionQuery(DefaultDbidSQL());
    SBRunReport->setEnabled(false);
    const int run = ++FRunId;
    UAWRQueryWorker::Open(this, FQuery, {}, [this, run](const QString& error) {
        if (run != FRunId) return;
        const std::shared_ptr<dac::TOraQuery> q = std::move(FQuery);
        SBRunReport->setEnabled(true);
        if (!error.isEmpty()) {
            // The statement with its line break, a blank line and the message; no other default.
            UFunc::ShowErrorMsg(DefaultDbidSQL() + QStringLiteral("\r\n\r\n\r\n") + error);
            return;
        }
        if (!q->IsEmpty()) EDBID->setText(q->Fields()[0]->AsString());
        q->Close();
        LoadDefaultSnapshot(EDBID->text());
    });
}

void TFrmAWRReport::LoadDefaultSnapshot(const QString& dbid)
{
    qint64 id = 0;
    const bool withDbid = !dbid.isEmpty() && UFrmAWRSnapshotList::WholeNumber(dbid, id);
    FQuery = MainSessionQuery(DefaultSnapshotSQL(withDbid));
    if (withDbid) BindWhole(*FQuery, "dbid", id);
    SBRunReport->setEnabled(false);
    const int run = ++FRunId;
    UAWRQueryWorker::Open(this, FQuery, {}, [this, run](const QString& error) {
        if (run != FRunId) return;
        const std::shared_ptr<dac::TOraQuery> q = std::move(FQuery);
        SBRunReport->setEnabled(true);
        if (!error.isEmpty()) {
            UFunc::ShowErrorMsg(error);
            return;
        }
        if (!q->IsEmpty()) {
            EDBID->setText(q->Fields()[0]->AsString());
            EInstNum->setText(q->Fields()[1]->AsString());
        }
        q->Close();
    });
}

void TFrmAWRReport::PickSnapshot(QLineEdit* edit)
{
    QString id;
    if (UFrmAWRSnapshotList::ShowAWRSnapshotsList(EDBID->text(), EInstNum->text(), id)) edit->setText(id);
}

void TFrmAWRReport::EBeginSnapEditButtons0Click()
{
    PickSnapshot(EBeginSnap);
}

void TFrmAWRReport::EEndSnapEditButtons0Click()
{
    PickSnapshot(EEndSnap);
}

void TFrmAWRReport::SBRunReportClick()
{
    if (Running()) return;
    struct TInput {
        QLineEdit* Edit;
        const char* Name;
        qint64 Value;
    };
    TInput inputs[] = {{EDBID, "DBID", 0}, {EInstNum, "Instance number", 0}, {EBeginSnap, "Begin Shapshot", 0},
                       {EEndSnap, "End Shapshot", 0}};
    // 1. Blanks count as empty; then each must be a whole number, which is bound, never pasted.
    for (const TInput& in : inputs) {
        if (!in.Edit->text().trimmed().isEmpty()) continue;
        UFunc::ShowErrorMsg(QStringLiteral("%1 is empty.").arg(QLatin1String(in.Name)));
        in.Edit->setFocus();
        return;
    }
    for (TInput& in : inputs) {
        if (UFrmAWRSnapshotList::WholeNumber(in.Edit->text(), in.Value)) continue;
        UFunc::ShowErrorMsg(QStringLiteral("%1 must be a whole number.").arg(QLatin1String(in.Name)));
        in.Edit->setFocus();
        return;
    }
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowInfoMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // 2.
    LabelPleaseWait->setText(QStringLiteral("PLEASE WAIT ..."));
    LabelPleaseWait->show();
    vcl::SetScreenCursor(vcl::crSQLWait);
    // 3. The name holds the numbers as typed (digits and a sign only, checked above).
    const bool text = RBTXT->isChecked();
    QString name = QStringLiteral("AWR");
    for (const TInput& in : inputs) name += u'_' + in.Edit->text().trimmed();
    name += text ? QStringLiteral(".txt") : QStringLiteral(".html");
    FQuery = MainSessionQuery(ReportSQL(text));
    // Read once, front to back: rows are not kept past their turn.
    FQuery->SetUniDirectional(true);
    FQuery->SetFetchRows(1000);
    BindWhole(*FQuery, "dbid", inputs[0].Value);
    BindWhole(*FQuery, "inst", inputs[1].Value);
    BindWhole(*FQuery, "bid", inputs[2].Value);
    BindWhole(*FQuery, "eid", inputs[3].Value);
    SBRunReport->setEnabled(false);
    // 4. The worker walks the rows; the file is written here.
    auto report = std::make_shared<QString>();
    const int run = ++FRunId;
    UAWRQueryWorker::Open(
        this, FQuery,
        [report](dac::TOraQuery& q) {
            for (; !q.Eof(); q.Next()) {
                *report += q.Fields()[0]->AsString();
                *report += QLatin1String("\r\n");
            }
            q.Close();
        },
        [this, run, report, name](const QString& error) {
            if (run != FRunId) return;
            FQuery.reset();
            ReportEnded(error, *report, name);
        });
}

void TFrmAWRReport::ReportEnded(const QString& error, const QString& text, const QString& fileName)
{
    SBRunReport->setEnabled(true);
    vcl::SetScreenCursor(vcl::crDefault);
    QString path;
    QString failure = error;
    if (failure.isEmpty()) {
        try {
            path = QDir(UFunc::OwnTempFolder(QStringLiteral("awr"))).filePath(fileName);
            // Written through a temporary file beside it: a failed write leaves the old report.
            UFunc::SaveStringToFile(path, text);
        } catch (const rtl::Exception& e) {
            failure = e.Message();
        }
    }
    // 5.
    if (!failure.isEmpty()) {
        LabelPleaseWait->hide();
        UFunc::ShowErrorMsg(failure);
        return;
    }
    FLastReportFile = path;
    SBShowFile->show();
    if (CBOpenReport->isChecked()) vcl::UI().OpenUrl(QUrl::fromLocalFile(path));
    LabelPleaseWait->setText(QStringLiteral("AWR Report ready!"));
}

void TFrmAWRReport::SBCloseClick()
{
    done(QDialog::Rejected);
}

void TFrmAWRReport::SBShowFileClick()
{
    UFunc::OpenDirectoryAndLocateFile(FLastReportFile);
}

void TFrmAWRReport::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        SBCloseClick();
        return;
    }
    TBaseForm::keyPressEvent(e);
}

void TFrmAWRReport::BreakRun()
{
    if (!FQuery) return;
    ++FRunId;
    if (dac::TOraSession* s = FQuery->Session()) s->BreakExec(FQuery.get());
    FQuery.reset();
    vcl::SetScreenCursor(vcl::crDefault);
}

void TFrmAWRReport::done(int r)
{
    // Closing during a run breaks it; the worker's end is ignored and nothing is said.
    BreakRun();
    SBRunReport->setEnabled(true);
    TBaseForm::done(r);
}

namespace UAWRReport {

void ShowAWRReportForm()
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowInfoMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    auto dlg = std::make_unique<TFrmAWRReport>(nullptr);
    if (QWidget* main = UMainWindow::Form())
        dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    vcl::UI().ExecDialog(dlg.get());
}

} // namespace UAWRReport
