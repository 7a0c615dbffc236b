// The explain worker: PLAN_TABLE, the explain loop with its rewrites, reading the plan and
// deleting the run's rows. Everything runs on the pane's query, which the worker owns from its
// start to its end; what needs the main session or the user (the PLAN_TABLE question and
// creation, a package constant's value) is asked on the GUI thread while the worker waits.

#include "sqlwindows/UFrameExpPlan.h"

#include <QMetaObject>
#include <QScopeGuard>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "framework/UParse.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"

namespace {

const QString kSeparator = QStringLiteral("\r\n");

bool IsBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Every whole-word occurrence (without regard to case) replaced.
QString ReplaceWholeWord(const QString& Text, const QString& Word, const QString& With)
{
    QString r = Text;
    int p = UFunc::FindText(r, Word, false, true, 1);
    while (p > 0) {
        r.replace(p - 1, Word.size(), With);
        p = UFunc::FindText(r, Word, false, true, p + int(With.size()));
    }
    return r;
}

} // namespace

TExpPlnExecThread::TExpPlnExecThread(const QString& AStatementId, const QString& ACmd, bool AHaveSelection,
                                     bool AXPlain, bool ATMergeCompare, const QString& AXPlainFormat,
                                     const QString& AFromPackageOwner, int ASelStart, int ASelLength,
                                     dac::TOraQuery* AQuery, TFrameExpPlan* AFrame,
                                     const TExplPlanReplaceSettings& ASettings)
    : statement_id(AStatementId), cmd(ACmd), bXPlain(AXPlain), bTMergeCompare(ATMergeCompare),
      sXPlainFormat(AXPlainFormat), SMSQLWinHaveSelection(AHaveSelection), SMSQLWinSelStart(ASelStart),
      SMSQLWinSelLength(ASelLength), FThreadFromPackageOwner(AFromPackageOwner), FOraQuery1(AQuery),
      FFrameExpPlnWnd(AFrame), repleceSettingsIg(ASettings)
{
}

QString TExpPlnExecThread::NewVarName(const QString& Name)
{
    QString r = Name;
    for (QChar& c : r)
        if (c == u'.' || c == u'(' || c == u')') c = u'_';
    while (r.size() > 30) {
        r = r.right(30);
        const QChar first = r.at(0);
        if (first == u'#' || first == u'$' || first == u'_' || first.isDigit()) r[0] = u'v';
    }
    return r;
}

int TExpPlnExecThread::OffsetInCmd() const
{
    if (FErrorOffsetRaw <= 0) return -1;
    const int firstLine = int(FExplainText.indexOf(kSeparator));
    const int off = FErrorOffsetRaw - firstLine - 2;
    return off >= 0 && off < cmd.size() ? off : -1;
}

int TExpPlnExecThread::GetErrOffset() const
{
    const int off = OffsetInCmd();
    if (off < 0) return -1;
    return off + (SMSQLWinHaveSelection ? SMSQLWinSelStart : 0);
}

void TExpPlnExecThread::run()
{
    const bool autoCommit = FOraQuery1->AutoCommit();
    FOraQuery1->SetAutoCommit(false);
    // Nothing may leave the thread: every failure becomes ErrMsg.
    try {
        dac::TOraSession::TRun run(FOraQuery1->Session(), FOraQuery1);
        Execute();
    } catch (const rtl::Exception& e) {
        // A call broken by the user's Break ends the run without a message.
        if (!isInterruptionRequested()) ErrMsg = e.Message();
    } catch (const std::exception& e) {
        ErrMsg = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ErrMsg = QStringLiteral("Unknown error");
    }
    // The run's rows go on the same session, without a commit (the user's transaction stays).
    if (FExplained) {
        try {
            UFrameExpPlan::ClearPlanTable(statement_id, CleanUpError, FOraQuery1);
            FOraQuery1->Close();
        } catch (const rtl::Exception& e) {
            CleanUpError = e.Message();
        }
    }
    // A run the user broke ends without a message, whichever of its calls the Break reached.
    if (isInterruptionRequested()) {
        ErrMsg.clear();
        CleanUpError.clear();
    }
    FOraQuery1->SetAutoCommit(autoCommit);
    HandedBack.store(true, std::memory_order_release);
}

void TExpPlnExecThread::Execute()
{
    dac::TOraSession* session = FOraQuery1->Session();
    if (!session) throw rtl::Exception(QStringLiteral("No session"));
    if (!session->Connected()) session->Connect();

    UFrameExpPlan::ClearPlanTable(statement_id, ErrMsg, FOraQuery1);
    if (ErrMsg.contains(QLatin1String("ORA-00942"))) {
        ErrMsg.clear();
        bool create = false;
        QString error;
        TFrameExpPlan* frame = FFrameExpPlnWnd;
        QMetaObject::invokeMethod(
            frame, [frame, &create, &error] { create = frame->AskAndCreatePlanTable(error); },
            Qt::BlockingQueuedConnection);
        if (!create) return;
        ErrMsg = error;
    }
    if (!ErrMsg.isEmpty()) return;
    if (!ExplainLoop()) return;
    ReadPlan();
}

bool TExpPlnExecThread::ExplainLoop()
{
    for (;;) {
        if (isInterruptionRequested()) return false;
        FExplainText = QStringLiteral("explain plan set statement_id = '") + statement_id + QStringLiteral("' for ")
                       + kSeparator + cmd;
        FOraQuery1->Close();
        FOraQuery1->SetSQL(FExplainText);
        try {
            FExplained = true;
            FOraQuery1->Execute();
            return true;
        } catch (const rtl::Exception& e) {
            // A call broken by the user's Break ends the run without a message.
            if (isInterruptionRequested()) return false;
            FErrorOffsetRaw = FOraQuery1->ErrorOffset();
            if (!ApplyRewriteRules(e.Message())) return false;
            bSQLChanged = true;
        }
    }
}

bool TExpPlnExecThread::ApplyRewriteRules(const QString& Message)
{
    const auto fail = [&](bool withOffset) {
        ErrMsg = Message;
        if (withOffset) AErrorOffset = GetErrOffset();
        return false;
    };
    const TExplPlanReplaceSettings& rs = repleceSettingsIg;
    // 1: a name the server does not know becomes a bind variable.
    if (Message.contains(QLatin1String("ORA-00904")) && rs.rsVarsConsts) {
        if (cmd == mem_ORA_00904_cmd) return fail(false);
        mem_ORA_00904_cmd = cmd;
        if (!RewriteIdentifier(Message)) return fail(false);
        return true;
    }
    // 2: a trigger's :new.x and :old.x.
    if (Message.contains(QLatin1String("ORA-22806")) && rs.rsNewOldTrigger) {
        if (cmd == mem_ORA_22806_cmd) return fail(false);
        mem_ORA_22806_cmd = cmd;
        cmd.replace(QLatin1String(":new."), QLatin1String(":NEW_"), Qt::CaseInsensitive);
        cmd.replace(QLatin1String(":old."), QLatin1String(":OLD_"), Qt::CaseInsensitive);
        const int off = OffsetInCmd();
        if (off >= 0) {
            const QString name = UFunc::GetVariableAtIg(cmd, off + 1);
            if (name.contains(u'.')) cmd = UFunc::StrictReplaceForQuery(cmd, name, NewVarName(name));
        }
        return true;
    }
    // 3: a package constant used in SQL becomes its value.
    if (Message.contains(QLatin1String("ORA-06553")) && Message.contains(QLatin1String("PLS-221")) && rs.rsVarsConsts) {
        if (cmd == mem_ORA_06553_cmd) return fail(false);
        mem_ORA_06553_cmd = cmd;
        const int off = OffsetInCmd();
        const QString word = off >= 0 ? UParse::GetFullWordFromText(cmd, off + 1, false) : QString();
        QString value;
        bool found = false;
        if (!word.isEmpty()) {
            TFrameExpPlan* frame = FFrameExpPlnWnd;
            QMetaObject::invokeMethod(
                frame, [frame, &word, &value, &found] { found = frame->LookUpConstant(word, value); },
                Qt::BlockingQueuedConnection);
        }
        if (!found) return fail(true);
        cmd = ReplaceWholeWord(cmd, word, QStringLiteral(" /* ") + word + QStringLiteral(" */ ") + value);
        return true;
    }
    // 4: the INTO clause of a PL/SQL query.
    if ((Message.contains(QLatin1String("ORA-00905")) || Message.contains(QLatin1String("ORA-03001")))
        && rs.rsIntoClause) {
        if (cmd == mem_INTO_cmd) return fail(false);
        mem_INTO_cmd = cmd;
        cmd = UFunc::CommentInto(cmd);
        return true;
    }
    return fail(true);
}

bool TExpPlnExecThread::RewriteIdentifier(const QString& Message)
{
    const qsizetype q1 = Message.indexOf(u'"');
    const qsizetype q2 = Message.lastIndexOf(u'"');
    QString name = q1 >= 0 && q2 > q1 ? Message.mid(q1, q2 - q1) : QString();
    name.remove(u'"');
    if (name.isEmpty()) return false;
    const int L = int(name.size());
    // A dotted name (a record's field) becomes one name first; the next attempt names it.
    if (name.contains(u'.') && UFunc::FindText(cmd, name, false, true, 1) > 0) {
        const QString was = cmd;
        cmd = UFunc::StrictReplaceForQuery(cmd, name, NewVarName(name));
        return cmd != was;
    }
    const int startLength = int(cmd.size());
    bool changed = false;
    int p = UFunc::FindText(cmd, name, false, true, 1);
    while (p > 0) {
        const int at = p - 1;   // 0-based
        if (p + L < startLength) {
            int next = at + L;
            while (next < cmd.size() && IsBlank(cmd.at(next))) ++next;
            if (next < cmd.size() && cmd.at(next) == u'(') {
                const qsizetype close = cmd.indexOf(u')', next);
                const QString args = close < 0 ? QString() : cmd.mid(next + 1, close - next - 1);
                if (args.trimmed().isEmpty() || args.contains(u',')) return false;
                const QString full = UParse::GetFullWordFromText(cmd, p, true);
                if (!full.isEmpty()) cmd = UFunc::StrictReplaceForQuery(cmd, full, NewVarName(full));
            }
        }
        if (at == 0 || cmd.at(at - 1) != u':') {
            cmd.insert(at, u':');
            changed = true;
        }
        p = UFunc::FindText(cmd, name, false, true, p + L);
    }
    return changed;
}

void TExpPlnExecThread::ReadPlan()
{
    dac::TOraQuery* q = FOraQuery1;
    q->Close();
    const bool xplan = bXPlain || bTMergeCompare;
    try {
        if (xplan) {
            q->SetSQL(QStringLiteral("select * from table(dbms_xplan.display(statement_id => :s, format => :f))"));
            q->ParamByName(QStringLiteral("f"))->SetAsString(sXPlainFormat.toUpper());
        } else {
            q->SetSQL(QStringLiteral("select * from plan_table where statement_id = :s order by id"));
        }
        q->ParamByName(QStringLiteral("s"))->SetAsString(statement_id);
        q->SetFetchRows(1000);
        q->SetFetchAll(true);
        q->Options().DeferredLobRead = true;
        q->Open();
        if (isInterruptionRequested()) {
            q->Close();
            return;
        }
        if (xplan) {
            QString text;
            db::TField* first = q->FieldCount() > 0 ? q->Fields().Fields(0) : nullptr;
            for (q->First(); !q->Eof(); q->Next()) text += (first ? first->AsString() : QString()) + kSeparator;
            if (bXPlain) sXPlainText = text;
            if (bTMergeCompare) sTextForCompare = text;
        } else {
            // The pane's plan table is detached from its grid until the pane takes it back.
            db::TMemTableEh* mt = FFrameExpPlnWnd->MT_Expl_plan;
            mt->DisableControls();
            const auto enable = qScopeGuard([mt] { mt->EnableControls(); });
            FFrameExpPlnWnd->ApplyPlanTree(false);
            if (!mt->Active()) mt->CreateDataSet();
            TMemTableEhHelper::LoadFromDS(mt, q);
            FFrameExpPlnWnd->UpdateExpPlnAfterOpen();
            FFrameExpPlnWnd->ApplyPlanTree(true);
            bPlanLoaded = true;
        }
    } catch (const rtl::Exception& e) {
        if (!isInterruptionRequested()) ErrMsg = e.Message();
    }
    q->Close();
}
