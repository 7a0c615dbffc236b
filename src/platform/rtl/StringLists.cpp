/*
 * Splits a line of delimited text into items and joins items into such a line. The joiner quotes
 * what the splitter would otherwise cut apart. Both need the same delimiter, quote character and
 * strict flag for the items to come back.
 */
#include "platform/rtl/StringLists.h"

namespace rtl {

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QStringList SplitDelimitedText(const QString& text, QChar delimiter, QChar quoteChar, bool strict)
{
    QStringList items;
    const int n = text.size();
    int i = 0;
    if (!strict)
        while (i < n && IsBlank(text[i])) ++i;
    while (i < n) {
        QString item;
        if (text[i] == quoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == quoteChar) {
                    // A pair of quotes is tested before a single one ends the item, so "a""b"
                    // gives a"b.
                    if (i + 1 < n && text[i + 1] == quoteChar) {
                        item += quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i] != delimiter && (strict || text[i].unicode() > 32)) ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        if (!strict)
            while (i < n && IsBlank(text[i])) ++i;
        // Without a delimiter after a closing quote, the next text starts an item of its own: "a"b
        // gives a and b.
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                items.append(QString());
            ++i;
            if (!strict)
                while (i < n && IsBlank(text[i])) ++i;
        }
    }
    return items;
}

QString JoinDelimitedText(const QStringList& items, QChar delimiter, QChar quoteChar, bool strict)
{
    // An empty text splits into no items, so a lone empty item needs the quotes to differ from an
    // empty list.
    if (items.size() == 1 && items.first().isEmpty())
        return QString(quoteChar) + quoteChar;
    QString out;
    for (int k = 0; k < items.size(); ++k) {
        const QString& s = items[k];
        bool quote = false;
        for (QChar c : s)
            if (c == quoteChar || c == delimiter || (!strict && c.unicode() <= 32)) {
                quote = true;
                break;
            }
        if (k > 0) out += delimiter;
        if (quote) {
            QString inner = s;
            inner.replace(quoteChar, QString(quoteChar) + quoteChar);
            out += quoteChar + inner + quoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

} // namespace rtl
