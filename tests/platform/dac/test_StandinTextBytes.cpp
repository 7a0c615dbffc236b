// A text's length in UTF-8 bytes, and whether PL/SQL keeps a literal as plain text (no half of
// a surrogate pair, no date's stored form): both pass blocks of ASCII letters at once and must
// count what a letter-by-letter reading counts, wherever the other letters fall in the blocks.

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/plsql/PlsqlTree.h"

namespace {

// The letter-by-letter reading: a lone half of a pair counted as two bytes, a pair as four.
qsizetype BytesOneByOne(QStringView s, bool& lone)
{
    qsizetype n = 0;
    lone = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
            continue;
        }
        lone = lone || QChar::isSurrogate(u);
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return n;
}

TEST(StandinTextBytes, BlocksOfAsciiCountAsLetterByLetter)
{
    // One letter of each kind: ASCII (two of its edges), two bytes, three bytes, a pair's halves.
    const char16_t letters[] = {u'a', u'\x7F', u'\x80', u'\xE9', u'\x7FF', u'\x800', u'\x20AC', u'\xFFFF', 0xD83D, 0xDE00};
    quint64 seed = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int checked = 0, lones = 0;
    for (int length = 0; length <= 19; ++length) {
        // Every place of a block holds each other letter once in an ASCII text, then mixed texts.
        for (int place = 0; place < length; ++place)
            for (const char16_t other : letters) {
                QString text(length, QLatin1Char('x'));
                text[place] = QChar(other);
                for (int from = 0; from <= 3 && from <= length; ++from) {
                    const QStringView view = QStringView(text).mid(from);
                    bool lone = false;
                    SCOPED_TRACE(testing::Message() << "length " << length << " place " << place << " letter " << int(other) << " from " << from);
                    EXPECT_EQ(dac::standin::fn::Utf8Length(view), BytesOneByOne(view, lone));
                    const QString own = view.toString();
                    EXPECT_EQ(dac::standin::plsql::PlainTextBytes(QVariant(own)), own.isEmpty() || lone ? -1 : BytesOneByOne(view, lone));
                    ++checked;
                }
            }
        for (int n = 0; n < 200; ++n) {
            QString text;
            for (int k = 0; k < length; ++k) text += QChar(next() % 3 == 0 ? letters[next() % std::size(letters)] : u'a' + int(next() % 26));
            bool lone = false;
            const qsizetype bytes = BytesOneByOne(text, lone);
            SCOPED_TRACE(testing::Message() << "mixed text of " << length);
            EXPECT_EQ(dac::standin::fn::Utf8Length(text), bytes);
            EXPECT_EQ(dac::standin::plsql::PlainTextBytes(QVariant(text)), text.isEmpty() || lone ? -1 : bytes);
            if (!lone) EXPECT_EQ(bytes, text.toUtf8().size());
            lones += lone ? 1 : 0;
            ++checked;
        }
    }
    EXPECT_GT(lones, 100);
    EXPECT_GT(checked, 5000);
    // A date's stored form is no plain text, a longer ASCII one is.
    EXPECT_EQ(dac::standin::plsql::PlainTextBytes(QVariant(QStringLiteral("2018-03-13T10:13:00"))), -1);
    EXPECT_EQ(dac::standin::plsql::PlainTextBytes(QVariant(QStringLiteral("a plain ASCII text of some length"))), 33);
    EXPECT_EQ(dac::standin::plsql::PlainTextBytes(QVariant(42)), -1);
}

} // namespace
