/*
 * Listens for named database alerts or pipe messages and writes what arrives to a log. The button
 * switches between lStart and lStop by bExecuting; lStart checks the input, locks it and starts
 * the alerter, whose callbacks then drive the rest. The outcome of a start goes to StartEnded,
 * messages go to OraAlerter1Event, and a lost session ends in lStop. All of them write through
 * Log, and lStop is the one place that unlocks the input again.
 */
#include "tools/UFrmEventMonitor.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraAlerter.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

// Makes a tool button and appends it to the bar, so the order of the calls is the order on screen.
// The parent owns the button.
QToolButton* NewButton(QWidget* parent, QVBoxLayout* bar, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

} // namespace

TFrmEventMonitor::TFrmEventMonitor(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmEventMonitor"));
    setWindowTitle(QStringLiteral("Event Monitor"));
    resize(640, 420);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);

    auto* top = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Event type"), this);
    CBEventType = new QComboBox(this);
    CBEventType->setObjectName(QStringLiteral("CBEventType"));
    CBEventType->addItems({QStringLiteral("Alert"), QStringLiteral("Pipe")});
    typeLabel->setBuddy(CBEventType);
    auto* namesLabel = new QLabel(QStringLiteral("Event name(s)"), this);
    CBEventNames = new QComboBox(this);
    CBEventNames->setObjectName(QStringLiteral("CBEventNames"));
    CBEventNames->setEditable(true);
    // Typed names are not added to the drop-down list; lStart reads them from the edit text.
    CBEventNames->setInsertPolicy(QComboBox::NoInsert);
    CBEventNames->setMinimumWidth(240);
    namesLabel->setBuddy(CBEventNames);
    bStartStop = new QPushButton(QStringLiteral("Start"), this);
    bStartStop->setObjectName(QStringLiteral("bStartStop"));
    top->addWidget(typeLabel);
    top->addWidget(CBEventType);
    top->addWidget(namesLabel);
    top->addWidget(CBEventNames, 1);
    top->addWidget(bStartStop);
    main->addLayout(top);

    auto* body = new QHBoxLayout;
    SMOutput = new editor::TSyntaxMemo(this);
    SMOutput->setObjectName(QStringLiteral("SMOutput"));
    body->addWidget(SMOutput, 1);
    auto* bar = new QVBoxLayout;
    tbSave = NewButton(this, bar, "tbSave", QStringLiteral("Save"), QStringLiteral("Save output to file..."));
    tbCopy = NewButton(this, bar, "tbCopy", QStringLiteral("Copy"), QStringLiteral("Copy output to clipboard"));
    tbClear = NewButton(this, bar, "tbClear", QStringLiteral("Clear"), QStringLiteral("Clear output"));
    bar->addStretch(1);
    body->addLayout(bar);
    main->addLayout(body, 1);

    // The alerter is a child of the window, so the bare "this" its callbacks hold is valid for as
    // long as the window itself is whole.
    OraAlerter1 = new dac::TOraAlerter(this);
    OraAlerter1->setObjectName(QStringLiteral("OraAlerter1"));
    OraAlerter1->SetInterval(1);
    OraAlerter1->OnEvent = [this](dac::TOraAlerter*, const QString& event, const QString& message) {
        OraAlerter1Event(event, message);
    };
    // Reports success as well as failure: an empty error text means listening has begun.
    OraAlerter1->OnStart = [this](dac::TOraAlerter*, const QString& error) {
        vcl::RunHandled(this, [this, error] { StartEnded(error); });
    };
    // The listening session was lost: the window goes idle with the error in the log.
    OraAlerter1->OnError = [this](dac::TOraAlerter*, const QString& error) {
        vcl::RunHandled(this, [this, error] {
            Log({QString(), error, QString()});
            lStop();
        });
    };

    // Ties a button to a parameterless method of this class and runs it through RunHandled.
    const auto click = [this](QAbstractButton* b, void (TFrmEventMonitor::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(bStartStop, &TFrmEventMonitor::bStartStopClick);
    connect(tbSave, &QToolButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] {
            vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
            // Nothing is written when the dialog is cancelled.
            if (d->Execute()) SMOutput->SaveToFile(d->FileName);
        });
    });
    connect(tbCopy, &QToolButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(SMOutput->Text()); });
    connect(tbClear, &QToolButton::clicked, this, [this] { SMOutput->clear(); });

    sWindowCaptionFull = QStringLiteral("Event Monitor - ");
    sWindowCaptionShort = QStringLiteral("EM - ");
    FormCreate();
    SetTextPopupMenu(SMOutput);
    InitSynMemoEventsMouseWheel(SMOutput);
    OraAlerter1->SetSession(OraSession1);
    // Comes after SMOutput is made, since the preferences are applied to it.
    LoadPreferences();
}

// The alerter is deleted by the base class, after this class's part of the window is gone, so it
// has to be stopped while its callbacks still have something to reach.
TFrmEventMonitor::~TFrmEventMonitor()
{
    // No report reaches the window while it goes.
    OraAlerter1->Stop();
}

void TFrmEventMonitor::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMOutput);
    // Set after the editor's preferences, so this fixed colour wins over the one they may bring.
    SMOutput->setColor(QColor(0x00, 0x00, 0x80));
}

void TFrmEventMonitor::showEvent(QShowEvent* e)
{
    TFrmMDIChildWithScript::showEvent(e);
    // Starts from the memo's current font and changes just the pitch settings. The dashes under an
    // event's header match it in width only when the characters are equally wide.
    QFont f = SMOutput->Font();
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
    SMOutput->SetFont(f);
}

void TFrmEventMonitor::FormClose()
{
    // The wait ends and the listening session logs off before the window goes.
    OraAlerter1->Stop();
    TFrmMDIChildWithScript::FormClose();
}

void TFrmEventMonitor::Log(const QStringList& lines)
{
    // Lines are joined by breaks and one more is added at the end, so an empty last entry leaves a
    // blank line: "Started..." and "" become "Started...", a break and a second break.
    SMOutput->append(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Scrolls to the end, so the newest entry is in view.
    SMOutput->setFirstVisibleLine(SMOutput->LinesCount());
}

void TFrmEventMonitor::bStartStopClick()
{
    if (bExecuting) lStop();
    else lStart();
}

void TFrmEventMonitor::lStart()
{
    const QString typed = CBEventNames->currentText();
    // Done before the checks, so the caption shows the first 25 characters of the names even when
    // the start is refused.
    SetPanelCaption(typed.trimmed().left(25), false);
    // Both checks return before anything is locked, so a refused start leaves the window idle.
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // The split serves to see whether there is at least one name, so text without one is refused;
    // the alerter is given the text as typed.
    if (dac::TOraAlerter::SplitNames(typed).isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Enter event name(s)."));
        CBEventNames->setFocus();
        return;
    }
    CBEventType->setEnabled(false);
    CBEventNames->setEnabled(false);
    bStartStop->setText(QStringLiteral("Stop"));
    OraAlerter1->SetEventType(CBEventType->currentText() == QLatin1String("Pipe") ? dac::TAlerterEventType::etPipe
                                                                                 : dac::TAlerterEventType::etAlert);
    OraAlerter1->SetEvents(typed);
    // Set before Start, because a start that throws goes through StartEnded to lStop, which clears
    // it. Set afterwards, it would stay true for a listener that is not running.
    bExecuting = true;
    if (!OraAlerter1->Active()) {
        // The start's outcome comes back through OnStart once the listening session has logged on.
        try {
            // Chosen anew at each start: the window's own session if it has one, otherwise the
            // main session, which was found connected above.
            OraAlerter1->SetSession(OraSession1 ? OraSession1 : DM->OraSessionMain);
            OraAlerter1->Start();
        } catch (const rtl::Exception& e) {
            // A failure thrown at once takes the same path as one reported later through OnStart.
            StartEnded(e.Message());
        }
    }
}

// Ends a start either way. After a failure the text goes to the log as well as to the message, and
// lStop gives the input back so the user can correct it and try again.
void TFrmEventMonitor::StartEnded(const QString& error)
{
    if (error.isEmpty()) {
        Log({QStringLiteral("Started..."), QString()});
        return;
    }
    Log({QString(), error, QString()});
    UFunc::ShowErrorMsg(error);
    lStop();
}

// Returns the window to idle, whether called by the button, a failed start or a lost session. Stop
// is called in both branches; the log line is written just when the alerter was active.
void TFrmEventMonitor::lStop()
{
    if (OraAlerter1->Active()) {
        OraAlerter1->Stop();
        Log({QStringLiteral("Stoped"), QString()});
    } else {
        OraAlerter1->Stop();
    }
    CBEventType->setEnabled(true);
    CBEventNames->setEnabled(true);
    bStartStop->setText(QStringLiteral("Start"));
    bExecuting = false;
}

void TFrmEventMonitor::OraAlerter1Event(const QString& event, const QString& message)
{
    // The time is the local clock when the message is handled here. For DEPT_CHG and a
    // 19-character time the header is 9 + 8 + 1 + 19 = 37 characters long, and the rule below it
    // gets 37 dashes.
    const QString header = QStringLiteral("Event on ") + event + u' ' + rtl::DateTimeToStr(QDateTime::currentDateTime());
    Log({header, QString(header.size(), u'-'), message, QString()});
}

namespace UFrmEventMonitor {

TFrmEventMonitor* NewEventMonitorWindow()
{
    auto* w = new TFrmEventMonitor(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmEventMonitor
