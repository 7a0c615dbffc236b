// The main window's commands on the document windows (save, close, close all, commit, rollback,
// tiling), the state of those commands after the active window, the hot keys, and the small
// commands of the File and Help menus.

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QShortcut>
#include <QTimer>

#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/KeyMapping.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "shell/UFrmSplash.h"

std::function<bool(const QString&, const QStringList&)> UFrmMain::StartDetachedProcess =
    [](const QString& program, const QStringList& arguments) { return QProcess::startDetached(program, arguments); };

TFrmMDIChild* TFrmMain::ActiveMDIChild() const
{
    QMdiSubWindow* sub = FMdiArea->activeSubWindow();
    return sub ? qobject_cast<TFrmMDIChild*>(sub->widget()) : nullptr;
}

void TFrmMain::UpdateMainActionsState(TFrmMDIChild* AForm)
{
    RecentlyClosedWindows1->setVisible(Prefs().Get(Pref::CBSaveWindowScript));
    // A window that is closing is still listed until it has gone.
    bool any = false;
    for (QMdiSubWindow* sub : FMdiArea->subWindowList()) {
        auto* child = qobject_cast<TFrmMDIChild*>(sub->widget());
        if (!child || !child->Closing) {
            any = true;
            break;
        }
    }
    auto* script = qobject_cast<TFrmMDIChildWithScript*>(AForm);
    SaveAction->setEnabled(any && script && script->FNeedSave);
    SaveAsAction->setEnabled(any && script);
    SaveAllAction->setEnabled(any && script);
    CloseAction->setEnabled(any && AForm);
    CloseAllAction->setEnabled(any);
    // A running call or a background connect holds the session: it is not asked then (the GUI
    // thread never waits on a session's lock), and Commit waits until the call has ended.
    bool transaction = false;
    if (any && AForm && !AForm->FCanBreak) {
        transaction = AForm->FCanCommitRollback;
        dac::TOraSession* s = AForm->OraSession1;
        if (!transaction && s && !AForm->SessionConnectRunning()) {
            try {
                // A session shared with a window whose call runs is not waited for.
                transaction = s->InTransactionIfIdle().value_or(false);
            } catch (const rtl::Exception&) {
                transaction = false;   // a dead session has nothing to end
            }
        }
    }
    actCommit->setEnabled(transaction);
    actRollback->setEnabled(transaction);
    NewEmailAction->setEnabled(script != nullptr);
    findChild<QAction*>(QStringLiteral("actGotoLine"))->setEnabled(any && script && script->GetActiveSynMemo());
    findChild<QAction*>(QStringLiteral("actExplainPlan"))->setEnabled(any && script && script->GetActiveSynMemo());
    findChild<QAction*>(QStringLiteral("actCodeAssistant"))->setEnabled(any && script && script->GetActiveSynMemo());
    // Print only for a window whose pages print.
    findChild<QAction*>(QStringLiteral("Print1"))->setEnabled(AForm && AForm->CanPrint());
}

// ---------------------------------------------------------------------------------------------
// Save and close

void TFrmMain::SaveActionExecute()
{
    auto* script = qobject_cast<TFrmMDIChildWithScript*>(ActiveMDIChild());
    if (!script) return;
    script->SaveTextToFile(false);
    SaveAction->setEnabled(script->FNeedSave);
}

void TFrmMain::SaveAsActionExecute()
{
    if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(ActiveMDIChild())) script->SaveTextToFile(true);
}

void TFrmMain::SaveAllActionExecute()
{
    for (TFrmMDIChild* child : MDIChildren())
        if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(child)) script->SaveTextToFile(false);
}

void TFrmMain::CloseActionExecute()
{
    if (QMdiSubWindow* sub = FMdiArea->activeSubWindow()) sub->close();
}

void TFrmMain::CloseAllActionExecute()
{
    FCloseAllPending = false;
    for (;;) {
        const QList<TFrmMDIChild*> children = MDIChildren();
        if (children.isEmpty()) return;
        const QPointer<TFrmMDIChild> child = children.first();
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        if (!sub) return;
        if (sub->isMinimized()) sub->showNormal();
        FMdiArea->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
        if (!child) continue;
        if (child->HasCloseQuery && child->FCanBreak) {
            if (!UFunc::UserQ(QStringLiteral("Script is still executing.\r\nDo you want terminate execution?"))) return;
            child->BreakSQL();
            while (child && child->FCanBreak) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!child) continue;
            if (child->RunDepth() > 0) {
                // The call that runs the window is below this one on the stack: the window
                // closes, and the command goes on, once that call has returned.
                FCloseAllPending = true;
                connect(child, &TFrmMDIChild::RunCommandEnded, this, [this] {
                    if (!FCloseAllPending) return;
                    QTimer::singleShot(0, this, [this] { vcl::RunHandled(this, [this] { CloseAllActionExecute(); }); });
                }, Qt::SingleShotConnection);
                return;
            }
        }
        // The window's own questions (save, open transaction); Cancel ends the command with the
        // silent abort, a refusal ends it too.
        if (child->HasCloseQuery) {
            if (!child->FormCloseQuery()) return;
            if (!child) continue;
            child->HasCloseQuery = false;
        }
        if (!sub->close()) return;
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions

void TFrmMain::EndTransaction(bool commit)
{
    TFrmMDIChild* child = ActiveMDIChild();
    if (!child || !child->OraSession1) return;
    // A running call holds the session: the GUI thread never waits on its lock.
    if (child->FCanBreak) {
        child->SetStatusBarStatus(QStringLiteral("Commit and Rollback wait until the running statement has ended"));
        return;
    }
    // The flag is cleared first and stays cleared when the call fails.
    child->SetCanCommitRollback(false);
    try {
        if (commit) child->OraSession1->Commit();
        else child->OraSession1->Rollback();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
    UpdateMainActionsState(child);
}

void TFrmMain::actCommitExecute()
{
    EndTransaction(true);
}

void TFrmMain::actRollbackExecute()
{
    EndTransaction(false);
}

// ---------------------------------------------------------------------------------------------
// Window arrangement

namespace {

// The document windows to arrange: every one that is not minimised, in normal state.
QList<QMdiSubWindow*> Arranged(QMdiArea* area)
{
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->isMinimized()) continue;
        if (sub->isMaximized()) sub->showNormal();
        subs << sub;
    }
    return subs;
}

} // namespace

void TFrmMain::WindowTileHorizontal1Execute()
{
    // One row per window, each as wide as the area.
    const QList<QMdiSubWindow*> subs = Arranged(FMdiArea);
    if (subs.isEmpty()) return;
    const QSize size = FMdiArea->viewport()->size();
    const int h = size.height() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i)
        subs[i]->setGeometry(0, i * h, size.width(), i + 1 == subs.size() ? size.height() - i * h : h);
}

void TFrmMain::WindowTileVertical1Execute()
{
    // One column per window, each as high as the area.
    const QList<QMdiSubWindow*> subs = Arranged(FMdiArea);
    if (subs.isEmpty()) return;
    const QSize size = FMdiArea->viewport()->size();
    const int w = size.width() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i)
        subs[i]->setGeometry(i * w, 0, i + 1 == subs.size() ? size.width() - i * w : w, size.height());
}

// ---------------------------------------------------------------------------------------------
// File and Help

void TFrmMain::NewInstanceActionExecute()
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!UFrmMain::StartDetachedProcess(program, {}))
        UFunc::ShowErrorMsg(QStringLiteral("Cannot start ") + program);
}

void TFrmMain::CompareFiles1Click()
{
    QString error;
    const QString program = UObjectsOperations::FindFileCompareProgram(&error);
    if (program.isEmpty()) {
        UFunc::ShowErrorMsg(error);
        return;
    }
    if (!UFrmMain::StartDetachedProcess(program, {}))
        UFunc::ShowErrorMsg(QStringLiteral("Cannot start \"%1\".").arg(program));
}

void TFrmMain::mGiveUsYourIdeasClick()
{
    if (FeedbackAddress.isEmpty()) return;
    UFunc::SendEMail({QStringLiteral("to=") + FeedbackAddress, QStringLiteral("subject=Kestrin for Oracle: feedback"),
                      QStringLiteral("body=\r\n\r\nGood or Bad we would LOVE to hear your feedback!")});
}

void TFrmMain::NAboutClick()
{
    if (!FrmSplash) return;
    FrmSplash->bCanCloseOnClick = true;
    vcl::UI().ExecDialog(FrmSplash);
}

void TFrmMain::NPMtabrMainCustomizeClick()
{
    TFrmPreferences* form = UFrmPreferences::Form();
    form->ShowStartWithPanel(form->PanelUIToolbar);
}

// ---------------------------------------------------------------------------------------------
// Hot keys

namespace {

// The action each hot-key row sets the shortcut of, in the table's order; rows not listed
// have none here.
struct THotKeyAction { int Id; const char* Action; };
const THotKeyAction kHotKeyActions[] = {
    {1, "NewSQLWindowAction"}, {2, "NewCommandWindowAction"}, {3, "NewTestWindowAction"},
    {4, "NewExplainPlanWindowAction"}, {29, "OpenAction"}, {5, "SaveAction"}, {6, "SaveAsAction"},
    {7, "SaveAllAction"}, {8, "NewEmailAction"}, {9, "CloseAction"}, {10, "CloseAllAction"},
    {11, "NewInstanceAction"}, {18, "IndentAction"}, {19, "UnindentAction"}, {20, "UppercaseAction"},
    {21, "LowercaseAction"}, {27, "SelectionCommentAction"}, {28, "SelectionUnCommentAction"},
    {32, "DBMSOutputAction"}, {12, "LogOnSessionAction"}, {13, "LogOffSessionAction"},
    {14, "actExecute"}, {15, "actBreak"}, {16, "actCommit"}, {17, "actRollback"},
    {30, "actExecuteNonStop"}, {31, "actExecuteCurrentSQL"},
};

} // namespace

void TFrmMain::InitHotKeys()
{
    if (!DM_Pref) return;
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    t->DisableControls();
    struct TRestore {
        db::TMemTableEh* T;
        ~TRestore()
        {
            T->First();
            T->EnableControls();
        }
    } restore{t};
    for (t->First(); !t->Eof(); t->Next()) {
        const int id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
        const char* actionName = nullptr;
        for (const THotKeyAction& a : kHotKeyActions)
            if (a.Id == id) actionName = a.Action;
        if (!actionName) continue;
        QAction* action = findChild<QAction*>(QString::fromLatin1(actionName), Qt::FindDirectChildrenOnly);
        if (!action) continue;
        // Keys 0, or a code that names no key, leave the action without a shortcut.
        const auto keys = vcl::TShortCut(t->FieldByName(QStringLiteral("Keys"))->AsInteger());
        action->setShortcut(vcl::ShortCutToKeySequence(keys));
    }
    RebuildHotKeys();
}

void TFrmMain::RebuildHotKeys()
{
    for (THotKey& h : FHotKeys) delete h.Shortcut;
    FHotKeys.clear();
    // The hot-key table's actions first, in its order, then the window's other keyed commands.
    QList<QAction*> ordered;
    for (const THotKeyAction& a : kHotKeyActions)
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(a.Action), Qt::FindDirectChildrenOnly))
            ordered << action;
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!ordered.contains(action)) ordered << action;
    for (QAction* action : ordered) {
        const QKeySequence keys = action->shortcut();
        if (keys.isEmpty()) continue;
        // The action shows its key; the window's dispatcher below runs it, so two actions
        // that hold one key are no ambiguity for Qt.
        action->setShortcutContext(Qt::WidgetShortcut);
        auto it = std::find_if(FHotKeys.begin(), FHotKeys.end(), [&](const THotKey& h) { return h.Keys == keys; });
        if (it == FHotKeys.end()) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, keys] {
                if (QAction* a = HotKeyAction(keys)) a->trigger();
            });
            FHotKeys.append({keys, {}, shortcut});
            it = FHotKeys.end() - 1;
        }
        it->Holders << action;
    }
    // A key none of whose actions can run is left to the focused widget (the editor's map).
    for (const THotKey& h : FHotKeys) {
        QShortcut* shortcut = h.Shortcut;
        const QList<QAction*> holders = h.Holders;
        const auto follow = [shortcut, holders] {
            shortcut->setEnabled(std::any_of(holders.begin(), holders.end(), [](QAction* a) { return a->isEnabled(); }));
        };
        follow();
        for (QAction* a : holders) connect(a, &QAction::changed, shortcut, follow);
    }
}

QAction* TFrmMain::HotKeyAction(const QKeySequence& keys) const
{
    for (const THotKey& h : FHotKeys) {
        if (h.Keys != keys) continue;
        for (QAction* a : h.Holders)
            if (a->isEnabled()) return a;
        return nullptr;
    }
    return nullptr;
}
