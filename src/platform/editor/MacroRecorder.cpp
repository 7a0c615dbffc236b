#include "platform/editor/MacroRecorder.h"

#include <cstring>

#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

using B = QsciScintillaBase;

// Commands that carry a text: as a zero-ended string, or with its length in wParam.
bool TextIsZeroEnded(unsigned int m)
{
    return m == B::SCI_REPLACESEL || m == B::SCI_INSERTTEXT || m == B::SCI_SEARCHNEXT || m == B::SCI_SEARCHPREV;
}
bool TextHasLength(unsigned int m) { return m == B::SCI_ADDTEXT || m == B::SCI_APPENDTEXT; }

// Absolute moves would replay to the place of the recording, not relative to
// the caret; they are left out.
bool IsAbsoluteMove(unsigned int m) { return m == B::SCI_GOTOPOS || m == B::SCI_GOTOLINE; }

} // namespace

TMacroRecorder::TMacroRecorder(QObject* owner) : QObject(owner) {}

TMacroRecorder::~TMacroRecorder()
{
    Detach();
}

TSyntaxMemo* TMacroRecorder::SyntMemo() const
{
    return FMemo.data();
}

void TMacroRecorder::SetSyntMemo(TSyntaxMemo* memo)
{
    if (memo == FMemo) return;
    if (FRecording) Stop();
    FMemo = memo;
}

void TMacroRecorder::Delete(int index)
{
    if (index >= 0 && index < FMacros.size()) FMacros.removeAt(index);
}

void TMacroRecorder::Start()
{
    if (!FMemo) return;
    if (FRecording) Cancel();
    FCurrent.clear();
    FRecordConnection = connect(FMemo, &QsciScintillaBase::SCN_MACRORECORD, this,
                                [this](unsigned int m, unsigned long w, void* l) { Record(m, w, l); });
    FMemo->SendScintilla(B::SCI_STARTRECORD);
    FRecording = true;
    emit StateChanged();
}

void TMacroRecorder::Stop()
{
    if (!FRecording) return;
    Detach();
    FMacros << FCurrent;
    FCurrent.clear();
    emit StateChanged();
}

void TMacroRecorder::Cancel()
{
    if (!FRecording) return;
    Detach();
    FCurrent.clear();
    emit StateChanged();
}

void TMacroRecorder::Detach()
{
    if (!FRecording) return;
    FRecording = false;
    disconnect(FRecordConnection);
    if (FMemo) FMemo->SendScintilla(B::SCI_STOPRECORD);
}

void TMacroRecorder::Record(unsigned int message, unsigned long wParam, void* lParam)
{
    if (IsAbsoluteMove(message)) return;
    TMacroStep step;
    step.Message = message;
    step.WParam = wParam;
    if (TextIsZeroEnded(message) && lParam) {
        step.Text = QByteArray(static_cast<const char*>(lParam));
        step.HasText = true;
    } else if (TextHasLength(message) && lParam) {
        step.Text = QByteArray(static_cast<const char*>(lParam), int(wParam));
        step.HasText = true;
    }
    FCurrent << step;
}

void TMacroRecorder::Play(int index)
{
    if (!FMemo || index < 0 || index >= FMacros.size() || FRecording) return;
    const TMacro macro = FMacros.at(index);   // a copy: the play may reach this recorder again
    FMemo->beginUndoAction();
    for (const TMacroStep& s : macro) {
        if (!FMemo) return;
        if (s.HasText) {
            if (TextHasLength(s.Message))
                FMemo->SendScintilla(s.Message, static_cast<unsigned long>(s.Text.size()), s.Text.constData());
            else
                FMemo->SendScintilla(s.Message, s.WParam, s.Text.constData());
        } else {
            FMemo->SendScintilla(s.Message, s.WParam, static_cast<long>(0));
        }
    }
    if (FMemo) FMemo->endUndoAction();
}

} // namespace editor
