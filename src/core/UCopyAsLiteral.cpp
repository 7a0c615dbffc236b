#include "core/UCopyAsLiteral.h"

#include <QStringView>

#include <algorithm>

namespace USpecialCopy {

namespace {

// How one language writes a piece of text as a literal.
struct TLiteralForm {
    QChar Quote;              // the character that needs escaping
    QStringView QuoteEscaped;  // what it becomes
    bool EscapeBackslash;     // a backslash is doubled
    QStringView LineStart;
    QStringView LineEnd;      // every line but the last
    QStringView LastLineEnd;
};

// Two passes over the text: one sizes the output, one writes it through a pointer (appending
// character by character costs a capacity check each), so a selection of many megabytes costs
// about a copy.
QString Convert(const QString& Text, const TLiteralForm& f)
{
    qsizetype from = 0, to = Text.size();
    while (from < to && Text[from].isSpace()) ++from;
    while (to > from && Text[to - 1].isSpace()) --to;
    if (from == to) return QString();

    const QChar* s = Text.constData();
    qsizetype lines = 1, extra = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= to || s[i + 1] != u'\n'))) ++lines;
        else if (c == f.Quote) extra += f.QuoteEscaped.size();
        else if (c == u'\\' && f.EscapeBackslash) ++extra;
    }
    QString out;
    out.resize((to - from) + extra + lines * (f.LineStart.size() + std::max(f.LineEnd.size(), f.LastLineEnd.size()) + 2));
    QChar* o = out.data();
    const auto put = [&o](QStringView v) {
        std::copy(v.begin(), v.end(), o);
        o += v.size();
    };
    put(f.LineStart);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < to && s[i + 1] == u'\n') ++i;
            put(f.LineEnd);
            put(u"\r\n");
            put(f.LineStart);
        } else if (c == f.Quote) {
            put(f.QuoteEscaped);
        } else if (c == u'\\' && f.EscapeBackslash) {
            put(u"\\\\");
        } else {
            *o++ = c;
        }
    }
    put(f.LastLineEnd);
    put(u"\r\n");
    out.truncate(o - out.constData());
    return out;
}

const TLiteralForm kCSharp{u'"', u"\\\"", true, u"\"", u"\\n\" +", u"\";"};
const TLiteralForm kCPlusPlus{u'"', u"\\\"", true, u"String(\"", u"\\n\") +", u"\");"};
const TLiteralForm kDelphi{u'\'', u"''", false, u"'", u"' + #13#10 +", u"';"};
const TLiteralForm kPLSQL{u'\'', u"''", false, u"'", u"' || chr(10) ||", u"';"};
const TLiteralForm kVisualBasic{u'"', u"\"\"", false, u"\"", u"\" & vbNewLine & _", u"\""};

} // namespace

QString SpecialCopy_CSharp(const QString& Text) { return Convert(Text, kCSharp); }
QString SpecialCopy_CPlusPlus(const QString& Text) { return Convert(Text, kCPlusPlus); }
QString SpecialCopy_Delphi(const QString& Text) { return Convert(Text, kDelphi); }
// Java writes its literals as C# does.
QString SpecialCopy_Java(const QString& Text) { return Convert(Text, kCSharp); }
QString SpecialCopy_PLSQL(const QString& Text) { return Convert(Text, kPLSQL); }
QString SpecialCopy_VisualBasic(const QString& Text) { return Convert(Text, kVisualBasic); }

} // namespace USpecialCopy
