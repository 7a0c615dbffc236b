// The completion list of a document window: its trigger keys, the delayed opening and the
// opening itself. The list (core/UCompletionList) floats over the window below the caret of the
// editor in use; the editor keeps the focus and hands the list its keys.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "core/UCompletionList.h"
#include "core/UFunc_SqlText.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChild.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"

namespace {

// A line of the command window that calls a script: "@" first, or first after the prompt.
bool ScriptCallLine(const QString& Line)
{
    return Line.startsWith(QLatin1Char('@')) || (Line.size() >= 6 && Line[5] == QLatin1Char('@'));
}

} // namespace

bool TFrmMDIChild::CodeAssistantKeyDown(QKeyEvent* Key, editor::TSyntaxMemo* Editor)
{
    if (!Editor) return false;
    const Qt::KeyboardModifiers mods = Key->modifiers() & ~Qt::KeypadModifier;
    if (TCompletionList::IsTriggerKey(Key, true)) {
        if (UFunc::CaretInCommentOrString(Editor)) return false;
        if (WindowClassName() == QLatin1String("TFrmCommandWindow")
            && ScriptCallLine(Editor->LineText(Editor->CaretPos().Y)))
            return false;
        TimerDropDown->stop();
        if (Prefs().Get(Pref::CBCodeAssistantAutomaticallyActivated)) {
            // The trigger character moves the caret by one before the delay ends.
            FCodeAssistentCallPosition = Editor->CaretCharPos() + 1;
            TimerDropDown->start();
        }
        return false;
    }
    if ((Key->key() == Qt::Key_Space && mods == Qt::ControlModifier) || Key->key() == Qt::Key_F6) {
        TimerDropDown->stop();
        vcl::RunHandled(this, [this] { GetAutoCompleteList(); });
        return true;
    }
    return PanelDropDownList->EditorKeyDown(Key);
}

void TFrmMDIChild::CodeAssistantKeyUp(QKeyEvent* Key)
{
    PanelDropDownList->EditorKeyUp(Key);
}

void TFrmMDIChild::TimerDropDownTimer()
{
    TimerDropDown->stop();
    auto* e = qobject_cast<editor::TSyntaxMemo*>(focusWidget());
    if (e && e->CaretCharPos() == FCodeAssistentCallPosition) vcl::RunHandled(this, [this] { GetAutoCompleteList(); });
}

void TFrmMDIChild::GetAutoCompleteList()
{
    PanelDropDownList->hide();
    auto* e = qobject_cast<editor::TSyntaxMemo*>(focusWidget());
    if (!e) return;
    SetCurrentSynMemo(e);
    PanelDropDownList->Popup([this] { LoadAutoCompletePopupData(); });
}

void TFrmMDIChild::GetCodeTemplatesList()
{
    PanelDropDownList->hide();
    auto* e = qobject_cast<editor::TSyntaxMemo*>(focusWidget());
    if (!e) return;
    SetCurrentSynMemo(e);
    PanelDropDownList->Popup([this] { LoadCodeTemplatesPopupData(); });
}

void TFrmMDIChild::mousePressEvent(QMouseEvent* e)
{
    if (PanelDropDownList->isVisible()) PanelDropDownList->hide();
    QWidget::mousePressEvent(e);
}
