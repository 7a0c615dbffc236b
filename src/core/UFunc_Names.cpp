/*
 * Classifies single characters for word scanning and writes names plain or in double quotes. The
 * GetEngName and case-converting routines for single names rest on ForObjName, choosing strict or
 * case-ignoring validity and the conversion; the owner forms join two such results with a dot.
 * Delimited lists are split, passed through ForObjName item by item and joined again, while
 * CharByChar works through a whole text without checking any name.
 */
#include "core/UFunc_Names.h"

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/rtl/StringLists.h"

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

bool IsUpperAscii(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLowerAscii(char16_t c) { return c >= u'a' && c <= u'z'; }

bool IsValidName(const QString& name, bool ignoreCase)
{
    if (name.isEmpty()) return false;
    // The same test serves the first and the later characters, so without ignoreCase a single
    // lower-case letter makes the name invalid. Letters outside ASCII fail in both modes.
    auto first = [ignoreCase](char16_t c) { return IsUpperAscii(c) || (ignoreCase && IsLowerAscii(c)); };
    if (!first(name[0].unicode())) return false;
    for (int i = 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!(first(c) || IsDigit(c) || c == u'_' || c == u'$' || c == u'#')) return false;
    }
    return true;
}

bool StartsQuoted(const QString& name)
{
    return name.startsWith(u'"');
}

QString Quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// Keep still quotes an invalid name; it only leaves the letters of a valid one as they are.
enum class TCase { Keep, Upper, Lower };

// The one rule: valid names are case-converted, names starting quoted stay,
// every other name is quoted.
QString ForObjName(const QString& name, bool ignoreCase, TCase conversion)
{
    if (name.isEmpty() || StartsQuoted(name)) return name;
    // Quoting keeps the case as typed, whereas Oracle folds unquoted names to upper case. With
    // Upper, emp becomes "emp" in quotes under the strict test but EMP with ignoreCase; a name
    // with a blank inside is quoted either way.
    if (!IsValidName(name, ignoreCase)) return Quoted(name);
    switch (conversion) {
    case TCase::Upper: return name.toUpper();
    case TCase::Lower: return name.toLower();
    case TCase::Keep: break;
    }
    return name;
}

QString CharByChar(const QString& text, bool upper)
{
    QString out = text;
    bool inQuotes = false;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // A doubled quote inside a quoted name flips the flag twice, so the rest of that name
        // stays protected. With upper set, emp."My""x" gives EMP."My""x".
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && upper && IsLowerAscii(c))
            ch = QChar(c - 32);
        else if (!inQuotes && !upper && IsUpperAscii(c))
            ch = QChar(c + 32);
    }
    return out;
}

QString WithDelimiter(const QString& text, QChar delimiter, bool ignoreCase, TCase conversion)
{
    QStringList items = rtl::SplitDelimitedText(text, delimiter, u'"', false);
    for (QString& item : items)
        item = ForObjName(item.trimmed(), ignoreCase, conversion);
    QString out = rtl::JoinDelimitedText(items, delimiter, u'"', false);
    // The join puts an item that holds quotes into quotes again and doubles its own, so "my col"
    // comes out with three at each end; this brings them back to one.
    out.replace(QStringLiteral("\"\"\""), QStringLiteral("\""));
    out.replace(QStringLiteral(","), QStringLiteral(", "));
    return out;
}

} // namespace

bool IsIdentDigitChar(QChar Ch)
{
    return IsDigit(Ch.unicode());
}

bool IsIdentLetterChar(QChar Ch)
{
    return IsLetter(Ch.unicode());
}

bool IsIdentChar(QChar Ch)
{
    const char16_t c = Ch.unicode();
    return IsLetter(c) || IsDigit(c) || c == u'"' || c == u'#' || c == u'$' || c == u'_';
}

bool CheckNameForEngValid(const QString& Name)
{
    return IsValidName(Name, false);
}

bool CheckNameForEngValidIgnoreCase(const QString& Name)
{
    return IsValidName(Name, true);
}

QString GetEngName(const QString& Name)
{
    return ForObjName(Name, false, TCase::Keep);
}

QString GetEngNameIgnoreCase(const QString& Name)
{
    return ForObjName(Name, true, TCase::Keep);
}

QString GetEngName2(const QString& Owner, const QString& Name)
{
    const QString n = GetEngName(Name);
    if (Owner.isEmpty()) return n;
    return GetEngName(Owner) + u'.' + n;
}

QString GetEngOwnNameIgnoreCase(const QString& Owner, const QString& Name)
{
    const QString n = GetEngNameIgnoreCase(Name);
    return UObjectsOperations::NeedAddOwner(Owner) ? GetEngNameIgnoreCase(Owner) + u'.' + n : n;
}

QString AnsiUpperCaseForObjName(const QString& Name)
{
    return ForObjName(Name, false, TCase::Upper);
}

QString AnsiLowerCaseForObjName(const QString& Name)
{
    return ForObjName(Name, false, TCase::Lower);
}

QString AnsiUpperCaseForObjNameIgnoreCase(const QString& Name)
{
    return ForObjName(Name, true, TCase::Upper);
}

QString AnsiLowerCaseForObjNameIgnoreCase(const QString& Name)
{
    return ForObjName(Name, true, TCase::Lower);
}

QString AnsiUpperCaseForObjOwnName(const QString& Owner, const QString& Name)
{
    const QString n = AnsiUpperCaseForObjName(Name);
    return UObjectsOperations::NeedAddOwner(Owner) ? AnsiUpperCaseForObjName(Owner) + u'.' + n : n;
}

QString AnsiUpperCaseForObjNameCharByChar(const QString& Text)
{
    return CharByChar(Text, true);
}

QString AnsiLowerCaseForObjNameCharByChar(const QString& Text)
{
    return CharByChar(Text, false);
}

QString AnsiUpperCaseForObjNameWithDelimiter(const QString& Text, QChar Delimiter, bool IgnoreCase)
{
    return WithDelimiter(Text, Delimiter, IgnoreCase, TCase::Upper);
}

QString AnsiLowerCaseForObjNameWithDelimiter(const QString& Text, QChar Delimiter, bool IgnoreCase)
{
    return WithDelimiter(Text, Delimiter, IgnoreCase, TCase::Lower);
}

QString DeleteKavichki(const QString& Name)
{
    QString s = Name;
    if (s.startsWith(u'"')) s.remove(0, 1);
    // Tested on what the first removal left, so a lone double quote gives an empty text and is not
    // cut twice.
    if (s.endsWith(u'"')) s.chop(1);
    return s;
}

// Text must not be the same variable as Owner: Owner is written before the name is read from Text.
void GetObjOwnAndName(const QString& Text, QString& Owner, QString& Name)
{
    if (Text.isEmpty()) return;
    const int dot = Text.indexOf(u'.');
    if (dot < 0) {
        // Without DM the owner stays empty, as the conversion below returns an empty name
        // unchanged.
        Owner = DM ? DM->User : QString();
        Name = Text;
    } else {
        Owner = Text.left(dot);
        Name = Text.mid(dot + 1);
    }
    // The text scott.emp ends as SCOTT and EMP, while a part that starts quoted keeps its case.
    Owner = AnsiUpperCaseForObjNameIgnoreCase(Owner);
    Name = AnsiUpperCaseForObjNameIgnoreCase(Name);
}

} // namespace UFunc
