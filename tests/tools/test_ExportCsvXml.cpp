// The CSV worker and the XML export of the Export Tables window, read back by Python's csv
// module and XML parser, xmllint and unzip; Fields Selection.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "support/Sanitizers.h"
#include "tools/ExportTablesFixture.h"
#include "tools/UFrmFieldsSelection.h"

namespace {

using testsupport::TExportTablesFixture;
using testsupport::WaitUntil;

// Drives the Export Tables window through its own controls and checks what comes out: bytes on
// disk, clipboard text and the messages recorded in Ui. A test opens the window on a table and
// tab, fills in the options and clicks the export button. CSV runs in a worker, so its result may
// be read after WaitExportEnd has returned; XML is complete when the click returns. Ui keeps its
// messages until they are cleared, so a test that exports repeatedly must clear or count them.
class ExportCsvXml : public TExportTablesFixture {
protected:
    // The tab comes as a pointer to member because the window that owns it does not exist until
    // Open() has run. A table that is not found is reported with EXPECT, since ASSERT cannot be
    // used in a function that returns a value; the test then goes on with whatever row is current.
    TFrmExportTables* OpenOn(const QString& table, QWidget* TFrmExportTables::*tab)
    {
        TFrmExportTables* w = Open();
        EXPECT_TRUE(w->LocateTable(table));
        w->PCExportTables->setCurrentWidget(w->*tab);
        return w;
    }
    // Exports the CSV and waits for the worker's end.
    void ExportCsv(TFrmExportTables* w)
    {
        // The click returns while the worker may still be writing, so the wait must follow before
        // a caller looks at the file, the clipboard or the messages.
        w->btnExportCSV->click();
        // A failed ASSERT leaves just this helper; the calling test carries on and may then report
        // follow-up failures.
        ASSERT_TRUE(WaitExportEnd(w));
    }
    // The rows Python's csv module reads from the file.
    static QJsonArray PythonCsv(const QString& file, const QString& delimiter, const QString& quote)
    {
        // An empty third argument falls back to the double quote, so files written with the quote
        // "None" can still be read when a value had to be quoted. newline='' stops Python from
        // translating line ends, which keeps the CR LF inside Text1 intact.
        const QString script = QStringLiteral(
            "import csv,sys,json\n"
            "kw={'delimiter':sys.argv[2],'quotechar':sys.argv[3] or '\"','doublequote':True}\n"
            "with open(sys.argv[1],newline='',encoding='utf-8') as f: print(json.dumps(list(csv.reader(f,**kw))))\n");
        const QString out = Python(script, {file, delimiter, quote});
        const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8());
        // If the script fails there is no JSON to parse: the output goes into the failure message
        // and the caller compares with an empty array.
        EXPECT_TRUE(doc.isArray()) << out.toStdString();
        return doc.array();
    }
    // Builds the same shape as PythonCsv returns. The values stay strings, because csv.reader does
    // not convert numbers: 1.5 has to come back as "1.5".
    static QJsonArray Rows(const QList<QStringList>& rows)
    {
        QJsonArray a;
        for (const QStringList& r : rows) a.append(QJsonArray::fromStringList(r));
        return a;
    }
    // One value with the double quote, semicolon, comma, line break and non-ASCII letters, so
    // quoting, doubling and UTF-8 are tried together. Columns or rows shift on reading if one of
    // them is mishandled.
    const QString Text1 = QString::fromUtf8("He said \"hi\"; a,b\r\nZ\xC3\xBCrich \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");
    // The tab and the spaces matter when one of them is the delimiter; with other delimiters and
    // the quote "None" this value can stand bare.
    const QString Text2 = QStringLiteral("tab\there x");
};

TEST_F(ExportCsvXml, CsvDelimiterQuoteAndHeaderCasesReadBackByPython)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    // Must match the rows of EXP_S. The last row has two nulls, and CSV has no null, so Python
    // reads them as empty strings.
    const QList<QStringList> data = {{QStringLiteral("1"), Text1, QStringLiteral("1.5")},
                                     {QStringLiteral("2"), Text2, QStringLiteral("-999.99")},
                                     {QStringLiteral("3"), QString(), QString()}};
    // The window and Python get separate spellings because the combo shows labels: "Semicolon (;)"
    // there is ";" for the reader, and "None" becomes an empty quote that the script replaces.
    const struct {
        const char* Delimiter;   // the combo's text
        const char* Quote;
        bool Header;
        const char* PyDelimiter;
        const char* PyQuote;
    } cases[] = {
        {"Semicolon (;)", "\"", true, ";", "\""},
        {"Comma (,)", "'", true, ",", "'"},
        {"Tab", "None", false, "\t", ""},
        {"Space", "None", true, " ", ""},
        {"|", "\"", true, "|", "\""},   // a typed delimiter
    };
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    // The zip test leaves this box alone and gets a zip, so it starts ticked and has to be cleared
    // for a plain CSV export.
    w->CBCSVCompress->setChecked(false);
    int n = 0;
    for (const auto& c : cases) {
        // The cases write s1.csv to s5.csv, so a case that wrote nothing cannot pass on the file
        // of the one before.
        const QString file = File(QStringLiteral("s%1.csv").arg(++n));
        w->ECSVOutputFile->setText(file);
        w->CBDelimiter->setEditText(QString::fromUtf8(c.Delimiter));
        w->CBQuote->setEditText(QString::fromUtf8(c.Quote));
        w->CBCSVAddFieldNames->setChecked(c.Header);
        ExportCsv(w);
        QList<QStringList> expected = data;
        // The header goes into this case's copy; data itself stays unchanged for the next case.
        if (c.Header) expected.prepend({QStringLiteral("ID"), QStringLiteral("TXT"), QStringLiteral("N")});
        EXPECT_EQ(PythonCsv(file, QString::fromUtf8(c.PyDelimiter), QString::fromUtf8(c.PyQuote)), Rows(expected))
            << c.Delimiter << " " << c.Quote;
        const QByteArray bytes = FileBytes(file);
        // The CSV file starts without a byte order mark, unlike the XML file. A mark would end up
        // in the first header name, as the script reads plain utf-8.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << c.Delimiter;
        // The last row is terminated too, not just separated from the row before.
        EXPECT_TRUE(bytes.endsWith("\r\n")) << c.Delimiter;
        // Comparing the whole list also catches a second message. That works because the messages
        // are cleared at the end of each pass.
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("Export finished!")});
        Ui.Messages.clear();
    }
}

// Python's csv module accepts one-character delimiters only, so this test compares the text of the
// file directly and starts no program.
TEST_F(ExportCsvXml, ATwoCharacterDelimiterSeparatesEveryValue)
{
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    w->CBCSVCompress->setChecked(false);
    const QString file = File(QStringLiteral("two.csv"));
    w->ECSVOutputFile->setText(file);
    w->CBDelimiter->setEditText(QStringLiteral("||"));
    w->CBQuote->setEditText(QStringLiteral("None"));
    ExportCsv(w);
    // Text1 holds double quotes, so it is wrapped and its quotes are doubled even with "None".
    // Text2 contains no "||" and stays bare. Row 3 is "3", then two empty values, which gives
    // 3||||. Text1 is copied first because replace() changes the string it is called on.
    const QString expected = QStringLiteral("ID||TXT||N\r\n1||\"") + QString(Text1).replace(u'"', QStringLiteral("\"\""))
                             + QStringLiteral("\"||1.5\r\n2||") + Text2 + QStringLiteral("||-999.99\r\n3||||\r\n");
    EXPECT_EQ(QString::fromUtf8(FileBytes(file)), expected);
}

TEST_F(ExportCsvXml, AQuoteOfSeveralCharactersIsRefused)
{
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    w->ECSVOutputFile->setText(File(QStringLiteral("q.csv")));
    w->CBQuote->setEditText(QStringLiteral("ab"));
    // Clicked directly instead of through ExportCsv, because no worker is expected to start and
    // there is no end to wait for.
    w->btnExportCSV->click();
    EXPECT_FALSE(w->Exporting());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Wrong quote char")});
    // The refusal has to come before the output file is opened, or an empty q.csv would be left
    // behind.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("q.csv"))));
}

TEST_F(ExportCsvXml, CsvToTheClipboardWritesNoFile)
{
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    const QString file = File(QStringLiteral("clip.csv"));
    // The file name is filled in on purpose: the clipboard option must win over it.
    w->ECSVOutputFile->setText(file);
    w->CBCSVToClipboard->setChecked(true);
    // The condition is typed without the word "where"; the export adds that itself, as the error
    // text in a later test shows.
    w->ECSVWhere->setText(QStringLiteral("id = 2"));
    ExportCsv(w);
    // Shows the defaults too: a header, semicolons, and double quotes around all values, numbers
    // included. The row 2 values thus appear as "2" and "-999.99", while with the quote "None"
    // they are bare.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("\"ID\";\"TXT\";\"N\"\r\n\"2\";\"") + Text2 + QStringLiteral("\";\"-999.99\"\r\n"));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ExportCsvXml, CsvIsZippedBesideTheFile)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    const QString file = File(QStringLiteral("z.csv"));
    w->ECSVOutputFile->setText(file);
    ExportCsv(w);
    // The extension is replaced, not appended: z.csv gives z.zip, not z.csv.zip.
    const QString zip = File(QStringLiteral("z.zip"));
    ASSERT_TRUE(QFile::exists(zip));
    // unzip -p prints the contents of all members without their names, so equality also shows that
    // the archive holds nothing besides the CSV data. The CSV file itself must still exist for the
    // comparison.
    EXPECT_EQ(Run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip}).toUtf8(), FileBytes(file));
}

TEST_F(ExportCsvXml, AWhereClauseTheServerRefusesTouchesNoFile)
{
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSCSV);
    const QString file = File(QStringLiteral("bad.csv"));
    {
        // The inner block closes the file, so "old" is on disk before the export starts.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    w->ECSVOutputFile->setText(file);
    w->ECSVWhere->setText(QStringLiteral("no_such_column = 1"));
    // The query fails inside the worker, so the error too can be checked only after its end.
    ExportCsv(w);
    const QString error = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
    // The message carries the full statement after a blank line, so the user sees which SQL was
    // refused.
    EXPECT_TRUE(error.contains(QStringLiteral("\r\n\r\nselect * from "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral(" where no_such_column = 1"))) << error.toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());   // the error is the last word
    // The old content survives only if the target is not opened for writing until the query has
    // succeeded.
    EXPECT_EQ(FileBytes(file), QByteArray("old"));
    // After a failure the window must be usable again, with the CSV tab visible and still the
    // current one.
    EXPECT_TRUE(w->PCExportTables->isTabVisible(w->PCExportTables->indexOf(w->TSCSV)));
    EXPECT_EQ(w->PCExportTables->currentWidget(), w->TSCSV);
}

TEST_F(ExportCsvXml, BreakKeepsWholePiecesAndMakesNoZip)
{
    Exec(QStringLiteral("create table exp_big (id number, txt varchar2(20))"));
    // 2500 rows are more than two pieces of kPieceLines lines, so rows are still left to fetch
    // when the export is broken off.
    Exec(QStringLiteral("begin for i in 1 .. 2500 loop insert into exp_big values (i, 'row ' || i); end loop; end;"));
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_BIG"), &TFrmExportTables::TSCSV);
    const QString file = File(QStringLiteral("big.csv"));
    w->ECSVOutputFile->setText(file);
    // The first round trip passes; the second is held.
    auto first = Server->BlockNextFetch(QStringLiteral("(?i)exp_big"));
    // The first block has to be armed before this click, otherwise the worker could fetch past it.
    w->btnExportCSV->click();
    ASSERT_TRUE(first->WaitUntilBlocked());
    // Armed while the worker is still stopped in its first fetch. If Release came first, the
    // worker might finish the second fetch before the block existed, and the test would depend on
    // timing.
    auto held = Server->BlockNextFetch(QStringLiteral("(?i)exp_big"));
    first->Release();
    ASSERT_TRUE(held->WaitUntilBlocked());
    EXPECT_TRUE(w->LabelInfExporting->text().contains(file));
    // Break arrives while the second fetch is held, so the worker has one full piece to keep and
    // an unfinished one to drop.
    w->bBreak->click();
    ASSERT_TRUE(WaitExportEnd(w));
    const QList<QByteArray> lines = FileBytes(file).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    // Splitting at the line feed gives one part more than there are line ends: 1000 lines yield
    // 1001 parts, the last of them empty. Hence the minus one here and the check of the last part
    // below.
    EXPECT_EQ(lines.size() - 1, TCSVExportThread::kPieceLines);   // the header and 999 rows
    EXPECT_TRUE(lines.last().isEmpty());
    // The compress box was left ticked, so the missing zip is the effect of the break.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("big.zip"))));
    const QStringList info = Ui.Texts(QStringLiteral("information"));
    ASSERT_EQ(info.size(), 1);
    // The message counts data rows without the header: 1000 lines written, 999 rows reported.
    EXPECT_EQ(info[0], QStringLiteral("Export cancelled.\r\n999 rows were written to the file."));
    EXPECT_EQ(w->PCExportTables->currentWidget(), w->TSCSV);
}

TEST_F(ExportCsvXml, FieldsSelectionRetickesByWholeWordAndIsDroppedWithTheRow)
{
    Exec(QStringLiteral("create table exp_f (id number, id2 number, name varchar2(10))"));
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_F"), &TFrmExportTables::TSCSV);
    QStringList shown;
    // Prepares the reply to the next Fields Selection dialog and must be called before the click
    // that opens it. The handler runs after this call has returned, so tick is captured by value,
    // while shown is a reference to the test's own list.
    const auto answer = [&](const QStringList& tick) {
        Ui.OnDialog([&, tick](QDialog* d) {
            auto* f = qobject_cast<TFrmFieldsSelection*>(d);
            ASSERT_NE(f, nullptr);
            db::TMemTableEh* mt = f->MT_Fields;
            shown.clear();
            // Records the ticks as the dialog opened with them, before the loop below overwrites
            // them. A name is followed by + or -, such as "ID2+".
            for (int r = 0; r < mt->ViewRowCount(); ++r)
                shown << mt->RowValue(r, mt->FieldByName(QStringLiteral("FieldName"))).toString()
                             + (mt->RowValue(r, mt->FieldByName(QStringLiteral("Ch"))).toBool() ? QStringLiteral("+")
                                                                                                : QStringLiteral("-"));
            // With this choice the ticks decide the result: no tick at all gives an empty
            // selection, not "*".
            f->RBSelectedFields->setChecked(true);
            mt->First();
            // The tick is written record by record; Post has to store the change before Next moves
            // on.
            while (!mt->Eof()) {
                mt->Edit();
                mt->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(tick.contains(mt->FieldByName(QStringLiteral("FieldName"))->AsString()));
                mt->Post();
                mt->Next();
            }
            f->btnOK->click();
        });
    };
    // ID stays unticked while ID2 is ticked. A plain substring search for ID in "ID2, NAME" would
    // find it and tick it again, which the second dialog would show.
    answer({QStringLiteral("ID2"), QStringLiteral("NAME")});
    w->btnCSVFieldsSelection->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ID+"), QStringLiteral("ID2+"), QStringLiteral("NAME+")}));   // "*": all
    EXPECT_EQ(w->FSelectedFields, QStringLiteral("ID2, NAME"));
    answer({});
    w->btnXMLFieldsSelection->click();   // one selection serves both tabs
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ID-"), QStringLiteral("ID2+"), QStringLiteral("NAME+")}));
    EXPECT_EQ(w->FSelectedFields, QString());
    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_S")));
    // A selection belongs to the columns of one table, so moving to another row resets it to all
    // fields.
    EXPECT_EQ(w->FSelectedFields, QStringLiteral("*"));
}

TEST_F(ExportCsvXml, XmlGoldenTextsForReadableAndNullOptions)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    Exec(QStringLiteral("create table exp_x (id number(5), name varchar2(20), note varchar2(20))"));
    // The name needs four escapes: less-than, ampersand, double quote and apostrophe, the last
    // doubled for SQL. The null note shows how the empty-element option acts.
    Exec(QStringLiteral("insert into exp_x values (1, 'a<b & \"c\" ''d''', null)"));
    Exec(QStringLiteral("insert into exp_x values (2, 'x', 'y')"));
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_X"), &TFrmExportTables::TSXML);
    w->CBXMLCompress->setChecked(false);
    // The table name in lower case is the root element. No line break follows it here, because in
    // the readable form the body starts with its own.
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<exp_x>");
    const QString name1 = QStringLiteral("<name>a&lt;b &amp; &quot;c&quot; &apos;d&apos;</name>");
    // The four combinations of two independent options. Readable adds line breaks and tabs; Empty
    // decides whether a null column becomes <note/> or is left out. The closing CR LF is there in
    // all four.
    const struct {
        bool Readable, Empty;
        QString Body;
    } cases[] = {
        {true, true,
         QStringLiteral("\r\n\t<row_1>\r\n\t\t<id>1</id>\r\n\t\t") + name1
             + QStringLiteral("\r\n\t\t<note/>\r\n\t</row_1>\r\n\t<row_2>\r\n\t\t<id>2</id>\r\n\t\t<name>x</name>\r\n\t\t"
                              "<note>y</note>\r\n\t</row_2>\r\n</exp_x>\r\n")},
        {false, true,
         QStringLiteral("<row_1><id>1</id>") + name1
             + QStringLiteral("<note/></row_1><row_2><id>2</id><name>x</name><note>y</note></row_2></exp_x>\r\n")},
        {false, false,
         QStringLiteral("<row_1><id>1</id>") + name1
             + QStringLiteral("</row_1><row_2><id>2</id><name>x</name><note>y</note></row_2></exp_x>\r\n")},
        {true, false,
         QStringLiteral("\r\n\t<row_1>\r\n\t\t<id>1</id>\r\n\t\t") + name1
             + QStringLiteral("\r\n\t</row_1>\r\n\t<row_2>\r\n\t\t<id>2</id>\r\n\t\t<name>x</name>\r\n\t\t"
                              "<note>y</note>\r\n\t</row_2>\r\n</exp_x>\r\n")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = File(QStringLiteral("x%1.xml").arg(++n));
        w->EXMLOutputFile->setText(file);
        w->CBXMLReadable->setChecked(c.Readable);
        w->CBXMLAddEmptyRecord->setChecked(c.Empty);
        // No wait is needed, since the XML export has finished when click() returns.
        w->btnExportXML->click();
        const QByteArray bytes = FileBytes(file);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        // The three bytes of the byte order mark, checked above, are skipped before the text is
        // compared.
        EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), head + c.Body) << c.Readable << c.Empty;
        int code = -1;
        // With --noout xmllint prints nothing for a well-formed file, so empty output and exit
        // code 0 go together.
        EXPECT_EQ(Run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}, &code), QString());
        EXPECT_EQ(code, 0);
    }
    // The messages are not cleared in the loop, so four exports must have left exactly four.
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).size(), 4);
}

TEST_F(ExportCsvXml, XmlOfOddNamesAndValuesIsWellFormedAndReadsBack)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    Exec(QStringLiteral("create table \"Odd Tab\" (\"col one\" varchar2(40), \"1st\" number, n number(38))"));
    // Chr(1) is not allowed in XML 1.0, even as a character reference. The 38-digit number would
    // lose digits if it passed through a double.
    Exec(QString::fromUtf8("insert into \"Odd Tab\" values ('cr' || chr(13) || chr(10) || 'lf ' || chr(1) || ' \xCE\xA9', 5, "
                           "12345678901234567890123456789012345678)"));
    TFrmExportTables* w = OpenOn(QStringLiteral("Odd Tab"), &TFrmExportTables::TSXML);
    const QString file = File(QStringLiteral("odd.xml"));
    w->EXMLOutputFile->setText(file);
    w->CBXMLCompress->setChecked(false);
    w->btnExportXML->click();
    int code = -1;
    EXPECT_EQ(Run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}, &code), QString());
    EXPECT_EQ(code, 0);
    const QString script = QStringLiteral(
        "import sys,json,xml.etree.ElementTree as E\n"
        "r=E.parse(sys.argv[1]).getroot()\n"
        "print(json.dumps([r.tag]+[[c.tag,c.text] for c in r[0]]))\n");
    const QJsonArray got = QJsonDocument::fromJson(Python(script, {file}).toUtf8()).array();
    // A space in a name becomes an underscore, and so does a leading digit: "1st" gives _st.
    // Chr(1) comes back as U+FFFD. A parser turns a raw CR LF into LF, so the CR can return only
    // if it was written as a character reference.
    const QJsonArray expected = {QStringLiteral("Odd_Tab"),
                                 QJsonArray{QStringLiteral("col_one"), QString::fromUtf8("cr\r\nlf \xEF\xBF\xBD \xCE\xA9")},
                                 QJsonArray{QStringLiteral("_st"), QStringLiteral("5")},
                                 QJsonArray{QStringLiteral("n"), QStringLiteral("12345678901234567890123456789012345678")}};
    EXPECT_EQ(got, expected);
}

TEST_F(ExportCsvXml, XmlToTheClipboardAndAFailedQueryKeepTheOldFile)
{
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_S"), &TFrmExportTables::TSXML);
    const QString file = File(QStringLiteral("old.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    w->EXMLOutputFile->setText(file);
    w->EXMLWhere->setText(QStringLiteral("no_such_column = 1"));
    // The failing export runs first, with the file as its target, so the next check shows that the
    // refused query left it alone.
    w->btnExportXML->click();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).join(u'|').contains(QStringLiteral(" where no_such_column = 1")));
    EXPECT_EQ(FileBytes(file), QByteArray("old"));
    w->EXMLWhere->setText(QStringLiteral("id = 3"));
    w->CBXMLToClipboard->setChecked(true);
    w->CBXMLReadable->setChecked(false);
    w->btnExportXML->click();
    // Clipboard text has neither the byte order mark nor the final CR LF of the file. The row
    // element counts exported rows, so the record with id 3 is row_1.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<exp_s><row_1><id>3</id><txt/><n/></row_1></exp_s>"));
    EXPECT_EQ(FileBytes(file), QByteArray("old"));
}

} // namespace

namespace {

using testsupport::TExportTablesFixture;

// Adds nothing to the shared fixture; it gives the test below a suite of its own.
class ExportEveryType : public TExportTablesFixture {};

// NUMBER(38), DATE, TIMESTAMP, CLOB and RAW: CSV writes every column as its text; XML writes the
// numbers and times exactly and leaves the LOB out.
TEST_F(ExportEveryType, CsvWritesEveryColumnAndXmlItsValueTypes)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    Exec(QStringLiteral("create table exp_all (n38 number(38), d date, ts timestamp, c clob, r raw(4))"));
    // The number has 38 digits and the time six decimals, so a detour through a double or through
    // milliseconds would show as lost digits.
    Exec(QStringLiteral("insert into exp_all values (12345678901234567890123456789012345678, "
                        "to_date('2024-02-29 13:45:10', 'YYYY-MM-DD HH24:MI:SS'), "
                        "to_timestamp('2024-02-29 13:45:10.123456', 'YYYY-MM-DD HH24:MI:SS.FF6'), 'clob text', hextoraw('0AFF'))"));
    TFrmExportTables* w = Open();
    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_ALL")));
    w->PCExportTables->setCurrentWidget(w->TSCSV);
    w->CBCSVCompress->setChecked(false);
    const QString csv = File(QStringLiteral("all.csv"));
    w->ECSVOutputFile->setText(csv);
    w->btnExportCSV->click();
    ASSERT_TRUE(WaitExportEnd(w));
    const QString script = QStringLiteral(
        "import csv,sys,json\n"
        "with open(sys.argv[1],newline='',encoding='utf-8') as f: print(json.dumps(list(csv.reader(f,delimiter=';'))))\n");
    const QJsonArray rows = QJsonDocument::fromJson(Python(script, {csv}).toUtf8()).array();
    // The header and one record. This and the next size check stop the test before it indexes into
    // missing values.
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray row = rows[1].toArray();
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toString(), QStringLiteral("12345678901234567890123456789012345678"));
    // The test fixes no date format, so it looks for parts that must appear whatever the order:
    // the year here and the microseconds below.
    EXPECT_TRUE(row[1].toString().contains(QStringLiteral("2024"))) << row[1].toString().toStdString();
    EXPECT_TRUE(row[2].toString().contains(QStringLiteral("123456"))) << row[2].toString().toStdString();
    EXPECT_EQ(row[3].toString(), QStringLiteral("clob text"));
    EXPECT_EQ(row[4].toString(), QStringLiteral("0AFF"));

    w->PCExportTables->setCurrentWidget(w->TSXML);
    w->CBXMLCompress->setChecked(false);
    w->CBXMLReadable->setChecked(false);
    const QString xml = File(QStringLiteral("all.xml"));
    w->EXMLOutputFile->setText(xml);
    w->btnExportXML->click();
    const QString text = QString::fromUtf8(FileBytes(xml));
    EXPECT_TRUE(text.contains(QStringLiteral("<n38>12345678901234567890123456789012345678</n38>"))) << text.toStdString();
    // The expected text is taken from the CSV row, so both exports must write the timestamp in the
    // same way.
    EXPECT_TRUE(text.contains(QStringLiteral("<ts>") + row[2].toString() + QStringLiteral("</ts>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<r>0AFF</r>"))) << text.toStdString();
    // The CLOB column is left out as a whole: not even an empty element may appear for it.
    EXPECT_FALSE(text.contains(QStringLiteral("<c>"))) << text.toStdString();
}

} // namespace
