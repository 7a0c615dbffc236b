// The DBF viewer opened through File › Open on files python3-dbf makes in each test: its rows,
// status bar and field descriptions, edits written back to the row's own record (read back by
// python3-dbfread), and a post the file's code page refuses.

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>

#include "core/UDM_Pref.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmDBFViewer.h"
#include "support/SQLWindowFixture.h"

namespace {

using testsupport::TSQLWindowFixture;

QString Python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

class DBFViewer : public TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The file kinds' shared form, as the program makes it: ".dbf" is the DBF kind.
        if (!DM_Pref) Kinds.reset(DM_Pref = new TDM_Pref());
    }
    void TearDown() override
    {
        if (Kinds) {
            Kinds.reset();
            DM_Pref = nullptr;
        }
        TSQLWindowFixture::TearDown();
    }
    std::unique_ptr<TDM_Pref> Kinds;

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
        EXPECT_TRUE(QFile::exists(file)) << out.toStdString();
        return file;
    }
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
    static QString DbfRead(const QString& file, const QString& encoding = QStringLiteral("cp1252"))
    {
        return Python(QStringLiteral("import dbfread, sys, json\n"
                                     "t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2])\n"
                                     "print(json.dumps([[str(v) if v is not None else None for v in r.values()] for r in t]))\n"),
                      {file, encoding})
            .trimmed();
    }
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
    EXPECT_EQ(w->SmartQuery->RecordCount(), 4);
    EXPECT_EQ(w->StatusFile->text(), QStringLiteral("kinds.dbf"));
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("4 row(s), 1 deleted"));
    EXPECT_TRUE(w->StatusWarning->text().isEmpty());
    EXPECT_FALSE(w->tbPost->isEnabled());
    const struct { const char* Field; const char* Description; } cases[] = {
        {"NAME", "Char(25)"}, {"AMOUNT", "Number(10, 2)"}, {"QTY", "Number(10)"}, {"BORN", "Date"}, {"OK", "L"}};
    for (const auto& c : cases) {
        grid::TColumnEh* column = nullptr;
        for (int i = 0; i < w->DBGridSelectResult->Columns().Count(); ++i)
            if (w->DBGridSelectResult->Columns()[i]->FieldName() == QLatin1String(c.Field)) column = w->DBGridSelectResult->Columns()[i];
        ASSERT_NE(column, nullptr) << c.Field;
        ASSERT_TRUE(w->DBGridSelectResult->SetSelectedColumn(column)) << c.Field;
        EXPECT_EQ(w->StatusField->text(), QLatin1String(c.Description)) << c.Field;
    }
    // Opening it again brings this window forward; the lock keeps other holders out.
    db::TDbfFile other;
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
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Zed"), {}));
    Edit(w, QStringLiteral("QTY"), 7.0);
    q->Post();
    // Two identical records: the row edited is the one written (the second in the file).
    q->SetSortOrder(QString());
    q->Last();
    q->Prior();
    ASSERT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Same"));
    Edit(w, QStringLiteral("AMOUNT"), 2.5);
    q->Post();
    // An insert appends; the new row is edited again at its own record.
    w->tbInsert->trigger();
    q->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("New"));
    w->tbPost->trigger();
    Edit(w, QStringLiteral("OK"), true);
    q->Post();
    // A delete marks the row's record.
    ASSERT_TRUE(q->Locate(QStringLiteral("NAME"), QStringLiteral("Ann"), {}));
    w->tbDelete->trigger();
    EXPECT_EQ(w->StatusRows->text(), QStringLiteral("4 row(s), 2 deleted"));
    EXPECT_TRUE(Ui.Texts().isEmpty()) << Ui.Texts().join(u'|').toStdString();
    EXPECT_EQ(DbfRead(file).toStdString(),
              std::string("[[\"Same\", \"1.0\", \"1\", null, \"False\"], [\"Same\", \"2.5\", \"1\", null, \"False\"], "
                          "[\"Zed\", \"99.0\", \"7\", \"2024-02-29\", \"True\"], [\"New\", null, null, null, \"True\"]]"));
}

TEST_F(DBFViewer, ACharacterTheCodePageLacksRefusesThePostNamingTheField)
{
    const QString file = Fixture(QStringLiteral("cyr.dbf"), QStringLiteral("cp866"));
    TFrmDBFViewer* w = OpenViewer(file);
    ASSERT_NE(w, nullptr);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    Edit(w, QStringLiteral("NAME"), QString::fromUtf8("\xE2\x82\xAC"));
    try {
        w->SmartQuery->Post();
        ADD_FAILURE() << "posted";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Field NAME: the character \"\xE2\x82\xAC\" is not in code page 866"));
    }
    EXPECT_EQ(w->SmartQuery->State(), db::dsEdit);   // kept for correction
    w->SmartQuery->Cancel();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
