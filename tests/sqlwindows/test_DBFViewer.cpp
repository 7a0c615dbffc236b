// The DBF viewer opened through File › Open on files python3-dbf makes in each test: its rows,
// status bar and field descriptions, edits written back to the row's own record (read back by
// python3-dbfread), and a post the file's code page refuses.

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QDialog>
#include <QTest>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "platform/dac/OraScript.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "core/UPreferences.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmDBFViewer.h"
#include "sqlwindows/UFrmExportToTable.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "support/SQLWindowFixture.h"
#include "support/Sanitizers.h"

namespace {

using testsupport::TSQLWindowFixture;

// Runs a script with the system's Python and returns its standard output followed by its standard
// error. A script that raises therefore hands back its traceback, which the callers put into an
// assertion's message or compare with the text they expect.
QString Python(const QString& script, const QStringList& args)
{
    QProcess p;
    // With -c the script's own arguments start at sys.argv[1], so the first of args is the file in
    // the scripts below. Warnings are switched off because the error stream is part of the
    // returned text and would spoil a comparison.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

class DBFViewer : public TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // Every file here is made by python3-dbf.
        SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
        // The file kinds' shared form, as the program makes it: ".dbf" is the DBF kind.
        if (!DM_Pref) Kinds.reset(DM_Pref = new TDM_Pref());
    }
    // Undoes SetUp in reverse: the form made here goes first and the global pointer is cleared
    // with it, so nothing later sees a deleted form. A DM_Pref that existed before the test is
    // left alone.
    void TearDown() override
    {
        if (Kinds) {
            Kinds.reset();
            DM_Pref = nullptr;
        }
        TSQLWindowFixture::TearDown();
    }
    // Owns the form only when SetUp had to make it. Null means DM_Pref belongs to somebody else,
    // and TearDown must not touch it.
    std::unique_ptr<TDM_Pref> Kinds;

    // Makes the table most tests count on: five records in the order Ann, Same, gone, Same, Zed,
    // the third marked deleted but still in the file. That gives 4 live rows and 1 deleted, and
    // two identical records at places 2 and 4. Changing a row here changes the counts and
    // positions expected below.
    QString Fixture(const QString& name, const QString& codepage = QStringLiteral("cp1252"))
    {
        const QString file = Folder.path() + u'/' + name;
        const QString out = Python(QStringLiteral(
            "import dbf, datetime, sys\n"
            "t = dbf.Table(sys.argv[1], 'NAME C(25); AMOUNT N(10,2); QTY N(10,0); BORN D; OK L', dbf_type='db3', codepage=sys.argv[2])\n"
            "t.open(dbf.READ_WRITE)\n"
            "t.append(('Ann', 12.5, 3, datetime.date(2020, 1, 2), True))\n"
            "t.append(('Same', 1, 1, None, False))\n"
            "t.append(('gone', 1, 1, None, None))\n"
            "t.append(('Same', 1, 1, None, False))\n"
            "t.append(('Zed', 99, 42, datetime.date(2024, 2, 29), True))\n"
            "dbf.delete(t[2])\n"
            "t.close()\n"), {file, codepage});
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one. Python's output is the message, so a script error shows its cause.
        EXPECT_TRUE(QFile::exists(file)) << out.toStdString();
        return file;
    }
    // Opens the file by the main form's own routine, then looks for the viewer among the MDI
    // children, the last match winning. Without one it fails with the shown messages and the
    // window classes found, and returns null, so callers assert the result before they use it.
    TFrmDBFViewer* OpenViewer(const QString& file)
    {
        UFrmMain::OpenFileIg(file);
        TFrmDBFViewer* w = nullptr;
        QStringList kinds;
        for (TFrmMDIChild* c : FrmMain->MDIChildren()) {
            kinds << c->WindowClassName();
            if (auto* v = qobject_cast<TFrmDBFViewer*>(c)) w = v;
        }
        EXPECT_NE(w, nullptr) << Ui.Texts().join(u'|').toStdString() << kinds.join(u',').toStdString();
        return w;
    }
    // Reads the file back with a library independent of the program and gives the rows as JSON.
    // dbfread walks the live records in file order; values become strings, so AMOUNT 1 reads "1.0"
    // and QTY 1 reads "1", while an empty value stays null.
    static QString DbfRead(const QString& file, const QString& encoding = QStringLiteral("cp1252"))
    {
        return Python(QStringLiteral("import dbfread, sys, json\n"
                                     "t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2])\n"
                                     "print(json.dumps([[str(v) if v is not None else None for v in r.values()] for r in t]))\n"),
                      {file, encoding})
            .trimmed();
    }
    // The export command as the menus run it (an error goes to the error window).
    static void Export(TFrmDBFViewer* w, TigExportType kind)
    {
        vcl::RunHandled(w, [w, kind] { w->SaveSelectedInGridInto(kind); });
    }
    // Answers the export settings: the target, then OK.
    void Settings(QRadioButton* TFrmGridExportSettings::*target)
    {
        // The handler has to be registered before the export starts, because the dialog is
        // answered while the export is running. The target comes as a pointer to member, so that a
        // table of cases can name a radio button before any dialog exists.
        Ui.OnDialog([target](QDialog* d) {
            auto* s = qobject_cast<TFrmGridExportSettings*>(d);
            ASSERT_NE(s, nullptr);
            (s->*target)->setChecked(true);
            s->RBExportFetched->setChecked(true);
            s->btnOK->click();
        });
    }
    // Leaves the row in edit state with the value unposted. The caller decides what ends the edit:
    // Post, Cancel, a reload or closing the window.
    static void Edit(TFrmDBFViewer* w, const QString& field, const QVariant& value)
    {
        w->SmartQuery->Edit();
        w->SmartQuery->FieldByName(field)->SetValue(value);
    }
};

TEST_F(DBFViewer, OpensTheLiveRecordsWithItsStatusAndFieldDescriptions)
{
    const QString file = Fixture(QStringLiteral("kinds.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ScriptFileName(), file);
    // Five records were appended and one of them deleted, so four are shown.
    EXPECT_EQ(w->SmartQuery->RecordCount(), 4);
    EXPECT_EQ(w->StatusFile->text(), QStringLiteral("kinds.dbf"));
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("4 row(s), 1 deleted"));
    EXPECT_TRUE(w->StatusWarning->text().isEmpty());
    EXPECT_FALSE(w->tbPost->isEnabled());
    // A scale of zero is dropped: N(10,0) reads "Number(10)" while N(10,2) reads "Number(10, 2)".
    // The logical field shows just its type letter.
    const struct { const char* Field; const char* Description; } cases[] = {
        {"NAME", "Char(25)"}, {"AMOUNT", "Number(10, 2)"}, {"QTY", "Number(10)"}, {"BORN", "Date"}, {"OK", "L"}};
    for (const auto& c : cases) {
        grid::TColumnEh* column = nullptr;
        for (int i = 0; i < w->DBGridSelectResult->Columns().Count(); ++i)
            if (w->DBGridSelectResult->Columns()[i]->FieldName() == QLatin1String(c.Field)) column = w->DBGridSelectResult->Columns()[i];
        ASSERT_NE(column, nullptr) << c.Field;
        // Selecting the column is what fills StatusField, so the text must be read after this call
        // and before the next column is selected.
        ASSERT_TRUE(w->DBGridSelectResult->SetSelectedColumn(column)) << c.Field;
        EXPECT_EQ(w->StatusField->text(), QLatin1String(c.Description)) << c.Field;
    }
    // Opening it again brings this window forward; the lock keeps other holders out.
    db::TDbfFile other;
    // The viewer still holds the file here, and a second TDbfFile is refused even within the same
    // process.
    EXPECT_THROW(other.Open(file), db::TDbfFile::EInUse);
}

TEST_F(DBFViewer, EditsGoToTheRowsOwnRecordSortedOrNotAfterAnInsertAndADelete)
{
    const QString file = Fixture(QStringLiteral("edit.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    db::TMemTableEh* q = w->SmartQuery;
    // Sorted: the view's order is not the file's.
    q->SetSortOrder(QStringLiteral("NAME DESC"));
    // In this order Zed is the first row of the view but the fifth record of the file. Writing by
    // view position would overwrite Ann.
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Zed"), {}));
    Edit(w, QStringLiteral("QTY"), 7.0);
    q->Post();
    // Two identical records: the row edited is the one written (the second in the file).
    q->SetSortOrder(QString());
    // Back in file order the rows are Ann, Same, Same, Zed, so one step back from the last is the
    // second Same, record 4. Its twin at record 2 must keep the amount 1.
    q->Last();
    q->Prior();
    ASSERT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Same"));
    Edit(w, QStringLiteral("AMOUNT"), 2.5);
    q->Post();
    // An insert appends; the new row is edited again at its own record.
    w->tbInsert->trigger();
    q->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("New"));
    w->tbPost->trigger();
    // The new row is still the current one after the post. A second append instead of a rewrite
    // would show as an extra record in the counts below.
    Edit(w, QStringLiteral("OK"), true);
    q->Post();
    // A delete marks the row's record.
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Ann"), {}));
    w->tbDelete->trigger();
    // Four rows plus the insert less Ann leaves 4; "gone" and Ann make 2 deleted.
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("4 row(s), 2 deleted"));
    EXPECT_TRUE(Ui.Texts().isEmpty()) << Ui.Texts().join(u'|').toStdString();
    // Ann and "gone" are missing because dbfread skips deleted records. The rest stand in file
    // order, with 2.5 in the second Same alone, 7 in Zed and the appended row at the end.
    EXPECT_EQ(DbfRead(file).toStdString(),
              std::string("[[\"Same\", \"1.0\", \"1\", null, \"False\"], [\"Same\", \"2.5\", \"1\", null, \"False\"], "
                          "[\"Zed\", \"99.0\", \"7\", \"2024-02-29\", \"True\"], [\"New\", null, null, null, \"True\"]]"));
    // shapelib's reader agrees: the record marks and the values in their places.
    QProcess dump;
    // Unlike dbfread, this dump lists deleted records too, so it can show that a delete marks the
    // record and leaves its data and place as they were.
    dump.start(QStringLiteral("dbfdump"), {file});
    dump.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // With the titles at index 0, lines[n] is record n of the file; the checks below rely on that.
    ASSERT_EQ(lines.size(), 7) << lines.join(u'\n').toStdString();   // the titles and six records
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ann")) && lines[1].contains(QStringLiteral("(DELETED)")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("(DELETED)")));   // deleted before
    EXPECT_TRUE(lines[4].contains(QRegularExpression(QStringLiteral("^Same +2\\.50 +1 "))));
    EXPECT_TRUE(lines[5].contains(QRegularExpression(QStringLiteral("^Zed +99\\.00 +7 "))));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("New")));
}

TEST_F(DBFViewer, ACharacterTheCodePageLacksRefusesThePostNamingTheField)
{
    const QString file = Fixture(QStringLiteral("cyr.dbf"), QStringLiteral("cp866"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    // The bytes are taken after the viewer has opened the file, so the comparison at the end
    // covers the refused post and nothing earlier.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    Edit(w, QStringLiteral("NAME"), QString::fromUtf8("\xE2\x82\xAC"));
    try {
        // Post is called directly and not through RunHandled, so the exception reaches this test
        // and its message can be compared.
        w->SmartQuery->Post();
        ADD_FAILURE() << "posted";
    } catch (const rtl::Exception& e) {
        // The message has to name the field, the character itself and the code page the file was
        // made with, here 866.
        EXPECT_EQ(e.Message(), QString::fromUtf8("Field NAME: the character \"\xE2\x82\xAC\" is not in code page 866"));
    }
    EXPECT_EQ(w->SmartQuery->State(), db::dsEdit);   // kept for correction
    // Closing a viewer posts a pending edit, so the refused value is dropped before the window
    // goes.
    w->SmartQuery->Cancel();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DBFViewer, ExportKindsGoToTheirTargetsAndOnlyThoseThatOpenAreOpened)
{
    const QString file = Fixture(QStringLiteral("exp.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    // CSV stands here twice because the target decides: a temporary file is opened, a file the
    // user named is not. XML is opened even from a named file. A null Contains leaves the content
    // check to dbfread.
    const struct {
        TigExportType Kind;
        QRadioButton* TFrmGridExportSettings::*Target;
        bool Opened;
        const char* Contains;
    } cases[] = {
        {etCSVIg, &TFrmGridExportSettings::RBToTempFile, true, "Zed"},
        {etCSVIg, &TFrmGridExportSettings::RBToFile, false, "Zed"},
        {etXMLIg, &TFrmGridExportSettings::RBToFile, true, "Zed"},
        {etHTMLIg, &TFrmGridExportSettings::RBToFile, false, "Zed"},
        {etDBFIg, &TFrmGridExportSettings::RBToFile, false, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // The running number keeps the two CSV cases and the others from sharing a file name.
        const QString out = Folder.path() + QStringLiteral("/out%1.").arg(++n) + GetIgExportTypeExtension(c.Kind);
        Settings(c.Target);
        // The temporary target asks for no file name, so an answer is prepared just for the named
        // file.
        if (c.Target == &TFrmGridExportSettings::RBToFile) Ui.AnswerFile(out);
        // Cleared for each case, so the size below counts what this export opened: 1 or 0.
        Ui.OpenedUrls.clear();
        Export(w, c.Kind);
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts(QStringLiteral("errorwindow")).join(u'|').toStdString();
        EXPECT_EQ(Ui.OpenedUrls.size(), c.Opened ? 1 : 0);
        // The test does not choose the temporary file's name; the address the program opened is
        // the one place to learn it.
        const QString written = c.Target == &TFrmGridExportSettings::RBToFile ? out : Ui.OpenedUrls.value(0).toLocalFile();
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << written.toStdString();
        const QByteArray bytes = f.readAll();
        if (c.Contains) { EXPECT_TRUE(bytes.contains(c.Contains)); }
        // The exported table is read as UTF-8, not in the cp1252 of the source file.
        if (c.Kind == etDBFIg) { EXPECT_TRUE(DbfRead(written, QStringLiteral("utf-8")).contains(QStringLiteral("Zed"))); }
        f.close();
        // A temporary file is not at a path the test picked in its own folder, so it is removed
        // here.
        if (c.Target != &TFrmGridExportSettings::RBToFile) QFile::remove(written);
        Ui.Messages.clear();
    }
    // A DBF table is no text for the clipboard.
    Settings(&TFrmGridExportSettings::RBToBuffer);
    Export(w, etDBFIg);
    // The refusal comes after the settings were accepted, and reaches the error window because
    // Export runs the command through RunHandled.
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("A DBF table cannot go to the clipboard; choose a file.")});
}

TEST_F(DBFViewer, SqlExportsAskTheTableAndKeysAndRunBack)
{
    const QString file = Fixture(QStringLiteral("sql.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    // The columns match the DBF fields by name; the logical field becomes number(1), so True and
    // False must arrive as 1 and 0.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table t_dbf (name varchar2(25), amount number(10,2), qty number(10), born date, ok number(1))"));
    // Insert to the clipboard: an empty name is refused first, the dialog stays.
    Settings(&TFrmGridExportSettings::RBToBuffer);
    // This answers the second dialog of the export, after the settings. The cast is asserted, so
    // dialogs coming in another order fail here.
    Ui.OnDialog([this](QDialog* d) {
        auto* t = qobject_cast<TFrmExportToTable*>(d);
        ASSERT_NE(t, nullptr);
        // An insert needs no key fields, so the key grid is hidden. The update below expects the
        // opposite.
        EXPECT_FALSE(t->DBGridEhVisColumns->isVisibleTo(t));
        t->btnOK->click();
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Table name is empty")});
        EXPECT_NE(t->result(), int(QDialog::Accepted));
        // The blanks around the name must be trimmed, or the search for "insert into t_dbf" below
        // would not find its four statements.
        t->ETableName->setText(QStringLiteral("  t_dbf "));
        t->btnOK->click();
    });
    Export(w, etSQL_InsertIg);
    const QString script = QApplication::clipboard()->text();
    EXPECT_EQ(script.count(QStringLiteral("insert into t_dbf"), Qt::CaseInsensitive), 4) << script.toStdString();
    dac::TOraScript run;
    run.SetSession(DM->OraSessionMain);
    run.SetSQL(script);
    run.Execute();
    // Running the script shows that it is valid SQL, and the delete's row count shows that the
    // values arrived: both Same rows match on amount 1, qty 1 and ok 0.
    EXPECT_EQ(DM->OraSessionMain->ExecSQL(QStringLiteral("delete from t_dbf where name = 'Same' and amount = 1 and qty = 1 and ok = 0")), 2);
    Ui.Messages.clear();
    // Update: the key grid starts with the visible columns ticked; none ticked is refused.
    Settings(&TFrmGridExportSettings::RBToBuffer);
    Ui.OnDialog([this](QDialog* d) {
        auto* t = qobject_cast<TFrmExportToTable*>(d);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->DBGridEhVisColumns->isVisibleTo(t));
        db::TMemTableEh* mt = t->MT_VisColumns;
        // One row for each of the five visible columns.
        EXPECT_EQ(mt->RecordCount(), 5);
        t->ETableName->setText(QStringLiteral("t_dbf"));
        // Checks that every column starts ticked, then leaves the tick on NAME alone. NAME is
        // unticked afterwards, so the first OK meets an empty selection.
        for (mt->First(); !mt->Eof(); mt->Next()) {
            EXPECT_TRUE(mt->FieldByName(QStringLiteral("Vis"))->AsBoolean());
            mt->Edit();
            mt->FieldByName(QStringLiteral("Vis"))->SetValue(mt->FieldByName(QStringLiteral("Name"))->AsString() == QLatin1String("NAME"));
            mt->Post();
        }
        // The loop ended past the last row, so the cursor is put back on NAME. It stays there for
        // both edits that follow.
        ASSERT_TRUE(mt->Locate(QStringLiteral("Name"), QStringLiteral("NAME"), {}));
        mt->Edit();
        mt->FieldByName(QStringLiteral("Vis"))->SetValue(false);
        mt->Post();
        t->btnOK->click();
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please select key fields")});
        mt->Edit();
        mt->FieldByName(QStringLiteral("Vis"))->SetValue(true);
        mt->Post();
        t->btnOK->click();
        // The ticked names come out in KeyFields, and the where clause of the script is built on
        // them: a row with the key Zed ends in NAME = 'Zed'.
        EXPECT_EQ(t->KeyFields, QStringList{QStringLiteral("NAME")});
    });
    Export(w, etSQL_UpdateIg);
    const QString update = QApplication::clipboard()->text();
    EXPECT_TRUE(update.contains(QStringLiteral("where\r\n  NAME = 'Zed';"))) << update.toStdString();
}

TEST_F(DBFViewer, CopyRowByRowAndRectangleAndTheValueEditorByButtonAndDoubleClick)
{
    const QString file = Fixture(QStringLiteral("copy.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    db::TMemTableEh* q = w->SmartQuery;
    grid::TDBGridEh* g = w->DBGridSelectResult;
    // By row: every visible column of the current row.
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Zed"), {}));
    // Copying starts an insert filled from the current row and leaves it unposted, so the values
    // can be checked before Post adds the fifth row.
    w->tbCopyRow->trigger();
    EXPECT_EQ(q->State(), db::dsInsert);
    EXPECT_EQ(q->FieldByName(QStringLiteral("QTY"))->AsInteger(), 42);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BORN"))->Value().toDate(), QDate(2024, 2, 29));
    q->Post();
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("5 row(s), 1 deleted"));
    // By rectangle: its columns only (NAME to AMOUNT).
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Ann"), {}));
    // RecNo counts from 1 and the selection's rows from 0, so record 1 is row 0.
    const int row = q->RecNo() - 1;
    // Columns 0 to 1 are NAME and AMOUNT. Ann's QTY of 3 lies outside the rectangle, so it must be
    // null in the copy.
    g->Selection().SelectRect(row, 0, row, 1);
    w->tbCopyRow->trigger();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Ann"));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("QTY"))->IsNull());
    q->Cancel();
    // Several marked rows: one row only.
    q->First();
    g->SelectedRows().SetCurrentRowSelected(true);
    q->Next();
    g->SelectedRows().SetCurrentRowSelected(true);
    Ui.Messages.clear();
    vcl::RunHandled(w, [w] { w->tbCopyRowClick(); });
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please select only 1 row")});
    // The refusal comes before any insert begins, so there is nothing to cancel.
    EXPECT_EQ(q->State(), db::dsBrowse);
    g->SelectedRows().Clear();
    // Row as List shows the vertical grid instead.
    w->tbTranspose->trigger();
    EXPECT_FALSE(w->DBVertGridSelectResult->isHidden());
    EXPECT_TRUE(g->isHidden());
    w->tbTranspose->trigger();
    EXPECT_FALSE(g->isHidden());
    // The value editor: the button of a long text's column; a second click within 400 ms.
    grid::TColumnEh* name = g->FindFieldColumn(QStringLiteral("NAME"));
    grid::TColumnEh* qty = g->FindFieldColumn(QStringLiteral("QTY"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->ButtonStyle(), grid::cbsEllipsis);
    EXPECT_EQ(qty->ButtonStyle(), grid::cbsNone);
    int opened = 0;
    // Registers an answer for one dialog and counts it. It is called just before an editor is
    // expected; the clicks that should open nothing get no answer, and the count must stand still.
    const auto answer = [&] {
        Ui.OnDialog([&opened](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Value Editor"));
            ++opened;
            d->reject();
        });
    };
    answer();
    name->OnEditButtonClick(name);
    EXPECT_EQ(opened, 1);
    qint64 now = 1000;
    // The viewer takes its time from this function, and now is captured by reference, so the test
    // moves the clock by hand without waiting.
    w->Clock = [&now] { return now; };
    w->CellClicked(name->Field());
    // The clicks fall at 1000, 1450 and 1849. The first gap of 450 is too long, but the late click
    // starts a new pair, and the next gap of 399 is inside the 400.
    now += 450;
    w->CellClicked(name->Field());   // too slow: no editor
    EXPECT_EQ(opened, 1);
    answer();
    now += 399;
    w->CellClicked(name->Field());
    EXPECT_EQ(opened, 2);
    w->CellClicked(qty->Field());
    now += 10;
    w->CellClicked(qty->Field());   // a number opens nothing
    EXPECT_EQ(opened, 2);
}

// "Row as List" has the value editor's button on the rows whose grid column has it, for the
// current record; entering a row describes its field in the status bar, " Required" included.
TEST_F(DBFViewer, RowAsListHasTheValueEditorButtonsAndDescribesTheRowsField)
{
    TFrmDBFViewer* w = OpenViewer(Fixture(QStringLiteral("list.dbf")));
    ASSERT_NE(w, nullptr);
    w->tbTranspose->trigger();
    grid::TDBVertGridEh* v = w->DBVertGridSelectResult;
    // Lets the list be laid out after the switch, since the button rectangles and the click below
    // depend on where its rows are.
    QCoreApplication::processEvents();
    // Gives the rectangle of the value editor's button in a field's row, empty when the row has
    // none. A missing row fails and goes on with an invalid index.
    const auto button = [v](const char* field) {
        grid::TFieldRowEh* row = v->Rows().FindFieldRow(QLatin1String(field));
        EXPECT_NE(row, nullptr) << field;
        const QModelIndex cell = row ? v->model()->index(v->ModelRowOf(row), grid::VertGridDataColumn) : QModelIndex();
        return v->EditButtonRect(cell, v->visualRect(cell));
    };
    EXPECT_FALSE(button("NAME").isEmpty());
    for (const char* other : {"AMOUNT", "QTY", "BORN", "OK"}) EXPECT_TRUE(button(other).isEmpty()) << other;

    ASSERT_TRUE(w->SmartQuery->Locate(QStringLiteral("NAME"), QStringLiteral("Zed"), {}));
    // Stays empty if no dialog appears, so the title comparison also proves that the click opened
    // one.
    QString shown;
    Ui.OnDialog([&shown](QDialog* d) {
        shown = d->windowTitle();
        d->reject();
    });
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, button("NAME").center());
    EXPECT_EQ(shown, QStringLiteral("Value Editor"));
    EXPECT_EQ(w->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Zed"));

    const struct {
        const char* Field;
        bool Required;
        const char* Status;
    } rows[] = {{"AMOUNT", false, "Number(10, 2)"}, {"NAME", false, "Char(25)"}, {"BORN", false, "Date"}, {"NAME", true, "Char(25) Required"}};
    for (const auto& r : rows) {
        // Set before the row is selected, because the description is written on entering the row.
        w->SmartQuery->FieldByName(QLatin1String(r.Field))->SetRequired(r.Required);
        v->SetSelectedRow(v->Rows().FindFieldRow(QLatin1String(r.Field)));
        EXPECT_EQ(w->StatusField->text().toStdString(), r.Status) << r.Field;
    }
    w->SmartQuery->FieldByName(QStringLiteral("NAME"))->SetRequired(false);
    w->tbTranspose->trigger();
}

TEST_F(DBFViewer, TitleAndGridMenusSortHideShowGroupAndFilter)
{
    const QString file = Fixture(QStringLiteral("menus.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    grid::TDBGridEh* g = w->DBGridSelectResult;
    // Finds a menu action by its object name and triggers it without showing the menu. The
    // assertion inside leaves just the lambda, so the test goes on after a missing name.
    const auto trigger = [w](QMenu* menu, const char* name) {
        QAction* a = menu->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    // Stands for the column whose title was right-clicked; the title menu's commands below act on
    // it.
    w->PopupColumn = g->FindFieldColumn(QStringLiteral("QTY"));
    trigger(w->PopupMenuTitle, "miTitleGridSortDesc1");
    w->SmartQuery->First();
    // By QTY downwards Zed's 42 comes before Ann's 3 and the ones.
    EXPECT_EQ(w->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Zed"));
    // The grid marks a descending sort with smUpEh.
    EXPECT_EQ(w->PopupColumn->Title().SortMarker(), grid::smUpEh);
    // The check marks and the list of hidden columns are refreshed when the menu pops up. No menu
    // is shown here, so the test calls that step itself before it looks at them.
    w->PopupMenuTitlePopup();
    EXPECT_TRUE(w->PopupMenuTitle->findChild<QAction*>(QStringLiteral("miTitleGridSortDesc1"))->isChecked());
    trigger(w->PopupMenuTitle, "miTitleGridSortNone1");
    EXPECT_EQ(w->PopupColumn->Title().SortMarker(), grid::smNoneEh);
    trigger(w->PopupMenuTitle, "miTitleGridCopySelectedColumnsHeading1");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("QTY"));
    trigger(w->PopupMenuTitle, "miTitleGridHideThisColumns1");
    EXPECT_FALSE(w->PopupColumn->Visible());
    w->PopupMenuTitlePopup();
    QMenu* show = w->PopupMenuTitle->findChild<QMenu*>(QStringLiteral("miTitleGridShowColumn1"));
    // QTY is the one hidden column, so the submenu has a single entry; triggering it shows the
    // column again.
    ASSERT_EQ(show->actions().size(), 1);
    EXPECT_EQ(show->actions()[0]->text(), QStringLiteral("QTY"));
    show->actions()[0]->trigger();
    EXPECT_TRUE(w->PopupColumn->Visible());
    trigger(w->PopupMenuTitle, "miTitleGridGroupByThisColumn1");
    EXPECT_EQ(g->DataGrouping().GroupLevels().size(), 1u);
    // Grouping by a column also ticks the group panel in the grid's own menu.
    EXPECT_TRUE(w->PopupMenuQGrid->findChild<QAction*>(QStringLiteral("QSGridGroupPanel1"))->isChecked());
    w->PopupMenuTitlePopup();   // as the menu opens: Reset Grouping is enabled now
    EXPECT_TRUE(w->PopupMenuTitle->findChild<QAction*>(QStringLiteral("miTitleGridResetGrouping1"))->isEnabled());
    trigger(w->PopupMenuTitle, "miTitleGridResetGrouping1");
    EXPECT_TRUE(g->DataGrouping().GroupLevels().empty());
    trigger(w->PopupMenuQGrid, "QSGridFilterNone1");
    EXPECT_FALSE(g->STFilter().Visible());
    trigger(w->PopupMenuQGrid, "QSGridFilterLocal1");
    EXPECT_TRUE(g->STFilter().Visible());
    QApplication::clipboard()->clear();
}

TEST_F(DBFViewer, ThreeMarkedRowsAreDeletedAndTheOemBoxReloadsAfterPosting)
{
    const QString file = Fixture(QStringLiteral("del.dbf"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    db::TMemTableEh* q = w->SmartQuery;
    for (const char* name : {"Ann", "Zed"}) {
        ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QLatin1String(name), {}));
        w->DBGridSelectResult->SelectedRows().SetCurrentRowSelected(true);
    }
    // The last row is Zed, already marked, and the one before it is the second Same. With Ann that
    // makes three marked rows, and the first Same is left.
    q->Last();
    q->Prior();
    w->DBGridSelectResult->SelectedRows().SetCurrentRowSelected(true);
    w->tbDelete->trigger();
    EXPECT_TRUE(Ui.Texts().isEmpty()) << Ui.Texts().join(u'|').toStdString();   // no question
    EXPECT_EQ(q->RecordCount(), 1);
    // Three deletions and "gone" make 4.
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("1 row(s), 4 deleted"));
    // A pending edit is posted before the file is read again.
    Edit(w, QStringLiteral("QTY"), 5.0);
    // The click reads the file again while QTY is still unposted. A 5 after the reload can have
    // come only from the file, so the edit was written first.
    w->CBOEM->click();
    EXPECT_EQ(q->State(), db::dsBrowse);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("QTY"))->AsInteger(), 5);
    EXPECT_EQ(DbfRead(file).toStdString(), std::string("[[\"Same\", \"1.0\", \"5\", null, \"False\"]]"));
}

TEST_F(DBFViewer, MemosAreShownReadOnlyAndAShortFileIsReadOnlyWithItsWarning)
{
    const QString file = Folder.path() + QStringLiteral("/memo.dbf");
    const QString out = Python(QStringLiteral(
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'NAME C(10); NOTE M', dbf_type='db3', codepage='cp1252')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('one', 'the memo'))\n"
        "t.append(('two', ''))\n"
        "t.close()\n"), {file, QString()});
    ASSERT_TRUE(QFile::exists(file)) << out.toStdString();
    {
        TFrmDBFViewer* w = OpenViewer(file);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SmartQuery->FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("the memo"));
        grid::TColumnEh* note = w->DBGridSelectResult->FindFieldColumn(QStringLiteral("NOTE"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->ReadOnly());
        EXPECT_EQ(note->ButtonStyle(), grid::cbsEllipsis);
        grid::TColumnEh* name = w->DBGridSelectResult->FindFieldColumn(QStringLiteral("NAME"));
        // NAME is selected first so that going to NOTE is a change of column and writes its
        // description.
        w->DBGridSelectResult->SetSelectedColumn(name);
        w->DBGridSelectResult->SetSelectedColumn(note);
        EXPECT_EQ(w->StatusField->text(), QStringLiteral("M"));
        // Closing posts a pending edit.
        Edit(w, QStringLiteral("NAME"), QStringLiteral("uno"));
        // The viewer sits inside an MDI subwindow, and that parent is what gets closed. The
        // pointer is not used afterwards, and the inner block ends its scope.
        w->parentWidget()->close();
        EXPECT_TRUE(DbfRead(file).startsWith(QStringLiteral("[[\"uno\"")));
    }
    // The last record cut short: the whole ones, read-only, with the warning.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A record is 21 bytes: the deletion mark, 10 for NAME and 10 for the memo's block number.
    // Cutting 5 bytes from the end leaves the second one incomplete while the header still counts
    // 2.
    f.resize(f.size() - 5);
    f.close();
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SmartQuery->RecordCount(), 1);
    // The whole grid is locked here, where the intact file locked just the memo column.
    EXPECT_TRUE(w->DBGridSelectResult->ReadOnly());
    EXPECT_EQ(w->StatusWarning->text(), QStringLiteral("The header counts 2 records, the file holds 1 whole ones: they are shown read-only."));
}

TEST_F(DBFViewer, RowsTakeThePreferencesColours)
{
    // The preferences outlive this test, so the old value is kept and put back.
    const bool saved = Prefs().Get(Pref::CBGridRowsColors);
    const auto c1 = Prefs().Get(Pref::PanelGridColor1), c2 = Prefs().Get(Pref::PanelGridColor2);
    Prefs().Set(Pref::CBGridRowsColors, true);
    TFrmDBFViewer* w = OpenViewer(Fixture(QStringLiteral("colours.dbf")));
    // Put back before the assertion, so a failed open cannot leave the setting changed. The
    // colours expected below also show that the viewer took the setting when it opened.
    Prefs().Set(Pref::CBGridRowsColors, saved);
    ASSERT_NE(w, nullptr);
    grid::TGridCellParamsEh odd, even;
    // Row counts from 0, so the first row, odd to a reader, is 0 and takes the first colour.
    odd.Row = 0;
    even.Row = 1;
    // The handler is called directly with a prepared row number, so the colours are checked
    // without painting the grid.
    w->DBGridSelectResult->OnGetCellParams(w->DBGridSelectResult, odd);
    w->DBGridSelectResult->OnGetCellParams(w->DBGridSelectResult, even);
    EXPECT_EQ(odd.Background, vcl::ColorToQColor(c1));
    EXPECT_EQ(even.Background, vcl::ColorToQColor(c2));
}

} // namespace
