#pragma once
// The tokens of an SQL text as the server reads them, for checking that a
// rewritten text (the minimiser's) still means the same: comments and blanks
// separate tokens and are dropped; quoted items, hints, binds and macros are one
// token each; operators of two characters are one token. Used by the tests and
// the fuzz targets.

#include <QString>
#include <QStringList>

#include "platform/dac/OraScriptParser.h"

namespace testsupport {

inline QStringList SqlTokens(const QString& s)
{
    auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; };
    static const char* const pairs[] = {"<=", ">=", "<>", "!=", "^=", "~=", "||", "=>", "<<", ">>", ":=", ".."};
    QStringList out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.unicode() <= 32) {
            ++i;
            continue;
        }
        if (const int end = dac::TOraScriptParser::CommentEnd(s, i); end >= 0) {
            if (c == u'/' && i + 2 < n && s[i + 2] == u'+') {
                // A hint: its words count, not how they are spaced.
                out << QStringLiteral("hint:") + s.mid(i, end - i).simplified();
            }
            i = end;
            continue;
        }
        if (const int end = dac::TOraScriptParser::QuotedEnd(s, i); end >= 0) {
            out << s.mid(i, end - i);
            i = end;
            continue;
        }
        if (isIdent(c)) {
            const int start = i;
            while (i < n && isIdent(s[i])) ++i;
            out << s.mid(start, i - start);
            continue;
        }
        if ((c == u':' || c == u'&') && i + 1 < n && isIdent(s[i + 1])) {
            const int start = i++;
            while (i < n && isIdent(s[i])) ++i;
            out << s.mid(start, i - start);
            continue;
        }
        bool pair = false;
        for (const char* p : pairs) {
            if (i + 1 < n && c == QLatin1Char(p[0]) && s[i + 1] == QLatin1Char(p[1])) {
                out << s.mid(i, 2);
                i += 2;
                pair = true;
                break;
            }
        }
        if (!pair) out << s.mid(i++, 1);
    }
    return out;
}

} // namespace testsupport
