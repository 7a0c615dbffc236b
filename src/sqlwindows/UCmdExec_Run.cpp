// The run of a text on the window's thread: the text is cut into commands and statements,
// commands go to the interpreter, statements through the output query and both after-execute
// handlers; an error is a red line and the run goes on. Script files started by START, @ and
// @@ run inside the same loop.

#include "sqlwindows/UCmdExec.h"

#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdUtil.h"

#include <QRegularExpression>

using namespace UCmdUtil;

namespace {

// Ends a command line for the splitter, so that a command without a terminator ends itself.
const QString CmdEndLineFlag = QStringLiteral("<kestrin_CmdEndLineFlag>");

bool HasWord(const QString& line, const QString& word)
{
    static QHash<QString, QRegularExpression> patterns;
    auto it = patterns.find(word);
    if (it == patterns.end())
        it = patterns.insert(word, QRegularExpression(QStringLiteral("\\b%1\\b").arg(word),
                                                      QRegularExpression::CaseInsensitiveOption));
    return it->match(line).hasMatch();
}

} // namespace

void TCmdEngine::RumCmdMain(const QString& AScript, bool AManualEnterRun)
{
    if (bScriptExecuting) return;
    const bool connected = OraSession1 && OraSession1->Connected();
    if (!connected && !AScript.trimmed().left(3).toLower().startsWith(QLatin1String("con"))) {
        ToSpool(QStringLiteral("Not logged on"));
        AddSQLLineConst();
        return;
    }
    FCmdExecFromFile = false;
    pOwner->SetCanExecute(false);
    pOwner->SetCanBreak(true);
    bScriptExecuting = true;
    bBreakMarkered = false;
    bScriptPasteFromClipboard = !AManualEnterRun;
    FManualRun = AManualEnterRun;
    if (AutotraceCmd.Enabled && connected) AutotraceRunStart();
    RunCmdScript(AScript, false);
    OnTerminateCmdExecThread();
}

void TCmdEngine::RunCmdScript(const QString& AScript, bool ANested)
{
    QString script = AScript.trimmed();
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    script.replace(u'\r', u'\n');
    QStringList lines = script.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        QString word;
        if (line.trimmed().isEmpty() || line.trimmed().endsWith(u';') || !IsSQLPLusCommand(line, word)) continue;
        // A command the splitter knows is cut by it where it stands (never inside a PL/SQL block,
        // SET only before a variable and without "="): marking it would cut "update t" from
        // its "set name = 'x'" line.
        if (!dac::TOraScriptParser::SqlPlusCommand(line).isEmpty()) continue;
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
        if (!comments.isEmpty() && !FManualRun) Echo(comments + SQLLineConst);
        if (sql.isEmpty()) continue;
        const QStringList sqlLines = sql.split(u'\n');
        if (!FManualRun || (ANested && FEcho)) {
            QString echo = SQLLineConst + sqlLines[0];
            for (qsizetype i = 1; i < sqlLines.size(); ++i)
                echo += u'\n' + GetLineNumberAsString(int(i) + 1) + sqlLines[i];
            Echo(echo);
        }
        FExecErrorMsg.clear();
        ExecOneCmd(sql);
        if (!FExecErrorMsg.isEmpty()) {
            ToSpool(FExecErrorMsg);
            if (CanOutputToScreen()) DrawError(FExecErrorMsg);
        }
        if (FCloseWindow) return;
        if (IsBreakExecution()) {
            // A nested file leaves the break to the run that started it.
            if (!ANested) BreakScriptInternal();
            return;
        }
    }
}

void TCmdEngine::Echo(const QString& AText)
{
    const int last = SMCmd->lines() - 1;
    const QString line = SMCmd->text(last);
    if (line.isEmpty() || line == SQLLineConst || line == u'\n' || line == SQLLineConst + u'\n')
        ToSpool2(AText);
    else
        ToSpool(AText);
}

void TCmdEngine::ExecOneCmd(const QString& ACmd)
{
    AddCmdToBuffer(ACmd);
    QString text = ACmd;
    if (bDocumentMode && !IsSQLPLusCommand(ACmd)) {
        // Text inside DOCUMENT is a note, never a statement for the server.
        AddDocLineConst();
        return;
    }
    if (IsSQLPLusCommand(ACmd)) {
        text = ACmd.trimmed();
        if (text.isEmpty()) return;
        const bool semicolon = text.endsWith(u';');
        if (semicolon) text.chop(1);
        if (ExecSqlPlusCmdWrap(text)) return;
        static const QRegularExpression slashLine(QStringLiteral("[\\r\\n]/$"));
        if (semicolon && !slashLine.match(text).hasMatch()) text += u';';
    }
    ExecuteSql(text);
}

void TCmdEngine::ExecuteSql(const QString& AText)
{
    const dac::TScriptStatements statements = dac::TOraScriptParser::Parse(AText);
    for (const dac::TScriptStatement& st : statements) {
        FStatementTimer.start();
        try {
            OraQueryCmdWnd->Close();
            OraQueryCmdWnd->SetSQL(st.Text);
            OraQueryCmdWnd->Execute();
            OraScript1AfterExecute(OraScript1, st.Text);
        } catch (const rtl::Exception& e) {
            const QString message = e.Message();
            if (message.startsWith(QLatin1String("ORA-"))) ShowLastErr = message.mid(4, 5).toInt();
            FExecErrorMsg = message;
            OraQueryCmdWnd->Close();
            TimeOfExecution = int(FStatementTimer.elapsed());
            return;
        }
    }
}

void TCmdEngine::BreakExec()
{
    bBreakExec = true;
    if (!bScriptExecuting) return;
    try {
        OraQueryCmdWnd->BreakExec();
    } catch (const rtl::Exception&) {
        // nothing was running
    }
}

bool TCmdEngine::IsBreakExecution() const
{
    return bBreakScript || bBreakExec;
}

void TCmdEngine::BreakScriptInternal()
{
    if (!bBreakMarkered) {
        ToSpool(QStringLiteral("\nExecution was cancelled by user\n"));
        bBreakMarkered = true;
    }
    CancelBreakExecution();
}

void TCmdEngine::CancelBreakExecution()
{
    bBreakExec = false;
    bBreakScript = false;
}

void TCmdEngine::OnTerminateCmdExecThread()
{
    AddSQLLineConst();
    pOwner->SetStatusBarStatus(QString());
    bScriptExecuting = false;
    CancelBreakExecution();
    if (FCloseWindow) {
        pOwner->HasCloseQuery = false;
        // After the caller's return: the window may free the engine as it closes.
        QMetaObject::invokeMethod(pOwner, &QWidget::close, Qt::QueuedConnection);
    }
    pOwner->SetCanExecute(true);
    pOwner->SetCanBreak(false);
}
