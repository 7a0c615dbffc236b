#include "tools/UFrmSQLMonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraSQLMonitorQueue.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

TFrmSQLMonitor* FrmSQLMonitor = nullptr;

namespace {
constexpr int kBatchMs = 100;
// Room made up front for the log's text (and its styles): a burst of statements grows the log by
// whole batches, and each time the editor's buffers move to a larger block they copy the whole
// log at once, over 100 ms for a few MB on a loaded machine. About 100,000 short entries fit.
constexpr long kLogReserve = 8L * 1024 * 1024;

QCheckBox* NewBox(QWidget* parent, const char* name, const QString& caption, bool ticked)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setChecked(ticked);
    return b;
}

QToolButton* NewButton(QToolBar* bar, const char* name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(caption);
    bar->addWidget(b);
    return b;
}
} // namespace

TFrmSQLMonitor::TFrmSQLMonitor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSQLMonitor"));
    setWindowTitle(QStringLiteral("SQL Monitor"));
    setModal(false);
    resize(640, 480);

    auto* top = new QHBoxLayout;
    TBSQLMonitor = new QToolBar(this);
    TBSQLMonitor->setObjectName(QStringLiteral("TBSQLMonitor"));
    TBClear = NewButton(TBSQLMonitor, "TBClear", QStringLiteral("Clear"));
    TBSave = NewButton(TBSQLMonitor, "TBSave", QStringLiteral("Save"));
    top->addWidget(TBSQLMonitor);
    CBSQLMonitorActive = NewBox(this, "CBSQLMonitorActive", QStringLiteral("Active"), true);
    CBSQLMonitorSQLHighlight = NewBox(this, "CBSQLMonitorSQLHighlight", QStringLiteral("Highlight SQL"), false);
    CBSQLMpnitorShowParameters = NewBox(this, "CBSQLMpnitorShowParameters", QStringLiteral("Show parameters"), true);
    CBSQLMonitorAutoScroll = NewBox(this, "CBSQLMonitorAutoScroll", QStringLiteral("Auto scroll"), true);
    for (QCheckBox* b : {CBSQLMonitorActive, CBSQLMonitorSQLHighlight, CBSQLMpnitorShowParameters, CBSQLMonitorAutoScroll})
        top->addWidget(b);
    top->addStretch();

    SMSQLWin = new editor::TSyntaxMemo(this);
    SMSQLWin->setObjectName(QStringLiteral("SMSQLWin"));
    SMSQLWin->setTabWidth(4);
    // A log is never edited: its lines carry no changed or saved mark (a batch of thousands of
    // lines would mark each).
    SMSQLWin->SetTracksLineStates(false);
    SMSQLWin->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, kLogReserve);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(SMSQLWin, 1);

    OraSQLMonitor1 = new dac::TOraSQLMonitor(this);
    OraSQLMonitor1->setObjectName(QStringLiteral("OraSQLMonitor1"));
    OraSQLMonitor1->OnSQL = [this](dac::TOraSQLMonitor* s, const QString& text, unsigned flag) {
        OraSQLMonitor1SQL(s, text, flag);
    };

    FFlushTimer = new QTimer(this);
    FFlushTimer->setSingleShot(true);
    connect(FFlushTimer, &QTimer::timeout, this, [this] { AppendPending(); });

    connect(CBSQLMonitorActive, &QCheckBox::clicked, this,
            [this] { OraSQLMonitor1->SetActive(CBSQLMonitorActive->isChecked()); });
    connect(CBSQLMonitorSQLHighlight, &QCheckBox::clicked, this, [this] { UpdateSQLHighlight(); });
    connect(CBSQLMpnitorShowParameters, &QCheckBox::clicked, this, [this] {
        const dac::TDATraceFlags flags = OraSQLMonitor1->TraceFlags();
        OraSQLMonitor1->SetTraceFlags(CBSQLMpnitorShowParameters->isChecked() ? flags | dac::tfParams
                                                                              : flags & ~dac::tfParams);
    });
    connect(TBClear, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { TBClearClick(); }); });
    connect(TBSave, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { TBSaveClick(); }); });
}

TFrmSQLMonitor::~TFrmSQLMonitor()
{
    OraSQLMonitor1->SetActive(false);
    if (FrmSQLMonitor == this) FrmSQLMonitor = nullptr;
}

void TFrmSQLMonitor::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    OraSQLMonitor1->SetActive(CBSQLMonitorActive->isChecked());
    UpdateSQLHighlight();
}

void TFrmSQLMonitor::hideEvent(QHideEvent* e)
{
    // What was sent before the window went is logged; nothing after.
    dac::OraSQLMonitorQueue::DeliverNow(*OraSQLMonitor1);
    OraSQLMonitor1->SetActive(false);
    FlushPending();
    TBaseForm::hideEvent(e);
}

void TFrmSQLMonitor::UpdateSQLHighlight()
{
    SMSQLWin->SetSyntAnalyzer(CBSQLMonitorSQLHighlight->isChecked() && DM ? DM->SyntAnalyzerPLSQL : nullptr);
}

void TFrmSQLMonitor::OraSQLMonitor1SQL(dac::TOraSQLMonitor*, const QString& text, unsigned)
{
    // A statement from a worker by the thousand must not cost a repaint each: entries wait here
    // and go into the editor together. The component has masked the passwords already.
    static const QLatin1String separator("\n-----------------------------------------------------\n");
    FPending += separator;
    FPending += text;
    if (FFlushTimer->isActive()) return;
    const qint64 since = FSinceFlush.isValid() ? FSinceFlush.elapsed() : kBatchMs;
    if (since >= kBatchMs)
        AppendPending();
    else
        FFlushTimer->start(int(kBatchMs - since));
}

bool TFrmSQLMonitor::HasPending() const
{
    return !FPending.isEmpty() || dac::OraSQLMonitorQueue::Waiting(*OraSQLMonitor1);
}

void TFrmSQLMonitor::FlushPending()
{
    dac::OraSQLMonitorQueue::DeliverNow(*OraSQLMonitor1);
    AppendPending();
}

void TFrmSQLMonitor::AppendPending()
{
    FFlushTimer->stop();
    if (FPending.isEmpty()) return;
    const int top = SMSQLWin->firstVisibleLine();
    // The batch's leading line break goes in alone: an edit beginning with a line break has the
    // editor check the character index of every line it adds, a lone one only those around it.
    if (FPending.startsWith(u'\n')) {
        SMSQLWin->append(QStringLiteral("\n"));
        SMSQLWin->append(FPending.mid(1));
    } else {
        SMSQLWin->append(FPending);
    }
    FPending.clear();
    FSinceFlush.start();
    if (CBSQLMonitorAutoScroll->isChecked())
        SMSQLWin->setFirstVisibleLine(SMSQLWin->LinesCount());
    else
        SMSQLWin->setFirstVisibleLine(top);
}

void TFrmSQLMonitor::TBClearClick()
{
    FlushPending();
    SMSQLWin->clear();
}

void TFrmSQLMonitor::TBSaveClick()
{
    FlushPending();
    vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
    d->Filter.clear();
    d->DefaultExt.clear();
    d->FileName.clear();
    if (d->Execute()) SMSQLWin->SaveToFile(d->FileName);
}

namespace UFrmSQLMonitor {

void ShowSQLMonitor()
{
    if (!FrmSQLMonitor) {
        FrmSQLMonitor = new TFrmSQLMonitor(nullptr);
        // Owned by the application: freed when the run ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, FrmSQLMonitor, [] { delete FrmSQLMonitor; });
    }
    FrmSQLMonitor->show();
    FrmSQLMonitor->raise();
    FrmSQLMonitor->activateWindow();
}

} // namespace UFrmSQLMonitor
