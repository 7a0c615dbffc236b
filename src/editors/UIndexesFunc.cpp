/*
 * Splits comma lists of index entries and rewrites each entry the way DDL spells it.
 * AnsiUpperCaseForObjNameWithDelimiterForIndex cuts the list with DivideString, and each piece
 * then loses its sort word, is classed as quoted name, expression, plain identifier or other, and
 * gets the word back. The functions hold no state between calls. Quotes are followed by one rule
 * throughout: the character that opened a quote closes it.
 */
#include "editors/UIndexesFunc.h"

namespace UIndexesFunc {

namespace {

// Compares ranges instead of asking QChar for a letter, which would accept other alphabets too.
bool LatinLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool PlainIdentifier(const QString& s)
{
    if (s.isEmpty() || !LatinLetter(s[0])) return false;
    for (QChar c : s)
        if (!LatinLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$' && c != u'#') return false;
    return true;
}

// A name in double quotes alone: no quote inside it.
bool QuotedName(const QString& s)
{
    return s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"') && s.indexOf(u'"', 1) == s.size() - 1;
}

// One such character anywhere is enough. A double quote counts as well, so callers must test for a
// plain quoted name first.
bool IsExpression(const QString& s)
{
    for (QChar c : s)
        if (QStringLiteral("()*+-/|'\",<>=%").contains(c)) return true;
    return false;
}

// Latin letters upper-cased outside single-quoted literals and double-quoted names.
QString UpperOutsideQuotes(const QString& s)
{
    QString out = s;
    // Null means outside quotes. A doubled quote, as in 'it''s', closes and opens again at once,
    // so the text after it stays protected.
    QChar quote;
    for (QChar& c : out) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c >= u'a' && c <= u'z') {
            c = c.toUpper();
        }
    }
    return out;
}

} // namespace

QString StringListToStringIndexes(const QStringList& List)
{
    QString out;
    for (const QString& item : List) {
        if (!out.isEmpty()) out += u',';
        // An empty item still adds '', so the test above places the commas correctly. The items a
        // and b'c give 'a','b''c'.
        out += u'\'' + QString(item).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    return out;
}

bool CheckNameForEngValidIgnoreCaseForIndex(const QString& AName)
{
    if (AName.isEmpty() || !LatinLetter(AName[0])) return false;
    for (QChar c : AName)
        if (!LatinLetter(c) && !(c >= u'0' && c <= u'9') && !QStringLiteral(" _$#()*+-/|").contains(c)) return false;
    return true;
}

void SplitSortWord(const QString& Entry, QString& Body, QString& SortWord)
{
    const QString t = Entry.trimmed();
    Body = t;
    SortWord.clear();
    for (const QString& word : {QStringLiteral("DESC"), QStringLiteral("ASC")}) {
        const int at = t.size() - word.size();
        // The word must follow a blank and something before it: a column called desc, or one
        // called mydesc, has no sort word. For "qty desc" the word starts at 4 and the blank is at
        // 3.
        if (at > 0 && t.mid(at).compare(word, Qt::CaseInsensitive) == 0 && t[at - 1].isSpace()) {
            const QString body = t.left(at).trimmed();
            // "a -desc" is an expression, not a sort word after a column.
            if (body.isEmpty()) return;
            Body = body;
            SortWord = word;
            return;
        }
    }
}

QString AnsiUpperCaseForObjNameIgnoreCaseForIndex(const QString& AName)
{
    QString body, word;
    SplitSortWord(AName, body, word);
    if (body.isEmpty()) return QString();
    QString out;
    // The order of the tests matters, since a quoted name would also pass as an expression. So qty
    // becomes QTY, upper(name) becomes UPPER(NAME), and my col is put in double quotes with its
    // case kept.
    if (QuotedName(body)) out = body;
    else if (IsExpression(body)) out = UpperOutsideQuotes(body);
    else if (PlainIdentifier(body)) out = body.toUpper();
    else out = u'"' + body + u'"';
    return word.isEmpty() ? out : out + u' ' + word;
}

void DivideString(const QString& AString, QChar AChar, QStringList& sl)
{
    // Pieces are cut from the text, not built a character at a time.
    const QStringView text(AString);
    QChar quote;
    int depth = 0;
    qsizetype start = 0;
    // Blanks before a separator that made no piece: they run on into the next one.
    bool blanks = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray closing parenthesis is ignored. A negative depth would stop every later
            // separator from splitting.
            if (depth > 0) --depth;
        } else if (c == AChar && depth == 0) {
            const QStringView piece = text.mid(start, i - start).trimmed();
            if (!piece.isEmpty()) {
                sl << piece.toString();
                blanks = false;
            } else if (i > start) {
                blanks = true;
            }
            start = i + 1;
        }
    }
    // "a,b" ends with the piece b, while "a," adds nothing after a. "a, ," has blanks pending at
    // the end and so adds one empty entry.
    if (start < text.size() || blanks) sl << text.mid(start).trimmed().toString();
}

QString AnsiUpperCaseForObjNameWithDelimiterForIndex(const QString& AName)
{
    // "qty desc, upper(name)" gives "QTY DESC, UPPER(NAME)". Empty entries from DivideString are
    // dropped here.
    QStringList pieces, out;
    DivideString(AName, u',', pieces);
    for (const QString& p : pieces)
        if (const QString n = AnsiUpperCaseForObjNameIgnoreCaseForIndex(p); !n.isEmpty()) out << n;
    return out.join(QStringLiteral(", "));
}

} // namespace UIndexesFunc
