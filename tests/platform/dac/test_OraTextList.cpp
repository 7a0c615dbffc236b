// The compact list of a collection's texts: every element reads back as the QVariant it was set
// from (NULL, a null string, Latin-1 and wider letters, the longest text), a copy keeps its own
// values, texts replaced many times stay right, and a QVariant of it reads as the list of its
// elements.

#include <gtest/gtest.h>

#include "platform/dac/OraTextList.h"

#include <QDate>
#include <QStringList>

using dac::TOraTextList;

namespace {

// The values of the cases, in order.
QVariantList Values()
{
    return {QVariant(),
            QVariant(QString()),
            QVariant(QStringLiteral("")),
            QVariant(QStringLiteral("plain ascii")),
            QVariant(QStringLiteral("caf\u00e9 \u00ff")),
            QVariant(QStringLiteral("\u0416\u0443\u043a")),
            QVariant(QString::fromUtf8("smile \xF0\x9F\x98\x80")),
            QVariant(QString(QChar(0xd800))),
            QVariant(QStringLiteral("\ufeffwith a mark")),
            QVariant(QString(1000, u'x')),
            QVariant(QString(TOraTextList::kMaxLetters, u'\u0101'))};
}

void ExpectSame(const QVariant& got, const QVariant& want, qsizetype i)
{
    SCOPED_TRACE(i);
    ASSERT_EQ(got.isValid(), want.isValid());
    if (!want.isValid()) return;
    ASSERT_EQ(got.typeId(), QMetaType::QString);
    EXPECT_EQ(got.toString().isNull(), want.toString().isNull());
    EXPECT_EQ(got.toString(), want.toString());
}

TEST(OraTextList, ElementsReadBackAsTheyWereSetAndTheListConverts)
{
    const QVariantList values = Values();
    TOraTextList list;
    EXPECT_EQ(list.size(), 0);
    list.appendNulls(values.size() + 1);
    for (qsizetype i = 0; i < values.size(); ++i) ASSERT_TRUE(list.set(i, values.at(i))) << i;
    ASSERT_EQ(list.size(), values.size() + 1);
    for (qsizetype i = 0; i < values.size(); ++i) ExpectSame(list.value(i), values.at(i), i);
    EXPECT_FALSE(list.value(values.size()).isValid()) << "appended NULL";

    // The forms a reader takes where they lie.
    using F = TOraTextList::TText;
    const F::TForm forms[] = {F::Null, F::NullString, F::Ascii, F::Ascii, F::Latin1, F::Utf16, F::Utf16, F::Utf16, F::Utf16, F::Ascii, F::Utf16};
    for (qsizetype i = 0; i < values.size(); ++i) {
        const TOraTextList::TText t = list.text(i);
        EXPECT_EQ(t.Form, forms[i]) << i;
        if (t.Form == F::Ascii || t.Form == F::Latin1) { EXPECT_EQ(QString::fromLatin1(t.Data, t.Letters), values.at(i).toString()) << i; }
        if (t.Form == F::Utf16) { EXPECT_EQ(QString(reinterpret_cast<const QChar*>(t.Data), t.Letters), values.at(i).toString()) << i; }
    }

    // Carried in a QVariant, it reads as the list of its elements.
    const QVariant carried = QVariant::fromValue(list);
    // Lists carry elements; no scalar does (those an assignment passes most are answered first).
    const struct {
        QVariant Value;
        bool Carries;
    } kinds[] = {{carried, true},
                 {QVariant(QVariantList()), true},
                 {QVariant(QStringList{QStringLiteral("a")}), true},
                 {QVariant(), false},
                 {QVariant(QMetaType::fromType<QString>()), false},
                 {QVariant(QStringLiteral("x")), false},
                 {QVariant::fromValue<qint64>(7), false},
                 {QVariant(2.5), false},
                 {QVariant(7), false},
                 {QVariant(QByteArray("12345678901234567890123")), false},
                 {QVariant(QDate(2026, 12, 16)), false}};
    for (const auto& k : kinds) EXPECT_EQ(dac::CarriesElements(k.Value), k.Carries) << k.Value.typeName();
    const QVariantList read = carried.toList();
    ASSERT_EQ(read.size(), list.size());
    for (qsizetype i = 0; i < values.size(); ++i) ExpectSame(read.at(i), values.at(i), i);
    EXPECT_EQ(read, list.toList());
}

TEST(OraTextList, OtherValuesAreRefusedAndChangeNothing)
{
    TOraTextList list;
    list.appendNulls(2);
    ASSERT_TRUE(list.set(0, QStringLiteral("kept")));
    for (const QVariant& other : {QVariant::fromValue<qint64>(5), QVariant(1.5), QVariant(QByteArray("b")),
                                  QVariant(QString(TOraTextList::kMaxLetters + 1, u'x'))}) {
        EXPECT_FALSE(list.set(0, other)) << other.typeName();
        EXPECT_FALSE(list.set(1, other)) << other.typeName();
    }
    EXPECT_EQ(list.value(0).toString(), QStringLiteral("kept"));
    EXPECT_FALSE(list.value(1).isValid());
}

TEST(OraTextList, ACopyKeepsItsValuesAndReplacedTextsAreGivenBack)
{
    TOraTextList a;
    a.appendNulls(3);
    a.set(0, QStringLiteral("one"));
    a.set(1, QStringLiteral("\u0434\u0432\u0430"));
    TOraTextList b = a;
    EXPECT_TRUE(a == b);
    b.set(0, QStringLiteral("changed"));
    b.appendNulls(1);
    a.set(2, QStringLiteral("three"));
    EXPECT_EQ(a.toList(), (QVariantList{QStringLiteral("one"), QStringLiteral("\u0434\u0432\u0430"), QStringLiteral("three")}));
    EXPECT_EQ(b.toList(), (QVariantList{QStringLiteral("changed"), QStringLiteral("\u0434\u0432\u0430"), QVariant(), QVariant()}));
    EXPECT_FALSE(a == b);

    // Texts replaced over and over (several megabytes of them) in a list of a few, so that the
    // blocks are made again without the replaced ones now and then: the values stay right.
    TOraTextList c;
    c.appendNulls(3);
    for (int k = 0; k < 200000; ++k) ASSERT_TRUE(c.set(k % 3, QStringLiteral("value %1 ").arg(k).repeated(2)));
    EXPECT_EQ(c.value(0).toString(), QStringLiteral("value 199998 value 199998 "));
    EXPECT_EQ(c.value(1).toString(), QStringLiteral("value 199999 value 199999 "));
    EXPECT_EQ(c.value(2).toString(), QStringLiteral("value 199997 value 199997 "));
}

} // namespace
