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
    TRegion(QChar decimal, const char* shortDate) : FOld(rtl::FormatSettings())
    {
        rtl::FormatSettings().DecimalSeparator = decimal;
        rtl::FormatSettings().ThousandSeparator = decimal == u',' ? u'.' : u',';
        rtl::FormatSettings().ShortDateFormat = QString::fromLatin1(shortDate);
        rtl::FormatSettings().DateSeparator = QString::fromLatin1(shortDate).contains(u'/') ? u'/' : u'.';
        rtl::FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    }
    ~TRegion() { rtl::FormatSettings() = FOld; }
    rtl::TFormatSettings FOld;
};

class MemTableXml : public ::testing::Test {
protected:
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }

    static QByteArray Read(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static void Write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // ID auto-increment, NAME text, FLAG Boolean, as the saved tables look.
    static void MakeSmall(TMemTableEh& t)
    {
        t.FieldDefs().Add("ID", ftAutoInc);
        t.FieldDefs().Add("NAME", ftString, 30);
        t.FieldDefs().Add("FLAG", ftBoolean);
        t.CreateDataSet();
    }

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
    t.FieldByName("name")->SetAsString("");
    t.FieldByName("flag")->SetAsBoolean(true);
    t.Post();
    TMemTableEhHelper::SaveToXMLFile(&t, Path("small.xml"));

    const QByteArray expected =
        "\xEF\xBB\xBF"
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
        "<field><fieldname>ID</fieldname><datatype>AutoInc</datatype><size>0</size></field>"
        "<field><fieldname>name</fieldname><datatype>String</datatype><size>30</size></field>"
        "<field><fieldname>flag</fieldname><datatype>Boolean</datatype><size>0</size></field>"
        "</fields><record><ID>1</ID><flag>True</flag></record></memtableeh>\r\n";
    EXPECT_EQ(Read(Path("small.xml")), expected);

    TMemTableEhHelper::LoadFromXMLFile(&t, Path("small.xml"));
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);
    EXPECT_TRUE(t.FieldByName("name")->IsNull()) << "an empty text comes back empty (null)";
    EXPECT_TRUE(t.FieldByName("flag")->AsBoolean());
}

TEST_F(MemTableXml, EveryKindOfValueComesBackUnderAnotherRegion)
{
    struct TCase { const char* field; TFieldType type; int size; QVariant value; };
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

    TRegion region(u'.', "mm/dd/yyyy");
    TMemTableEh t;
    for (const auto& c : cases) t.FieldDefs().Add(c.field, c.type, c.size);
    t.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("all.xml"));
    ASSERT_EQ(t.RecordCount(), 1);
    for (const auto& c : cases) EXPECT_EQ(t.FieldByName(c.field)->Value(), c.value) << c.field;
}

TEST_F(MemTableXml, HostileAndMultiLineValuesSurvive)
{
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
    EXPECT_TRUE(bytes.contains("<NAME>a\r\nb</NAME>")) << "a lone LF is written as a line break";
    EXPECT_TRUE(bytes.contains("<NAME><b>&amp; \"quoted\" 'single' > <</NAME>")) << "nothing escaped needlessly";
    EXPECT_EQ(bytes.count("<record>"), 7);

    TMemTableEh back;
    MakeSmall(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("hostile.xml"));
    QStringList expected;
    for (const QString& v : values) expected << (v == u"a\nb" ? QStringLiteral("a\r\nb") : v);
    EXPECT_EQ(Column(back, "NAME"), expected);
    EXPECT_EQ(Column(back, "FLAG"), QStringList(7, "True")) << "another field's tags inside a value are not taken for it";
    EXPECT_EQ(Column(back, "ID"), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(MemTableXml, FilteredAndSortedTablesWriteEveryRecordInOrder)
{
    TMemTableEh t;
    MakeSmall(t);
    for (const char* n : {"cherry", "apple", "banana"}) t.AppendRecord({QVariant(), n, n[0] != 'b'});
    t.SetIndexFieldNames("NAME");
    t.SetFilter("FLAG = true");
    t.SetFiltered(true);
    t.Last();
    ASSERT_EQ(t.FieldByName("NAME")->AsString(), "cherry");
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    TMemTableEhHelper::SaveToXMLFile(&t, Path("f.xml"));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(t.RecordCount(), 2) << "still filtered";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "cherry") << "still on the same record";

    TMemTableEh back;
    MakeSmall(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, Path("f.xml"));
    EXPECT_EQ(Column(back, "NAME"), QStringList({"apple", "banana", "cherry"}));
}

TEST_F(MemTableXml, FieldsTheTableLacksOrTheFileLacks)
{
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
    EXPECT_EQ(Column(t, "NAME"), QStringList({"x", "z"})) << "records without a known value are skipped";
    EXPECT_EQ(Column(t, "FLAG"), QStringList({"", ""}));
    EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(MemTableXml, ValuesTheFieldCannotHoldStayEmpty)
{
    Write(Path("bad.xml"),
          "<memtableeh><fields><field><fieldname>ID</fieldname></field><field><fieldname>FLAG</fieldname></field>"
          "<field><fieldname>NAME</fieldname></field></fields>"
          "<record><ID>x1</ID><FLAG>perhaps</FLAG><NAME>kept</NAME></record>"
          "<record><ID>7</ID><NAME>next</NAME></record></memtableeh>");
    TMemTableEh t;
    MakeSmall(t);
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("bad.xml"));
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Column(t, "FLAG"), QStringList({"", ""}));
    EXPECT_EQ(Column(t, "ID"), QStringList({"1", "7"})) << "an unreadable number gets the next automatic one";
    t.AppendRecord({QVariant(), "new"});
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 8) << "new numbers stay above loaded ones";
}

TEST_F(MemTableXml, WindowsFilesOfTheOriginalProgramLoad)
{
    TRegion region(u',', "dd.mm.yyyy");
    // Windows-1252, no byte-order mark, regional dates and numbers, lines joined by CR LF.
    Write(Path("ansi.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><memtableeh><fields>"
          "<field><fieldname>NAME</fieldname><datatype>String</datatype><size>30</size></field>"
          "<field><fieldname>WHEN</fieldname><datatype>DateTime</datatype><size>0</size></field>"
          "<field><fieldname>RATE</fieldname><datatype>Float</datatype><size>0</size></field>"
          "</fields><record><NAME>M\xFCller \x80</NAME><WHEN>31.12.2023 10:11:12</WHEN><RATE>2,5</RATE></record>"
          "</memtableeh>\r\n");
    TMemTableEh t;
    t.FieldDefs().Add("NAME", ftString, 30);
    t.FieldDefs().Add("WHEN", ftDateTime);
    t.FieldDefs().Add("RATE", ftFloat);
    t.CreateDataSet();
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("ansi.xml"));
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), QStringLiteral("Müller €"));
    EXPECT_EQ(t.FieldByName("WHEN")->AsDateTime(), QDateTime(QDate(2023, 12, 31), QTime(10, 11, 12)));
    EXPECT_DOUBLE_EQ(t.FieldByName("RATE")->AsFloat(), 2.5);
}

TEST_F(MemTableXml, MissingEmptyAndUnreadableFiles)
{
    TMemTableEh t;
    MakeSmall(t);
    t.AppendRecord({QVariant(), "keep me", true});

    TMemTableEhHelper::LoadFromXMLFile(&t, Path("missing.xml"));
    EXPECT_EQ(t.RecordCount(), 1) << "a missing file changes nothing";

    QDir(Dir.path()).mkdir("adir.xml");
    EXPECT_THROW(TMemTableEhHelper::LoadFromXMLFile(&t, Path("adir.xml")), rtl::EInOutError);
    EXPECT_EQ(t.RecordCount(), 1) << "an unreadable file costs nothing";

    for (const char* blank : {"", "   "}) {
        try {
            TMemTableEhHelper::LoadFromXMLFile(&t, QString::fromLatin1(blank));
            ADD_FAILURE();
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "FileName is empty");
        }
        EXPECT_THROW(TMemTableEhHelper::SaveToXMLFile(&t, QString::fromLatin1(blank)), rtl::Exception);
    }

    EXPECT_THROW(TMemTableEhHelper::SaveToXMLFile(&t, Path("no/such/dir/x.xml")), rtl::EInOutError);

    Write(Path("empty.xml"), "");
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("empty.xml"));
    EXPECT_TRUE(t.IsEmpty()) << "an empty file empties the table";
    EXPECT_TRUE(t.Active());
}

TEST_F(MemTableXml, ClosedOrFieldlessTablesWriteNothing)
{
    Write(Path("keep.xml"), "old content");
    TMemTableEh closed;
    MakeSmall(closed);
    closed.Close();
    TMemTableEhHelper::SaveToXMLFile(&closed, Path("keep.xml"));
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
    QStringList log;
    t.BeforePost = [&](TDataSet*) { log << "BeforePost"; };
    t.AfterPost = [&](TDataSet*) { log << "AfterPost"; };
    t.AfterScroll = [&](TDataSet*) { log << "AfterScroll"; };
    t.OnNewRecord = [&](TDataSet*) { log << "OnNewRecord"; };
    TMemTableEhHelper::LoadFromXMLFile(&t, Path("ev.xml"));
    // The table is opened anew (which scrolls), then loaded without post and scroll events.
    EXPECT_EQ(log, QStringList({"AfterScroll", "OnNewRecord", "AfterPost", "OnNewRecord", "AfterPost"}));
    log.clear();
    t.Next();
    t.Edit();
    t.FieldByName("NAME")->SetAsString("c");
    t.Post();
    EXPECT_EQ(log, QStringList({"AfterScroll", "BeforePost", "AfterPost"})) << "the events are back";
}
