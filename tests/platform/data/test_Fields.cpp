// Field types, exact decimals, value conversion and texts of fields.

#include <gtest/gtest.h>

#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Switches the global decimal separator for one test.
struct TDecimalSeparator {
    explicit TDecimalSeparator(QChar sep) : FOld(rtl::FormatSettings())
    {
        rtl::FormatSettings().DecimalSeparator = sep;
        rtl::FormatSettings().ThousandSeparator = sep == u',' ? u'.' : u',';
    }
    ~TDecimalSeparator() { rtl::FormatSettings() = FOld; }
    rtl::TFormatSettings FOld;
};

} // namespace

TEST(FieldTypes, FileNamesFollowTheEnumeration)
{
    const char* names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "LargeInt", "ADT", "Array", "Reference", "DataSet", "HugeBlob", "HugeClob", "Variant",
        "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField", "FixedWideChar", "WideMemo",
        "SQLTimeStamp", "String", "LongWord", "ShortInt", "Byte", "Extended", "Connection", "Params",
        "Stream", "SQLTimeStampOffset", "Object", "Single"};
    ASSERT_EQ(int(std::size(names)), 52);
    for (int i = 0; i < 52; ++i) EXPECT_EQ(FieldTypeName(TFieldType(i)), QString::fromLatin1(names[i])) << i;
    EXPECT_EQ(int(ftSingle), 51);
    EXPECT_EQ(FieldTypeIdent(ftOraBlob), "ftOraBlob");
    EXPECT_EQ(FieldTypeName(TFieldType(999)), "Unknown");
}

TEST(Decimal, NormalizeAndCompare)
{
    struct { const char* in; const char* out; } ok[] = {
        {"0", "0"}, {"-0.000", "0"}, {"+5", "5"}, {" 2.50 ", "2.5"}, {"007.100", "7.1"},
        {"1e3", "1000"}, {"1.5E-3", "0.0015"}, {".5", "0.5"}, {"-12.", "-12"},
        {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
        {"-0", "0"}, {"-0.5", "-0.5"}, {"0.10", "0.1"}, {"10", "10"}, {"-10.01", "-10.01"}, {"1.", "1"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"-0.00000000000000000000000000000000000001", "-0.00000000000000000000000000000000000001"},
    };
    for (const auto& c : ok) {
        QString out;
        EXPECT_TRUE(Decimal::Normalize(QString::fromLatin1(c.in), out)) << c.in;
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.in;
    }
    for (const char* bad : {"", "abc", "1.2.3", "1e", "--1", "1,5", "12a", "-", ".", "-.", "1.-5", "\xd9\xa1"}) {
        QString out;
        EXPECT_FALSE(Decimal::Normalize(QString::fromLatin1(bad), out)) << bad;
    }
    struct { const char* a; const char* b; int r; } cmp[] = {
        {"9", "10", -1}, {"-9", "-10", 1}, {"1.05", "1.5", -1}, {"0", "-0.1", 1}, {"2.50", "2.5", 0},
        {"12345678901234567890.1", "12345678901234567890.01", 1},
    };
    for (const auto& c : cmp) {
        QString a, b;
        Decimal::Normalize(QString::fromLatin1(c.a), a);
        Decimal::Normalize(QString::fromLatin1(c.b), b);
        EXPECT_EQ(Decimal::Compare(a, b), c.r) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(Decimal::FromDouble(0.1), "0.1");
}

TEST(Decimal, ArithmeticIsExact)
{
    struct { char op; const char* a; const char* b; const char* r; } cases[] = {
        {'+', "0.1", "0.2", "0.3"},
        {'+', "99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        {'+', "-1.5", "1.25", "-0.25"},
        {'+', "0", "-7", "-7"},
        {'-', "1.2345678901234567", "1.2345678901234567", "0"},
        {'-', "0.001", "1000", "-999.999"},
        {'*', "1.2345678901234567", "1.2345678901234567", "1.52415787532388345526596755677489"},
        {'*', "-0.5", "0.02", "-0.01"},
        {'*', "4611686018427387904", "4", "18446744073709551616"},
        {'*', "0", "-3.5", "0"},
        {'/', "1", "3", "0.3333333333333333333333333333333333333333"},
        {'/', "-2", "3", "-0.6666666666666666666666666666666666666667"},
        {'/', "100", "3", "33.33333333333333333333333333333333333333"},
        {'/', "1", "0.004", "250"},
        {'/', "0.000001", "8", "0.000000125"},
        {'/', "12345678901234567890123456789012345678", "2", "6172839450617283945061728394506172839"},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        QString r;
        switch (c.op) {
        case '+': r = Decimal::Add(a, b); break;
        case '-': r = Decimal::Subtract(a, b); break;
        case '*': r = Decimal::Multiply(a, b); break;
        default: EXPECT_TRUE(Decimal::Divide(a, b, 40, r)); break;
        }
        EXPECT_EQ(r, QString::fromLatin1(c.r)) << c.a << ' ' << c.op << ' ' << c.b;
    }
    QString r;
    EXPECT_FALSE(Decimal::Divide(QStringLiteral("1"), QStringLiteral("0"), 40, r));
    EXPECT_EQ(Decimal::RoundSignificant(QStringLiteral("-0.123456789"), 4), QStringLiteral("-0.1235"));
    EXPECT_EQ(Decimal::RoundSignificant(QStringLiteral("99.96"), 3), QStringLiteral("100"));
}

class FieldValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        T.FieldDefs().Add("S", ftString, 10);
        T.FieldDefs().Add("I", ftInteger);
        T.FieldDefs().Add("L", ftLargeint);
        T.FieldDefs().Add("B", ftBoolean);
        T.FieldDefs().Add("F", ftFloat);
        T.FieldDefs().Add("N", ftOraNumber);
        T.FieldDefs().Add("D", ftDate);
        T.FieldDefs().Add("DT", ftDateTime);
        T.FieldDefs().Add("BL", ftBlob);
        T.CreateDataSet();
        T.Append();
    }
    TMemTableEh T;
};

TEST_F(FieldValues, ConversionsOnSet)
{
    TDecimalSeparator sep(u',');
    struct TCase { const char* field; QVariant in; QVariant stored; };
    const TCase cases[] = {
        {"I", QStringLiteral(" 42 "), 42},
        {"I", QStringLiteral("5.0"), 5},
        {"I", 7.0, 7},
        {"L", QStringLiteral("9007199254740993"), qlonglong(9007199254740993LL)},
        {"B", QStringLiteral("True"), true},
        {"B", QStringLiteral("false"), false},
        {"B", 1, true},
        {"F", QStringLiteral("1,5"), 1.5},
        {"F", QStringLiteral("2.25"), 2.25},
        {"N", QStringLiteral("12345678901234567890,5"), QStringLiteral("12345678901234567890.5")},
        {"N", 0.1, QStringLiteral("0.1")},
        {"N", 17, QStringLiteral("17")},
        {"D", QStringLiteral("2024-02-29 13:14:15"), QVariant::fromValue(TCalendarValue::FromDate(QDate(2024, 2, 29)))},
        {"DT", QDate(2024, 1, 2), QVariant::fromValue(TCalendarValue::FromDate(QDate(2024, 1, 2)))},
        {"DT", QDateTime(QDate(2024, 3, 31), QTime(2, 30)), QVariant::fromValue(TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30))},
        {"S", true, QStringLiteral("True")},
        {"I", QString(), QVariant()},
        {"S", QString(""), QString("")},
    };
    for (const auto& c : cases) {
        TField* f = T.FieldByName(c.field);
        f->SetValue(c.in);
        EXPECT_EQ(f->Value(), c.stored) << c.field << " " << c.in.toString().toStdString();
    }
    EXPECT_FALSE(T.FieldByName("S")->IsNull()) << "an empty text stays an empty text";
}

TEST_F(FieldValues, BadValuesRaiseAndKeepTheOldValue)
{
    struct { const char* field; QVariant in; const char* message; } cases[] = {
        {"I", QStringLiteral("abc"), "'abc' is not a valid integer value"},
        {"I", 1.5, "is not a valid integer value"},
        {"I", QStringLiteral("99999999999"), "not a valid integer value"},
        {"B", QStringLiteral("maybe"), "'maybe' is not a valid boolean value"},
        {"F", QStringLiteral("x1"), "'x1' is not a valid floating point value"},
        {"N", QStringLiteral("1..2"), "'1..2' is not a valid number"},
        {"DT", QStringLiteral("32.13.2020"), "is not a valid date and time"},
    };
    for (const auto& c : cases) {
        TField* f = T.FieldByName(c.field);
        f->SetValue(QVariant());
        try {
            f->SetValue(c.in);
            ADD_FAILURE() << c.field << " accepted " << c.in.toString().toStdString();
        } catch (const rtl::EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << e.Message().toStdString();
        }
        EXPECT_TRUE(f->IsNull()) << c.field;
    }
}

TEST_F(FieldValues, TextsFollowTheRegionalSeparator)
{
    TDecimalSeparator sep(u',');
    T.FieldByName("F")->SetAsFloat(1.25);
    T.FieldByName("N")->SetValue(QStringLiteral("-0.5"));
    T.FieldByName("B")->SetAsBoolean(true);
    T.FieldByName("I")->SetAsInteger(1234567);
    T.FieldByName("BL")->SetAsBytes(QByteArray("\x01\x02", 2));
    EXPECT_EQ(T.FieldByName("F")->AsString(), "1,25");
    EXPECT_EQ(T.FieldByName("N")->AsString(), "-0,5");
    EXPECT_DOUBLE_EQ(T.FieldByName("N")->AsFloat(), -0.5);
    EXPECT_EQ(T.FieldByName("B")->AsString(), "True");
    EXPECT_EQ(T.FieldByName("BL")->DisplayText(), "(BLOB)");
    T.FieldByName("I")->SetDisplayFormat("#,##0");
    EXPECT_EQ(T.FieldByName("I")->DisplayText(), "1.234.567");
    EXPECT_EQ(T.FieldByName("I")->AsString(), "1234567");
    T.FieldByName("F")->SetDisplayFormat("0.000");
    EXPECT_EQ(T.FieldByName("F")->DisplayText(), "1,250");
}

TEST_F(FieldValues, LookupOfFieldsIgnoresCase)
{
    EXPECT_EQ(T.FindField("dt"), T.FieldByName("DT"));
    EXPECT_EQ(T.FindField("nope"), nullptr);
    try {
        T.FieldByName("nope");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'nope' not found");
    }
}

// The look-up by name stays in step with the field list through every change of it: defaults
// made at open before the fields made in code, dropped at close, made again from other
// definitions; names told apart or matched as QString::compare ignoring case tells them; a
// list's names unique.
TEST(FieldLookup, FollowsTheListThroughOpenCloseAndNewDefinitions)
{
    TMemTableEh t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add(QString::fromUtf8("ÄPFEL"), ftString, 10);
    t.FieldDefs().Add(QString::fromUtf8("\U00010400X"), ftString, 10);
    t.CreateField("TOTAL", ftFloat, 0, fkCalculated);
    t.CreateDataSet();
    struct TCase { QString name; const char* field; };
    const TCase found[] = {
        {"id", "ID"},
        {QString::fromUtf8("äpfel"), "ÄPFEL"},
        {QString::fromUtf8("\U00010428x"), "\U00010400X"},
        {"Total", "TOTAL"},
        {"IDX", nullptr},
        {"", nullptr},
    };
    for (const auto& c : found) {
        TField* f = t.FindField(c.name);
        if (!c.field) {
            EXPECT_EQ(f, nullptr) << c.name.toStdString();
            continue;
        }
        ASSERT_NE(f, nullptr) << c.name.toStdString();
        EXPECT_EQ(f->FieldName(), QString::fromUtf8(c.field));
        EXPECT_EQ(t.Fields().IndexOf(f), f->Index());
    }
    EXPECT_EQ(t.FieldByName("total"), t.Fields()[3]) << "the fields made in code follow the defaults";

    t.Close();
    EXPECT_EQ(t.FindField("ID"), nullptr) << "a default field goes at close";
    EXPECT_EQ(t.FindField("total"), t.Fields()[0]);
    t.FieldDefs().Clear();
    t.FieldDefs().Add("KEEP", ftInteger);
    t.FieldDefs().Add("id2", ftInteger);
    t.CreateDataSet();
    EXPECT_EQ(t.FindField(QString::fromUtf8("äpfel")), nullptr);
    EXPECT_EQ(t.FindField("ID2"), t.Fields()[1]);
    EXPECT_EQ(t.FindField("keep"), t.Fields()[0]);
    EXPECT_EQ(t.FindField("TOTAL"), t.Fields()[2]);
    // The Kelvin sign folds to a "k" as the comparison of texts ignoring case has it.
    const QString kelvin = QString::fromUtf8("\u212AEEP");
    EXPECT_EQ(t.FindField(kelvin) != nullptr, kelvin.compare(QStringLiteral("keep"), Qt::CaseInsensitive) == 0);
    t.Close();
    t.ClearFields();
    EXPECT_EQ(t.FindField("TOTAL"), nullptr);

    // Definitions named alike after the fact (Add refuses a second name) make one field.
    t.FieldDefs().Clear();
    t.FieldDefs().Add("A", ftInteger);
    TFieldDef& second = t.FieldDefs().AddFieldDef();
    second.Name = QStringLiteral("a");
    second.DataType = ftString;
    second.Size = 5;
    t.FieldDefs().Add("B", ftInteger);
    t.CreateDataSet();
    ASSERT_EQ(t.Fields().Count(), 2);
    EXPECT_EQ(t.FindField("A")->DataType(), ftInteger);
    EXPECT_EQ(t.FindField("b"), t.Fields()[1]);
}

// A thousand names, each found (as any other letter case) and told apart from its neighbours.
TEST(FieldLookup, WideListFindsEachName)
{
    TMemTableEh t;
    for (int i = 0; i < 1000; ++i) t.FieldDefs().Add(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), ftInteger);
    t.CreateDataSet();
    for (int i = 0; i < 1000; ++i) {
        const TField* f = t.FindField(QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->Index(), i);
    }
    EXPECT_EQ(t.FindField("C1000"), nullptr);
    EXPECT_EQ(t.FindField("C000"), nullptr);
}

TEST(Params, TypesValuesAndLookup)
{
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, "Name", ptInput);
    p->SetAsString("x");
    EXPECT_EQ(p->DataType(), ftString);
    TParam* q = params.Add("ID");
    q->SetValue(5);
    EXPECT_EQ(q->DataType(), ftInteger);
    EXPECT_EQ(q->AsString(), "5");
    EXPECT_EQ(params.FindParam("name"), p);
    EXPECT_EQ(params.ParamByName("id"), q);
    EXPECT_THROW(params.ParamByName("missing"), EDatabaseError);
    q->SetAsString("abc");
    EXPECT_THROW(q->AsInteger(), rtl::EConvertError);
    q->Clear();
    EXPECT_TRUE(q->IsNull());

    TParams other;
    other.Add("NAME")->SetAsInteger(3);
    params.AssignValues(other);
    EXPECT_EQ(p->AsInteger(), 3);
    EXPECT_EQ(p->DataType(), ftInteger);
}
