#include "core/UFunc_Names.h"

namespace UFunc {

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Below 33 nothing counts and above 255 everything does; in between the
// punctuation marks and two Latin-1 symbols (136, 185) are left out, so digits,
// the double quote, "#", "$", "_" and the Latin-1 letters count as letters.
bool IsLetter(char16_t c)
{
    if (c < 33) return false;
    if (c > 255) return true;
    if (c == u'!' || (c >= u'%' && c <= u'/') || (c >= u':' && c <= u'@')
        || (c >= u'[' && c <= u'^') || c == u'`' || (c >= u'{' && c <= u'~')
        || c == 136 || c == 185)
        return false;
    return true;
}

} // namespace

bool IsIdentChar(QChar Ch)
{
    const char16_t c = Ch.unicode();
    return IsLetter(c) || IsDigit(c) || c == u'"' || c == u'#' || c == u'$' || c == u'_';
}

QString DeleteKavichki(const QString& Name)
{
    QString s = Name;
    if (s.startsWith(u'"')) s.remove(0, 1);
    if (s.endsWith(u'"')) s.chop(1);
    return s;
}

} // namespace UFunc
