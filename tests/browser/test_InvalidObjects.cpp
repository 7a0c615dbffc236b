// The invalid objects window: the list by owner, "Compile All" on its worker with one failure,
// Break after the object under way, the browser told once per object, the error line and mail.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UFrmInvalidObjects.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "support/Waiting.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

class InvalidObjects : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().OpenScriptEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name,
                                                               const QString&, const QString&, bool, bool, int line, bool) {
            Calls << QStringLiteral("program %1 %2.%3 line %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(line);
        };
        UObjectsOperations::Routes().RefreshObjectState = [this](TObjectTypeIg, const QString& owner, const QString& name, bool invalid) {
            Calls << QStringLiteral("browser %1.%2 %3").arg(owner, name).arg(invalid);
            return true;
        };
        ConnectMain();
        // Three invalid units: P_A keeps its errors, the others compile once they are cleared.
        for (const char* u : {"SCOTT.F_X", "SCOTT.P_A", "SCOTT.P_B"})
            Server->SetCompileErrors(Q(u), {Q("1:10:PLS-00201: identifier 'NOWHERE' must be declared")});
        Run({"create or replace function f_x return number is begin return 1; end;",
             "create or replace procedure p_b is begin null; end;", "create or replace procedure p_a is begin null; end;",
             "create or replace procedure p_ok is begin null; end;"});
        for (const char* u : {"SCOTT.F_X", "SCOTT.P_B"}) Server->SetCompileErrors(Q(u), {});
    }
    void TearDown() override
    {
        delete W;
        W = nullptr;
        UObjectsOperations::Routes() = Saved;
        Server->ClearHandlers();
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        TObjectBrowserFixture::TearDown();
    }
    void Open()
    {
        W = new TFrmInvalidObjects(FrmMain);
        W->show();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return W->FSessionConnected; }));
        Refresh();
    }
    // The list is read on the window's worker.
    void Refresh()
    {
        W->tbRefreshClick();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->Listing(); }));
    }
    // Name|Type|State of each row.
    QStringList Rows() const
    {
        QStringList out;
        db::TMemTableEh* t = W->MT_InvObj;
        for (t->First(); !t->Eof(); t->Next())
            out << t->FieldByName(Q("FullObjName"))->AsString() + u'|' + t->FieldByName(Q("OBJECT_TYPE"))->AsString() + u'|'
                       + t->FieldByName(Q("State"))->AsString();
        t->First();
        return out;
    }
    bool Idle() const { return testsupport::WaitUntil([this] { return !W->FInvObjRecompileThread; }, 10000); }
    bool GotoRow(const char* name)
    {
        return W->MT_InvObj->Locate(Q("OBJECT_NAME"), Q(name));
    }
    UObjectsOperations::TRoutes Saved;
    QStringList Calls;
    TFrmInvalidObjects* W = nullptr;
};

TEST_F(InvalidObjects, ListedByOwnerAndCompiledWithOneFailure)
{
    Open();
    EXPECT_EQ(Rows(), (QStringList{Q("SCOTT.F_X|FUNCTION|1"), Q("SCOTT.P_A|PROCEDURE|1"), Q("SCOTT.P_B|PROCEDURE|1")}));
    W->CBUsersList->setCurrentText(Q("<ALL USERS>"));
    Refresh();
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_TRUE(W->windowTitle().endsWith(Q("Invalid Objects - 3"))) << W->windowTitle().toStdString();
    QTest::mouseClick(W->tbCompileAll, Qt::LeftButton);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), (QStringList{Q("SCOTT.F_X|FUNCTION|2"), Q("SCOTT.P_A|PROCEDURE|1"), Q("SCOTT.P_B|PROCEDURE|2")}));
    EXPECT_TRUE(W->windowTitle().endsWith(Q("3 / 3"))) << W->windowTitle().toStdString();
    EXPECT_TRUE(W->ProgressBarInvObj->isHidden());
    ASSERT_TRUE(GotoRow("P_A"));
    EXPECT_EQ(W->MT_InvObj->FieldByName(Q("Img"))->AsInteger(),
              UObjectTypes::GetObjectDefImageIndex(igProcedure, osigInvalid));
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty()) << Ui.Texts(Q("errorwindow")).join(u'\n').toStdString();
    // A refresh lists what is still invalid.
    Refresh();
    EXPECT_EQ(Rows(), QStringList{Q("SCOTT.P_A|PROCEDURE|1")});
}

TEST_F(InvalidObjects, BreakStopsAfterTheObjectUnderWay)
{
    Open();
    auto latch = Server->BlockNextCall(Q("(?i)alter function"));
    QTest::mouseClick(W->tbCompileAll, Qt::LeftButton);
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_FALSE(W->ProgressBarInvObj->isHidden());
    // A refresh waits for the recompile.
    W->tbRefreshClick();
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("Recompile already executing.")});
    W->BreakSQL();
    latch->SetBreakable(false);
    latch->Release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), (QStringList{Q("SCOTT.F_X|FUNCTION|2"), Q("SCOTT.P_A|PROCEDURE|1"), Q("SCOTT.P_B|PROCEDURE|1")}));
}

TEST_F(InvalidObjects, BrowserToldOnceErrorLineAndMail)
{
    Frm->show();
    Open();
    ASSERT_TRUE(GotoRow("P_B"));
    W->CreateRecompileTread(true);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(GotoRow("P_B"));
    W->CreateRecompileTread(true);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Calls, QStringList{Q("browser SCOTT.P_B 0")});
    Calls.clear();
    // The failing unit's errors, its line and the mail.
    ASSERT_TRUE(GotoRow("P_A"));
    W->GetErrorForInvObj();
    ASSERT_EQ(W->MT_InvObjErr->RecordCount(), 1);
    W->GotoErrorLine1->trigger();
    EXPECT_EQ(Calls, QStringList{Q("program PROCEDURE SCOTT.P_A line 1")});
    W->EMail1->trigger();
    ASSERT_EQ(Ui.OpenedUrls.size(), 1);
    const QString mail = QUrl::fromPercentEncoding(Ui.OpenedUrls.first().toString().toUtf8());
    EXPECT_TRUE(mail.contains(Q("Compilation errors for PROCEDURE SCOTT.P_A"))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(Q("Line: 1 Position: 10 Error Text: PLS-00201"))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(Q("generated Kestrin for Oracle"))) << mail.toStdString();
    // Empty grids are named.
    W->MT_InvObjErr->Close();
    W->GotoErrorLine1->trigger();
    EXPECT_EQ(Ui.Texts(Q("errorwindow")).last(), Q("Grid with errors is empty"));
}

TEST_F(InvalidObjects, ListReadOnTheWorkerWhileTheWindowGoesOn)
{
    W = new TFrmInvalidObjects(FrmMain);
    W->show();
    ASSERT_TRUE(testsupport::WaitUntil([this] { return W->FSessionConnected; }));
    auto latch = Server->BlockNextCall(Q("(?i)from sys.user_objects"));
    W->tbRefreshClick();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_TRUE(W->Listing());
    // The main session is free, a second refresh starts nothing, a compile finds no rows yet.
    Run({"create table t_free (x number)"});
    W->tbRefreshClick();
    W->CreateRecompileTread(false);
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("Grid with invalid objects is empty")});
    latch->Release();
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->Listing(); }));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_TRUE(W->windowTitle().endsWith(Q("Invalid Objects - 3"))) << W->windowTitle().toStdString();
}

TEST_F(InvalidObjects, StateColoursTheSilverRowAndTheErrorsCopied)
{
    Open();
    grid::TDBGridEh* g = W->DBGridInvObj;
    grid::TColumnEh* name = nullptr;
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns()[i]->FieldName() == Q("FullObjName")) name = g->Columns()[i];
    ASSERT_NE(name, nullptr);
    ASSERT_NE(W->StateColumn, nullptr);
    EXPECT_EQ(W->StateColumn->Width(), 20);
    const auto cell = [g](grid::TColumnEh* column, int row) {
        grid::TGridCellParamsEh p;
        p.Row = row;
        p.Column = column;
        g->OnGetCellParams(g, p);
        return p.Background;
    };
    // Row 1 is P_A: listed (red), compiling (silver), compiled (green).
    struct {
        const char* Step;
        QColor State, Row;
    } steps[] = {{"listed", QColor(255, 0, 0), QColor()},
                 {"compiling", QColor(255, 0, 0), QColor(192, 192, 192)},
                 {"compiled", QColor(0, 128, 0), QColor()}};
    for (const auto& s : steps) {
        if (Q(s.Step) == Q("compiling")) W->SetCompilingStyleToRecord(Q("PROCEDURE"), Q("SCOTT"), Q("P_A"));
        if (Q(s.Step) == Q("compiled")) W->SetCompiledStyleToRecord(Q("PROCEDURE"), Q("SCOTT"), Q("P_A"));
        EXPECT_EQ(cell(W->StateColumn, 1), s.State) << s.Step;
        EXPECT_EQ(cell(name, 1), s.Row) << s.Step;
        EXPECT_EQ(cell(name, 0), QColor()) << s.Step;
    }
    // The errors go to the clipboard as text, CSV and RTF.
    ASSERT_TRUE(GotoRow("P_A"));
    W->GetErrorForInvObj();
    ASSERT_EQ(W->MT_InvObjErr->RecordCount(), 1);
    W->CopyAll1->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->text().contains(Q("\t1\t10\tPLS-00201"))) << data->text().toStdString();
    EXPECT_TRUE(QString::fromUtf8(data->data(Q("text/csv"))).contains(Q(",1,10,PLS-00201"))) << data->data(Q("text/csv")).toStdString();
    EXPECT_TRUE(data->data(Q("text/rtf")).startsWith("{\\rtf")) << data->data(Q("text/rtf")).toStdString();
    EXPECT_TRUE(data->data(Q("text/rtf")).contains("PLS-00201"));
    // And in the grid's own data format, as stored: the line and position as numbers.
    std::vector<QVariantList> rows;
    ASSERT_TRUE(grid::ReadGridData(data->data(grid::GridDataMimeType()), rows));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[0][2].toInt(), 10);
    EXPECT_TRUE(rows[0][3].toString().startsWith(Q("PLS-00201"))) << rows[0][3].toString().toStdString();
    QApplication::clipboard()->clear();
}

} // namespace
