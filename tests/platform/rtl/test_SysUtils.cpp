/*
 * Checks error codes taken from messages, the exception hierarchy, date and number text under
 * given format settings, and case folding. Much of it compares a quick path with a slower
 * reference: date patterns are held against what Qt writes from the converted pattern, and the
 * quick float text against QString::number with 15 digits. Where a quick path declines a value,
 * the tests fix that refusal as well.
 */
#include <cmath>
#include <QDateTime>
#include <gtest/gtest.h>

#include "platform/rtl/DateTimePattern.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

TEST(EOraError, CodeIsParsedFromTheMessage)
{
    // The code is the number after an upper-case "ORA-", wherever in the message it stands, with
    // leading zeros dropped: "ORA-00942" gives 942. A message without one gives 0.
    struct Case { const char* message; int code; };
    const Case cases[] = {
        {"ORA-01017: invalid username/password; logon denied", 1017},
        {"ORA-00942: table or view does not exist", 942},
        {"Error at line 1\nORA-06550: line 1, column 7", 6550},
        {"no code here", 0},
        {"ora-00942 lower case is not a code", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EOraError(QString::fromUtf8(c.message)).Code(), c.code) << c.message;
    // A code passed in stands by itself; this message holds none to parse.
    EXPECT_EQ(EOraError(3113, QStringLiteral("lost")).Code(), 3113);
}

TEST(Exception, MessageAndWhatAgree)
{
    const EFOpenError e(QStringLiteral("Cannot open file \"x\""));
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"x\""));
    EXPECT_STREQ(e.what(), "Cannot open file \"x\"");
    // Code that catches EInOutError must also catch a failed open.
    EXPECT_NE(dynamic_cast<const EInOutError*>(&e), nullptr);
    EXPECT_THROW(Abort(), EAbort);
}

TEST(FormatSettings, DelphiPatternsBecomeQtPatterns)
{
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("dd.mm.yyyy")), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("hh:nn:ss")), QStringLiteral("HH:mm:ss"));
    // "mm" is the month in a date, but after an hour it means minutes, so here it stays lower case
    // while "dd.mm.yyyy" turns it into "MM". "nn" gives minutes without needing an hour before it.
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("hh:mm")), QStringLiteral("HH:mm"));
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Patterns read once write what Qt writes from the converted pattern, letter for letter; those
// with AM/PM or milliseconds, and years Qt pads its own way, go through Qt itself.
TEST(FormatSettings, PatternsReadOnceWriteWhatQtWrites)
{
    // The time flag picks whether the pattern is read as a time or as a date, and plain is what
    // Plain() must then report. A pattern mixing both kinds is not plain: "m/d/yyyy hh:nn" read as
    // a date, "hh:nn dd" read as a time. The text must match Qt's either way.
    struct Case { const char* pattern; bool time; bool plain; };
    const Case cases[] = {
        {"dd.mm.yyyy", false, true},  {"d/m/yy", false, true},      {"yyyy-mm-dd", false, true},
        {"DD.MM.YYYY", false, true},  {"yyyy'年'm'月'd'日'", false, true}, {"dd-mmm-yyyy", false, true},
        {"dddd d mmmm", false, true}, {"ddd, d mmm yyyy", false, true}, {"m/d/yyyy hh:nn", false, false}, {"''", false, false},
        {"hh:nn:ss", true, true},     {"h:n:s", true, true},        {"HH:NN:SS", true, true},
        {"hh.nn 'Uhr'", true, true},  {"h:nn ampm", true, false},   {"hh:nn:ss.zzz", true, false},
        {"hh:nn dd", true, false},
    };
    // Years of one, three and five digits and a negative one test the padding of "yyyy"; the null
    // date must give the same text as Qt gives for it.
    const QDate dates[] = {QDate(2020, 1, 2), QDate(1999, 12, 31), QDate(5, 3, 4), QDate(999, 10, 10),
                           QDate(9999, 12, 31), QDate(-44, 3, 15), QDate(10000, 1, 1), QDate()};
    const QTime times[] = {QTime(0, 0), QTime(9, 5, 7), QTime(23, 59, 59), QTime(12, 0, 30, 250)};
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const TDateTimePattern p(pattern, c.time ? TDateTimePattern::Time : TDateTimePattern::Date);
        EXPECT_EQ(p.Plain(), c.plain) << c.pattern;
        const QString qt = DelphiToQtDateFormat(pattern);
        if (c.time)
            for (const QTime& t : times) EXPECT_EQ(p.Text(t), t.toString(qt)) << c.pattern;
        else
            for (const QDate& d : dates) EXPECT_EQ(p.Text(d), d.toString(qt)) << c.pattern << " " << d.year();
    }
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    // A time of exactly midnight is left out, so the text is the date alone; 07:08:09 in the next
    // check is written after it.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC), fs), QStringLiteral("02.01.2020"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2020, 1, 2), QTime(7, 8, 9), Qt::UTC), fs), QStringLiteral("02.01.2020 07:08:09"));
    // The same settings object gets another pattern after use, and the next call must follow it:
    // nothing remembered from "dd.mm.yyyy" may be reused.
    fs.ShortDateFormat = QStringLiteral("yyyy/m/d");
    EXPECT_EQ(DateToStr(QDate(2020, 1, 2), fs), QStringLiteral("2020/1/2"));
}

TEST(FormatSettings, InvariantRoundTrip)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    // This value is in local time while the parsed one is UTC. Comparing them whole would compare
    // instants and depend on the machine's zone, so date and time are compared separately.
    const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(DateTimeToStr(dt, fs), QStringLiteral("2026-03-07 14:05:09"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2026, 3, 7), QTime(0, 0)), fs), QStringLiteral("2026-03-07"));
    QDateTime back;
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2026-03-07 14:05:09"), back, fs));
    // A calendar reading: the same date and time under any time zone of the machine.
    EXPECT_EQ(back.date(), dt.date());
    EXPECT_EQ(back.time(), dt.time());
    EXPECT_EQ(back.timeSpec(), Qt::UTC);
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2026-03-07"), back, fs));
    EXPECT_EQ(back.date(), QDate(2026, 3, 7));
    // The fields must come in the order of the settings' own pattern; day first is refused, not
    // guessed.
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("07.03.2026"), back, fs));
}

TEST(FormatSettings, FloatsFollowTheDecimalSeparator)
{
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("12,5"), v, comma));
    EXPECT_DOUBLE_EQ(v, 12.5);
    // The point is not accepted as a second decimal separator once the settings name the comma.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("12.5"), v, comma));
    EXPECT_EQ(FloatToStr(12.5, comma), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStr(12.5, TFormatSettings::Invariant()), QStringLiteral("12.5"));
    // The whole text must be a number, so trailing letters throw; blanks around the digits are
    // allowed.
    EXPECT_THROW(StrToInt(QStringLiteral("12a")), EConvertError);
    EXPECT_EQ(StrToInt(QStringLiteral(" 42 ")), 42);
}

// The quick float text agrees with the slow one to the letter, and leaves to it what it would
// round (ties at the fifteenth digit, which the two round differently), negative zero and the
// values that are no numbers.
TEST(FloatToStrTest, QuickTextAgreesWithTheGeneralOne)
{
    // Several values sit at the limit of 15 significant digits: 123456789012345.0 fits exactly,
    // while 1109996858601785.0 has 16 digits ending in 5 and so lies halfway between two 15-digit
    // results.
    const double values[] = {0.0, 1.0, -1.0, 0.1, 0.25, 5.25, -0.5, 1e15, 1e16, 1e-5, 1.5e-7, 1e20, 1e100, 5e-324,
                             123456789012345.0, 999999999999999.0, 12345678901234.5, 27921598340374.25,
                             1109996858601785.0, 2.0 / 3, 1e14, 1.5e14, 2.5e-5, -0.001, 1e-320, 4.9406564584124654e-324, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double v : values) {
        // Qt writes the exponent with a small letter, the expected text has a capital: 1e20
        // becomes "1E+20".
        const QString general = QString::number(v, 'g', 15).toUpper();
        // Negative zero compares equal to 0, so only signbit can tell it apart and keep it out of
        // this check.
        if (std::isfinite(v) && !(v == 0 && std::signbit(v))) { EXPECT_EQ(FloatToStr(v, TFormatSettings::Invariant()), general) << v; }
        char text[rtl::kFloatChars];
        const int n = rtl::FloatChars(v, ',', text);
        // A negative count means the quick path declined the value, so there is no text to
        // compare. The calls after the loop fix which values must be declined.
        if (n < 0) continue;
        QString expected = general;
        expected.replace(u'.', u',');
        EXPECT_EQ(QString::fromLatin1(text, n), expected) << v;
    }
    char text[rtl::kFloatChars];
    // The value has 16 significant digits and its fraction .25 is exact in binary, so the
    // fifteenth digit could become .2 or .3.
    EXPECT_EQ(rtl::FloatChars(27921598340374.25, '.', text), -1);   // a tie at the last digit
    EXPECT_EQ(rtl::FloatChars(-0.0, '.', text), -1);
    EXPECT_EQ(rtl::FloatChars(1e-320, '.', text), -1);   // subnormal: fewer digits than FloatToStr writes
    EXPECT_EQ(rtl::FloatChars(std::nan(""), '.', text), -1);
    EXPECT_EQ(rtl::FloatChars(5.25, '.', text), 4);
}

// Letters outside the first plane fold too, each pair of surrogates as one character: Deseret's
// capital and small long I give one key, and the key of a mixed text keeps every character.
TEST(CaseInsensitiveKey, FoldsLettersOfTwoSurrogates)
{
    // In UTF-16 the capital is D801 DC00 and the small letter D801 DC28. Neither half has a case
    // of its own, so folding unit by unit would leave the capital unchanged.
    const QString capital = QString::fromUcs4(U"\U00010400");
    const QString small = QString::fromUcs4(U"\U00010428");
    EXPECT_EQ(rtl::CaseInsensitiveKey(capital), small);
    EXPECT_EQ(rtl::CaseInsensitiveKey(QStringLiteral("A") + capital + QStringLiteral("b")),
              QStringLiteral("a") + small + QStringLiteral("b"));
}
