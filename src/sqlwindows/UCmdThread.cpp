// The worker of a command-window run: cutting a text into commands and statements, one item's
// run, and the hand-over of commands and console writes to the window's thread.

#include "sqlwindows/UCmdThread.h"

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UCmdUtil.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <memory>

using namespace UCmdUtil;

namespace {

// Ends a command line for the splitter, so that a command without a terminator ends itself.
const QString CmdEndLineFlag = QStringLiteral("<kestrin_CmdEndLineFlag>");

bool HasWord(const QString& line, const QString& word)
{
    static thread_local QHash<QString, QRegularExpression> patterns;
    auto it = patterns.find(word);
    if (it == patterns.end())
        it = patterns.insert(word, QRegularExpression(QStringLiteral("\\b%1\\b").arg(word),
                                                      QRegularExpression::CaseInsensitiveOption));
    return it->match(line).hasMatch();
}

} // namespace

TCmdExecThread::TCmdExecThread(const QString& AScript, bool AManualEnterRun, dac::TOraSession* ASession,
                               TCmdEngine* AEngine)
    : pScript(AScript), bManualEnterRun(AManualEnterRun), pOraSession1(ASession), pCmdEngine(AEngine)
{
    setObjectName(QStringLiteral("CmdExecThread"));
}

TCmdExecThread::~TCmdExecThread() { JoinEnd(); }

void TCmdExecThread::run()
{
    // A break of the output query between two of the run's calls is kept for its next one.
    dac::TOraSession::TRun run(pOraSession1, pCmdEngine->OraQueryCmdWnd);
    try {
        RunCmdScript(pScript, false);
    } catch (const std::exception& e) {
        // Nothing may leave the thread; the run ends with what it met.
        Post(TCmdConsoleOp::AppendRed, QString::fromLocal8Bit(e.what()));
    }
    Synchronize();
}

void TCmdExecThread::RunCmdScript(const QString& AScript, bool AFromCmdStart)
{
    TCmdEngine* e = pCmdEngine;
    QString script = AScript.trimmed();
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    script.replace(u'\r', u'\n');
    QStringList lines = script.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        QString word;
        if (line.trimmed().isEmpty() || line.trimmed().endsWith(u';') || !IsSQLPLusCommand(line, word)) continue;
        // CONNECT TO of a database link and START WITH of a hierarchy or sequence are SQL.
        const QString next = lines.value(i + 1);
        if (word == u"connect" && (HasWord(line, QStringLiteral("to")) || HasWord(next, QStringLiteral("to")))) continue;
        if (word == u"start" && (HasWord(line, QStringLiteral("with")) || HasWord(next, QStringLiteral("with")))) continue;
        line += CmdEndLineFlag + u';';
    }
    const QString marked = lines.join(u'\n');
    dac::TScriptStatements statements = dac::TOraScriptParser::Parse(marked);
    // Comments after the last statement make no statement for the splitter; they are shown.
    const qsizetype tail = statements.isEmpty() ? 0 : statements.last().EndPos;
    if (marked.mid(tail).contains(QLatin1String("--")) || marked.mid(tail).contains(QLatin1String("/*"))) {
        dac::TScriptStatement comments;
        comments.Text = marked.mid(tail);
        comments.StartPos = int(tail);
        comments.EndPos = int(marked.size());
        while (comments.Text.startsWith(u';') || comments.Text.startsWith(u'/') || comments.Text.startsWith(u'\n')
               || comments.Text.startsWith(u' ')) {
            if (comments.Text.startsWith(QLatin1String("/*"))) break;
            comments.Text.remove(0, 1);
        }
        statements << comments;
    }
    for (const dac::TScriptStatement& st : statements) {
        // The statement keeps its own terminator.
        QString sql = st.Text;
        for (qsizetype p = st.EndPos; p < marked.size() - 1; ++p) {
            const QChar c = marked[p];
            if (c == u'\t' || c == u'\r' || c == u'\n') {
                sql += c;
            } else if (c == u'/' || c == u';') {
                sql += c;
                break;
            } else {
                break;
            }
        }
        sql = sql.trimmed();
        if (sql.contains(CmdEndLineFlag)) {
            sql.remove(CmdEndLineFlag + u';');
            sql.remove(CmdEndLineFlag);
        }
        // Leading comments are shown, not executed.
        QString comments;
        while (sql.startsWith(QLatin1String("--")) || sql.startsWith(QLatin1String("/*"))) {
            QString comment;
            if (sql.startsWith(QLatin1String("--"))) {
                const qsizetype nl = sql.indexOf(u'\n');
                comment = nl < 0 ? sql : sql.left(nl);
                sql = nl < 0 ? QString() : sql.mid(nl + 1);
            } else {
                const qsizetype end = sql.indexOf(QLatin1String("*/"), 2);
                comment = end < 0 ? sql.left(1) : sql.left(end + 2);
                sql = sql.mid(comment.size());
            }
            comments += SQLLineConst + comment + u'\n';
            sql = sql.trimmed();
        }
        if (!comments.isEmpty() && !bManualEnterRun) Post(TCmdConsoleOp::Echo, comments + SQLLineConst);
        if (sql.isEmpty()) continue;
        if (!bManualEnterRun || (AFromCmdStart && e->FEcho)) {
            const QStringList sqlLines = UCmdUtil::HidePassword(sql).split(u'\n');
            QString echo = SQLLineConst + sqlLines[0];
            for (qsizetype i = 1; i < sqlLines.size(); ++i)
                echo += u'\n' + GetLineNumberAsString(int(i) + 1) + sqlLines[i];
            Post(TCmdConsoleOp::Echo, echo);
        }
        ThreadExecErrorMsg.clear();
        ExecOneCmd(sql);
        if (!ThreadExecErrorMsg.isEmpty()) SynchronizeErrorForCmd();
        if (e->FCloseWindow) return;
        if (e->IsBreakExecution()) {
            // A script file leaves the break to the run that started it: the whole run stops.
            if (!AFromCmdStart) e->BreakScriptInternal();
            return;
        }
    }
}

void TCmdExecThread::ExecOneCmd(const QString& ACmd)
{
    TCmdEngine* e = pCmdEngine;
    QString text = ACmd;
    if (IsSQLPLusCommand(ACmd)) {
        if (CheckAndPrepareSqlPlusCmd(text)) {
            if (!e->FStartedScript) return;
            // START, @ or @@: the file the command read runs here, inside this run.
            const QString fileText = std::exchange(e->FStartedScriptText, QString());
            e->FStartedScript = false;
            const bool fromFile = e->FCmdExecFromFile;
            e->FCmdExecFromFile = true;
            ++e->FScriptNesting;
            RunCmdScript(fileText, true);
            // Its writes go out under its TERMOUT before the flag changes back.
            Synchronize();
            --e->FScriptNesting;
            e->FCmdExecFromFile = fromFile;
            return;
        }
    } else {
        // The history is the window's: recorded there, in its place among the writes.
        Post(TCmdConsoleOp::History, ACmd);
        // Text inside DOCUMENT is a note, never a statement for the server (DOCUMENT and "#" are
        // commands, whose calls the worker waits for).
        if (e->bDocumentMode) {
            Post(TCmdConsoleOp::DocPrompt, QString());
            return;
        }
    }
    // The echo shows while the statement runs.
    Flush();
    ThreadExecErrorMsg = e->ExecuteSql(text);
}

bool TCmdExecThread::CheckAndPrepareSqlPlusCmd(QString& ACmd)
{
    TCmdEngine* e = pCmdEngine;
    const QString cmd = ACmd;
    QString text = ACmd.trimmed();
    if (text.isEmpty()) return false;
    const bool semicolon = text.endsWith(u';');
    if (semicolon) text.chop(1);
    bool handled = false;
    Synchronize([e, &cmd, &text, &handled] {
        e->AddCmdToBuffer(cmd);
        e->FStartedScript = false;
        handled = e->ExecSqlPlusCmdWrap(text);
    });
    ACmd = text;
    if (handled) return true;
    static const QRegularExpression slashLine(QStringLiteral("[\\r\\n]/$"));
    if (semicolon && !slashLine.match(ACmd).hasMatch()) ACmd += u';';
    return false;
}

void TCmdExecThread::SynchronizeTextForCmd(const QString& AText, bool AppendTxt)
{
    Post(AppendTxt ? TCmdConsoleOp::Append : TCmdConsoleOp::ReplaceLast, AText);
}

void TCmdExecThread::SynchronizeErrorForCmd()
{
    Post(TCmdConsoleOp::AppendRed, ThreadExecErrorMsg);
}

void TCmdExecThread::Post(TCmdConsoleOp::TKind AKind, const QString& AText)
{
    if (FPending.empty()) FPendingAge.start();
    FPending.push_back({AKind, AText});
    FPendingLines += int(AText.count(u'\n')) + 1;
    if (FPendingLines >= BatchLines || FPendingAge.elapsed() >= BatchMs) Flush();
}

void TCmdExecThread::Flush()
{
    if (FPending.empty()) return;
    THandOver item;
    item.Ops.swap(FPending);
    FPendingLines = 0;
    FUnconfirmed = true;
    HandOver(std::move(item));
}

void TCmdExecThread::Synchronize(const std::function<void()>& fn)
{
    // Writes handed over without waiting may still be on their way: the call waits for them too.
    if (FPending.empty() && !fn && !FUnconfirmed) return;
    FUnconfirmed = false;
    bool done = false;
    THandOver item;
    item.Ops.swap(FPending);
    FPendingLines = 0;
    item.Fn = fn ? &fn : nullptr;
    item.Done = &done;
    HandOver(std::move(item));
    std::unique_lock<std::mutex> l(FOutLock);
    FOutDone.wait(l, [&done] { return done; });
}

void TCmdExecThread::HandOver(THandOver AItem)
{
    {
        std::lock_guard<std::mutex> l(FOutLock);
        FOutbox.push_back(std::move(AItem));
    }
    // Qt makes the wake's event: it carries nothing, the queue does.
    QMetaObject::invokeMethod(pCmdEngine->FContext.get(), "TakeHandOver", Qt::QueuedConnection);
}

bool TCmdExecThread::TakeOne()
{
    THandOver item;
    {
        std::lock_guard<std::mutex> l(FOutLock);
        if (FOutbox.empty()) return false;
        item = std::move(FOutbox.front());
        FOutbox.pop_front();
    }
    TCmdEngine* e = pCmdEngine;
    if (!item.Ops.empty()) e->ApplyConsoleOps(item.Ops);
    if (item.Fn) (*item.Fn)();
    if (item.Done) {
        {
            std::lock_guard<std::mutex> l(FOutLock);
            *item.Done = true;
        }
        FOutDone.notify_all();
    }
    return true;
}

void TCmdRunContext::TakeHandOver()
{
    if (FTaking) return;
    FTaking = true;
    // The run's writes go out in order; a wake for writes taken already finds nothing.
    while (FEngine->FCmdExecThread && FEngine->FCmdExecThread->TakeOne()) {
    }
    FTaking = false;
}
