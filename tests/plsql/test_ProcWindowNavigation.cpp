// Ctrl+click in a package's program window: a routine named after "procedure" or "function"
// jumps between its specification and its body page.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmProcWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

using B = QsciScintillaBase;

// Drives the real program window with simulated mouse input. The base fixture supplies the main
// form and the database session, and CtrlClick turns a character index in an editor's text into a
// click on that character.
class ProcWindowNavigation : public testsupport::TSQLWindowFixture {
protected:
    // charPos counts characters in Text(), while Scintilla addresses text in bytes, so it is
    // converted before the pixel position is asked for. The point is relative to the viewport and
    // nothing scrolls here, so the character has to be in view already.
    void CtrlClick(editor::TSyntaxMemo* m, int charPos)
    {
        // Analysis is run to its end first, so the click does not depend on how far it had got by
        // then.
        m->SyntResults()->AnalyzeToCompletion();
        const long byte = m->CharToBytePos(charPos);
        // The position's point is the top left corner of the character; the few pixels added move
        // the click inside it, away from the boundary with its neighbour.
        const QPoint at(int(m->SendScintilla(B::SCI_POINTXFROMPOSITION, 0L, byte)) + 2,
                        int(m->SendScintilla(B::SCI_POINTYFROMPOSITION, 0L, byte)) + 3);
        QTest::mouseClick(m->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
};

} // namespace

TEST_F(ProcWindowNavigation, CtrlClickOnARoutineAfterItsKindWordJumpsBetweenSpecificationAndBody)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package pk is\n  procedure p(a number);\n  function f return number;\nend pk;\n"));
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package body pk is\n  procedure p(a number) is begin null; end;\n"
        "  function f return number is\n  begin\n    return 1;\n  end;\nend pk;\n"));
    TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("PK"),
                                                         QString(), QString(), false, false, -1, false);
    ASSERT_NE(w, nullptr);
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_TRUE(w->PageControl1->isTabVisible(1));
    // Taken before the first click: the indexes below are computed from these copies, and the last
    // two checks compare against them to show that navigating edits nothing.
    const QString spec = w->SynMemo1->Text(), body = w->SynMemo2->Text();

    // From the specification's "function f" to the body's.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    // The search text starts at the name, so the click lands on "f" and not on the word "function"
    // before it.
    CtrlClick(w->SynMemo1, spec.indexOf(QLatin1String("f return")));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    // The caret is expected at the kind word, the start of the declaration, although the name was
    // clicked.
    EXPECT_EQ(w->SynMemo2->CaretCharPos(), body.indexOf(QLatin1String("function f")));
    EXPECT_EQ(w->FCurrentSynMemo, w->SynMemo2);

    // From the body's "procedure p" back to the specification's.
    CtrlClick(w->SynMemo2, body.indexOf(QLatin1String("p(a")));
    // This click relies on the first jump having left the body page in front.
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->SynMemo1->CaretCharPos(), spec.indexOf(QLatin1String("procedure p")));
    EXPECT_EQ(w->SynMemo1->Text(), spec);
    EXPECT_EQ(w->SynMemo2->Text(), body);
}
