// The memory table's file: its exact form, round trips of values, damaged and
// foreign files, and what a filtered or sorted table writes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/TextEncoding.h"

using namespace db;

namespace {

// Replaces the global format settings for one test.
struct TRegion {
    // The member FOld copies the global settings in the initializer list, that is before the body
    // overwrites them. The assignments must therefore stay in the body, or the destructor would
    // put back the replaced settings instead of the former ones.
    TRegion(QChar decimal, const char* shortDate) : FOld(rtl::FormatSettings())
    {
        rtl::FormatSettings().DecimalSeparator = decimal;
        // The thousands sign is always the other one of the pair, so the two never coincide: a
        // decimal comma gives a dot, anything else gives a comma.
        rtl::FormatSettings().ThousandSeparator = decimal == u',' ? u'.' : u',';
        rtl::FormatSettings().ShortDateFormat = QString::fromLatin1(shortDate);
        // The date separator follows from the pattern: "mm/dd/yyyy" gives a slash, "dd.mm.yyyy" a
        // dot. Any pattern without a slash gets the dot, so one written with dashes would need
        // another case here.
        rtl::FormatSettings().DateSeparator = QString::fromLatin1(shortDate).contains(u'/') ? u'/' : u'.';
        rtl::FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    // Two regions in one test must live in nested or successive scopes, so that each puts back
    // what it found.
    ~TRegion() { rtl::FormatSettings() = FOld; }
    rtl::TFormatSettings FOld;
};

// GoogleTest builds a new fixture object for each test, so each one has its own temporary
// directory and file names may repeat between tests. The directory goes away with the fixture.
class MemTableXml : public ::testing::Test {
protected:
    // Only composes the name and creates nothing, which is why it also serves for files that must
    // not exist.
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }

    // Reads the bytes without text mode, so CR LF and a byte-order mark reach the comparison
    // unchanged. It uses EXPECT because ASSERT cannot stand in a function that returns a value;
    // after a failed open the result is empty.
    static QByteArray Read(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Replaces the whole file with exactly these bytes. A failed ASSERT leaves only this function,
    // not the calling test. The file is closed when f goes out of scope, so the content is
    // complete before a load begins.
    static void Write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // ID auto-increment, NAME text, FLAG Boolean, as the saved tables look.
    static void MakeSmall(TMemTableEh& t)
    {
        // AppendRecord takes its values in the order of these definitions, so rows are written as
        // {QVariant(), name, flag}; the null in first place lets the table draw the number itself.
        // A test that needs another field closes the table, changes the definitions and calls
        // CreateDataSet again.
        t.FieldDefs().Add("ID", ftAutoInc);
        t.FieldDefs().Add("NAME", ftString, 30);
        t.FieldDefs().Add("FLAG", ftBoolean);
        t.CreateDataSet();
    }

    // Reads one field through the view, so a filter hides rows here and a sort order changes their
    // sequence. A null shows as an empty string; tests that must tell the two apart ask RowValue
    // instead.
    static QStringList Column(TMemTableEh& t, const char* field)
    {
        QStringList out;
        for (int row = 0; row < t.ViewRowCount(); ++row) out << t.RowText(row, t.FieldByName(field), false);
        return out;
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(MemTableXml, ExactFormOfASmallTable)
{
    TMemTableEh t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("name", ftString, 30);
    t.FieldDefs().Add("flag", ftBoolean);
    t.CreateDataSet();
    t.Append();
    // The empty text leaves no element in the record: the expected bytes go straight from ID to
    // flag. That is why it can only come back as null.
    t.FieldByName("name")->SetAsString("");
    t.FieldByName("flag")->SetAsBoolean(true);
    t.Post();
    TMemTableEhHelper::SaveToXMLFile(&t, Path("small.xml"));

    // The form is fixed to the byte: a UTF-8 mark first, no line breaks between elements, and one
    // CR LF at the very end. The size is 30 for the text field and 0 for the others, and ID is 1
    // although the test never sets it.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
        "<field><fieldname>ID</fieldname><datatype>AutoInc</datatype><size>0</size></field>"
        "<field><fieldname>name</fieldname><datatype>String</datatype><size>30</size></field>"
        "<field><fieldname>flag</fieldname><datatype>Boolean</datatype><size>0</size></field>"
        "</fields><record><ID>1</ID><flag>True</flag></record></memtableeh>\r\n";
    EXPECT_EQ(Read(Path("small.xml")), expected);

    // Loading into the same table replaces its record rather than adding to it, so the count stays
    // 1.
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("small.xml"));
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);
    EXPECT_TRUE(t.FieldByName("name")->IsNull()) << "an empty text comes back empty (null)";
    EXPECT_TRUE(t.FieldByName("flag")->AsBoolean());
}

TEST_F(MemTableXml, EveryKindOfValueComesBackUnderAnotherRegion)
{
    struct TCase { const char* field; TFieldType type; int size; QVariant value; };
    // The values are picked to show a loss on the way. 9007199254740993 is 2 to the power of 53
    // plus 1, which a double would turn into ...992; the decimal in N has 29 digits, also beyond a
    // double; 0.30000000000000004 needs all 17 digits. DTM is a date-time at midnight, and T
    // carries its time on the day 1899-12-30.
    const TCase cases[] = {
        {"S", ftString, 20, QStringLiteral("Grüße €")},
        {"WS", ftWideString, 20, QStringLiteral("日本語")},
        {"M", ftMemo, 0, QStringLiteral("select *\r\nfrom dual")},
        {"WM", ftWideMemo, 0, QStringLiteral("ünïcödé")},
        {"I", ftInteger, 0, -42},
        {"SI", ftSmallint, 0, 7},
        {"L", ftLargeint, 0, qlonglong(9007199254740993LL)},
        {"B", ftBoolean, 0, false},
        {"F", ftFloat, 0, 0.30000000000000004},
        {"C", ftCurrency, 0, 1234.5},
        {"N", ftFMTBcd, 0, QStringLiteral("-12345678901234567890.123456789")},
        {"D", ftDate, 0, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"DT", ftDateTime, 0, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))},
        {"DTM", ftDateTime, 0, QDateTime(QDate(2001, 1, 2), QTime(0, 0))},
        {"T", ftTime, 0, QDateTime(QDate(1899, 12, 30), QTime(7, 8, 9))},
        {"TS", ftTimeStamp, 0, QDateTime(QDate(2020, 5, 6), QTime(1, 2, 3))},
    };
    {
        // This region lives only to the end of the block, so the file is written with a decimal
        // comma and the day first, and the settings are back before the second region is set up.
        TRegion region(u',', "dd.mm.yyyy");
        TMemTableEh t;
        for (const auto& c : cases) t.FieldDefs().Add(c.field, c.type, c.size);
        t.CreateDataSet();
        t.Append();
        for (const auto& c : cases) t.FieldByName(c.field)->SetValue(c.value);
        t.Post();
        TMemTableEhHelper::SaveToXMLFile(&t, Path("all.xml"));
    }
    const QString text = rtl::LoadTextFile(Path("all.xml"));
    EXPECT_TRUE(text.contains("<F>0.30000000000000004</F>")) << "numbers with a dot, every digit";
    EXPECT_TRUE(text.contains("<DTM>2001-01-02</DTM>")) << "no time at midnight";
    EXPECT_TRUE(text.contains("<DT>1999-12-31 23:59:58</DT>"));

    // Now the decimal sign is a dot and the month comes first. A number or date written in the
    // regional form of the first block would be misread or refused here, so equal values show that
    // the file does not depend on the settings.
    TRegion region(u'.', "mm/dd/yyyy");
    TMemTableEh t;
    for (const auto& c : cases) t.FieldDefs().Add(c.field, c.type, c.size);
    t.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("all.xml"));
    ASSERT_EQ(t.RecordCount(), 1);
    for (const auto& c : cases) {
        // Dates are stored as calendar values: compared as readings.
        if (c.value.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(t.FieldByName(c.field)->AsDateTime(), db::ValueAsDateTime(c.value)) << c.field;
        else
            EXPECT_EQ(t.FieldByName(c.field)->Value(), c.value) << c.field;
    }
}

TEST_F(MemTableXml, HostileAndMultiLineValuesSurvive)
{
    // Each value holds something the reader could take for structure: its own closing tag, record
    // tags, the whole element of another field, or a closing tag cut short at the end of the
    // value. The fifth has U+E000 between the bracket and the rest of a closing tag, and that
    // character has to come back as part of the value.
    const QString values[] = {
        QStringLiteral("<b>&amp; \"quoted\" 'single' > <"),
        QStringLiteral("cut</NAME>here"),
        QStringLiteral("a <record> b </record> c"),
        QStringLiteral("<FLAG>False</FLAG>"),
        QStringLiteral("<") + QChar(0xE000) + QStringLiteral("/NAME> marker"),
        QStringLiteral("a\nb"),
        QStringLiteral("</NAME"),
    };
    TMemTableEh t;
    MakeSmall(t);
    for (const QString& v : values) t.AppendRecord({QVariant(), v, true});
    TMemTableEhHelper::SaveToXMLFile(&t, Path("hostile.xml"));

    const QByteArray bytes = Read(Path("hostile.xml"));
    EXPECT_TRUE(bytes.contains("<NAME>a\nb</NAME>")) << "a lone LF is written as it is";
    EXPECT_TRUE(bytes.contains("<NAME><b>&amp; \"quoted\" 'single' > <</NAME>")) << "nothing escaped needlessly";
    // The third value contains a record tag of its own. Written as it is, it would make the count
    // 8; seven shows that such a tag is changed on writing, while the markup checked just above
    // stays untouched.
    EXPECT_EQ(bytes.count("<record>"), 7);

    TMemTableEh back;
    MakeSmall(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("hostile.xml"));
    EXPECT_EQ(Column(back, "NAME"), QStringList(std::begin(values), std::end(values)));
    // The fourth value is a complete FLAG element saying False, yet its row must show the True
    // that was stored in FLAG.
    EXPECT_EQ(Column(back, "FLAG"), QStringList(7, "True")) << "another field's tags inside a value are not taken for it";
    EXPECT_EQ(Column(back, "ID"), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(MemTableXml, FilteredAndSortedTablesWriteEveryRecordInOrder)
{
    TMemTableEh t;
    MakeSmall(t);
    // Only banana starts with b, so it alone gets FLAG false and drops out of the filter set
    // below.
    for (const char* n : {"cherry", "apple", "banana"}) t.AppendRecord({QVariant(), n, n[0] != 'b'});
    t.SetIndexFieldNames("NAME");
    t.SetFilter("FLAG = true");
    t.SetFiltered(true);
    // The view now holds apple and cherry, in that order, so the last record is cherry. Standing
    // away from the first record makes it visible if saving moved the cursor and did not return.
    t.Last();
    ASSERT_EQ(t.FieldByName("NAME")->AsString(), "cherry");
    int scrolls = 0;
    // Attached only after the call to Last, so that the count covers nothing but the scrolling
    // done by the save.
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    TMemTableEhHelper::SaveToXMLFile(&t, Path("f.xml"));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(t.RecordCount(), 2) << "still filtered";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "cherry") << "still on the same record";

    TMemTableEh back;
    MakeSmall(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("f.xml"));
    // This table has neither filter nor sort order, so the column shows the order of the file
    // itself: the index order with the hidden banana included, not the order of entry cherry,
    // apple, banana.
    EXPECT_EQ(Column(back, "NAME"), QStringList({"apple", "banana", "cherry"}));
}

TEST_F(MemTableXml, FieldsTheTableLacksOrTheFileLacks)
{
    // The field list spells the field in lower case, while the table has NAME: list and table are
    // matched without regard to case. Within a record the element must be spelled as in the list,
    // so in the fourth record the upper-case element is passed over and z is taken. OTHER has no
    // field in the table and is dropped.
    Write(Path("other.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
          "<field><fieldname>name</fieldname><datatype>String</datatype><size>30</size></field>"
          "<field><fieldname>OTHER</fieldname><datatype>String</datatype><size>5</size></field>"
          "</fields><record><name>x</name><OTHER>y</OTHER></record><record><OTHER>only</OTHER></record>"
          "<record></record><record><NAME>ignored: not the name as the list writes it</NAME><name>z</name></record>"
          "</memtableeh>\r\n");
    TMemTableEh t;
    MakeSmall(t);
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("other.xml"));
    EXPECT_EQ(Column(t, "NAME"), QStringList({"x", "", "", "z"})) << "records without a known value are rows of nulls";
    EXPECT_EQ(Column(t, "FLAG"), QStringList({"", "", "", ""}));
    EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(MemTableXml, DamagedFilesLoadNothingAndKeepTheRecords)
{
    // The common start of the cases: a list of four fields without types or sizes, which the
    // reader accepts, as the whole file at the end of this test shows.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
                            "<field><fieldname>ID</fieldname></field><field><fieldname>NAME</fieldname></field>"
                            "<field><fieldname>FLAG</fieldname></field><field><fieldname>RATE</fieldname></field>"
                            "</fields>";
    const QByteArray good = "<record><ID>7</ID><NAME>next</NAME></record>";
    struct TCase { QByteArray body; const char* reason; };
    // Records are counted from 1, so a fault placed after the good record is reported as record 2,
    // and one in the first record as record 1. The last case has three unreadable values in one
    // record, and the reason must name ID, the first of them.
    const TCase cases[] = {
        // cut off
        {good, "ends before its closing tag"},
        {good + "<record><NAME>cut", "ends before its closing tag"},
        {good + "<record><NAME>cut</NAME></memtableeh>", "record 2 is cut off"},
        {"<record><NAME>a</NAME><record><NAME>b</NAME></record></memtableeh>", "record 1 holds another record"},
        // values the field cannot hold
        {good + "<record><ID>x1</ID><NAME>kept</NAME></record></memtableeh>", "record 2 holds \"x1\", which is no value of field ID"},
        {"<record><FLAG>perhaps</FLAG></record></memtableeh>", "no value of field FLAG"},
        {"<record><RATE>inf</RATE></record></memtableeh>", "no value of field RATE"},
        {"<record><RATE>nan</RATE></record></memtableeh>", "no value of field RATE"},
        {"<record><RATE>-Infinity</RATE></record></memtableeh>", "no value of field RATE"},
        {"<record><ID>x</ID><FLAG>y</FLAG><RATE>z</RATE></record></memtableeh>", "no value of field ID"},
    };
    TMemTableEh t;
    MakeSmall(t);
    // MakeSmall has already created the data set, so the table is closed before RATE is added and
    // is then created anew with four fields.
    t.Close();
    t.FieldDefs().Add("RATE", ftFloat);
    t.CreateDataSet();
    t.AppendRecord({QVariant(), "keep me", true, 1.5});
    for (const TCase& c : cases) {
        Write(Path("bad.xml"), head + c.body);
        // A try block is used instead of EXPECT_THROW because the exception's message and reason
        // are both checked. ADD_FAILURE is reached only when the load throws nothing.
        try {
            TMemTableEhHelper::LoadFromXMLFile(&t, Path("bad.xml"));
            ADD_FAILURE() << "no error for: " << c.body.constData();
        } catch (const rtl::EDamagedFileError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The file \"%1\" is damaged: ").arg(Path("bad.xml"))));
            EXPECT_TRUE(e.Reason().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        // The same table goes through the cases one after another, so the single old record must
        // survive each failed load, also those where the good first record had been read before
        // the fault was met.
        EXPECT_EQ(Column(t, "NAME"), QStringList({"keep me"})) << c.body.constData();
    }
    // The same file whole loads.
    Write(Path("bad.xml"), head + good + "<record><RATE>-2.5e3</RATE></record></memtableeh>");
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("bad.xml"));
    // The first record brings ID 7. The second has none, so the table draws the next number after
    // it, 8. The former record is gone, since this load succeeds.
    EXPECT_EQ(Column(t, "ID"), QStringList({"7", "8"}));
    EXPECT_EQ(Column(t, "RATE"), QStringList({"", QString::number(-2500)}));
}

TEST_F(MemTableXml, OpeningTagsWithoutClosingTagsAreSkippedInOnePass)
{
    // The first record has 100000 openings and no closing tag of its own, so the search must end
    // with the record and not reach the closing tag of b in the next one. Looking for a closing
    // tag anew from each opening would rescan up to 600000 bytes 100000 times. In the third record
    // the stray closing tags ahead of the value are passed over.
    Write(Path("tags.xml"),
          "<memtableeh><fields><field><fieldname>NAME</fieldname></field></fields><record>"
          + QByteArray("<NAME>").repeated(100000) + "</record><record><NAME>b</NAME>" + QByteArray("<x>").repeated(100000)
          + "</record><record>" + QByteArray("</NAME>").repeated(100000) + "<NAME>c</NAME></record></memtableeh>");
    TMemTableEh t;
    MakeSmall(t);
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("tags.xml"));
    EXPECT_EQ(Column(t, "NAME"), QStringList({"", "b", "c"})) << "a record without a value is a row of nulls";
}

TEST_F(MemTableXml, SortedAndFilteredTablesLoadWholeOrKeepTheirRecords)
{
    TMemTableEh src;
    MakeSmall(src);
    // Names run downwards: i = 0 gives n19999 and i = 19999 gives n00000. The zeros in front make
    // the text order equal to the number order. FLAG is true for even i, which are the odd names,
    // since 19999 less an even number is odd.
    for (int i = 0; i < 20000; ++i) src.AppendRecord({QVariant(), QStringLiteral("n%1").arg(19999 - i, 5, 10, QChar(u'0')), i % 2 == 0});
    TMemTableEhHelper::SaveToXMLFile(&src, Path("many.xml"));

    TMemTableEh t;
    MakeSmall(t);
    t.AppendRecord({QVariant(), "old", true});
    t.SetIndexFieldNames("NAME");
    t.SetFilter("FLAG = true");
    t.SetFiltered(true);
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("many.xml"));
    // Sort order and filter stay in force through the load. Half of the 20000 records pass the
    // filter; the first by name is n00001, the last n19999, and n00000 is hidden because its FLAG
    // is false.
    EXPECT_EQ(t.RecordCount(), 10000);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "n00001");
    t.Last();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "n19999");
    t.AppendRecord({QVariant(), "new", true});
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 20001) << "automatic numbers go on after the loaded ones";

    // A record the table refuses (a required field without value): nothing is loaded.
    TMemTableEh strict;
    strict.FieldDefs().Add("ID", ftAutoInc);
    // The fourth argument makes the field required, so a record without a NAME is refused by the
    // table itself and not by the reader's check of values.
    strict.FieldDefs().Add("NAME", ftString, 30, true);
    strict.FieldDefs().Add("FLAG", ftBoolean);
    strict.CreateDataSet();
    strict.AppendRecord({QVariant(), "old", true});
    // The first record is acceptable and the second lacks NAME. The refusal thus comes when one
    // record has already been taken, and the load still has to leave the table with its old one.
    Write(Path("req.xml"), "<memtableeh><fields><field><fieldname>NAME</fieldname></field><field><fieldname>FLAG</fieldname>"
                           "</field></fields><record><NAME>a</NAME></record><record><FLAG>True</FLAG></record></memtableeh>");
    try {
        TMemTableEhHelper::LoadFromXMLFile(&strict, Path("req.xml"));
        ADD_FAILURE();
    } catch (const rtl::EDamagedFileError& e) {
        EXPECT_TRUE(e.Reason().contains("record 2 cannot be loaded: Field 'NAME' must have a value")) << e.what();
    }
    EXPECT_EQ(Column(strict, "NAME"), QStringList({"old"}));
}

TEST_F(MemTableXml, ATableWithACalculatedFieldLoadsItsOwnFile)
{
    TMemTableEh t;
    MakeSmall(t);
    t.Close();
    t.CreateField("UPPER", ftString, 30, fkCalculated);
    // UPPER depends on NAME alone, so it can be worked out again for any record once NAME has been
    // loaded.
    t.OnCalcFields = [](TDataSet* ds) { ds->FieldByName("UPPER")->SetAsString(ds->FieldByName("NAME")->AsString().toUpper()); };
    t.CreateDataSet();
    t.AppendRecord({QVariant(), "ab", true});
    t.AppendRecord({QVariant(), "cd", false});
    TMemTableEhHelper::SaveToXMLFile(&t, Path("calc.xml"));
    // The calculated value is written to the file like any other. On loading, its element must
    // neither be stored nor make the file count as damaged, or a table could not read what it has
    // written itself.
    EXPECT_TRUE(Read(Path("calc.xml")).contains("<UPPER>AB</UPPER>"));
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("calc.xml"));
    EXPECT_EQ(Column(t, "UPPER"), QStringList({"AB", "CD"})) << "calculated again, not loaded";
}

TEST_F(MemTableXml, FractionsOfSecondsAndBinaryValuesComeBackExactly)
{
    // The length 13 is given because the second value contains a zero byte, where a plain literal
    // would end; it also takes in the literal's closing zero. The fifth already looks like the
    // encoded form of binary data and must come back as these bytes, not as ABC. Its literal is
    // split because the letters b and a would otherwise be read as part of the hexadecimal escape.
    const QByteArray binaries[] = {
        QByteArray("plain text\r\nwith a line"), QByteArray("\xFF\x00\x01 not text", 13), QByteArray("a\nb"),
        QByteArray("c\rd"), QByteArray("\xEE\x80\x80" "base64:QUJD"), QByteArray("</BIN><record>"),
    };
    TMemTableEh t;
    t.FieldDefs().Add("TS", ftTimeStamp);
    t.FieldDefs().Add("DT", ftDateTime);
    t.FieldDefs().Add("T", ftTime);
    t.FieldDefs().Add("BIN", ftBlob);
    t.FieldDefs().Add("TXT", ftString, 40);
    t.CreateDataSet();
    const QDateTime ts = db::TCalendarValue::Carrier(QDate(2024, 3, 4), QTime(5, 6, 7, 890));
    // The text field gets the same marker and base64 text as one of the binary values. For a text
    // it has no special meaning, so it is neither decoded nor changed.
    t.AppendRecord({ts, QDateTime(QDate(2024, 3, 4), QTime(0, 0, 0, 5)), QDateTime(QDate(1899, 12, 30), QTime(1, 2, 3, 40)),
                    binaries[0], QStringLiteral("\uE000base64:QUJD")});
    // These rows give four values for five fields, so TXT stays without a value in them.
    for (size_t i = 1; i < std::size(binaries); ++i) t.AppendRecord({QVariant(), QVariant(), QVariant(), binaries[i]});
    TMemTableEhHelper::SaveToXMLFile(&t, Path("frac.xml"));

    const QByteArray bytes = Read(Path("frac.xml"));
    // A fraction is written with three digits, zeros included: 5 milliseconds become .005 and 40
    // become .040. A date-time 5 milliseconds after midnight keeps its time part, unlike one at
    // midnight exactly.
    EXPECT_TRUE(bytes.contains("<TS>2024-03-04 05:06:07.890</TS>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<DT>2024-03-04 00:00:00.005</DT>"));
    EXPECT_TRUE(bytes.contains("<T>01:02:03.040</T>"));
    EXPECT_TRUE(bytes.contains("<BIN>plain text\r\nwith a line</BIN>")) << "binary values that are text keep their form";
    EXPECT_TRUE(bytes.contains("<TXT>\xEE\x80\x80" "base64:QUJD</TXT>")) << "text values keep their form";

    TMemTableEh back;
    for (int i = 0; i < t.FieldDefs().Count(); ++i) back.FieldDefs().Add(t.FieldDefs()[i].Name, t.FieldDefs()[i].DataType, t.FieldDefs()[i].Size);
    back.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("frac.xml"));
    // After a load the first record is the current one, so the FieldByName checks that follow read
    // the first row; the binary values are read by row number without moving.
    ASSERT_EQ(back.RecordCount(), int(std::size(binaries)));
    EXPECT_EQ(back.FieldByName("TS")->AsDateTime(), ts);
    EXPECT_EQ(back.FieldByName("DT")->AsDateTime().time(), QTime(0, 0, 0, 5));
    EXPECT_EQ(back.FieldByName("T")->AsDateTime().time(), QTime(1, 2, 3, 40));
    EXPECT_EQ(back.FieldByName("TXT")->AsString(), QStringLiteral("\uE000base64:QUJD"));
    for (size_t i = 0; i < std::size(binaries); ++i) {
        EXPECT_EQ(back.RowValue(int(i), back.FieldByName("BIN")).toByteArray(), binaries[i]) << i;
    }

    // Both forms are read: without fractions, and with up to nine digits.
    Write(Path("forms.xml"), "<memtableeh><fields><field><fieldname>TS</fieldname></field></fields>"
                             "<record><TS>2024-03-04 05:06:07</TS></record><record><TS>2024-03-04 05:06:07.123456789</TS></record>"
                             "</memtableeh>");
    // This load replaces the six records. The fraction .123456789 comes out as 123 milliseconds,
    // the finest unit QTime holds.
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("forms.xml"));
    EXPECT_EQ(Column(back, "TS").size(), 2);
    EXPECT_EQ(back.RowValue(0, back.FieldByName("TS")).toDateTime(), db::TCalendarValue::Carrier(QDate(2024, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(back.RowValue(1, back.FieldByName("TS")).toDateTime(), db::TCalendarValue::Carrier(QDate(2024, 3, 4), QTime(5, 6, 7, 123)));
}

TEST_F(MemTableXml, WindowsFilesOfTheOriginalProgramLoad)
{
    // The file has its date and number in regional form, so day before month and the decimal comma
    // must be in force while it is read.
    TRegion region(u',', "dd.mm.yyyy");
    // Windows-1252, no byte-order mark, regional dates and numbers, lines joined by CR LF.
    Write(Path("ansi.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
          "<field><fieldname>NAME</fieldname><datatype>String</datatype><size>30</size></field>"
          "<field><fieldname>WHEN</fieldname><datatype>DateTime</datatype><size>0</size></field>"
          "<field><fieldname>RATE</fieldname><datatype>Float</datatype><size>0</size></field>"
          "</fields><record><NAME>M\xFCller \x80</NAME><WHEN>31.12.2023 10:11:12</WHEN><RATE>2,5</RATE></record>"
          "</memtableeh>\r\n");
    // The header names UTF-8, but the single byte FC is not valid UTF-8, so the reader has to go
    // by the bytes and not by the header. In Windows-1252, FC is ü and 80 is the euro sign.
    TMemTableEh t;
    t.FieldDefs().Add("NAME", ftString, 30);
    t.FieldDefs().Add("WHEN", ftDateTime);
    t.FieldDefs().Add("RATE", ftFloat);
    t.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("ansi.xml"));
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), QStringLiteral("Müller €"));
    EXPECT_EQ(t.FieldByName("WHEN")->AsDateTime(), db::TCalendarValue::Carrier(QDate(2023, 12, 31), QTime(10, 11, 12)));
    EXPECT_DOUBLE_EQ(t.FieldByName("RATE")->AsFloat(), 2.5);
}

TEST_F(MemTableXml, MissingEmptyAndUnreadableFiles)
{
    TMemTableEh t;
    MakeSmall(t);
    t.AppendRecord({QVariant(), "keep me", true});

    TMemTableEhHelper::LoadFromXMLFile(&t, Path("missing.xml"));
    EXPECT_EQ(t.RecordCount(), 1) << "a missing file changes nothing";

    // A directory exists under its name but cannot be read as a file. That raises an error, while
    // a name that does not exist at all is passed over silently.
    QDir(Dir.path()).mkdir("adir.xml");
    EXPECT_THROW(TMemTableEhHelper::LoadFromXMLFile(&t, Path("adir.xml")), rtl::EInOutError);
    EXPECT_EQ(t.RecordCount(), 1) << "an unreadable file costs nothing";

    // A name of spaces counts as empty, for loading as well as for saving. The table is open here;
    // a closed one returns from the save before its name is looked at.
    for (const char* blank : {"", "   "}) {
        try {
            TMemTableEhHelper::LoadFromXMLFile(&t, QString::fromLatin1(blank));
            ADD_FAILURE();
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "FileName is empty");
        }
        EXPECT_THROW(TMemTableEhHelper::SaveToXMLFile(&t, QString::fromLatin1(blank)), rtl::Exception);
    }

    // Saving does not create missing folders; it raises the error instead.
    EXPECT_THROW(TMemTableEhHelper::SaveToXMLFile(&t, Path("no/such/dir/x.xml")), rtl::EInOutError);

    // A file without a table (cut to nothing, or to its byte-order mark) is damaged.
    for (const QByteArray& empty : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF \r\n")}) {
        // Zero bytes, a mark alone, and a mark followed by a blank and a line break give the same
        // reason. Unlike a missing file, an empty one is an error, and the table stays open with
        // its record.
        Write(Path("empty.xml"), empty);
        try {
            TMemTableEhHelper::LoadFromXMLFile(&t, Path("empty.xml"));
            ADD_FAILURE() << "no error for " << empty.toHex().constData();
        } catch (const rtl::EDamagedFileError& e) {
            EXPECT_EQ(e.Reason(), "it is empty");
        }
        EXPECT_EQ(Column(t, "NAME"), QStringList({"keep me"})) << empty.toHex().constData();
        EXPECT_TRUE(t.Active());
    }
}

TEST_F(MemTableXml, LineBreaksAndRecordsOfNullsComeBackExactly)
{
    const auto make = [](TMemTableEh& t) {
        t.FieldDefs().Add("M", ftMemo);
        t.FieldDefs().Add("WM", ftWideMemo);
        t.FieldDefs().Add("S", ftString, 20);
        t.FieldDefs().Add("BIN", ftBlob);
        t.CreateDataSet();
    };
    // LF, CR LF and a lone CR are spread over the four kinds of field. The third row consists of
    // breaks or ends in them, so trimming on either side would show. One row of nulls stands
    // between filled rows and one at the end, where a skipped record would change the count.
    const QVariantList rows[] = {
        {QStringLiteral("a\nb"), QStringLiteral("x\r\ny"), QStringLiteral("c\rd"), QByteArray("e\nf")},
        {QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("\n"), QStringLiteral("\r\n\r"), QStringLiteral("g\n\n"), QByteArray("\r\n\n")},
        {QVariant(), QVariant(), QVariant(), QVariant()},
    };
    TMemTableEh t;
    make(t);
    for (const QVariantList& row : rows) t.AppendRecord(row);
    TMemTableEhHelper::SaveToXMLFile(&t, Path("lines.xml"));

    TMemTableEh back;
    make(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("lines.xml"));
    ASSERT_EQ(back.RecordCount(), int(std::size(rows))) << "records of nulls are rows";
    for (int r = 0; r < int(std::size(rows)); ++r) {
        for (int f = 0; f < back.FieldCount(); ++f) {
            const QVariant v = back.RowValue(r, back.Fields()[f]);
            // Whether a value is null is compared for itself, and the content only where there is
            // one, so a null that turned into an empty text would be noticed.
            EXPECT_EQ(v.isNull(), rows[r][f].isNull()) << r << " " << f;
            if (!rows[r][f].isNull()) { EXPECT_EQ(v, rows[r][f]) << r << " " << f; }
        }
    }

    // Files of older versions joined every line with CR LF and wrote binary
    // values with a lone LF in base64: they load as before.
    Write(Path("older.xml"),
          "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
          "<field><fieldname>M</fieldname><datatype>Memo</datatype><size>0</size></field>"
          "<field><fieldname>BIN</fieldname><datatype>Blob</datatype><size>0</size></field>"
          "</fields><record><M>l1\r\nl2</M><BIN>\xEE\x80\x80" "base64:ZQpm</BIN></record><record></record></memtableeh>\r\n");
    // The base64 text ZQpm stands for the bytes 65 0A 66, which is e, a line feed and f. M keeps
    // its CR LF as a part of the value, and the second record, though empty, still counts as a
    // row.
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("older.xml"));
    ASSERT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back.RowValue(0, back.FieldByName("M")), QVariant(QStringLiteral("l1\r\nl2")));
    EXPECT_EQ(back.RowValue(0, back.FieldByName("BIN")).toByteArray(), QByteArray("e\nf"));
    EXPECT_TRUE(back.RowValue(1, back.FieldByName("M")).isNull());
}

// Empty values of every text and binary kind are written and read back as empty (null), beside
// filled ones, and the file read back saves to the same bytes. The sanitizers' build runs the same
// through the file reader's fuzz target (its seed empty_values.xml).
TEST_F(MemTableXml, EmptyValuesAreWrittenAndReadBack)
{
    const auto make = [](TMemTableEh& t) {
        t.FieldDefs().Add("S", ftString, 20);
        t.FieldDefs().Add("W", ftWideString, 20);
        t.FieldDefs().Add("M", ftMemo);
        t.FieldDefs().Add("WM", ftWideMemo);
        t.FieldDefs().Add("BIN", ftBlob);
        t.CreateDataSet();
    };
    // The first row has empty values that are not null, the third has nulls, and the second mixes
    // empty and filled ones, so that an empty value is tried with a filled neighbour on either
    // side.
    const QVariantList rows[] = {
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QByteArray("")},
        {QStringLiteral("s"), QStringLiteral(""), QStringLiteral("m"), QStringLiteral(""), QByteArray("b")},
        {QString(), QString(), QString(), QString(), QByteArray()},
    };
    TMemTableEh t;
    make(t);
    for (const QVariantList& row : rows) t.AppendRecord(row);
    TMemTableEhHelper::SaveToXMLFile(&t, Path("empty.xml"));

    TMemTableEh back;
    make(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("empty.xml"));
    ASSERT_EQ(back.RecordCount(), int(std::size(rows)));
    for (int r = 0; r < int(std::size(rows)); ++r)
        for (int f = 0; f < back.FieldCount(); ++f) {
            const QVariant v = back.RowValue(r, back.Fields()[f]);
            // True for an empty value as well as for a null, so both are expected back as null.
            const bool empty = rows[r][f].toByteArray().isEmpty();
            EXPECT_EQ(v.isNull(), empty) << r << " " << f;
            if (!empty) {
                EXPECT_EQ(v.toByteArray(), rows[r][f].toByteArray()) << r << " " << f;
            }
        }
    // The table read back holds nulls where the first one held empty values. Equal bytes show that
    // the two are written alike, so saving and loading again changes nothing further.
    TMemTableEhHelper::SaveToXMLFile(&back, Path("again.xml"));
    EXPECT_EQ(Read(Path("again.xml")), Read(Path("empty.xml")));
}

TEST_F(MemTableXml, ClosedOrFieldlessTablesWriteNothing)
{
    Write(Path("keep.xml"), "old content");
    TMemTableEh closed;
    MakeSmall(closed);
    closed.Close();
    TMemTableEhHelper::SaveToXMLFile(&closed, Path("keep.xml"));
    // With an open table an empty name raises an error. Here it does not, so the check for a
    // closed table has to come before the check of the name.
    TMemTableEhHelper::SaveToXMLFile(&closed, QString());
    EXPECT_EQ(Read(Path("keep.xml")), "old content");
}

TEST_F(MemTableXml, EventsDuringLoading)
{
    TMemTableEh src;
    MakeSmall(src);
    src.AppendRecord({QVariant(), "a", true});
    src.AppendRecord({QVariant(), "b", false});
    TMemTableEhHelper::SaveToXMLFile(&src, Path("ev.xml"));

    TMemTableEh t;
    MakeSmall(t);
    // The handlers are attached after the table is created, so the log starts with the load.
    QStringList log;
    t.BeforePost = [&](TDataSet*) { log << "BeforePost"; };
    t.AfterPost = [&](TDataSet*) { log << "AfterPost"; };
    t.AfterScroll = [&](TDataSet*) { log << "AfterScroll"; };
    t.OnNewRecord = [&](TDataSet*) { log << "OnNewRecord"; };
    t.AfterInsert = [&](TDataSet*) { log << "AfterInsert"; };
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("ev.xml"));
    // Each record is added as the table's own: defaults and bookkeeping of the
    // record events run, the posting check and scrolling do not.
    EXPECT_EQ(log, QStringList({"OnNewRecord", "AfterInsert", "AfterPost", "OnNewRecord", "AfterInsert", "AfterPost"}));
    EXPECT_EQ(t.RecordCount(), 2);
    log.clear();
    // Moves from the first loaded record to the second, which gives the one AfterScroll; the edit
    // and its posting give the other two entries.
    t.Next();
    t.Edit();
    t.FieldByName("NAME")->SetAsString("c");
    t.Post();
    EXPECT_EQ(log, QStringList({"AfterScroll", "BeforePost", "AfterPost"})) << "the events are back";
}

TEST_F(MemTableXml, DefaultsOfNewRecordsFillFieldsTheFileLacks)
{
    TMemTableEh src;
    MakeSmall(src);
    src.AppendRecord({QVariant(), "b", false});
    // A null FLAG is not written, so for this record the file has no value and the default from
    // OnNewRecord stays. The record b has False in the file, which replaces the default.
    src.AppendRecord({QVariant(), "a", QVariant()});
    TMemTableEhHelper::SaveToXMLFile(&src, Path("old.xml"));

    // A later version of the table has a field the file does not know, with a
    // default, a calculated field, and a sort order.
    TMemTableEh t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("NAME", ftString, 30);
    t.FieldDefs().Add("FLAG", ftBoolean);
    t.FieldDefs().Add("KIND", ftString, 10);
    t.CreateField("ID", ftAutoInc);
    t.CreateField("NAME", ftString, 30);
    t.CreateField("FLAG", ftBoolean);
    t.CreateField("KIND", ftString, 10);
    t.CreateField("LABEL", ftString, 50, fkCalculated);
    // Runs for each new record before the values of the file are set. KIND is not in the file and
    // keeps "plain"; FLAG is only a default that the file may override.
    t.OnNewRecord = [](TDataSet* ds) {
        ds->FieldByName("KIND")->SetAsString("plain");
        ds->FieldByName("FLAG")->SetAsBoolean(true);
    };
    t.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("LABEL")->SetAsString(ds->FieldByName("NAME")->AsString() + "/" + ds->FieldByName("KIND")->AsString());
    };
    t.CreateDataSet();
    t.SetIndexFieldNames("NAME");
    t.AppendRecord({QVariant(), "old", false, "x"});
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("old.xml"));
    EXPECT_EQ(Column(t, "NAME"), QStringList({"a", "b"}));
    EXPECT_EQ(Column(t, "KIND"), QStringList({"plain", "plain"}));
    EXPECT_EQ(Column(t, "FLAG"), QStringList({"True", "False"})) << "the file's values win over defaults";
    EXPECT_EQ(Column(t, "LABEL"), QStringList({"a/plain", "b/plain"}));
    // The view is sorted by NAME, so a, the second record of the file, comes first with its ID 2.
    EXPECT_EQ(Column(t, "ID"), QStringList({"2", "1"}));
    EXPECT_EQ(t.RecNo(), 1);
    t.Append();
    t.FieldByName("NAME")->SetAsString("c");
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "auto-increment goes on after the loaded values";

    // A damaged file costs nothing, also with the events attached.
    Write(Path("bad.xml"), Read(Path("old.xml")).replace("<NAME>a</NAME>", "<FLAG>perhaps</FLAG>"));
    EXPECT_THROW(TMemTableEhHelper::LoadFromXMLFile(&t, Path("bad.xml")), rtl::EDamagedFileError);
    EXPECT_EQ(Column(t, "NAME"), QStringList({"a", "b", "c"}));
    // Loading puts the table into insert state for new records, as OnNewRecord shows; a failed
    // load must not leave it there.
    EXPECT_EQ(t.State(), dsBrowse);
    t.Append();
    t.FieldByName("NAME")->SetAsString("d");
    t.Post();
    // The failed file ended at lower numbers than the table. The next number is 4, after a, b and
    // c with 2, 1 and 3, so the counter was neither moved on nor taken from the file.
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4) << "the counter is the table's own again";
}

// Values are read straight from the file's bytes where their text is plain, and through the
// field otherwise; a table with record events reads every value through the field. Both ways
// give the same value, or the same damaged file, for every text.
TEST_F(MemTableXml, PlainAndOtherTextsReadAlikeWithAndWithoutRecordEvents)
{
    struct TCase { const char* field; TFieldType type; const char* text; const char* expected; };   // nullptr: damaged
    // The expected text is the one saved again, so it shows the normal form: 12.50 becomes 12.5,
    // 007 becomes 7 in a number but stays in a text. Limits are tried on both sides: 2147483647 is
    // accepted and 2147483648 is not, and a float too large or too small for a double is damage
    // rather than infinity or zero.
    const TCase cases[] = {
        {"S", ftString, "42", "42"}, {"S", ftString, "-0.5", "-0.5"}, {"S", ftString, "007", "007"},
        {"S", ftString, "&amp; &#65; &lt;", "&amp; &#65; &lt;"}, {"S", ftString, "<![CDATA[x]]>", "<![CDATA[x]]>"},
        {"S", ftString, "\xEF\xBB\xBF" "after a byte-order mark", "\xEF\xBB\xBF" "after a byte-order mark"},
        {"S", ftString, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"},
        {"N", ftFMTBcd, "12.5", "12.5"}, {"N", ftFMTBcd, "12.50", "12.5"}, {"N", ftFMTBcd, "-0", "0"},
        {"N", ftFMTBcd, "1e3", "1000"}, {"N", ftFMTBcd, "123456789012345678901234567890.5", "123456789012345678901234567890.5"},
        {"N", ftFMTBcd, "x", nullptr},
        {"I", ftInteger, "2147483647", "2147483647"}, {"I", ftInteger, "-2147483648", "-2147483648"},
        {"I", ftInteger, "2147483648", nullptr}, {"I", ftInteger, "007", "7"}, {"I", ftInteger, " 5", "5"},
        {"I", ftInteger, "5.0", "5"}, {"I", ftInteger, "5.5", nullptr},
        {"L", ftLargeint, "-9223372036854775808", "-9223372036854775808"}, {"L", ftLargeint, "9223372036854775808", nullptr},
        {"B", ftBoolean, "True", "True"}, {"B", ftBoolean, "false", "False"}, {"B", ftBoolean, "y", "True"},
        {"F", ftFloat, "0.30000000000000004", "0.30000000000000004"}, {"F", ftFloat, "-2.5e3", "-2500"},
        {"F", ftFloat, "1e400", nullptr}, {"F", ftFloat, "1e-400", nullptr},
        {"DT", ftDateTime, "2024-02-29", "2024-02-29"}, {"DT", ftDateTime, "2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        {"DT", ftDateTime, "2023-02-29", nullptr}, {"DT", ftDateTime, "2024-01-01 24:00:00", nullptr},
        {"DT", ftDateTime, "0001-01-01 00:00:01", "0001-01-01 00:00:01"}, {"DT", ftDateTime, "2024-01-01T10:11:12", "2024-01-01 10:11:12"},
        {"DT", ftDateTime, "2024-01-01 10:11:12.5", "2024-01-01 10:11:12.5"},
        {"BIN", ftBlob, "plain", "plain"}, {"BIN", ftBlob, "\xEE\x80\x80" "base64:QUJD", "ABC"}, {"BIN", ftBlob, "\xEE\x80\x80" "base64:*", nullptr},
    };
    for (const TCase& c : cases) {
        const QByteArray file = QByteArray("\xEF\xBB\xBF<memtableeh><fields><field><fieldname>") + c.field
                                + "</fieldname></field></fields><record><" + c.field + ">" + c.text + "</" + c.field + "></record></memtableeh>\r\n";
        Write(Path("v.xml"), file);
        QList<QByteArray> results;   // the value's type and text as saved again, or the damage
        for (const bool events : {false, true}) {
            TMemTableEh t;
            t.FieldDefs().Add(c.field, c.type);
            t.CreateDataSet();
            // The handler does nothing; its presence alone makes the table one with record events.
            if (events) t.AfterPost = [](TDataSet*) {};
            try {
                TMemTableEhHelper::LoadFromXMLFile(&t, Path("v.xml"));
                ASSERT_EQ(t.RecordCount(), 1) << c.text;
                const QVariant v = t.RowValue(0, t.Fields()[0]);
                TMemTableEhHelper::SaveToXMLFile(&t, Path("back.xml"));
                const QByteArray back = Read(Path("back.xml"));
                const QByteArray open = QByteArray("<record><") + c.field + ">";
                // Cuts out what stands between the opening and the closing tag of the saved value.
                // The type number is put in front, so a text 42 and a number 42 would count as
                // different results.
                const qsizetype from = back.indexOf(open) + open.size();
                results << QByteArray::number(v.typeId()) + ' ' + back.mid(from, back.indexOf("</" + QByteArray(c.field) + ">", from) - from);
            } catch (const rtl::EDamagedFileError& e) {
                results << e.Reason().toUtf8();
            }
        }
        EXPECT_EQ(results[0], results[1]) << c.field << " " << c.text;
        // The blank before the expected text ties it to the start of the value: without it, a
        // saved 007 would also pass for an expected 7.
        if (c.expected) EXPECT_TRUE(results[0].endsWith(' ' + QByteArray(c.expected))) << c.text << ": " << results[0].constData();
        else EXPECT_TRUE(results[0].contains("which is no value of field")) << c.text << ": " << results[0].constData();
    }
}

TEST_F(MemTableXml, LongValuesAndFilesOfOtherEncodingsComeBackExactly)
{
    // Values longer than the writer's pieces and the table's inline limit, with markup inside.
    const QString values[] = {
        QString(300000, u'x') + QStringLiteral("</NAME><record>") + QString(300000, u'y'),
        QString(100000, QChar(0x65E5)) + QChar(0xFEFF),
        QString(600, u'7'),
    };
    TMemTableEh t;
    MakeSmall(t);
    // NAME becomes a memo without a size limit, since its 30 characters could not hold these
    // values. The definitions are changed while the table is closed and take effect with
    // CreateDataSet.
    t.Close();
    t.FieldDefs()[1].Size = 0;
    t.FieldDefs()[1].DataType = ftMemo;
    t.CreateDataSet();
    // The first value has 600015 characters with a closing tag and a record tag in the middle. The
    // second takes three UTF-8 bytes per character and ends in U+FEFF, which belongs to the value
    // here and must not be dropped as a byte-order mark.
    for (const QString& v : values) t.AppendRecord({QVariant(), v, true});
    TMemTableEhHelper::SaveToXMLFile(&t, Path("long.xml"));
    TMemTableEh back;
    back.FieldDefs() = t.FieldDefs();
    back.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("long.xml"));
    EXPECT_EQ(Column(back, "NAME"), QStringList(std::begin(values), std::end(values)));

    // The same file in UTF-16 is read as text: the same records.
    const QString text = rtl::LoadTextFile(Path("long.xml"));
    for (const auto encoding : {rtl::TTextEncoding::Utf16LE, rtl::TTextEncoding::Utf16BE}) {
        // The header within the text still names UTF-8 while the bytes are UTF-16, in both byte
        // orders.
        Write(Path("utf16.xml"), rtl::EncodeText(text, encoding));
        TMemTableEh wide;
        wide.FieldDefs() = t.FieldDefs();
        wide.CreateDataSet();
        TMemTableEhHelper::LoadFromXMLFile(&wide, Path("utf16.xml"));
        EXPECT_EQ(Column(wide, "NAME"), Column(back, "NAME"));
        EXPECT_EQ(Column(wide, "ID"), QStringList({"1", "2", "3"}));
    }
}

TEST_F(MemTableXml, ADamagedFileAfterLoadedOnesKeepsTheLoadedRecords)
{
    TMemTableEh src;
    MakeSmall(src);
    for (int i = 0; i < 3000; ++i) src.AppendRecord({QVariant(), QStringLiteral("row %1").arg(i), i % 3 == 0});
    TMemTableEhHelper::SaveToXMLFile(&src, Path("good.xml"));
    // Only the last of 3000 records is spoilt, so the fault is met after 2999 good ones have been
    // read.
    Write(Path("bad.xml"), Read(Path("good.xml")).replace("<NAME>row 2999</NAME>", "<FLAG>perhaps</FLAG>"));

    TMemTableEh t;
    MakeSmall(t);
    // Each load replaces the one before. The count stays at 3000 instead of growing to 9000, and
    // the next number is 3001, also after the failed load.
    for (int load = 0; load < 3; ++load) TMemTableEhHelper::LoadFromXMLFile(&t, Path("good.xml"));
    EXPECT_THROW(TMemTableEhHelper::LoadFromXMLFile(&t, Path("bad.xml")), rtl::EDamagedFileError);
    ASSERT_EQ(t.RecordCount(), 3000);
    EXPECT_EQ(t.RowText(2999, t.FieldByName("NAME"), false), "row 2999");
    EXPECT_EQ(t.AutoIncValue(), 3001);
    // The loaded records are the table's own: edited, deleted and saved as any.
    t.Edit();
    t.FieldByName("NAME")->SetAsString("edited");
    t.Post();
    t.Last();
    t.Delete();
    TMemTableEhHelper::SaveToXMLFile(&t, Path("again.xml"));
    TMemTableEh back;
    MakeSmall(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("again.xml"));
    EXPECT_EQ(back.RecordCount(), 2999);
    EXPECT_EQ(back.FieldByName("NAME")->AsString(), "edited");
}
