#pragma once
// The editor's key map: a table of named commands in categories, each with
// its keys, and a dispatcher that turns key presses of an editor into those
// commands. Keys may have two strokes ("Ctrl+O, K"): after a first stroke that
// begins some two-stroke key the dispatcher waits for the second. Commands that
// the editor itself can carry out (caret moves, selection and its modes, deleting,
// clipboard, undo, scrolling, case, folding, markers, sorting, block copies, searching
// the current word, incremental search, auto-correct) are run on it; the commands of
// the window (bookmarks, go to line, comments, search window, completion) are left to
// the before-command hook, which every command passes first and which may run it
// differently or swallow it. In an editor the map's keys win over window shortcuts
// that share them.
//
// `editor::TKeyMapping` is the editor key map as a command table (167 commands in 18 categories,
// keys of one or two strokes; every row does what its name says); `editor::TKeyDispatcher` attaches it to an editor, clears
// QScintilla's own key bindings, waits for the second stroke of two-stroke keys, and passes every
// command through `OnBeforeCommand` before the editor carries it out. "Line Break" (Ctrl+N) breaks
// the line at the caret and leaves the caret before the break. `editor::TSyntPrinter` prints an
// editor through QsciPrinter; `grid::TPrintDBGridEh` prints a grid's model.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
#include <functional>
#include <optional>

namespace editor {

class TAutoReplace;
class TMacroRecorder;
class TSyntaxMemo;

struct TKeyCommand {
    int Command = 0;            // number of the command, unique within the map
    QString Category;
    QString Name;
    QList<QKeySequence> Keys;   // none: reachable from menus only
};

class TKeyMapping {
public:
    // The default map. Its key texts are read at its first use (no key is looked up before
    // the main window shows), not at start-up.
    TKeyMapping() = default;

    const QList<TKeyCommand>& Commands() const { return Made(); }
    QList<TKeyCommand>& Commands() { return const_cast<QList<TKeyCommand>&>(Made()); }
    QStringList Categories() const;
    // The command with that number or name (name ignoring case); nullptr when none.
    const TKeyCommand* FindCommand(int command) const;
    const TKeyCommand* FindCommand(const QString& name) const;
    // The command a whole key sequence (one or two strokes) is bound to; 0 when none.
    int CommandOfKeys(const QKeySequence& keys) const;
    // True when some key of the map starts with this first stroke and has a second one.
    bool IsFirstStroke(QKeyCombination stroke) const;
    // The command that holds this first stroke in an editor: the command bound to it alone,
    // else the first command whose two-stroke key begins with it; nullptr when none. In an
    // editor these keys are the map's, whatever window command shares them.
    const TKeyCommand* HolderOfStroke(QKeyCombination stroke) const;

private:
    const QList<TKeyCommand>& Made() const;
    mutable QList<TKeyCommand> FCommands;
    mutable bool FMade = false;
};

// Attaches a key map to an editor: the editor's own key bindings are cleared,
// so the map is the one place keys are decided.
class TKeyDispatcher : public QObject {
    Q_OBJECT
public:
    TKeyDispatcher(TSyntaxMemo* memo, const TKeyMapping* mapping, QObject* parent = nullptr);
    ~TKeyDispatcher() override;

    // Whether the window holds the key for a command that can run now; such a key goes to the
    // window, not to the map (the main window sets it while it exists).
    static inline std::function<bool(const QKeySequence& keys)> WindowShortcutFirst;

    // The recorder the "Macros" commands record with and play from (the last
    // macro); without one they do nothing.
    TMacroRecorder* MacroRecorder = nullptr;
    // The auto-replace rules the "Auto Correct" commands apply; without them they do nothing.
    TAutoReplace* AutoReplace = nullptr;

    // Called before a command runs; setting handled stops the default action.
    std::function<void(int command, bool& handled)> OnBeforeCommand;

    // A key pressed in an editor that an application-wide filter would take before the editor
    // sees it (the MDI area cycles its windows on Ctrl+Tab): when the editor's map holds the key,
    // the editor's dispatcher runs it here. True when taken.
    static bool TakeMappedKey(QObject* watched, QEvent* event);

    // Runs a command on the editor as a key of it would (hook included).
    void ExecuteCommand(int command);
    // True while a first stroke waits for its second.
    bool Pending() const { return FPending.has_value(); }
    // True while an incremental search takes the typed characters.
    bool Searching() const { return FSearch.has_value(); }
    // Markers dropped and not yet collected, the last dropped last (character positions).
    QList<int> Markers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyCombination stroke);
    void RunDefault(int command);
    void RunMacroCommand(int own);
    bool RunOwn(int own);
    // A key while an incremental search runs; false when it ends the search and goes on.
    bool SearchKey(const QKeyEvent* key);
    void SearchFrom(int from);
    void AutoCorrect(int from, int to);

    struct TMarker {
        int Handle;   // the editor's marker on the line, which moves with edits
        int Column;
    };
    struct TIncrementalSearch {
        int From;   // where the search began (a character position)
        QString Text;
    };

    QPointer<TSyntaxMemo> FMemo;
    const TKeyMapping* FMapping;
    std::optional<QKeyCombination> FPending;
    QList<TMarker> FMarkers;
    std::optional<TMarker> FBlockStart;
    std::optional<TIncrementalSearch> FSearch;
};

} // namespace editor
