// The text editor dialogs: OK without a change is Cancel, the SQL text editor's
// candidates by mode, keys, the XML editor on read-only and writable fields, and the
// XML formatter.

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UCompletionList.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFrmSelectOverloadingFunctions.h"
#include "core/UFrmSynMemoOnly.h"
#include "core/UFrmTextEditor.h"
#include "core/UFrmXMLEditor.h"
#include "framework/UMDIChildClassesCustom.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "support/ScriptedUI.h"

namespace {

// Types into the dialog's editor, then clicks OK.
template <class F>
void EditThenOk(testsupport::TScriptedUI& ui, const QString& typed, F editor)
{
    // The handler is queued here and runs only once the next dialog opens, after this function has
    // returned, so the text and the editor getter are captured by value. An empty text skips
    // typing and leaves the dialog untouched before OK.
    ui.OnDialog([typed, editor](QDialog* d) {
        if (!typed.isEmpty()) QTest::keyClicks(editor(d), typed);
        d->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
}

TEST(TextEditors, OkWithoutAChangeCountsAsCancel)
{
    testsupport::TScriptedUI ui;
    // The getters cast without a check, so each must be queued for the dialog it belongs to:
    // sqlMemo before ShowSQLTextEditor, memo before ShowTextEditor.
    auto sqlMemo = [](QDialog* d) -> QWidget* { return static_cast<TFrmSQLTextEditor*>(d)->SynMemo1; };
    auto memo = [](QDialog* d) -> QWidget* { return static_cast<TFrmTextEditor*>(d)->Memo1; };
    QString text = QStringLiteral("select 1 from dual");
    EditThenOk(ui, QString(), sqlMemo);
    // The result tells whether the text was changed, not which button was pressed: OK was clicked,
    // yet it is false and the caller's string stays as it was.
    EXPECT_FALSE(UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QStringLiteral("label")));
    EXPECT_EQ(text, QStringLiteral("select 1 from dual"));
    EditThenOk(ui, QStringLiteral("x "), sqlMemo);
    EXPECT_TRUE(UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString()));
    // The typed text lands in front, so the dialog opens with the caret at the start of the text.
    // The plain editor does the same below, where z and abc give zabc.
    EXPECT_EQ(text, QStringLiteral("x select 1 from dual"));

    QString plain = QStringLiteral("abc");
    EditThenOk(ui, QString(), memo);
    EXPECT_FALSE(UFrmTextEditor::ShowTextEditor(plain, 300, false));
    EditThenOk(ui, QStringLiteral("z"), memo);
    EXPECT_TRUE(UFrmTextEditor::ShowTextEditor(plain, 300, false));
    EXPECT_EQ(plain, QStringLiteral("zabc"));
    // Read-only: typing changes nothing, so OK is Cancel.
    EditThenOk(ui, QStringLiteral("q"), memo);
    EXPECT_FALSE(UFrmTextEditor::ShowTextEditor(plain, 300, true));
    EXPECT_EQ(plain, QStringLiteral("zabc"));
    // Five handlers were queued and five dialogs shown, so none may be left over. A leftover would
    // mean that a dialog never opened and its checks never ran.
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST(TextEditors, KeysOfTheTextEditors)
{
    testsupport::TScriptedUI ui;
    // Escape cancels both; Ctrl+A selects all of the plain editor's text.
    QString plain = QStringLiteral("one two");
    bool selectedAll = false;
    ui.OnDialog([&](QDialog* d) {
        auto* m = static_cast<TFrmTextEditor*>(d)->Memo1;
        QTest::keyClick(m, Qt::Key_A, Qt::ControlModifier);
        selectedAll = m->textCursor().selectedText() == QStringLiteral("one two");
        // With everything selected, this key replaces the whole text. The dialog therefore holds a
        // real change when Escape arrives, and the unchanged string checked afterwards shows that
        // Escape discards it.
        QTest::keyClick(m, Qt::Key_X);
        QTest::keyClick(m, Qt::Key_Escape);
        // This is checked inside the handler because Escape has to close the dialog at once, while
        // the key is being handled.
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(UFrmTextEditor::ShowTextEditor(plain, 0, false));
    EXPECT_TRUE(selectedAll);
    EXPECT_EQ(plain, QStringLiteral("one two"));
    QString sql = QStringLiteral("select");
    ui.OnDialog([](QDialog* d) {
        auto* f = static_cast<TFrmSQLTextEditor*>(d);
        QTest::keyClicks(f->SynMemo1, QStringLiteral("x"));
        QTest::keyClick(f->SynMemo1, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(UFrmSQLTextEditor::ShowSQLTextEditor(sql, false, steChecks, nullptr, QString()));
    EXPECT_EQ(ui.PendingAnswers(), 0);

    // Ctrl with the keypad's minus comments the caret's line, then uncomments it.
    DM_SPR = new TDM_SPR();
    // DM_SPR and DM are globals that the forms read, so they are created before any form. They are
    // deleted in reverse order and set back to null, so that later tests don't find dangling
    // pointers.
    DM = new TDM();
    // The editor form reaches the comment routines through this replaceable function; add chooses
    // between putting the comment marks in and taking them out. The hook is shared by all forms,
    // so it is cleared again before the test ends.
    UFrmSQLTextEditor::LineComments() = [](editor::TSyntaxMemo* e, bool add) {
        if (add) UMDIChildClassesCustom::AddSingleLinesCommentCustom(e);
        else UMDIChildClassesCustom::DelSingleLinesCommentCustom(e);
    };
    {
        // The inner block destroys the form while DM and DM_SPR still exist.
        TFrmSQLTextEditor f;
        f.SynMemo1->SetText(QStringLiteral("a\nb"));
        // The keypad modifier is what makes this the keypad's minus. The caret is on the first
        // line after SetText, so only a gets the two dashes and b stays as it is; the same key
        // pressed again must restore the text.
        QTest::keyClick(f.SynMemo1, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(f.SynMemo1->Text(), QStringLiteral("--a\nb"));
        QTest::keyClick(f.SynMemo1, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(f.SynMemo1->Text(), QStringLiteral("a\nb"));
    }
    UFrmSQLTextEditor::LineComments() = nullptr;
    delete DM;
    delete DM_SPR;
    DM = nullptr;
    DM_SPR = nullptr;
}

TEST(TextEditors, CandidatesOfTheSqlTextEditorByMode)
{
    DM_SPR = new TDM_SPR();
    db::TMemTableEh cols;
    cols.FieldDefs().Add(QStringLiteral("COLUMN_NAME"), db::ftString, 30);
    cols.FieldDefs().Add(QStringLiteral("TYPE"), db::ftString, 30);
    cols.FieldDefs().Add(QStringLiteral("COMMENTS"), db::ftString, 100);
    cols.CreateDataSet();
    cols.AppendRecord({QStringLiteral("EMPNO"), QStringLiteral("NUMBER"), QStringLiteral("the key")});
    cols.AppendRecord({QStringLiteral("ENAME"), QStringLiteral("VARCHAR2(30)"), QString()});
    // The filter hides EMPNO, leaving one visible row. The two column rows expected further down
    // therefore show that the loader reads past the caller's filter.
    cols.SetFilter(QStringLiteral("COLUMN_NAME='ENAME'"));
    cols.SetFiltered(true);
    cols.First();
    TFrmSQLTextEditor f;
    f.MT1 = &cols;
    f.LoadAutoCompletePopupData();
    EXPECT_EQ(f.MT_PopupData->RecordCount(), 0);   // steUnknown never lists
    f.FSQLTextEditorType = steChecks;
    f.LoadAutoCompletePopupData();
    DM_SPR->EnsureRows();
    const int functions = DM_SPR->MT_SQLFunctions->RecordCount();
    // The function count comes from the table itself, so the test doesn't depend on how many there
    // are. With none, the totals below would prove nothing and the third row read in the loop
    // would not be a function.
    ASSERT_GT(functions, 0);
    EXPECT_EQ(f.MT_PopupData->RecordCount(), 2 + functions);
    f.MT_PopupData->First();
    QStringList first;
    // Three rows are enough to see the order: both columns in table order, then the first
    // function. Each row becomes name/type/comment, so ENAME, which has no comment, ends in a bare
    // slash. Names and types are expected in lower case, comments as they were written.
    for (int i = 0; i < 3; ++i, f.MT_PopupData->Next())
        first << f.MT_PopupData->FieldByName(QStringLiteral("Name"))->AsString() + u'/'
                     + f.MT_PopupData->FieldByName(QStringLiteral("Type"))->AsString() + u'/'
                     + f.MT_PopupData->FieldByName(QStringLiteral("Comment"))->AsString();
    DM_SPR->MT_SQLFunctions->First();
    EXPECT_EQ(first.mid(0, 2), (QStringList{QStringLiteral("empno/number/the key"), QStringLiteral("ename/varchar2(30)/")}));
    EXPECT_TRUE(first[2].startsWith(DM_SPR->MT_SQLFunctions->FieldByName(QStringLiteral("Name"))->AsString() + u'/'));
    // The caller's table keeps its filter and row.
    EXPECT_TRUE(cols.Filtered());
    // The count is 1 because the filter is on again and hides EMPNO; the current row must still be
    // ENAME.
    EXPECT_EQ(cols.RecordCount(), 1);
    EXPECT_EQ(cols.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString(), QStringLiteral("ENAME"));
    // A table without a name field adds no column rows.
    db::TMemTableEh other;
    other.FieldDefs().Add(QStringLiteral("X"), db::ftString, 30);
    other.CreateDataSet();
    other.AppendRecord({QStringLiteral("a")});
    f.MT1 = &other;
    f.LoadAutoCompletePopupData();
    // Loading again replaces the earlier rows instead of adding to them: the total falls from 2 +
    // functions to functions alone.
    EXPECT_EQ(f.MT_PopupData->RecordCount(), functions);
    delete DM_SPR;
    DM_SPR = nullptr;
}

TEST(TextEditors, TheCheckConditionListInsertsAColumnAndEscapeClosesItFirst)
{
    testsupport::TScriptedUI ui;
    DM_SPR = new TDM_SPR();
    db::TMemTableEh cols;
    cols.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
    cols.FieldDefs().Add(QStringLiteral("TYPE"), db::ftString, 30);
    cols.CreateDataSet();
    cols.AppendRecord({QStringLiteral("EMPNO"), QStringLiteral("NUMBER")});
    cols.AppendRecord({QStringLiteral("SAL"), QStringLiteral("NUMBER")});
    QString text;
    bool shown = false, stillOpen = false;
    ui.OnDialog([&](QDialog* d) {
        auto* f = static_cast<TFrmSQLTextEditor*>(d);
        QTest::keyClicks(f->SynMemo1, QStringLiteral("em"));
        QTest::keyClick(f->SynMemo1, Qt::Key_Space, Qt::ControlModifier);
        // The column first, then the functions that begin alike (empty_blob, empty_clob).
        shown = f->PanelDropDownList->isVisible() && f->PanelDropDownList->VisibleCount() == 3
                && f->MT_PopupData->FieldByName(QStringLiteral("Name"))->AsString() == QStringLiteral("empno");
        // Down moves from the text into the list without leaving its first row, since Return then
        // inserts empno. The insertion replaces the typed em rather than following it, or the text
        // would begin with emempno.
        QTest::keyClick(f->SynMemo1, Qt::Key_Down);
        QTest::keyClick(f->PanelDropDownList->DBGridDropDownList, Qt::Key_Return);
        QTest::keyClicks(f->SynMemo1, QStringLiteral(" > 0 and "));
        // F6 opens the list as well. Without an open list the first Escape would close the dialog,
        // and stillOpen would be false.
        QTest::keyClick(f->SynMemo1, Qt::Key_F6);
        QTest::keyClick(f->SynMemo1, Qt::Key_Escape);
        stillOpen = d->isVisible() && !f->PanelDropDownList->isVisible();
        QTest::keyClick(f->SynMemo1, Qt::Key_Escape);
        // This writes to the same string that was passed to ShowSQLTextEditor. The cancelled call
        // leaves that string alone, so the value stored here survives for the check below.
        text = f->SynMemo1->Text();
    });
    EXPECT_FALSE(UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steChecks, &cols, QString()));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(text, QStringLiteral("empno > 0 and "));
    // steUnknown never lists.
    ui.OnDialog([&](QDialog* d) {
        auto* f = static_cast<TFrmSQLTextEditor*>(d);
        QTest::keyClick(f->SynMemo1, Qt::Key_Space, Qt::ControlModifier);
        // The first dialog left shown true, so the false expected afterwards can only come from
        // this handler.
        shown = f->PanelDropDownList->isVisible();
    });
    UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, &cols, QString());
    EXPECT_FALSE(shown);
    delete DM_SPR;
    DM_SPR = nullptr;
}

TEST(TextEditors, TheXmlEditorWritesTheTargetUnlessTheSourceIsReadOnly)
{
    testsupport::TScriptedUI ui;
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("X"), db::ftOraXML);
    t.FieldDefs().Add(QStringLiteral("Y"), db::ftOraXML);
    t.CreateDataSet();
    t.AppendRecord({QStringLiteral("<a/>"), QVariant()});
    auto ok = [](QDialog* d) { static_cast<TFrmXMLEditor*>(d)->bOK->click(); };
    // Unchanged, OK still writes.
    ui.OnDialog(ok);
    UFrmXMLEditor::ShowXMLEditor(t.FieldByName(QStringLiteral("X")), t.FieldByName(QStringLiteral("Y")));
    // The editor puts the dataset into edit state and writes Y but doesn't post; that is left to
    // the caller, hence the Post below.
    EXPECT_EQ(t.State(), db::dsEdit);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Y"))->AsString(), QStringLiteral("<a/>"));
    t.Post();
    // Read-only: the editor cannot change it and OK writes nothing.
    t.SetReadOnly(true);
    bool readOnly = false;
    ui.OnDialog([&](QDialog* d) {
        readOnly = static_cast<TFrmXMLEditor*>(d)->SynMemoXML->ReadOnly();
        static_cast<TFrmXMLEditor*>(d)->bOK->click();
    });
    UFrmXMLEditor::ShowXMLEditor(t.FieldByName(QStringLiteral("X")), t.FieldByName(QStringLiteral("Y")));
    EXPECT_TRUE(readOnly);
    // Still browsing means that no edit was even begun, and the empty error list shows that OK on
    // a read-only source is silent.
    EXPECT_EQ(t.State(), db::dsBrowse);
    EXPECT_TRUE(ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST(TextEditors, FormatXmlRefusesNestingPastItsLimitAtOnce)
{
    // Deep texts used to take minutes: each level indents every line inside it again.
    struct TCase {
        int Depth;
        bool Closed;
        // The expected result of FormatXMLText, which also selects the checks made below.
        bool Formatted;
    };
    // 512 is the deepest nesting accepted and 513 the first refused. The unclosed text of 200000
    // levels must also be reported as too deep, not as lacking its end tags.
    const TCase cases[] = {{512, true, true}, {513, true, false}, {200000, false, false}, {200000, true, false}};
    for (const TCase& c : cases) {
        // A new script for each case keeps the error list to that case's messages.
        testsupport::TScriptedUI ui;
        QString text = QStringLiteral("<a>").repeated(c.Depth);
        if (c.Closed) text += QStringLiteral("</a>").repeated(c.Depth);
        QString out = QStringLiteral("kept");
        EXPECT_EQ(UFrmXMLEditor::FormatXMLText(text, out), c.Formatted) << c.Depth;
        const QStringList errors = ui.Texts(QStringLiteral("errorwindow"));
        if (c.Formatted) {
            EXPECT_TRUE(errors.isEmpty());
            // At depth 512, the 511 outer elements take two lines each and the innermost takes
            // one: 1023 lines, so 1022 line breaks, which is 2 * 512 - 2.
            EXPECT_EQ(out.count(u'\n'), 2 * c.Depth - 2);   // the innermost element opens and closes on one line
        } else {
            EXPECT_EQ(out, QStringLiteral("kept"));
            // This has to stop the test on failure, because the next line reads errors[0].
            ASSERT_EQ(errors.size(), 1) << c.Depth;
            EXPECT_TRUE(errors[0].contains(QStringLiteral("nested deeper than 512 levels"))) << errors[0].toStdString();
        }
    }
}

TEST(TextEditors, FormatXmlIndentsOrNamesWhereTheTextBreaks)
{
    testsupport::TScriptedUI ui;
    QString out = QStringLiteral("kept");
    ASSERT_TRUE(UFrmXMLEditor::FormatXMLText(QStringLiteral("<a><b x=\"1\">t</b><c/></a>"), out));
    // Each level indents by two spaces. An element holding only text stays on one line, and an
    // empty element keeps its short form.
    EXPECT_EQ(out, QStringLiteral("<a>\n  <b x=\"1\">t</b>\n  <c/>\n</a>"));
    out = QStringLiteral("kept");
    EXPECT_FALSE(UFrmXMLEditor::FormatXMLText(QStringLiteral("<a>\n<b></a>"), out));
    EXPECT_EQ(out, QStringLiteral("kept"));
    ASSERT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("errorwindow"))[0].contains(QStringLiteral("line 2"))) << ui.Texts()[0].toStdString();
    // The editor's button: a broken text stays as it was.
    TFrmXMLEditor f;
    f.SynMemoXML->SetText(QStringLiteral("<a><b></a>"));
    f.tbFormatterXML->trigger();
    EXPECT_EQ(f.SynMemoXML->Text(), QStringLiteral("<a><b></a>"));
    f.SynMemoXML->SetText(QStringLiteral("<a><b/></a>"));
    f.tbFormatterXML->trigger();
    EXPECT_EQ(f.SynMemoXML->Text(), QStringLiteral("<a>\n  <b/>\n</a>"));
}

TEST(TextEditors, TheOverloadChooserClosesByEnterDoubleClickOrEscape)
{
    testsupport::TScriptedUI ui;
    const struct {
        const char* How;
        int Result;
    } cases[] = {{"enter", QDialog::Accepted}, {"double", QDialog::Accepted}, {"escape", QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        TFrmSelectOverloadingFunctions f;
        // A new form's table has no rows but already has its fields, so rows can be appended
        // straight away.
        EXPECT_EQ(f.MT_SelectOverloading->RecordCount(), 0);
        f.MT_SelectOverloading->AppendRecord({1, QStringLiteral("procedure p(a in number)")});
        f.MT_SelectOverloading->AppendRecord({2, QStringLiteral("procedure p(a in varchar2)")});
        // Appending leaves the table on its last row. Going back to the first makes the handler's
        // Down land on the second overload.
        f.MT_SelectOverloading->First();
        // A std::string makes the comparisons in the handler compare characters; with the plain
        // pointer they would compare addresses.
        const std::string how = c.How;
        ui.OnDialog([how](QDialog* d) {
            auto* grid = static_cast<TFrmSelectOverloadingFunctions*>(d)->DBGridSelectOverloading;
            QTest::keyClick(grid, Qt::Key_Down);
            if (how == "enter") QTest::keyClick(grid, Qt::Key_Return);
            else if (how == "escape") QTest::keyClick(grid, Qt::Key_Escape);
            else emit grid->doubleClicked(grid->currentIndex());
        });
        EXPECT_EQ(vcl::UI().ExecDialog(&f), c.Result);
        if (c.Result == QDialog::Accepted) {
            // The choice is not returned but read from the table's current row: Down in the grid
            // moved the table to ID 2, and it stays there after the dialog closes.
            EXPECT_EQ(f.MT_SelectOverloading->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
        }
    }
}

TEST(TextEditors, TheEditorOnlyFormAnalysesItsText)
{
    DM_SPR = new TDM_SPR();
    DM = new TDM();
    {
        TFrmSynMemoOnly f;
        // The pointers are compared: the form uses the analyzer owned by DM, not one of its own.
        // DM must therefore exist before the form, and the inner block ends the form before DM is
        // deleted.
        EXPECT_EQ(f.SynMemo1->SyntAnalyzer(), DM->SyntAnalyzerPLSQL);
        EXPECT_EQ(f.SynMemo1->tabWidth(), 4);
    }
    delete DM;
    delete DM_SPR;
    DM = nullptr;
    DM_SPR = nullptr;
}

} // namespace
