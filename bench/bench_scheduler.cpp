// The scheduler's editors: the create block of a chain of 500 steps and 500 rules, and the
// create block of a window group over 2,000 windows with every other one ticked (the walk of the
// ticks), each against setting the same finished text into the editor's memo.

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "editors/UFrmEditorDBMS_Scheduler_Chain.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window_group.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kSteps = 500;
constexpr int kWindows = 2000;

TFrmEditorDBMS_Scheduler_Chain* Chain()
{
    static TFrmEditorDBMS_Scheduler_Chain* e = [] {
        bench::SharedSQLWindow();
        auto* c = new TFrmEditorDBMS_Scheduler_Chain(nullptr, QString());
        c->bNewObject = true;
        c->LoadData(true);
        c->MT_Chain->Edit();
        c->MT_Chain->FieldByName(QStringLiteral("CHAIN_NAME"))->SetAsString(QStringLiteral("BENCH_CHAIN"));
        c->MT_Chain->Post();
        for (int i = 1; i <= kSteps; ++i) {
            c->MT_Steps->AppendRecord({QStringLiteral("STEP_%1").arg(i), QStringLiteral("PROGRAM"), QStringLiteral("SCOTT.PRG_%1").arg(i)});
            c->MT_Rules->AppendRecord({QStringLiteral("SCOTT"), QStringLiteral("RULE_%1").arg(i), QStringLiteral("STEP_%1 COMPLETED").arg(i),
                                       QStringLiteral("START STEP_%1").arg(i + 1), QStringLiteral("Rule %1").arg(i)});
        }
        return c;
    }();
    return e;
}

TFrmEditorDBMS_Scheduler_Window_group* Group()
{
    static TFrmEditorDBMS_Scheduler_Window_group* e = [] {
        bench::SharedSQLWindow();
        auto* g = new TFrmEditorDBMS_Scheduler_Window_group(nullptr, QString());
        g->bNewObject = true;
        g->LoadData(true);
        g->MT_WindowGroup->Edit();
        g->MT_WindowGroup->FieldByName(QStringLiteral("WINDOW_GROUP_NAME"))->SetAsString(QStringLiteral("BENCH_GROUP"));
        g->MT_WindowGroup->Post();
        for (int i = 1; i <= kWindows; ++i) g->MT_MemberWindows->AppendRecord({i % 2, QStringLiteral("WINDOW_%1").arg(i, 4, 10, QLatin1Char('0'))});
        return g;
    }();
    return e;
}

QString& Finished()
{
    static QString text;
    return text;
}

const bench::TRegister rChain(
    "Scheduler chain: create block of 500 steps and 500 rules",
    [] { Chain()->GenerateSQL(); },
    [] { Chain()->SMSQLWin->SetText(Finished()); },
    [] {
        Chain()->GenerateSQL();
        Finished() = Chain()->SMSQLWin->Text();
    });

const bench::TRegister rGroup(
    "Scheduler window group: create block over 2,000 windows",
    [] { Group()->GenerateSQL(); },
    [] { Group()->SMSQLWin->SetText(Finished()); },
    [] {
        Group()->GenerateSQL();
        Finished() = Group()->SMSQLWin->Text();
    });

} // namespace
