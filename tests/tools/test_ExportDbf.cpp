// The DBF tab of the Export Tables window: the field grid, the name checks, the fields made
// from the dictionary's types, read back by python3-dbfread and shapelib's dbfdump; OEM; the
// old file kept when an export fails.

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

#include "platform/data/DbfTable.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "support/Sanitizers.h"
#include "tools/ExportTablesFixture.h"

namespace {

using testsupport::TExportTablesFixture;
using testsupport::WaitUntil;

// Exports tables to DBF through the window and reads the files back with two independent readers.
// The data path starts at the Refresh button, which fills MT_DBF_Fields with one row per column;
// SetName may then change a row, and the export builds the DBF fields from that grid. Refresh must
// therefore come before an export, and again after moving to another table. The export is complete
// when the click returns, so files and messages are checked at once.
class ExportDbf : public TExportTablesFixture {
protected:
    // The shared fixture is set up first, then EXP_D with one column for each kind of field
    // mapping. Row 1 fills all columns; row 2 is null after the first two.
    void SetUp() override
    {
        TExportTablesFixture::SetUp();
        Exec(QStringLiteral("create table exp_d (id number(5), amount number(7,2), big number, f binary_double, "
                            "name varchar2(20), note varchar2(300), d date, c clob, r raw(8))"));
        Exec(QString::fromUtf8("insert into exp_d values (1, 12345.67, 1.25, 0.5, 'Z\xC3\xBCrich', 'long note', "
                               "to_date('2024-02-29 13:45:10', 'YYYY-MM-DD HH24:MI:SS'), 'clob', hextoraw('0A'))"));
        Exec(QStringLiteral("insert into exp_d values (2, -0.5, null, null, null, null, null, null, null)"));
    }
    // Compression is switched off here, so the tests work on the plain DBF file.
    TFrmExportTables* OpenOn(const QString& table)
    {
        TFrmExportTables* w = Open();
        EXPECT_TRUE(w->LocateTable(table));
        w->PCExportTables->setCurrentWidget(w->TSDBF);
        w->CBDBFCompress->setChecked(false);
        return w;
    }
    // Edits the grid row of one column as a user would. The row is found by the column's original
    // name, so it can be renamed repeatedly. The tick is written on each call, so a call without
    // the last argument ticks the column again.
    static void SetName(TFrmExportTables* w, const QString& column, const QString& name, bool tick = true)
    {
        db::TMemTableEh* mt = w->MT_DBF_Fields;
        // Locate also makes the row current, which the Edit below relies on. A failure leaves just
        // this helper, not the test.
        ASSERT_TRUE(mt->Locate(QStringLiteral("OriginalFieldName"), column));
        mt->Edit();
        mt->FieldByName(QStringLiteral("DBFFieldName"))->SetAsString(name);
        mt->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(tick);
        mt->Post();
    }
    // Comparing compact text makes a failed check print both sides as readable JSON.
    static QString Json(const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }
    // Fields and records as python3-dbfread reads them (values as text, null as null).
    static QJsonObject DbfRead(const QString& file, const QString& encoding = QString())
    {
        // An empty encoding becomes None, and dbfread then takes the code page from the file's
        // header. With 'strict' an undecodable byte is an error instead of a silent replacement.
        // str() turns dates into ISO text, while None stays a JSON null.
        const QString script = QStringLiteral(
            "import sys,json,dbfread\n"
            "t=dbfread.DBF(sys.argv[1],encoding=sys.argv[2] or None,char_decode_errors='strict')\n"
            "print(json.dumps({'fields':[[f.name,f.type,f.length,f.decimal_count] for f in t.fields],"
            "'records':[[None if v is None else str(v) for v in r.values()] for r in t]}))\n");
        const QString out = Python(script, {file, encoding});
        const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8());
        EXPECT_TRUE(doc.isObject()) << out.toStdString();
        return doc.object();
    }
    // The records as shapelib's dbfdump prints them, one list of trimmed values a record.
    static QList<QStringList> DbfDump(const QString& file)
    {
        QList<QStringList> out;
        const QStringList lines = Run(QStringLiteral("dbfdump"), {QStringLiteral("-r"), QStringLiteral("-m"), file}).split(u'\n');
        QStringList record;
        for (const QString& line : lines) {
            // The first colon splits name from value, so a value that contains colons stays whole.
            const qsizetype colon = line.indexOf(u':');
            if (line.startsWith(QLatin1String("Record:"))) {
                // A "Record:" line closes the record before it; the first one finds nothing
                // collected yet.
                if (!record.isEmpty()) out << record;
                record.clear();
            } else if (colon > 0) {
                record << line.mid(colon + 1).trimmed();
            }
        }
        // No further "Record:" line follows the last record, so it has to be added here.
        if (!record.isEmpty()) out << record;
        return out;
    }
};

TEST_F(ExportDbf, FieldsFromTheDictionaryReadByBothReaders)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_D"));
    w->btnDBFRefreshFields->click();
    // The RAW column is listed in the grid too, although it cannot be written: nine rows here,
    // eight fields in the file.
    EXPECT_EQ(w->MT_DBF_Fields->RecordCount(), 9);
    const QString file = File(QStringLiteral("d.dbf"));
    w->EDBFOutputFile->setText(file);
    w->btnExportDBF->click();
    const QString warning = Ui.Texts(QStringLiteral("warning")).join(u'|');
    // The warnings are searched as one text, so neither their order nor their split into messages
    // matters.
    for (const char* part : {"C field can be set to 254 characters", "NOTE field can be set to 254 characters",
                             "D field keeps the day only", "R (RAW) cannot be written"})
        EXPECT_TRUE(warning.contains(QLatin1String(part))) << part << " in " << warning.toStdString();
    // The warnings do not stop the export; it still runs to its end.
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("Export finished!")});
    const QJsonObject read = DbfRead(file, QStringLiteral("utf-8"));
    // The fields come in alphabetical order, not in table order. NUMBER(7,2) gets width 9, its 7
    // digits plus sign and decimal point; NUMBER(5) gets 6, with no point. NUMBER without
    // precision and BINARY_DOUBLE get 20 with 10 decimals, and VARCHAR2(300) is cut to 254.
    const QJsonArray fields = {
        QJsonArray{"AMOUNT", "N", 9, 2}, QJsonArray{"BIG", "N", 20, 10}, QJsonArray{"C", "C", 254, 0},
        QJsonArray{"D", "D", 8, 0},      QJsonArray{"F", "N", 20, 10},   QJsonArray{"ID", "N", 6, 0},
        QJsonArray{"NAME", "C", 20, 0},  QJsonArray{"NOTE", "C", 254, 0},
    };
    EXPECT_EQ(Json(read[QStringLiteral("fields")].toArray()), Json(fields));
    const QJsonArray records = read[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(Json(records[0].toArray()), Json(QJsonArray{"12345.67", "1.25", "clob", "2024-02-29", "0.5", "1",
                                                QString::fromUtf8("Z\xC3\xBCrich"), "long note"}));
    // The indexes follow the alphabetical field order: 0 is AMOUNT and 5 is ID.
    EXPECT_EQ(records[1].toArray()[0].toString(), QStringLiteral("-0.5"));
    EXPECT_EQ(records[1].toArray()[5].toString(), QStringLiteral("2"));
    // shapelib reads the same values (raw: its numbers and dates as written, its texts as bytes).
    const QList<QStringList> dumped = DbfDump(file);
    ASSERT_EQ(dumped.size(), 2);
    // Raw output shows the stored characters: 1.25 fills its ten decimals as 1.2500000000, and the
    // date is stored as 20240229.
    EXPECT_EQ(dumped[0], (QStringList{QStringLiteral("12345.67"), QStringLiteral("1.2500000000"), QStringLiteral("clob"),
                                      QStringLiteral("20240229"), QStringLiteral("0.5000000000"), QStringLiteral("1"),
                                      QString::fromUtf8("Z\xC3\xBCrich"), QStringLiteral("long note")}));
    // The page is named in a small file beside the DBF, with no line end after the name.
    EXPECT_EQ(FileBytes(db::TDbfTable::CodePageFileName(file)), QByteArray("UTF-8"));
}

TEST_F(ExportDbf, NamesAreCheckedAndAnUntickedColumnIsLeftOut)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_D"));
    const QString file = File(QStringLiteral("n.dbf"));
    w->EDBFOutputFile->setText(file);
    // Clicked before the fields were refreshed: the grid is empty and the export must ask for the
    // refresh instead of writing a file without fields.
    w->btnExportDBF->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please click button \"Refresh fields\" before export.")});
    Ui.Messages.clear();
    w->btnDBFRefreshFields->click();
    // Asks the grid's colour handler directly, so nothing has to be painted. RecNo counts from 1
    // and the grid row from 0, hence the minus one. Locate moves the current record as a side
    // effect.
    const auto red = [w](const QString& column) {
        db::TMemTableEh* mt = w->MT_DBF_Fields;
        mt->Locate(QStringLiteral("OriginalFieldName"), column);
        grid::TGridCellParamsEh p;
        p.Row = mt->RecNo() - 1;
        w->DBGridFieldsSelection->OnGetCellParams(w->DBGridFieldsSelection, p);
        return p.Background == QColor(Qt::red);
    };
    // AMOUNT_TEN has exactly 10 characters and passes; AMOUNT_ELEV has 11 and fails. "id" clashes
    // with the column ID, so names are compared without regard to case.
    const struct {
        const char* Name;
        const char* Error;   // empty: accepted
    } cases[] = {
        {"AMOUNT_TEN", ""},
        {"AMOUNT_ELEV", "have very long field name (max 10 characters)"},
        {"1AMOUNT", "is no DBF field name"},
        {"AM OUNT", "is no DBF field name"},
        {"id", "is named twice"},
        {"", "don't have dbf field name"},
    };
    for (const auto& c : cases) {
        SetName(w, QStringLiteral("AMOUNT"), QString::fromUtf8(c.Name));
        // An empty error text marks an accepted name, so the first character tells whether the
        // cell must be red. The colour and the export's error have to agree in all cases.
        EXPECT_EQ(red(QStringLiteral("AMOUNT")), *c.Error != 0) << c.Name;
        Ui.Messages.clear();
        w->btnExportDBF->click();
        const QString errors = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
        if (*c.Error) {
            EXPECT_TRUE(errors.contains(QLatin1String(c.Error))) << c.Name << ": " << errors.toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.Name << ": " << errors.toStdString();
        }
    }
    // Unticked, a bad name is neither red nor an error, and the column is not written.
    SetName(w, QStringLiteral("AMOUNT"), QStringLiteral("AMOUNT_ELEV"), false);
    EXPECT_FALSE(red(QStringLiteral("AMOUNT")));
    Ui.Messages.clear();
    w->btnExportDBF->click();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    const QJsonArray fields = DbfRead(file, QStringLiteral("utf-8"))[QStringLiteral("fields")].toArray();
    ASSERT_FALSE(fields.isEmpty());
    // AMOUNT would come first in alphabetical order, so BIG in its place shows that the unticked
    // column was left out.
    EXPECT_EQ(fields[0].toArray()[0].toString(), QStringLiteral("BIG"));
    // Moving to another table empties the grid.
    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_S")));
    EXPECT_EQ(w->MT_DBF_Fields->RecordCount(), 0);
}

TEST_F(ExportDbf, AValueTooWideStopsTheExportAndKeepsTheOldFile)
{
    // Without a precision the field is N with width 20 and 10 decimals, which both values below
    // exceed in different ways.
    Exec(QStringLiteral("create table exp_w (n number)"));
    Exec(QStringLiteral("insert into exp_w values (1.123456789012)"));
    // 24 digits do not fit into 20 characters. This is an error, while the surplus decimals of the
    // first row are merely rounded.
    Exec(QStringLiteral("insert into exp_w values (123456789012345678901234)"));
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_W"));
    const QString file = File(QStringLiteral("w.dbf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    w->EDBFOutputFile->setText(file);
    w->btnDBFRefreshFields->click();
    w->btnExportDBF->click();
    const QString error = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
    // The message names the row, counted from 1, and the value, so the user can find it.
    EXPECT_TRUE(error.contains(QStringLiteral("row 2"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("123456789012345678901234"))) << error.toStdString();
    EXPECT_EQ(FileBytes(file), QByteArray("old"));
    // The first row could be written before the second failed, so a partial output may exist for a
    // while; neither it nor a code page file may remain.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("w.dbf")});   // no half file
    // Without the wide value the rounded decimals are counted.
    Ui.Messages.clear();
    // The condition keeps 1.123456789012, whose 12 decimals are rounded to 10, and drops the wide
    // value. One rounded value is therefore reported.
    w->EDBFWhere->setText(QStringLiteral("n < 10"));
    w->btnExportDBF->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Export finished!\r\n1 values were rounded to the decimals of their DBF field.")});
    EXPECT_NE(FileBytes(file), QByteArray("old"));
}

TEST_F(ExportDbf, OemWritesTheDosPageOfTheLanguageAndRefusesWhatItCannotHold)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    // The page depends on the language of the machine running the test, so the sample text is
    // chosen to fit: a Cyrillic letter for Cp866, which has no accented e, and "café" otherwise.
    const db::TDbfCodePage page = db::TDbfTable::OemPageOfLanguage(QLocale::system().language());
    Exec(QStringLiteral("create table exp_o (t varchar2(10))"));
    Exec(QString::fromUtf8(page == db::TDbfCodePage::Cp866 ? "insert into exp_o values ('\xD0\x96')"
                                                           : "insert into exp_o values ('caf\xC3\xA9')"));
    TFrmExportTables* w = OpenOn(QStringLiteral("EXP_O"));
    // The export is run twice on this file: first with a text the page can hold, then with one it
    // cannot.
    const QString file = File(QStringLiteral("o.dbf"));
    w->EDBFOutputFile->setText(file);
    w->CBDBFOEM->setChecked(true);
    w->btnDBFRefreshFields->click();
    w->btnExportDBF->click();
    // An ASSERT, since without a successful first export there is neither a file to read nor an
    // old one to keep.
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList());
    // dbfread takes the page from the header's language driver byte.
    const QJsonArray records = DbfRead(file)[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toArray()[0].toString(),
              QString::fromUtf8(page == db::TDbfCodePage::Cp866 ? "\xD0\x96" : "caf\xC3\xA9"));
    // Taken after the good export, so the check at the end compares with a real DBF file.
    const QByteArray before = FileBytes(file);
    // The euro sign is in none of the DOS pages.
    Exec(QString::fromUtf8("insert into exp_o values ('\xE2\x82\xAC')"));
    Ui.Messages.clear();
    w->btnExportDBF->click();
    const QString error = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
    // The first row still converts; the euro sign in row 2 stops the export. The message names
    // column and row, and no substitute character is written in its place.
    EXPECT_TRUE(error.contains(QStringLiteral("column T, row 2"))) << error.toStdString();
    EXPECT_EQ(FileBytes(file), before);
}

} // namespace
