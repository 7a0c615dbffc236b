#pragma once
// The editors' macro recorder: while it records, every editing command the
// attached editor carries out (typed text, caret moves, deleting, clipboard,
// case changes ...) is kept in order; playing a macro runs the same commands
// on the attached editor at its caret, as one undo step. Recorded macros are
// numbered from 0; positions are not recorded, so a macro repeats relative to
// where the caret stands.
//
// `editor::TMacroRecorder` (`DM_Pref.ecMacroRecorder1`) records the commands of the editor it is
// attached to through QScintilla's macro notifications (typed text, moves, deletes, clipboard,
// case; absolute moves are left out, so a play repeats where the caret stands) and plays a macro
// as one undo step. The main window's macro buttons (`UFrmMain_Editor.cpp`) and the repeater
// `FrmPlayMacroMany` act on `TFrmMain::GetGlobActiveSynMemo`, the active script window's
// `GetActiveSynMemo` (by default its focused, else first, editor).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace editor {

class TSyntaxMemo;

struct TMacroStep {
    unsigned int Message = 0;    // the editor command
    unsigned long WParam = 0;
    QByteArray Text;             // the text of a command that inserts or searches
    bool HasText = false;
};
using TMacro = QList<TMacroStep>;

class TMacroRecorder : public QObject {
    Q_OBJECT
public:
    explicit TMacroRecorder(QObject* owner = nullptr);
    ~TMacroRecorder() override;

    // The editor recorded from and played on. Changing it ends a running
    // recording as Stop does.
    TSyntaxMemo* SyntMemo() const;
    void SetSyntMemo(TSyntaxMemo* memo);

    bool IsRecording() const { return FRecording; }
    int Count() const { return int(FMacros.size()); }
    const TMacro& Macro(int index) const { return FMacros.at(index); }
    void Delete(int index);
    void Clear() { FMacros.clear(); }

    // Starts a new macro on the attached editor (nothing without one).
    void Start();
    // Ends the recording and keeps the macro (also an empty one) as the last.
    void Stop();
    // Ends the recording and drops what it held.
    void Cancel();
    // Runs macro `index` on the attached editor; nothing without an editor or
    // with an index out of range, and nothing while recording on that editor
    // (the play would record itself).
    void Play(int index);

signals:
    void StateChanged();

private:
    void Record(unsigned int message, unsigned long wParam, void* lParam);
    void Detach();

    QPointer<TSyntaxMemo> FMemo;
    QList<TMacro> FMacros;
    TMacro FCurrent;
    bool FRecording = false;
    QMetaObject::Connection FRecordConnection;
};

} // namespace editor
