#pragma once
// The command engine's tests: an engine over a real console and real queries of a window's
// session on the test's stand-in server, with the four status panels the window names.

#include <QLabel>
#include <memory>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdExec.h"
#include "support/SQLWindowFixture.h"
#include "support/Waiting.h"

namespace cmdtest {

class TCmdEngineFixture : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        Console = new editor::TSyntaxMemo(W);
        Console->setObjectName(QStringLiteral("SMCmd"));
        // The window's console is output only.
        Console->SetReadOnly(true);
        Output = new dac::TOraQuery(W);
        Output->SetSession(W->OraSession1);
        Output->SetUniDirectional(true);
        Output->SetFetchRows(15);
        Scratch = new dac::TOraQuery(W);
        Scratch->SetSession(W->OraSession1);
        Script = new dac::TOraScript(W);
        Script->SetSession(W->OraSession1);
        for (const char* name : {"PanelTiming", "PanelEcho", "PanelHeading", "PanelTermout"}) {
            auto* panel = new QLabel(QString::fromLatin1(name), W);
            panel->setObjectName(QString::fromLatin1(name));
        }
        Engine = std::make_unique<TCmdEngine>(W, Console, W->OraSession1, Scratch, Output, Script);
    }

    void TearDown() override
    {
        Engine.reset();
        TSQLWindowFixture::TearDown();
    }

    QStringList Lines() const { return Console->Text().split(u'\n'); }

    // The console lines from line `from` on.
    QStringList LinesFrom(int from) const { return Lines().mid(from); }

    // Runs a text as the editor page's text runs and waits for the run's end; returns the lines
    // it added (from the prompt line the run began on).
    QStringList Run(const QString& text, bool typed = false)
    {
        const int from = Console->lines() - 1;
        Engine->RumCmdMain(text, typed);
        WaitForRunEnd();
        return LinesFrom(from);
    }

    // Handles events until the engine's run has ended (its end handled).
    void WaitForRunEnd()
    {
        EXPECT_TRUE(testsupport::WaitUntil([this] { return !Engine->bScriptExecuting; }, 20000));
    }

    // Runs one command through the interpreter's entry; returns what it added to the console.
    QStringList Command(QString& cmd, bool& handled)
    {
        const int count = Console->lines();
        handled = Engine->ExecSqlPlusCmdWrap(cmd);
        return LinesFrom(count);
    }

    // The texts the console shows in red.
    QStringList RedTexts() const
    {
        QStringList texts;
        const QString all = Console->Text();
        for (const editor::TUserRange& r : Console->UserRanges(QStringLiteral("StyleRedLine")))
            texts << all.mid(r.Start, r.Length);
        return texts;
    }

    TFrmSQLWindow* W = nullptr;
    editor::TSyntaxMemo* Console = nullptr;
    dac::TOraQuery* Output = nullptr;
    dac::TOraQuery* Scratch = nullptr;
    dac::TOraScript* Script = nullptr;
    std::unique_ptr<TCmdEngine> Engine;
};

} // namespace cmdtest
