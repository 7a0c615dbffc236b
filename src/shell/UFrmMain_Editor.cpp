// Editor commands of the main window: the macro buttons with their blinking
// record button, and the active editor they act on.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/UDM_Pref.h"
#include "core/UImageTable.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPlayMacroMany.h"
#include "shell/UMainToolbar.h"

namespace {

// Images of the main toolbar's macro record button: idle, and the two of the blink.
constexpr int kImgRecIdle = UImageTable::tiMacroRecord;
constexpr int kImgRecOn = UImageTable::tiMacroRecording;
constexpr int kImgRecBlink = UImageTable::tiMacroRecordingBlink;

// The button's image by its index in the toolbar images (kept as a property,
// so the blink is visible to whoever looks at the button).
void SetImageIndex(QToolButton* b, int index)
{
    UMainToolbar::SetButtonImage(b, index);
}

} // namespace

// Creates the macro buttons on bar, the blink timer and the two comment actions. The comment
// buttons and FMdiArea must exist already, because they are connected here, and CreateEditMenu
// must come later, because it finds the comment actions by name.
void TFrmMain::CreateEditorCommands(QWidget* bar)
{
    tbMacrosRec = UFrmMain::NewToolButton(bar, "tbMacrosRec", QStringLiteral("Start recording"), kImgRecIdle);
    tbMacrosRec->setText(QStringLiteral("Macro Record"));
    tbMacrosRec->setCheckable(true);
    SetImageIndex(tbMacrosRec, kImgRecIdle);
    tbMacrosPlay = UFrmMain::NewToolButton(bar, "tbMacrosPlay", QStringLiteral("Playback"), UImageTable::tiMacroPlay);
    tbMacrosPlayMany = UFrmMain::NewToolButton(bar, "tbMacrosPlayMany", QStringLiteral("Run a Macro Multiple Times"),
                                              UImageTable::tiMacroPlayMany);
    // There is nothing to play yet; tbMacrosRecClick enables both when a recording is stopped.
    tbMacrosPlay->setEnabled(false);
    tbMacrosPlayMany->setEnabled(false);
    TimerRec = new QTimer(this);
    TimerRec->setObjectName(QStringLiteral("TimerRec"));
    // In milliseconds between two images, so a full blink takes 1.4 seconds.
    TimerRec->setInterval(700);
    connect(tbMacrosRec, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { tbMacrosRecClick(); }); });
    connect(tbMacrosPlay, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { tbMacrosPlayClick(); }); });
    connect(tbMacrosPlayMany, &QToolButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { tbMacrosPlayManyClick(); }); });
    connect(TimerRec, &QTimer::timeout, this, &TFrmMain::TimerRecTimer);

    SelectionCommentAction = new QAction(QStringLiteral("Comment"), this);
    SelectionCommentAction->setObjectName(QStringLiteral("SelectionCommentAction"));
    SelectionUnCommentAction = new QAction(QStringLiteral("UnComment"), this);
    SelectionUnCommentAction->setObjectName(QStringLiteral("SelectionUnCommentAction"));
    // Their hot keys work anywhere in the main window.
    addActions({SelectionCommentAction, SelectionUnCommentAction});
    connect(SelectionCommentAction, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { SelectionCommentActionExecute(); }); });
    connect(SelectionUnCommentAction, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { SelectionUnCommentActionExecute(); }); });
    // The buttons trigger the actions, so button, menu entry and hot key share one path. Disabling
    // a button does not disable its action, which is why the handlers check the window themselves.
    connect(tbSelectionComment, &QToolButton::clicked, SelectionCommentAction, &QAction::trigger);
    connect(tbSelectionUnComment, &QToolButton::clicked, SelectionUnCommentAction, &QAction::trigger);
    // The buttons are the active script window's to enable; without a window they are off.
    tbSelectionComment->setEnabled(false);
    tbSelectionUnComment->setEnabled(false);
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // A null sub means no window is active. Otherwise the buttons are left as the window sets
        // them.
        if (sub) return;
        tbSelectionComment->setEnabled(false);
        tbSelectionUnComment->setEnabled(false);
    });
}

// The work is left to the active script window. With no window, or one of another type, nothing
// happens.
void TFrmMain::SelectionCommentActionExecute()
{
    QMdiSubWindow* sub = FMdiArea->activeSubWindow();
    if (auto* window = sub ? qobject_cast<TFrmMDIChildWithScript*>(sub->widget()) : nullptr) window->AddComment();
}

void TFrmMain::SelectionUnCommentActionExecute()
{
    QMdiSubWindow* sub = FMdiArea->activeSubWindow();
    if (auto* window = sub ? qobject_cast<TFrmMDIChildWithScript*>(sub->widget()) : nullptr) window->DelComment();
}

// Null when no window is active, when it is not a script window, or when that window reports no
// editor. The answer changes with the active window, so callers ask for it at each command and do
// not keep it.
editor::TSyntaxMemo* TFrmMain::GetGlobActiveSynMemo() const
{
    QMdiSubWindow* sub = FMdiArea->activeSubWindow();
    auto* window = sub ? qobject_cast<TFrmMDIChildWithScript*>(sub->widget()) : nullptr;
    return window ? window->GetActiveSynMemo() : nullptr;
}

// Starts or stops a recording. The button is checkable and Qt has switched it before clicked
// arrives, so isChecked tells what the user wants now.
void TFrmMain::tbMacrosRecClick()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    if (!memo) {
        // Nothing records without an editor: the button must not claim it does.
        tbMacrosRec->setChecked(false);
        return;
    }
    editor::TMacroRecorder* recorder = DM_Pref->ecMacroRecorder1;
    // Macro 0 is the one tbMacrosPlayClick plays, so an existing one is removed before a new
    // recording.
    if (recorder->Count() > 0) recorder->Delete(0);
    recorder->SetSyntMemo(memo);
    if (tbMacrosRec->isChecked()) {
        recorder->Start();
        SetImageIndex(tbMacrosRec, kImgRecOn);
        tbMacrosRec->setToolTip(QStringLiteral("Stop recording"));
        TimerRec->start();
    } else {
        recorder->Stop();
        // The timer has to stop along with the recording, since its next tick would replace the
        // idle image with kImgRecOn.
        TimerRec->stop();
        tbMacrosRec->setToolTip(QStringLiteral("Start recording"));
        SetImageIndex(tbMacrosRec, kImgRecIdle);
        tbMacrosPlay->setEnabled(true);
        tbMacrosPlayMany->setEnabled(true);
    }
}

void TFrmMain::TimerRecTimer()
{
    // The button's ImageIndex property is the only state of the blink: kImgRecOn is followed by
    // kImgRecBlink, and anything else by kImgRecOn.
    SetImageIndex(tbMacrosRec, tbMacrosRec->property("ImageIndex").toInt() == kImgRecOn ? kImgRecBlink : kImgRecOn);
}

// Plays into the editor active now, which need not be the one the macro was recorded in. Without
// an editor or a macro nothing happens.
void TFrmMain::tbMacrosPlayClick()
{
    editor::TSyntaxMemo* memo = GetGlobActiveSynMemo();
    editor::TMacroRecorder* recorder = DM_Pref->ecMacroRecorder1;
    if (!memo || recorder->Count() == 0) return;
    recorder->SetSyntMemo(memo);
    recorder->Play(0);
}

void TFrmMain::tbMacrosPlayManyClick()
{
    // The window is created on first use, owned by the main window, and reused afterwards; raise
    // brings it forward if it is already open behind others.
    if (!FrmPlayMacroMany) FrmPlayMacroMany = new TFrmPlayMacroMany(this);
    FrmPlayMacroMany->show();
    FrmPlayMacroMany->raise();
}
