#include <QDateTime>
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

TEST(EOraError, CodeIsParsedFromTheMessage)
{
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
    EXPECT_EQ(EOraError(3113, QStringLiteral("lost")).Code(), 3113);
}

TEST(Exception, MessageAndWhatAgree)
{
    const EFOpenError e(QStringLiteral("Cannot open file \"x\""));
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"x\""));
    EXPECT_STREQ(e.what(), "Cannot open file \"x\"");
    EXPECT_NE(dynamic_cast<const EInOutError*>(&e), nullptr);
    EXPECT_THROW(Abort(), EAbort);
}

TEST(FormatSettings, DelphiPatternsBecomeQtPatterns)
{
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("dd.mm.yyyy")), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("hh:nn:ss")), QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("hh:mm")), QStringLiteral("HH:mm"));
    EXPECT_EQ(DelphiToQtDateFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(FormatSettings, InvariantRoundTrip)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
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
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("07.03.2026"), back, fs));
}

TEST(FormatSettings, FloatsFollowTheDecimalSeparator)
{
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("12,5"), v, comma));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("12.5"), v, comma));
    EXPECT_EQ(FloatToStr(12.5, comma), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStr(12.5, TFormatSettings::Invariant()), QStringLiteral("12.5"));
    EXPECT_THROW(StrToInt(QStringLiteral("12a")), EConvertError);
    EXPECT_EQ(StrToInt(QStringLiteral(" 42 ")), 42);
}

// Letters outside the first plane fold too, each pair of surrogates as one character: Deseret's
// capital and small long I give one key, and the key of a mixed text keeps every character.
TEST(CaseInsensitiveKey, FoldsLettersOfTwoSurrogates)
{
    const QString capital = QString::fromUcs4(U"\U00010400");
    const QString small = QString::fromUcs4(U"\U00010428");
    EXPECT_EQ(rtl::CaseInsensitiveKey(capital), small);
    EXPECT_EQ(rtl::CaseInsensitiveKey(QStringLiteral("A") + capital + QStringLiteral("b")),
              QStringLiteral("a") + small + QStringLiteral("b"));
}
