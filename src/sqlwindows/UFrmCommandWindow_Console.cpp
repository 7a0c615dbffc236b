// The command window's console as a terminal: the user types after the last prompt "SQL> ",
// Enter decides whether the input is a whole command (it runs) or not yet (a numbered
// continuation line opens), Up and Down put earlier commands on the input line, keys that
// would delete or enter the prompt are swallowed, and pasted lines run as a script.
//
// The console is an editor of its own kind only for its paste: the main window's Paste, the
// text menu's and Ctrl+V all reach paste(), which asks SMCmdEnableCommand first. Text holding a
// line break goes to Timer1 instead, which runs it once no run is going.

#include "sqlwindows/UFrmCommandWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <functional>

#include "platform/dac/OraScript.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UCmdUtil.h"

using UCmdUtil::SQLLineConst;
using UCmdUtil::SQLLineConstLength;

namespace {

// The input line's background marker and its colour (red 233, green 240, blue 248).
constexpr int kInputLineMarker = 20;
const QColor kInputLineColor(233, 240, 248);
// The first column after a prompt or a continuation prefix, counted from 0.
constexpr int kInputColumn = SQLLineConstLength;

// The console: a syntax editor whose paste asks first.
class TCmdConsoleMemo final : public editor::TSyntaxMemo {
public:
    using TSyntaxMemo::TSyntaxMemo;
    std::function<bool()> OnEnablePaste;
    void paste() override
    {
        if (!OnEnablePaste || OnEnablePaste()) TSyntaxMemo::paste();
    }
};

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Whether the text begins with the whole word.
bool StartsWithWord(QStringView text, QLatin1String word)
{
    return text.startsWith(word) && (text.size() == word.size() || !IsWordChar(text[word.size()]));
}

} // namespace

// The console's keys and state: what the window needs between two events.
class TCmdConsoleInput : public QObject {
public:
    TCmdConsoleInput(TFrmCommandWindow* Owner) : QObject(Owner), FOwner(Owner) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            // These keys are the console's, never another window's shortcut.
            auto* k = static_cast<QKeyEvent*>(e);
            const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
            const bool own = k->matches(QKeySequence::Paste)
                || (mods == Qt::NoModifier
                    && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
                        || (k->key() == Qt::Key_Escape && !(k->modifiers() & Qt::ShiftModifier))));
            if (own) {
                k->accept();
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::KeyPress && watched == FOwner->SMCmd) return FOwner->SMCmdKeyDown(static_cast<QKeyEvent*>(e));
        return false;
    }

    // Asks for the marker's update once the events at hand are through (a run's writes come
    // many in a row).
    void PostHighLight()
    {
        if (FHighLightPosted) return;
        FHighLightPosted = true;
        QMetaObject::invokeMethod(this, [this] {
            FHighLightPosted = false;
            FOwner->SMCmdLineHighLight();
        }, Qt::QueuedConnection);
    }

    TFrmCommandWindow* FOwner;
    // The handle of the input line's marker; -1 while none is set.
    int FMarkerHandle = -1;
    bool FHighLightPosted = false;
    // The caret guard is moving the caret itself.
    bool FGuardBusy = false;
    // Pasted text waiting for the run its entry started.
    QString FPendingScript;
};

const QStringList TFrmCommandWindow::c_ValidCreateSecondWordsForSlesh = {
    QStringLiteral("or"),      QStringLiteral("procedure"), QStringLiteral("function"), QStringLiteral("package"),
    QStringLiteral("trigger"), QStringLiteral("type"),      QStringLiteral("and")};

editor::TSyntaxMemo* TFrmCommandWindow::CreateSMCmd(QWidget* Page)
{
    auto* console = new TCmdConsoleMemo(Page);
    console->setObjectName(QStringLiteral("SMCmd"));
    SMCmd = console;
    FConsoleInput = new TCmdConsoleInput(this);
    console->installEventFilter(FConsoleInput);
    console->OnEnablePaste = [this] { return SMCmdEnableCommand(); };
    console->markerDefine(QsciScintilla::Background, kInputLineMarker);
    console->setMarkerBackgroundColor(kInputLineColor, kInputLineMarker);
    connect(console, &editor::TSyntaxMemo::CaretPosChanged, this, [this] { SMCmdCaretPosChanged(); });
    connect(console, &QsciScintilla::textChanged, FConsoleInput, [this] { FConsoleInput->PostHighLight(); });
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    return console;
}

void TFrmCommandWindow::RunConsoleText(const QString& AText, bool ATyped)
{
    FCmdEngine->RumCmdMain(AText, ATyped);
    // A run that has ended already leaves the window idle: its transaction shows, the input
    // line is coloured.
    if (!IsCmdRunning()) CheckAndUpdateCommitRollback();
    SMCmdLineHighLight();
}

bool TFrmCommandWindow::IsCmdRunning() const
{
    return FCmdEngine && FCmdEngine->bScriptExecuting;
}

// ---------------------------------------------------------------------------------------------
// The typed command

bool TFrmCommandWindow::CanExecStatement(QChar C, const QString& AText)
{
    if (C == u'/') {
        const qsizetype n = AText.size();
        return n >= 2 && AText[n - 1] == u'/' && (AText[n - 2] == u'\n' || AText[n - 2] == u'\r');
    }
    if (C != u';') return false;
    qsizetype i = 0;
    while (i < AText.size() && AText[i].isSpace()) ++i;
    const QString head = AText.mid(i, 30).toLower();
    if (StartsWithWord(head, QLatin1String("declare")) || StartsWithWord(head, QLatin1String("begin"))) return false;
    if (StartsWithWord(head, QLatin1String("create"))) {
        qsizetype p = 6;
        while (p < head.size() && head[p].isSpace()) ++p;
        qsizetype end = p;
        while (end < head.size() && IsWordChar(head[end])) ++end;
        // Source code: only a "/" line ends it.
        if (c_ValidCreateSecondWordsForSlesh.contains(head.mid(p, end - p))) return false;
    }
    return true;
}

QString TFrmCommandWindow::GetLastCommand(int& LineCommandStart) const
{
    QStringList taken;
    for (int line = SMCmd->lines() - 1; line >= 0; --line) {
        const QString text = SMCmd->LineText(line);
        taken.prepend(text.mid(kInputColumn));
        if (text.startsWith(SQLLineConst)) {
            LineCommandStart = line;
            break;
        }
    }
    QString command;
    for (const QString& t : taken) command += t + u'\n';
    return command;
}

void TFrmCommandWindow::DeleteToCurrentSQLCursor()
{
    int line = SMCmd->CaretPos().Y;
    while (line > 0 && !SMCmd->LineText(line).startsWith(SQLLineConst)) --line;
    SMCmd->SetCaretPos({kInputColumn, line});
    const long from = SMCmd->CharToBytePos(SMCmd->CaretCharPos());
    const long length = SMCmd->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    SMCmd->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, from, length - from);
}

void TFrmCommandWindow::PressEnter()
{
    if (!FCmdEngine) return;
    if (SMCmd->CaretPos().Y != SMCmd->lines() - 1) SMCmd->SetCaretCharPos(SMCmd->CharCount());
    int lineCommandStart = 0;
    const QString t = GetLastCommand(lineCommandStart).trimmed();
    const auto highLight = qScopeGuard([this] { SMCmdLineHighLight(); });
    if (t.isEmpty() || t == u";") {
        FCmdEngine->AddSQLLineConst();
        return;
    }
    const QChar c = t.back();
    // A line holding only the block terminator abandons the input: it stays on screen and
    // never enters the SQL buffer.
    const QString& terminator = FCmdEngine->FBlockTerminator;
    if (!terminator.isEmpty() && terminator == QString(c)
        && (t.size() == 1 || t[t.size() - 2] == u'\n' || t[t.size() - 2] == u'\r')) {
        FCmdEngine->AddSQLLineConst();
        return;
    }
    if (CanExecStatement(c, t) || UCmdUtil::IsSQLPLusCommand(t)) {
        OraScript1->SetSQL(t);
        const dac::TScriptStatements statements = OraScript1->Statements();
        if (!statements.isEmpty()) {
            // Further statements on the input are not run.
            RunConsoleText(statements.first().Text, true);
            return;
        }
    }
    FCmdEngine->AddSQLLineWithNumber(SMCmd->CaretPos().Y + 1 - lineCommandStart + 1);
}

// ---------------------------------------------------------------------------------------------
// Keys and caret

namespace {

// Puts a text as the console's last line (the recalled command); the caret at the end.
void ReplaceLastLine(editor::TSyntaxMemo* Console, const QString& AText)
{
    using B = QsciScintillaBase;
    const long start = Console->SendScintilla(B::SCI_POSITIONFROMLINE, long(Console->lines() - 1));
    const long end = Console->SendScintilla(B::SCI_GETLENGTH);
    Console->SendScintilla(B::SCI_DELETERANGE, start, end - start);
    const QByteArray bytes = AText.toUtf8();
    Console->SendScintilla(B::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    Console->SetCaretCharPos(Console->CharCount());
}

} // namespace

bool TFrmCommandWindow::SMCmdKeyDown(QKeyEvent* Key)
{
    if (Key->matches(QKeySequence::Paste)) {
        SMCmd->paste();
        return true;
    }
    if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const editor::TPoint caret = SMCmd->CaretPos();
    const int last = SMCmd->lines() - 1;
    switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // One run at a time: Enter during a run does nothing.
        if (!IsCmdRunning()) PressEnter();
        return true;
    case Qt::Key_Backspace:
        if (caret.X > kInputColumn) return false;
        if (SMCmd->hasSelectedText()) SMCmd->removeSelectedText();
        SMCmd->SetCaretPos({kInputColumn, SMCmd->CaretPos().Y});
        // An emptied console gets its prompt back at once.
        SMCmdCaretPosChanged();
        return true;
    case Qt::Key_Escape:
        // Shift+Esc is the window's Break.
        if (Key->modifiers() & Qt::ShiftModifier) return false;
        if (caret.X >= SMCmd->LineText(caret.Y).size()) {
            // The input is abandoned; a run's output is not to be interleaved with a prompt.
            if (FCmdEngine && !IsCmdRunning()) FCmdEngine->AddSQLLineConst();
        } else {
            SMCmd->SetCaretPos({int(SMCmd->LineText(caret.Y).size()), caret.Y});
        }
        return true;
    case Qt::Key_Left:
        if (caret.X > kInputColumn) return false;
        SMCmd->SetCaretPos({kInputColumn, caret.Y});
        return true;
    case Qt::Key_Delete:
        return caret.X < kInputColumn;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (caret.Y != last) return false;
        // The run writes on the console's end; its input line stays as it is meanwhile.
        if (IsCmdRunning()) return true;
        const bool next = Key->key() == Qt::Key_Down;
        // Down waits for the first command entered in the window.
        if (next && OraScript1->Statements().isEmpty()) return false;
        DeleteToCurrentSQLCursor();
        ReplaceLastLine(SMCmd, FCmdEngine->GetCommandFromBuffer(next));
        return true;
    }
    default:
        return false;
    }
}

void TFrmCommandWindow::SMCmdCaretPosChanged()
{
    if (!FCmdEngine || !FConsoleInput || FConsoleInput->FGuardBusy || IsCmdRunning()) return;
    const editor::TPoint caret = SMCmd->CaretPos();
    const int last = SMCmd->lines() - 1;
    if (caret.Y != last || caret.X >= kInputColumn) return;
    FConsoleInput->FGuardBusy = true;
    // An emptied console gets its prompt back.
    if (SMCmd->lines() < 2 && SMCmd->CharCount() < SQLLineConstLength) SMCmd->SetText(SQLLineConst);
    SMCmd->SetCaretPos({kInputColumn, SMCmd->lines() - 1});
    FConsoleInput->FGuardBusy = false;
}

void TFrmCommandWindow::SMCmdLineHighLight()
{
    if (!FConsoleInput) return;
    if (FConsoleInput->FMarkerHandle >= 0) SMCmd->markerDeleteHandle(FConsoleInput->FMarkerHandle);
    FConsoleInput->FMarkerHandle = -1;
    if (!FCmdEngine || IsCmdRunning()) return;
    FConsoleInput->FMarkerHandle = SMCmd->markerAdd(SMCmd->lines() - 1, kInputLineMarker);
}

// ---------------------------------------------------------------------------------------------
// Pasting

bool TFrmCommandWindow::SMCmdEnableCommand()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.contains(u'\n') && !text.contains(u'\r')) return true;
    Timer1->start();
    return false;
}

void TFrmCommandWindow::Timer1Timer()
{
    // Ticks on while a run is going: the text is entered once it has ended.
    if (IsCmdRunning()) return;
    Timer1->stop();
    if (!FConsoleInput->FPendingScript.isEmpty()) {
        RunConsoleText(std::exchange(FConsoleInput->FPendingScript, QString()), false);
        return;
    }
    PasteFromClipboardToCmd();
}

void TFrmCommandWindow::PasteFromClipboardToCmd()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !FCmdEngine) return;
    SMCmd->removeSelectedText();
    PressEnter();
    if (IsCmdRunning()) {
        // The typed input started a run: the pasted script follows it.
        FConsoleInput->FPendingScript = text;
        Timer1->start();
        return;
    }
    RunConsoleText(text, false);
}
