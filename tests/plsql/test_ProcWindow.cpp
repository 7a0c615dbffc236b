// The program window against the stand-in: stored units open with their source and
// errors, compile through the secondary session, and their errors lead to their lines.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmProcWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

const QString kSpec = QStringLiteral("create or replace package pk is\n  function f return number;\nend pk;\n");
const QString kBody = QStringLiteral("create or replace package body pk is\n  function f return number is\n  begin\n"
                                     "    return 1;\n  end;\nend pk;\n");
// The body misses a semicolon after "return 1".
const QString kBadBody = QStringLiteral("create or replace package body pk is\n  function f return number is\n  begin\n"
                                        "    return 1\n  end;\nend pk;\n");

class ProcWindowTest : public testsupport::TSQLWindowFixture {
protected:
    TFrmProcWindow* Open(TObjectTypeIg kind, const QString& name, const QString& owner = QStringLiteral("SCOTT"))
    {
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(kind, owner, name, QString(), false, false, -1);
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // The statements of a log that compile program units (CREATE and ALTER).
    QStringList Compiles() const
    {
        QStringList out;
        for (const QString& s : Server->Statements())
            if (s.startsWith(QLatin1String("create"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("ALTER ")))
                out << s.section(QLatin1Char('\n'), 0, 0).trimmed();
        return out;
    }
    void NoMessages()
    {
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

} // namespace

TEST_F(ProcWindowTest, InitShowsEachKindAsTheTableOfKindsSays)
{
    Exec(kSpec);
    Exec(kBody);
    Exec(QStringLiteral("create or replace procedure pr is begin null; end;"));
    Exec(QStringLiteral("create or replace function fn return number is begin return 1; end;"));
    struct TCase {
        TObjectTypeIg Kind;
        const char* Name;
        bool TwoTabs;
        const char* Head;
    } cases[] = {
        {igPackage, "PK", true, "package pk"},
        {igProcedure, "PR", false, "procedure"},
        {igFunction, "FN", false, "function"},
        {igPackage_Body, "PK", false, "package body"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmProcWindow* w = Open(c.Kind, QString::fromLatin1(c.Name));
        EXPECT_EQ(w->PageControl1->isTabVisible(1), c.TwoTabs);
        EXPECT_EQ(w->PageControl1->tabText(0), QString::fromLatin1(c.Name));
        EXPECT_TRUE(w->SynMemo1->Text().contains(QLatin1String(c.Head), Qt::CaseInsensitive))
            << w->SynMemo1->Text().toStdString();
        EXPECT_NE(w->TabImageIndex[0], -1);
        EXPECT_TRUE(w->DBGridErr1->isHidden());
        EXPECT_FALSE(w->FNeedSave);
        if (c.TwoTabs) {
            EXPECT_EQ(w->FObjectType2Str, QStringLiteral("PACKAGE BODY"));
            EXPECT_TRUE(w->SynMemo2->Text().contains(QLatin1String("return 1")));
            EXPECT_TRUE(w->NotFullCompile.Enabled);
        }
        w->close();
    }
    // Quoted names open the same unit.
    TFrmProcWindow* quoted = Open(igProcedure, QStringLiteral("\"PR\""), QStringLiteral("\"SCOTT\""));
    EXPECT_EQ(quoted->FObjectName, QStringLiteral("PR"));
    EXPECT_TRUE(quoted->SynMemo1->Text().contains(QLatin1String("procedure"), Qt::CaseInsensitive));
    NoMessages();
}

TEST_F(ProcWindowTest, ABodyWithErrorsFillsOnlyItsGridWithoutAMessage)
{
    Exec(kSpec);
    Exec(kBody);
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    w->SynMemo1->SetText(kSpec + QStringLiteral("-- changed\n"));
    w->SynMemo2->SetText(kBadBody);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_EQ(Compiles().size(), 2) << Compiles().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    EXPECT_TRUE(w->MT_Err1->IsEmpty());
    EXPECT_FALSE(w->MT_Err2->IsEmpty());
    EXPECT_TRUE(w->DBGridErr1->isHidden());
    EXPECT_FALSE(w->DBGridErr2->isHidden());
    EXPECT_TRUE(w->HaveErrors());
    EXPECT_EQ(w->StatusText(), QString());
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    // The compile went to the secondary session, the error list to the main one.
    int compiled = 0, listed = 0;
    for (const auto& e : Server->Log()) {
        if (e.Kind != QLatin1String("execute")) continue;
        if (e.Text.startsWith(QLatin1String("create"))) compiled = e.SessionId;
        if (e.Text.contains(QLatin1String("user_errors"))) listed = e.SessionId;
    }
    EXPECT_NE(compiled, 0);
    EXPECT_NE(compiled, listed);
    // Its row leads to the line, painted as the error line.
    w->MT_Err2->First();
    const int line = w->MT_Err2->FieldByName(QStringLiteral("LINE"))->AsInteger();
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->SynMemo2->CaretPos().Y, line - 1);
    EXPECT_EQ(w->pErrorLine2, line);
    // An edit ends the error line.
    w->SynMemo2->insertAt(QStringLiteral(" "), 0, 0);
    EXPECT_EQ(w->pErrorLine2, -1);
    // A failed compile never changes the editors.
    EXPECT_EQ(w->SynMemo1->Text(), kSpec + QStringLiteral("-- changed\n"));
}

TEST_F(ProcWindowTest, AFailingSpecificationLeavesTheBodyUnsent)
{
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    w->FObjectType = igPackage;
    w->InitCaptionInfo();
    w->SynMemo1->SetText(QStringLiteral("create or replace package pk is\n  function f return number\nend pk;\n"));
    w->SynMemo2->SetText(kBody);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_EQ(Compiles().size(), 1) << Compiles().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_FALSE(w->MT_Err1->IsEmpty());
    EXPECT_TRUE(w->MT_Err2->IsEmpty());
}

TEST_F(ProcWindowTest, AnUnchangedSpecificationIsNotSentAgainAndDebugRecompilesTheBodyOnly)
{
    // LAST_DDL_TIME counts seconds: the clock stands still until the other session's change.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 10, 0, 0));
    Exec(kSpec);
    Exec(kBody);
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    w->SynMemo2->SetText(kBody + QStringLiteral("-- v2\n"));
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    ASSERT_EQ(Compiles().size(), 1) << Compiles().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Compiles().at(0).contains(QLatin1String("package body"), Qt::CaseInsensitive));
    EXPECT_FALSE(w->bFGMustCompileSpec);
    EXPECT_TRUE(w->StatusText().startsWith(QLatin1String("Done in "))) << w->StatusText().toStdString();
    Server->ClearLog();
    w->mAdddebuginformation1->trigger();
    NoMessages();
    EXPECT_EQ(Compiles(), QStringList{QStringLiteral("ALTER PACKAGE PK COMPILE DEBUG BODY")});
    // A specification changed by another session is sent again.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 10, 0, 5));
    Exec(kSpec);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_EQ(Compiles().size(), 2) << Compiles().join(QLatin1Char('|')).toStdString();
}

TEST_F(ProcWindowTest, ProtectionLevelsDecideWhetherTheUnitIsSent)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    struct TCase {
        int Level;
        int Answer;   // -1: no question
        bool Sent;
        const char* Kind;
    } cases[] = {
        {0, -1, true, ""},
        {1, -1, false, "errorwindow"},
        {2, vcl::mrNo, false, "question"},
        {2, vcl::mrYes, true, "question"},
        {3, -1, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Level);
        UMainWindow::Get()->ActiveConnectionSettings.ProtExecProgWnd = c.Level;
        if (c.Answer >= 0) Ui.Answer(c.Answer);
        Ui.Messages.clear();
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        EXPECT_EQ(Compiles().size(), c.Sent ? 1 : 0);
        EXPECT_EQ(Ui.Messages.isEmpty() ? QString() : Ui.Messages.first().Kind, QString::fromLatin1(c.Kind));
    }
    UMainWindow::Get()->ActiveConnectionSettings.ProtExecProgWnd = 0;
}

TEST(ProcWindowTexts, CompileTextDropsOnlyATerminatorLine)
{
    const struct {
        const char* In;
        const char* Sent;
    } cases[] = {
        {"begin null; end;\r\n/", "begin null; end;\r\n"},
        {"begin null; end;\n/\n\n", "begin null; end;\n"},
        {"begin x/", "begin x/"},
        {"\n/", "\n/"},
        {"a/", "a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmProcWindow::CompileText(QString::fromLatin1(c.In)), QString::fromLatin1(c.Sent)) << c.In;
}

TEST(ProcWindowTexts, PrepareStringIgnoresTheHeaderLineBreaksAndTerminator)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"create or replace package a is\r\n x number;\r\nend;\r\n/", "x number;end;"},
        {"create package b is\n x number;\nend;", "x number;end;"},
        {"only one line", ""},
        {"head\rrest", "rest"},
        {"head\nab/", "ab/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmProcWindow::_PrepareString(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST_F(ProcWindowTest, BreakEndsAHeldCompileAndLeavesTheWindowUsable)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    auto latch = Server->BlockNextCall(QStringLiteral("create or replace procedure"));
    testsupport::TBreakWhenHeld breaker(latch);
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_TRUE(breaker.Broke);
    EXPECT_TRUE(breaker.BreakEnabled);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_EQ(w->SynMemo1->Text(), QStringLiteral("create or replace procedure pr is begin null; end;"));
}

TEST_F(ProcWindowTest, ACompileWaitsForTheSecondarySessionAndLogsItOnAsTheMainUser)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    Exec(QStringLiteral("create user ann identified by x"));
    Exec(QStringLiteral("grant create session to ann"));
    // The logon dialog's Test left the secondary session on another user.
    {
        QMutexLocker lock(&DM->DopSessionLock());
        dac::TOraSession* s = DM->OraSessionMainDop;
        s->Disconnect();
        s->SetUsername(QStringLiteral("ann"));
        s->SetPassword(QStringLiteral("x"));
        s->Connect();
    }
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_EQ(DM->OraSessionMainDop->Username().toUpper(), DM->OraSessionMain->Username().toUpper());
    QString user;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("create"))) user = e.User;
    EXPECT_EQ(user.toUpper(), QStringLiteral("SCOTT"));
    EXPECT_EQ(w->FObjectOwner, QStringLiteral("SCOTT"));
}

TEST_F(ProcWindowTest, ErrorJumpsFollowThePls00323RuleAndANullPosition)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->FObjectType = igPackage;
    w->InitCaptionInfo();
    w->SynMemo1->SetText(QStringLiteral("a\nbb\nccc\ndddd\n"));
    w->SynMemo2->SetText(QStringLiteral("1\n22\n333\n4444\n"));
    const auto row = [](db::TMemTableEh* t, const QVariant& line, const QVariant& pos, const QString& text) {
        t->EmptyTable();
        t->AppendRecord({QStringLiteral("ERROR"), line, pos, text});
    };
    row(w->MT_Err2, 3, 2, QStringLiteral("PLS-00323: subprogram or cursor 'F' is declared in a package specification"));
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->SynMemo1->CaretPos(), (editor::TPoint{1, 2}));
    EXPECT_EQ(w->pErrorLine1, 3);
    row(w->MT_Err2, 4, QVariant(), QStringLiteral("PLS-00103: Encountered the symbol"));
    w->SynMemo2->SetCaretPos({1, 0});
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->SynMemo2->CaretPos(), (editor::TPoint{1, 3}));
    EXPECT_EQ(w->pErrorLine2, 4);
}

TEST_F(ProcWindowTest, GutterClicksToggleBreakpointsOnCodeLinesOnly)
{
    Exec(QStringLiteral("create or replace procedure pr is\nbegin\n\n  null;\nend;"));
    TFrmProcWindow* w = Open(igProcedure, QStringLiteral("PR"));
    const auto has = [](int line) {
        return DMTestWGeneral && DMTestWGeneral->FindGlobBreakPoint(QStringLiteral("PROCEDURE"), QStringLiteral("SCOTT"),
                                                                    QStringLiteral("PR"), line);
    };
    w->GutterClick(w->SynMemo1, 3, 2);    // outside the band
    w->GutterClick(w->SynMemo1, 3, 20);
    EXPECT_FALSE(has(3));
    w->GutterClick(w->SynMemo1, 2, 8);    // a blank line
    EXPECT_FALSE(has(2));
    w->GutterClick(w->SynMemo1, 3, 8);
    EXPECT_TRUE(has(3));
    EXPECT_TRUE(w->SynMemo1->markersAtLine(3) != 0);
    w->GutterClick(w->SynMemo1, 3, 19);
    EXPECT_FALSE(has(3));
}

TEST_F(ProcWindowTest, TwoWindowsCompileOneAfterTheOtherAndBreakReachesOnlyItsOwn)
{
    TFrmProcWindow* a = Open(igUnknown, QString());
    a->SynMemo1->SetText(QStringLiteral("create or replace procedure pa is begin null; end;"));
    TFrmProcWindow* b = Open(igUnknown, QString());
    b->SynMemo1->SetText(QStringLiteral("create or replace procedure pb is begin null; end;"));
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    auto latch = Server->BlockNextCall(QStringLiteral("create or replace procedure pa"));
    // While a's compile is held, b compiles (and waits for the secondary session), then b's Break.
    // A timer does not fire again while its own handler runs: b's break has a timer of its own.
    int step = 0;
    QTimer poll, breaker;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (step != 0 || !latch->IsBlocked()) return;
        step = 1;
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
        breaker.start(1);
        b->RunCommand(&TFrmMDIChild::ExecuteSQL);
        step = 3;
        latch->Release();
    });
    QObject::connect(&breaker, &QTimer::timeout, [&] {
        if (step != 1 || !b->FCanBreak) return;
        step = 2;
        FrmMain->actBreak->trigger();
    });
    poll.start(1);
    a->RunCommand(&TFrmMDIChild::ExecuteSQL);
    poll.stop();
    breaker.stop();
    NoMessages();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(b->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(a->StatusText().startsWith(QLatin1String("Done in "))) << a->StatusText().toStdString();
    EXPECT_FALSE(latch->WasBroken());
    QStringList created;
    for (const QString& s : Server->Statements())
        if (s.startsWith(QLatin1String("create or replace procedure"))) created << s.mid(28, 2);
    EXPECT_EQ(created, QStringList{QStringLiteral("pa")});
}
